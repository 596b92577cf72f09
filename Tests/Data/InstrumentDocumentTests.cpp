/*
 * Tests the JSON documents that carry samples, ornaments and whole banks. Writers and readers are
 * checked by round trips between two banks filled with different patterns. Each reader's
 * acceptance and default rules are checked by a table of cases, and every case compares the whole
 * bank snapshot afterwards. Helpers rebuild or edit documents through the framework's JSON, so a
 * case can drop, add or reshape a single property. The later tests cover the gate underneath the
 * readers: integer conversion with saturation, the strict and framework JSON dialects, the verdict
 * naming a broken limit, the text length limit, CR LF line breaks and UTF-8 well-formedness.
 */
#include "Documents/InputChecks.h"
#include "Documents/InstrumentDocuments.h"
#include "Support/DataTestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

using datatest::BankSnapshot;

namespace
{
// Builds a sample document by hand rather than through sampleDocument. The sample object comes
// from sampleToVar and is passed to the edit callback, then wrapped in a fresh object holding only
// "type" and "sample". This lets a case break one property while the rest stays valid.
juce::String sampleDocumentWith (const InstrumentBank& source, int slot, const std::function<void (juce::DynamicObject&)>& edit)
{
    auto sample = documents::sampleToVar (source, slot);
    edit (*sample.getDynamicObject());

    juce::DynamicObject::Ptr document = new juce::DynamicObject();
    document->setProperty ("type", documents::sampleType);
    document->setProperty ("sample", sample);
    return juce::JSON::toString (juce::var (document.get()));
}

// Round-trips the writer's bank document through the framework parser so the edit works on the
// real top-level object, with its "samples" and "ornaments" arrays.
juce::String bankDocumentWith (const InstrumentBank& source, const std::function<void (juce::DynamicObject&)>& edit)
{
    auto document = juce::JSON::parse (documents::bankDocument (source));
    edit (*document.getDynamicObject());
    return juce::JSON::toString (document);
}

// Precondition for this helper and withoutProperty: the text must parse to a JSON object, since
// the top-level object is edited directly.
juce::String withProperty (const juce::String& documentText, const char* name, const juce::var& value)
{
    auto document = juce::JSON::parse (documentText);
    document.getDynamicObject()->setProperty (name, value);
    return juce::JSON::toString (document);
}

juce::String withoutProperty (const juce::String& documentText, const char* name)
{
    auto document = juce::JSON::parse (documentText);
    document.getDynamicObject()->removeProperty (name);
    return juce::JSON::toString (document);
}

// An array of count copies of value; a count of 0 gives an empty array.
juce::var repeated (const juce::var& value, int count)
{
    juce::Array<juce::var> values;

    for (int i = 0; i < count; ++i)
        values.add (value);

    return values;
}

// Source and target use different patterns (1 and 2), so any copied field shows up as a
// difference.
struct Banks
{
    InstrumentBank source, target;

