#pragma once

#include <QImage>
#include <QString>

// The framed QR-code picture of a text, as the canvas inserts it.
namespace QrPicture {

constexpr int codeSize = 240;

// The frame picture (":/files/frameQR.svg", 293 x 376 for the 240-pixel code) with the black-on-white
// code of `text` drawn at (26, 112); transparent around the frame. Null when the code cannot hold the
// text: the encoder gives nothing, or what it gives does not decode back to the text.
QImage framed(const QString& text);

// The text a picture's QR code holds; empty when none is found.
QString decode(const QImage& picture);

} // namespace QrPicture

// What the canvas makes of the rich text its entry windows send: the plain text of the HTML.
QString plainTextOfHtml(const QString& html);

// The address a typed link stands for: http or https with a host. A text without a scheme gets
// "http://" first, as a browser's address bar does. Empty for anything else (other schemes, spaces).
QString webLinkAddress(const QString& text);
