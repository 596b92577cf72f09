/*
 * Implements the shared input checks: a byte-by-byte UTF-8 validator, a var-to-int conversion that
 * clamps instead of overflowing, and a strict grammar for decimal numbers. Every conversion path
 * ends in saturate, so no input can produce an out-of-range int.
 */
#include "InputChecks.h"

#include <climits>
#include <cmath>

namespace inputChecks
{
namespace
{
int saturate (juce::int64 value) noexcept
{
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int> (value));
}

// String::getIntValue, but saturating where the framework's version wraps around.
int leadingInteger (const juce::String& text) noexcept
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *s == '-';

    if (negative)
        ++s;

    juce::int64 magnitude = 0;

    // Growth stops once the magnitude passes INT_MAX, so later digits are still consumed without
    // overflowing the 64-bit value; "-2147483648" reaches exactly INT_MIN, and "99999999999" stops
    // at 9999999999 and saturates to INT_MAX.
    for (auto c = *s; isDigit (c); c = *++s)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + static_cast<juce::int64> (c - '0');

    return saturate (negative ? -magnitude : magnitude);
}
} // namespace

bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;

    // Consumes the next byte only when it lies in [low, high]; running out of data counts as
    // malformed.
    const auto continuation = [&] (unsigned char low, unsigned char high) {
        if (i >= size || bytes[i] < low || bytes[i] > high)
            return false;

        ++i;
        return true;
    };

    while (i < size)
    {
        const auto lead = bytes[i++];

        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        bool ok = false;

        // The narrowed second-byte ranges reject overlong forms (after 0xe0 and 0xf0), surrogates
        // (after 0xed) and code points above U+10FFFF (after 0xf4); leads 0x80–0xc1 and 0xf5–0xff
        // leave ok false.
        if (lead >= 0xc2 && lead <= 0xdf)
            ok = continuation (0x80, 0xbf);
        else if (lead == 0xe0)
            ok = continuation (0xa0, 0xbf) && continuation (0x80, 0xbf);
        else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef)
            ok = continuation (0x80, 0xbf) && continuation (0x80, 0xbf);
        else if (lead == 0xed)
            ok = continuation (0x80, 0x9f) && continuation (0x80, 0xbf);
        else if (lead == 0xf0)
            ok = continuation (0x90, 0xbf) && continuation (0x80, 0xbf) && continuation (0x80, 0xbf);
        else if (lead >= 0xf1 && lead <= 0xf3)
            ok = continuation (0x80, 0xbf) && continuation (0x80, 0xbf) && continuation (0x80, 0xbf);
        else if (lead == 0xf4)
            ok = continuation (0x80, 0x8f) && continuation (0x80, 0xbf) && continuation (0x80, 0xbf);

        if (! ok)
            return false;
    }

    return true;
}

int toInt (const juce::var& value) noexcept
{
    if (value.isInt64())
        return saturate (static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return 0;

        // INT_MAX and INT_MIN are exact as doubles, so these comparisons clamp before the cast can
        // overflow.
        if (number >= static_cast<double> (INT_MAX))
            return INT_MAX;

        if (number <= static_cast<double> (INT_MIN))
            return INT_MIN;

        return static_cast<int> (number);
    }

    if (value.isString())
        return leadingInteger (value.toString());

    return static_cast<int> (value);
}

bool isPlainNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64)
        return false;

    auto s = text.getCharPointer();

    if (*s == '-')
        ++s;

    int mantissaDigits = 0;

    while (isDigit (*s))
    {
        ++s;
        ++mantissaDigits;
    }

    if (*s == '.')
        for (++s; isDigit (*s); ++s)
            ++mantissaDigits;

    // A lone "-" or "." has no digits and is refused, while ".5" and "5." pass.
    if (mantissaDigits == 0)
        return false;

    if (*s == 'e' || *s == 'E')
    {
        ++s;

        if (*s == '+' || *s == '-')
            ++s;

        int exponentDigits = 0;

        for (; isDigit (*s); ++s)
            ++exponentDigits;

        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    // Trailing text such as "1e5x" or " 1" fails here; "nan" and "inf" already fail for lack of
    // digits.
    return s.isEmpty();
}
} // namespace inputChecks
