#pragma once

#include <QString>

// One layer's use of a media file (video or animated picture) in the temporary video folder.
//
// A live claim (a layer on the canvas, in a spread, on the clipboard or read from a project) puts
// one entry of the name into PathSingleton's media register, which the project packer packs, and
// takes exactly one entry out again when it ends. A history claim (an undo-history snapshot)
// registers nothing; when the last history claim on a name ends while no live claim remains, the
// file is deleted. History claims are counted among themselves, so a file that an older snapshot
// still needs is never deleted with a newer one.
//
// Names come from outside (a caller, a project file) and must be plain file names inside the
// folder: a name with a folder part, "." or ".." is refused, and a refused claim names no file, so
// nothing outside the temporary tree can be registered, packed or deleted.
class MediaFileClaim
{
public:
    MediaFileClaim(const QString& fileName, bool historyCopy);
    ~MediaFileClaim();
    MediaFileClaim(const MediaFileClaim&) = delete;
    MediaFileClaim& operator=(const MediaFileClaim&) = delete;

    // The accepted name; empty when it was refused.
    QString fileName() const { return m_fileName; }
    bool isHistoryCopy() const { return m_historyCopy; }
    // The folder's path, "/" and the name; empty for a refused name.
    QString fullPath() const;

    static bool isPlainFileName(const QString& fileName);
    static QString pathInVideoFolder(const QString& fileName);
    // The number of live history claims on a name.
    static int historyClaims(const QString& fileName);

private:
    QString m_fileName;
    bool m_historyCopy;
};
