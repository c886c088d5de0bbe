#include "loghandler.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <atomic>
#include <cstdlib>

namespace LogHandler {

// Set once the process is exiting: Qt's own globals (the standard paths among them) are torn down
// after the exit handlers, and a message Qt logs then must not reach into them.
static std::atomic<bool> s_processEnding{false};

QString formatLine(QtMsgType type, const QString& text)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug: %1").arg(text);
    case QtWarningMsg:
        return QStringLiteral("Warning: %1").arg(text);
    case QtCriticalMsg:
        return QStringLiteral("Critical: %1").arg(text);
    case QtFatalMsg:
        return QStringLiteral("Fatal: %1").arg(text);
    case QtInfoMsg:
        return QStringLiteral("info: %1").arg(text);
    }
    return text;
}

QString logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/kelm.log");
}

// May run on any thread: no state is kept between calls and the file is opened per message.
void handleMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (s_processEnding.load())
        return;
    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out << formatLine(type, text) << '\n';
}

void install()
{
    qInstallMessageHandler(handleMessage);
    std::atexit([] { s_processEnding.store(true); });
}

} // namespace LogHandler
