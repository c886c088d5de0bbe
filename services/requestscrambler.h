#pragma once

#include <QByteArray>

// Hides a text's bytes behind a random positive factor f: every byte b becomes the number b * f, and
// f * multiplier closes the line. The update service scrambles its reply the same way. The factor is
// the sum of three whole-number draws from 0 to drawBound, plus offset, divided by divisor.
// Numbers are written as C's "%g" writes them and read as strtod reads decimal numbers, both as in the
// "C" locale whatever the user's locale.
class RequestScrambler
{
public:
    RequestScrambler(double multiplier, int drawBound, double offset, double divisor);

    // The scrambler configured for this build; not valid when the build supplies no constants.
    static RequestScrambler fromBuildSettings();

    // Every factor it can draw is a positive number and the multiplier is positive.
    bool isValid() const;

    // Draws a new factor on every call; empty when the scrambler is not valid.
    QByteArray scrambleText(const QByteArray& text) const;

    // Never fails: unreadable numbers read as 0. Empty for a text without a blank, or when the last
    // number is not a positive finite number.
    QByteArray unscrambleText(const QByteArray& text) const;

private:
    double multiplier;
    int drawBound;
    double offset;
    double divisor;
};
