/*
 * Runs one file copy on its own thread, sharing progress and the cancel request through atomics
 * and reporting the outcome by signals.
 */
#include "videocopier.h"

#include "filecopy.h"

#include <QDebug>

VideoCopier::VideoCopier(QUrl source, QUrl destination)
    : QThread(nullptr)
    , source(std::move(source))
    , m_destination(std::move(destination))
{
    // The parameters have been moved from, so the members are logged.
    qDebug() << "VideoCopier" << "copyFile" << this->source << "newFile" << m_destination;
}

QString VideoCopier::localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

QString VideoCopier::destination() const
{
    return localPath(m_destination);
}

void VideoCopier::run()
{
    progress.exchange(0);
    const bool ok = FileCopy::copyWithProgress(localPath(source), localPath(m_destination), progress, cancel);
    // Stored before the signals go out, so their receivers already read the right outcome.
    m_succeeded.store(ok);
    QString result = QStringLiteral("copy");
    if (!ok) {
        result = QStringLiteral("error_or_cancel");
        qDebug() << "error on start";
        emit errorOnStart();
    }
    emit resultReady(result);
}
