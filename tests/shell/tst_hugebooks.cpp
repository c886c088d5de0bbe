// Books of a few kilobytes whose pictures are 20000 x 20000 PNGs (1.6 GB each decoded whole): as
// spread previews, as the covers' own background, as a gallery's picture (play pressed). Each is
// opened as the program's start opens it ("-f"), in this process and as the built program started on
// its own, and through "Открыть" and the open dialog: the peak memory grows by at most 500 MB over an
// empty start, the window keeps drawing while the pictures decode, each picture shows, and after a
// save the big pictures are in the file byte for byte.

#include "filedialogtyping.h"
#include "hugepictures.h"
#include "itemsettling.h"
#include "programrun.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace HugePictures;
using BookFixture::ProjectBytes;

namespace {

enum Kind
{
    Previews,
    CoverBackground,
    GalleryPicture
};

const char* kindName(Kind kind)
{
    switch (kind) {
    case Previews:
        return "previews";
    case CoverBackground:
        return "cover";
    case GalleryPicture:
        return "gallery";
    }
    return "";
}

// The path the gallery's picture had on the machine the book was made on.
const QString kGalleryPath = QStringLiteral("/home/teacher/pictures/huge.png");

// Made on a canvas of `canvas` size: the editor's own, so no warning about another resolution shows.
QByteArray bookBytes(Kind kind, QSize canvas)
{
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(canvas.width(), canvas.height());
    if (kind == GalleryPicture)
        file.i32(1).string(kGalleryPath).byteArray(hugePng());
    else
        file.i32(0);
    switch (kind) {
    case Previews:
        // Three spreads of the first colour, each with the huge picture as its preview.
        file.i32(3);
        for (int spread = 0; spread < 3; ++spread)
            file.i32(0).boolean(true).i32(32).boolean(false).boolean(true).byteArray(hugePng()).boolean(false);
        break;
    case CoverBackground:
        file.i32(1);
        file.i32(0).boolean(true).i32(-1).byteArray(hugePng()).boolean(false).boolean(false).boolean(false);
        break;
    case GalleryPicture:
        file.i32(1).i32(1);
        file.i32(1).strings({kGalleryPath}).size(320, 180).rectF(480, 270, 320, 180).f64(0).i32(0);
        file.layerEnd(false);
        file.plainSpreadEnd(32);
        break;
    }
    file.boolean(false).boolean(false);
    return file.data();
}

// How often the big picture is in a book saved after the open: the previews of the two spreads that
// were never on the canvas (the covers' preview is grabbed anew at the save), the background, the
// gallery's picture.
int expectedCopies(Kind kind)
{
    return kind == Previews ? 2 : 1;
}

// The built program's editor screen on the 1920 x 1080 screen: the page frame's left edge, once the
// busy popup's white cover is gone.
bool editorShown(const QImage& screen)
{
    return columnHas(screen, (1921 - 1148) / 2 - 2, (1921 - 1148) / 2 + 2, 540, QColor("#9DB2B2"));
}

} // namespace

class TestHugeBooks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void opening_data();
    void opening();
    void ownProcess_data();
    void ownProcess();

private:
    // A name with a space, "#", "%41" and Cyrillic: the open dialog's pick is a path, not a URL.
    QString bookPath(Kind kind) const
    {
        return home + QStringLiteral("/огромная книга #1 %41 %1.kelm").arg(kindName(kind));
    }
    // The built program started with `arguments` under a home of its own, until its window shows
    // `shown`; its peak memory then, in MiB (-1 when it did not get there). Closed by the user's
    // route: Escape and "Да" in the read-only reader, the close button and "Нет" in the editor.
    double programPeak(const QStringList& arguments, const std::function<bool(const QImage&)>& shown, bool reader,
                       const QString& grab);
    QList<QQuickItem*> itemsNamed(const QString& name) const;
    bool anyLoading(const QString& name) const;
    bool popupShown() { return shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool(); }
    SlideModel* model() { return qobject_cast<SlideModel*>(shell->byId(QStringLiteral("left_menu.slideModel"))); }
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas"))); }

    std::unique_ptr<ShellWindow> shell;
    QString home;
    double emptyStartGrowth = 0;
};

