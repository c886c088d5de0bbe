#pragma once

#include <QString>
#include <QUrl>

// Local path <-> URL conversions. On Linux "file:///" + "/home/u/x" is not a valid local URL and a
// bare absolute path in a QML url resolves against "qrc:", so every place that needs a local-file
// URL or a path from a URL goes through these two functions.
namespace LocalUrl {

// The local-file URL of a path (made absolute first).
QUrl fromPath(const QString& path);

// The local path a URL names: a "file:" URL, a "qrc:" URL (as a ":/" resource path), or a URL
// parsed from a plain path (the folder service's folder URLs). Other schemes give an empty string.
QString toPath(const QUrl& url);

} // namespace LocalUrl
