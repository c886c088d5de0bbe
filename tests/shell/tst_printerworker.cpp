// The print starter in the program's editor screen: a book whose page count, covers included, is
// not a multiple of four asks first, and only "Да" leads to the print dialog; any other book goes to
// the print dialog at once. The print dialog is the real one, answered "Cancel".

#include "shellwindow.h"

#include <QPrintDialog>
#include <QTimer>

class TestPrinterWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsPrinting_data();
    void startsPrinting();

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

int main(int argc, char** argv)
{
    return runShellTest<TestPrinterWorker>(argc, argv);
}

#include "tst_printerworker.moc"
