// Saving and opening books in the program's own editor screen, as a user does: Ctrl+S ("Сохранить"
// of the page panel) on a book that has its file, and the Open dialog's pick of a book file. Each is timed
// from the press until the book model has told its end, the busy popup has been let go and the
// window has drawn a frame after that. The reference is the archiver alone, in the same run, packing
// the inner files of the saved book with the program's arguments and extracting that archive.
//
// The book of 20 spreads with 5 full-HD drawing-like layers each is built in the window and saved
// once ("first_save_ms"), then saved and opened 3 times: the medians, the growth of the resident set
// while it is opened over itself (the largest of the runs) and "ratio: (save + open) / (pack +
// extract)". "small_ratio" is the same for a book of 3 spreads with 20 full-HD photograph-like
// layers, already saved once.

#include "archiverrun.h"
#include "benchbook.h"
#include "localurl.h"
#include "residentmemory.h"
#include "shellwindow.h"
#include "slidemodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {

using namespace benchbook;

constexpr int kSpreads = 20;
constexpr int kLayersPerSpread = 5;
// Distinct pictures; the layers share them, so the book fits in memory while every layer is still
// encoded and decoded on its own.
constexpr int kDistinctPictures = 25;

class Screen
{
public:
    bool start()
    {
        if (!shell.waitInteractive())
            return false;
        leftMenu = shell.byId(QStringLiteral("left_menu"));
        model = qobject_cast<SlideModel*>(shell.byId(QStringLiteral("left_menu.slideModel")));
        canvas = qobject_cast<PaintCanvas*>(shell.byId(QStringLiteral("paint_canvas")));
        if (!leftMenu || !model || !canvas)
            return false;
        QObject::connect(shell.window, &QQuickWindow::frameSwapped, leftMenu, [this] { ++frames; });
        return true;
    }

    // A new book of `spreads` spreads made through the page panel, `picture(spread, i)` giving the
    // pictures of its full-page layers, to be saved as `file`.
    void build(int spreads, const std::function<int(int)>& layers, const std::function<QImage(int, int)>& picture,
               const QString& file)
    {
        QMetaObject::invokeMethod(leftMenu, "createNewProject");
        for (int row = 1; row < spreads; ++row)
            QMetaObject::invokeMethod(leftMenu, "addNewSlide");
        for (int row = 0; row < spreads; ++row) {
            QMetaObject::invokeMethod(leftMenu, "setActiveSlide", Q_ARG(QVariant, row));
            QList<QPointer<ImageLayer>> list;
            for (int i = 0; i < layers(row); ++i) {
                auto* layer = new ImageLayer(QImage());
                layer->image() = picture(row, i);
                layer->setRect(QRectF(QPointF(0, 0), QSizeF(canvas->width(), canvas->height())));
                list.append(layer);
            }
            const Slide& slide = model->slideList().at(row);
            canvas->loadSlide(list, canvas->backgroundUrl(), slide.id, slide.backgroundId);
        }
        leftMenu->setProperty("openFile", LocalUrl::fromPath(file));
    }

    // Ctrl+S (the page panel's "Сохранить") to the frame after the save's end, in milliseconds; -1
    // when it failed.
    double save()
    {
        return timed(&SlideModel::projectSaved, &SlideModel::projectSaveErrored,
                     [this] { QTest::keyClick(shell.window, Qt::Key_S, Qt::ControlModifier); });
    }

    // The Open dialog's pick of `file` to the frame after the book is open; -1 when it failed.
    double open(const QString& file)
    {
        return timed(&SlideModel::projectOpened, &SlideModel::projectOpenErrored, [this, &file] {
            QMetaObject::invokeMethod(leftMenu, "openVeskFile", Q_ARG(QVariant, LocalUrl::fromPath(file)));
        });
    }

    // `start` on a settled screen, timed to the frame after the model says `done` or `failed`.
    template <typename Done, typename Failed, typename Start>
    double timed(Done done, Failed failed, Start start)
    {
        if (!settle())
            return -1;
        int ended = 0;
        bool failedOnce = false;
        QObject context;
        QObject::connect(model, done, &context, [&] { ++ended; });
        QObject::connect(model, failed, &context, [&] {
            failedOnce = true;
            ++ended;
        });
        QElapsedTimer timer;
        timer.start();
        start();
        if (!untilShown([&] { return ended > 0; }) || failedOnce)
            return -1;
        return elapsedMs(timer);
    }

    ShellWindow shell;
    QObject* leftMenu = nullptr;
    SlideModel* model = nullptr;
    PaintCanvas* canvas = nullptr;
    int frames = 0;

private:
    // Until the window takes the user's input: the busy popup gone (it takes every press and key)
    // and the window active.
    bool settle()
    {
        if (!QTest::qWaitFor(
                [this] { return !shell.eval(QStringLiteral("main_window.loading_popup.visible")).toBool(); }, 600000))
            return false;
        shell.window->requestActivate();
        return QTest::qWaitForWindowActive(shell.window) && shell.framesDrawn();
    }

    // Until `ended`, the busy popup let go and a frame drawn after that.
    bool untilShown(const std::function<bool()>& ended)
    {
        QElapsedTimer timer;
        timer.start();
        // Wakes the loop below now and then when no event comes.
        QTimer tick;
        tick.start(2);
        int framesBefore = -1;
        while (framesBefore < 0 || frames <= framesBefore) {
            if (timer.elapsed() > 600000)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (framesBefore < 0 && ended() &&
                shell.eval(QStringLiteral("main_window.loading_popup.holders.length === 0")).toBool()) {
                framesBefore = frames;
                shell.window->update();
            }
        }
        return true;
    }
};

