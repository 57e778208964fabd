// The page as litehtml receives it: parsed by gumbo without recursion, then written out again with every element
// deeper than the limit cut (litehtml and gumbo's tree walks recurse per level), tables too deep for litehtml's
// table layout written as blocks, scripts and comments left out.
#pragma once

#include <string>

namespace htmlview {

constexpr int kMaxDepth = 256;
// Tables inside this many tables are written as plain blocks.
constexpr int kMaxTableDepth = 8;

std::string GuardedSource(const std::string& html, int maxDepth = kMaxDepth);
// Start tags beyond maxOpen open elements left out, with as many end tags after them.
std::string LimitNesting(const std::string& html, int maxOpen);

}  // namespace htmlview
