// The print starter in the program's editor screen: a book whose page count, covers included, is
// not a multiple of four asks first, and only "Да" leads to the print dialog; any other book goes to
// the print dialog at once. The print dialog is the real one, answered "Cancel", or printing to a
// file, which poppler's pdftoppm renders.

#include "imagelayer.h"
#include "paintcanvas.h"
#include "shellwindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

class TestPrinterWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsPrinting_data();
    void startsPrinting();
    void pictureAcrossTheSpinePrinted();

private:
    std::unique_ptr<ShellWindow> shell;
};

void TestPrinterWorker::initTestCase()
{
    shell = std::make_unique<ShellWindow>();
    QVERIFY(shell->waitInteractive());
}

void TestPrinterWorker::cleanupTestCase()
{
    shell.reset();
    QVERIFY2(qmlWarnings().isEmpty(), qPrintable(qmlWarnings().join('\n')));
}

void TestPrinterWorker::startsPrinting_data()
{
    QTest::addColumn<int>("spreads");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("printDialogs");
    QTest::newRow("2 spreads print at once") << 2 << false << QString() << 1;
    QTest::newRow("4 spreads print at once") << 4 << false << QString() << 1;
    QTest::newRow("3 spreads, yes") << 3 << true << QStringLiteral("yesButton") << 1;
    QTest::newRow("3 spreads, no") << 3 << true << QStringLiteral("noButton") << 0;
    QTest::newRow("1 spread, yes") << 1 << true << QStringLiteral("yesButton") << 1;
}

