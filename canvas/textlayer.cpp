/*
 * Shows a rendered picture of rich text while its shown flag is set, and keeps the HTML it came
 * from. rescaleFontSizes() rewrites the font sizes in that HTML only; the picture stays as it is.
 */
#include "textlayer.h"

#include <QTextStream>

#include <cmath>

TextLayer::TextLayer(QString html, QSize size) : ImageLayer(size, nullptr), m_html(html)
{
    setType(ImageLayerText);
}

void TextLayer::paint(QPainter* painter)
{
    if (m_shown)
        ImageLayer::paint(painter);
}

size_t TextLayer::appearanceKey() const
{
    // A hidden layer has the fixed key 0, so its key does not follow changes to the picture.
    return m_shown ? ImageLayer::appearanceKey() : 0;
}

ImageLayer* TextLayer::createSameType(CopyPurpose, QSize) const
{
    return new TextLayer(m_html, imageSize());
}

void TextLayer::rescaleFontSizes(QSize from, QSize to)
{
    // A zero source width has no meaningful ratio; the sizes stay as written.
    if (from.width() == 0)
        return;
    static const QString key = QStringLiteral("font-size:");

    QString result;
    QString text = m_html;
    QTextStream lines(&text, QIODevice::ReadOnly);
    while (!lines.atEnd()) {
        QString line = lines.readLine();
        int at = line.indexOf(key);
        while (at >= 0) {
            const int valueStart = at + key.size();
            int valueEnd = line.indexOf(QLatin1Char(';'), valueStart);
            if (valueEnd < 0)
                valueEnd = line.size();
            const QString value = line.mid(valueStart, valueEnd - valueStart);
            // The last two characters are taken as the unit: "25px" leaves "25", which from width
            // 512 to 256 gives 12.5, written as 12.
            const int numberLength = qMax(0, value.size() - 2);
            const double size = std::trunc(value.left(numberLength).toDouble() / from.width() * to.width());
            // A value beyond any integer (from a damaged file) is written as it was.
            const QString scaled = std::abs(size) < 1e15 ? QString::number(qint64(size)) : value.left(numberLength);
            line.replace(valueStart, numberLength, scaled);
            // Searching on from behind the new number keeps a value from being scaled twice.
            at = line.indexOf(key, valueStart + scaled.size());
        }
        result += line;
    }
    m_html = result;
}
