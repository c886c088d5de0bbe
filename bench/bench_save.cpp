// Saving and opening a book of 100 spreads with 5 full-HD drawing-like layers each: save is
// saveToFile plus packProject, open is unpackProject plus recalcCoords. The reference is the archiver
// alone packing and extracting the same files with the same arguments, in the same run. Prints
// medians of 3 runs and "ratio: (save + open) / (pack + extract)".

#include "archiverrun.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "slidemodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kSpreads = 100;
constexpr int kLayersPerSpread = 5;
// Distinct pictures; the layers share them, so the book fits in memory while every layer is still
// encoded and decoded on its own.
constexpr int kDistinctPictures = 25;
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
    for (int stroke = 0; stroke < 14; ++stroke) {
        QPainterPath path(QPointF(x(random), y(random)));
        // A stroke wanders over a part of the page, as a hand does.
        QPointF at = path.currentPosition();
        std::uniform_real_distribution<double> step(-220, 220);
        for (int segment = 0; segment < 5; ++segment) {
            const QPointF c1 = at + QPointF(step(random), step(random));
            const QPointF c2 = at + QPointF(step(random), step(random));
            at += QPointF(step(random), step(random));
            path.cubicTo(c1, c2, at);
        }
        painter.setPen(QPen(QColor(channel(random), channel(random), channel(random), 160 + channel(random) % 96),
                            width(random), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    return picture;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double elapsed(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 600000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    PathSingleton* paths = PathSingleton::instance();
    paths->appVersion = QStringLiteral("1.6.0");
    if (ArchiverRun::program().isEmpty()) {
        std::fprintf(stderr, "no archiver\n");
        return 1;
    }

    std::mt19937 random(20261217);
    QList<QImage> pictures;
    for (int i = 0; i < kDistinctPictures; ++i)
        pictures.append(drawing(random));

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
            layer->image() = pictures.at((row * kLayersPerSpread + i) % kDistinctPictures);
            layer->setRect(QRectF(QPointF(0, 0), QSizeF(kFullHd)));
            layers.append(layer);
        }
        canvas.loadSlide(layers, QUrl(), model.slideList().at(row).id, 32);
    }
    pictures.clear();

    QTemporaryDir work;
    const QString target = work.filePath("book.kelm");
    const QString root = LocalUrl::toPath(paths->getTmpDirUrl());
    QList<double> saves, opens, packs, extracts;
    for (int run = 0; run < 3; ++run) {
        QJSEngine engine;
        engine.globalObject().setProperty("result", QJSValue());
        const QJSValue callback = engine.evaluate("(function(ok) { result = ok; })");
        int saved = 0;
        int failed = 0;
        QObject context;
        QObject::connect(&model, &SlideModel::projectSaved, &context, [&] { ++saved; });
        QObject::connect(&model, &SlideModel::projectSaveErrored, &context, [&] { ++failed; });

        QElapsedTimer timer;
        timer.start();
        model.saveToFile(callback);
        if (!waitFor([&] { return !engine.globalObject().property("result").isUndefined(); }) ||
            !engine.globalObject().property("result").toBool()) {
            std::fprintf(stderr, "writing failed\n");
            return 1;
        }
        // The reference packs the very file the writer produced: keep a copy of it.
        const QString bookFile = work.filePath("kelm.kelm");
        QFile::remove(bookFile);
        const double writeMs = elapsed(timer);
        QFile::copy(root + "/kelm.kelm", bookFile);
        timer.restart();
        model.packProject(LocalUrl::fromPath(target));
        if (!waitFor([&] { return saved + failed > 0; }) || failed) {
            std::fprintf(stderr, "packing failed\n");
            return 1;
        }
        saves.append(writeMs + elapsed(timer));

        timer.restart();
        int opened = 0;
        QObject::connect(&model, &SlideModel::projectOpened, &context, [&] { ++opened; });
        model.unpackProject(LocalUrl::fromPath(target));
        model.recalcCoords(kFullHd);
        opens.append(elapsed(timer));
        if (opened != 1 || model.rowCount() != kSpreads) {
            std::fprintf(stderr, "opening failed\n");
            return 1;
        }

        const QString archive = work.filePath("reference.kelm");
        QFile::remove(archive);
        timer.restart();
        const bool packed = ArchiverRun::run({"a", "-tzip", "-ssw", "-sae", "-mcu", archive, bookFile}, -1).succeeded;
        packs.append(elapsed(timer));
        const QString out = work.filePath("extracted");
        QDir(out).removeRecursively();
        QDir().mkpath(out + "/media");
        timer.restart();
        const bool extracted =
            ArchiverRun::run({"e", archive, "-o" + out, "kelm.kelm", "-y"}, -1).succeeded &&
            ArchiverRun::run({"x", archive, "-o" + out + "/media", "-x!kelm.kelm", "-y"}, -1).succeeded;
        extracts.append(elapsed(timer));
        if (!packed || !extracted) {
            std::fprintf(stderr, "reference run failed\n");
            return 1;
        }
    }

    const double save = median(saves);
    const double open = median(opens);
    const double pack = median(packs);
    const double extract = median(extracts);
    std::printf("save_ms: %.1f\nopen_ms: %.1f\nref_pack_ms: %.1f\nref_extract_ms: %.1f\n", save, open, pack, extract);
    std::printf("ratio: %.3f\n", (save + open) / (pack + extract));
    return 0;
}
