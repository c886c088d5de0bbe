#pragma once

// The program's real root window (loader screen and editor screen) in the test process, built
// through the same engine set-up as the program, with helpers to reach items by their QML ids and
// to send mouse events to the window.

#include "grabs.h"
#include "qmlsetup.h"
#include "startup.h"
#include "webenginesandbox.h"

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

#include <algorithm>
#include <cmath>
#include <memory>

// Every warning and error of the whole test run but the allowed ones below.
inline QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

namespace shellwarnings {

// Warnings that come from outside the program and say nothing of it, each by its text.
inline const QList<QLatin1String>& allowed()
{
    static const QList<QLatin1String> texts = {
        // The on-screen keyboard's English word list is not installed on the test machines.
        QLatin1String("Hunspell dictionary is missing for"),
        // Qt.labs.platform's widget tray makes the recording icon visible before it takes its icon.
        QLatin1String("QSystemTrayIcon::setVisible: No Icon set"),
        // The media player asks for a sound server, which the test machines do not run.
        QLatin1String("Failed to connect: Connection refused"),
        // The reader's page-turn sounds look for a sound device, which asks for a sound server too.
        QLatin1String("PulseAudioService: pa_context_connect() failed"),
        // With no window manager on the test display, the X server refuses the focus that a dialog
        // window (the print dialog) asks for before it is mapped.
        QLatin1String("major code: 42 (SetInputFocus)"),
        // The tests' sound files are headers without sound; the media player says it cannot play them.
        QLatin1String("Could not determine type of stream."),
        // The media framework of the test machines has no decoder for the tests' generated clips.
        QLatin1String("GStreamer; Unable to p"),
    };
    return texts;
}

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
    const bool allowedText = std::any_of(allowed().cbegin(), allowed().cend(),
                                         [&message](QLatin1String text) { return message.contains(text); });
    if (type != QtDebugMsg && type != QtInfoMsg && !allowedText)
        qmlWarnings().append(message);
    if (handlers().also)
        handlers().also(type, context, message);
    if (handlers().forwarded)
        handlers().forwarded(type, context, message);
}

} // namespace shellwarnings

// Takes out of the collected warnings the ones a test provokes on purpose (say, a save it makes
// fail), each holding `text`; how many there were.
inline int takeWarnings(const QString& text)
{
    const int before = qmlWarnings().size();
    qmlWarnings().erase(std::remove_if(qmlWarnings().begin(), qmlWarnings().end(),
                                       [&text](const QString& message) { return message.contains(text); }),
                        qmlWarnings().end());
    return before - qmlWarnings().size();
}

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

    // A press, moves in steps of at most 5 pixels, and a release. The first move already leaves the
    // press point by more than a held press may wander (10 pixels): on a loaded machine a few slow
    // frames between small first steps would otherwise pass for a press held still.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        const double length = std::hypot(double(to.x() - from.x()), double(to.y() - from.y()));
        if (length > 12) {
            const QPoint first =
                from + QPoint(qRound((to.x() - from.x()) * 12 / length), qRound((to.y() - from.y()) * 12 / length));
            QTest::mouseMove(window, first, 5);
            from = first;
        }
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

    // Two frames drawn after the call: what the events sent before it set going through the event
    // loop (queued calls, Qt.callLater, bindings, transitions' first steps) has been handled by then.
    // The positive sign after an event that must change nothing.
    bool framesDrawn(int count = 2)
    {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        for (int i = 0; i < count; ++i) {
            window->update();
            const int before = swapped.count();
            if (!QTest::qWaitFor([&] { return swapped.count() > before; }, 10000))
                return false;
        }
        return true;
    }

    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* screen = nullptr;
    QElapsedTimer started;
};

// What the program sets before its application object is made; also for a test or benchmark
// started by hand as CTest starts it: the program's on-screen keyboard (which the program asks for
// itself in main()), and QML timers on the wall clock.
inline void prepareShellProcess()
{
    allowWebEngineAsRoot();
    qputenv("QT_IM_MODULE", "qtvirtualkeyboard");
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    Startup::applyQt3DSettings();
}

// The names and fonts the program gives its application object.
inline void nameShellApplication()
{
    QCoreApplication::setOrganizationName("Kelm");
    QCoreApplication::setOrganizationDomain("Kelm");
    QFont::insertSubstitution("Calibri", "Carlito");
}

// Runs a shell test under the application settings the program starts with.
template <typename Test>
int runShellTest(int argc, char** argv)
{
    prepareShellProcess();
    QApplication app(argc, argv);
    nameShellApplication();
    Test test;
    return QTest::qExec(&test, argc, argv);
}
