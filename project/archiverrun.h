#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

// Runs of the outside archiver that packs and unpacks project files. The program is named by a
// setting (the build's default, found on PATH); its standard input is closed, so it can never wait
// for an answer. A run has succeeded only when it started, ended by itself within its time limit
// and returned 0: a timed-out process would still report exit code 0.
class ArchiverRun
{
public:
    // The executable to start; empty when the configured name is found nowhere.
    static QString program();
    // The program name or path; an empty name restores the build's default.
    static void setProgram(const QString& name);
    // The limit of the extraction runs, in milliseconds.
    static int timeLimit();
    static void setTimeLimit(int milliseconds);

    struct Result
    {
        bool succeeded = false;
        QByteArray output;
    };

    // One blocking run; `limit` < 0 waits for its end however long it takes. A run past its limit is
    // killed.
    static Result run(const QStringList& arguments, int limit);

    // Starts `process` with the program and the arguments and closes its input; the caller watches
    // it. False when it could not be started.
    static bool start(QProcess& process, const QStringList& arguments);
};