QList<QQuickItem*> TestHugeBooks::itemsNamed(const QString& name) const
{
    QList<QQuickItem*> found;
    QList<QQuickItem*> queue{shell->window->contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == name && !item->property("source").toUrl().isEmpty())
            found.append(item);
        queue.append(item->childItems());
    }
    return found;
}

bool TestHugeBooks::anyLoading(const QString& name) const
{
    for (QQuickItem* item : itemsNamed(name)) {
        if (item->property("status").toInt() == 2)
            return true;
    }
    return false;
}

void TestHugeBooks::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    QVERIFY2(!ArchiverRun::program().isEmpty(), "the archiver must be installed");
    home = QDir::homePath();
    // What an empty start adds to the peak, once the process has started an editor screen before.
    QSize canvasSize;
    {
        ShellWindow warm;
        QVERIFY(warm.waitReady());
        QQuickItem* canvasItem = warm.item(QStringLiteral("paintCanvas"));
        QVERIFY(canvasItem);
        canvasSize = QSize(qRound(canvasItem->width()), qRound(canvasItem->height()));
    }
    for (Kind kind : {Previews, CoverBackground, GalleryPicture}) {
        QVERIFY(packBook(bookBytes(kind, canvasSize), bookPath(kind)));
        // A few kilobytes on disk.
        QVERIFY2(QFileInfo(bookPath(kind)).size() < 64 * 1024, qPrintable(bookPath(kind)));
    }
    PeakGrowth growth;
    {
        ShellWindow empty;
        QVERIFY(empty.waitReady());
        QTest::qWait(500);
        emptyStartGrowth = growth.mib();
    }
    qInfo() << "an empty start adds" << emptyStartGrowth << "MiB to the peak";
}

void TestHugeBooks::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestHugeBooks::opening_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("atStart");
    // PAGEMOOR_HUGE_BOOK names one kind, so that each kind runs as a test of its own.
    const QByteArray only = qgetenv("PAGEMOOR_HUGE_BOOK");
    for (Kind kind : {Previews, CoverBackground, GalleryPicture}) {
        if (!only.isEmpty() && only != kindName(kind))
            continue;
        QTest::addRow("%s, -f", kindName(kind)) << int(kind) << true;
        QTest::addRow("%s, Открыть", kindName(kind)) << int(kind) << false;
    }
}

