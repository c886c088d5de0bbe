#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// The local path <-> URL conversions offered to QML (context property "localUrl"), so a QML file
// loaded from resources never turns a plain path into a "qrc:" URL.
class LocalUrlQml : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE QUrl fromPath(const QString& path) const;
    Q_INVOKABLE QString toPath(const QUrl& url) const;
};