    Banks()
    {
        datatest::patterned (1).applyTo (source);
        datatest::patterned (2).applyTo (target);
    }
};

TEST (InstrumentDocuments, SampleToVarThenSampleFromVarCopiesEveryField)
{
    Banks banks;
    const auto sample = documents::sampleToVar (banks.source, 3);
    documents::sampleFromVar (banks.target, sample.getDynamicObject(), 11);

    // The target snapshot is taken after the copy, so slot 11 must now equal source slot 3.
    auto expected = BankSnapshot::of (banks.target);
    EXPECT_EQ (expected.samples[11], BankSnapshot::of (banks.source).samples[3]);

    // Only slot 11 took the copy.
    auto untouched = datatest::patterned (2);
    // Starting again from pattern 2 and overlaying only slot 11 makes the whole-bank comparison
    // fail if any other slot changed.
    untouched.samples[11] = expected.samples[11];
    EXPECT_EQ (untouched, expected) << untouched.firstDifference (expected);
}

TEST (InstrumentDocuments, SampleObjectHoldsItsPropertiesInDocumentOrder)
{
    InstrumentBank source;
    const auto sample = documents::sampleToVar (source, 0);
    const auto& properties = sample.getDynamicObject()->getProperties();
    // The order matters, not just the set of names: the names are compared by position in the
    // object.
    const juce::StringArray expected { "name", "envData", "noiseData", "valData", "maskTData", "maskNData", "maskEData",
                                       "opsVolData", "opsToneData", "opsEnvData", "loopStart", "loopEnd" };

    // Exactly twelve properties, so an extra property fails as well as a missing one.
    ASSERT_EQ (properties.size(), expected.size());

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (properties.getName (i).toString(), expected[i]);
}

TEST (InstrumentDocuments, BankDocumentRoundTripCarriesSamplesAndOrnamentsOneToSixteen)
{
    Banks banks;
    ASSERT_TRUE (documents::readBankDocument (banks.target, documents::bankDocument (banks.source)));

    auto expected = BankSnapshot::of (banks.source);
    // The bank document covers ornaments 1 to 16 only, so ornament 0 of the target keeps its
    // pattern-2 value.
    expected.ornaments[0] = datatest::patterned (2).ornaments[0];   // not part of the bank document
    const auto actual = BankSnapshot::of (banks.target);
    EXPECT_EQ (expected, actual) << expected.firstDifference (actual);
}

TEST (InstrumentDocuments, SingleDocumentsRoundTripIntoAnotherSlot)
{
    Banks banks;
    ASSERT_TRUE (documents::readSampleDocument (banks.target, documents::sampleDocument (banks.source, 5), 9));
    // The file reader may write ornament 0; the clipboard reader test further down shows the
    // clipboard reader refusing that slot.
    ASSERT_TRUE (documents::readOrnamentFileDocument (banks.target, documents::ornamentFileDocument (banks.source, 4), 0));

    const auto source = BankSnapshot::of (banks.source);
    const auto target = BankSnapshot::of (banks.target);
    EXPECT_EQ (target.samples[9], source.samples[5]);
    EXPECT_EQ (target.ornaments[0], source.ornaments[4]);
}

TEST (InstrumentDocuments, ClipboardOrnamentTextHoldsTypeNameAndOffsetsOnly)
{
    InstrumentBank source;
    const auto document = juce::JSON::parse (documents::ornamentClipboardDocument (source, 2));
    const auto& properties = document.getDynamicObject()->getProperties();

    // A clipboard ornament has exactly three properties in this order, and no loop points.
    ASSERT_EQ (properties.size(), 3);
    EXPECT_EQ (properties.getName (0).toString(), "type");
    EXPECT_EQ (properties.getName (1).toString(), "name");
    EXPECT_EQ (properties.getName (2).toString(), "ornData");
    // A fresh bank's ornament 2 is expected to carry the default name "Ornament #2".
    EXPECT_EQ (document["name"].toString(), "Ornament #2");
}

// Picks which of the four document readers a case goes through.
enum class Reader { sample, ornamentFile, ornamentClipboard, bank };

// A name of inputChecks::maxJsonStringLength UTF-16 units, made of a character beyond U+FFFF.
juce::String longestName()
{
    // A character beyond U+FFFF takes two UTF-16 units, so repeating it half the limit's count of
    // times reaches the limit exactly when the limit is even.
    return juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9")), inputChecks::maxJsonStringLength / 2);
}

// Dispatches to the chosen reader; the bank reader takes no slot, so the slot is ignored there.
bool read (Reader reader, InstrumentBank& target, const juce::String& text, int slot)
{
    switch (reader)
    {
        case Reader::sample:            return documents::readSampleDocument (target, text, slot);
        case Reader::ornamentFile:      return documents::readOrnamentFileDocument (target, text, slot);
        case Reader::ornamentClipboard: return documents::readOrnamentClipboardDocument (target, text, slot);
        case Reader::bank:              return documents::readBankDocument (target, text);
    }

    return false;
}

// Every acceptance and default rule of the three readers. Each case reads a document into a
// patterned bank and states the whole bank it expects afterwards (the patterned bank plus
// the named changes), so a rule that changes too much fails as well as one that changes too
// little.
TEST (InstrumentDocuments, ReadersFollowTheAcceptanceRules)
{
    // One row of the acceptance table. text builds the document from the pattern-1 source bank.
    // accepted is the return value the reader must give. change turns the pattern-2 snapshot into
    // the expected bank after the read.
    struct Case
    {
        const char* description;
        Reader reader;
        int slot;
        std::function<juce::String (const InstrumentBank& source)> text;
        bool accepted;
        std::function<void (BankSnapshot& expected, const BankSnapshot& source)> change;
    };

    // For refused documents, and for accepted ones that must change nothing: the expected bank
    // stays the untouched pattern-2 target.
    const auto nothing = [] (BankSnapshot&, const BankSnapshot&) {};

    const Case cases[] = {
        { "63-element envData: name and loop points only", Reader::sample, 6,
          [] (const InstrumentBank& source) {
              // 63 step values instead of the 64 the other cases write. The expected bank takes
              // only the name and loop points, so every step array of slot 6 keeps its old values,
              // not just envData.
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) { o.setProperty ("envData", repeated (9, 63)); });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[6].name = source.samples[1].name;
              expected.samples[6].loopStart = source.samples[1].loopStart;
              expected.samples[6].loopEnd = source.samples[1].loopEnd;
          } },

