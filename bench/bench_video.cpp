// Video insertion figures: the copier against cp on a 512 MiB file of random bytes (alternating, five
// runs each, medians), and the time from the still filter's frame to the video layer for a 60 s
// 1080p H.264 clip.
#include "canvasqml.h"
#include "paintcanvas.h"
#include "screenshotvideofilter.h"
#include "videocopier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

// Sorts its own copy, so the caller's order stays. Five runs pick index 2, the third smallest, and
// an empty vector gives 0.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Writes whole chunks of 4 MiB, so the size is rounded up to a multiple of that; 512 MiB takes 128
// chunks. The fixed seed makes the same bytes in every run of the program. A short write or a file
// that does not open returns false.
bool writeRandom(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(512);
    for (qint64 done = 0; done < bytes; done += chunk.size()) {
        // The range is counted in 32-bit words, hence the division by 4: 4,194,304 bytes are
        // 1,048,576 words. The chunk is refilled on every pass, so the file does not repeat one
        // block.
        gen.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (f.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QUICK_BACKEND", "");
    QApplication app(argc, argv);
    // Qt Quick takes this choice only before the first QQuickWindow is made, so it has to stay
    // ahead of the view below.
    QQuickWindow::setSceneGraphBackend(QSGRendererInterface::OpenGL);
    // The scene imports PaintCanvas 1.0, so the types have to be registered before the view loads
    // it.
    registerCanvasQmlTypes();
    // Under the system's temporary folder (TMPDIR): point it at the disk to be measured.
    QTemporaryDir dir;
    const QString source = dir.path() + "/source.bin";
    const QString target = dir.path() + "/copy.bin";
    if (!writeRandom(source, 512LL * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the source file\n");
        return 1;
    }

    QVector<double> ours, cp;
    for (int run = 0; run < 5; ++run) {
        // Both copies start with no target file, so neither is charged for replacing the other's.
        QFile::remove(target);
        QElapsedTimer t;
        t.start();
        // The clock already runs here, so setting up the copier is part of its time, just as
        // launching the process is part of the time of cp.
        VideoCopier copier(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target));
        copier.start();
        // The result may be read only after the copier has ended. The time is taken first, so the
        // check adds nothing to it.
        copier.wait();
        ours << t.nsecsElapsed() / 1e6;
        if (!copier.succeeded())
            return 1;
        QFile::remove(target);
        t.restart();
        QProcess p;
        p.start("cp", {source, target});
        p.waitForFinished(-1);
        cp << t.nsecsElapsed() / 1e6;
    }
    // Frees the 1 GiB the two files take before the clip is written to the same folder.
    QFile::remove(target);
    QFile::remove(source);

    // The clip: 60 s of 1080p H.264.
    const QString clip = dir.path() + "/long.mp4";
    QProcess ffmpeg;
    // At 25 frames a second for 60 seconds the clip has 1500 frames. The encoding is not timed, so
    // the fastest preset merely shortens the preparation.
    ffmpeg.start("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=60", "-c:v",
                            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    QFile scene(dir.path() + "/scene.qml");
    scene.open(QIODevice::WriteOnly);
    // The scene is written at run time because the import needs the absolute path of the source
    // tree's qml folder. The object names are what the findChild calls below look for.
    scene.write(QString("import QtQuick 2.15\nimport PaintCanvas 1.0\nimport \"file://%1/qml\"\n"
                        "Item { width: 1000; height: 600\n"
                        " PaintCanvas { id: paint_canvas; objectName: \"canvas\"; anchors.fill: parent }\n"
                        " PreviewPlayer { id: player; objectName: \"player\" } }\n")
                    .arg(PAGEMOOR_SOURCE_DIR)
                    .toUtf8());
    // Closing flushes the text to disk, which must happen before the view reads the file.
    scene.close();
    QQuickView view;
    view.setSource(QUrl::fromLocalFile(scene.fileName()));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    auto* canvas = view.rootObject()->findChild<PaintCanvas*>("canvas");
    QObject* player = view.rootObject()->findChild<QObject*>("player");
    // Looked up by type alone, as the scene text gives it no object name.
    auto* filter = view.rootObject()->findChild<ScreenshotVideoFilter*>();
    QElapsedTimer clock;
    clock.start();
    qint64 frameAt = 0;
    // The direct connection runs the lambda at the moment of the signal, in the thread that emits
    // it. A queued one would stamp the time only when the event loop got round to it, and
    // thumbnails would look faster than they are.
    QObject::connect(
        filter, &ScreenshotVideoFilter::finished, filter, [&] { frameAt = clock.nsecsElapsed(); },
        Qt::DirectConnection);
    QVector<double> thumb;
    for (int run = 0; run < 3; ++run) {
        int added = 0;
        qint64 addedAt = 0;
        // The lambda writes to variables of this pass of the loop, so each run makes its own
        // connection and cuts it before they go out of scope.
        auto c = QObject::connect(canvas, &PaintCanvas::videoLayerAdded, [&] {
            addedAt = clock.nsecsElapsed();
            ++added;
        });
        QMetaObject::invokeMethod(player, "start", Q_ARG(QVariant, QUrl::fromLocalFile(clip)));
        if (!QTest::qWaitFor([&] { return added > 0; }, 60000)) {
            std::fprintf(stderr, "no still\n");
            return 1;
        }
        QObject::disconnect(c);
        // Both stamps come from the same clock, which keeps running across the runs. A frame at
        // 2,500,000,000 ns and a layer at 2,512,000,000 ns give 12 ms; opening and decoding up to
        // that frame is not counted.
        thumb << (addedAt - frameAt) / 1e6;
    }

    // A ratio below 1 means the copier was faster than cp.
    const double copyMs = median(ours);
    const double cpMs = median(cp);
    std::printf("copy_ms: %.1f\ncp_ms: %.1f\nthumbnail_after_first_frame_ms: %.1f\nratio: %.3f\n", copyMs, cpMs,
                median(thumb), copyMs / cpMs);
    return 0;
}
