/*
 * Picks a command anew per call: a non-blank build setting wins as written, unchecked for whether
 * the program exists, before PATH is searched at all.
 */
#include "browsercommand.h"
#include "buildsettings.h"

#include <QStandardPaths>

namespace BrowserCommand {

QString kioskCommand()
{
    const QString configured = QStringLiteral(PAGEMOOR_KIOSK_BROWSER).trimmed();
    if (!configured.isEmpty())
        return configured;
    for (const char* name : {"microsoft-edge", "chromium"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

} // namespace BrowserCommand
