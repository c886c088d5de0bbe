#include "librarylisting.h"

#include "librarythumbnails.h"
#include "localurl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QStringView suffixOf(const LibraryListing::Entry& entry)
{
    const int dot = entry.name.lastIndexOf(QLatin1Char('.'));
    return entry.isDir || dot < 0 ? QStringView() : QStringView(entry.name).mid(dot + 1);
}

// A name filter of the wildcard kind the toolkit's folder listing takes, matched case-sensitively.
// The common "*.suffix" form is a plain comparison of the name's end.
class NameFilter
{
public:
    explicit NameFilter(const QString& pattern)
    {
        const QString rest = pattern.mid(1);
        const bool plainRest =
            !rest.contains(QLatin1Char('*')) && !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('['));
        if (pattern.startsWith(QLatin1Char('*')) && plainRest)
            m_ending = rest;
        else
            m_pattern.setPattern(QRegularExpression::wildcardToRegularExpression(pattern));
    }

    bool matches(const QString& name) const
    {
        return m_pattern.pattern().isEmpty() ? name.endsWith(m_ending) : m_pattern.match(name).hasMatch();
    }

private:
    QString m_ending;
    QRegularExpression m_pattern;
};

} // namespace

LibraryListing::LibraryListing(QObject* parent) : QAbstractListModel(parent)
{
    m_changed.setSingleShot(true);
    m_changed.setInterval(50);
    connect(&m_changed, &QTimer::timeout, this, &LibraryListing::reread);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFolder();
        m_changed.start();
    });
    connect(&m_reading, &QFutureWatcher<QVector<Entry>>::finished, this, [this] {
        take(m_reading.result());
        if (m_rereadPending) {
            m_rereadPending = false;
            reread();
        }
    });
}

void LibraryListing::setFolder(const QUrl& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_path = LocalUrl::toPath(folder);
    watchFolder();
    if (!m_entries.isEmpty()) {
        beginResetModel();
        m_entries.clear();
        endResetModel();
        emit countChanged();
    }
    emit folderChanged();
    reread();
}

void LibraryListing::watchFolder()
{
    // A folder that is not there yet (or has gone) is waited for at its nearest ancestor that is, so
    // that it is listed as soon as it appears.
    QString path = m_path;
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        path = parent == path ? QString() : parent;
    }
    const QStringList watched = m_watcher.directories();
    if (watched == QStringList(path))
        return;
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    if (!path.isEmpty())
        m_watcher.addPath(path);
}

QUrl LibraryListing::parentFolder() const
{
    QDir dir(m_path);
    if (m_path.isEmpty() || dir.isRoot() || !dir.cdUp())
        return QUrl();
    return LocalUrl::fromPath(dir.absolutePath());
}

void LibraryListing::setNameFilters(const QStringList& filters)
{
    if (filters == m_nameFilters)
        return;
    m_nameFilters = filters;
    emit nameFiltersChanged();
    reread();
}

