// The headline list's full-screen menu of the touch layout: the menus install the dialog that runs it.
#pragma once

class CNewsListDlg;

// Runs the menu modally over the list; returns when it has closed. Nonzero when a menu ran.
typedef int (*NewsListMenuRunner)(CNewsListDlg* list);
void SetNewsListMenuRunner(NewsListMenuRunner runner);
// The list's timer 5: runs the installed menu, 0 when none is installed.
int RunNewsListMenu(CNewsListDlg* list);
