#pragma once

// What the huge-picture tests share: 20000 x 20000 PNG files made in seconds, books of a few
// kilobytes that carry them, packed by the real archiver, the editor screen's memory and frames while
// it decodes.

#include "../common/residentmemory.h"
#include "../common/solidpng.h"
#include "../project/bookfixture.h"
#include "archiverrun.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "shellwindow.h"
#include "slidemodel.h"

#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace HugePictures {

// The side of the huge pictures: 1.6 GB decoded whole, beyond the 1 GiB budget of one spread.
constexpr int kSide = 20000;
// What a decode may add to the program's peak memory over what it held before.
constexpr double kMaxGrowthMiB = 500;

inline QColor hugeColour()
{
    return QColor(200, 30, 40);
}

// The huge picture's file, made once per test run.
inline const QByteArray& hugePng()
{
    static const QByteArray png = SolidPng::file(kSide, kSide, hugeColour());
    return png;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Packs `kelm` (the book's "kelm.kelm") into the archive `book` with the real archiver, as a save does.
inline bool packBook(const QByteArray& kelm, const QString& book)
{
    QTemporaryDir staging;
    const QString inner = staging.filePath(QStringLiteral("kelm.kelm"));
    if (!staging.isValid() || !writeBytes(inner, kelm))
        return false;
    QFile::remove(book);
    return ArchiverRun::run({QStringLiteral("a"), QStringLiteral("-tzip"), book, inner}, 60000).succeeded;
}

// "kelm.kelm" of the archive `book`, extracted with the real archiver.
inline QByteArray unpackedBook(const QString& book)
{
    QTemporaryDir staging;
    if (!staging.isValid())
        return QByteArray();
    const auto result = ArchiverRun::run({QStringLiteral("e"), book, QStringLiteral("-o") + staging.path(),
                                          QStringLiteral("kelm.kelm"), QStringLiteral("-y")},
                                         60000);
    return result.succeeded ? BookFixture::readFile(staging.filePath(QStringLiteral("kelm.kelm"))) : QByteArray();
}

// The program's peak memory from now on, in MiB over what it holds now.
class PeakGrowth
{
public:
    PeakGrowth()
    {
        ResidentMemory::resetPeak();
        m_start = ResidentMemory::mib("VmRSS");
    }
    double mib() const { return ResidentMemory::mib("VmHWM") - m_start; }

private:
    double m_start = 0;
};

// The frames the window draws while `during` holds, one asked for every 50 ms; the timer and the
// count run in whatever event loop is turning, a decode's own included. Also whether the busy popup
// was up in any of those frames.
class FrameWatch
{
public:
    FrameWatch(QQuickWindow* window, std::function<bool()> during, std::function<bool()> popupShown)
    {
        QObject::connect(window, &QQuickWindow::frameSwapped, &m_guard, [this, during, popupShown] {
            if (!during())
                return;
            ++framesDuring;
            if (popupShown())
                popupSeen = true;
        });
        m_ask.setInterval(50);
        QObject::connect(&m_ask, &QTimer::timeout, window, [window] { window->update(); });
        m_ask.start();
    }

    int framesDuring = 0;
    bool popupSeen = false;

private:
    QObject m_guard;
    QTimer m_ask;
};

// The pixels of the colour inside an item of the window's picture.
inline int pixelsInItem(ShellWindow& shell, QQuickItem* item, QColor colour)
{
    const QImage grab = shell.window->grabWindow();
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return pixelsOf(grab, colour, area.toAlignedRect().adjusted(2, 2, -2, -2), 10).size();
}

} // namespace HugePictures
