// Saving and opening a book of 100 spreads with 5 full-HD drawing-like layers each: save is
// saveToFile plus packProject, open is unpackProject plus recalcCoords. The reference is the archiver
// alone packing and extracting the same files with the same arguments, in the same run. Prints
// medians of 3 runs, the growth of the resident set while a book is opened over one already on
// screen (the largest of the runs), "small_ratio" (a book of 3 spreads with 21 full-HD photograph-like
// layers, already saved once: save plus open against the archiver packing and extracting its book
// file, the median of 3 runs) and "ratio: (save + open) / (pack + extract)".

#include "archiverrun.h"
#include "benchbook.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "residentmemory.h"
#include "slidemodel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace benchbook;

constexpr int kSpreads = 100;
constexpr int kLayersPerSpread = 5;
// Distinct pictures; the layers share them, so the book fits in memory while every layer is still
// encoded and decoded on its own.
constexpr int kDistinctPictures = 25;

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

// One save (write and pack) of `model` into `target`, in milliseconds; -1 when it failed. The
// written "kelm.kelm" is copied to `bookCopy` for the archiver's reference run.
double timedSave(SlideModel& model, const QString& target, const QString& root, const QString& bookCopy)
{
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
        !engine.globalObject().property("result").toBool())
        return -1;
    const double writeMs = elapsedMs(timer);
    QFile::remove(bookCopy);
    QFile::copy(root + "/kelm.kelm", bookCopy);
    timer.restart();
    model.packProject(LocalUrl::fromPath(target));
    if (!waitFor([&] { return saved + failed > 0; }) || failed)
        return -1;
    return writeMs + elapsedMs(timer);
}

// The small book: 3 spreads of 7 full-HD photograph-like layers, already saved once. Save plus open
// against the archiver packing and extracting the same inner file; the median of 3 runs.
double smallBookRatio(const QString& folder, const QString& root)
{
    Canvas canvas;
    SlideModel model;
    buildBook(model, canvas, 3, 7, [](int row, int i) { return photo(kFullHd, row * 7 + i); });
    const QString target = folder + "/small.kelm";
    const QString bookCopy = folder + "/small_kelm.kelm";
    if (timedSave(model, target, root, bookCopy) < 0)
        return -1;
    QList<double> ours, reference;
    for (int run = 0; run < 3; ++run) {
        const double save = timedSave(model, target, root, bookCopy);
        QElapsedTimer timer;
        timer.start();
        int opened = 0;
        QObject context;
        QObject::connect(&model, &SlideModel::projectOpened, &context, [&] { ++opened; });
        model.unpackProject(LocalUrl::fromPath(target));
        if (!waitFor([&] { return opened > 0; }))
            return -1;
        const double open = elapsedMs(timer);
        if (save < 0)
            return -1;
        ours.append(save + open);

        const QString archive = folder + "/small_reference.kelm";
        QFile::remove(archive);
        timer.restart();
        const bool packed = ArchiverRun::run({"a", "-tzip", "-ssw", "-sae", "-mcu", archive, bookCopy}, -1).succeeded;
        const QString out = folder + "/small_extracted";
        QDir(out).removeRecursively();
        const bool extracted = ArchiverRun::run({"x", archive, "-o" + out, "-y"}, -1).succeeded;
        reference.append(elapsedMs(timer));
        if (!packed || !extracted)
            return -1;
    }
    return median(ours) / median(reference);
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
        pictures.append(drawing(random, 14, true));

    Canvas canvas;
    SlideModel model;
    buildBook(model, canvas, kSpreads, kLayersPerSpread,
              [&pictures](int row, int i) { return pictures.at((row * kLayersPerSpread + i) % kDistinctPictures); });
    pictures.clear();

    QTemporaryDir work;
    const QString target = work.filePath("book.kelm");
    const QString root = LocalUrl::toPath(paths->getTmpDirUrl());
    QList<double> saves, opens, packs, extracts;
    double openExtraMib = 0;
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
        const double writeMs = elapsedMs(timer);
        QFile::copy(root + "/kelm.kelm", bookFile);
        timer.restart();
        model.packProject(LocalUrl::fromPath(target));
        if (!waitFor([&] { return saved + failed > 0; }) || failed) {
            std::fprintf(stderr, "packing failed\n");
            return 1;
        }
        saves.append(writeMs + elapsedMs(timer));

        if (!ResidentMemory::resetPeak()) {
            std::fprintf(stderr, "the peak of the resident set cannot be reset\n");
            return 1;
        }
        const double before = ResidentMemory::mib("VmRSS");
        timer.restart();
        int opened = 0;
        QObject::connect(&model, &SlideModel::projectOpened, &context, [&] { ++opened; });
        model.unpackProject(LocalUrl::fromPath(target));
        model.recalcCoords(kFullHd);
        opens.append(elapsedMs(timer));
        openExtraMib = std::max(openExtraMib, ResidentMemory::mib("VmHWM") - before);
        if (opened != 1 || model.rowCount() != kSpreads) {
            std::fprintf(stderr, "opening failed\n");
            return 1;
        }

        const QString archive = work.filePath("reference.kelm");
        QFile::remove(archive);
        timer.restart();
        const bool packed = ArchiverRun::run({"a", "-tzip", "-ssw", "-sae", "-mcu", archive, bookFile}, -1).succeeded;
        packs.append(elapsedMs(timer));
        const QString out = work.filePath("extracted");
        QDir(out).removeRecursively();
        QDir().mkpath(out + "/media");
        timer.restart();
        const bool extracted =
            ArchiverRun::run({"e", archive, "-o" + out, "kelm.kelm", "-y"}, -1).succeeded &&
            ArchiverRun::run({"x", archive, "-o" + out + "/media", "-x!kelm.kelm", "-y"}, -1).succeeded;
        extracts.append(elapsedMs(timer));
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
    std::printf("first_save_ms: %.1f\n", saves.first());
    std::printf("open_extra_rss_mb: %.0f\n", openExtraMib);
    const double small = smallBookRatio(work.path(), root);
    if (small < 0) {
        std::fprintf(stderr, "the small book's run failed\n");
        return 1;
    }
    std::printf("small_ratio: %.3f\n", small);
    std::printf("ratio: %.3f\n", (save + open) / (pack + extract));
    return 0;
}
