/*
 * Converts an InstrumentBank's samples and ornaments to and from JSON text: whole banks, single
 * samples, ornament files, clipboard ornaments, and a state text that also carries ornament 0.
 * Text from files goes through textFromUtf8, and all text to be read goes through parse. parse
 * runs JsonGate over the UTF-8 before the framework parser sees it, so the parser only gets strict
 * JSON with bounded numbers, strings and depth. Readers check the "type" tag with hasType, then
 * copy fields into fixed slots, using defaults where fields are absent or short. Writers build
 * DynamicObjects and pass the text through withStandardEscapes, so "\a" never reaches output.
 */
#include "InstrumentDocuments.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace documents
{
namespace
{
// Documents nest four levels deep (bank, "samples", sample object, step array).
constexpr int maxNestingDepth = 16;

// The framework's number parser multiplies the integer part into a 64-bit value before it
// looks at a fraction or an exponent, and its double reader does the same with exponent
// digits in an int: longer digit runs overflow.
constexpr int maxIntegerDigits = 18;
constexpr int maxExponentDigits = 6;

// A single pass over the text that admits only strict JSON the framework can parse safely:
// an object or array at the top, nothing but whitespace after it, numbers of bounded length,
// bounded nesting, and strings of at most maxStringLength UTF-16 units that hold no raw
// control character and only the escapes JSON defines. The framework's own dialect adds "\a"
// for U+0007, which states written by earlier versions may hold.
class JsonGate
{
public:
    // Reads only [text, text + length) and never past end, so text needs no terminator; dialect
    // only decides whether the "\a" escape is accepted.
    JsonGate (const char* text, std::size_t length, JsonDialect dialectToAdmit) noexcept
        : p (text), end (text + length), dialect (dialectToAdmit)
    {
    }

    // One pass of a state machine. expect names what may come next, and the bracket stack tells a
    // comma inside an object (a key follows) from one inside an array (a value follows). Any
    // character the state does not allow is refused, as is the text ending before the outermost
    // bracket closes. Example: [1,{"a":2}] pushes '[', reads 1, a comma, pushes '{', then key "a",
    // a colon and 2; it closes '}' and ']' and reaches depth 0 and finished().
    bool admits() noexcept
    {
        skipWhitespace();

        // A bare scalar at the top, such as 42 or "x", is refused here.
        if (p == end || (*p != '{' && *p != '['))
            return false;

        // p still sits on the opening bracket, so the first iteration pushes it as a value.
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
                    // The ']' is not consumed here: continue rereads it under commaOrClose, where
                    // close() pops the stack.
                    if (c == ']')
                    {
                        expect = Expect::commaOrClose; // an empty array closes there
                        continue;
                    }
                    [[fallthrough]];

                case Expect::value:
                    if (c == '{' || c == '[')
                    {
                        // Checked before the push, so depth never exceeds the stack's size and the
                        // seventeenth open bracket is refused.
                        if (depth >= maxNestingDepth)
                            return false;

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
                    // After a comma inside an object the state is key, not keyOrClose, so a
                    // trailing comma as in {"a":1,} is refused.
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
                        // A comma inside an array leads to value, not valueOrClose, so [1,] is
                        // refused as well.
                        expect = top() == '{' ? Expect::key : Expect::value;
                        break;
                    }

                    // close() consumes only the bracket that matches the innermost open one; '}'
                    // while '[' is on top is refused.
                    if (! close())
                        return false;

                    // Once the outermost bracket closes, only whitespace may follow: "[1] x" is
                    // refused.
                    if (depth == 0)
                        return finished();

                    break;
            }
        }
    }

private:
    enum class Expect { value, valueOrClose, key, keyOrClose, colon, commaOrClose };

    char top() const noexcept { return depth > 0 ? stack[static_cast<std::size_t> (depth - 1)] : 0; }

    bool close() noexcept
    {
        // With nothing open, top() gives 0 and wanted becomes ']', but the depth == 0 test refuses
        // first.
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

    static bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    static bool isHexDigit (char c) noexcept
    {
        return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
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

    // Compares word against the text from p and moves p only on a full match, so a failed try at
    // "true" leaves p in place for "false" and "null". Text like "truex" matches "true", then
    // fails on 'x' in the next state.
    bool literal (const char* word) noexcept
    {
        auto q = p;

        for (; *word != 0; ++word, ++q)
            if (q == end || *q != *word)
                return false;

        p = q;
        return true;
    }

    // 'a' is accepted only in the framework dialect, for that dialect's U+0007 escape.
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
            // Each byte is read once. An escape's letter is consumed in the branch below, so in
            // "a\"b" the escaped quote does not end the string.
            const auto c = static_cast<unsigned char> (*p++);

            if (c == '"')
                return true;

            // Raw bytes below 0x20, tabs and newlines included, are refused inside strings.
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

            // Only lead bytes count; continuation bytes 0x80 to 0xBF add nothing. Example: "é" (C3
            // A9) counts 1, F0 9F 98 80 counts 2, and the escape \n counts 1, for its backslash.
            if ((c & 0xc0) != 0x80)
                units += c >= 0xf0 ? 2 : 1;

            if (units > maxStringLength)
                return false;
        }

        // The text ended inside a string.
        return false;
    }

    // Consumes a run of digits and returns its length: 0 when there are none, or -1 as soon as the
    // run passes limit. p is then left mid-run, since the caller refuses anyway.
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

    // JSON's number grammar: an optional minus, then either a single 0 or a run of at most 18
    // digits starting with a nonzero digit. An optional fraction of any length and an optional
    // exponent of 1 to 6 digits may follow. Example: -0.5e+12 passes, and 1e and 1.e3 are refused.
    // In 01 the number stops after the 0, and the next state refuses the 1.
    bool number() noexcept
    {
        if (*p == '-')
            ++p;

        if (p == end || ! isDigit (*p))
            return false;

        // A leading zero takes no further integer digits, so the length limit never applies to it.
        if (*p == '0')
        {
            ++p;
        }
        else if (digits (maxIntegerDigits) < 0)
        {
            return false;
        }

        if (p != end && *p == '.')
        {
            ++p;

            if (p == end || ! isDigit (*p))
                return false;

            // Fraction digits are not counted or bounded.
            while (p != end && isDigit (*p))
                ++p;
        }

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            ++p;

            if (p != end && (*p == '+' || *p == '-'))
                ++p;

            if (digits (maxExponentDigits) <= 0)
                return false;
        }

        return true;
    }

    const char* p;
    const char* const end;
    const JsonDialect dialect;
    std::array<char, maxNestingDepth> stack {};
    int depth = 0;
};

