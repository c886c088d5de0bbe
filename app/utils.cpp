/*
 * Connects QML to the desktop by handing the work to LocalUrl, DesktopCapture, OnScreenKeyboard
 * and QSettings. The object keeps no state of its own.
 */
#include "utils.h"

#include "buildsettings.h"
#include "desktopcapture.h"
#include "localurl.h"
#include "onscreenkeyboard.h"

#include <QFileInfo>
#include <QSettings>

static const char kVirtualKeyboardKey[] = "useVirtualKeyboard";

Utils::Utils(QObject* parent) : QObject(parent) {}

QUrl Utils::fromUserInput(QString userInput)
{
    // Files come first: an existing "notes.txt" in the working directory wins over a host of that
    // name.
    if (!userInput.isEmpty() && QFileInfo::exists(userInput))
        return LocalUrl::fromPath(userInput);
    const QUrl typed = QUrl::fromUserInput(userInput);
    // "example.org" passes as an address, while "localhost" has no dot and goes to the search.
    if (typed.isValid() && typed.host(QUrl::FullyDecoded).contains(QLatin1Char('.')))
        return typed;
    return QUrl::fromUserInput(QStringLiteral(PAGEMOOR_WEB_SEARCH_URL) + userInput);
}

QImage Utils::takeDesktopScreenshot(QRectF area)
{
    // The rectangle is not normalised: left 300 with width -100 grabs 100 pixels starting at 300.
    const int width = int(qAbs(area.right() - area.left()));
    const int height = int(qAbs(area.bottom() - area.top()));
    return DesktopCapture::grab(QRect(int(area.left()), int(area.top()), width, height));
}

void Utils::showKeyboard()
{
    OnScreenKeyboard::start(QStringLiteral(PAGEMOOR_KEYBOARD_PROGRAM));
}

bool Utils::getEnabledVirtualKeyboard()
{
    // Reads as false until a value has been stored.
    return QSettings().value(QLatin1String(kVirtualKeyboardKey), false).toBool();
}

void Utils::setEnabledVirtualKeyboard(bool value)
{
    QSettings().setValue(QLatin1String(kVirtualKeyboardKey), value);
}
