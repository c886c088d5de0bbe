// The picture library window on a folder of 3,000 camera-size JPEGs (4000x3000), in a real window:
// - open_ms: from a click on the folder's tile until every tile in view shows its picture, against
//   the reference: QImageReader decoding just those pictures at tile size on the same thread pool;
//   medians of several opens, each with pictures changed on disk since the last, and a reference
//   run right after each;
// - open_rss_mb / after_home_rss_mb: resident-set growth while the folder is shown, and after going
//   home to a root that holds only that folder;
// - startup_extra_cpu_ms: CPU time of building the closed window over a root that holds the 3,000
//   files, minus the same over an empty root;
// and the image editor's slider step (a setter plus the viewer's paint over a 4000x3000 picture).
// The 3,000 names are hard links to 12 distinct photographs, so the files cost no disk, while every
// tile still reads and decodes a whole camera JPEG. Prints "name: value" lines and "ratio: X"
// (open_ms / reference).

#include "benchbook.h"
#include "gallery.h"
#include "librarythumbnails.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "residentmemory.h"
#include "toolsqml.h"
#include "veskimage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

const int kFiles = 3000;
const int kDistinct = 12;
const int kOpens = 7;
const QSize kPictureSize(4000, 3000);

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// The tiles of the grid that show at least in part, by file name.
QList<QQuickItem*> tilesInView(QQuickItem* root)
{
    QList<QQuickItem*> items;
    collect(root, items);
    QQuickItem* grid = nullptr;
    for (QQuickItem* item : items) {
        if (item->objectName() == QLatin1String("grid"))
            grid = item;
    }
    QList<QQuickItem*> out;
    if (!grid)
        return out;
    const QRectF view(0, 0, grid->width(), grid->height());
    for (QQuickItem* item : items) {
        if (!item->objectName().startsWith(QLatin1String("tile:")) || !item->isVisible())
            continue;
        if (grid->mapRectFromItem(item, QRectF(0, 0, item->width(), item->height())).intersects(view))
            out.append(item);
    }
    return out;
}

bool pictureReady(QQuickItem* tile)
{
    QList<QQuickItem*> items;
    collect(tile, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == QLatin1String("picture"))
            return item->property("status").toInt() == 1;
    }
    return false;
}

void waitEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

struct Window
{
    QQuickView view;
    Gallery gallery;
    QQuickItem* root = nullptr;
    QQuickItem* library = nullptr;

    // The library as the editor screen holds it, closed; `root` overrides its root folder.
    bool build(const QString& rootFolder)
    {
        view.rootContext()->setContextProperty(QStringLiteral("gallery"), &gallery);
        view.rootContext()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
        addLibraryThumbnails(view.engine());
        QQmlComponent component(view.engine());
        const QString rootBinding =
            rootFolder.isEmpty() ? QString()
                                 : QStringLiteral("rootFolder: '%1'; ").arg(LocalUrl::fromPath(rootFolder).toString());
        component.setData(QStringLiteral("import QtQuick 2.12\n"
                                         "Item { width: 1300; height: 900\n"
                                         "  function getScaledValue(v) { return Math.round(v) }\n"
                                         "  ImageGallery { objectName: 'library'; %1} }\n")
                              .arg(rootBinding)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/bench_picturelibrary.qml")));
        root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
        if (!root) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            return false;
        }
        view.setContent(QUrl(), &component, root);
        view.resize(1300, 900);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        library = root->findChild<QQuickItem*>(QStringLiteral("library"));
        return library != nullptr;
    }

    // Waits until the tiles in view are those of `folder`'s entries named with `prefix` and show
    // their pictures; their files' paths.
    QStringList waitTilesInView(const QString& folder, const QString& prefix, int timeoutMs = 120000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const QList<QQuickItem*> tiles = tilesInView(root);
            bool ready = !tiles.isEmpty();
            for (QQuickItem* tile : tiles)
                ready = ready && tile->objectName().startsWith(QLatin1String("tile:") + prefix) && pictureReady(tile);
            if (ready) {
                QStringList files;
                for (QQuickItem* tile : tiles)
                    files << folder + QLatin1Char('/') + tile->objectName().mid(5);
                return files;
            }
            // Sleeps until the next event, so the check takes no processor time from the decoding.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        return QStringList();
    }
};

double reference(const QStringList& files)
{
    // Tile size as the window asks for it: the frame of a 160 wide tile, 16:9.
    const QSize tile(160, 90);
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(files, [tile](const QString& file) {
        QImageReader reader(file);
        reader.setScaledSize(reader.size().scaled(tile, Qt::KeepAspectRatio));
        if (reader.read().isNull())
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
    });
    return timer.nsecsElapsed() / 1e6;
}

