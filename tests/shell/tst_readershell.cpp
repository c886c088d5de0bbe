#include "quickscene.h"
#include "shellwindow.h"

// The reader inside the program's real editor screen: opened and closed again from the editor, and
// the read-only start, where the loader screen's loadReader() opens it half a second later.

class TestReaderShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openAndCloseFromTheEditor();
    void readOnlyStart();
    void restingWindowPreparesNoFrames();

private:
    bool busy() { return shell->eval("main_window.loading_popup.visible").toBool(); }

    std::unique_ptr<ShellWindow> shell;
};

void TestReaderShell::initTestCase()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitReady());
    QVERIFY(!shell->eval("reader.visible").toBool());
}

void TestReaderShell::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestReaderShell::openAndCloseFromTheEditor()
{
    QTest::qWait(300);
    const QImage editorBefore = shell->window->grabWindow();
    // The reader button at the bottom right.
    shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("readModeBtn"))));
    QTRY_VERIFY(shell->eval("reader.visible").toBool());
    QTRY_VERIFY(!busy());
    QCOMPARE(shell->eval("reader.currentPage").toInt(), 0);
    QVERIFY(shell->eval("paint_canvas.isReaderMode && left_menu.isReaderMode && !left_menu.isShow").toBool());
    // The front cover: the right page shows, the left one does not; the editor button works.
    QVERIFY(shell->item(QStringLiteral("rightFlatPage"))->isVisible());
    QVERIFY(!shell->item(QStringLiteral("leftFlatPage"))->isVisible());
    QQuickItem* editor = shell->item(QStringLiteral("readerEditorButton"));
    QVERIFY(editor->isEnabled() && editor->opacity() == 1);

    // A one-spread book: forward turns to the back cover, whose cover mark shows on the left page.
    shell->eval("reader.startAutoAnimation(1)");
    QTRY_VERIFY(shell->eval("reader.isLock").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!shell->eval("reader.isLock").toBool(), 10000);
    QCOMPARE(shell->eval("reader.currentPage").toInt(), 1);
    QQuickItem* left = shell->item(QStringLiteral("leftFlatPage"));
    QVERIFY(left->isVisible());
    QVERIFY(!shell->item(QStringLiteral("rightFlatPage"))->isVisible());
    QTest::qWait(100);
    const QImage grab = shell->window->grabWindow();
    QVERIFY(grab.save(grabPath(QStringLiteral("reader_back_cover_in_editor.png"))));
    const QRect page = QRectF(left->mapToScene(QPointF(0, 0)), left->size()).toRect();
    int marked = 0;
    for (int y = page.top(); y < page.bottom(); y += 2) {
        for (int x = page.left(); x < page.right(); x += 2)
            marked += qGray(grab.pixel(x, y)) < 200 ? 1 : 0;
    }
    QVERIFY2(marked > 100, qPrintable(QString::number(marked)));

    shell->click(ShellWindow::scenePoint(editor));
    QTRY_VERIFY(!shell->eval("reader.visible").toBool());
    QVERIFY(!shell->eval("paint_canvas.isReaderMode || left_menu.isReaderMode").toBool());
    QTRY_VERIFY(shell->eval("left_menu.isShow").toBool());
    // The editor screen, held out of the picture while the reader covered it, is drawn again whole.
    QTRY_COMPARE(QuickScene::differingPixels(shell->window->grabWindow(), editorBefore), 0);
}

void TestReaderShell::readOnlyStart()
{
    // Whether the busy popup is up at the moment the reader shows.
    QQuickItem* reader = shell->item(QStringLiteral("reader"));
    QVERIFY(reader);
    bool busyWhenShown = false;
    QMetaObject::Connection shown = connect(reader, &QQuickItem::visibleChanged, this, [&] {
        if (reader->isVisible())
            busyWhenShown = busy();
    });
    shell->eval("main_window.loading_popup.open()");
    shell->eval("main_window.loadReader()");
    QVERIFY(shell->eval("reader.onlyReadMode").toBool());
    QVERIFY(!shell->eval("left_menu.isShow").toBool());
    // The busy popup stays until the reader opens.
    QVERIFY(busy());
    QVERIFY(!shell->eval("reader.visible").toBool());
    QTRY_VERIFY(shell->eval("reader.visible").toBool());
    disconnect(shown);
    QVERIFY(busyWhenShown);
    QTRY_VERIFY(!busy());
    QQuickItem* editor = shell->item(QStringLiteral("readerEditorButton"));
    QVERIFY(!editor->isEnabled());
    QCOMPARE(editor->opacity(), 0.0);

    // Closing leaves the read-only reader on screen.
    shell->eval("reader.close()");
    QVERIFY(shell->eval("reader.visible").toBool());
}

// Left alone, neither the editor screen nor the open reader makes the window prepare a frame: no
// timer or animation runs that draws nothing, and the reader's hidden 3-D scene asks for none.
void TestReaderShell::restingWindowPreparesNoFrames()
{
    QSignalSpy syncs(shell->window, &QQuickWindow::afterAnimating);
    auto settled = [&] {
        // What opening asked for may come late on a busy machine: let it end first. One quiet
        // quarter second is not enough: a window that blocks its event loop (the reader painting its
        // pages) prepares no frame either, and its popup's transitions come after. Three in a row.
        int quiet = 0;
        for (int i = 0; i < 60 && quiet < 3; ++i) {
            syncs.clear();
            QTest::qWait(250);
            quiet = syncs.isEmpty() ? quiet + 1 : 0;
        }
        return quiet == 3;
    };
    shell->eval("reader.close()");
    shell->eval("reader.opacity = 0");
    QTRY_VERIFY(!shell->eval("reader.visible").toBool());
    QVERIFY(settled());
    QTest::qWait(1000);
    QCOMPARE(syncs.count(), 0);

    shell->eval("reader.onlyReadMode = false");
    shell->eval("reader.open()");
    QTRY_VERIFY(shell->eval("reader.visible").toBool());
    QVERIFY(settled());
    QTest::qWait(1000);
    QCOMPARE(syncs.count(), 0);

    // A turn still draws, and the window rests again after it.
    shell->eval("reader.startAutoAnimation(1)");
    QTRY_VERIFY(syncs.count() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!shell->eval("reader.isLock").toBool(), 10000);
    QVERIFY(settled());
    QTest::qWait(1000);
    QCOMPARE(syncs.count(), 0);
    shell->eval("reader.close()");
}

int main(int argc, char** argv)
{
    return runShellTest<TestReaderShell>(argc, argv);
}

#include "tst_readershell.moc"
