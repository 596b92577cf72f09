/*
 * Decides in one forward scan whether a text has the restricted XML shape, before a full parser
 * sees it. admits owns the scan and moves the shared cursor p through the text. It hands off to
 * tag, skipTo and reference at a tag, a closing tag or an '&'. Each helper advances p past what it
 * accepts and returns false at the first character outside the shape, so the scan never backs up.
 * admitsXml builds a fresh gate for each call, and a gate is used once.
 */
#include "XmlGate.h"

#include "InputChecks.h"

#include <cstring>

namespace inputChecks
{
namespace
{
// One pass over the text, counting open elements.
class XmlGate
{
public:
    XmlGate (const char* text, std::size_t length, int maxDepthToAdmit) noexcept
        : p (text), end (text + length), maxDepth (maxDepthToAdmit)
    {
    }

    bool admits() noexcept
    {
        // The header's contents are skipped unchecked up to the first "?>"; a header with no "?>"
        // rejects the whole text.
        if (startsWith ("<?xml"))
        {
            while (p != end && ! startsWith ("?>"))
                ++p;

            if (p == end)
                return false;

            p += 2;
        }

        int depth = 0;
        bool sawElement = false;

        while (p != end)
        {
            if (*p == '&')
            {
                if (! reference())
                    return false;

                continue;
            }

            if (*p != '<')
            {
                // A stray '>' after the top element has closed rejects the text; inside an
                // element, and before the first one, it passes as text.
                if (*p == '>' && depth == 0 && sawElement)
                    return false;

                ++p;
                continue;
            }

            ++p;

            // Comments, CDATA, DOCTYPE and processing instructions ('<!' and '<?') are all
            // rejected, and so is a '<' at the very end.
            if (p == end || *p == '!' || *p == '?')
                return false;

            if (*p == '/')
            {
                // A closing tag is checked only for depth and for reaching '>' without a '<' or
                // quote; a close with nothing open drives depth below zero and rejects.
                if (--depth < 0 || ! skipTo ('>'))
                    return false;

                continue;
            }

            // With maxDepth 2, "<a><b><c/></b></a>" reaches depth 3 at c and rejects; an element
            // opening at depth 1 after the first top element rejects as a second root.
            if (++depth > maxDepth || (sawElement && depth == 1))
                return false;

            sawElement = true;
            bool selfClosing = false;

            if (! tag (selfClosing))
                return false;

            if (selfClosing)
                --depth;
        }

        // Empty or text-only input rejects because no element was seen; an unclosed element leaves
        // depth above zero.
        return sawElement && depth == 0;
    }

private:
    bool startsWith (const char* prefix) const noexcept
    {
        // Compares through a copy of p, so the cursor stays put; running into end mid-prefix means
        // no match.
        auto q = p;

        for (; *prefix != 0; ++prefix, ++q)
            if (q == end || *q != *prefix)
                return false;

        return true;
    }

    bool skipTo (char wanted) noexcept
    {
        while (p != end && *p != wanted)
        {
            if (*p == '<' || *p == '"' || *p == '\'')
                return false;

            ++p;
        }

        if (p == end)
            return false;

        ++p;
        return true;
    }

    // After '<': the name, attributes with quoted values, then '>' or '/>'.
    bool tag (bool& selfClosing) noexcept
    {
        while (p != end)
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                ++p;

                while (p != end && *p != c)
                {
                    if (*p == '<')
                        return false;

                    if (*p == '&')
                    {
                        if (! reference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p == end)
                    return false;

                ++p;
                continue;
            }

            if (c == '<' || c == '&')
                return false;

            ++p;

            if (c == '>')
                return true;

            if (c == '/' && p != end && *p == '>')
            {
                ++p;
                selfClosing = true;
                return true;
            }
        }

        return false;
    }

    bool reference() noexcept
    {
        ++p;   // '&'

        // Named references are tried first; only a '#' after '&' leads to the numeric form.
        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (name))
            {
                p += std::strlen (name);
                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        const auto hex = p != end && (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        int count = 0;

        while (p != end && (hex ? isHexDigit (*p) : isDigit (*p)))
        {
            ++p;
            ++count;
        }

        // "&#x41;" has two hex digits and passes; "&#12345678;" has eight decimal digits and
        // fails, and "&#;" fails with count 0.
        if (count == 0 || count > (hex ? 6 : 7) || p == end || *p != ';')
            return false;

        ++p;
        return true;
    }

    const char* p;
    const char* const end;
    const int maxDepth;
};
} // namespace

bool admitsXml (const char* text, std::size_t length, int maxDepth) noexcept
{
    return XmlGate (text, length, maxDepth).admits();
}
} // namespace inputChecks
