#pragma once

// The built program run as a user runs it, under the test run's X server: its environment, the
// pointer and keys by xdotool, and its log.

#include "grabs.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

// The environment the README's run command gives the program: the run's X server, with Qt choosing
// its own platform plugin, scene graph and render loop. With `home`, a home of its own and its
// XDG folders in it, as on a new user's machine.
inline QProcessEnvironment programEnvironment(const QString& home = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QUICK_BACKEND");
    env.remove("QSG_RENDER_LOOP");
    // Root may not run the web engine's sandbox.
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!home.isEmpty()) {
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
    }
    return env;
}

// kelm.log under a data folder (XDG_DATA_HOME).
inline QString programLog(const QString& dataFolder)
{
    QFile log(dataFolder + "/Kelm/Pagemoor/kelm.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The lines of a log that come from QML (warnings and errors name the QML file).
inline QStringList qmlLines(const QString& log)
{
    QStringList lines;
    for (const QString& line : log.split('\n')) {
        if (line.contains(QLatin1String(".qml")) || line.contains(QLatin1String("qrc:/")))
            lines << line;
    }
    return lines;
}

inline bool xdotool(const QStringList& args)
{
    return QProcess::execute("xdotool", args) == 0;
}

inline void moveTo(QPoint p)
{
    xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    QTest::qWait(60);
}

inline void clickAt(QPoint p)
{
    moveTo(p);
    xdotool({"click", "1"});
    QTest::qWait(150);
}

// Waits until the program has ended. The test's own event loop (clickAt's pause) may already have
// seen it end, and QProcess::waitForFinished() answers false for a process that is no longer running.
inline bool programEnded(QProcess& program, int timeoutMs)
{
    return program.state() == QProcess::NotRunning || program.waitForFinished(timeoutMs);
}

// The built program started as a user starts it, its output passed through; killed if the test
// leaves before the program has ended.
class ProgramRun
{
public:
    ProgramRun(const QString& executable, const QStringList& arguments, const QString& home = QString())
    {
        process.setProcessEnvironment(programEnvironment(home));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(executable, arguments);
    }
    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QProcess process;
};
