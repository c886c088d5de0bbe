// Videos, links and QR codes. A video is copied into the temporary video folder on the copier's
// thread, its still comes back from the preview player, and the layer is added; a link layer loads
// its page picture by itself. Both end in the ready hand-over, which records their one undo state.

#include "linklayer.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "qrpicture.h"
#include "videocopier.h"
#include "videolayer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kCopyFailed = QStringLiteral("Не удалось добавить видео в проект");
const QString kLimitReached = QStringLiteral("Превышен лимит на совокупный размер добавленных видеофайлов");
const QString kBadLink = QStringLiteral("Некорректная ссылка");
const QString kQrTooLong = QStringLiteral("Слишком длинный текст для QR-кода");

// A local path from what QML hands over: a file URL (percent-encoded) or a plain path. Empty for
// any other kind of URL.
QString localPathOf(const QString& text)
{
    const QUrl url(text);
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty() || text.startsWith(QLatin1Char('/')))
        return text;
    return QString();
}

// The file-name part of a path or file URL.
QString fileNameOf(const QString& pathOrUrl)
{
    const QString path = localPathOf(pathOrUrl);
    // When localPathOf gives nothing, the raw text is split instead, so any other URL still yields
    // the part after its last slash.
    return QFileInfo(path.isEmpty() ? pathOrUrl : path).fileName();
}

QString videoFolder()
{
    return LocalUrl::toPath(PathSingleton::instance()->getTmpVideoDirUrl());
}

} // namespace

void PaintCanvas::startCopying() {}

// Every check runs before any state changes, so a refused video leaves the progress and the error
// flag as they were. A non-null videoCopier marks a copy in progress, and finishedCopying clears
// it; until then further calls are only logged, without an error signal.
void PaintCanvas::addVideo(QString url)
{
    if (videoCopier) {
        qWarning() << "addVideo: a copy is still running; refused" << url;
        return;
    }
    const QString source = localPathOf(url);
    const QFileInfo info(source);
    if (source.isEmpty() || !info.isFile()) {
        emit copyingErrored(kCopyFailed);
        return;
    }
    // The limit is tested with the source's size, before anything is written to the video folder.
    if (!checkVideoSizeLimit(info.size())) {
        emit copyingErrored(kLimitReached);
        return;
    }
    const QString destination = getCopyPath(source);
    if (destination.isEmpty()) {
        emit copyingErrored(kCopyFailed);
        return;
    }
    // Reset for each copy, because errorCopying stays silent once this flag is set.
    copyErrorReported = false;
    m_videoCopyProgress = 0;
    emit videoCopyProgressChanged();
    videoCopier = new VideoCopier(QUrl::fromLocalFile(source), QUrl::fromLocalFile(destination));
    connect(videoCopier, &VideoCopier::startCopying, this, &PaintCanvas::startCopying);
    connect(videoCopier, &VideoCopier::errorOnStart, this, &PaintCanvas::errorCopying, Qt::QueuedConnection);
    // Queued, so finishedCopying runs from the canvas's own event loop and not on the copier's
    // thread, which could not wait for itself or delete its own thread object.
    connect(videoCopier, &QThread::finished, this, &PaintCanvas::finishedCopying, Qt::QueuedConnection);
    copyProgressTimer.setInterval(100);
    // The timer outlives a single copy and this connect runs for each video. Without the unique
    // flag, the second video would poll its progress twice per tick.
    connect(&copyProgressTimer, &QTimer::timeout, this, &PaintCanvas::readCopyProgress, Qt::UniqueConnection);
    copyProgressTimer.start();
    videoCopier->start(QThread::InheritPriority);
}

void PaintCanvas::readCopyProgress()
{
    if (!videoCopier)
        return;
    const int progress = videoCopier->progress.load();
    if (progress != m_videoCopyProgress) {
        m_videoCopyProgress = progress;
        emit videoCopyProgressChanged();
    }
}

// Reached both from the copier's errorOnStart and from finishedCopying; the flag turns the two
// into one message per copy.
void PaintCanvas::errorCopying()
{
    if (copyErrorReported)
        return;
    copyErrorReported = true;
    emit copyingErrored(kCopyFailed);
}

void PaintCanvas::finishedCopying()
{
    if (!videoCopier)
        return;
    // One last reading before the timer stops, so a value reached since the last tick is still
    // shown. It needs videoCopier, so it comes before the delete.
    readCopyProgress();
    copyProgressTimer.stop();
    // QThread emits finished shortly before the thread has really ended, and destroying a running
    // QThread aborts the program.
    videoCopier->wait();
    // The results are taken out of the copier while it still exists.
    const QString destination = videoCopier->destination();
    const bool copied = videoCopier->succeeded();
    delete videoCopier;
    // Cleared before the signal below, so a handler that adds the next video at once is not
    // refused.
    videoCopier = nullptr;

    // The copier's own result decides: a file of that name that was there before is no success.
    if (copied && isInVideoDir(QFileInfo(destination).fileName()))
        emit createVideoThumbnail(QUrl::fromLocalFile(destination));
    else
        errorCopying();
}

