// Saving with Ctrl+S while the book is replaced (Ctrl+O, "Создать") or the image editor works, in
// the editor screen: the save asked for finishes intact before the book is replaced, and the busy
// popup stays up while any of them works and closes with the last.

#include "../canvas/canvasfixture.h"
#include "localurl.h"
#include "shellwindow.h"
#include "slidemodel.h"

#include <QRandomGenerator>

namespace {

// A picture of noise: its PNG encoding keeps the save's writer busy for a good while.
QImage noise(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        random.fillRange(line, size.width());
        for (int x = 0; x < size.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return picture;
}

} // namespace

class TestSaveOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void replacingTheBookWaitsForTheSave_data();
    void replacingTheBookWaitsForTheSave();
    void popupStaysWhileAnyoneWorks();
    void shortcutsWorkWhileTheToastShows();

private:
    QObject* leftMenu() { return shell->byId(QStringLiteral("left_menu")); }
    SlideModel* model() { return qobject_cast<SlideModel*>(shell->byId(QStringLiteral("left_menu.slideModel"))); }
    bool popupShown() { return shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool(); }
    void ctrl(Qt::Key key) { QTest::keyClick(shell->window, key, Qt::ControlModifier); }
    // A new book of `spreads` spreads, a large picture of noise on the one shown, to be saved as
    // `file` by Ctrl+S.
    void makeBook(int spreads, const QString& file);
    // Opens `file` as the Open dialog's pick does, and waits until it is open.
    void openBook(const QString& file);

    std::unique_ptr<ShellWindow> shell;
    QString home;
};

void TestSaveOpen::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    home = QDir::homePath();
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    QVERIFY(model());

    // The book to open: two spreads.
    makeBook(2, home + QStringLiteral("/other.kelm"));
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    ctrl(Qt::Key_S);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
    QTRY_VERIFY(!popupShown());
}

void TestSaveOpen::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestSaveOpen::makeBook(int spreads, const QString& file)
{
    QVERIFY(!model()->isSaving());
    QVERIFY(QMetaObject::invokeMethod(leftMenu(), "createNewProject"));
    for (int i = 1; i < spreads; ++i)
        QVERIFY(QMetaObject::invokeMethod(leftMenu(), "addNewSlide"));
    QCOMPARE(model()->rowCount(), spreads);
    auto* canvas = qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas")));
    QVERIFY(canvas);
    fixture::load(*canvas, {fixture::placed(new ImageLayer(QSize(1, 1)), QStringLiteral("noise"),
                                            QRectF(100, 100, 600, 400), noise(QSize(3000, 2000)))});
    QFile::remove(file);
    leftMenu()->setProperty("openFile", LocalUrl::fromPath(file));
    leftMenu()->setProperty("hasChanges", false);
    // A modal popup (the busy popup, fading out too) keeps the window's shortcuts from firing.
    QTRY_VERIFY(!popupShown());
    QTest::qWait(300);
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
}

void TestSaveOpen::openBook(const QString& file)
{
    QSignalSpy opened(model(), &SlideModel::projectOpened);
    QVERIFY(QMetaObject::invokeMethod(leftMenu(), "openVeskFile", Q_ARG(QVariant, LocalUrl::fromPath(file))));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
    QTRY_VERIFY(!popupShown());
}

void TestSaveOpen::replacingTheBookWaitsForTheSave_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("Open dialog's pick") << true;
    QTest::newRow("new book") << false;
}