        { "missing maskTData: all tone enables 1", Reader::sample, 6,
          [] (const InstrumentBank& source) {
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) { o.removeProperty ("maskTData"); });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[6] = source.samples[1];
              // A missing tone mask gives 1 for every step, while all the other fields come from
              // the source.
              expected.samples[6].fields[datatest::maskT].fill (1);
          } },

        { "missing name: the slot's default name", Reader::sample, 4,
          [] (const InstrumentBank& source) {
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) { o.removeProperty ("name"); });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[4] = source.samples[1];
              // The default name counts from one: slot index 4 is named "Sample #5".
              expected.samples[4].name = "Sample #5";
          } },

        { "loopStart 2.9 truncates, string elements give their leading integer", Reader::sample, 0,
          [] (const InstrumentBank& source) {
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) {
                  // Doubles truncate toward zero, so 2.9 becomes 2. Strings give their leading
                  // integer: "-12abc" becomes -12 and "7" becomes 7.
                  o.setProperty ("loopStart", 2.9);
                  o.setProperty ("loopEnd", "-12abc");
                  o.setProperty ("envData", repeated ("7", 64));
              });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[0] = source.samples[1];
              expected.samples[0].fields[datatest::env].fill (7);
              expected.samples[0].loopStart = 2;
              expected.samples[0].loopEnd = -12;
          } },

        { "numbers beyond 32 bits saturate", Reader::sample, 2,
          [] (const InstrumentBank& source) {
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) {
                  // Out-of-range values clamp instead of wrapping. 1e300 becomes INT_MAX,
                  // -99999999999 becomes INT_MIN, the 15-digit string becomes INT_MAX, and
                  // 4294967297 (2^32 + 1) becomes INT_MAX instead of 1.
                  o.setProperty ("envData", repeated (1.0e300, 64));
                  o.setProperty ("noiseData", repeated ((juce::int64) -99999999999LL, 64));
                  o.setProperty ("valData", repeated ("123456789012345", 64));
                  o.setProperty ("loopStart", (juce::int64) 4294967297LL);
              });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[2] = source.samples[1];
              expected.samples[2].fields[datatest::env].fill (INT_MAX);
              expected.samples[2].fields[datatest::noise].fill (INT_MIN);
              expected.samples[2].fields[datatest::val].fill (INT_MAX);
              expected.samples[2].loopStart = INT_MAX;
          } },

        { "short noiseData: steps it lacks take the default", Reader::sample, 3,
          [] (const InstrumentBank& source) {
              // Only 10 of the steps are given, and the expected bank fills the rest with 0.
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) { o.setProperty ("noiseData", repeated (5, 10)); });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.samples[3] = source.samples[1];
              auto& noise = expected.samples[3].fields[datatest::noise];
              noise.fill (0);
              std::fill (noise.begin(), noise.begin() + 10, 5);
          } },

        { "accepted sample document without a sample object changes nothing", Reader::sample, 3,
          [] (const InstrumentBank&) { return juce::String (R"({"type": "Brindle_Sample", "sample": [1, 2]})"); },
          true, nothing },

        { "letter case of type differs: sample refused", Reader::sample, 3,
          [] (const InstrumentBank& source) { return withProperty (documents::sampleDocument (source, 1), "type", "brindle_sample"); },
          false, nothing },

        { "missing type refused", Reader::sample, 3,
          [] (const InstrumentBank& source) { return withoutProperty (documents::sampleDocument (source, 1), "type"); },
          false, nothing },

        { "ornament document given to the sample reader refused", Reader::sample, 3,
          [] (const InstrumentBank& source) { return documents::ornamentFileDocument (source, 2); },
          false, nothing },

        { "truncated sample document refused", Reader::sample, 3,
          [] (const InstrumentBank& source) {
              // Half of a valid document is unbalanced JSON and must be refused without a partial
              // write.
              const auto text = documents::sampleDocument (source, 1);
              return text.substring (0, text.length() / 2);
          },
          false, nothing },

        { "top-level array refused", Reader::sample, 3,
          [] (const InstrumentBank&) { return juce::String (R"([{"type": "Brindle_Sample"}])"); }, false, nothing },

        { "text after the document refused", Reader::sample, 3,
          [] (const InstrumentBank& source) { return documents::sampleDocument (source, 1) + " {}"; }, false, nothing },

        { "integer too long for the parser refused", Reader::sample, 3,
          [] (const InstrumentBank& source) {
              // A 24-digit integer is longer than the gate admits; the parse test below admits 18
              // digits and refuses 19.
              return documents::sampleDocument (source, 1).replace ("\"loopEnd\": ", "\"loopEnd\": 123456789012345678901234");
          },
          false, nothing },

        { "nesting deeper than any document refused", Reader::bank, 0,
          [] (const InstrumentBank&) {
              // 100000 nested arrays, far past the depth limit; the gate must refuse this before
              // any deep recursion.
              return "{\"type\": \"Brindle_All\", \"x\": " + juce::String::repeatedString ("[", 100000)
                   + juce::String::repeatedString ("]", 100000) + "}";
          },
          false, nothing },

        { ".brorn without name: empty name, offsets and loop points", Reader::ornamentFile, 7,
          [] (const InstrumentBank& source) { return withoutProperty (documents::ornamentFileDocument (source, 2), "name"); },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.ornaments[7] = source.ornaments[2];
              expected.ornaments[7].name = {};
          } },

        { ".brorn without loop points: both 0", Reader::ornamentFile, 0,
          [] (const InstrumentBank& source) {
              // Both loop points absent read as 0, while the offsets still come from the source.
              return withoutProperty (withoutProperty (documents::ornamentFileDocument (source, 2), "loopStart"), "loopEnd");
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.ornaments[0] = source.ornaments[2];
              expected.ornaments[0].loopStart = expected.ornaments[0].loopEnd = 0;
          } },

        { ".brorn with 65 offsets: name and loop points only", Reader::ornamentFile, 7,
          [] (const InstrumentBank& source) { return withProperty (documents::ornamentFileDocument (source, 2), "ornData", repeated (1, 65)); },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.ornaments[7].name = source.ornaments[2].name;
              expected.ornaments[7].loopStart = source.ornaments[2].loopStart;
              expected.ornaments[7].loopEnd = source.ornaments[2].loopEnd;
          } },

        { "letter case of type differs: ornament refused", Reader::ornamentFile, 7,
          [] (const InstrumentBank& source) { return withProperty (documents::ornamentFileDocument (source, 2), "type", "Brindle_ornament"); },
          false, nothing },

        { "clipboard reader keeps the loop points of a .brorn text", Reader::ornamentClipboard, 9,
          [] (const InstrumentBank& source) { return documents::ornamentFileDocument (source, 2); },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.ornaments[9].name = source.ornaments[2].name;
              expected.ornaments[9].offsets = source.ornaments[2].offsets;
          } },

        { "clipboard reader never writes ornament 0", Reader::ornamentClipboard, 0,
          [] (const InstrumentBank& source) { return documents::ornamentClipboardDocument (source, 2); }, false, nothing },

        { "sample document given to the clipboard ornament reader refused", Reader::ornamentClipboard, 9,
          [] (const InstrumentBank& source) { return documents::sampleDocument (source, 2); }, false, nothing },

        { "15 samples: samples unchanged, ornaments applied", Reader::bank, 0,
          [] (const InstrumentBank& source) {
              // Removing one entry leaves 15 samples. The whole sample list is then ignored, but
              // ornaments 1 to 15 (numOrnaments minus one) are still applied.
              return bankDocumentWith (source, [] (juce::DynamicObject& o) { o.getProperty ("samples").getArray()->remove (15); });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              for (int slot = 1; slot < bank::numOrnaments; ++slot)
                  expected.ornaments[datatest::at (slot)] = source.ornaments[datatest::at (slot)];
          } },

        { "bank entry without name: the slot's default name", Reader::bank, 0,
          [] (const InstrumentBank& source) {
              return bankDocumentWith (source, [] (juce::DynamicObject& o) {
                  // Ornaments array entry 2 maps to ornament 3, which gets the default name
                  // "Ornament #3". Sample entry 4 is not an object, so that slot alone keeps its
                  // pattern-2 values.
                  o.getProperty ("ornaments")[2].getDynamicObject()->removeProperty ("name");
                  o.getProperty ("samples").getArray()->set (4, "not an object");
              });
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              const auto keptSample = expected.samples[4];
              expected.samples = source.samples;
              expected.samples[4] = keptSample;

              for (int slot = 1; slot < bank::numOrnaments; ++slot)
                  expected.ornaments[datatest::at (slot)] = source.ornaments[datatest::at (slot)];

              expected.ornaments[3].name = "Ornament #3";
          } },

        { "name of the longest admitted length, in characters beyond U+FFFF: stored", Reader::ornamentFile, 5,
          [] (const InstrumentBank& source) {
              // Exactly at the limit in UTF-16 units, the name is stored whole.
              return withProperty (documents::ornamentFileDocument (source, 2), "name", longestName());
          },
          true,
          [] (BankSnapshot& expected, const BankSnapshot& source) {
              expected.ornaments[5] = source.ornaments[2];
              expected.ornaments[5].name = longestName();
          } },

        { "name one UTF-16 unit longer than admitted: sample refused", Reader::sample, 3,
          [] (const InstrumentBank& source) {
              // One unit over the limit refuses the whole sample document.
              return sampleDocumentWith (source, 1, [] (juce::DynamicObject& o) { o.setProperty ("name", longestName() + "x"); });
          },
          false, nothing },

        { "one bank entry's name too long: bank refused", Reader::bank, 0,
          [] (const InstrumentBank& source) {
              return bankDocumentWith (source, [] (juce::DynamicObject& o) {
                  // A single bad entry refuses the whole bank, so no sample or ornament is
                  // written.
                  o.getProperty ("ornaments")[15].getDynamicObject()->setProperty ("name", longestName() + "x");
              });
          },
          false, nothing },

        { "letter case of type differs: bank refused", Reader::bank, 0,
          [] (const InstrumentBank& source) { return withProperty (documents::bankDocument (source), "type", "BRINDLE_ALL"); },
          false, nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // Fresh banks for each case, so one case's writes cannot leak into the next.
        InstrumentBank source, target;
        const auto sourceValues = datatest::patterned (1);
        const auto targetValues = datatest::patterned (2);
        sourceValues.applyTo (source);
        targetValues.applyTo (target);

        EXPECT_EQ (read (c.reader, target, c.text (source), c.slot), c.accepted);

        auto expected = targetValues;
        c.change (expected, sourceValues);
        const auto actual = BankSnapshot::of (target);
        // The whole bank is compared, so a rule that writes too much fails as well as one that
        // writes too little.
        EXPECT_EQ (expected, actual) << "first difference: " << expected.firstDifference (actual);
    }
}

