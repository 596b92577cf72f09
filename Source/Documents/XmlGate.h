#pragma once

#include <cstddef>

namespace inputChecks
{
// The gate in front of the framework's XML parser, which recurses once per element and
// understands DTDs. It admits only what the state writer produces: an optional <?xml ...?>
// header, one top element with nested elements and quoted attributes, text, and the five
// named or short numeric character references, nested no deeper than maxDepth.
bool admitsXml (const char* text, std::size_t length, int maxDepth) noexcept;
} // namespace inputChecks
