/*
 * Parses two build macros into a modulus and an exponent and turns text into decimal numbers by
 * modular exponentiation. Settings that do not parse yield modulus 0, which isValid rejects, so
 * encodeRequest then answers with an empty array.
 */
#include "requestencoding.h"

#include "bigint.h"
#include "buildsettings.h"

RequestEncoding::RequestEncoding(qint64 modulus, qint64 exponent) : modulus(modulus), exponent(exponent) {}

RequestEncoding RequestEncoding::fromBuildSettings()
{
    bool modulusRead = false;
    bool exponentRead = false;
    const qint64 modulus = QByteArray(PAGEMOOR_REQUEST_MODULUS).trimmed().toLongLong(&modulusRead);
    const qint64 exponent = QByteArray(PAGEMOOR_REQUEST_EXPONENT).trimmed().toLongLong(&exponentRead);
    if (!modulusRead || !exponentRead)
        return RequestEncoding(0, 0);
    return RequestEncoding(modulus, exponent);
}

bool RequestEncoding::isValid() const
{
    return modulus > 0;
}

QByteArray RequestEncoding::encodeRequest(const QByteArray& text, int blockLength) const
{
    if (!isValid() || blockLength < 1 || blockLength > 8)
        return QByteArray();

    const QByteArray padded = text + ' ';
    const BigInt power(exponent);
    const BigInt divisor(modulus);
    QByteArray encoded;
    for (int start = 0; start < padded.size(); start += blockLength) {
        // Summed in unsigned arithmetic: eight bytes of 0x80 and above leave the signed 64-bit range,
        // and the value then wraps as a 64-bit sum does instead of being undefined.
        quint64 sum = 0;
        quint64 weight = 1;
        // The last block may be shorter than blockLength. With text "ab" and blockLength 2, the
        // padded text gives "ab", 97 + 98 * 256 = 25185, and then the blank alone, 32.
        for (int k = 0; k < blockLength && start + k < padded.size(); ++k) {
            const qint64 byte = static_cast<qint8>(padded.at(start + k));
            sum += static_cast<quint64>(byte) * weight;
            weight <<= 8;
        }
        BigInt block(static_cast<qint64>(sum));
        block.powm(power, divisor);
        encoded += QByteArray::fromStdString(block.getString(10));
        encoded += ' ';
    }
    // The padding keeps the input from being empty, so at least one number was written and the
    // byte dropped here is its trailing blank.
    encoded.chop(1);
    return encoded;
}
