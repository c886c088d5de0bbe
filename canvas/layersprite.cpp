#include "layersprite.h"

#include "openablefile.h"
#include "picturefile.h"

#include <QImageReader>
#include <QPainter>

namespace LayerSprite {

QImage fitted(const QString& path, const QSize& box)
{
    // The paths may come from outside (a record, the clipboard): only an openable file is read.
    if (box.isEmpty() || !isOpenableFile(path))
        return QImage();
    QImageReader reader(path);
    const QSize own = reader.size();
    if (reader.format() == "svg" && own.isValid() && !own.isEmpty()) {
        // Rendered at the target size, so a vector picture stays sharp.
        reader.setScaledSize(own.scaled(box, Qt::KeepAspectRatio));
        return reader.read();
    }
    // Decoded no larger than the box, whatever the file's own size; a smaller picture is enlarged.
    const QImage picture = PictureFile::fitted(path, box);
    if (picture.isNull())
        return QImage();
    if (picture.width() == box.width() || picture.height() == box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void drawCentred(QImage& target, const QString& path, double yShift)
{
    const QImage sprite = fitted(path, target.size());
    if (sprite.isNull())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF topLeft((target.width() - sprite.width()) / 2.0, (target.height() - sprite.height()) / 2.0 + yShift);
    painter.drawImage(topLeft, sprite);
}

} // namespace LayerSprite