TEST (InstrumentDocuments, ToIntConvertsWithoutOverflow)
{
    // Each row pairs an input var with the int inputChecks::toInt must give.
    const struct
    {
        juce::var value;
        int expected;
    } cases[] = {
        { 42, 42 },
        { 2.9, 2 },
        { -2.9, -2 },
        { 2147483647.9, INT_MAX },
        { -2147483648.9, INT_MIN },
        { 1.0e300, INT_MAX },
        { -1.0e300, INT_MIN },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { std::numeric_limits<double>::infinity(), INT_MAX },
        { (juce::int64) 4294967296LL, INT_MAX },
        { (juce::int64) -4294967296LL, INT_MIN },
        { "7", 7 },
        { "  -7 steps", -7 },
        { "99999999999999999999999", INT_MAX },
        { "-99999999999999999999999", INT_MIN },
        { "seven", 0 },
        { true, 1 },
        { juce::var(), 0 },
        { repeated (3, 2), 0 },
    };

    // The rows cover these rules: truncation toward zero, saturation at the int limits (2^32 gives
    // INT_MAX), NaN giving 0, infinity saturating, strings read from their leading integer after
    // spaces, text without digits giving 0, true giving 1, and void or an array giving 0.
    for (const auto& c : cases)
        EXPECT_EQ (inputChecks::toInt (c.value), c.expected) << c.value.toString();
}