// Clamps to the int range: 3000000000 becomes INT_MAX and -3000000000 becomes INT_MIN.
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

    // Digits stop at the first non-digit. Once magnitude passes INT_MAX it stops growing, so it
    // stays below INT_MAX * 10 + 10 and cannot overflow int64; saturate then clamps. Example: "
    // -12ab" gives -12, "99999999999" gives INT_MAX, "-2147483648" gives INT_MIN, and "x" gives 0.
    for (auto c = *s; c >= '0' && c <= '9'; c = *++s)
        if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + static_cast<juce::int64> (c - '0');

    return saturate (negative ? -magnitude : magnitude);
}

// No range check: every caller in this file first validates the slot or passes it through
// bank::clampIndex.
std::size_t index (int value) noexcept { return static_cast<std::size_t> (value); }

bool isSampleSlot (int slot) noexcept   { return slot >= 0 && slot < bank::numSamples; }
bool isOrnamentSlot (int slot) noexcept { return slot >= 0 && slot < bank::numOrnaments; }

// Copies a row into a JSON array in step order, reading each element through its get().
template <typename Row>
juce::var rowToVar (const Row& row)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (bank::numSteps);

    for (const auto& value : row)
        values.add (value.get());

    return values;
}

// Gathers one operation's column across the slot's steps, taking each step's entry at the
// operation's index. The sample document thus stores each operation as its own array.
juce::var operationToVar (const bank::OperationTable& table, std::size_t slot, bank::Operation operation)
{
    juce::Array<juce::var> values;
    values.ensureStorageAllocated (bank::numSteps);

    for (const auto& step : table[slot])
        values.add (step[static_cast<std::size_t> (operation)].get());

    return values;
}

