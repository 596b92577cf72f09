#pragma once

#include <cstddef>

// The gate in front of the framework's JSON parser. It admits only strict JSON the parser
// reads safely: an object or array at the top, nothing but whitespace after it, nesting of at
// most maxJsonDepth, numbers of bounded length, and strings of at most maxJsonStringLength
// UTF-16 units that hold no raw control character and only the escapes JSON defines. The
// framework's parser recurses once per nesting level, accumulates integer digits in 64 bits
// and reads escapes and control characters JSON does not allow, so the text is checked
// before it gets there.
namespace inputChecks
{
// Strict JSON, or the framework's writer's dialect, which adds the escape "\a" for U+0007
// (states written by earlier versions hold it).
enum class JsonDialect { strict, framework };

// Documents nest four levels deep (bank, "samples", sample object, step array).
inline constexpr int maxJsonDepth = 16;

// The framework's number parser multiplies the integer part into a 64-bit value before it
// looks at a fraction or an exponent, and its double reader does the same with exponent
// digits in an int: longer digit runs overflow.
inline constexpr int maxJsonIntegerDigits = 18;
inline constexpr int maxJsonExponentDigits = 6;

// Longest string, in UTF-16 units (a character beyond U+FFFF counts two). Names are the only
// strings that grow, and this bound is what keeps the largest bank the readers can build, and
// so the plug-in's state, bounded (see PluginState.h).
inline constexpr int maxJsonStringLength = 1024;

// What the gate makes of a text: admitted, or the first thing it refused. Syntax JSON does
// not define (and a dialect's escape outside that dialect) is notJson; the rest are the limits.
enum class JsonVerdict { admitted, notJson, nestedTooDeep, numberTooLong, stringTooLong };

JsonVerdict checkJson (const char* text, std::size_t length, JsonDialect dialect) noexcept;
} // namespace inputChecks
