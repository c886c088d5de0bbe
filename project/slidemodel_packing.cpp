// The project archive: packing "kelm.kelm" and the media with the archiver, confirming the archive
// by its listing before it replaces the target, and opening an archive all or nothing.

#include "archiverrun.h"
#include "filereplacing.h"
#include "localurl.h"
#include "openablefile.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectreader.h"
#include "slidemodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace {

const QString kProjectFile = QStringLiteral("kelm.kelm");
// How long an open waits for the window to draw its busy popup, in milliseconds.
constexpr int kPaintWait = 500;

QString rootPath()
{
    return LocalUrl::toPath(PathSingleton::instance()->getTmpDirUrl());
}

QStringList packArguments(const QString& archive)
{
    return {QStringLiteral("a"),    QStringLiteral("-tzip"), QStringLiteral("-ssw"),
            QStringLiteral("-sae"), QStringLiteral("-mcu"),  archive};
}

// Whether a listing of the archiver names an entry "kelm.kelm": the entries stand between the two
// dashed rules, their names in the last column.
bool listingNamesProjectFile(const QString& listing)
{
    const QStringList lines = listing.split(QLatin1Char('\n'));
    int nameColumn = -1;
    for (const QString& rawLine : lines) {
        const QString line = rawLine.endsWith(QLatin1Char('\r')) ? rawLine.chopped(1) : rawLine;
        if (line.startsWith(QLatin1String("-----"))) {
            if (nameColumn >= 0)
                return false;
            nameColumn = line.lastIndexOf(QLatin1Char(' ')) + 1;
            continue;
        }
        if (nameColumn > 0 && line.size() > nameColumn && line.mid(nameColumn) == kProjectFile)
            return true;
    }
    return false;
}

// How long one run of the archiver of a save may take, in milliseconds: the extraction runs' limit
// for a small book, and more for every megabyte packed, at a pace a slow disk keeps (2 MB a second).
int packingTimeLimit(qint64 bytes)
{
    const qint64 limit = ArchiverRun::timeLimit() + bytes / 2000;
    return int(std::min<qint64>(limit, std::numeric_limits<int>::max()));
}

// Puts the archive in place of the target in one step: a rename in the target's folder, or, across
// file systems, a whole copy there that is then renamed. The old target stays as it was on failure.
bool replaceTarget(const QString& archive, const QString& target)
{
    if (std::rename(QFile::encodeName(archive).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        qWarning() << "failed to put the archive in place of" << target;
        return false;
    }
    if (!copyFileReplacing(archive, target))
        return false;
    QFile::remove(archive);
    return true;
}

} // namespace

QString SlideModel::packedPath() const
{
    return rootPath() + QStringLiteral("/tmp.kelm");
}

QString SlideModel::projectFilePath() const
{
    return rootPath() + QLatin1Char('/') + kProjectFile;
}

void SlideModel::packProject(QUrl saveFileName)
{
    savePath = LocalUrl::toPath(saveFileName);
    if (archiver->state() != QProcess::NotRunning || savePath.isEmpty() || !QFile::exists(projectFilePath())) {
        endSave(false);
        return;
    }

    QStringList files = {projectFilePath()};
    const QString videoFolder = LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
    for (const QString& name : PathSingleton::instance()->usedMediaFiles()) {
        const QString path = videoFolder + QLatin1Char('/') + name;
        if (files.contains(path))
            continue;
        // A book opened from a bare "kelm.kelm" names media it never had: it is saved without them.
        if (!QFileInfo(path).isFile()) {
            qWarning() << "media file missing, not packed:" << name;
            continue;
        }
        files.append(path);
    }

    // The archiver adds to an archive that exists: a stale one would carry old entries along.
    QFile::remove(packedPath());
    qint64 bytes = 0;
    for (const QString& file : qAsConst(files))
        bytes += QFileInfo(file).size();
    archiverLimitMs = packingTimeLimit(bytes);
    packRetry = false;
    startArchiver(ArchiverStep::Packing, packArguments(packedPath()) + files);
}

void SlideModel::startArchiver(ArchiverStep step, const QStringList& arguments)
{
    archiverStep = step;
    listingOutput.clear();
    if (!ArchiverRun::start(*archiver, arguments)) {
        onArchiverFinished(false);
        return;
    }
    archiverLimit.start(archiverLimitMs);
}