// A name as stored in a document. The framework's JSON writer escapes a character beyond
// U+FFFF as a UTF-16 surrogate pair, but its parser decodes each half on its own; going
// through UTF-16 joins the halves into the character again.
juce::String nameFrom (const juce::DynamicObject& object)
{
    const auto text = object.getProperty ("name").toString();
    return juce::String (text.toUTF16());
}

const juce::Array<juce::var>* arrayProperty (const juce::DynamicObject& object, const char* name)
{
    return object.getProperty (name).getArray();
}

// The element at `step`, or the field's default where a short array ends.
int stepValue (const juce::Array<juce::var>* values, int step, int fallback) noexcept
{
    // A null pointer, meaning the field is absent or not an array, also falls back. Callers count
    // steps up from 0, so step is never negative.
    if (values == nullptr || step >= values->size())
        return fallback;

    return toInt (values->getReference (step));
}

// A missing loop point reads as 0. A present one goes through toInt, so "5" and 5.9 both give 5.
int loopPoint (const juce::DynamicObject& object, const char* name)
{
    return object.hasProperty (name) ? toInt (object.getProperty (name)) : 0;
}

enum class OrnamentRules
{
    file,        // name (missing: empty), offsets, loop points
    clipboard,   // name (missing: empty), offsets; loop points untouched
    bankEntry    // name (missing: the slot's default), offsets, loop points
};

// Always replaces the name. Offsets change only when ornData is an array of exactly numSteps
// entries; otherwise the slot keeps its old offsets, whatever the rules.
void ornamentFromObject (InstrumentBank& target, const juce::DynamicObject& object, int slot, OrnamentRules rules)
{
    const auto s = index (slot);

    if (rules == OrnamentRules::bankEntry && ! object.hasProperty ("name"))
        target.ornamentNames[s] = InstrumentBank::defaultOrnamentName (slot);
    else
        target.ornamentNames[s] = nameFrom (object);

    if (const auto* offsets = arrayProperty (object, "ornData"); offsets != nullptr && offsets->size() == bank::numSteps)
        for (int step = 0; step < bank::numSteps; ++step)
            target.ornData[s][index (step)] = toInt (offsets->getReference (step));

    if (rules != OrnamentRules::clipboard)
    {
        target.ornamentLoopStart[s] = loopPoint (object, "loopStart");
        target.ornamentLoopEnd[s] = loopPoint (object, "loopEnd");
    }
}

// withType adds the type tag that standalone documents carry, and withLoop adds the loop points.
// File documents use both, clipboard documents leave out the loop points, and bank entries leave
// out the type.
juce::DynamicObject::Ptr ornamentObject (const InstrumentBank& source, int slot, bool withType, bool withLoop)
{
    const auto s = index (slot);
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    if (withType)
        object->setProperty ("type", ornamentType);

    object->setProperty ("name", source.ornamentNames[s]);
    object->setProperty ("ornData", rowToVar (source.ornData[s]));

    if (withLoop)
    {
        object->setProperty ("loopStart", source.ornamentLoopStart[s].get());
        object->setProperty ("loopEnd", source.ornamentLoopEnd[s].get());
    }

    return object;
}

// The framework's JSON writer escapes U+0007 as "\a", which JSON does not define and the
// readers refuse; this writes it as "\u0007". The writer emits backslashes only inside
// strings, where each one starts a two-character escape, so escapes are found by skipping
// pairs. Text without that escape comes back unchanged.
juce::String withStandardEscapes (const juce::String& json)
{
    // Quick exit when backslash-a never occurs. The test also matches an escaped backslash
    // followed by a, which the loop below then leaves as it was.
    if (! json.contains ("\\a"))
        return json;

    const std::string text (json.toRawUTF8());
    std::string result;
    result.reserve (text.size() + 64);

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A backslash as the very last byte is copied as it is.
        if (text[i] != '\\' || i + 1 == text.size())
        {
            result += text[i];
            continue;
        }

        // Taking the escape's second character here keeps an escaped backslash from being read as
        // the start of another escape, so "\\a" stays "\\a".
        const auto letter = text[++i];

        if (letter == 'a')
            result += "\\u0007";
        else
            (result += '\\') += letter;
    }

    return juce::String::fromUTF8 (result.data(), static_cast<int> (result.size()));
}

