#include "NewsListHooks.h"

namespace {
NewsListMenuRunner g_menu = nullptr;
ChannelPropertiesRunner g_properties = nullptr;
CategoryChangeRunner g_category = nullptr;
}  // namespace

void SetNewsListMenuRunner(NewsListMenuRunner runner) { g_menu = runner; }
NewsListMenuRunner GetNewsListMenuRunner() { return g_menu; }
void SetChannelPropertiesRunner(ChannelPropertiesRunner runner) { g_properties = runner; }
ChannelPropertiesRunner GetChannelPropertiesRunner() { return g_properties; }
void SetCategoryChangeRunner(CategoryChangeRunner runner) { g_category = runner; }
CategoryChangeRunner GetCategoryChangeRunner() { return g_category; }
