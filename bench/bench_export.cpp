// Exporting a book of 50 spreads with 5 full-HD drawing-like layers each and a built-in background
// per spread, as the landscape PDF (printPdf) and as the book PDF (printPdfAsBook). The reference
// is a plain QPdfWriter at the same resolution and page layout drawing the same pictures at the
// same places, one page per spread, in the same run. Prints medians of 3 runs, the file sizes and
// "ratio: pdf_ms / ref_ms".

#include "benchbook.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "slidemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace benchbook;

constexpr int kSpreads = 50;
constexpr int kLayersPerSpread = 5;
// Fewer colours than spreads, so backgrounds repeat: 50 spreads share 12 of them, and a cache by
// URL has something to save.
constexpr int kCoverColours = 12;

// The reference: every spread's background and layers drawn with a plain QPdfWriter, fitted and
// centred on the page the same way, each background loaded and scaled once.
void writeReference(const QString& file, const QPageLayout& layout, int resolution, const QList<Slide>& slides,
                    const QList<QPointer<ImageLayer>>& activeLayers)
{
    QPdfWriter writer(file);
    writer.setResolution(resolution);
    writer.setPageLayout(layout);
    // Resolution and layout are set before the painter begins, so they already hold for the first
    // page. The painter is declared after the writer and so destroyed first, which ends the
    // document before the function returns and keeps that work inside the caller's timing.
    QPainter painter(&writer);
    const QRect area = layout.paintRectPixels(resolution);
    // The smaller quotient keeps the whole spread on the page: an area of 3840x2700 gives min(2.0,
    // 2.5) = 2.0 and leaves empty strips above and below.
    const double s = qMin(area.width() / double(kFullHd.width()), area.height() / double(kFullHd.height()));
    QHash<QUrl, QImage> backgrounds;
    for (int i = 0; i < slides.size(); ++i) {
        // The writer starts with its first page open; a new page before spread 0 would leave a
        // blank one in front.
        if (i > 0)
            writer.newPage();
        auto found = backgrounds.find(slides.at(i).backgroundUrl);
        if (found == backgrounds.end()) {
            const QImage loaded(LocalUrl::toPath(slides.at(i).backgroundUrl));
            found = backgrounds.insert(slides.at(i).backgroundUrl,
                                       loaded.scaled(kFullHd, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        // The last call acts on the points first: the spread's centre moves to the origin, is
        // scaled there, then lands on the centre of the area.
        painter.translate(area.width() / 2, area.height() / 2);
        painter.scale(s, s);
        painter.translate(-0.5 * kFullHd.width(), -0.5 * kFullHd.height());
        const QImage& background = found.value();
        // Keeping the aspect ratio can leave the background short on one axis, so it is centred:
        // 1440x1080 is drawn at (240, 0).
        painter.drawImage(
            QPoint(kFullHd.width() / 2 - background.width() / 2, kFullHd.height() / 2 - background.height() / 2),
            background);
        // For the active spread the layers come from the caller's list, not from the slide's own.
        const QList<QPointer<ImageLayer>>& layers = slides.at(i).active ? activeLayers : slides.at(i).layers;
        for (const QPointer<ImageLayer>& layer : layers)
            painter.drawImage(layer->rect(), layer->image());
        // Without the reset the next spread's translate and scale would add to this one's.
        painter.resetTransform();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    PathSingleton* paths = PathSingleton::instance();

    // The fixed seed gives the same random sequence on every start, so results can be compared.
    std::mt19937 random(20261217);
    Canvas canvas;
    SlideModel model;
    buildBook(
        model, canvas, kSpreads, kLayersPerSpread, [&random](int, int) { return drawing(random, 10, false); },
        [&](int row) {
            // Rows 0 to 11 take colours 32 to 43, and row 12 starts again at 32.
            const int colour = 32 + row % kCoverColours;
            emit canvas.backgroundImageSet(paths->getCoverUrl(colour), colour);
        });
    for (int r = 1; r < kSpreads; ++r)
        model.setActive(r, false);
    model.setActive(0, true);

    // Nothing is printed with it: it only supplies the page layout and resolution for the
    // reference.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();

    QTemporaryDir work;
    const QString pdf = work.filePath(QStringLiteral("book.pdf"));
    const QString bookPdf = work.filePath(QStringLiteral("book_pages.pdf"));
    const QString reference = work.filePath(QStringLiteral("reference.pdf"));
    QList<double> pdfMs, bookMs, refMs;
    bool ok = true;
    // One failed export keeps this false for all later runs.
    QObject::connect(&model, &SlideModel::exportFinished, [&ok](bool finished) { ok = ok && finished; });
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        model.printPdf(LocalUrl::fromPath(pdf), false);
        pdfMs.append(elapsedMs(timer));
        timer.restart();
        model.printPdfAsBook(LocalUrl::fromPath(bookPdf));
        bookMs.append(elapsedMs(timer));
        timer.restart();
        writeReference(reference, layout, resolution, model.slideList(), canvas.layers());
        refMs.append(elapsedMs(timer));
    }
    if (!ok) {
        std::fprintf(stderr, "an export failed\n");
        return 1;
    }
    // Each run writes to the same three paths, so these are the sizes from the last run, read
    // before the temporary directory is removed on return.
    const qint64 pdfBytes = QFileInfo(pdf).size();
    const qint64 bookBytes = QFileInfo(bookPdf).size();
    const qint64 refBytes = QFileInfo(reference).size();
    std::printf("spreads: %d\nlayers_per_spread: %d\n", kSpreads, kLayersPerSpread);
    std::printf("pdf_ms: %.1f\nbook_pdf_ms: %.1f\nref_ms: %.1f\n", median(pdfMs), median(bookMs), median(refMs));
    std::printf("pdf_bytes: %lld\nbook_pdf_bytes: %lld\nref_bytes: %lld\n", pdfBytes, bookBytes, refBytes);
    std::printf("ratio: %.3f\n", median(pdfMs) / median(refMs));
    return 0;
}