double timeSliderStep()
{
    VeskImage item;
    item.setSize(QSizeF(381, 220));
    item.setPreserveAspectRatio(true);
    item.setSourceImage(benchbook::photo(kPictureSize, 7));
    QImage viewer(381, 220, QImage::Format_ARGB32_Premultiplied);
    // A large picture's viewer copy is made in the background: wait for it.
    for (int i = 0; i < 1000; ++i) {
        QPainter painter(&viewer);
        item.paint(&painter);
        if (!item.isPreparing())
            break;
        waitEvents(10);
    }
    std::vector<double> steps;
    for (int i = 1; i <= 40; ++i) {
        QElapsedTimer timer;
        timer.start();
        item.setBrightness((i % 20) / 20.0);
        QPainter painter(&viewer);
        item.paint(&painter);
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    return benchbook::median(steps);
}

// Hard links to the distinct pictures under `count` names in `folder`.
bool fill(const QString& folder, const QStringList& pictures, int count)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString name = folder + QStringLiteral("/photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (link(QFile::encodeName(pictures.at(i % pictures.size())).constData(),
                 QFile::encodeName(name).constData()) != 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Pictures"));
    QApplication app(argc, argv);
    registerToolsQmlTypes();
    registerProjectQmlTypes();

    const QString library = LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl());
    const QString sources = home.path() + QStringLiteral("/sources");
    const QString openRoot = home.path() + QStringLiteral("/openroot");
    const QString emptyRoot = home.path() + QStringLiteral("/emptyroot");
    QDir().mkpath(sources);
    QDir().mkpath(emptyRoot);
    QStringList pictures;
    for (int i = 0; i < kDistinct; ++i) {
        pictures << sources + QStringLiteral("/photo_%1.jpg").arg(i);
        benchbook::photo(kPictureSize, i).save(pictures.last(), "JPEG", 85);
    }
    if (!fill(library, pictures, kFiles) || !fill(openRoot + QStringLiteral("/camera"), pictures, kFiles)) {
        std::fprintf(stderr, "cannot link the pictures\n");
        return 1;
    }

    // Start-up with the window closed: the root of 3,000 files against an empty root, after one
    // window that pays for compiling the QML; medians of three each.
    std::vector<double> startupExtras;
    {
        Window warmUp;
        if (!warmUp.build(emptyRoot))
            return 1;
        waitEvents(300);
    }
    for (int run = 0; run < 3; ++run) {
        const auto cost = [](const QString& root) {
            const double before = cpuMs();
            Window window;
            if (!window.build(root))
                return -1e9;
            waitEvents(1000);
            return cpuMs() - before;
        };
        const double empty = cost(emptyRoot);
        const double full = cost(QString());
        startupExtras.push_back(full - empty);
    }
    const double startupExtra = benchbook::median(startupExtras);

    Window window;
    if (!window.build(openRoot))
        return 1;
    QMetaObject::invokeMethod(window.library, "show");
    if (window.waitTilesInView(openRoot, QStringLiteral("camera")).isEmpty())
        return 1;
    waitEvents(500);
    const double rssBase = ResidentMemory::mib("VmRSS");

    // Several opens, each followed by the reference in the same moment of the shared machine; the
    // medians of both. Before each open the pictures get a new modification time, so that no tile
    // finds its picture among those decoded by the open before.
    const QString camera = openRoot + QStringLiteral("/camera");
    std::vector<double> opens;
    std::vector<double> references;
    double openRss = 0;
    double homeRss = 0;
    QStringList shown;
    for (int run = 0; run < kOpens; ++run) {
        const QDateTime stamp = QDateTime::currentDateTime().addSecs(-100 + run);
        for (const QString& picture : pictures) {
            QFile file(picture);
            if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(stamp, QFileDevice::FileModificationTime))
                return 1;
        }
        QElapsedTimer timer;
        timer.start();
        window.library->setProperty("currentFolder", LocalUrl::fromPath(camera).toString());
        shown = window.waitTilesInView(camera, QStringLiteral("photo_"));
        opens.push_back(timer.nsecsElapsed() / 1e6);
        if (shown.isEmpty())
            return 1;
        if (run == 0)
            openRss = ResidentMemory::mib("VmRSS") - rssBase;

        window.library->setProperty("currentFolder", LocalUrl::fromPath(openRoot).toString());
        window.waitTilesInView(openRoot, QStringLiteral("camera"));
        waitEvents(1000);
        if (run == 0)
            homeRss = ResidentMemory::mib("VmRSS") - rssBase;
        // On a warm file cache, as the window had it.
        references.push_back(reference(shown));
    }
    const double openMs = benchbook::median(opens);
    const double ref = benchbook::median(references);
    const double slider = timeSliderStep();

    std::printf("files: %d of %dx%d (%d distinct)\n", kFiles, kPictureSize.width(), kPictureSize.height(), kDistinct);
    std::printf("tiles_in_view: %d\n", int(shown.size()));
    std::printf("threads: %d\n", QThreadPool::globalInstance()->maxThreadCount());
    std::printf("opens: %d\n", kOpens);
    const auto runs = [](const char* name, const std::vector<double>& values) {
        std::printf("%s:", name);
        for (double value : values)
            std::printf(" %.1f", value);
        std::printf("\n");
    };
    runs("open_runs_ms", opens);
    runs("reference_runs_ms", references);
    std::printf("open_ms: %.1f\n", openMs);
    std::printf("reference_ms: %.1f\n", ref);
    std::printf("open_rss_mb: %.1f\n", openRss);
    std::printf("after_home_rss_mb: %.1f\n", homeRss);
    std::printf("startup_extra_cpu_ms: %.1f\n", startupExtra);
    std::printf("slider_step_ms: %.2f\n", slider);
    std::printf("ratio: %.2f\n", openMs / ref);
    return 0;
}
