#include "requestscrambler.h"

#include "buildsettings.h"

#include <QList>
#include <QRandomGenerator>

#include <charconv>
#include <cmath>

namespace {

// C's "%g" (six significant digits) as the "C" locale writes it, whatever the user's locale. Qt's own
// 'g' conversion rounds exact halves away from zero where C rounds them to even (12419.25 becomes
// 12419.3 instead of 12419.2).
QByteArray formatNumber(double value)
{
    char digits[32];
    const std::to_chars_result result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    return QByteArray(digits, static_cast<int>(result.ptr - digits));
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal number at the start of the piece, as C's strtod reads it in the "C" locale: leading
// white space, an optional sign, and as many characters as form a number. No number reads as 0.
double leadingNumber(const QByteArray& piece)
{
    const char* begin = piece.constData();
    const char* const end = begin + piece.size();
    while (begin != end && isCSpace(*begin))
        ++begin;
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    double value = 0;
    const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

// The low 8 bits of the integer part of `value`; the integer part may be far beyond any integer type.
char lowByteOfIntegerPart(double value)
{
    if (!std::isfinite(value))
        return 0;
    double low = std::fmod(std::trunc(value), 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<char>(static_cast<unsigned char>(low));
}

double readSetting(const char* text, bool* ok)
{
    return QByteArray(text).trimmed().toDouble(ok);
}

} // namespace

RequestScrambler::RequestScrambler(double multiplier, int drawBound, double offset, double divisor)
    : multiplier(multiplier), drawBound(drawBound), offset(offset), divisor(divisor)
{
}

RequestScrambler RequestScrambler::fromBuildSettings()
{
    bool multiplierRead = false;
    bool boundRead = false;
    bool offsetRead = false;
    bool divisorRead = false;
    const double multiplier = readSetting(PAGEMOOR_SCRAMBLE_MULTIPLIER, &multiplierRead);
    const int drawBound = QByteArray(PAGEMOOR_SCRAMBLE_DRAW_BOUND).trimmed().toInt(&boundRead);
    const double offset = readSetting(PAGEMOOR_SCRAMBLE_OFFSET, &offsetRead);
    const double divisor = readSetting(PAGEMOOR_SCRAMBLE_DIVISOR, &divisorRead);
    if (!multiplierRead || !boundRead || !offsetRead || !divisorRead)
        return RequestScrambler(0, 0, 0, 0);
    return RequestScrambler(multiplier, drawBound, offset, divisor);
}

bool RequestScrambler::isValid() const
{
    return std::isfinite(multiplier) && multiplier > 0 && drawBound >= 0 && std::isfinite(offset) && offset > 0 &&
           std::isfinite(divisor) && divisor > 0;
}

QByteArray RequestScrambler::scrambleText(const QByteArray& text) const
{
    if (!isValid())
        return QByteArray();

    QRandomGenerator* random = QRandomGenerator::global();
    const quint32 drawCount = static_cast<quint32>(drawBound) + 1;
    double draws = 0;
    for (int i = 0; i < 3; ++i)
        draws += random->bounded(drawCount);
    const double factor = (draws + offset) / divisor;

    QByteArray scrambled;
    for (const char c : text) {
        scrambled += formatNumber(static_cast<unsigned char>(c) * factor);
        scrambled += ' ';
    }
    scrambled += formatNumber(factor * multiplier);
    return scrambled;
}

QByteArray RequestScrambler::unscrambleText(const QByteArray& text) const
{
    if (!std::isfinite(multiplier) || !(multiplier > 0))
        return QByteArray();
    const QList<QByteArray> pieces = text.split(' ');
    if (pieces.size() < 2)
        return QByteArray();
    const double last = leadingNumber(pieces.last());
    const double factor = last / multiplier;
    if (!std::isfinite(factor) || !(factor > 0))
        return QByteArray();

    QByteArray plain;
    plain.reserve(pieces.size() - 1);
    for (int i = 0; i + 1 < pieces.size(); ++i)
        plain += lowByteOfIntegerPart(leadingNumber(pieces.at(i)) / factor + 0.5);
    return plain;
}
