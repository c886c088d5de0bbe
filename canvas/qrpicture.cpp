/*
 * Makes framed QR pictures from text, reads QR codes back, and turns entered text or HTML into a
 * web address or plain text. A fresh code is run through the reader before it is framed, so a code
 * that does not give back exactly the same text yields a null picture. An unacceptable address
 * yields an empty string.
 */
#include "qrpicture.h"

#include "richtextsanitizer.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>
#include <qzxing/QZXing.h>

namespace QrPicture {

QImage framed(const QString& text)
{
    const QImage code = QZXing::encodeData(text, QZXing::EncoderFormat_QR_CODE, QSize(codeSize, codeSize),
                                           QZXing::EncodeErrorCorrectionLevel_L, false, false);
    if (code.isNull() || decode(code) != text)
        return QImage();

    // The frame is larger than the code: a code 100 pixels wide gets a frame 122 wide, which
    // leaves 11 on each side.
    const int frameWidth = int(code.width() * 1.223);
    const int frameHeight = int(code.height() * 1.57);
    QImage frame(frameWidth, frameHeight, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(QStringLiteral(":/files/frameQR.svg")).render(&painter, QRectF(frame.rect()));
    painter.drawImage(QPoint((frameWidth - code.width()) / 2, int(frameHeight * 0.3)), code);
    painter.end();
    return frame;
}

QString decode(const QImage& picture)
{
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    decoder.setTryHarder(true);
    return decoder.decodeImage(picture);
}

} // namespace QrPicture

QString plainTextOfHtml(const QString& html)
{
    // A plain QTextDocument reads any local file a picture in the html names, /dev/zero included.
    return RichTextSanitizer::plainText(html);
}

QString webLinkAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(QRegularExpression(QStringLiteral("\\s"))))
        return QString();
    QString candidate = trimmed;
    // A scheme is letters, digits, "+", "-", "." before the first ":" and followed by "//" for the web
    // schemes; "example.org:8080/x" has none.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
    // A digit after the colon is taken for a port, so host:8080 gets the prefix, while mailto:name
    // keeps its own scheme and is refused below.
    if (!scheme.match(candidate).hasMatch())
        candidate.prepend(QStringLiteral("http://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return QString();
    const QString s = url.scheme().toLower();
    if ((s != QLatin1String("http") && s != QLatin1String("https")) || url.host().isEmpty())
        return QString();
    // The trimmed text goes back as typed, with at most the prefix added; the parsed URL serves
    // only for the checks.
    return candidate;
}
