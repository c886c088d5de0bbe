// The video still filter on frames made by hand, and the preview player playing real clips through
// GStreamer in a window.
#include "canvasqml.h"
#include "screenshotvideofilter.h"
#include "videoclips.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QtTest>

namespace {

// Stands in for the canvas in the player's window: records what the player hands over.
class CanvasProbe : public QObject
{
    Q_OBJECT
public:
    QList<QImage> stills;
    QStringList stillSources;
    QStringList failures;

    Q_INVOKABLE void addVideoLayer(QImage thumbnail, QString fileName)
    {
        stills << thumbnail;
        stillSources << fileName;
    }
    Q_INVOKABLE void videoThumbnailFailed(QString fileName) { failures << fileName; }
};

QVideoFrame yuvFrame(int w, int h, int y, int u, int v)
{
    QVideoFrame frame(w * h * 3 / 2, QSize(w, h), w, QVideoFrame::Format_YUV420P);
    frame.map(QAbstractVideoBuffer::WriteOnly);
    uchar* bits = frame.bits();
    memset(bits, y, size_t(w * h));
    memset(bits + w * h, u, size_t(w * h / 4));
    memset(bits + w * h * 5 / 4, v, size_t(w * h / 4));
    frame.unmap();
    return frame;
}

} // namespace

