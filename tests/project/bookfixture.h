#pragma once

// A book model bound to a window-less canvas, helpers that fill its spreads the way the page panel
// and the canvas do, and a byte builder for whole project files laid out by hand.

#include "localurl.h"
#include "paintcanvas.h"
#include "pathsingleton.h"
#include "slidemodel.h"
#include "streambytes.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace BookFixture {

inline PathSingleton* paths()
{
    return PathSingleton::instance();
}

inline QString tmpRoot()
{
    return LocalUrl::toPath(paths()->getTmpDirUrl());
}

inline QString videoFolder()
{
    return LocalUrl::toPath(paths()->getTmpVideoDirUrl());
}

inline QString coverFolder()
{
    return LocalUrl::toPath(paths()->getTmpCoverDirUrl());
}

inline QString soundFolder()
{
    return LocalUrl::toPath(paths()->getTmpSoundDirUrl());
}

inline QString previewFile(int id)
{
    return LocalUrl::toPath(paths()->getTmpPreviewDirUrl()) + QStringLiteral("/slide_preview_%1.png").arg(id);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files directly in a folder, sorted.
inline QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Empties the working folders of the temporary tree, so that one test's files do not show in the next.
inline void clearTree()
{
    for (const QString& folder :
         {coverFolder(), soundFolder(), videoFolder(), LocalUrl::toPath(paths()->getTmpPreviewDirUrl()), tmpRoot()}) {
        for (const QString& name : filesIn(folder))
            QFile::remove(folder + QLatin1Char('/') + name);
    }
}

class Canvas : public PaintCanvas
{
public:
    explicit Canvas(QSize size = QSize(1280, 720))
    {
        setSize(size);
        componentComplete();
    }
};

// The row of the spread on the canvas, -1 when none is active.
inline int activeRow(const SlideModel& model)
{
    const QList<Slide>& slides = model.slideList();
    for (int i = 0; i < slides.size(); ++i) {
        if (slides.at(i).active)
            return i;
    }
    return -1;
}

// A model bound to its canvas, started the way the page panel starts it: spread id 1, active, last.
struct Book
{
    explicit Book(QSize canvasSize = QSize(1280, 720)) : canvas(canvasSize)
    {
        model.setCanvas(&canvas);
        model.append(1, true, true);
    }

    // Adds spreads up to `count`, numbered on from the highest id.
    void grow(int count)
    {
        for (int row = model.rowCount(); row < count; ++row)
            model.append(row + 1, false, false);
        for (int row = 0; row < model.rowCount(); ++row)
            model.setData(model.index(row), false, SlideModel::LastRole);
    }

    // Makes row `row` the one on the canvas, as the panel does: every row off, then that one on.
    void activate(int row)
    {
        for (int r = 0; r < model.rowCount(); ++r)
            model.setActive(r, false);
        model.setActive(row, true);
    }

    // Puts the layers on the spread of row `row` through the canvas, which owns them from then on.
    void fill(int row, const QList<ImageLayer*>& layers)
    {
        activate(row);
        QList<QPointer<ImageLayer>> list;
        for (ImageLayer* layer : layers)
            list.append(layer);
        const Slide& slide = model.slideList().at(row);
        canvas.loadSlide(list, slide.backgroundUrl, slide.id, slide.backgroundId);
    }

    // The layers of a row as the book holds them (the canvas's for the active row).
    QList<QPointer<ImageLayer>> layersOf(int row)
    {
        const Slide& slide = model.slideList().at(row);
        return slide.active ? canvas.layers() : slide.layers;
    }

    Canvas canvas;
    SlideModel model;
};

// A layer placed as a saved layer has it: its picture, rectangle and rotation, finished.
template <typename Layer>
Layer* placed(Layer* layer, const QRectF& rect, const QImage& picture = QImage(), double rotation = 0)
{
    layer->image() = picture;
    layer->setRect(rect);
    layer->addRotation(rotation);
    layer->saveRelativeGeometry();
    layer->finish(false);
    return layer;
}

inline void group(const QList<ImageLayer*>& members)
{
    QList<QPointer<ImageLayer>> list;
    for (ImageLayer* member : members)
        list.append(member);
    for (ImageLayer* member : members)
        member->addGroup(list);
}

// Whole project files, item by item as the file layout tables give them.
class ProjectBytes : public Bytes
{
public:
    ProjectBytes& header(const QString& version)
    {
        string(QStringLiteral("Kelm file version ") + version);
        return *this;
    }
    // One spread's tail after its layers: a built-in background, no sound, preview or curtains.
    ProjectBytes& plainSpreadEnd(int backgroundId = 32)
    {
        boolean(true).i32(backgroundId).boolean(false).boolean(false).boolean(false);
        return *this;
    }
    // A layer's locked flag and group links (one list of positions per group).
    ProjectBytes& layerEnd(bool locked, const QList<QList<int>>& groups = {})
    {
        boolean(locked).i32(groups.size());
        for (const QList<int>& members : groups) {
            i32(members.size());
            for (int index : members)
                i32(index);
        }
        return *this;
    }
    // A record of a plain layer without picture.
    ProjectBytes& plainRecord(const QRectF& rect, double rotation = 0)
    {
        i32(0).rectF(rect.x(), rect.y(), rect.width(), rect.height()).f64(rotation).i32(0);
        return *this;
    }
};

// A file of version 1.6.0 stored at 1280 x 720: one spread of the first colour holding one plain
// layer without picture at `rect`; no underlay, exit button off.
inline QByteArray onePlainLayerBook(const QRectF& rect)
{
    ProjectBytes file;
    file.header(QStringLiteral("1.6.0"));
    file.size(1280, 720).i32(0).i32(1).i32(1);
    file.plainRecord(rect);
    file.layerEnd(false);
    file.plainSpreadEnd(32);
    file.boolean(false).boolean(false);
    return file.data();
}

} // namespace BookFixture