void TestHugeBooks::opening()
{
    QFETCH(int, kind);
    QFETCH(bool, atStart);
    const QString book = bookPath(Kind(kind));
    const QUrl bookUrl = LocalUrl::fromPath(book);
    shell.reset();

    // Frames are counted while a huge picture decodes: on the pool for the items (their status
    // "Loading"), on the canvas's wait for the background.
    const QString itemName = kind == Previews ? QStringLiteral("savedPreview") : QStringLiteral("galleryPicture");
    // Looked up in the window itself: at a start with a book the open runs before the editor screen
    // is known to the test.
    const auto decoding = [this, itemName] {
        auto* c = shell ? qobject_cast<PaintCanvas*>(
                              ShellWindow::findItem(shell->window->contentItem(), QStringLiteral("paintCanvas")))
                        : nullptr;
        return (c && c->isDecoding()) || anyLoading(itemName);
    };
    const auto popup = [this] {
        QObject* p = shell ? shell->window->findChild<QObject*>(QStringLiteral("loadingPopup")) : nullptr;
        return p && p->property("visible").toBool();
    };
    std::unique_ptr<PeakGrowth> growth;
    std::unique_ptr<FrameWatch> frames;
    if (atStart) {
        growth = std::make_unique<PeakGrowth>();
        shell = std::make_unique<ShellWindow>(false, bookUrl);
        frames = std::make_unique<FrameWatch>(shell->window, decoding, popup);
        QVERIFY(shell->waitReady(60000));
    } else {
        shell = std::make_unique<ShellWindow>();
        QVERIFY(shell->waitInteractive());
        growth = std::make_unique<PeakGrowth>();
        frames = std::make_unique<FrameWatch>(shell->window, decoding, popup);
        // The user's route: "Открыть" on the page panel, the book typed into the open dialog and
        // confirmed there.
        QQuickItem* open = shell->item(QStringLiteral("btnOpen"));
        QVERIFY(open && open->isVisible());
        shell->click(ShellWindow::scenePoint(open));
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownFileDialog()) != nullptr, 10000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        typeName(dialog, book);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 10000);
        // The untouched book of a fresh start counts as unsaved: "Нет" to its question opens the pick.
        QObject* question = shell->window->findChild<QObject*>(QStringLiteral("leftMenuDialog"));
        QVERIFY(question);
        QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), 10000);
        auto* content = qobject_cast<QQuickItem*>(question->property("contentItem").value<QObject*>());
        QQuickItem* no = ShellWindow::findItem(content, QStringLiteral("noButton"));
        QVERIFY(no);
        QVERIFY(waitStill(no));
        shell->click(ShellWindow::scenePoint(no));
    }
    QTRY_COMPARE_WITH_TIMEOUT(shell->eval(QStringLiteral("left_menu.openFile")).toUrl(), bookUrl, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!popupShown() && !canvas()->isDecoding(), 60000);

    if (kind == GalleryPicture) {
        QCOMPARE(canvas()->layers().size(), 1);
        QVERIFY(QMetaObject::invokeMethod(canvas(), "pressLayerButton", Q_ARG(int, 0)));
    }
    // Every picture comes in and shows its colour.
    const int shown = kind == Previews ? 2 : 1;
    if (kind == CoverBackground) {
        // On the canvas, or on the reader's covers at a start with the book.
        QTRY_VERIFY_WITH_TIMEOUT(pixelsInItem(*shell, shell->window->contentItem(), hugeColour()) > 10000, 60000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(itemsNamed(itemName).size() >= shown && !anyLoading(itemName), 60000);
        int ready = 0;
        int coloured = 0;
        for (QQuickItem* item : itemsNamed(itemName)) {
            if (item->property("status").toInt() == 1)
                ++ready;
            if (item->isVisible() && pixelsInItem(*shell, item, hugeColour()) > 100)
                ++coloured;
        }
        QCOMPARE(ready, shown);
        // A start with a book opens the reader over the page panel: the previews are in, not in sight.
        if (kind == GalleryPicture || !atStart)
            QCOMPARE(coloured, shown);
    }
    shell->window->grabWindow().save(
        grabPath(QStringLiteral("hugebooks_%1_%2.png").arg(kindName(Kind(kind))).arg(atStart)));

    const double grown = growth->mib() - (atStart ? emptyStartGrowth : 0);
    qInfo() << "peak growth over an empty start" << grown << "MiB;" << frames->framesDuring << "frames while decoding";
    QVERIFY2(grown <= kMaxGrowthMiB, qPrintable(QString::number(grown)));
    QVERIFY2(frames->framesDuring >= 3, qPrintable(QString::number(frames->framesDuring)));
    // The background is decoded while the user waits for the spread: the busy popup says so.
    if (kind == CoverBackground)
        QVERIFY(frames->popupSeen);

    // The save keeps the big pictures as the book carried them.
    const QString saved = home + QStringLiteral("/saved-%1.kelm").arg(kindName(Kind(kind)));
    QFile::remove(saved);
    QSignalSpy done(model(), &SlideModel::projectSaved);
    shell->byId(QStringLiteral("left_menu"))->setProperty("openFile", LocalUrl::fromPath(saved));
    QVERIFY(QMetaObject::invokeMethod(shell->byId(QStringLiteral("left_menu")), "saveOrShowDialog"));
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 60000);
    QCOMPARE(unpackedBook(saved).count(hugePng()), expectedCopies(Kind(kind)));
    shell.reset();
}

