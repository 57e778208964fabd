// What the wizard and its pages share: the screen's resolution, the two fonts, the soft-key bar of the wizard
// window, the background behind the pages' menus, and the press state of a page's touch tool bar.
#pragma once

#include <afxwin.h>

class CTouchMenu;
class CTVTFullScreenMenu;
struct TouchToolBar;

#define IDR_WIZARD_SOFTKEYS 347

int WizardDpiX();
int WizardDpiY();
// 40 points of the screen's height: the touch tool bar.
int WizardBarHeight();
// The 96-dpi or the 192-dpi picture.
int PickImage(int small, int large);
// Normal weight (13 points outside the touch layout, the system font's height in it) or bold (18 points in the
// touch layout, 13 otherwise), made from the stock system font.
HFONT CreateWizardFont(bool bold);

// The window's top on the screen.
int WizardWindowTop(HWND window);
// The user value the pages' menus are made with (from the resource module's handle).
int WizardMenuUserValue();
// Where a page's menu starts: below the header band.
int WizardMenuTop();
// The height of a page's menu below WizardMenuTop(): down to the tool bar (touch layout) or to the client bottom.
int WizardMenuHeight(HWND page);
// After the highlight colour changed from last (then set to the new one): the menu laid out again and refreshed,
// the tool bar's background made again. Either may be null.
void FollowWizardHighlight(HWND page, CTVTFullScreenMenu* menu, TouchToolBar* toolBar, COLORREF& last);
// The touch tool bar of the wizard and its pages: the pressed look and the close button (its command).
TouchToolBar* CreateWizardToolBar(int closeCommand);

// The soft-key bar of menu 347 for the wizard window, in place of the bar it had; null when it cannot be made.
HWND CreateWizardSoftKeys(HWND wizard);
// The soft keys of a page without OK: OK hidden, "Cancel". Null when the bar cannot be made.
HWND CreateWizardCancelKeys(HWND wizard);

// Paints the background of the wizard or of a page into target at the window's client origin: header band, body
// gradient, title (touch layout: the greeting and the page title), the page's menu and the tool bar.
void PaintWizardBackground(HDC target, HWND window, HFONT font, HFONT boldFont, const CString& pageTitle,
                           CTVTFullScreenMenu* menu, TouchToolBar* toolBar);

// A press on a page's touch tool bar: one per page class.
struct ToolBarPress {
  int pressed = 0;
  int command = -1;
};
// The touch input of a page that has a menu and a tool bar: pen messages in the bar strip (below client bottom - 40
// points) drive the bar, the others the menu. True when the message was taken (result set); released is the
// bar's command when the finger was lifted over it, else 0.
bool RouteTouchInput(HWND window, TouchToolBar* bar, CTouchMenu* menu, ToolBarPress& press, UINT message,
                     WPARAM wParam, LPARAM lParam, LRESULT* result, int* released);
// Draws the tool bar at the bottom of the screen in the window's coordinates.
void DrawWizardToolBar(HWND window, TouchToolBar* bar);
