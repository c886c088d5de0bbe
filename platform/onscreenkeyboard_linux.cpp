#include "onscreenkeyboard.h"

#include <QProcess>
#include <QStandardPaths>

namespace OnScreenKeyboard {

bool start(const QString& program)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty())
        return false;
    // The process object lives until the keyboard ends; nobody waits for it or reads from it.
    auto* process = new QProcess;
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(executable, QStringList());
    return true;
}

} // namespace OnScreenKeyboard
