/*
 * Drives a link from its awaiting picture to one of two end states. The constructor either enters
 * an end state at once or hands the address to a page grabber, whose result comes back through
 * pageGrabbed(). Both routes end in showLoaded() or showFailed(), which set the state, the
 * button's picture and the finished flag before announcing the change.
 */
#include "linklayer.h"

#include "layersprite.h"
#include "pagegrabber.h"

#include <QFont>
#include <QPainter>

namespace {

// Getter and setter share this one value through the reference. It is read when a grabber is
// created, so a change affects only links made later.
int& timeLimit()
{
    static int milliseconds = 30000;
    return milliseconds;
}

// The address in a band along the bottom of the picture, shortened in the middle when too long.
void drawAddress(QImage& picture, const QString& url)
{
    if (picture.isNull() || url.isEmpty())
        return;
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font;
    // A picture 324 pixels high gets 16-pixel text; below 200 the minimum of 10 applies.
    font.setPixelSize(qMax(10, picture.height() / 20));
    painter.setFont(font);
    painter.setPen(QColor(0x73, 0x73, 0x73));
    const int margin = qMax(4, picture.width() / 40);
    const QRect band(margin, picture.height() * 7 / 8, picture.width() - 2 * margin, picture.height() / 8);
    const QString text = painter.fontMetrics().elidedText(url, Qt::ElideMiddle, band.width());
    painter.drawText(band, Qt::AlignCenter, text);
}

} // namespace

int LinkLayer::pageLoadTimeLimit()
{
    return timeLimit();
}

void LinkLayer::setPageLoadTimeLimit(int milliseconds)
{
    timeLimit() = milliseconds;
}

LinkLayer::LinkLayer(QString url, int state) : LinkLayer(url, defaultSize(), state) {}

LinkLayer::LinkLayer(QString url, QSize size, int state) : ImageLayer(size, nullptr), m_url(url), m_state(state)
{
    setType(ImageLayerLink);
    m_playButton.setShown(false);
    // An end state is reached inside the constructor, before a caller can connect to
    // loadedThumbnail(); such callers have to ask isReady() instead.
    if (state == Loaded) {
        showLoaded();
    } else if (state == Failed) {
        showFailed();
    } else {
        // Any value other than Loaded or Failed counts as Awaiting, so pageGrabbed() will accept
        // the result.
        m_state = Awaiting;
        image().fill(Qt::white);
        LayerSprite::drawCentred(image(), QStringLiteral(":/files/sprite_await.svg"));
        // The grabber reports to this layer; a layer deleted first abandons it, which discards the view.
        auto* grabber = new PageGrabber(m_url, pageLoadTimeLimit());
        connect(grabber, &PageGrabber::finished, this, &LinkLayer::pageGrabbed);
        connect(this, &QObject::destroyed, grabber, &PageGrabber::abandon);
        grabber->start();
    }
}

LinkLayer::~LinkLayer() = default;

void LinkLayer::paint(QPainter* painter)
{
    ImageLayer::paint(painter);
    m_playButton.paint(painter, rect());
}

size_t LinkLayer::appearanceKey() const
{
    size_t key = ImageLayer::appearanceKey();
    combineKey(key, m_playButton.appearanceKey());
    return key;
}

ImageLayer* LinkLayer::createSameType(CopyPurpose, QSize) const
{
    // Passing Loaded keeps the copy from loading the page again, even when this link is still
    // awaiting or has failed.
    return new LinkLayer(m_url, imageSize(), Loaded);
}

void LinkLayer::pageGrabbed(QImage page)
{
    // The first result decides: once an end state is reached, a later one must not replace the
    // picture.
    if (m_state != Awaiting)
        return;
    if (page.isNull()) {
        showFailed();
        return;
    }
    // The picture keeps the page's size; the rectangle is unchanged, so it is drawn scaled.
    image() = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    showLoaded();
}

void LinkLayer::showLoaded()
{
    m_state = Loaded;
    m_playButton.setPicture(QStringLiteral(":/files/play_btn_link_layer.svg"));
    m_playButton.setScale(1.0);
    m_playButton.setShown(true);
    setFinished(true);
    announceAppearance();
    emit loadedThumbnail();
}

void LinkLayer::showFailed()
{
    m_state = Failed;
    m_playButton.setPicture(QStringLiteral(":/files/btn_reset_image.svg"));
    m_playButton.setScale(1.0);
    m_playButton.setShown(true);
    setFinished(true);
    // The fill wipes the awaiting sprite. The error sprite sits an eighth of the height higher,
    // 40.5 pixels of 324, because the address takes the bottom eighth.
    QImage& picture = image();
    picture.fill(Qt::white);
    LayerSprite::drawCentred(picture, QStringLiteral(":/files/sprite_error.svg"), -picture.height() / 8.0);
    drawAddress(picture, m_url);
    announceAppearance();
    emit loadedThumbnail();
}