bool PaintCanvas::isInVideoDir(QString fileName)
{
    const QString folder = videoFolder();
    if (folder.isEmpty())
        return false;
    // The folder is read anew on each call, hidden files included, and the name must match
    // exactly, letter case too.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).contains(fileName);
}

void PaintCanvas::addVideoLayer(QImage thumbnail, QString fileName)
{
    const QString name = fileNameOf(fileName);
    beginInsertion(false);
    auto* layer = new VideoLayer(name, thumbnail);
    layerList.append(layer);
    centreLayer(layer);
    update(layer->rotatedBounds());
    selectedLayers.append(layer);
    refreshSelection();
    // The still is already here, so the hand-over is called directly, where addLink has to wait
    // for a signal. The layer must be in layerList by now, or no undo state would be recorded.
    onMediaLayerReady(layer);
}

void PaintCanvas::videoThumbnailFailed(QString fileName)
{
    const QString name = fileNameOf(fileName);
    const QString folder = videoFolder();
    // A name listed in usedMediaFiles keeps its file; otherwise the copy is removed, since no
    // layer was made for it.
    if (!name.isEmpty() && !folder.isEmpty() && !PathSingleton::instance()->usedMediaFiles().contains(name))
        QFile::remove(folder + QLatin1Char('/') + name);
    emit copyingErrored(kCopyFailed);
}

// Serves layers in this canvas's list and layers outside it. Those in the list get a repaint and
// an undo state; a link or video outside it only gets its default rectangle.
void PaintCanvas::onMediaLayerReady(ImageLayer* layer)
{
    PlayButton* button = layer->playButton();
    if (button)
        button->setShown(true);
    if (layer->type() == ImageLayer::ImageLayerVideo)
        emit videoLayerAdded();
    if (layerList.contains(layer)) {
        update();
        history.record(layerList);
        // The button is shown while the state is recorded and hidden only afterwards, which
        // restores what refreshSelection set for a selected layer.
        if (button && selectedLayers.contains(layer))
            button->setShown(false);
    } else if (auto* link = qobject_cast<LinkLayer*>(layer)) {
        link->setDefaultRect();
    } else if (auto* video = qobject_cast<VideoLayer*>(layer)) {
        video->setDefaultRect();
    }
}

// Returns false only for text that gives no web address. Empty text adds nothing yet returns true,
// so true does not prove that a layer was made.
bool PaintCanvas::addLink(QString url)
{
    const QString plain = plainTextOfHtml(url).trimmed();
    if (plain.isEmpty())
        return true;
    const QString address = webLinkAddress(plain);
    if (address.isEmpty()) {
        emit copyingErrored(kBadLink);
        return false;
    }
    beginInsertion(false);
    auto* layer = new LinkLayer(address, LinkLayer::Awaiting);
    layerList.append(layer);
    centreLayer(layer);
    update(layer->rotatedBounds());
    selectedLayers.append(layer);
    refreshSelection();
    // The state is recorded at the hand-over, once the layer is ready to be in it.
    QPointer<LinkLayer> guarded(layer);
    connect(layer, &LinkLayer::loadedThumbnail, this, [this, guarded] {
        if (!guarded)
            return;
        // Dropped after the first hand-over, so a later loadedThumbnail from the same layer does
        // not add another undo state.
        disconnect(guarded.data(), &LinkLayer::loadedThumbnail, this, nullptr);
        onMediaLayerReady(guarded.data());
    }, Qt::QueuedConnection);
    return true;
}

void PaintCanvas::addQRImage(QString htmlText)
{
    const QString plain = plainTextOfHtml(htmlText);
    if (plain.isEmpty())
        return;
    QImage picture = QrPicture::framed(plain);
    if (picture.isNull()) {
        emit copyingErrored(kQrTooLong);
        return;
    }
    const QSize canvas = canvasSize();
    // A picture larger than the canvas is shrunk to fit with its proportions kept: 600 by 600 on a
    // canvas of 800 by 400 becomes 400 by 400. A smaller one is never enlarged.
    if (picture.width() > canvas.width() || picture.height() > canvas.height())
        picture = picture.scaled(canvas, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    beginInsertion(false);
    auto* layer = new ImageLayer(picture);
    layerList.append(layer);
    centreLayer(layer);
    addInsertedToSelection(layer);
}
