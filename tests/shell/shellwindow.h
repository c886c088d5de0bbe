#pragma once

// The program's real root window (loader screen and editor screen) in the test process, built
// through the same engine set-up as the program, with helpers to reach items by their QML ids and
// to send mouse events to the window.

#include "grabs.h"
#include "qmlsetup.h"
#include "startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFont>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Warnings and errors that name a QML file of the program (failed bindings, unknown names, missing
// pictures), collected over the whole test run.
inline QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

namespace shellwarnings {

struct Handlers
{
    QtMessageHandler forwarded = nullptr; // the test framework's own handler
    QtMessageHandler also = nullptr;      // a test's extra sink (kelm.log)
    bool installed = false;
};

inline Handlers& handlers()
{
    static Handlers h;
    return h;
}

inline void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:/")))
        qmlWarnings().append(message);
    if (handlers().also)
        handlers().also(type, context, message);
    if (handlers().forwarded)
        handlers().forwarded(type, context, message);
}

} // namespace shellwarnings

// Puts the collector in front of the test framework's handler. QtTest installs its handler when the
// run starts, so this is done from inside the run: by the first ShellWindow, or by a test that also
// wants every message in `also` (then before its first ShellWindow).
inline void installQmlWarningCollector(QtMessageHandler also = nullptr)
{
    shellwarnings::Handlers& h = shellwarnings::handlers();
    if (also)
        h.also = also;
    if (h.installed)
        return;
    h.installed = true;
    h.forwarded = qInstallMessageHandler(shellwarnings::collect);
}

// The file dialog the editor screen has open (QtQuick.Dialogs shows a QFileDialog in a widget
// application).
inline QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class ShellWindow
{
public:
    // `release` keeps the one-second delay before the editor screen loads; `initialFile` is the book
    // the program is started with (its "-f" argument).
    explicit ShellWindow(bool release = false, const QUrl& initialFile = QUrl())
    {
        installQmlWarningCollector();
        setupQmlEngine(engine, initialFile, Startup::loadApplicationFonts());
        engine.rootContext()->setContextProperty(QStringLiteral("RELEASE_BUILD"), release);
        started.start();
        engine.load(QUrl(QStringLiteral("qrc:/LoaderScreen.qml")));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }

    // Waits until the editor screen is loaded and the busy popup has closed (it blocks input).
    bool waitReady(int ms = 15000)
    {
        if (!window || !QTest::qWaitForWindowExposed(window))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QObject* loader = window->findChild<QObject*>(QStringLiteral("mainLoader"));
            screen = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
            QObject* popup = window->findChild<QObject*>(QStringLiteral("loadingPopup"));
            if (screen && popup && !popup->property("visible").toBool())
                return true;
            QTest::qWait(20);
        }
        return false;
    }

    // Ready for a user's input: loaded, the window active, the right menu expanded and locked as
    // the program starts.
    bool waitInteractive()
    {
        if (!waitReady())
            return false;
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!eval(QStringLiteral("right_menu.isShow && right_menu.isLocked")).toBool()) {
            if (timer.elapsed() > 5000)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    // Evaluates a QML expression in the editor screen's scope, where every id of main.qml is known.
    QVariant eval(const QString& expression)
    {
        QQmlExpression expr(qmlContext(screen), screen, expression);
        const QVariant value = expr.evaluate();
        if (expr.hasError())
            qWarning("%s: %s", qPrintable(expression), qPrintable(expr.error().toString()));
        return value;
    }

    // An item by its object name, searched through the visual tree (repeated items included).
    static QQuickItem* findItem(QQuickItem* root, const QString& objectName)
    {
        if (!root)
            return nullptr;
        QList<QQuickItem*> queue{root};
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (item->objectName() == objectName)
                return item;
            queue.append(item->childItems());
        }
        return nullptr;
    }

    QQuickItem* item(const QString& objectName) const
    {
        QQuickItem* found = findItem(screen, objectName);
        return found ? found : findItem(window->contentItem(), objectName);
    }

    QObject* byId(const QString& id) { return eval(id).value<QObject*>(); }

    // The scene point of an item's local point; the centre when none is given.
    static QPoint scenePoint(QQuickItem* item, QPointF local = QPointF(-1, -1))
    {
        if (local == QPointF(-1, -1))
            local = QPointF(item->width() / 2, item->height() / 2);
        return item->mapToScene(local).toPoint();
    }

    void click(QPoint p) { QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, p); }

    // A press, moves in steps of at most 5 pixels, and a release.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        const QPoint delta = to - from;
        const int steps = qMax(4, qMax(qAbs(delta.x()), qAbs(delta.y())) / 5);
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(window, from + delta * i / steps, 5);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to, 20);
    }

    // Expands or collapses the right menu and sets its lock through the menu button, as a user would.
    void setMenuState(bool expanded, bool locked)
    {
        QQuickItem* menuButton = item(QStringLiteral("btn_menu"));
        if (eval("right_menu.isShow").toBool() && eval("right_menu.isLocked").toBool() != locked)
            click(scenePoint(menuButton));
        if (!eval("right_menu.isShow").toBool()) {
            if (!expanded)
                return;
            click(scenePoint(menuButton));
            QTRY_VERIFY(eval("right_menu.isShow").toBool());
            if (eval("right_menu.isLocked").toBool() != locked)
                click(scenePoint(menuButton));
        }
        if (!expanded)
            eval("right_menu.toggleState()");
        QTRY_COMPARE(eval("right_menu.isShow").toBool(), expanded);
        QCOMPARE(eval("right_menu.isLocked").toBool(), locked);
        QTest::qWait(500);
    }

    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    QElapsedTimer started;
};

// Runs a shell test under the application settings the program starts with.
template <typename Test>
int runShellTest(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    Startup::applyQt3DSettings();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kelm");
    QCoreApplication::setOrganizationDomain("Kelm");
    QFont::insertSubstitution("Calibri", "Carlito");
    Test test;
    return QTest::qExec(&test, argc, argv);
}
