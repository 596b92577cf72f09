/*
 * Checks text as strict JSON before any parser sees it, and reports why it was refused. checkJson
 * runs one JsonGate over the bytes: an object or array at the top, no trailing commas, only
 * whitespace after the close. Breaking the bracket depth, string length or number length limit
 * goes through refuse() and is reported as that limit; every other refusal is notJson. admitsJson
 * reduces the verdict to yes or no.
 */
#include "JsonGate.h"

#include "InputChecks.h"

#include <array>

namespace inputChecks
{
namespace
{
// One pass over the text, with a stack of the open brackets.
class JsonGate
{
public:
    JsonGate (const char* text, std::size_t length, JsonDialect dialectToAdmit) noexcept
        : p (text), end (text + length), dialect (dialectToAdmit)
    {
    }

    // What the text broke first: any refusal not marked as a limit is a syntax error.
    JsonVerdict verdict() noexcept
    {
        if (admits())
            return JsonVerdict::admitted;

        // The first refusal ends the pass, so at most one limit is recorded. Nesting deeper than
        // maxJsonDepth gives nestedTooDeep, even if a later string would also be too long.
        return limitBroken != JsonVerdict::admitted ? limitBroken : JsonVerdict::notJson;
    }

private:
    bool admits() noexcept
    {
        skipWhitespace();

        if (p == end || (*p != '{' && *p != '['))
            return false;

        auto expect = Expect::value;

        for (;;)
        {
            skipWhitespace();

            if (p == end)
                return false;

            const auto c = *p;

            switch (expect)
            {
                case Expect::valueOrClose:
                    if (c == ']')
                    {
                        expect = Expect::commaOrClose; // an empty array closes there
                        continue;
                    }
                    [[fallthrough]];

                case Expect::value:
                    if (c == '{' || c == '[')
                    {
                        // depth is checked before the push, so the stack never overflows.
                        if (depth >= maxJsonDepth)
                            return refuse (JsonVerdict::nestedTooDeep);

                        stack[static_cast<std::size_t> (depth++)] = c;
                        ++p;
                        expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
                        break;
                    }

                    if (! scalar())
                        return false;

                    expect = Expect::commaOrClose;
                    break;

                case Expect::keyOrClose:
                    if (c == '}')
                    {
                        expect = Expect::commaOrClose; // an empty object closes there
                        continue;
                    }
                    [[fallthrough]];

                case Expect::key:
                    if (c != '"' || ! string())
                        return false;

                    expect = Expect::colon;
                    break;

                case Expect::colon:
                    if (c != ':')
                        return false;

                    ++p;
                    expect = Expect::value;
                    break;

                case Expect::commaOrClose:
                    if (c == ',')
                    {
                        ++p;
                        expect = top() == '{' ? Expect::key : Expect::value;
                        break;
                    }

                    if (! close())
                        return false;

                    if (depth == 0)
                        return finished();

                    break;
            }
        }
    }

    enum class Expect { value, valueOrClose, key, keyOrClose, colon, commaOrClose };

    // Records which limit broke and returns false, so callers can return its result directly.
    bool refuse (JsonVerdict limit) noexcept
    {
        limitBroken = limit;
        return false;
    }

    char top() const noexcept { return depth > 0 ? stack[static_cast<std::size_t> (depth - 1)] : 0; }

    bool close() noexcept
    {
        const auto wanted = top() == '{' ? '}' : ']';

        if (depth == 0 || *p != wanted)
            return false;

        --depth;
        ++p;
        return true;
    }

    bool finished() noexcept
    {
        skipWhitespace();
        return p == end;
    }

    void skipWhitespace() noexcept
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool scalar() noexcept
    {
        const auto c = *p;

        if (c == '"')
            return string();

        if (c == '-' || isDigit (c))
            return number();

        return literal ("true") || literal ("false") || literal ("null");
    }

    bool literal (const char* word) noexcept
    {
        auto q = p;

        for (; *word != 0; ++word, ++q)
            if (q == end || *q != *word)
                return false;

        p = q;
        return true;
    }

    bool isEscapeLetter (char c) const noexcept
    {
        switch (c)
        {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                return true;
            case 'a':
                return dialect == JsonDialect::framework;
            default:
                return false;
        }
    }

    // Counts the string's length in UTF-16 units as the framework's String will hold it: a
    // four-byte UTF-8 sequence is two units, every other character or escape one.
    bool string() noexcept
    {
        ++p;   // opening quote
        int units = 0;

        while (p != end)
        {
            const auto c = static_cast<unsigned char> (*p++);

            if (c == '"')
                return true;

            if (c < 0x20)
                return false;

            if (c == '\\')
            {
                if (p == end)
                    return false;

                const auto letter = *p++;

                if (letter == 'u')
                {
                    for (int i = 0; i < 4; ++i)
                        if (p == end || ! isHexDigit (*p++))
                            return false;
                }
                else if (! isEscapeLetter (letter))
                {
                    return false;
                }
            }

            // Only lead bytes count; a byte of 0xF0 or above counts two, matching a UTF-16
            // surrogate pair.
            if ((c & 0xc0) != 0x80)
                units += c >= 0xf0 ? 2 : 1;

            // Reported as a limit, whereas a raw control byte, a bad escape or an unclosed string
            // is a syntax error.
            if (units > maxJsonStringLength)
                return refuse (JsonVerdict::stringTooLong);
        }

        return false;
    }

    int digits (int limit) noexcept
    {
        int count = 0;

        while (p != end && isDigit (*p))
        {
            ++p;

            if (++count > limit)
                return -1;
        }

        return count;
    }

    bool number() noexcept
    {
        if (*p == '-')
            ++p;

        if (p == end || ! isDigit (*p))
            return false;

        // A leading 0 consumes one digit and never meets the integer digit limit.
        if (*p == '0')
        {
            ++p;
        }
        else if (digits (maxJsonIntegerDigits) < 0)
        {
            return refuse (JsonVerdict::numberTooLong);
        }

        if (p != end && *p == '.')
        {
            ++p;

            if (p == end || ! isDigit (*p))
                return false;

            while (p != end && isDigit (*p))
                ++p;
        }

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;

            if (p != end && (*p == '+' || *p == '-'))
                ++p;

            // Too many exponent digits break a limit; no digits at all, as in 1e or 1e+, is a
            // syntax error.
            const auto exponentDigits = digits (maxJsonExponentDigits);

            if (exponentDigits < 0)
                return refuse (JsonVerdict::numberTooLong);

            if (exponentDigits == 0)
                return false;
        }

        return true;
    }

    const char* p;
    const char* const end;
    const JsonDialect dialect;
    std::array<char, maxJsonDepth> stack {};
    int depth = 0;
    // admitted here means that no limit has been broken yet.
    JsonVerdict limitBroken = JsonVerdict::admitted;
};
} // namespace

JsonVerdict checkJson (const char* text, std::size_t length, JsonDialect dialect) noexcept
{
    return JsonGate (text, length, dialect).verdict();
}

// True only when no syntax rule and no limit was broken.
bool admitsJson (const char* text, std::size_t length, JsonDialect dialect) noexcept
{
    return checkJson (text, length, dialect) == JsonVerdict::admitted;
}
} // namespace inputChecks
