#pragma once

#include <QByteArray>

// Turns the updater's request text into a line of decimal numbers the update service can read back:
// the text plus one blank is cut into blocks, and each block's little-endian value (its bytes taken
// as signed) is raised to the public exponent modulo the public modulus. Modulus and exponent are
// shared with the service; fromBuildSettings() takes them from the build's configuration.
class RequestEncoding
{
public:
    RequestEncoding(qint64 modulus, qint64 exponent);

    // The encoding configured for this build; not valid when the build supplies no modulus.
    static RequestEncoding fromBuildSettings();

    // A modulus of 1 or more is needed to encode anything.
    bool isValid() const;

    // The decimal numbers of all blocks separated by single blanks; empty when the encoding is not valid
    // or the block length lies outside 1 ... 8 (a longer block does not fit a 64-bit value).
    QByteArray encodeRequest(const QByteArray& text, int blockLength) const;

private:
    qint64 modulus;
    qint64 exponent;
};
