// The page as litehtml receives it: parsed by gumbo without recursion, then written out again with every element
// deeper than the limit cut (litehtml and gumbo's tree walks recurse per level), scripts and comments left out.
#pragma once

#include <string>

namespace htmlview {

constexpr int kMaxDepth = 256;

std::string GuardedSource(const std::string& html, int maxDepth = kMaxDepth);

}  // namespace htmlview
