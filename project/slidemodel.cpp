// The spreads: rows, roles, the canvas hand-over, backgrounds, sounds and curtains.

#include "slidemodel.h"

#include "filereplacing.h"
#include "layerrecord.h"
#include "localurl.h"
#include "openablefile.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectreader.h"
#include "textlayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtDebug>

namespace {

PathSingleton* paths()
{
    return PathSingleton::instance();
}

QString folderPath(const QUrl& folderUrl)
{
    return LocalUrl::toPath(folderUrl);
}

// Empties a folder of the temporary tree and makes it again.
void renewFolder(const QString& path)
{
    // QDir takes an empty path for the current directory, which would then be removed with
    // everything in it.
    if (path.isEmpty())
        return;
    QDir folder(path);
    if (folder.exists())
        folder.removeRecursively();
    QDir().mkpath(path);
}

} // namespace

QString SlideModel::spreadRefusedText()
{
    return QStringLiteral("Не удалось открыть разворот: его картинки слишком велики или повреждены!");
}

SlideModel::SlideModel(QObject* parent) : QAbstractListModel(parent), archiver(std::make_unique<QProcess>())
{
    connect(archiver.get(), &QProcess::readyRead, this, &SlideModel::onListingOutput, Qt::DirectConnection);
    // A killed or crashed run reports CrashExit and counts as a failure just like a non-zero exit
    // code.
    connect(archiver.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int exitCode, QProcess::ExitStatus status) {
                onArchiverFinished(status == QProcess::NormalExit && exitCode == 0);
            });
    archiverLimit.setSingleShot(true);
    connect(&archiverLimit, &QTimer::timeout, this, [this] {
        qWarning() << "archiver run did not end in time";
        // The run ends as a failure through its finished signal; the target is left as it was.
        archiver->kill();
    });
    paintWait.setSingleShot(true);
    connect(&paintWait, &QTimer::timeout, this, &SlideModel::continueOpening);
    // The exit button setting is written into the project file, so changing it changes the book.
    connect(paths(), &PathSingleton::exitBtnEnabledChanged, this, &SlideModel::bookChanged);
}

SlideModel::~SlideModel()
{
    // The wait has no limit and happens here, so that the finished handler runs while the model's
    // members still exist.
    if (archiver->state() != QProcess::NotRunning) {
        archiver->kill();
        archiver->waitForFinished(-1);
    }
}

Slide SlideModel::defaultSlide(int id, bool active, bool last) const
{
    Slide slide;
    // The background's id and URL are set together: the roles answer from the id, while the canvas
    // is given both.
    slide.backgroundId = paths()->getFirstColorId();
    slide.backgroundUrl = paths()->getCoverUrl(slide.backgroundId);
    slide.id = id;
    slide.active = active;
    slide.last = last;
    return slide;
}

// The name follows the spread's id and not its row, so a preview stays with its spread when rows
// move. Two spreads with one id would share a preview file.
QString SlideModel::previewPath(int id) const
{
    return folderPath(paths()->getTmpPreviewDirUrl()) + QStringLiteral("/slide_preview_") + QString::number(id) +
           QStringLiteral(".png");
}

int SlideModel::rowCount(const QModelIndex&) const
{
    return slides.size();
}

QVariant SlideModel::data(const QModelIndex& index, int role) const
{
    if (!isValidRow(index.row()))
        return QVariant();
    const Slide& slide = slides.at(index.row());
    switch (role) {
    case IdRole:
        return slide.id;
    case ActiveRole:
        return slide.active;
    case LastRole:
        return slide.last;
    case HasBgrRole:
        // Derived from the id, so a custom picture (-1) counts as a background too.
        return !paths()->isFirstColorId(slide.backgroundId);
    case HasSoundRole:
        return !slide.soundUrl.toString().isEmpty();
    // Gives the background id itself, not a yes or no; a custom picture gives -1.
    case HasGalleryBrg:
        return slide.backgroundId;
    case SoundPath:
        return LocalUrl::toPath(slide.soundUrl);
    default:
        return QVariant();
    }
}

