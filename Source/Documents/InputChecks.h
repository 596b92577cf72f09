#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Checks and conversions that every reader of untrusted text shares: digits, UTF-8 and the
// integer conversions that saturate where the framework's would overflow.
namespace inputChecks
{
// For characters of a String and for the bytes of raw text alike: a byte is compared as a byte,
// never widened to a character, whose type is signed on some systems and unsigned on others.
constexpr bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

constexpr bool isHexDigit (juce::juce_wchar c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool isHexDigit (char c) noexcept
{
    return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF) without zero bytes. The framework sizes a new String by decoding and then
// copies the raw bytes, so malformed input would overrun the copy.
bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept;

// var::toInt without undefined behaviour: numbers beyond the 32-bit range saturate to
// INT_MIN / INT_MAX, NaN gives 0, fractions truncate toward zero, and a string gives its
// leading integer (saturated as well). Other values convert as var::toInt does.
int toInt (const juce::var& value) noexcept;

// A decimal number as the framework writes a parameter value: an optional minus, digits with
// an optional fraction, an optional exponent of at most four digits, 64 characters at most.
// The framework's double reader overflows on very long exponents and reads "nan" and "inf".
bool isPlainNumber (const juce::String& text);
} // namespace inputChecks
