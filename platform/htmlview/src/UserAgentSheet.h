// The viewer's own style sheet for every page.
#pragma once

namespace htmlview {

const char* UserAgentSheet();

}  // namespace htmlview