// Only the id and the two flags can be written. Setting the active flag here changes the flag
// alone: the canvas is neither loaded nor read back, which is the work of setActive().
bool SlideModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isValidRow(index.row()))
        return false;
    Slide& slide = slides[index.row()];
    switch (role) {
    case IdRole:
        slide.id = value.toInt();
        break;
    case ActiveRole:
        slide.active = value.toBool();
        break;
    case LastRole:
        slide.last = value.toBool();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

QHash<int, QByteArray> SlideModel::roleNames() const
{
    return {{IdRole, "slide_num"},    {ActiveRole, "active"},      {LastRole, "last"},
            {HasBgrRole, "has_bgr"},  {HasSoundRole, "has_sound"}, {HasGalleryBrg, "has_gallery_bgr"},
            {SoundPath, "sound_path"}};
}

void SlideModel::append(int id, bool active, bool last)
{
    const int row = slides.size();
    beginInsertRows(QModelIndex(), row, row);
    slides.append(defaultSlide(id, active, last));
    // An active spread goes on the canvas at once. The flags of the other rows are left as they
    // are.
    Slide& slide = slides.last();
    if (active && canvas)
        canvas->loadSlide(slide.layers, QUrl(slide.backgroundUrl), slide.id, slide.backgroundId);
    emit countChanged(slides.size());
    endInsertRows();
    emit bookChanged();
}

// With a canvas the new spread is a duplicate of what the canvas shows, background and layers
// included; without one it is a default spread. An index equal to the row count appends.
void SlideModel::insert(int i, int id, bool active, bool last)
{
    if (i < 0 || i > slides.size())
        return;
    beginInsertRows(QModelIndex(), i, i);
    // The id is looked up before the new spread goes in, because the new one may be flagged active
    // itself and would then be found with its default background.
    bool found = false;
    int foundBackgroundId = 0;
    for (int row = 1; row < slides.size(); ++row) {
        if (slides.at(row).active) {
            found = true;
            foundBackgroundId = slides.at(row).backgroundId;
            break;
        }
    }
    slides.insert(i, defaultSlide(id, active, last));
    Slide& slide = slides[i];
    if (canvas) {
        slide.backgroundUrl = canvas->backgroundUrl();
        if (found)
            slide.backgroundId = foundBackgroundId;
        // A custom picture is the spread's own file: the copy gets one under its own id, so that
        // changing either spread's background later leaves the other's alone.
        if (slide.backgroundId == -1) {
            const QString target = folderPath(paths()->getTmpCoverDirUrl()) + QStringLiteral("/background_") +
                                   QString::number(id) + QStringLiteral(".jpg");
            if (copyFileReplacing(LocalUrl::toPath(slide.backgroundUrl), target)) {
                slide.backgroundUrl = LocalUrl::fromPath(target);
            } else {
                qWarning() << "failed to copy the background of the duplicated spread to" << target;
                // Without a file of its own the copy falls back to the first colour rather than
                // share the other spread's picture.
                slide.backgroundId = paths()->getFirstColorId();
                slide.backgroundUrl = paths()->getCoverUrl(slide.backgroundId);
                emit errored(QStringLiteral("Не удалось скопировать фон страницы!"));
            }
        }
        canvas->makeLayersCopy(slide.layers);
    }
    emit countChanged(slides.size());
    endInsertRows();
    emit bookChanged();
}

// The canvas is cleared before the layers are deleted. A layer that has already gone reads as null
// through its QPointer and is skipped, so none is deleted twice.
void SlideModel::deleteLayersOf(Slide& slide)
{
    if (slide.active && canvas)
        canvas->clearSlide(false);
    for (const QPointer<ImageLayer>& layer : qAsConst(slide.layers)) {
        if (layer)
            delete layer.data();
    }
    slide.layers.clear();
}

void SlideModel::remove(int i)
{
    if (!isValidRow(i))
        return;
    beginRemoveRows(QModelIndex(), i, i);
    // The path depends on the spread's id, so it is worked out while the row is still there.
    const QString preview = previewPath(slides.at(i).id);
    if (QFile::exists(preview))
        QFile::remove(preview);
    // The layers go with their spread, so that their media leave the register and are not packed.
    deleteLayersOf(slides[i]);
    slides.removeAt(i);
    emit countChanged(slides.size());
    endRemoveRows();
    emit bookChanged();
}

// Each call adds its connections anew, so a canvas is to be handed over once; a second call with
// the same one would run every handler twice.
void SlideModel::setCanvas(PaintCanvas* newCanvas)
{
    canvas = newCanvas;
    if (!canvas)
        return;
    connect(canvas, &PaintCanvas::backgroundImageSet, this, &SlideModel::onBackgroundImageSet, Qt::DirectConnection);
    // The holder keeps a QPointer and not a plain pointer to the model, so that a canvas that
    // outlives the book gets an error and an empty path instead of calling a destroyed object.
    canvas->setGalleryHolder([model = QPointer<SlideModel>(this)](const QString& source, QString& error) {
        if (model)
            return model->holdGalleryPicture(source, error);
        error = QStringLiteral("книга закрыта");
        return QString();
    });
    connect(this, &SlideModel::slideActivated, canvas, &PaintCanvas::setCurrentIndex);
    connect(canvas, &PaintCanvas::startPrintSlides, this, &SlideModel::printSlides);
    connect(canvas, &PaintCanvas::startPrintPdfAsBook, this, &SlideModel::printPdfAsBook);
    connect(canvas, &PaintCanvas::startPrintPdf, this, &SlideModel::printPdf);
    connect(canvas, &PaintCanvas::startSaveAsImage, this, &SlideModel::saveAsImage);
}

void SlideModel::onBackgroundImageSet(const QUrl& path, int galleryCoverId)
{
    for (int row = 0; row < slides.size(); ++row) {
        Slide& slide = slides[row];
        if (!slide.active)
            continue;
        slide.backgroundId = galleryCoverId;
        // The path counts only for a custom picture (-1). For any other id it is ignored and the
        // URL is looked up from the id, which keeps the two in step.
        slide.backgroundUrl = galleryCoverId == -1 ? path : paths()->getCoverUrl(galleryCoverId);
        emit dataChanged(index(row), index(row));
        emit bookChanged();
    }
}

// Moves one spread on or off the canvas; it does not turn off the spread that was active before.
// The caller does that first, which hands the old layers back from the canvas and notes the old id
// for refuseSpread(). When the decode fails the row stays inactive and another spread is shown in
// its place.
void SlideModel::setActive(int i, bool state)
{
    if (!isValidRow(i) || slides.at(i).active == state)
        return;
    if (canvas) {
        if (state) {
            if (!decodeSpread(i, true)) {
                refuseSpread(i);
                return;
            }
            // The window went on drawing during the decode; the timers that ran may have changed
            // the book, though no user input reached it.
            if (!isValidRow(i) || slides.at(i).active)
                return;
            Slide& slide = slides[i];
            canvas->loadSlide(slide.layers, QUrl(slide.backgroundUrl), slide.id, slide.backgroundId);
            emit slideActivated(i);
        } else {
            // The preview is asked for while the canvas still holds the spread. After that the
            // layer list is taken back from the canvas, since the model's own list does not follow
            // what was added or deleted there.
            emit requestSlidePreview(i);
            emit slideDeactivated(i);
            canvas->setAnimationsActive(false);
            slides[i].layers = canvas->layers();
            lastDeactivatedId = slides.at(i).id;
        }
    }
    // The flag has to change before releaseSpread(), which passes over an active spread while
    // there is a canvas.
    slides[i].active = state;
    // Off the canvas an unchanged picture is held as its PNG file only, so that the book takes the
    // memory of the spread on screen, not of every spread ever shown.
    if (!state)
        releaseSpread(i);
    emit dataChanged(index(i), index(i), {});
}

// Makes every picture of the spread ready for drawing. A spread with nothing deferred, an empty
// one included, succeeds at once, so calling it again costs little.
bool SlideModel::decodeSpread(int row, bool drawing)
{
    if (!isValidRow(row))
        return false;
    const QList<QPointer<ImageLayer>> layers = slides.at(row).layers;
    const qint64 bytes = ProjectReader::deferredBytes(layers);
    if (bytes == 0)
        return true;
    // The size is checked before any picture is decoded, so an oversized spread is refused without
    // taking the memory first. A spread exactly at the limit still passes.
    if (bytes > RecordStream::maxSpreadDecodedBytes) {
        qWarning() << "spread" << row << "takes" << bytes << "bytes decoded, more than one spread may";
        return false;
    }
    bool decoded = false;
    // The layer list is captured by value because the book may change during the wait. The result
    // is captured by reference, so waitForDecoding() must not return before the decode has ended.
    const auto decode = [&decoded, layers] { decoded = ProjectReader::decodeLayers(layers); };
    if (canvas && drawing)
        canvas->waitForDecoding(decode);
    else
        decode();
    if (!decoded) {
        qWarning() << "a picture of spread" << row << "does not decode";
        return false;
    }
    return true;
}

void SlideModel::releaseSpread(int row)
{
    // The canvas draws from the active spread's decoded pictures, so they are kept. Without a
    // canvas even the active spread is released.
    if (!isValidRow(row) || (slides.at(row).active && canvas))
        return;
    for (const QPointer<ImageLayer>& layer : slides.at(row).layers) {
        if (layer)
            layer->releaseDecodedPicture();
    }
}

void SlideModel::refuseSpread(int row)
{
    emit errored(spreadRefusedText());
    // The spread that was on the canvas comes back (else the covers), so that one spread is always
    // being edited. Ids stay with their spreads when spreads move or go.
    int previous = -1;
    for (int r = 0; r < slides.size(); ++r) {
        if (slides.at(r).id == lastDeactivatedId)
            previous = r;
    }
    // Forgetting the id ends the chain, since setActive() comes back here when the fallback does
    // not decode either. If row 5 is refused and row 3 was shown before, row 3 is tried, then row
    // 0; when row 0 is refused too, nothing more is tried.
    lastDeactivatedId = -1;
    if (previous < 0 || previous == row)
        previous = row == 0 ? -1 : 0;
    if (isValidRow(previous) && !slides.at(previous).active)
        setActive(previous, true);
}

void SlideModel::removeBackground(int i)
{
    if (!isValidRow(i))
        return;
    Slide& slide = slides[i];
    // Views are told in either case, but the book counts as changed only when there was another
    // background to remove.
    const bool had = slide.backgroundId != paths()->getFirstColorId();
    slide.backgroundId = paths()->getFirstColorId();
    slide.backgroundUrl = paths()->getCoverUrl(slide.backgroundId);
    if (slide.active && canvas)
        canvas->updateCover(slide.backgroundUrl, slide.backgroundId);
    emit dataChanged(index(i), index(i));
    if (had)
        emit bookChanged();
}

bool SlideModel::fileExists(QUrl path)
{
    const QString local = LocalUrl::toPath(path);
    return !local.isEmpty() && QFile::exists(local);
}

// Moves a row rather than exchanging two: the rows in between shift by one. With A B C D, moving 0
// to 2 gives B C A D.
void SlideModel::swap(int first, int second)
{
    const bool valid = isValidRow(first) && isValidRow(second);
    // Qt counts the destination before the moved row is taken out, so a move down needs one more:
    // 0 to 2 is passed as 3. A move onto the same row is refused by beginMoveRows() and ends in
    // the log line.
    if (!valid || !beginMoveRows(QModelIndex(), first, first, QModelIndex(), second + (first < second ? 1 : 0))) {
        qInfo() << "err swap:" << first << second;
        return;
    }
    while (first > second) {
        slides.swapItemsAt(first, first - 1);
        --first;
    }
    while (first < second) {
        slides.swapItemsAt(first, first + 1);
        ++first;
    }
    endMoveRows();
    emit bookChanged();
}

void SlideModel::saveCurtains(int i, QVariantList curtains)
{
    if (!isValidRow(i))
        return;
    QList<QRect> rects;
    for (const QVariant& curtain : curtains)
        rects.append(curtain.toRect());
    // Saving the same curtains again must not mark the book as changed.
    if (slides.at(i).curtains == rects)
        return;
    slides[i].curtains = rects;
    emit bookChanged();
}

QVariantList SlideModel::getCurtains(int i)
{
    QVariantList list;
    if (!isValidRow(i))
        return list;
    for (const QRect& curtain : slides.at(i).curtains)
        list.append(curtain);
    return list;
}

void SlideModel::setSound(QUrl path)
{
    const QString source = LocalUrl::toPath(path);
    const QString suffix = QFileInfo(source).suffix();
    static const QStringList accepted = {QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("wma"),
                                         QStringLiteral("wav"), QStringLiteral("m4a")};
    if (!accepted.contains(suffix)) {
        emit errored(QStringLiteral("Не удалось добавить озвучку! Неверный формат файла!"));
        return;
    }
    for (int row = 0; row < slides.size(); ++row) {
        Slide& slide = slides[row];
        if (!slide.active)
            continue;
        // The name has a single dot, so the complete suffix that the project writer stores with
        // the sound is the same as the suffix checked above. The spread's id keeps the sounds of
        // different spreads apart.
        const QString target = folderPath(paths()->getTmpSoundDirUrl()) + QStringLiteral("/sound_") +
                               QString::number(slide.id) + QLatin1Char('.') + suffix;
        // The spread's sound changes only once the whole copy is there.
        if (!copyFileReplacing(source, target)) {
            qWarning() << "failed to copy the sound" << source << "to" << target;
            emit errored(QStringLiteral("Не удалось добавить озвучку!"));
            return;
        }
        slide.soundUrl = LocalUrl::fromPath(target);
        emit dataChanged(index(row), index(row));
        emit bookChanged();
        return;
    }
}

void SlideModel::removeSound(int i)
{
    if (!isValidRow(i))
        return;
    const bool had = !slides.at(i).soundUrl.isEmpty();
    // Only the link to the sound goes; the copied file stays in the temporary folder.
    slides[i].soundUrl = QUrl();
    emit dataChanged(index(i), index(i));
    if (had)
        emit bookChanged();
}

QString SlideModel::holdUnderlay(const QString& source, QString& error) const
{
    const QString root = folderPath(paths()->getTmpDirUrl());
    if (root.isEmpty()) {
        error = QStringLiteral("нет временной папки");
        return QString();
    }
    QFile file(source);
    if (!QFileInfo(source).isFile()) {
        error = QStringLiteral("файл не найден");
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QString();
    }
    const QByteArray bytes = file.readAll();
    // A name of its own each time: the main window's picture must not come from a cache of the last one.
    QTemporaryFile copy(root + QStringLiteral("/underlay-XXXXXX.jpg"));
    // The copy must outlive this object, which goes at the end of the function.
    copy.setAutoRemove(false);
    // The read error is tested first, so no copy is made from a source that was read only in part.
    if (file.error() != QFile::NoError || !copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        error = file.error() != QFile::NoError ? file.errorString() : copy.errorString();
        // With automatic removal off, a copy written only in part has to be removed by hand.
        if (copy.isOpen())
            copy.remove();
        return QString();
    }
    return copy.fileName();
}

QString SlideModel::holdGalleryPicture(const QString& source, QString& error)
{
    const QString root = folderPath(paths()->getTmpDirUrl());
    if (root.isEmpty()) {
        error = QStringLiteral("нет временной папки");
        return QString();
    }
    // A pipe or a device among the chosen files would never end.
    if (!isOpenableFile(source)) {
        error = QStringLiteral("файл не найден");
        return QString();
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QString();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        error = file.errorString();
        return QString();
    }
    const QSharedPointer<GalleryCopy> copy = GalleryCopy::create(root, source, bytes);
    // A failed copy still holds the picture's bytes, but here it is dropped and the caller gets
    // the reason, as the user is only just adding the picture.
    if (!copy->error().isEmpty()) {
        error = copy->error();
        return QString();
    }
    // The file on disk is removed together with its GalleryCopy, so the list has to keep the
    // object for as long as the gallery shows the path.
    galleryTempFiles.append(copy);
    return copy->fileName();
}

void SlideModel::setBackgroundUrl(QUrl backgroundUrl)
{
    QUrl held = backgroundUrl;
    const QString source = backgroundUrl.isLocalFile() ? LocalUrl::toPath(backgroundUrl) : QString();
    const QString root = folderPath(paths()->getTmpDirUrl());
    // Only a picture lying directly in the temporary root is used where it is; one from elsewhere,
    // even from a subfolder of the root, is copied. A URL that is not a local file is kept as
    // given.
    if (!source.isEmpty() && (root.isEmpty() || QFileInfo(source).absolutePath() != QDir(root).absolutePath())) {
        QString error;
        const QString copy = holdUnderlay(source, error);
        if (copy.isEmpty()) {
            qWarning() << "failed to copy the underlay" << source << error;
            emit errored(
                QStringLiteral("Не удалось установить подложку «%1»: %2").arg(QFileInfo(source).fileName(), error));
            return;
        }
        held = LocalUrl::fromPath(copy);
    }
    const bool changed = held != m_backgroundUrl;
    // The copy of an earlier underlay picture is no longer needed, unless a save under way still
    // reads it.
    const QString previous = m_backgroundUrl.isLocalFile() ? LocalUrl::toPath(m_backgroundUrl) : QString();
    // The name and the folder must both match before anything is deleted, so that a picture that
    // is not one of these copies stays on disk.
    if (changed && !saving && QFileInfo(previous).fileName().startsWith(QLatin1String("underlay-")) &&
        QFileInfo(previous).absolutePath() == QDir(root).absolutePath())
        QFile::remove(previous);
    m_backgroundUrl = held;
    emit backgroundUrlChanged(held);
    if (changed)
        emit bookChanged();
}

// Sends no row signals of its own, so the caller has to wrap it in a model reset. It clears the
// layers of every spread, not just the one on the canvas.
void SlideModel::emptyBook()
{
    for (Slide& slide : slides) {
        const QString preview = previewPath(slide.id);
        if (QFile::exists(preview))
            QFile::remove(preview);
        for (const QPointer<ImageLayer>& layer : qAsConst(slide.layers)) {
            if (layer)
                delete layer.data();
        }
    }
    renewFolder(folderPath(paths()->getTmpCoverDirUrl()));
    renewFolder(folderPath(paths()->getTmpSoundDirUrl()));
    slides.clear();
    textQueue.clear();
    if (canvas)
        canvas->clearSlide(false);

    const QString videoFolder = folderPath(paths()->getTmpVideoDirUrl());
    // An empty path would make QDir list the current directory, and the files there would be
    // deleted.
    if (!videoFolder.isEmpty()) {
        const QDir folder(videoFolder);
        // The names are listed once before the first removal. Hidden files go too, while the
        // folder and its subfolders stay.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(folder.filePath(name));
    }
    // Cleared after the layers are gone, so that the next book starts with an empty register.
    paths()->usedMediaFiles().clear();
}

void SlideModel::deleteAllSlides()
{
    beginResetModel();
    emptyBook();
    endResetModel();
    // Sent after the reset has ended, when the model already answers with no rows.
    emit countChanged(0);
}