TEST (InstrumentDocuments, ParseAdmitsWhatTheWritersProduceAndNothingUnsafe)
{
    InstrumentBank source;
    datatest::patterned (3).applyTo (source);

    // Every writer's output must pass the gate, including the framework's one-line form of the
    // bank.
    for (const auto& text : { documents::bankDocument (source), documents::sampleDocument (source, 0),
                              documents::ornamentFileDocument (source, 16), juce::JSON::toString (documents::bankToVar (source), true) })
        EXPECT_TRUE (documents::parse (text).isObject());

    for (const char* text : { "", "   ", "{", "{\"a\": -}", "{\"a\": - 1}", "{\"a\": -", "{\"a\": 1e}", "{\"a\": 1e1234567}",
                              "{\"a\": 01}", "{\"a\": \"\\u12\"}", "{\"a\": tru}", "{\"a\": 1,}", "{'a': 1}", "{\"a\" 1}",
                              "[1] [2]", "{\"a\": 1234567890123456789}" })
        EXPECT_TRUE (documents::parse (text).isVoid()) << text;

    // Sixteen nested arrays are admitted and seventeen are refused.
    EXPECT_TRUE (documents::parse (juce::String::repeatedString ("[", 16) + juce::String::repeatedString ("]", 16)).isArray());
    EXPECT_TRUE (documents::parse (juce::String::repeatedString ("[", 17) + juce::String::repeatedString ("]", 17)).isVoid());
    // An 18-digit mantissa with a fraction and an exponent is still admitted.
    EXPECT_TRUE (documents::parse ("{\"a\": 123456789012345678.5e-3}").isObject());
}