juce::String toText (const juce::var& document)
{
    // Multi-line JSON: the framework writes its default new line, CR LF.
    return withStandardEscapes (juce::JSON::toString (document, false));
}

// The slot is checked before parsing. Any refusal returns false and leaves target unchanged.
// hasType guarantees a DynamicObject, so the dereference below has an object to use.
bool readOrnament (InstrumentBank& target, const juce::String& text, int slot, OrnamentRules rules)
{
    if (! isOrnamentSlot (slot))
        return false;

    const auto document = parse (text);

    if (! hasType (document, ornamentType))
        return false;

    ornamentFromObject (target, *document.getDynamicObject(), slot, rules);
    return true;
}
} // namespace

// Accepts only shortest-form UTF-8 for U+0001 to U+10FFFF without surrogates, and refuses any NUL
// byte. Lead bytes C0, C1 and F5 to FF match no branch and are refused. The second byte's range
// excludes overlong forms after E0 and F0, surrogates after ED, and code points above U+10FFFF
// after F4. Example: ED A0 80 is refused, E2 82 AC is accepted.
bool isWellFormedUtf8 (const char* data, std::size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    std::size_t i = 0;

    // Accepts the next byte only inside [low, high] and then advances; a sequence cut short by the
    // end of data is refused.
    const auto continuation = [&] (unsigned char low, unsigned char high) {
        if (i >= size || bytes[i] < low || bytes[i] > high)
            return false;

        ++i;
        return true;
    };

    while (i < size)
    {
        const auto lead = bytes[i++];

        // parse measures text with strlen, which would stop at a NUL byte.
        if (lead == 0)
            return false;

        if (lead < 0x80)
            continue;

        bool ok = false;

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

// Drops a leading UTF-8 byte-order mark. Empty, oversized and malformed input all give an empty
// String, so callers see a single failure value; a file that holds only the mark gives one too.
juce::String textFromUtf8 (const char* data, std::size_t size)
{
    if (size >= 3 && static_cast<unsigned char> (data[0]) == 0xef && static_cast<unsigned char> (data[1]) == 0xbb
        && static_cast<unsigned char> (data[2]) == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    if (size == 0 || size > static_cast<std::size_t> (maxTextLength) || ! isWellFormedUtf8 (data, size))
        return {};

    return juce::String::fromUTF8 (data, static_cast<int> (size));
}

// The gate runs on the UTF-8 bytes before the framework parser. Any refusal, or text longer than
// maxTextLength, gives a void var, which hasType then rejects.
juce::var parse (const juce::String& text, JsonDialect dialect)
{
    const auto utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    if (length > static_cast<std::size_t> (maxTextLength) || ! JsonGate (utf8, length, dialect).admits())
        return {};

    return juce::JSON::parse (text);
}

// Converts any JSON value to int without wrapping. int64 values and doubles saturate, NaN gives 0,
// and doubles truncate toward zero, so -2.7 gives -2. Strings go through leadingInteger, and other
// kinds use var's own int conversion.
int toInt (const juce::var& value) noexcept
{
    if (value.isInt64())
        return saturate (static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (std::isnan (number))
            return 0;

        // The bounds are compared as doubles, so out-of-range values clamp before the cast, where
        // converting them would be undefined behaviour.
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

// False for anything but an object whose "type" property, read as a string, equals expectedType; a
// void var from a refused parse fails here.
bool hasType (const juce::var& value, const char* expectedType)
{
    const auto* object = value.getDynamicObject();
    return object != nullptr && object->getProperty ("type").toString() == expectedType;
}

// Writes every per-step array at its full length of numSteps, with the name and loop points. The
// slot first goes through bank::clampIndex.
juce::var sampleToVar (const InstrumentBank& source, int slot)
{
    const auto s = index (bank::clampIndex (slot, bank::numSamples));
    juce::DynamicObject::Ptr object = new juce::DynamicObject();

    object->setProperty ("name", source.sampleNames[s]);
    object->setProperty ("envData", rowToVar (source.envData[s]));
    object->setProperty ("noiseData", rowToVar (source.noiseData[s]));
    object->setProperty ("valData", rowToVar (source.valData[s]));
    object->setProperty ("maskTData", rowToVar (source.maskTData[s]));
    object->setProperty ("maskNData", rowToVar (source.maskNData[s]));
    object->setProperty ("maskEData", rowToVar (source.maskEData[s]));
    object->setProperty ("opsVolData", operationToVar (source.opsData, s, bank::opsVol));
    object->setProperty ("opsToneData", operationToVar (source.opsData, s, bank::opsTone));
    object->setProperty ("opsEnvData", operationToVar (source.opsData, s, bank::opsEnv));
    object->setProperty ("loopStart", source.sampleLoopStart[s].get());
    object->setProperty ("loopEnd", source.sampleLoopEnd[s].get());

    return juce::var (object.get());
}

// The name falls back to the slot's default when absent. Step data is read only when envData holds
// exactly numSteps entries. The other arrays may then be missing or short, and their gaps take 0
// for values and operations and 1 for the three masks. Loop points are always written, 0 when
// absent, even when step data is skipped.
void sampleFromVar (InstrumentBank& target, const juce::DynamicObject* object, int slot)
{
    if (object == nullptr || ! isSampleSlot (slot))
        return;

    const auto s = index (slot);

    target.sampleNames[s] = object->hasProperty ("name") ? nameFrom (*object)
                                                         : InstrumentBank::defaultSampleName (slot);

    if (const auto* env = arrayProperty (*object, "envData"); env != nullptr && env->size() == bank::numSteps)
    {
        const auto* noise = arrayProperty (*object, "noiseData");
        const auto* val = arrayProperty (*object, "valData");
        const auto* maskT = arrayProperty (*object, "maskTData");
        const auto* maskN = arrayProperty (*object, "maskNData");
        const auto* maskE = arrayProperty (*object, "maskEData");
        const auto* opsVol = arrayProperty (*object, "opsVolData");
        const auto* opsTone = arrayProperty (*object, "opsToneData");
        const auto* opsEnv = arrayProperty (*object, "opsEnvData");

        for (int step = 0; step < bank::numSteps; ++step)
        {
            const auto i = index (step);
            target.envData[s][i] = toInt (env->getReference (step));
            target.noiseData[s][i] = stepValue (noise, step, 0);
            target.valData[s][i] = stepValue (val, step, 0);
            target.maskTData[s][i] = stepValue (maskT, step, 1);
            target.maskNData[s][i] = stepValue (maskN, step, 1);
            target.maskEData[s][i] = stepValue (maskE, step, 1);
            target.opsData[s][i][bank::opsVol] = stepValue (opsVol, step, 0);
            target.opsData[s][i][bank::opsTone] = stepValue (opsTone, step, 0);
            target.opsData[s][i][bank::opsEnv] = stepValue (opsEnv, step, 0);
        }
    }

    target.sampleLoopStart[s] = loopPoint (*object, "loopStart");
    target.sampleLoopEnd[s] = loopPoint (*object, "loopEnd");
}

// Puts the sample object under "sample" beside the type tag, the shape readSampleDocument expects.
juce::String sampleDocument (const InstrumentBank& source, int slot)
{
    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("type", sampleType);
    document->setProperty ("sample", sampleToVar (source, slot));
    return toText (juce::var (document.get()));
}

// A standalone ornament with type tag and loop points; the clipboard version below leaves loop
// points out.
juce::String ornamentFileDocument (const InstrumentBank& source, int slot)
{
    return toText (juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), true, true).get()));
}

juce::String ornamentClipboardDocument (const InstrumentBank& source, int slot)
{
    return toText (juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), true, false).get()));
}