// The archiver packing the inner files of `book` (extracted beforehand into a folder of their own)
// and extracting that archive, in milliseconds each; false when a run failed.
bool referenceRun(const QString& book, const QString& folder, double& packMs, double& extractMs)
{
    const QString inner = folder + QStringLiteral("/inner");
    QDir(inner).removeRecursively();
    if (!ArchiverRun::run({"x", book, "-o" + inner, "-y"}, -1).succeeded)
        return false;
    QStringList files;
    for (const QString& name : QDir(inner).entryList(QDir::Files))
        files.append(inner + QLatin1Char('/') + name);
    const QString archive = folder + QStringLiteral("/reference.kelm");
    QFile::remove(archive);
    QElapsedTimer timer;
    timer.start();
    const bool packed =
        ArchiverRun::run(QStringList{"a", "-tzip", "-ssw", "-sae", "-mcu", archive} + files, -1).succeeded;
    packMs = elapsedMs(timer);
    const QString out = folder + QStringLiteral("/extracted");
    QDir(out).removeRecursively();
    timer.restart();
    const bool extracted = ArchiverRun::run({"x", archive, "-o" + out, "-y"}, -1).succeeded;
    extractMs = elapsedMs(timer);
    return packed && extracted;
}

} // namespace

int main(int argc, char* argv[])
{
    prepareShellProcess();
    QApplication app(argc, argv);
    nameShellApplication();
    if (ArchiverRun::program().isEmpty()) {
        std::fprintf(stderr, "no archiver\n");
        return 1;
    }
    Screen screen;
    if (!screen.start()) {
        std::fprintf(stderr, "the editor screen did not come up\n");
        return 1;
    }
    QTemporaryDir work;

    std::mt19937 random(20261217);
    QList<QImage> pictures;
    for (int i = 0; i < kDistinctPictures; ++i)
        pictures.append(drawing(random, 14, true));
    const QString target = work.filePath(QStringLiteral("book.kelm"));
    screen.build(
        kSpreads, [](int) { return kLayersPerSpread; },
        [&pictures](int row, int i) { return pictures.at((row * kLayersPerSpread + i) % kDistinctPictures); }, target);
    pictures.clear();
    const double firstSave = screen.save();
    if (firstSave < 0) {
        std::fprintf(stderr, "the first save failed\n");
        return 1;
    }

    QList<double> saves, opens, packs, extracts;
    double openExtraMib = 0;
    for (int run = 0; run < 3; ++run) {
        const double save = screen.save();
        if (!ResidentMemory::resetPeak()) {
            std::fprintf(stderr, "the peak of the resident set cannot be reset\n");
            return 1;
        }
        const double before = ResidentMemory::mib("VmRSS");
        const double open = screen.open(target);
        openExtraMib = std::max(openExtraMib, ResidentMemory::mib("VmHWM") - before);
        if (save < 0 || open < 0 || screen.model->rowCount() != kSpreads) {
            std::fprintf(stderr, "saving or opening failed\n");
            return 1;
        }
        saves.append(save);
        opens.append(open);
        double pack = 0;
        double extract = 0;
        if (!referenceRun(target, work.path(), pack, extract)) {
            std::fprintf(stderr, "reference run failed\n");
            return 1;
        }
        packs.append(pack);
        extracts.append(extract);
    }
    const double save = median(saves);
    const double open = median(opens);
    const double pack = median(packs);
    const double extract = median(extracts);
    std::printf("save_ms: %.1f\nopen_ms: %.1f\nref_pack_ms: %.1f\nref_extract_ms: %.1f\n", save, open, pack, extract);
    std::printf("first_save_ms: %.1f\n", firstSave);
    std::printf("open_extra_rss_mb: %.0f\n", openExtraMib);

    // The small book: 20 layers over 3 spreads, saved once before the runs.
    const QString small = work.filePath(QStringLiteral("small.kelm"));
    screen.build(
        3, [](int row) { return row < 2 ? 7 : 6; }, [](int row, int i) { return photo(kFullHd, row * 7 + i); }, small);
    if (screen.save() < 0) {
        std::fprintf(stderr, "the small book's first save failed\n");
        return 1;
    }
    QList<double> ours, reference;
    for (int run = 0; run < 3; ++run) {
        const double saveMs = screen.save();
        const double openMs = screen.open(small);
        double packMs = 0;
        double extractMs = 0;
        if (saveMs < 0 || openMs < 0 || !referenceRun(small, work.path(), packMs, extractMs)) {
            std::fprintf(stderr, "the small book's run failed\n");
            return 1;
        }
        std::printf("small_save_ms: %.1f small_open_ms: %.1f small_ref_pack_ms: %.1f small_ref_extract_ms: %.1f\n",
                    saveMs, openMs, packMs, extractMs);
        ours.append(saveMs + openMs);
        reference.append(packMs + extractMs);
    }
    std::printf("small_ratio: %.3f\n", median(ours) / median(reference));
    std::printf("ratio: %.3f\n", (save + open) / (pack + extract));
    return 0;
}
