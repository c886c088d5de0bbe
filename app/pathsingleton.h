#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <memory>

class QTextDocument;

// Where things live: the picture-library root, this run's temporary folder tree, the cover colours
// and built-in background URLs, the register of media files used by live layers, and the
// application version written into project files. One instance per process.
class PathSingleton : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool exitBtnEnabled READ exitBtnEnabled WRITE setExitBtnEnabled NOTIFY exitBtnEnabledChanged)

public:
    ~PathSingleton() override;

    Q_INVOKABLE static PathSingleton* instance();
    Q_INVOKABLE QUrl getPituresLocationUrl() const;
    // The temporary folders' URLs have no scheme and hold the folder's path as it is ("%" and "#"
    // included); LocalUrl::toPath gives the path back.
    Q_INVOKABLE QUrl getTmpDirUrl() const;
    Q_INVOKABLE QUrl getTmpCoverDirUrl() const;
    Q_INVOKABLE QUrl getTmpSoundDirUrl() const;
    Q_INVOKABLE QUrl getTmpBookmarksDirUrl() const;
    Q_INVOKABLE QUrl getTmpPreviewDirUrl() const;
    Q_INVOKABLE QUrl getTmpVideoDirUrl() const;
    Q_INVOKABLE QStringList getCoverColorsList() const;
    Q_INVOKABLE int getFirstColorId() const;
    Q_INVOKABLE QUrl getBackgroundUrl(int id) const;

    bool exitBtnEnabled() const { return m_exitBtnEnabled; }

    // Native only.
    QUrl getCoverUrl(int id) const;
    QImage renderTextDocument(QTextDocument* document) const;
    QStringList& usedMediaFiles() { return m_usedMediaFiles; }
    bool isFirstColorId(int id) const { return id == m_firstColorId; }

    // False when this run's temporary folder could not be made; start-up then ends.
    bool isTmpDirValid() const { return m_tmpDir && m_tmpDir->isValid(); }
    QString tmpDirPath() const;

    QString appVersion;

public slots:
    // Emits every time, also when the value does not change.
    void setExitBtnEnabled(bool enabled);

signals:
    void exitBtnEnabledChanged();

private:
    PathSingleton();
    QUrl backgroundPictureUrl(const QString& word, int id) const;

    QUrl m_picturesUrl;
    std::unique_ptr<QTemporaryDir> m_tmpDir;
    QUrl m_coverUrl;
    QUrl m_soundUrl;
    QUrl m_bookmarksUrl;
    QUrl m_previewUrl;
    QUrl m_videoUrl;
    int m_firstColorId = 32;
    QVector<QString> m_coverColors;
    QStringList m_usedMediaFiles;
    bool m_exitBtnEnabled = false;
};
