// Exporting a book of 50 spreads with 5 full-HD drawing-like layers each and a built-in background
// per spread, as the landscape PDF (printPdf) and as the book PDF (printPdfAsBook). The reference
// is a plain QPdfWriter at the same resolution and page layout drawing the same pictures at the
// same places, one page per spread, in the same run. Prints medians of 3 runs, the file sizes and
// "ratio: pdf_ms / ref_ms".

#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "slidemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kSpreads = 50;
constexpr int kLayersPerSpread = 5;
constexpr int kCoverColours = 12;
const QSize kFullHd(1920, 1080);

class Canvas : public PaintCanvas
{
public:
    Canvas()
    {
        setSize(kFullHd);
        componentComplete();
    }
};

// Strokes of a drawing: curves of several widths and colours on a transparent page.
QImage drawing(std::mt19937& random)
{
    QImage picture(kFullHd, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    std::uniform_real_distribution<double> x(0, kFullHd.width());
    std::uniform_real_distribution<double> y(0, kFullHd.height());
    std::uniform_int_distribution<int> channel(0, 255);
    std::uniform_real_distribution<double> width(2, 14);
    std::uniform_real_distribution<double> step(-220, 220);
    for (int stroke = 0; stroke < 10; ++stroke) {
        QPainterPath path(QPointF(x(random), y(random)));
        QPointF at = path.currentPosition();
        for (int segment = 0; segment < 5; ++segment) {
            const QPointF c1 = at + QPointF(step(random), step(random));
            const QPointF c2 = at + QPointF(step(random), step(random));
            at += QPointF(step(random), step(random));
            path.cubicTo(c1, c2, at);
        }
        painter.setPen(QPen(QColor(channel(random), channel(random), channel(random)), width(random), Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    return picture;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The reference: every spread's background and layers drawn with a plain QPdfWriter, fitted and
// centred on the page the same way, each background loaded and scaled once.
void writeReference(const QString& file, const QPageLayout& layout, int resolution, const QList<Slide>& slides,
                    const QList<QPointer<ImageLayer>>& activeLayers)
{
    QPdfWriter writer(file);
    writer.setResolution(resolution);
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    const QRect area = layout.paintRectPixels(resolution);
    const double s = qMin(area.width() / double(kFullHd.width()), area.height() / double(kFullHd.height()));
    QHash<QUrl, QImage> backgrounds;
    for (int i = 0; i < slides.size(); ++i) {
        if (i > 0)
            writer.newPage();
        auto found = backgrounds.find(slides.at(i).backgroundUrl);
        if (found == backgrounds.end()) {
            const QImage loaded(LocalUrl::toPath(slides.at(i).backgroundUrl));
            found = backgrounds.insert(slides.at(i).backgroundUrl,
                                       loaded.scaled(kFullHd, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        painter.translate(area.width() / 2, area.height() / 2);
        painter.scale(s, s);
        painter.translate(-0.5 * kFullHd.width(), -0.5 * kFullHd.height());
        const QImage& background = found.value();
        painter.drawImage(
            QPoint(kFullHd.width() / 2 - background.width() / 2, kFullHd.height() / 2 - background.height() / 2),
            background);
        const QList<QPointer<ImageLayer>>& layers = slides.at(i).active ? activeLayers : slides.at(i).layers;
        for (const QPointer<ImageLayer>& layer : layers)
            painter.drawImage(layer->rect(), layer->image());
        painter.resetTransform();
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    PathSingleton* paths = PathSingleton::instance();

    std::mt19937 random(20261217);
    Canvas canvas;
    SlideModel model;
    model.setCanvas(&canvas);
    model.append(1, true, true);
    for (int id = 2; id <= kSpreads; ++id)
        model.append(id, false, false);
    for (int row = 0; row < kSpreads; ++row) {
        for (int r = 0; r < kSpreads; ++r)
            model.setActive(r, false);
        model.setActive(row, true);
        QList<QPointer<ImageLayer>> layers;
        for (int i = 0; i < kLayersPerSpread; ++i) {
            auto* layer = new ImageLayer(QImage());
            layer->image() = drawing(random);
            layer->setRect(QRectF(QPointF(0, 0), QSizeF(kFullHd)));
            layers.append(layer);
        }
        canvas.loadSlide(layers, QUrl(), model.slideList().at(row).id, 32);
        const int colour = 32 + row % kCoverColours;
        emit canvas.backgroundImageSet(paths->getCoverUrl(colour), colour);
    }
    for (int r = 1; r < kSpreads; ++r)
        model.setActive(r, false);
    model.setActive(0, true);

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
    const qint64 pdfBytes = QFileInfo(pdf).size();
    const qint64 bookBytes = QFileInfo(bookPdf).size();
    const qint64 refBytes = QFileInfo(reference).size();
    std::printf("spreads: %d\nlayers_per_spread: %d\n", kSpreads, kLayersPerSpread);
    std::printf("pdf_ms: %.1f\nbook_pdf_ms: %.1f\nref_ms: %.1f\n", median(pdfMs), median(bookMs), median(refMs));
    std::printf("pdf_bytes: %lld\nbook_pdf_bytes: %lld\nref_bytes: %lld\n", pdfBytes, bookBytes, refBytes);
    std::printf("ratio: %.3f\n", median(pdfMs) / median(refMs));
    return 0;
}
