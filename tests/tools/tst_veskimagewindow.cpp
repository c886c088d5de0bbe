#include "toolsqml.h"
#include "veskimage.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QThread>
#include <QtTest>

// The image editor's picture in a real window under the render loop the program runs with, where
// the item paints on the render thread: a picture given to it shows, a large one's viewer copy is
// made in the background, and the window's handlers hear of it on the GUI thread only.

namespace {

// Notes the thread each call of the window's handler runs on.
class ThreadProbe : public QObject
{
    Q_OBJECT

public:
    QList<QThread*> threads;

public slots:
    void note() { threads << QThread::currentThread(); }
};

} // namespace

class TestVeskImageWindow : public QObject
{
    Q_OBJECT

private slots:
    void largePictureIsPreparedOnTheGuiThread();
};

void TestVeskImageWindow::largePictureIsPreparedOnTheGuiThread()
{
    registerToolsQmlTypes();
    ThreadProbe probe;
    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("probe"), &probe);
    QThread* renderThread = nullptr;
    connect(
        &view, &QQuickWindow::beforeRendering, &probe, [&] { renderThread = QThread::currentThread(); },
        Qt::DirectConnection);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick 2.12\n"
                      "import Vesk 1.0\n"
                      "Item { width: 400; height: 300\n"
                      "  VImg { objectName: 'image'; anchors.fill: parent; preserveAspectRatio: true\n"
                      "         onPreparingChanged: probe.note() } }\n",
                      QUrl(QStringLiteral("qrc:/veskimagewindow.qml")));
    QQuickItem* root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
    QVERIFY2(root, qPrintable(component.errorString()));
    view.setContent(QUrl(), &component, root);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(renderThread);
    QVERIFY2(renderThread != QThread::currentThread(), "the window must render on a thread of its own here");

    // Six megapixels, above what the item scales while it paints: green, so the shown copy is seen.
    QImage large(3000, 2000, QImage::Format_ARGB32_Premultiplied);
    large.fill(QColor(0, 200, 0));
    auto* image = root->findChild<VeskImage*>(QStringLiteral("image"));
    QVERIFY(image);
    image->setSourceImage(large);
    QTRY_VERIFY(!probe.threads.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!image->isPreparing(), 10000);
    // Started and ended: both heard on the GUI thread, though the copy is asked for while painting.
    QVERIFY(probe.threads.size() >= 2);
    for (QThread* thread : probe.threads)
        QCOMPARE(thread, QThread::currentThread());
    // The 3:2 copy fills the 400 wide window from y 17 to 283.
    QTRY_COMPARE(view.grabWindow().pixelColor(200, 150), QColor(0, 200, 0));
}

QTEST_MAIN(TestVeskImageWindow)
#include "tst_veskimagewindow.moc"