void SlideModel::onArchiverFinished(bool ran)
{
    archiverLimit.stop();
    const ArchiverStep step = archiverStep;
    archiverStep = ArchiverStep::None;
    switch (step) {
    case ArchiverStep::Packing:
        if (!ran) {
            endSave(false);
            return;
        }
        packRetry = true;
        startListing();
        return;
    case ArchiverStep::RepackingProjectFile:
        if (!ran) {
            finishSave(false);
            return;
        }
        startListing();
        return;
    case ArchiverStep::Listing:
        onListingFinished(ran);
        return;
    case ArchiverStep::None:
        return;
    }
}

void SlideModel::startListing()
{
    startArchiver(ArchiverStep::Listing, {QStringLiteral("l"), packedPath()});
}

void SlideModel::onListingOutput()
{
    listingOutput += QString::fromUtf8(archiver->readAll());
}

void SlideModel::onListingFinished(bool ran)
{
    // The decision waits for the whole listing: a name split over two reads is still found.
    onListingOutput();
    const bool listed = ran && listingNamesProjectFile(listingOutput);
    if (listed) {
        finishSave(replaceTarget(packedPath(), savePath));
        return;
    }
    if (packRetry) {
        packRetry = false;
        startArchiver(ArchiverStep::RepackingProjectFile, packArguments(packedPath()) + QStringList{projectFilePath()});
        return;
    }
    finishSave(false);
}

void SlideModel::finishSave(bool saved)
{
    // The working files go before the end is told: its handlers may start the next save at once.
    if (!saved)
        QFile::remove(packedPath());
    QFile::remove(projectFilePath());
    endSave(saved);
}

void SlideModel::unpackProject(QUrl openFileName)
{
    qInfo() << "unpackProject";
    pendingOpen = openFileName;
    if (openWaiting)
        return;
    openWaiting = true;
    emit projectOpeningStarted();
    // The archiver and the reading hold the thread: the busy popup is drawn first, else the window
    // keeps the file dialog's last picture until the book is open. The open goes on from the event
    // loop after that frame, or after a time limit when no frame comes.
    QQuickWindow* window = canvas ? canvas->window() : nullptr;
    if (window && window->isExposed() && window->isVisible()) {
        frameWait =
            connect(window, &QQuickWindow::frameSwapped, this, &SlideModel::continueOpening, Qt::QueuedConnection);
        paintWait.start(kPaintWait);
        window->update();
        return;
    }
    continueOpening();
}

void SlideModel::continueOpening()
{
    if (!openWaiting)
        return;
    disconnect(frameWait);
    paintWait.stop();
    // The save's working file is the one the open extracts: the save ends first and then calls
    // this again.
    if (saving)
        return;
    openWaiting = false;
    const QUrl openFileName = pendingOpen;
    pendingOpen.clear();
    openProject(openFileName);
}

void SlideModel::openProject(const QUrl& openFileName)
{
    if (canvas)
        canvas->setAnimationsActive(false);
    const QString archive = LocalUrl::toPath(openFileName);
    const QString root = rootPath();

    // A stale "kelm.kelm" must not pass for the one in this archive.
    QFile::remove(projectFilePath());
    // One extraction, into a folder of its own: a failed one leaves the video folder of the book on
    // screen untouched. Only an openable file goes to the archiver: on a pipe it would wait for a
    // writer until its time limit, with the interface frozen. Anything else fails as an unreadable
    // project below.
    QTemporaryDir staging(root + QStringLiteral("/media.XXXXXX"));
    bool extracted =
        staging.isValid() && isOpenableFile(archive) &&
        ArchiverRun::run({QStringLiteral("x"), archive, QStringLiteral("-o") + staging.path(), QStringLiteral("-y")},
                         ArchiverRun::timeLimit())
            .succeeded;
    if (extracted) {
        // The book's own file is taken out of the staged media; one that is no plain file (a folder,
        // a link out of the folder) is no book.
        const QFileInfo book(staging.path() + QLatin1Char('/') + kProjectFile);
        extracted = book.isFile() && !book.isSymLink() && QFile::rename(book.absoluteFilePath(), projectFilePath());
    }

    bool opened = false;
    ProjectReader reader;
    if (!extracted) {
        qInfo() << "7z not open file" << openFileName;
        QFile::remove(projectFilePath());
        if (readProject(archive, reader)) {
            commitProject(reader, QString());
            opened = true;
        }
    } else {
        qInfo() << "7z open file" << 0;
        const bool read = readProject(projectFilePath(), reader);
        QFile::remove(projectFilePath());
        if (read) {
            commitProject(reader, staging.path());
            opened = true;
        }
    }

    if (opened) {
        emit projectOpened(openFileName);
        return;
    }
    if (canvas)
        canvas->setAnimationsActive(true);
    emit projectOpenErrored();
}