// Inside strings the gate admits only what JSON defines: the escapes \" \\ \/ \b \f \n \r \t and
// \uXXXX, no raw character below U+0020; the framework dialect (old states) adds \a.
TEST (InstrumentDocuments, ParseIsStrictInsideStrings)
{
    using inputChecks::JsonDialect;
    // Wraps raw content as the string value of key "a", so escapes and control bytes are tested
    // inside a string.
    const auto inString = [] (const juce::String& content) { return "{\"a\": \"" + content + "\"}"; };

    const struct
    {
        juce::String text;
        // strict is the expected result from the default parse, framework the expected result from
        // the framework dialect, which also admits \a.
        bool strict, framework;
    } cases[] = {
        { inString ("\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\uD83C\\uDFB9"), true, true },
        { inString ("\\q"), false, false },
        { inString ("\\x41"), false, false },
        { inString ("\\'"), false, false },
        { inString ("\\U0041"), false, false },
        { inString ("\\0"), false, false },
        { inString ("\\a"), false, true },
        { inString ("\\\\a"), true, true },                       // a backslash, then the letter a
        { "{\"\\q\": 1}", false, false },                         // keys are strings too
        { inString ("\x01"), false, false },
        { inString ("tab\there"), false, false },
        { inString ("line\nbreak"), false, false },
        { inString ("cr\rhere"), false, false },
        { inString ("\x1f"), false, false },
        { inString ("\x7f"), true, true },                          // DEL is no control character to JSON
        { inString ("\xc2\x85"), true, true },                      // nor is U+0085
        { "{\"a\":\t\r\n 1}", true, true },                       // raw whitespace between tokens
        { inString (juce::String::repeatedString ("x", inputChecks::maxJsonStringLength)), true, true },
        { inString (juce::String::repeatedString ("x", inputChecks::maxJsonStringLength + 1)), false, false },
        { inString (juce::String::repeatedString ("\\u00e9", inputChecks::maxJsonStringLength)), true, true },
        { inString (juce::String::repeatedString ("\\u00e9", inputChecks::maxJsonStringLength + 1)), false, false },
        { inString (juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), inputChecks::maxJsonStringLength)), true, true },
        { inString (longestName()), true, true },
        { inString (longestName() + "x"), false, false },
    };

    for (const auto& c : cases)
    {
        // Only the first 60 characters go into the trace, because some texts run to the length
        // limit.
        SCOPED_TRACE (c.text.substring (0, 60).toStdString());
        EXPECT_EQ (documents::parse (c.text).isObject(), c.strict);
        EXPECT_EQ (documents::parse (c.text, JsonDialect::framework).isObject(), c.framework);
    }
}

