/*
 * Decides, in one forward pass that builds nothing, whether UTF-8 text is JSON the framework's
 * parser may be given. A JsonGate moves a cursor through the text, keeps a small state machine of
 * which token may come next, and keeps a stack recording whether each open bracket is an object or
 * an array, so commas and closes are checked against the innermost container. Limit breaches are
 * recorded in limitBroken, while plain syntax errors just return false, and verdict turns the
 * outcome into one JsonVerdict. checkJson builds a fresh gate per call, since a gate's cursor only
 * moves forward.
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
    // The text need not be zero-terminated; reads are checked against end.
    JsonGate (const char* text, std::size_t length, JsonDialect dialectToAdmit) noexcept
        : p (text), end (text + length), dialect (dialectToAdmit)
    {
    }

    // What the text broke first: any refusal not marked as a limit is a syntax error.
    JsonVerdict verdict() noexcept
    {
        if (admits())
            return JsonVerdict::admitted;

        return limitBroken != JsonVerdict::admitted ? limitBroken : JsonVerdict::notJson;
    }

private:
    // What the next token may be. valueOrClose and keyOrClose follow an opening bracket, so only
    // there may the container close at once. After a comma, a plain value or key is expected,
    // which refuses trailing commas such as [1,].
    enum class Expect { value, valueOrClose, key, keyOrClose, colon, commaOrClose };
    enum class Progress { more, done, refused };

    bool admits() noexcept
    {
        skipWhitespace();

        // The top level must be an object or an array; a bare scalar such as 42 is refused.
        if (p == end || (*p != '{' && *p != '['))
            return false;

        auto expect = Expect::value;

        for (;;)
        {
            skipWhitespace();

            // Running out of text before the outermost container closes is a syntax error.
            if (p == end)
                return false;

            switch (advance (expect))
            {
                case Progress::more:     break;
                // done means depth went back to zero; finished then refuses anything but
                // whitespace after it, as in {} {}.
                case Progress::done:     return finished();
                case Progress::refused:  return false;
            }
        }
    }

    // Takes the next token where `expect` allows it and sets what may follow.
    Progress advance (Expect& expect) noexcept
    {
        switch (expect)
        {
            case Expect::valueOrClose:
                return *p == ']' ? emptyContainer (expect) : value (expect);

            case Expect::value:
                return value (expect);

            case Expect::keyOrClose:
                return *p == '}' ? emptyContainer (expect) : key (expect);

            case Expect::key:
                return key (expect);

            case Expect::colon:
                if (*p != ':')
                    return Progress::refused;

                ++p;
                expect = Expect::value;
                return Progress::more;

            case Expect::commaOrClose:
                return commaOrClose (expect);
        }

        return Progress::refused;
    }

    // An empty object or array: its closing bracket is taken as any other close.
    static Progress emptyContainer (Expect& expect) noexcept
    {
        // The bracket is not consumed here: on the next turn commaOrClose takes it through close,
        // which also pops the stack.
        expect = Expect::commaOrClose;
        return Progress::more;
    }

    Progress value (Expect& expect) noexcept
    {
        const auto c = *p;

        if (c == '{' || c == '[')
        {
            // Checked before the push, so stack indexes stay below maxJsonDepth.
            if (depth >= maxJsonDepth)
            {
                refuse (JsonVerdict::nestedTooDeep);
                return Progress::refused;
            }

            stack[static_cast<std::size_t> (depth++)] = c;
            ++p;
            expect = c == '{' ? Expect::keyOrClose : Expect::valueOrClose;
            return Progress::more;
        }

        if (! scalar())
            return Progress::refused;

        expect = Expect::commaOrClose;
        return Progress::more;
    }

    Progress key (Expect& expect) noexcept
    {
        // Keys must be strings; string() is entered on the opening quote.
        if (*p != '"' || ! string())
            return Progress::refused;

        expect = Expect::colon;
        return Progress::more;
    }

    Progress commaOrClose (Expect& expect) noexcept
    {
        if (*p == ',')
        {
            ++p;
            // After a comma, the container's kind, read from the stack, decides between key and
            // value.
            expect = top() == '{' ? Expect::key : Expect::value;
            return Progress::more;
        }

        if (! close())
            return Progress::refused;

        return depth == 0 ? Progress::done : Progress::more;
    }


    bool refuse (JsonVerdict limit) noexcept
    {
        limitBroken = limit;
        return false;
    }

    // Returns 0 at depth 0, which matches neither bracket.
    char top() const noexcept { return depth > 0 ? stack[static_cast<std::size_t> (depth - 1)] : 0; }

    bool close() noexcept
    {
        // With nothing open, wanted is ']', but depth 0 refuses it anyway.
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

    // On a mismatch p stays put, so the next candidate word is tried from the same place; "nul"
    // fails all three.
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
                // 'a' is the framework writer's escape and is admitted only in that dialect; 'u'
                // is handled by string().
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

            // Raw control bytes below 0x20 are refused; inside a string they must be escaped.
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

            // Continuation bytes (10xxxxxx) add nothing, so a character counts once, at its lead
            // byte. Examples: é (C3 A9) counts 1, a character with a lead byte of F0 or above
            // counts 2, and an escape counts 1 through its backslash, because its letter and hex
            // digits were consumed above.
            if ((c & 0xc0) != 0x80)
                units += c >= 0xf0 ? 2 : 1;

            if (units > maxJsonStringLength)
                return refuse (JsonVerdict::stringTooLong);
        }

        // End of text before the closing quote.
        return false;
    }

    // Returns the number of digits taken, or -1 as soon as there are more than `limit`, stopping
    // there without reading the rest.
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

        // A leading zero stands alone: in 012 the number ends after the 0, and commaOrClose then
        // refuses the 1.
        if (*p == '0')
        {
            ++p;
        }
        else if (digits (maxJsonIntegerDigits) < 0)
        {
            // Example: 19 integer digits exceed maxJsonIntegerDigits of 18 and report
            // numberTooLong.
            return refuse (JsonVerdict::numberTooLong);
        }

        if (p != end && *p == '.')
        {
            ++p;

            if (p == end || ! isDigit (*p))
                return false;

            // Fraction digits are not limited; only the integer part and the exponent are.
            while (p != end && isDigit (*p))
                ++p;
        }

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;

            if (p != end && (*p == '+' || *p == '-'))
                ++p;

            const auto exponentDigits = digits (maxJsonExponentDigits);

            if (exponentDigits < 0)
                return refuse (JsonVerdict::numberTooLong);

            // An exponent needs at least one digit, so 1e and 1e+ are syntax errors.
            if (exponentDigits == 0)
                return false;
        }

        return true;
    }

    // p is the cursor; depth counts open brackets and indexes the next free stack entry;
    // limitBroken stays admitted until a limit is broken.
    const char* p;
    const char* const end;
    const JsonDialect dialect;
    std::array<char, maxJsonDepth> stack {};
    int depth = 0;
    JsonVerdict limitBroken = JsonVerdict::admitted;
};
} // namespace

JsonVerdict checkJson (const char* text, std::size_t length, JsonDialect dialect) noexcept
{
    return JsonGate (text, length, dialect).verdict();
}
} // namespace inputChecks
