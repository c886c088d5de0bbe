#pragma once

#include "animatedlayer.h"
#include "gallerylayer.h"
#include "imagelayer.h"
#include "linklayer.h"
#include "shapelayer.h"
#include "textlayer.h"
#include "videolayer.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QStringList>

// Every field of a layer, one "name=value" line each, so that a QCOMPARE of two descriptions names
// the field that differs. Doubles are written exactly; pictures by size, format and a hash of their
// pixels.
namespace LayerFields {

enum Scope
{
    // What the layer record keeps: type, kind data, rectangle, rotation, picture, finished.
    Record,
    // Everything a layer holds except its groups: adds identity, mirroring, locking, looping and the
    // content offset.
    Whole,
};

inline QString number(double value)
{
    return QString::number(value, 'g', 17);
}

inline QString rectText(const QRectF& rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

inline QString pictureText(const QImage& picture)
{
    if (picture.isNull())
        return QStringLiteral("null");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < picture.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * picture.depth() / 8);
    return QStringLiteral("%1x%2 format %3 %4")
        .arg(picture.width())
        .arg(picture.height())
        .arg(int(picture.format()))
        .arg(QString::fromLatin1(hash.result().toHex()));
}

inline QStringList of(const ImageLayer& layer, Scope scope)
{
    QStringList fields;
    fields << QStringLiteral("type=%1").arg(layer.type());
    if (const auto* gallery = qobject_cast<const GalleryLayer*>(&layer)) {
        fields << QStringLiteral("files=") + gallery->files().join(QLatin1Char('|'));
        fields << QStringLiteral("targetSize=%1x%2")
                      .arg(gallery->targetSize().width())
                      .arg(gallery->targetSize().height());
    }
    if (const auto* shape = qobject_cast<const ShapeLayer*>(&layer)) {
        fields << QStringLiteral("kind=") + shape->kind()
               << QStringLiteral("color=") + shape->color().name(QColor::HexArgb)
               << QStringLiteral("filled=%1").arg(shape->isFilled())
               << QStringLiteral("frozen=%1").arg(shape->isFrozen())
               << QStringLiteral("shapeRect=") + rectText(shape->shapeRect())
               << QStringLiteral("lineWidth=%1").arg(shape->lineWidth());
        QStringList points;
        for (const QPointF& point : shape->points())
            points << number(point.x()) + QLatin1Char(',') + number(point.y());
        fields << QStringLiteral("points=") + points.join(QLatin1Char(' '));
    }
    if (const auto* text = qobject_cast<const TextLayer*>(&layer)) {
        fields << QStringLiteral("html=") + text->html();
        // The record stores the offset; the history keeps it as an unrecorded value.
        fields << QStringLiteral("contentY=") + number(text->contentY());
    }
    if (const auto* video = qobject_cast<const VideoLayer*>(&layer))
        fields << QStringLiteral("file=") + video->fileName();
    if (const auto* link = qobject_cast<const LinkLayer*>(&layer))
        fields << QStringLiteral("url=") + link->url() << QStringLiteral("state=%1").arg(link->state());
    if (const auto* animated = qobject_cast<const AnimatedLayer*>(&layer))
        fields << QStringLiteral("file=") + animated->fileName()
               << QStringLiteral("looped=%1").arg(animated->isLooped());

    fields << QStringLiteral("rect=") + rectText(layer.rect()) << QStringLiteral("rotation=") + number(layer.rotation())
           << QStringLiteral("picture=") + pictureText(layer.image())
           << QStringLiteral("finished=%1").arg(layer.isFinished());
    if (scope == Whole) {
        fields << QStringLiteral("uuid=") + layer.uuid().toString()
               << QStringLiteral("mirrored=%1").arg(layer.isMirrored())
               << QStringLiteral("locking=%1").arg(layer.locking());
    }
    return fields;
}

// Each layer's whole fields and its group stack as positions within the list, worked out here on
// their own rather than with the code under test.
inline QStringList ofList(const QList<QPointer<ImageLayer>>& layers)
{
    QStringList fields;
    for (int i = 0; i < layers.size(); ++i) {
        const ImageLayer* layer = layers.at(i);
        fields << QStringLiteral("-- layer %1").arg(i);
        if (!layer) {
            fields << QStringLiteral("missing");
            continue;
        }
        fields << of(*layer, Whole);
        QStringList stack;
        for (const ImageLayer::GroupEntry& entry : layer->groups()) {
            QStringList positions;
            for (const QPointer<ImageLayer>& member : entry) {
                for (int j = 0; j < layers.size(); ++j) {
                    if (layers.at(j) == member) {
                        positions << QString::number(j);
                        break;
                    }
                }
            }
            stack << QLatin1Char('[') + positions.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        fields << QStringLiteral("groups=") + stack.join(QString());
        QStringList members;
        for (const QPointer<ImageLayer>& member : const_cast<ImageLayer*>(layer)->groupMembers())
            members << QString::number(layers.indexOf(member));
        members.sort();
        fields << QStringLiteral("groupMembers=") + members.join(QLatin1Char(','));
    }
    return fields;
}

} // namespace LayerFields