double TestHugeBooks::programPeak(const QStringList& arguments, const std::function<bool(const QImage&)>& shown,
                                  bool reader, const QString& grab)
{
    QTemporaryDir programHome(home + QStringLiteral("/program-XXXXXX"));
    if (!programHome.isValid() || !QDir().mkpath(programHome.filePath(QStringLiteral("Pictures"))))
        return -1;
    ProgramRun run(PAGEMOOR_EXECUTABLE, arguments, programHome.path());
    QProcess& program = run.process;
    if (!program.waitForStarted(10000))
        return -1;
    const qint64 pid = program.processId();
    QImage screen;
    if (!QTest::qWaitFor(
            [&] {
                screen = grabScreen();
                return program.state() == QProcess::Running && shown(screen);
            },
            90000)) {
        screen.save(grabPath(grab));
        qWarning() << "the program never showed what was awaited; its state" << program.state();
        return -1;
    }
    screen.save(grabPath(grab));

    // The program still takes input after the decode: the question of the close comes up, and its
    // answer ends the program with 0. The peak is read while the question shows, with the process
    // alive and past the start.
    QList<QPoint> answer;
    const QRect dialogArea(600, 350, 720, 380);
    const QColor answerColour(reader ? "#5bbf03" : "#ad0909");
    if (reader) {
        // Without a window manager the window takes keys once it is given the focus.
        QProcess search;
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
        search.waitForFinished(10000);
        for (const QByteArray& window : search.readAllStandardOutput().split('\n')) {
            if (!window.trimmed().isEmpty())
                xdotool({"windowfocus", "--sync", QString::fromLatin1(window.trimmed())});
        }
        moveTo(QPoint(960, 540));
        xdotool({"key", "Escape"});
    } else {
        const QList<QPoint> close = pixelsOf(screen, QColor("#d04030"), QRect(1800, 0, 121, 70));
        if (close.isEmpty())
            return -1;
        clickAt(close.at(close.size() / 2));
    }
    if (!QTest::qWaitFor([&] { return !(answer = pixelsOf(grabScreen(), answerColour, dialogArea, 4)).isEmpty(); },
                         20000)) {
        grabScreen().save(grabPath(QStringLiteral("no_question_") + grab));
        qWarning() << "no close question";
        return -1;
    }
    const double peak = ResidentMemory::mib("VmHWM", pid);
    // The dialog's opening animation may still move the button: the answer is looked for anew.
    if (!QTest::qWaitFor([&] { return pixelsOf(grabScreen(), answerColour, dialogArea, 4) == answer; }, 2000))
        qInfo() << "the question's answer was still moving";
    answer = pixelsOf(grabScreen(), answerColour, dialogArea, 4);
    if (answer.isEmpty())
        return -1;
    clickAt(answer.at(answer.size() / 2));
    if (!programEnded(program, 20000) || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        qWarning() << "the program did not end cleanly" << program.exitStatus() << program.exitCode();
        return -1;
    }
    return peak;
}

void TestHugeBooks::ownProcess_data()
{
    QTest::addColumn<int>("kind");
    const QByteArray only = qgetenv("PAGEMOOR_HUGE_BOOK");
    for (Kind kind : {Previews, CoverBackground, GalleryPicture}) {
        if (only.isEmpty() || only == kindName(kind))
            QTest::addRow("%s, -f, own process", kindName(kind)) << int(kind);
    }
}

// The built program started with the book ("-f") as a user starts it, against the same program
// started without a book: its peak grows by at most 500 MB, the read-only reader draws the book's
// pictures, and the program still answers and ends cleanly.
void TestHugeBooks::ownProcess()
{
    QFETCH(int, kind);
    shell.reset();
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");

    const double empty = programPeak({}, editorShown, false, QStringLiteral("hugebooks_process_empty.png"));
    QVERIFY(empty > 0);
    // The read-only reader is up over the editor screen (its frame hidden), with the busy popup's
    // dots gone and its blue "Вперед" button drawn; the cover's picture shows in it.
    const auto readerShown = [kind](const QImage& screen) {
        if (editorShown(screen) || !pixelsOf(screen, QColor("#1f75de"), QRect(880, 480, 160, 120), 8).isEmpty())
            return false;
        if (pixelsOf(screen, QColor("#1f75de"), QRect(1000, 960, 120, 110), 8).size() < 500)
            return false;
        return kind != CoverBackground || pixelsOf(screen, hugeColour(), screen.rect(), 10).size() > 2000;
    };
    const double withBook = programPeak({QStringLiteral("-f"), bookPath(Kind(kind))}, readerShown, true,
                                        QStringLiteral("hugebooks_process_%1.png").arg(kindName(Kind(kind))));
    QVERIFY(withBook > 0);
    qInfo() << "own process: an empty start peaks at" << empty << "MiB, with the book at" << withBook << "MiB";
    QVERIFY2(withBook - empty <= kMaxGrowthMiB, qPrintable(QString::number(withBook - empty)));
}

int main(int argc, char** argv)
{
    return runShellTest<TestHugeBooks>(argc, argv);
}

#include "tst_hugebooks.moc"
