#include "filereplacing.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool copyFileReplacing(const QString& source, const QString& target)
{
    // Only a plain file has an end: a pipe would block the opening for good, a device never end.
    if (!QFileInfo(source).isFile())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    return in.error() == QFile::NoError && out.commit();
}
