// Work that must not be lost without a word, in the program's editor screen: an opened book asks
// "Сохранить изменения?" before Открыть replaces it only once something was changed, and "Да" saves
// the change (a background and an underlay from the library, their library picture deleted before
// the save); text layers read from a file and opened unchanged record nothing; a gallery of pictures
// with long names keeps all of them through many saves and opens; the picture library on an account
// without a picture folder, and its refusals, each told in a message.

#include "../canvas/canvasfixture.h"
#include "gallerylayer.h"
#include "localurl.h"
#include "shellwindow.h"
#include "slidemodel.h"
#include "textlayer.h"

#include <QTemporaryDir>

namespace {

// A point on the screen below the page area, away from every panel: a press there is "outside".
const QPoint kOffThePage(960, 1040);

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A layer's first inked pixel in its picture, or (-1, -1).
QPoint inkOf(const ImageLayer& layer)
{
    const QImage& picture = layer.image();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > 128)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

bool nearColour(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 10 && qAbs(a.green() - b.green()) < 10 && qAbs(a.blue() - b.blue()) < 10;
}

QImage solidPicture(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

class TestUnsavedWork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openedBookAsksOnlyAfterAChange_data();
    void openedBookAsksOnlyAfterAChange();
    void textLayersFromAFileOpenedUnchanged();
    void galleryWithLongNamesThroughTenSaves();
    void libraryWithoutAPictureFolder();

private:
    SlideModel* model() { return qobject_cast<SlideModel*>(shell->byId(QStringLiteral("left_menu.slideModel"))); }
    PaintCanvas* canvas() { return qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas"))); }
    QObject* dialog() { return shell->screen->findChild<QObject*>(QStringLiteral("leftMenuDialog")); }
    bool idle() { return !shell->eval(QStringLiteral("main_window.loading_popup.visible")).toBool(); }
    bool hasChanges() { return shell->eval(QStringLiteral("left_menu.hasChanges")).toBool(); }
    // Saved as Ctrl+S saves a book that has a file.
    bool save(const QString& file);
    // Opened as the Open dialog's pick opens a book when nothing asks first.
    bool open(const QString& file);
    // A new book of three spreads, a picture layer on the second, saved as `file` and opened again.
    void openedBook(const QString& file);

    std::unique_ptr<ShellWindow> shell;
    QTemporaryDir work;
};

void TestUnsavedWork::initTestCase()
{
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run the suite under xvfb-run)");
    QVERIFY(work.isValid());
}

void TestUnsavedWork::init()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
    QVERIFY(model());
}

void TestUnsavedWork::cleanup()
{
    shell.reset();
}

void TestUnsavedWork::cleanupTestCase()
{
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

bool TestUnsavedWork::save(const QString& file)
{
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    shell->eval(QStringLiteral("left_menu.openFile = LocalUrl.fromPath('%1'); left_menu.saveOrShowDialog()").arg(file));
    return QTest::qWaitFor([&] { return saved.count() == 1 && idle(); }, 30000);
}

bool TestUnsavedWork::open(const QString& file)
{
    QSignalSpy opened(model(), &SlideModel::projectOpened);
    shell->eval(QStringLiteral("left_menu.openDialogAccepted(LocalUrl.fromPath('%1'))").arg(file));
    return QTest::qWaitFor([&] { return opened.count() == 1 && idle(); }, 30000);
}

void TestUnsavedWork::openedBook(const QString& file)
{
    shell->eval(QStringLiteral("left_menu.createNewProject(); left_menu.addNewSlide(); left_menu.addNewSlide(); "
                               "left_menu.setActiveSlide(1)"));
    QCOMPARE(model()->rowCount(), 3);
    fixture::load(*canvas(), {fixture::opaque(QStringLiteral("picture"), QRectF(100, 100, 200, 150))});
    QVERIFY(save(file));
    shell->eval(QStringLiteral("left_menu.hasChanges = false"));
    QVERIFY(open(file));
    QCOMPARE(model()->rowCount(), 3);
    QVERIFY(!hasChanges());
}

void TestUnsavedWork::openedBookAsksOnlyAfterAChange_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("nothing") << "";
    QTest::newRow("another spread shown") << "left_menu.setActiveSlide(2)";
    QTest::newRow("background and underlay from the library")
        << "left_menu.setActiveSlide(1); image_gallery.setBackgroundImage(picture); "
           "image_gallery.setCoverImage(picture)";
    QTest::newRow("spreads reordered") << "left_menu.slideModel.swap(1, 2)";
    QTest::newRow("narration removed") << "left_menu.slideModel.removeSound(1)";
}

