#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The local path <-> URL helper for the QML, where "file:///" + an absolute path gives a URL that
// names no file on Linux.
class LocalUrlQml : public QObject
{
    Q_OBJECT

public:
    explicit LocalUrlQml(QObject* parent = nullptr);

    Q_INVOKABLE QUrl fromPath(const QString& path) const;
    Q_INVOKABLE QString toPath(const QUrl& url) const;
    Q_INVOKABLE QUrl existingFolder(const QUrl& folder, const QUrl& fallback) const;
    Q_INVOKABLE QUrl withSuffix(const QUrl& url, const QString& suffix) const;
};
