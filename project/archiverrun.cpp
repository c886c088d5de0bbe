/*
 * Finds the archiver, starts it and, for blocking runs, collects its output and judges its
 * success. The program name and the time limit are process-wide settings, and the program is
 * looked up again at each start, so a changed name applies to the next run. The blocking run is
 * built on the same start step that callers can use to watch a process themselves.
 */
#include "archiverrun.h"

#include "buildsettings.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace {

QString& programName()
{
    static QString name = QStringLiteral(PAGEMOOR_ARCHIVER);
    return name;
}

int& limitMilliseconds()
{
    static int milliseconds = 30000;
    return milliseconds;
}

} // namespace

QString ArchiverRun::program()
{
    // A name with a slash is taken as a path, relative ones from the working directory; a bare
    // name is searched for on PATH.
    const QString& name = programName();
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo file(name);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

void ArchiverRun::setProgram(const QString& name)
{
    programName() = name.isEmpty() ? QStringLiteral(PAGEMOOR_ARCHIVER) : name;
}

int ArchiverRun::timeLimit()
{
    return limitMilliseconds();
}

void ArchiverRun::setTimeLimit(int milliseconds)
{
    limitMilliseconds() = milliseconds;
}

bool ArchiverRun::start(QProcess& process, const QStringList& arguments)
{
    const QString executable = program();
    if (executable.isEmpty()) {
        qWarning() << "archiver not found:" << programName();
        return false;
    }
    process.setProgram(executable);
    process.setArguments(arguments);
    // Error text is merged into standard output, so reading the output returns both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted()) {
        qWarning() << "archiver did not start:" << executable << process.errorString();
        return false;
    }
    process.closeWriteChannel();
    return true;
}

ArchiverRun::Result ArchiverRun::run(const QStringList& arguments, int limit)
{
    Result result;
    QProcess process;
    if (!start(process, arguments))
        return result;
    if (!process.waitForFinished(limit < 0 ? -1 : limit)) {
        qWarning() << "archiver run did not end in time:" << arguments.value(0);
        process.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed; the result
        // stays unsuccessful, with no output.
        process.waitForFinished(-1);
        return result;
    }
    result.output = process.readAll();
    // A fresh process: an error here can only be this run's (a crash).
    result.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                       process.error() == QProcess::UnknownError;
    return result;
}