// After an open, Открыть replaces the book at once; after a change it asks first, and "Да" writes the
// change into the book's file before the other book comes.
void TestUnsavedWork::openedBookAsksOnlyAfterAChange()
{
    QFETCH(QString, action);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString first = work.filePath(tag + QStringLiteral(".kelm"));
    const QString other = work.filePath(tag + QStringLiteral("_other.kelm"));
    const QString picture = work.filePath(tag + QStringLiteral(" library #1.png"));
    const QString sound = work.filePath(QStringLiteral("voice.wav"));
    QVERIFY(solidPicture(QSize(160, 120), QColor(30, 160, 90)).save(picture));
    const QByteArray pictureBytes = bytesOf(picture);
    {
        QFile wav(sound);
        QVERIFY(wav.open(QIODevice::WriteOnly));
        wav.write(QByteArray("RIFF") + QByteArray(40, '\0'));
    }

    shell->eval(QStringLiteral("left_menu.createNewProject()"));
    QVERIFY(save(other));
    shell->eval(QStringLiteral("left_menu.createNewProject(); left_menu.addNewSlide(); left_menu.addNewSlide(); "
                               "left_menu.setActiveSlide(1)"));
    model()->setSound(LocalUrl::fromPath(sound));
    QVERIFY(save(first));
    shell->eval(QStringLiteral("left_menu.hasChanges = false"));
    QVERIFY(open(first));
    QVERIFY(!hasChanges());
    QVERIFY(!model()->slideList().at(1).soundUrl.isEmpty());

    shell->eval(QStringLiteral("var picture = LocalUrl.fromPath('%1'); %2").arg(picture, action));
    // What the canvas shows is saved even when its library picture is gone by then.
    QVERIFY(QFile::remove(picture));
    // The spreads in order, known by their narration (an open numbers them anew).
    const auto spreads = [this] {
        QStringList sounds;
        for (const Slide& slide : model()->slideList())
            sounds << (slide.soundUrl.isEmpty() ? "-" : "sound");
        return sounds;
    };
    const QStringList before = spreads();

    QSignalSpy opened(model(), &SlideModel::projectOpened);
    QSignalSpy saved(model(), &SlideModel::projectSaved);
    shell->eval(QStringLiteral("left_menu.openDialogAccepted(LocalUrl.fromPath('%1'))").arg(other));
    if (action.isEmpty() || action.startsWith(QLatin1String("left_menu.setActiveSlide(2)"))) {
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
        QVERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(saved.count(), 0);
        return;
    }
    QTRY_VERIFY(dialog()->property("opened").toBool());
    QCOMPARE(dialog()->property("message").value<QObject*>()->property("text").toString(),
             QStringLiteral("Сохранить изменения?"));
    QCOMPARE(opened.count(), 0);
    QVERIFY(shell->window->grabWindow().save(grabPath(QStringLiteral("unsaved_question_%1.png").arg(tag))));
    QTest::qWait(50);
    shell->click(ShellWindow::scenePoint(shell->item(QStringLiteral("yesButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 30000);
    QCOMPARE(saved.count(), 1);
    QTRY_VERIFY(idle());

    // The first book as "Да" saved it.
    QVERIFY(open(first));
    QCOMPARE(spreads(), before);
    if (action.contains(QLatin1String("setCoverImage"))) {
        QCOMPARE(bytesOf(LocalUrl::toPath(model()->backgroundUrl())), pictureBytes);
        const Slide& spread = model()->slideList().at(1);
        QCOMPARE(spread.backgroundId, -1);
        // The background is the picture fitted to the canvas: the library picture's colour.
        const QImage background(LocalUrl::toPath(spread.backgroundUrl));
        QVERIFY(!background.isNull());
        const QColor middle = background.pixelColor(background.width() / 2, background.height() / 2);
        QVERIFY2(qAbs(middle.green() - 160) < 8 && qAbs(middle.red() - 30) < 8, qPrintable(middle.name()));
        // The main window shows it behind the page, not the underlay of the book opened before.
        const QPoint besideThePage(1500, 950);
        QTRY_VERIFY2(nearColour(shell->window->grabWindow().pixelColor(besideThePage), QColor(30, 160, 90)),
                     qPrintable(shell->window->grabWindow().pixelColor(besideThePage).name()));
        QVERIFY(shell->window->grabWindow().save(grabPath(QStringLiteral("unsaved_reopened_%1.png").arg(tag))));
    }
}

// Text layers of an opened book, each opened in the text window and left unchanged: nothing is
// recorded, undo stays disabled and Открыть asks nothing.
void TestUnsavedWork::textLayersFromAFileOpenedUnchanged()
{
    const QString file = work.filePath(QStringLiteral("texts.kelm"));
    const QString other = work.filePath(QStringLiteral("texts_other.kelm"));
    shell->eval(QStringLiteral("left_menu.createNewProject()"));
    QVERIFY(save(other));
    shell->eval(QStringLiteral("left_menu.createNewProject()"));
    const QStringList htmls = {
        QStringLiteral("<p>Hello book</p>"),
        QStringLiteral("<p style=\"font-size:30pt\"><b>Жирный</b> и <i>курсив</i></p>"),
        QStringLiteral("<p align=\"center\">В середине</p><p>Вторая строка</p>"),
    };
    QList<ImageLayer*> layers;
    for (int i = 0; i < htmls.size(); ++i) {
        auto* text = new TextLayer(htmls.at(i), QSize(300, 120));
        layers << fixture::placed(text, QStringLiteral("text%1").arg(i), QRectF(80 + 360 * i, 120, 300, 120),
                                  solidPicture(QSize(300, 120), Qt::transparent));
    }
    fixture::load(*canvas(), layers);
    QVERIFY(save(file));
    shell->eval(QStringLiteral("left_menu.hasChanges = false"));
    QVERIFY(open(file));

    QList<TextLayer*> opened;
    for (const QPointer<ImageLayer>& layer : canvas()->layers()) {
        if (auto* text = qobject_cast<TextLayer*>(layer.data()))
            opened << text;
    }
    QCOMPARE(opened.size(), htmls.size());
    const int states = canvas()->actionHistory().index();
    QVERIFY(!shell->eval(QStringLiteral("paint_canvas.isHistoryBack")).toBool());
    for (TextLayer* layer : opened) {
        const QPoint ink = inkOf(*layer);
        QVERIFY(ink.x() >= 0);
        const QPoint centre = canvas()->mapToScene(layer->rect().topLeft() + ink).toPoint();
        if (canvas()->selection().isEmpty())
            shell->click(centre);
        QTRY_COMPARE(canvas()->selection().size(), 1);
        QTest::qWait(100);
        QTest::mouseDClick(shell->window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_VERIFY(shell->eval(QStringLiteral("text_window.opacity === 1")).toBool());
        shell->click(kOffThePage);
        QTRY_VERIFY(shell->eval(QStringLiteral("text_window.opacity === 0")).toBool());
        QTRY_VERIFY(layer->isShown());
        QCOMPARE(canvas()->actionHistory().index(), states);
        QVERIFY(!hasChanges());
    }
    QVERIFY(!shell->eval(QStringLiteral("paint_canvas.isHistoryBack")).toBool());

    QSignalSpy opening(model(), &SlideModel::projectOpened);
    shell->eval(QStringLiteral("left_menu.openDialogAccepted(LocalUrl.fromPath('%1'))").arg(other));
    QTRY_COMPARE_WITH_TIMEOUT(opening.count(), 1, 30000);
    QVERIFY(!dialog()->property("visible").toBool());
}

// A gallery of three pictures, two named at the file system's limit, saved and opened ten times:
// each time the viewer has all three, each the picture it was.
void TestUnsavedWork::galleryWithLongNamesThroughTenSaves()
{
    QTemporaryDir library;
    QVERIFY(library.isValid());
    const QStringList names = {QString(246, QLatin1Char('l')) + QStringLiteral(".png"),
                               QString(123, QChar(0x0449)) + QStringLiteral(".png"), QStringLiteral("photo.jpg")};
    const QList<QColor> colours = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 60, 220)};
    QStringList files;
    QList<QByteArray> bytes;
    for (int i = 0; i < names.size(); ++i) {
        files << library.filePath(names.at(i));
        QVERIFY(solidPicture(QSize(120, 90), colours.at(i)).save(files.last(), i == 2 ? "JPG" : "PNG"));
        bytes << bytesOf(files.last());
    }
    const QString file = work.filePath(QStringLiteral("gallery.kelm"));
    shell->eval(QStringLiteral("left_menu.createNewProject()"));
    const QRectF rect(100, 100, 400, 300);
    fixture::load(*canvas(), {fixture::placed(new GalleryLayer(files, rect.size().toSize()), QStringLiteral("G"), rect,
                                              solidPicture(rect.size().toSize(), Qt::gray))});

    for (int cycle = 1; cycle <= 10; ++cycle) {
        QVERIFY2(save(file), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        shell->eval(QStringLiteral("left_menu.hasChanges = false"));
        QVERIFY(open(file));
        GalleryLayer* gallery = nullptr;
        for (const QPointer<ImageLayer>& layer : canvas()->layers()) {
            if (auto* found = qobject_cast<GalleryLayer*>(layer.data()))
                gallery = found;
        }
        QVERIFY(gallery);
        // Its play button opens the viewer with the pictures the book carries.
        const QPoint button = ShellWindow::scenePoint(canvas(), gallery->playButtonRect().center());
        shell->drag(button, button + QPoint(2, 1));
        QTRY_VERIFY(shell->eval(QStringLiteral("gallery_viewer.visible")).toBool());
        const QStringList shown =
            shell->eval(QStringLiteral("gallery_viewer.images.join('\\n')")).toString().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), 3);
        QList<QByteArray> shownBytes;
        for (const QString& path : shown)
            shownBytes << bytesOf(path.startsWith(QLatin1String("file:")) ? LocalUrl::toPath(QUrl(path)) : path);
        QCOMPARE(shownBytes, bytes);
        if (cycle == 10) {
            QTRY_COMPARE(shell->eval(QStringLiteral("gallery_viewer.opacity")).toDouble(), 0.98);
            QTest::qWait(300);
            QVERIFY(shell->window->grabWindow().save(grabPath(QStringLiteral("gallery_after_ten_saves.png"))));
        }
        shell->eval(QStringLiteral("gallery_viewer.close()"));
        QTRY_VERIFY(!shell->eval(QStringLiteral("gallery_viewer.visible")).toBool());
    }
}

// The library root and the picture folder above it gone, as on a new account: the library opens,
// "Добавить файл" makes the folder and shows the picture at once; renaming to ".x" or "a/b" and
// pasting a copied file that is gone each say why, and change nothing on disk.
void TestUnsavedWork::libraryWithoutAPictureFolder()
{
    const QString root = LocalUrl::toPath(shell->eval(QStringLiteral("pathSingleton.getPituresLocationUrl()")).toUrl());
    QVERIFY(root.endsWith(QStringLiteral("/Веск")));
    const QString pictures = QFileInfo(root).absolutePath();
    QVERIFY(pictures.startsWith(QDir::homePath() + QLatin1Char('/')));
    QVERIFY(QDir(pictures).removeRecursively());

    shell->eval(QStringLiteral("image_gallery.show()"));
    QTRY_VERIFY(shell->eval(QStringLiteral("image_gallery.visible && image_gallery.listing !== null")).toBool());
    QCOMPARE(shell->eval(QStringLiteral("image_gallery.listing.count")).toInt(), 0);

    const QString source = work.filePath(QStringLiteral("new picture #1.png"));
    QVERIFY(solidPicture(QSize(80, 60), QColor(200, 120, 20)).save(source));
    shell->eval(QStringLiteral("image_gallery.addFiles([LocalUrl.fromPath('%1')])").arg(source));
    QTRY_COMPARE(shell->eval(QStringLiteral("image_gallery.listing.count")).toInt(), 1);
    const QString added = root + QStringLiteral("/new picture #1.png");
    QCOMPARE(bytesOf(added), bytesOf(source));
    QTest::qWait(300);
    QVERIFY(shell->window->grabWindow().save(grabPath(QStringLiteral("library_fresh_home.png"))));

    const auto entries = [&root] {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();
    const auto told = [this](const QString& message) {
        return shell->eval(QStringLiteral("notification.opened")).toBool() &&
               shell->eval(QStringLiteral("notification.text")).toString() == message;
    };
    for (const QString& name : {QStringLiteral(".x"), QStringLiteral("a/b")}) {
        shell->eval(QStringLiteral("notification.close(); notification.text = ''"));
        QTRY_VERIFY(!shell->eval(QStringLiteral("notification.visible")).toBool());
        shell->eval(QStringLiteral("image_gallery.editingUrl = LocalUrl.fromPath('%1'); "
                                   "image_gallery.editingEntry = { path: '%1' }; image_gallery.editingText = '%2'; "
                                   "image_gallery.commitRename()")
                        .arg(added, name));
        const QString reason = name == QLatin1String(".x") ? QStringLiteral("имя не может начинаться с точки")
                                                           : QStringLiteral("имя не может содержать «/» или «\\»");
        QTRY_VERIFY2(told(QStringLiteral("Не удалось переименовать «new picture #1.png»: ") + reason),
                     qPrintable(shell->eval(QStringLiteral("notification.text")).toString()));
        QCOMPARE(entries(), before);
    }

    const QString copied = work.filePath(QStringLiteral("copied.png"));
    QVERIFY(solidPicture(QSize(20, 20), Qt::blue).save(copied));
    shell->eval(QStringLiteral("image_gallery.copiedElements = [String(LocalUrl.fromPath('%1'))]; "
                               "image_gallery.cutElements = false")
                    .arg(copied));
    QVERIFY(QFile::remove(copied));
    shell->eval(QStringLiteral("image_gallery.paste()"));
    QTRY_VERIFY2(told(QStringLiteral("Не удалось вставить «copied.png»: файл не найден")),
                 qPrintable(shell->eval(QStringLiteral("notification.text")).toString()));
    QCOMPARE(entries(), before);
    QTest::qWait(250);
    QVERIFY(shell->window->grabWindow().save(grabPath(QStringLiteral("library_paste_gone.png"))));
    shell->eval(QStringLiteral("image_gallery.hide()"));
}

int main(int argc, char** argv)
{
    return runShellTest<TestUnsavedWork>(argc, argv);
}

#include "tst_unsavedwork.moc"