// The gate names the limit a text broke, at each limit's edge; every other refusal is syntax.
TEST (InstrumentDocuments, GateNamesTheLimitATextBroke)
{
    using inputChecks::JsonVerdict;
    // Levels of empty nested arrays, and a one-element array holding a string of the given length.
    const auto nested = [] (int levels) { return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels); };
    const auto inString = [] (int length) { return "[\"" + juce::String::repeatedString ("x", length) + "\"]"; };

    const struct
    {
        juce::String text;
        JsonVerdict verdict;
    } cases[] = {
        { nested (inputChecks::maxJsonDepth), JsonVerdict::admitted },
        { nested (inputChecks::maxJsonDepth + 1), JsonVerdict::nestedTooDeep },
        { "[123456789012345678]", JsonVerdict::admitted },
        { "[1234567890123456789]", JsonVerdict::numberTooLong },
        { "[1e123456]", JsonVerdict::admitted },
        { "[1e1234567]", JsonVerdict::numberTooLong },
        { "[1e]", JsonVerdict::notJson },
        { inString (inputChecks::maxJsonStringLength), JsonVerdict::admitted },
        { inString (inputChecks::maxJsonStringLength + 1), JsonVerdict::stringTooLong },
        { "[\"\\a\"]", JsonVerdict::notJson },
        { "[1,]", JsonVerdict::notJson },
        { "", JsonVerdict::notJson },
        { "[1] " + nested (inputChecks::maxJsonDepth + 1), JsonVerdict::notJson },   // the first fault counts
    };

    for (const auto& c : cases)
    {
        const auto* utf8 = c.text.toRawUTF8();
        // checkJson works on UTF-8 bytes with an explicit length; strlen is enough because none of
        // these texts holds a NUL.
        EXPECT_EQ (inputChecks::checkJson (utf8, std::strlen (utf8), inputChecks::JsonDialect::strict), c.verdict)
            << c.text.substring (0, 40);
    }
}

