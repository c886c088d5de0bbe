#pragma once

#include "imagelayer.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSharedPointer>
#include <QSize>
#include <QString>

class QIODevice;

// A gallery picture's copy in the temporary tree, removed from disk with its object. It holds no
// open descriptor (a QTemporaryFile keeps one until it is destroyed), so a book may carry any number
// of gallery pictures. The copy's name is short and unique whatever the stored name (only a short
// suffix of letters and digits is kept, so that the viewer still knows the picture's kind); the
// stored name stays with the copy for the next save. When no copy can be made the picture's bytes are
// held instead, so that the next save still writes it.
class GalleryCopy
{
public:
    // Writes `bytes` into a new file in `folder`; never null.
    static QSharedPointer<GalleryCopy> create(const QString& folder, const QString& storedName,
                                              const QByteArray& bytes);
    ~GalleryCopy();
    GalleryCopy(const GalleryCopy&) = delete;
    GalleryCopy& operator=(const GalleryCopy&) = delete;

    // The path the gallery shows; no file is there when the copy failed.
    QString fileName() const { return m_fileName; }
    // The name the project file carries the picture under.
    QString storedName() const { return m_storedName; }
    // The picture's bytes when no copy could be made, else empty.
    QByteArray heldBytes() const { return m_heldBytes; }
    // Why no copy could be made; empty when it was made.
    QString error() const { return m_error; }

private:
    GalleryCopy(QString fileName, QString storedName)
        : m_fileName(std::move(fileName)), m_storedName(std::move(storedName))
    {
    }
    QString m_fileName;
    QString m_storedName;
    QByteArray m_heldBytes;
    QString m_error;
};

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
        // What the spread's pictures take once decoded.
        qint64 decodedBytes = 0;
    };

    ProjectReader() = default;
    ~ProjectReader();
    ProjectReader(const ProjectReader&) = delete;
    ProjectReader& operator=(const ProjectReader&) = delete;

    // False, with a log line naming the reason, when the file cannot be opened, its header is not a
    // project's, anything in it is malformed, or the covers spread is beyond the decoding budget or
    // does not decode. The layers of the covers spread are decoded, every other layer holds its
    // picture as its PNG file (see ImageLayer::deferPicture) until its spread is needed.
    bool read(const QString& path);

    // Decodes every deferred picture of `layers` across the thread pool; false when one does not
    // decode (those that did keep their pictures).
    static bool decodeLayers(const QList<QPointer<ImageLayer>>& layers);
    // What the deferred pictures of `layers` take once decoded.
    static qint64 deferredBytes(const QList<QPointer<ImageLayer>>& layers);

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
    QList<QSharedPointer<GalleryCopy>> galleryCopies;
    QList<Spread> spreads;
    bool hasUnderlay = false;
    QByteArray underlay;
    bool exitButton = false;

private:
    bool readAll(QIODevice& device, const QString& path);
};