class TestVideoThumbnail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Video filters run only in the OpenGL scene graph, which the program uses.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::OpenGL);
        registerCanvasQmlTypes();
    }

    // An RGB frame gives a picture of its own pixels that outlives the frame's memory.
    void rgbFrameGivesOwnedPicture()
    {
        QImage source(8, 6, QImage::Format_RGB32);
        source.fill(QColor("#123456"));
        QImage picture;
        const uchar* frameBits = nullptr;
        {
            QVideoFrame frame(source);
            QCOMPARE(frame.pixelFormat(), QVideoFrame::Format_RGB32);
            ScreenshotVideoFilter filter;
            QSignalSpy finished(&filter, &ScreenshotVideoFilter::finished);
            QScopedPointer<QVideoFilterRunnable> runnable(filter.createFilterRunnable());
            filter.start(0);
            runnable->run(&frame, QVideoSurfaceFormat(frame.size(), frame.pixelFormat()), {});
            // The picture is handed over queued, as the render thread would hand it to the GUI thread.
            QCoreApplication::sendPostedEvents(&filter, QEvent::MetaCall);
            QCOMPARE(finished.count(), 1);
            picture = finished.first().first().value<QImage>();
            frame.map(QAbstractVideoBuffer::ReadOnly);
            frameBits = frame.bits();
            QVERIFY(picture.constBits() != frameBits);
            frame.unmap();
        }
        source.fill(Qt::white); // the frame's memory was this picture's
        QCOMPARE(picture.size(), QSize(8, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(picture.pixelColor(x, y).name(), QString("#123456"));
    }

    // Planar YUV has no matching picture format: the frame is converted. BT.601 studio range.
    void yuvFrameIsConverted_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("u");
        QTest::addColumn<int>("v");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << 81 << 90 << 240 << QColor(255, 0, 0);
        QTest::newRow("green #008000") << 81 << 91 << 81 << QColor(0, 128, 0);
        QTest::newRow("mid grey") << 126 << 128 << 128 << QColor(128, 128, 128);
    }
    void yuvFrameIsConverted()
    {
        QFETCH(int, y);
        QFETCH(int, u);
        QFETCH(int, v);
        QFETCH(QColor, colour);
        QVideoFrame frame = yuvFrame(16, 8, y, u, v);
        QCOMPARE(QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat()), QImage::Format_Invalid);
        const QImage picture = ScreenshotVideoFilter::frameImage(frame);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(16, 8));
        const QColor got = picture.pixelColor(7, 3);
        QVERIFY2(qAbs(got.red() - colour.red()) <= 6 && qAbs(got.green() - colour.green()) <= 6
                     && qAbs(got.blue() - colour.blue()) <= 6,
                 qPrintable(got.name()));
    }

    // Frames before the seek target pass unseen; the first at or past it is the one; then nothing
    // until the next start.
    void oneFramePerStart_data()
    {
        QTest::addColumn<qint64>("targetMs");
        QTest::addColumn<QList<qint64>>("startTimesUs");
        QTest::addColumn<int>("taken"); // index of the frame passed on, -1 for none
        QTest::newRow("H.264 frame 0 after the seek") << qint64(1000) << QList<qint64>{0, 40000, 1000000, 1040000} << 2;
        QTest::newRow("just before, then past") << qint64(1000) << QList<qint64>{999999, 1000001, 1040000} << 1;
        QTest::newRow("target 0 takes the first") << qint64(0) << QList<qint64>{0, 40000} << 0;
        QTest::newRow("a frame without a time") << qint64(1000) << QList<qint64>{-1, 1000000} << 0;
        QTest::newRow("never reached") << qint64(5000) << QList<qint64>{0, 1000000, 2960000} << -1;
    }
    void oneFramePerStart()
    {
        QFETCH(qint64, targetMs);
        QFETCH(QList<qint64>, startTimesUs);
        QFETCH(int, taken);
        ScreenshotVideoFilter filter;
        QSignalSpy finished(&filter, &ScreenshotVideoFilter::finished);
        QScopedPointer<QVideoFilterRunnable> runnable(filter.createFilterRunnable());
        // Unarmed: nothing passes.
        QVideoFrame early = yuvFrame(4, 4, 81, 90, 240);
        runnable->run(&early, QVideoSurfaceFormat(), {});
        QCoreApplication::sendPostedEvents(&filter, QEvent::MetaCall);
        QCOMPARE(finished.count(), 0);

        filter.start(targetMs);
        QList<int> passed;
        for (int i = 0; i < startTimesUs.size(); ++i) {
            QVideoFrame frame = yuvFrame(4, 4, 81, 90, 240);
            frame.setStartTime(startTimesUs[i]);
            const int before = finished.count();
            runnable->run(&frame, QVideoSurfaceFormat(), {});
            QCoreApplication::sendPostedEvents(&filter, QEvent::MetaCall);
            if (finished.count() > before)
                passed << i;
        }
        QCOMPARE(passed, taken < 0 ? QList<int>{} : QList<int>{taken});
    }

    // The player in a real window plays real clips and hands over the still at a third of the length.
    void playerGivesTheGreenStill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("H.264 mp4") << "mp4" << "clip.mp4";
        QTest::newRow("MJPEG avi") << "avi" << "clip.avi";
        QTest::newRow("percent in the name") << "mp4" << "100%25 clip.mp4";
    }
    void playerGivesTheGreenStill()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/" + name;
        QVERIFY(VideoClips::make(path, kind));

        CanvasProbe probe;
        QQuickView view;
        view.rootContext()->setContextProperty("paint_canvas", &probe);
        view.setSource(QUrl::fromLocalFile(PAGEMOOR_SOURCE_DIR "/qml/PreviewPlayer.qml"));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.resize(100, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject* player = view.rootObject();
        QCOMPARE(player->property("width").toDouble(), 0.0);
        QCOMPARE(player->property("opacity").toDouble(), 0.0);

        for (int round = 0; round < 2; ++round) { // the player is used again for the next video
            QMetaObject::invokeMethod(player, "start", Q_ARG(QVariant, QUrl::fromLocalFile(path)));
            QTRY_COMPARE_WITH_TIMEOUT(probe.stills.size(), round + 1, 20000);
            QVERIFY2(VideoClips::isClipGreen(probe.stills.last()),
                     qPrintable(probe.stills.last().pixelColor(160, 120).name()));
            QCOMPARE(probe.stills.last().size(), QSize(320, 240));
            QCOMPARE(QUrl(probe.stillSources.last()).toLocalFile(), path);
            QTest::qWait(300);
            QCOMPARE(probe.stills.size(), round + 1); // one still per start
        }
        QVERIFY(probe.failures.isEmpty());
    }

    // Bytes that are no video end the grab with a failure instead of a wait without end; so does a
    // clip that gives no frame within the time limit.
    void unplayableEndsTheGrab_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("timeLimit");
        QTest::newRow("random bytes named .mp4") << "random" << 15000;
        QTest::newRow("empty file") << "empty" << 15000;
        QTest::newRow("no frame in time") << "clip" << 1;
    }
    void unplayableEndsTheGrab()
    {
        QFETCH(QString, content);
        QFETCH(int, timeLimit);
        QTemporaryDir dir;
        const QString path = dir.path() + "/bad.mp4";
        if (content == "clip") {
            QVERIFY(VideoClips::make(path, "mp4"));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray bytes(content == "random" ? 200000 : 0, '\0');
            QRandomGenerator gen(7);
            for (char& b : bytes)
                b = char(gen.bounded(256));
            f.write(bytes);
        }
        CanvasProbe probe;
        QQuickView view;
        view.rootContext()->setContextProperty("paint_canvas", &probe);
        view.setSource(QUrl::fromLocalFile(PAGEMOOR_SOURCE_DIR "/qml/PreviewPlayer.qml"));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QObject* player = view.rootObject();
        player->setProperty("frameTimeLimit", timeLimit);
        QMetaObject::invokeMethod(player, "start", Q_ARG(QVariant, QUrl::fromLocalFile(path)));
        QTRY_COMPARE_WITH_TIMEOUT(probe.failures.size(), 1, 20000);
        QCOMPARE(QUrl(probe.failures.first()).toLocalFile(), path);
        QTest::qWait(500);
        QCOMPARE(probe.failures.size(), 1);
        QVERIFY(probe.stills.isEmpty());
        QCOMPARE(player->property("grabbing").toBool(), false);
    }
};

QTEST_MAIN(TestVideoThumbnail)
#include "tst_videothumbnail.moc"