// The framework's writer escapes U+0007 as \a, which the strict readers refuse; the writers
// use \u0007 instead, so a name holding it still comes back. Text without it is what the
// framework writes, byte for byte.
TEST (InstrumentDocuments, WritersEscapeU0007TheStrictWaySoTheirTextReadsBack)
{
    InstrumentBank source, target;
    datatest::patterned (4).applyTo (source);
    const auto ordinary = documents::bankDocument (source);
    // Without U+0007 in any name, the writer's text equals the framework writer's multi-line
    // output exactly.
    EXPECT_EQ (ordinary, juce::JSON::toString (documents::bankToVar (source), false));

    const auto bell = juce::String::charToString (7);
    // "C:\\a" holds a real backslash followed by a, which must come out as an escaped backslash,
    // not as the bell escape.
    source.setSampleName (2, "ring" + bell + "C:\\a" + bell);
    source.setOrnamentName (3, bell);

    const auto bankText = documents::bankDocument (source);
    // A bell at the end of a name would appear as \a right before the closing quote; no such
    // sequence may be written.
    EXPECT_FALSE (bankText.contains ("\\a\""));
    EXPECT_TRUE (bankText.contains ("ring\\u0007C:\\\\a\\u0007"));

    // Each writer's text then goes through its strict reader and must give the original names
    // back.
    ASSERT_TRUE (documents::readBankDocument (target, bankText));
    EXPECT_EQ (target.sampleNames()[2], source.sampleNames()[2]);
    EXPECT_EQ (target.ornamentNames()[3], bell);

    ASSERT_TRUE (documents::readSampleDocument (target, documents::sampleDocument (source, 2), 9));
    EXPECT_EQ (target.sampleNames()[9], source.sampleNames()[2]);
    ASSERT_TRUE (documents::readOrnamentFileDocument (target, documents::ornamentFileDocument (source, 3), 0));
    ASSERT_TRUE (documents::readOrnamentClipboardDocument (target, documents::ornamentClipboardDocument (source, 3), 8));
    EXPECT_EQ (target.ornamentNames()[0], bell);
    EXPECT_EQ (target.ornamentNames()[8], bell);
    // The bank text kept in the plug-in state also passes the strict gate when it holds a bell.
    EXPECT_TRUE (documents::parse (documents::stateBankText (source)).isObject());
}

TEST (InstrumentDocuments, ReaderRefusesTextBeyondTheLengthLimit)
{
    InstrumentBank target;
    const auto before = BankSnapshot::of (target);
    // Padding of maxTextLength spaces keeps the JSON valid but pushes the whole text over the
    // length limit.
    const auto padding = juce::String::repeatedString (" ", documents::maxTextLength);

    EXPECT_FALSE (documents::readSampleDocument (target, R"({"type": "Brindle_Sample", "sample": {"name": "x"}})" + padding, 0));
    // The refusal leaves the bank untouched.
    EXPECT_EQ (before, BankSnapshot::of (target));
}

TEST (InstrumentDocuments, DocumentTextUsesCrLfLineBreaks)
{
    InstrumentBank source;
    const auto text = documents::bankDocument (source);

    EXPECT_TRUE (datatest::hasOnlyCrLfLineBreaks (text));
    // Checks that the helper itself catches a lone LF, so the assertion above can fail.
    EXPECT_FALSE (datatest::hasOnlyCrLfLineBreaks ("{\r\n}\n"));
}
} // namespace

namespace
{
TEST (InstrumentDocuments, TextFromBytesAdmitsOnlyWellFormedUtf8)
{
    const struct
    {
        // Raw bytes, and whether they form well-formed UTF-8.
        const char* bytes;
        bool wellFormed;
    } cases[] = {
        { "plain", true },
        { "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true },   // two, three and four bytes
        { "\xc1\x81", false },                                // overlong 'A'
        { "\xe0\x80\xaf", false },                            // overlong '/'
        { "\xed\xa0\x80", false },                            // surrogate
        { "\xf4\x90\x80\x80", false },                        // beyond U+10FFFF
        { "\xe2\x82", false },                                // truncated
        { "\x80", false },                                    // stray continuation
        { "\xf8\x88\x80\x80\x80", false },                    // five-byte form
    };

    for (const auto& c : cases)
    {
        const auto size = std::strlen (c.bytes);
        EXPECT_EQ (inputChecks::isWellFormedUtf8 (c.bytes, size), c.wellFormed) << c.bytes;
        // textFromUtf8 gives an empty string exactly when the bytes are malformed; each
        // well-formed input here is non-empty.
        EXPECT_EQ (documents::textFromUtf8 (c.bytes, size).isNotEmpty(), c.wellFormed) << c.bytes;
    }

    // Length 3 takes in the embedded NUL byte, and the bytes are then not admitted.
    EXPECT_FALSE (inputChecks::isWellFormedUtf8 ("a\0b", 3));
    // Five bytes in, and the three leading bytes are dropped, leaving the two-character text.
    EXPECT_EQ (documents::textFromUtf8 ("\xef\xbb\xbf{}", 5), "{}");
}
} // namespace
