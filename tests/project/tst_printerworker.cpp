// The print starter as real QML in a window: the warning for a page count that is not a multiple
// of four, its "yes" and "no", and printing at once otherwise. The worker and the yes/no dialog are
// the program's own files from the resources.

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

// Each data row runs the whole path in a fresh window: load the host scene, set the spread count,
// invoke the worker's show, then count the canvas's startPrintSlides signals. Rows that warn also
// check the dialog's place, text and colours, click one button and count again. All rows share one
// temporary folder, which initTestCase must fill before the first row loads host.qml from it.
class TestPrinterWorker : public QObject
{
    Q_OBJECT

private:
    // Holds the three QML files side by side, since QML looks up types in the loading document's
    // own folder; it is deleted with the test object, screenshots included.
    QTemporaryDir scene;

    // QFile::copy refuses to overwrite, so an old target goes first; a missing one is no error.
    // Files copied out of resources come out read-only, hence the explicit permissions.
    static bool copy(const QString& from, const QString& to)
    {
        QFile::remove(to);
        return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scene.isValid());
        // The macro must expand to a string literal, because it is joined to the path at compile
        // time.
        const QString here = QStringLiteral(PAGEMOOR_SOURCE_DIR "/tests/project/printworker/");
        QVERIFY(copy(QStringLiteral(":/PrinterWorkerQml.qml"), scene.filePath(QStringLiteral("PrinterWorkerQml.qml"))));
        QVERIFY(copy(QStringLiteral(":/DialogWindow.qml"), scene.filePath(QStringLiteral("DialogWindow.qml"))));
        QVERIFY(copy(here + QStringLiteral("host.qml"), scene.filePath(QStringLiteral("host.qml"))));
    }

    // Odd spread counts warn: at two pages a spread, 3 spreads make 6 pages, while 2 make 4. The
    // answer is the object name of the button to click and is read only in rows that warn.
    void show_data()
    {
        QTest::addColumn<int>("spreads");
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("prints");
        QTest::newRow("2 spreads print at once") << 2 << false << QString() << 1;
        QTest::newRow("4 spreads print at once") << 4 << false << QString() << 1;
        QTest::newRow("3 spreads, yes") << 3 << true << QStringLiteral("yesButton") << 1;
        QTest::newRow("3 spreads, no") << 3 << true << QStringLiteral("noButton") << 0;
        QTest::newRow("1 spread, yes") << 1 << true << QStringLiteral("yesButton") << 1;
    }
    void show()
    {
        QFETCH(int, spreads);
        QFETCH(bool, warns);
        QFETCH(QString, answer);
        QFETCH(int, prints);

        QQuickView view;
        view.setSource(QUrl::fromLocalFile(scene.filePath(QStringLiteral("host.qml"))));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QQuickItem* root = view.rootObject();
        QObject* canvas = root->findChild<QObject*>(QStringLiteral("paintCanvas"));
        QObject* leftMenu = root->findChild<QObject*>(QStringLiteral("leftMenu"));
        QObject* worker = root->findChild<QObject*>(QStringLiteral("printerWorker"));
        QVERIFY(canvas && leftMenu && worker);
        QCOMPARE(worker->property("left_menu").value<QObject*>(), leftMenu);
        leftMenu->setProperty("slidesCount", spreads);
        // The spy must exist before show is invoked, or a print started inside that call would go
        // uncounted.
        QSignalSpy printing(canvas, SIGNAL(startPrintSlides()));

        QVERIFY(QMetaObject::invokeMethod(worker, "show"));
        QObject* dialog = root->findChild<QObject*>(QStringLiteral("printQuestion"));
        QVERIFY(dialog);
        // Where no warning is due this can pass at once, so the print signal must already have
        // been emitted when show returns.
        QTRY_COMPARE(dialog->property("visible").toBool(), warns);
        if (!warns) {
            QCOMPARE(printing.size(), prints);
            return;
        }
        // Nothing may print before the question is answered.
        QCOMPARE(printing.size(), 0);
        // In the worker's parent, 600 x 300 through getScaledValue (global_scale 0.5 here).
        QCOMPARE(dialog->property("parent").value<QQuickItem*>(), root);
        QCOMPARE(dialog->property("width").toReal(), 300.0);
        QCOMPARE(dialog->property("height").toReal(), 150.0);
        QCOMPARE(qvariant_cast<QObject*>(dialog->property("message"))->property("text").toString(),
                 QStringLiteral("Количество страниц, включая обложки, не кратно 4, \n это может привести к "
                                "некорректной печати. \n Всё равно продолжить печать ?"));
        // The dialog is on screen once it has faded in, centred in the window (300 x 150 at (350, 275)):
        // its white body above the message and the answer's button in its own colour.
        QTRY_VERIFY(dialog->property("opened").toBool());
        const QImage shot = view.grabWindow();
        shot.save(scene.filePath(QStringLiteral("worker_%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
        // The dialog spans x 350 to 650 from y 275, so this point is mid-width, 5 pixels below its
        // top edge.
        QCOMPARE(shot.pixelColor(500, 280), QColor(Qt::white));

        auto* button = dialog->findChild<QQuickItem*>(answer);
        QVERIFY(button);
        const QColor face = answer == QLatin1String("yesButton") ? QColor("#5bbf03") : QColor("#ad0909");
        QCOMPARE(shot.pixelColor(button->mapToScene(QPointF(4, 4)).toPoint()), face);
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_VERIFY(!dialog->property("visible").toBool());
        // Gives a late or second signal time to arrive, so that a count of 0 after "no" means
        // something.
        QTest::qWait(50);
        QCOMPARE(printing.size(), prints);
    }
};

QTEST_MAIN(TestPrinterWorker)
#include "tst_printerworker.moc"
