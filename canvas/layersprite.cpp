#include "layersprite.h"

#include "openablefile.h"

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
    const QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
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
