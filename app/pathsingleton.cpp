/*
 * Settles this run's folders once, when instance() is first called, and afterwards answers from
 * the stored values. The constructor chooses the picture library root, makes a temporary folder
 * with five sub-folders and fills the colour list. Background ids share one number space: below
 * m_firstColorId they name numbered pictures, and from there on they index the colour list. The
 * application's name has to be set before the first call, because the data folder's path depends
 * on it.
 */
#include "pathsingleton.h"

#include "localurl.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A URL with no scheme whose decoded path is exactly `path`. Parsing the path as URL text instead
// would read "%41" in a folder name as "A" and cut the path at a "#".
QUrl folderUrl(const QString& path)
{
    if (path.isEmpty())
        return QUrl();
    QUrl url;
    url.setPath(path, QUrl::DecodedMode);
    return url;
}

} // namespace

PathSingleton* PathSingleton::instance()
{
    // Made on the first call and destroyed at process exit, when QTemporaryDir removes the
    // temporary tree with everything in it.
    static PathSingleton singleton;
    return &singleton;
}

PathSingleton::PathSingleton()
{
    // Handed to QML as a context property and returned from instance(): the engine must never own it.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);

    // The home folder stays in use when the platform reports no picture location.
    m_picturesUrl = LocalUrl::fromPath(QDir::homePath());
    const QStringList pictureLocations = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictureLocations.isEmpty()) {
        const QString root = pictureLocations.first() + QStringLiteral("/Веск");
        // A new account may have no picture folder yet: the whole chain is made.
        if (!QFileInfo::exists(root) && !QDir().mkpath(root))
            qWarning() << "failed to make the picture library folder" << root;
        // Stored whether or not mkpath succeeded, so a caller can't take the folder's existence
        // for granted.
        m_picturesUrl = LocalUrl::fromPath(root);
    }

    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // QTemporaryDir makes only the last folder of its template, so the parent has to exist first.
    if (!QFileInfo::exists(dataDir))
        QDir().mkpath(dataDir);

    // The X characters are replaced by random ones, which gives each run its own folder.
    m_tmpDir = std::make_unique<QTemporaryDir>(dataDir + QStringLiteral("/tmpdir.XXXXXX"));
    // Without a temporary folder the sub-folders are not made anywhere else; start-up ends instead.
    if (m_tmpDir->isValid()) {
        // The two arrays are matched by index: a further sub-folder needs an entry in both and a
        // higher loop bound.
        QUrl* const folders[] = {&m_coverUrl, &m_soundUrl, &m_bookmarksUrl, &m_previewUrl, &m_videoUrl};
        const char* const names[] = {"/covers", "/sounds", "/bookmarks", "/previews", "/video"};
        for (int i = 0; i < 5; ++i) {
            const QString path = m_tmpDir->path() + QLatin1String(names[i]);
            *folders[i] = folderUrl(path);
            if (!QFileInfo::exists(path))
                QDir().mkpath(path);
        }
    }

    m_coverColors = {QStringLiteral("#ffffff"), QStringLiteral("#070267"), QStringLiteral("#ffc000"),
                     QStringLiteral("#ffff00"), QStringLiteral("#225e0c"), QStringLiteral("#ff0000"),
                     QStringLiteral("#000000"), QStringLiteral("#c351d0"), QStringLiteral("#059e8f"),
                     QStringLiteral("#00b0f0"), QStringLiteral("#604014"), QStringLiteral("#9e2525")};

    setExitBtnEnabled(false);
}

PathSingleton::~PathSingleton() = default;

QString PathSingleton::tmpDirPath() const
{
    // An invalid temporary folder gives an empty string, which getTmpDirUrl turns into an empty
    // URL.
    return isTmpDirValid() ? m_tmpDir->path() : QString();
}

QUrl PathSingleton::getPituresLocationUrl() const
{
    return m_picturesUrl;
}

QUrl PathSingleton::getTmpDirUrl() const
{
    return folderUrl(tmpDirPath());
}

QUrl PathSingleton::getTmpCoverDirUrl() const
{
    return m_coverUrl;
}

QUrl PathSingleton::getTmpSoundDirUrl() const
{
    return m_soundUrl;
}

QUrl PathSingleton::getTmpBookmarksDirUrl() const
{
    return m_bookmarksUrl;
}

QUrl PathSingleton::getTmpPreviewDirUrl() const
{
    return m_previewUrl;
}

QUrl PathSingleton::getTmpVideoDirUrl() const
{
    return m_videoUrl;
}

QStringList PathSingleton::getCoverColorsList() const
{
    return QStringList(m_coverColors.begin(), m_coverColors.end());
}

int PathSingleton::getFirstColorId() const
{
    return m_firstColorId;
}

QUrl PathSingleton::getBackgroundUrl(int id) const
{
    return backgroundPictureUrl(QStringLiteral("back"), id);
}

QUrl PathSingleton::getCoverUrl(int id) const
{
    return backgroundPictureUrl(QStringLiteral("cover"), id);
}

// Only the numbered pictures use word. A cover and a background with the same colour id therefore
// share one file.
QUrl PathSingleton::backgroundPictureUrl(const QString& word, int id) const
{
    if (id < m_firstColorId)
        return QUrl(QStringLiteral("qrc:/files/backgrounds/") + word + QString::number(id) + QStringLiteral(".jpg"));
    // With m_firstColorId at 32, id 34 gives index 2, "#ffc000", and so "ffc000.jpg". The list has
    // 12 colours, so id 44 and above fall back to index 0, white.
    int index = id - m_firstColorId;
    if (index >= m_coverColors.size())
        index = 0;
    QString colour = m_coverColors.at(index);
    colour.remove(QLatin1Char('#'));
    return QUrl(QStringLiteral("qrc:/files/backgrounds/") + colour + QStringLiteral(".jpg"));
}

QImage PathSingleton::renderTextDocument(QTextDocument* document) const
{
    const QSizeF size = document->size();
    QImage image(int(size.width()), int(size.height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // An almost transparent background behind every character keeps the text's area hit-testable.
    QTextCharFormat format;
    format.setBackground(QBrush(QColor(255, 255, 255, 1)));
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    // Merging sets the background alone and leaves fonts and text colours as they are. It edits
    // the caller's document, and the change remains after the return.
    cursor.mergeCharFormat(format);

    // A document without width or height gives a null image, which a QPainter can't paint on; that
    // null image is then returned.
    if (!image.isNull()) {
        QPainter painter(&image);
        document->drawContents(&painter);
    }
    return image;
}

void PathSingleton::setExitBtnEnabled(bool enabled)
{
    m_exitBtnEnabled = enabled;
    emit exitBtnEnabledChanged();
}
