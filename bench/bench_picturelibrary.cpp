// The picture library window on 60 JPEGs of 4000x3000, timed from opening the folder until every
// tile shows its picture, against QImageReader decoding the same files at tile size in the same run;
// and the image editor's slider step (a setter plus the viewer's paint over a 4000x3000 picture).
// Prints "name: value" lines (medians) and ends with "ratio: X" (tiles / reference).

#include "benchbook.h"
#include "gallery.h"
#include "localurl.h"
#include "pathsingleton.h"
#include "projectqml.h"
#include "toolsqml.h"
#include "veskimage.h"

#include <QApplication>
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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int kFiles = 60;
const QSize kPictureSize(4000, 3000);
const QSize kTileSize(160, 90);

// The visual tree below `item` (a Repeater's tiles have no QObject parent).
void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// Every picture tile of the window has its picture ready.
bool allTilesReady(QQuickItem* root, int expected)
{
    int ready = 0;
    QList<QQuickItem*> items;
    collect(root, items);
    for (QQuickItem* item : items) {
        if (qstrcmp(item->metaObject()->className(), "QQuickImage") != 0)
            continue;
        if (!item->property("source").toUrl().toString().endsWith(QLatin1String(".jpg")))
            continue;
        if (item->property("status").toInt() != 1)
            return false;
        ++ready;
    }
    return ready == expected;
}

double timeTiles(const QString& folder)
{
    QQuickView view;
    Gallery gallery;
    view.rootContext()->setContextProperty(QStringLiteral("gallery"), &gallery);
    view.rootContext()->setContextProperty(QStringLiteral("pathSingleton"), PathSingleton::instance());
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.12\n"
                      "Item { width: 1300; height: 900\n"
                      "  function getScaledValue(v) { return Math.round(v) }\n"
                      "  ImageGallery { objectName: 'library' } }\n",
                      QUrl(QStringLiteral("qrc:/bench_picturelibrary.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return -1;
    }
    view.setContent(QUrl(), &component, root);
    view.resize(1300, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return -1;
    QQuickItem* library = root->findChild<QQuickItem*>(QStringLiteral("library"));
    QMetaObject::invokeMethod(library, "show");

    QElapsedTimer timer;
    timer.start();
    library->setProperty("currentFolder", LocalUrl::fromPath(folder).toString());
    // Sleeps until the next event, so the check takes no processor time from the picture loading.
    while (!allTilesReady(root, kFiles) && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return timer.nsecsElapsed() / 1e6;
}

double timeReference(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        QImageReader reader(file);
        reader.setScaledSize(reader.size().scaled(kTileSize, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull())
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
    }
    return timer.nsecsElapsed() / 1e6;
}

double timeSliderStep()
{
    VeskImage item;
    item.setSize(QSizeF(381, 220));
    item.setPreserveAspectRatio(true);
    item.setSourceImage(benchbook::photo(kPictureSize, 7));
    QImage viewer(381, 220, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&viewer);
        item.paint(&painter);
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

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_PICTURES_DIR", (home.path() + QStringLiteral("/Pictures")).toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/Pictures"));
    QApplication app(argc, argv);
    registerToolsQmlTypes();
    registerProjectQmlTypes();

    const QString folder =
        LocalUrl::toPath(PathSingleton::instance()->getPituresLocationUrl()) + QStringLiteral("/bench");
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString file = folder + QStringLiteral("/picture_%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        benchbook::photo(kPictureSize, i).save(file, "JPEG", 85);
        files << file;
    }

    // The window's pictures are cached once loaded, so the window is timed once, on a warm file cache
    // like the reference runs.
    std::vector<double> reference;
    for (int run = 0; run < 3; ++run)
        reference.push_back(timeReference(files));
    const double t = timeTiles(folder);
    const double slider = timeSliderStep();
    const double r = benchbook::median(reference);
    std::printf("files: %d of %dx%d\n", kFiles, kPictureSize.width(), kPictureSize.height());
    std::printf("tiles_ms: %.1f\n", t);
    std::printf("reference_ms: %.1f\n", r);
    std::printf("slider_step_ms: %.2f\n", slider);
    std::printf("ratio: %.2f\n", t / r);
    return 0;
}