// Ornaments start at slot 1, so the array holds numOrnaments - 1 entries and entry i is slot i +
// 1. Slot 0 appears only in the state text, under ornamentZeroKey. applyBankDocument requires both
// array lengths to match exactly.
juce::var bankToVar (const InstrumentBank& source)
{
    juce::Array<juce::var> samples, ornaments;

    for (int slot = 0; slot < bank::numSamples; ++slot)
        samples.add (sampleToVar (source, slot));

    for (int slot = 1; slot < bank::numOrnaments; ++slot)
        ornaments.add (juce::var (ornamentObject (source, slot, false, true).get()));

    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("type", bankType);
    document->setProperty ("samples", samples);
    document->setProperty ("ornaments", ornaments);
    return juce::var (document.get());
}

juce::String bankDocument (const InstrumentBank& source)
{
    return toText (bankToVar (source));
}

// Returns true once the type matches, even if "sample" is missing or not an object; sampleFromVar
// then leaves the bank as it was.
bool readSampleDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    if (! isSampleSlot (slot))
        return false;

    const auto document = parse (text);

    if (! hasType (document, sampleType))
        return false;

    sampleFromVar (target, document.getProperty ("sample", {}).getDynamicObject(), slot);
    return true;
}

bool readOrnamentFileDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    return readOrnament (target, text, slot, OrnamentRules::file);
}