void TestPrinterWorker::startsPrinting()
{
    QFETCH(int, spreads);
    QFETCH(bool, asks);
    QFETCH(QString, answer);
    QFETCH(int, printDialogs);

    shell->eval(QStringLiteral("left_menu.createNewProject(); for (var i = 1; i < %1; ++i) left_menu.addNewSlide()")
                    .arg(spreads));
    QTRY_COMPARE(shell->eval("left_menu.slidesCount").toInt(), spreads);

    // The print dialog runs its own event loop: it is counted and cancelled from a timer.
    int shown = 0;
    QTimer cancel;
    cancel.setInterval(50);
    connect(&cancel, &QTimer::timeout, [&shown] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        }
    });
    cancel.start();

    shell->eval("printerWorkerQml.show()");
    QObject* question = shell->window->findChild<QObject*>(QStringLiteral("printQuestion"));
    QVERIFY(question);
    if (!asks) {
        QTRY_COMPARE(shown, printDialogs);
        QVERIFY(!question->property("visible").toBool());
        return;
    }
    QTRY_VERIFY(question->property("opened").toBool());
    QCOMPARE(shown, 0);
    QCOMPARE(qvariant_cast<QObject*>(question->property("message"))->property("text").toString(),
             QStringLiteral("Количество страниц, включая обложки, не кратно 4, \n это может привести к "
                            "некорректной печати. \n Всё равно продолжить печать ?"));
    // 600 x 300 at a scale of 0.9999, centred in the 1921 x 1081 window: (660.5, 390.5). Its white
    // body shows above the message, the answer's button in its own colour.
    QCOMPARE(question->property("width").toReal(), 600.0);
    QCOMPARE(question->property("height").toReal(), 300.0);
    const QImage shot = shell->window->grabWindow();
    shot.save(grabPath(QStringLiteral("printerworker_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
    QCOMPARE(shot.pixelColor(960, 400), QColor(Qt::white));
    auto* content = qobject_cast<QQuickItem*>(question->property("contentItem").value<QObject*>());
    QQuickItem* button = ShellWindow::findItem(content, answer);
    QVERIFY(button);
    const QColor face = answer == QLatin1String("yesButton") ? QColor("#5bbf03") : QColor("#ad0909");
    QCOMPARE(shot.pixelColor(button->mapToScene(QPointF(4, 4)).toPoint()), face);

    shell->click(ShellWindow::scenePoint(button));
    QTRY_VERIFY(!question->property("visible").toBool());
    QTest::qWait(300);
    QCOMPARE(shown, printDialogs);
}

// The booklet of the real editor, printed to a file with Ctrl+P: a picture layer in one colour across
// the spine of the covers and of the inner spread, each printed on one sheet side. Rendered at 100,
// 150, 200 and 300 dpi, the columns either side of the spine have the picture's own colour, not the
// page's dark background beneath it nor the paper.
void TestPrinterWorker::pictureAcrossTheSpinePrinted()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    shell->eval("left_menu.createNewProject(); left_menu.addNewSlide()");
    QTRY_COMPARE(shell->eval("left_menu.slidesCount").toInt(), 2);
    auto* canvas = qobject_cast<PaintCanvas*>(shell->byId(QStringLiteral("paint_canvas")));
    QVERIFY(canvas);
    const QSize size = canvas->size().toSize();
    const QColor dark(0, 0, 90);
    const QColor picture(230, 150, 20);
    QImage background(size, QImage::Format_RGB32);
    background.fill(dark);
    const QString backgroundFile = work.filePath(QStringLiteral("dark.png"));
    QVERIFY(background.save(backgroundFile));
    for (int row = 0; row < 2; ++row) {
        shell->eval(QStringLiteral("left_menu.setActiveSlide(%1)").arg(row));
        QTRY_COMPARE(shell->eval("left_menu.activeSlideArrayId").toInt(), row);
        canvas->setBackground(QUrl::fromLocalFile(backgroundFile), -1);
        QImage solid(size / 2, QImage::Format_RGB32);
        solid.fill(picture);
        auto* layer = new ImageLayer(solid.size());
        layer->image() = solid;
        layer->setRect(QRectF(QPointF(size.width() / 4.0, size.height() / 4.0), QSizeF(size) / 2));
        layer->finish(false);
        canvas->layers().append(layer);
        canvas->update();
    }
    canvas->setNumberingDisplay(false);

    const QString pdf = work.filePath(QStringLiteral("booklet.pdf"));
    bool printed = false;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The dialog's own "print to file" entry and file name.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        if (!printers || !file)
            return;
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(pdf);
        printed = true;
        dialog->accept();
    });
    answer.start();
    // The shortcut belongs to the active window: the print dialog of an earlier row may still hold
    // the activation.
    shell->window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(shell->window));
    QTest::keyClick(shell->window, Qt::Key_P, Qt::ControlModifier);
    // The print dialog asks the print system for its printers first: beside a full machine's other
    // tests that took more than ten seconds.
    if (!QTest::qWaitFor([&printed] { return printed; }, 60000))
        shell->window->grabWindow().save(grabPath(QStringLiteral("printerworker_no_dialog.png")));
    QVERIFY(printed);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 20000);
    answer.stop();

    for (int dpi : {100, 150, 200, 300}) {
        const QString prefix = work.filePath(QStringLiteral("booklet_%1").arg(dpi));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
        QVERIFY(render.waitForFinished(120000));
        QCOMPARE(render.exitCode(), 0);
        const QStringList pages =
            QDir(work.path()).entryList({QStringLiteral("booklet_%1*.png").arg(dpi)}, QDir::Files, QDir::Name);
        QCOMPARE(pages.size(), 2);
        for (const QString& name : pages) {
            const QImage page(work.filePath(name));
            page.save(grabPath(QStringLiteral("printed_%1").arg(name)));
            // The spread's dark edges on the middle row; the spine halfway between them.
            const int row = page.height() / 2;
            int first = 0;
            while (first < page.width() && qGray(page.pixel(first, row)) > 240)
                ++first;
            int last = page.width() - 1;
            while (last > 0 && qGray(page.pixel(last, row)) > 240)
                --last;
            QVERIFY(last - first > page.width() / 3);
            const int spine = (first + last + 1) / 2;
            const int rows = (last - first) / 10;
            for (int y = row - rows; y <= row + rows; ++y) {
                for (int x = spine - 3; x <= spine + 3; ++x) {
                    QVERIFY2(near(page.pixel(x, y), picture, 8),
                             qPrintable(QStringLiteral("%1 at %2 dpi: %3 at %4,%5 (spine %6)")
                                            .arg(name)
                                            .arg(dpi)
                                            .arg(page.pixelColor(x, y).name())
                                            .arg(x)
                                            .arg(y)
                                            .arg(spine)));
                }
            }
        }
    }
}

int main(int argc, char** argv)
{
    return runShellTest<TestPrinterWorker>(argc, argv);
}

#include "tst_printerworker.moc"
