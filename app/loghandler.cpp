#include "loghandler.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <atomic>
#include <cstdlib>

namespace LogHandler {

// Set once the process is exiting: Qt's own globals (the standard paths among them) are torn down
// after the exit handlers, and a message Qt logs then must not reach into them.
static std::atomic<bool> s_processEnding{false};

static QString prefixOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug: ");
    case QtWarningMsg:
        return QStringLiteral("Warning: ");
    case QtCriticalMsg:
        return QStringLiteral("Critical: ");
    case QtFatalMsg:
        return QStringLiteral("Fatal: ");
    case QtInfoMsg:
        return QStringLiteral("info: ");
    }
    return QString();
}

QString formatLine(QtMsgType type, const QString& text)
{
    const QString prefix = prefixOf(type);
    // Qt's media player names the level itself ("Warning:" before a GStreamer warning); the line
    // carries the level once.
    if (!prefix.isEmpty() && text.startsWith(prefix))
        return text;
    return prefix + text;
}

// Qt's sound effects try the sound server again each time one is made, and each failure is
// reported; the virtual keyboard alone makes two for every key sound. Without a server that is one
// finding: each distinct sound-server line is written once.
static bool isRepeatedSoundServerLine(const QString& text)
{
    if (!text.startsWith(QLatin1String("PulseAudioService: ")))
        return false;
    static QMutex mutex;
    static QSet<QString> written;
    const QMutexLocker lock(&mutex);
    if (written.contains(text))
        return true;
    written.insert(text);
    return false;
}

QString logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/kelm.log");
}

// May run on any thread: the file is opened per message, and the only state kept is which
// sound-server lines were written.
void handleMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (s_processEnding.load())
        return;
    if (isRepeatedSoundServerLine(text))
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
