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
// without a scheme, whose decoded path is taken (the folder service's folder URLs). Other schemes
// give an empty string.
QString toPath(const QUrl& url);

// `folder` when it names an existing folder, else `fallback` (where a file dialog starts).
QUrl existingFolder(const QUrl& folder, const QUrl& fallback);

// The local-file URL of `url`'s file with "." + `suffix` added unless its name ends in it already, in
// any case (a name typed in a save dialog, where the chosen filter lists only that suffix); other
// URLs come back unchanged.
QUrl withSuffix(const QUrl& url, const QString& suffix);

} // namespace LocalUrl
