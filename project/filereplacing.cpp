/*
 * Copies a file in pieces of 1 MiB through a temporary file that replaces the target only on
 * commit.
 */
#include "filereplacing.h"

#include "openablefile.h"

#include <QFile>
#include <QSaveFile>

bool copyFileReplacing(const QString& source, const QString& target)
{
    if (!isOpenableFile(source))
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty piece before the end means a failed read; cancelling makes the later commit
        // return false.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    return in.error() == QFile::NoError && out.commit();
}
