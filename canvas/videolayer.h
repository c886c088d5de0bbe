#pragma once

#include "imagelayer.h"
#include "mediafileclaim.h"
#include "playbutton.h"

// A video in the temporary video folder, shown by a still of it with a play button that opens the
// video player. The layer holds only the file's name; its claim keeps the media register in step
// (see MediaFileClaim).
class VideoLayer : public ImageLayer
{
    Q_OBJECT

public:
    static constexpr QSize defaultSize() { return QSize(576, 324); }

    // A live layer of the default size.
    VideoLayer(QString fileName, QImage thumbnail);
    // `copy` marks the undo history's copies, which do not register their file. A null thumbnail
    // shows black. A file name with a folder part is refused: the layer then names no file.
    VideoLayer(QString fileName, QSize size, QImage thumbnail, bool copy);

    void paint(QPainter* painter) override;
    size_t appearanceKey() const override;
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;
    PlayButton* playButton() override { return &m_playButton; }

    QString fileName() const { return m_media.fileName(); }
    QString fullPath() const { return m_media.fullPath(); }
    bool isCopy() const { return m_media.isHistoryCopy(); }

    QRectF playButtonRect() const { return m_playButton.rectIn(rect()); }
    bool playButtonHit(int x, int y) const { return m_playButton.hit(rect(), x, y); }
    void setPressed(bool pressed) { m_playButton.setPressed(pressed); }
    void setShown(bool shown) { m_playButton.setShown(shown); }
    // The default rectangle at the origin, for a layer that becomes ready off the canvas.
    void setDefaultRect() { setRect(QRectF(QPointF(0, 0), QSizeF(defaultSize()))); }

signals:
    // Emitted at the end of construction, when no receiver can be connected yet.
    void loadedThumbnail();
    // Declared for the QML side; never emitted.
    void loadedBroadcastSource(QString url);

private:
    PlayButton m_playButton{QStringLiteral(":/files/play_btn_video_layer.svg")};
    MediaFileClaim m_media;
};
