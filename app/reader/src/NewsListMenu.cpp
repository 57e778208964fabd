/*
 * Passes the list to the installed runner and answers 0 when either is null.
 */
#include "NewsListMenu.h"

namespace {
NewsListMenuRunner g_newsListMenuRunner = nullptr;
}  // namespace

void SetNewsListMenuRunner(NewsListMenuRunner runner) { g_newsListMenuRunner = runner; }

int RunNewsListMenu(CNewsListDlg* list) { return g_newsListMenuRunner && list ? g_newsListMenuRunner(list) : 0; }
