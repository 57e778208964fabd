/*
 * Keeps two process-wide function pointers, both null until a setter runs, so whoever calls a
 * getter has to test the result first.
 */
#include "NewsListHooks.h"

namespace {
ChannelPropertiesRunner g_properties = nullptr;
CategoryChangeRunner g_category = nullptr;
}  // namespace

void SetChannelPropertiesRunner(ChannelPropertiesRunner runner) { g_properties = runner; }
ChannelPropertiesRunner GetChannelPropertiesRunner() { return g_properties; }
void SetCategoryChangeRunner(CategoryChangeRunner runner) { g_category = runner; }
CategoryChangeRunner GetCategoryChangeRunner() { return g_category; }