// Ctrl+S, then at once another book is picked in the Open dialog, or a new book made: the file then
// holds the book as it was at Ctrl+S, and the book is replaced only after the save. Ctrl+O itself
// waits: the busy popup holds the window's shortcuts.
void TestSaveOpen::replacingTheBookWaitsForTheSave()
{
    QFETCH(bool, opens);
    const QString other = home + QStringLiteral("/other.kelm");

    const QString target = home + QStringLiteral("/three.kelm");
    makeBook(3, target);
    QStringList events;
    const auto note = [&events](const QString& event) { events << event; };
    QObject guard;
    connect(model(), &SlideModel::projectSaved, &guard, [=] { note(QStringLiteral("saved")); });
    connect(model(), &SlideModel::projectSaveErrored, &guard, [=] { note(QStringLiteral("save failed")); });
    connect(model(), &SlideModel::countChanged, &guard, [=, &events] {
        if (!events.contains(QStringLiteral("replaced")))
            note(QStringLiteral("replaced"));
    });
    connect(model(), &SlideModel::projectOpened, &guard, [=] { note(QStringLiteral("opened")); });
    connect(model(), &SlideModel::projectOpenErrored, &guard, [=] { note(QStringLiteral("open failed")); });

    ctrl(Qt::Key_S);
    QTRY_VERIFY(model()->isSaving());
    if (opens) {
        ctrl(Qt::Key_O);
        QTest::qWait(300);
        QVERIFY(!shownFileDialog());
        QVERIFY(
            QMetaObject::invokeMethod(leftMenu(), "openDialogAccepted", Q_ARG(QVariant, LocalUrl::fromPath(other))));
    } else {
        QVERIFY(QMetaObject::invokeMethod(leftMenu(), "askCreateNew"));
    }
    QVERIFY2(model()->isSaving(), "the save ended before the book was replaced: a test for nothing");
    QCOMPARE(events, QStringList());
    QCOMPARE(model()->rowCount(), 3);

    const QStringList expected = opens ? QStringList{"saved", "replaced", "opened"} : QStringList{"saved", "replaced"};
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), expected.size(), 60000);
    QCOMPARE(events, expected);
    QCOMPARE(model()->rowCount(), opens ? 2 : 1);
    QTRY_VERIFY(!popupShown());
    QCOMPARE(leftMenu()->property("openFile").toUrl(), opens ? LocalUrl::fromPath(other) : QUrl());

    openBook(target);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(leftMenu()->property("openFile").toUrl(), LocalUrl::fromPath(target));
}

// The image editor's bake starts and ends while a save runs, and runs on after it: the busy popup
// shows all along and closes only when the last of them has ended.
void TestSaveOpen::popupStaysWhileAnyoneWorks()
{
    const QString target = home + QStringLiteral("/popup.kelm");
    makeBook(2, target);
    QObject* editor = shell->byId(QStringLiteral("image_editor"));
    QVERIFY(editor);
    QSignalSpy saved(model(), &SlideModel::projectSaved);

    ctrl(Qt::Key_S);
    QTRY_VERIFY(model()->isSaving() && popupShown());
    editor->setProperty("busy", true);
    editor->setProperty("busy", false);
    // Past the popup's fading.
    QTest::qWait(400);
    QVERIFY2(model()->isSaving(), "the save ended before the editor did: a test for nothing");
    QVERIFY(popupShown());
    const QImage grab = shell->window->grabWindow();
    grab.save(grabPath(QStringLiteral("saveopen_popup_during_save.png")));
    // The popup's dots over its nearly white veil, in the middle of the window.
    const QRect middle(grab.width() / 2 - 100, grab.height() / 2 - 100, 200, 200);
    QVERIFY(!pixelsOf(grab, QColor("#1f75de"), middle, 30).isEmpty());
    QVERIFY(near(grab.pixel(grab.width() / 2 - 150, grab.height() / 2), Qt::white, 10));

    editor->setProperty("busy", true);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
    QTest::qWait(400);
    QVERIFY(popupShown());
    editor->setProperty("busy", false);
    QTRY_VERIFY(!popupShown());
    const QImage after = shell->window->grabWindow();
    after.save(grabPath(QStringLiteral("saveopen_popup_after.png")));
    QVERIFY(pixelsOf(after, QColor("#1f75de"), middle, 30).isEmpty());
    QVERIFY(QFileInfo(target).size() > 0);
}

// The toast after a save neither holds the window's shortcuts for its two seconds nor loses its
// closing on Escape, and that Escape asks nothing else.
void TestSaveOpen::shortcutsWorkWhileTheToastShows()
{
    const QString file = home + QStringLiteral("/toast.kelm");
    makeBook(1, file);
    shell->eval(QStringLiteral("notification.show('Проект сохранен')"));
    QTRY_VERIFY(shell->eval(QStringLiteral("notification.opened")).toBool());
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    ctrl(Qt::Key_S);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
    QVERIFY(QFileInfo(file).size() > 0);
    QTRY_VERIFY(!popupShown());

    shell->eval(QStringLiteral("notification.show('Проект сохранен')"));
    QTRY_VERIFY(shell->eval(QStringLiteral("notification.opened")).toBool());
    QTest::keyClick(shell->window, Qt::Key_Escape);
    QTRY_VERIFY(!shell->eval(QStringLiteral("notification.opened")).toBool());
    QTest::qWait(300);
    QVERIFY(!shell->eval(QStringLiteral("top_menu.saveChangesDialog.opened")).toBool());
}

int main(int argc, char** argv)
{
    return runShellTest<TestSaveOpen>(argc, argv);
}

#include "tst_saveopen.moc"
