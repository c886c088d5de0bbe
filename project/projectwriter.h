#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// What the project file is written from: a copy of the book taken on the GUI thread, so that the
// writer on the pool never reads a live layer. Pictures are shared copies (a later change of a layer
// detaches its own), the working files are named by path and read by the writer.
struct ProjectSnapshot
{
    struct Layer
    {
        // The layer record without its picture.
        QByteArray head;
        // The picture's PNG file kept from an earlier encoding or from the file it was read from;
        // when it is empty the picture is encoded.
        QByteArray encoded;
        QImage picture;
        // The locked flag and the group links that follow the record.
        QByteArray tail;
    };

    struct Spread
    {
        QList<Layer> layers;
        int backgroundId = 32;
        QString backgroundPath;
        QString soundPath;
        QString previewPath;
        QList<QRect> curtains;
    };

    struct GalleryPicture
    {
        // The name the file carries the picture under, which the gallery records name too.
        QString storedName;
        // The file the picture is read from, unless its bytes are held.
        QString path;
        QByteArray heldBytes;
    };

    QString version;
    QSize canvasSize;
    int firstColorId = 32;
    QList<GalleryPicture> gallery;
    QList<Spread> spreads;
    QString underlayPath;
    bool exitButton = false;
};

// Writes the project file at `path` from the snapshot; the pictures without a kept PNG file are
// encoded across the thread pool, and their new PNG files are put into `encodings` (one entry per
// layer in file order, empty for a layer whose file was kept). False, with a log line, when the file
// cannot be opened or not everything was written.
bool writeProjectFile(const ProjectSnapshot& snapshot, const QString& path, QVector<QByteArray>* encodings = nullptr);
