#pragma once

#include "imagelayer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QTemporaryFile>

class QIODevice;

// Reads a whole project file before anything of the book on screen is touched: every item is
// checked as it is read, counts are bounded by the bytes left, and any fault rejects the file.
// What was read is held here (layers, file contents, gallery copies) until the book model takes it;
// whatever it does not take is released with the reader.
class ProjectReader
{
public:
    struct Spread
    {
        QList<QPointer<ImageLayer>> layers;
        int backgroundId = 32;
        // The custom background picture, when backgroundId is -1.
        QByteArray backgroundPicture;
        bool hasSound = false;
        QByteArray sound;
        QString soundSuffix;
        bool hasPreview = false;
        QByteArray preview;
        QList<QRect> curtains;
    };

    ProjectReader() = default;
    ~ProjectReader();
    ProjectReader(const ProjectReader&) = delete;
    ProjectReader& operator=(const ProjectReader&) = delete;

    // False, with a log line naming the reason, when the file cannot be opened, its header is not a
    // project's, or anything in it is malformed.
    bool read(const QString& path);

    // The version number of a header's last word: up to three dot-separated decimal parts, each at
    // most 99 (text that is no number counts 0), as major * 10000 + minor * 100 + micro.
    static int versionNumber(const QString& word);
    // The header is one of a project file.
    static bool isProjectHeader(const QString& header);
    // The file version a header stands for.
    static int headerVersion(const QString& header);

    int version = 0;
    bool hasResolution = false;
    QSize resolution;
    QList<QSharedPointer<QTemporaryFile>> galleryCopies;
    QList<Spread> spreads;
    bool hasUnderlay = false;
    QByteArray underlay;
    bool exitButton = false;

private:
    bool readAll(QIODevice& device, const QString& path);
};