bool readOrnamentClipboardDocument (InstrumentBank& target, const juce::String& text, int slot)
{
    // Ornament 0 stands for "no ornament": pasting never writes it.
    return slot != 0 && readOrnament (target, text, slot, OrnamentRules::clipboard);
}

// The type tag is not checked here; readBankDocument checks it before calling. A samples or
// ornaments array of the wrong length is ignored as a whole. Inside a well-sized array, an entry
// that is not an object leaves its slot unchanged.
void applyBankDocument (InstrumentBank& target, const juce::var& document)
{
    if (const auto* samples = document.getProperty ("samples", {}).getArray(); samples != nullptr && samples->size() == bank::numSamples)
        for (int slot = 0; slot < bank::numSamples; ++slot)
            sampleFromVar (target, samples->getReference (slot).getDynamicObject(), slot);

    if (const auto* ornaments = document.getProperty ("ornaments", {}).getArray(); ornaments != nullptr && ornaments->size() == bank::numOrnaments - 1)
        for (int slot = 1; slot < bank::numOrnaments; ++slot)
            if (const auto* entry = ornaments->getReference (slot - 1).getDynamicObject())
                ornamentFromObject (target, *entry, slot, OrnamentRules::bankEntry);
}

juce::var ornamentEntryToVar (const InstrumentBank& source, int slot)
{
    return juce::var (ornamentObject (source, bank::clampIndex (slot, bank::numOrnaments), false, true).get());
}

// Uses the bank-entry rules, so a missing name gives the slot's default name.
void ornamentEntryFromVar (InstrumentBank& target, const juce::DynamicObject* entry, int slot)
{
    if (entry != nullptr && isOrnamentSlot (slot))
        ornamentFromObject (target, *entry, slot, OrnamentRules::bankEntry);
}

// The bank document plus ornament 0 under ornamentZeroKey. The true argument makes JSON::toString
// write it on one line, unlike toText.
juce::String stateBankText (const InstrumentBank& source)
{
    auto document = bankToVar (source);

    if (auto* object = document.getDynamicObject())
        object->setProperty (ornamentZeroKey, ornamentEntryToVar (source, 0));

    return withStandardEscapes (juce::JSON::toString (document, true));
}

// Applies the bank part first, then ornament 0 if that key holds an object. No type tag is
// checked.
void applyStateBank (InstrumentBank& target, const juce::var& document)
{
    applyBankDocument (target, document);
    ornamentEntryFromVar (target, document.getProperty (ornamentZeroKey, {}).getDynamicObject(), 0);
}

juce::String readTextFile (const juce::File& file)
{
    // Anything far larger than a document is refused unread. The bytes are checked before
    // they become a String: the framework's conversion overruns on malformed UTF-8.
    if (file.getSize() > maxTextLength)
        return {};

    juce::MemoryBlock bytes;

    // A failed load gives an empty String. textFromUtf8 checks the loaded size again and also
    // refuses malformed bytes.
    if (! file.loadFileAsData (bytes))
        return {};

    return textFromUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Text that fails the gate or lacks the bank type is refused and target stays unchanged. Otherwise
// every part of the document that has the right shape is applied.
bool readBankDocument (InstrumentBank& target, const juce::String& text)
{
    const auto document = parse (text);

    if (! hasType (document, bankType))
        return false;

    applyBankDocument (target, document);
    return true;
}
} // namespace documents
