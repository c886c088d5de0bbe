#pragma once

#include <QAbstractListModel>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QQmlParserStatus>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVector>

// The entries of one library folder for the library window: its folders and the files whose names
// match the name filters (case-sensitive), sorted by suffix and name, hidden and system entries
// (pipes, devices) left out. The folder is taken as a path all the way, so names holding "#", "?"
// or "%" are what they say (the toolkit's folder list reads a folder URL back through a URL parse
// and lists "f" for a folder "f#g"). The folder is read off the GUI thread, and read again when its
// content changes; rows come and go one by one, so the view keeps its place.
class LibraryListing : public QAbstractListModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl folder READ folder WRITE setFolder NOTIFY folderChanged)
    Q_PROPERTY(QUrl parentFolder READ parentFolder NOTIFY folderChanged)
    Q_PROPERTY(QStringList nameFilters READ nameFilters WRITE setNameFilters NOTIFY nameFiltersChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // How many entries from the top a view shows at first, and the size of their pictures: when a
    // listing without entries reads its folder, the pictures of those start decoding at that size
    // as soon as they are known.
    Q_PROPERTY(int thumbnailsAhead MEMBER m_thumbnailsAhead NOTIFY thumbnailsAheadChanged)
    Q_PROPERTY(QSize thumbnailSize MEMBER m_thumbnailSize NOTIFY thumbnailSizeChanged)

public:
    enum Role
    {
        FileNameRole = Qt::UserRole + 1,
        FilePathRole,
        FileUrlRole,
        FileBaseNameRole,
        FileIsDirRole
    };

    struct Entry
    {
        QString name;
        bool isDir = false;
    };

    explicit LibraryListing(QObject* parent = nullptr);

    QUrl folder() const { return m_folder; }
    void setFolder(const QUrl& folder);
    QUrl parentFolder() const;
    QStringList nameFilters() const { return m_nameFilters; }
    void setNameFilters(const QStringList& filters);
    int count() const { return m_entries.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void classBegin() override;
    void componentComplete() override;
    // A role of one row by its name ("fileName", "filePath", "fileURL", "fileBaseName", "fileIsDir").
    Q_INVOKABLE QVariant get(int index, const QString& role) const;

    // The entries of `path`, in the model's order. The pictures among the first `ahead` of them start
    // decoding at `size` as soon as those are known, before the rest is sorted.
    static QVector<Entry> read(const QString& path, const QStringList& nameFilters, int ahead = 0,
                               const QSize& size = QSize());
    static bool before(const Entry& a, const Entry& b);

signals:
    void folderChanged();
    void nameFiltersChanged();
    void countChanged();
    void thumbnailsAheadChanged();
    void thumbnailSizeChanged();
    // Once after every read that added or removed entries (a rename does both, keeping the count).
    void entriesUpdated();

private:
    // Watches the folder, or while it does not exist its nearest existing ancestor.
    void watchFolder();
    void reread();
    void take(const QVector<Entry>& entries);

    QUrl m_folder;
    QString m_path;
    QStringList m_nameFilters;
    QVector<Entry> m_entries;
    QFileSystemWatcher m_watcher;
    QFutureWatcher<QVector<Entry>> m_reading;
    // Changes come in bursts (a paste of many files): one read after the burst.
    QTimer m_changed;
    bool m_rereadPending = false;
    bool m_building = false;
    int m_thumbnailsAhead = 0;
    QSize m_thumbnailSize;
};
