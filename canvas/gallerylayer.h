#pragma once

#include "imagelayer.h"
#include "playbutton.h"

#include <QStringList>

// A gallery of pictures on the page: shows the first picture, fitted and centred in its rectangle,
// with a play button that opens the gallery viewer.
class GalleryLayer : public ImageLayer
{
    Q_OBJECT

public:
    // The first file's picture (or the no-file picture when it loads nothing or the list is empty),
    // scaled to fit `size`; the rectangle is (0, 0, size).
    GalleryLayer(QStringList files, QSize size);

    void paint(QPainter* painter) override;
    size_t appearanceKey() const override;
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;
    PlayButton* playButton() override { return &m_playButton; }

    QStringList files() const { return m_files; }
    QStringList& files() { return m_files; }
    QSize targetSize() const { return m_targetSize; }

    QRectF playButtonRect() const { return m_playButton.rectIn(rect()); }
    bool playButtonHit(int x, int y) const { return m_playButton.hit(rect(), x, y); }
    void setPressed(bool pressed) { m_playButton.setPressed(pressed); }
    void setShown(bool shown) { m_playButton.setShown(shown); }

signals:
    // Declared for the QML side; never emitted.
    void updateImage(QRectF area);

protected:
    // The picture keeps its aspect ratio inside the rectangle instead of being stretched.
    void drawPicture(QPainter* painter, const QImage& picture) override;

private:
    struct CopyShell
    {
    };
    // What createSameType() makes: the files and the target size without reading any picture;
    // makeCopy() gives it its picture and rectangle.
    GalleryLayer(QStringList files, QSize targetSize, CopyShell);

    QStringList m_files;
    QSize m_targetSize;
    PlayButton m_playButton{QStringLiteral(":/files/play_btn_gallery_layer.svg")};
};