int LibraryListing::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant LibraryListing::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const Entry& entry = m_entries.at(index.row());
    const QString path = m_path + QLatin1Char('/') + entry.name;
    switch (role) {
    case FileNameRole:
        return entry.name;
    case FilePathRole:
        return path;
    case FileUrlRole:
        return LocalUrl::fromPath(path);
    case FileBaseNameRole:
        return entry.name.section(QLatin1Char('.'), 0, 0);
    case FileIsDirRole:
        return entry.isDir;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> LibraryListing::roleNames() const
{
    return {{FileNameRole, "fileName"},
            {FilePathRole, "filePath"},
            {FileUrlRole, "fileURL"},
            {FileBaseNameRole, "fileBaseName"},
            {FileIsDirRole, "fileIsDir"}};
}

QVariant LibraryListing::get(int index, const QString& role) const
{
    const int key = roleNames().key(role.toUtf8(), -1);
    return key < 0 ? QVariant() : data(this->index(index), key);
}

QVector<LibraryListing::Entry> LibraryListing::read(const QString& path, const QStringList& nameFilters, int ahead,
                                                    const QSize& size)
{
    QVector<Entry> out;
    if (path.isEmpty())
        return out;
    DIR* dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return out;
    QVector<NameFilter> filters;
    for (const QString& filter : nameFilters)
        filters.append(NameFilter(filter));
    const QByteArray prefix = QFile::encodeName(path) + '/';
    // The entry's type comes with its name for plain files and folders, so a folder of thousands
    // of pictures costs no look-up per file; links and file systems that give no type are looked up
    // (a link counts as what it leads to, a broken one is left out).
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info;
            if (stat((prefix + entry->d_name).constData(), &info) != 0)
                continue;
            if (S_ISDIR(info.st_mode))
                isDir = true;
            else if (!S_ISREG(info.st_mode))
                continue;
        } else if (!isDir && entry->d_type != DT_REG) {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        // The filters pick files only, every folder is listed.
        if (!isDir && !filters.isEmpty() &&
            std::none_of(filters.cbegin(), filters.cend(), [&name](const NameFilter& f) { return f.matches(name); }))
            continue;
        out.append({name, isDir});
    }
    closedir(dir);
    if (ahead > 0 && size.isValid()) {
        const auto firstEnd = out.begin() + std::min(ahead, int(out.size()));
        std::partial_sort(out.begin(), firstEnd, out.end(), before);
        QStringList first;
        for (auto entry = out.cbegin(); entry != firstEnd; ++entry) {
            if (!entry->isDir)
                first << path + QLatin1Char('/') + entry->name;
        }
        LibraryThumbnails::decodeAhead(first, size);
        std::sort(firstEnd, out.end(), before);
    } else {
        std::sort(out.begin(), out.end(), before);
    }
    return out;
}

bool LibraryListing::before(const Entry& a, const Entry& b)
{
    const int bySuffix = suffixOf(a).compare(suffixOf(b));
    return bySuffix != 0 ? bySuffix < 0 : QString::compare(a.name, b.name) < 0;
}

void LibraryListing::classBegin()
{
    m_building = true;
}

void LibraryListing::componentComplete()
{
    m_building = false;
    reread();
}

void LibraryListing::reread()
{
    // A listing made in QML gets its folder and filters together: one read once both are set.
    if (m_building)
        return;
    if (m_reading.isRunning()) {
        m_rereadPending = true;
        return;
    }
    const QString path = m_path;
    const QStringList filters = m_nameFilters;
    // Only a view that has no tiles yet shows the first entries' pictures next.
    const int ahead = m_entries.isEmpty() ? m_thumbnailsAhead : 0;
    const QSize size = m_thumbnailSize;
    m_reading.setFuture(QtConcurrent::run([path, filters, ahead, size] { return read(path, filters, ahead, size); }));
}

void LibraryListing::take(const QVector<Entry>& entries)
{
    // A read of a folder left meanwhile is dropped by the read that follows it.
    if (m_rereadPending)
        return;
    const int before = m_entries.size();
    if (m_entries.isEmpty() && !entries.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, entries.size() - 1);
        m_entries = entries;
        endInsertRows();
        emit countChanged();
        emit entriesUpdated();
        return;
    }
    // Both lists are in the model's order: walk them together, removing and inserting rows.
    int row = 0;
    int next = 0;
    bool changed = false;
    while (row < m_entries.size() || next < entries.size()) {
        const bool haveOld = row < m_entries.size();
        const bool haveNew = next < entries.size();
        if (haveOld && haveNew && m_entries.at(row).name == entries.at(next).name &&
            m_entries.at(row).isDir == entries.at(next).isDir) {
            ++row;
            ++next;
        } else if (haveOld && (!haveNew || LibraryListing::before(m_entries.at(row), entries.at(next)) ||
                               !LibraryListing::before(entries.at(next), m_entries.at(row)))) {
            beginRemoveRows(QModelIndex(), row, row);
            m_entries.removeAt(row);
            endRemoveRows();
            changed = true;
        } else {
            beginInsertRows(QModelIndex(), row, row);
            m_entries.insert(row, entries.at(next));
            endInsertRows();
            changed = true;
            ++row;
            ++next;
        }
    }
    if (m_entries.size() != before)
        emit countChanged();
    if (changed)
        emit entriesUpdated();
}
