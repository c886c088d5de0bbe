#pragma once

#include "imagelayer.h"
#include "playbutton.h"

// A web link on the page, shown by a picture of the page with a play button that opens the link in
// the external browser. A new link (state 0) shows an awaiting picture while the page loads off
// screen, then takes the page's picture (state 2) or, when the page fails or does not finish within
// the time limit, a placeholder showing the address (state 1). Both end states are ready: a link
// is never left out of the undo history or the saved book for want of a picture. loadedThumbnail()
// is emitted when an end state is reached.
class LinkLayer : public ImageLayer
{
    Q_OBJECT

public:
    enum LinkState
    {
        Awaiting = 0,
        Failed = 1,
        Loaded = 2
    };

    static constexpr QSize defaultSize() { return QSize(576, 324); }

    // State 0 starts loading the page; state 2 (copies, project reading) keeps the blank picture
    // for the caller to fill and never loads anything; state 1 shows the placeholder.
    LinkLayer(QString url, QSize size, int state);
    LinkLayer(QString url, int state);
    ~LinkLayer() override;

    void paint(QPainter* painter) override;
    size_t appearanceKey() const override;
    bool isReady() const override { return m_state != Awaiting; }
    ImageLayer* createSameType(CopyPurpose purpose, QSize blankSize) const override;
    PlayButton* playButton() override { return &m_playButton; }

    QString url() const { return m_url; }
    int state() const { return m_state; }

    QRectF playButtonRect() const { return m_playButton.rectIn(rect()); }
    bool playButtonHit(int x, int y) const { return m_playButton.hit(rect(), x, y); }
    void setPressed(bool pressed) { m_playButton.setPressed(pressed); }
    void setShown(bool shown) { m_playButton.setShown(shown); }
    // The default rectangle at the origin, for a link that becomes ready off the canvas.
    void setDefaultRect() { setRect(QRectF(QPointF(0, 0), QSizeF(defaultSize()))); }

    // How long a page may take to load before the link gives up on it (30 s unless changed).
    static int pageLoadTimeLimit();
    static void setPageLoadTimeLimit(int milliseconds);

signals:
    void loadedThumbnail();

private:
    void pageGrabbed(QImage page);
    void showLoaded();
    void showFailed();

    QString m_url;
    int m_state;
    PlayButton m_playButton;
};
