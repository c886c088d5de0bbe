// Opening "kelm.kelm": the whole file is read and checked first, and only then replaces the book.

#include "animatedlayer.h"
#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "projectreader.h"
#include "slidemodel.h"
#include "textlayer.h"
#include "videolayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace {

PathSingleton* paths()
{
    return PathSingleton::instance();
}

// Returns true only when every byte reached the file. QFile buffers what it is given, so a full
// disk may show up only when close() flushes; that is why the error is read after closing. Empty
// `bytes` succeed and leave an empty file, and an existing file is cut to nothing before the
// write.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFile::NoError;
}

// The media file a live layer claims; empty for other kinds.
QString mediaFileOf(const ImageLayer* layer)
{
    // A null layer casts to null in both tests and so gives the empty string.
    if (const auto* video = qobject_cast<const VideoLayer*>(layer))
        return video->fileName();
    if (const auto* animated = qobject_cast<const AnimatedLayer*>(layer))
        return animated->fileName();
    return QString();
}

} // namespace

// On a failed read the book on screen stays as it was and the return value alone tells of it. No
// staging folder is passed, so no media files are moved in.
bool SlideModel::loadFromFile(QUrl path)
{
    emit projectOpeningStarted();
    ProjectReader reader;
    if (!readProject(LocalUrl::toPath(path), reader))
        return false;
    commitProject(reader, QString());
    return true;
}

bool SlideModel::readProject(const QString& path, ProjectReader& reader)
{
    qInfo() << "loadFromFile" << path;
    return reader.read(path);
}

// Needs a reader whose read succeeded, and uses it up: the layers are taken out of it. Nothing
// here aborts the opening; a part that cannot be stored gets a fallback or is left out. A staging
// folder must outlive this call, since its files are moved, not copied.
void SlideModel::commitProject(ProjectReader& reader, const QString& stagedMedia)
{
    // A file without a size leaves nothing of an earlier file's size behind.
    fileResolution = reader.hasResolution ? reader.resolution : QSize(-1, -1);

    beginResetModel();
    emptyBook();

    const QString videoFolder = LocalUrl::toPath(paths()->getTmpVideoDirUrl());
    // With an empty video folder the targets below would become paths at the file system's root.
    if (!stagedMedia.isEmpty() && !videoFolder.isEmpty()) {
        // Only plain files directly in the staging folder come in: nothing an archive names can
        // reach beyond the video folder.
        const QDir staged(stagedMedia);
        for (const QFileInfo& entry : staged.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            // The filter also lets through links to files and, through System, pipes and dangling
            // links. isFile() follows a link to its target, hence the separate link test.
            if (entry.isSymLink() || !entry.isFile())
                continue;
            const QString target = videoFolder + QLatin1Char('/') + entry.fileName();
            // QFile::rename never overwrites: a file already under that name stays, and the staged
            // one remains where it was.
            if (!QFile::rename(entry.absoluteFilePath(), target))
                qWarning() << "failed to move the media file" << entry.fileName() << "into the video folder";
        }
    }

    // What the book cannot keep as the file has it is told, never dropped without a word.
    QStringList problems;
    // Sharing the pointers keeps the gallery copies alive once the caller's reader is gone.
    galleryTempFiles = reader.galleryCopies;
    for (const QSharedPointer<GalleryCopy>& copy : qAsConst(galleryTempFiles)) {
        if (!copy->error().isEmpty())
            problems << QStringLiteral("Не удалось скопировать картинку галереи «%1»: %2")
                            .arg(QFileInfo(copy->storedName()).fileName(), copy->error());
    }
    const QString coverFolder = LocalUrl::toPath(paths()->getTmpCoverDirUrl());
    const QString soundFolder = LocalUrl::toPath(paths()->getTmpSoundDirUrl());
    const int firstColorId = paths()->getFirstColorId();
    // A reference, so the appends below change the singleton's own list, the one packProject packs
    // from.
    QStringList& mediaRegister = paths()->usedMediaFiles();
    const int count = reader.spreads.size();
    for (int k = 0; k < count; ++k) {
        ProjectReader::Spread& read = reader.spreads[k];
        Slide slide = defaultSlide(k + 1, k == 0, count <= 1);
        slide.layers = read.layers;
        read.layers.clear();
        for (const QPointer<ImageLayer>& layer : qAsConst(slide.layers)) {
            // The register was emptied with the old book; the new layers' claims stand in it again.
            const QString media = mediaFileOf(layer);
            // A file claimed by two layers is listed twice here; packProject skips the repeat.
            if (!media.isEmpty())
                mediaRegister.append(media);
            if (auto* text = qobject_cast<TextLayer*>(layer.data()))
                textQueue.append(text);
        }

        slide.backgroundId = read.backgroundId;
        // The id -1 marks a picture carried in the project itself, written out under the slide's
        // id: slide 3 gets "background_3.jpg". Any other id is looked up as a cover.
        if (read.backgroundId == -1) {
            const QString cover =
                coverFolder + QStringLiteral("/background_") + QString::number(slide.id) + QStringLiteral(".jpg");
            if (writeFile(cover, read.backgroundPicture)) {
                slide.backgroundUrl = LocalUrl::fromPath(cover);
            } else {
                // Id and address change together, so the slide does not keep -1 without a picture
                // behind it.
                slide.backgroundId = firstColorId;
                slide.backgroundUrl = paths()->getBackgroundUrl(firstColorId);
                problems << QStringLiteral("Не удалось открыть фон страницы «%1»!").arg(QFileInfo(cover).fileName());
            }
        } else {
            slide.backgroundUrl = paths()->getCoverUrl(read.backgroundId);
        }

        if (read.hasSound) {
            const QString sound = soundFolder + QStringLiteral("/sound_") + QString::number(slide.id) +
                                  QLatin1Char('.') + read.soundSuffix;
            if (writeFile(sound, read.sound))
                slide.soundUrl = LocalUrl::fromPath(sound);
            else
                problems << QStringLiteral("Не удалось открыть озвучку «%1»!").arg(QFileInfo(sound).fileName());
        }
        if (read.hasPreview)
            writeFile(previewPath(slide.id), read.preview);
        slide.curtains = read.curtains;
        slides.append(slide);
    }

    // Each branch sets the underlay, so none of them leaves the previous book's in place.
    if (reader.hasUnderlay) {
        const QString underlay = LocalUrl::toPath(paths()->getTmpDirUrl()) + QStringLiteral("/back_cover.jpg");
        if (writeFile(underlay, reader.underlay)) {
            setBackgroundUrl(LocalUrl::fromPath(underlay));
        } else {
            setBackgroundUrl(paths()->getBackgroundUrl(firstColorId));
            problems << QStringLiteral("Не удалось открыть подложку!");
        }
    } else {
        setBackgroundUrl(paths()->getBackgroundUrl(firstColorId));
    }
    paths()->setExitBtnEnabled(reader.exitButton);

    // The signals wait until the reset is over, so their handlers find all the rows in place.
    endResetModel();
    emit slideActivated(0);
    emit countChanged(count);
    // Two problems make one message of two lines. The book is open all the same, and openProject
    // still reports success.
    if (!problems.isEmpty())
        emit errored(problems.join(QLatin1Char('\n')));
}
