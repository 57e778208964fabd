/*
 * Checks a CCeListCtrlEx from outside, through list messages, item rectangles and the colours of
 * captured pixels. The fixture creates an ordinary list view under an owner window and subclasses
 * it, so what the control sets up at that moment is tested too. A test then changes the mode,
 * font, texts or pictures, paints through Show and reads the screen. Holds need no real waiting,
 * as the gesture answer is set beforehand, and a menu is driven by steps scripted before the
 * button message is sent. One test instead binds the list inside a modal dialog built in memory.
 */
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

#include <fstream>
#include <string>
#include <vector>

#include "CCeListCtrlEx.h"
#include "CeListDrawing.h"
#include "Files.h"
#include "ScreenDriver.h"
#include "TestScreen.h"
#include "ResourceTable.h"
#include "ScreenScale.h"
#include "TempFolder.h"

namespace {

// The caller owns the font and may delete it only when no list uses it any more.
HFONT Font(int height) {
  LOGFONT face{};
  face.lfHeight = height;
  return CreateFontIndirect(&face);
}

HBITMAP Solid(COLORREF color) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with it
  // would lose the colour.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  // The bitmap must leave the DC before it is handed out, since it can be selected into only one
  // DC at a time. The caller deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

// Low byte first, as icon files store their numbers.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}

// A 16 x 16 icon file of 32-bit pixels, all of one colour; dataSize as its directory states it.
std::string Icon(uint32_t bgra, uint32_t dataSize) {
  std::string s;
  Put16(s, 0), Put16(s, 1), Put16(s, 1);
  s += std::string{16, 16, 0, 0};
  // The picture starts at byte 22: 6 bytes of header and 16 of the single directory entry.
  Put16(s, 1), Put16(s, 32), Put32(s, dataSize), Put32(s, 22);
  // The height is 32 for a 16-pixel icon because the colour rows and the mask rows are counted
  // together.
  Put32(s, 40), Put32(s, 16), Put32(s, 32), Put16(s, 1), Put16(s, 32);
  // The rest of the 40-byte header, of which 16 bytes are written above.
  s += std::string(24, '\0');
  for (int i = 0; i < 16 * 16; ++i) Put32(s, bgra);
  s += std::string(16 * 4, '\0');  // mask: nothing transparent
  // Cuts or pads the file to the stated size. With 100 it ends after the header and 60 bytes, or
  // 15 pixels; with 1128 nothing changes.
  s.resize(22 + dataSize, '\0');
  return s;
}

class CeListOnScreen : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
    owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, screen.width, screen.height, nullptr, nullptr);
    ASSERT_TRUE(owner.m_hWnd);
    SHFullScreen(owner.m_hWnd, SHFS_HIDETASKBAR);
    // LVS_SHOWSELALWAYS is asked for here so that the first test can show it gone after set-up.
    HWND window = CreateWindowEx(0, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0,
                                 screen.width, screen.height * 5 / 8, owner.m_hWnd, reinterpret_cast<HMENU>(1010), nullptr, nullptr);
    ASSERT_TRUE(list.SubclassWindow(window));
    font = Font(-24);
    list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    for (int i = 0; i < 4; ++i) list.InsertItem(i, (u"Row " + std::u16string(1, u'0' + i)).c_str());
  }
  void TearDown() override {
    // The gesture answer is not part of the fixture, so it would otherwise carry over into later
    // tests.
    shell::SetGestureAnswer(-1);
    SHFullScreen(owner.m_hWnd, SHFS_SHOWTASKBAR);
    // The window goes before the font it draws with.
    list.DestroyWindow();
    owner.DestroyWindow();
    DeleteObject(font);
    if (images) ImageList_Destroy(images);
  }
  // Painting happens in the message loop, so call this after a change and before reading pixels;
  // otherwise the screen still shows the state before.
  void Show() {
    list.Invalidate(TRUE);
    driver.Script({ScreenDriver::Advance(50)});
    driver.RunMessageLoop();
  }
  // Takes screen coordinates, while Rect gives the list's client coordinates. The two agree
  // because the owner and the list both sit at 0, 0 without a border.
  uint32_t Pixel(int x, int y) { return ScreenDriver::Capture(RECT{x, y, x + 1, y + 1})[0]; }
  RECT Rect(int row, int code) {
    RECT r;
    list.GetItemRect(row, &r, code);
    return r;
  }
  // A COLORREF has red in its low byte and a captured pixel has it in the high one: RGB(255, 0, 0)
  // is 0x0000FF and becomes 0xFF0000.
  static uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
  void UseImages() {
    images = ImageList_Create(16, 16, ILC_COLOR32, 3, 0);
    // The order fixes the image indexes: 0 red, 1 green, 2 grey.
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(128, 128, 128)}) {
      HBITMAP b = Solid(c);
      ImageList_Add(images, b, nullptr);
      // The image list keeps its own copy of the picture.
      DeleteObject(b);
    }
    list.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  }

  TestScreenSize screen = TestScreen();
  // The order of the members matters: the driver is built from the screen size, and it is made
  // before the windows and destroyed after them.
  ScreenDriver driver{screen.width, screen.height, screen.dpi};
  CWnd owner;
  CCeListCtrlEx list;
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
};

TEST_F(CeListOnScreen, SetUpMakesAnOwnerDrawnReportWithoutHeader) {
  DWORD style = list.GetStyle();
  EXPECT_EQ(style & 0x4605u, 0x4605u);
  EXPECT_EQ(style & LVS_SHOWSELALWAYS, 0u);
  EXPECT_TRUE(list.GetExStyle() & 0x20000000);
  RECT window;
  list.GetWindowRect(&window);
  EXPECT_EQ(list.GetColumnWidth(0), window.right - window.left - GetSystemMetrics(SM_CXVSCROLL) - ScaleX(2, 0));
}

// The expected heights fit one and a half times the font height plus 3 for one line, and two and a
// half times plus 3 for two: a font of 12 gives 21 and 33, one of 24 gives 39 and 63.
TEST_F(CeListOnScreen, RowHeightFollowsTheFontAndTheMode) {
  struct Case {
    int twoLine, fontHeight, height;
  } cases[] = {{0, -12, 21}, {1, -12, 33}, {0, -24, 39}, {1, -24, 63}};
  for (const Case& c : cases) {
    list.SetTwoLineMode(c.twoLine);
    HFONT f = Font(c.fontHeight);
    list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    EXPECT_EQ(list.m_nRowHeight, c.height);
    // The stored height alone would not show that the list view really lays its rows out with it.
    RECT r = Rect(0, LVIR_BOUNDS);
    EXPECT_EQ(r.bottom - r.top, c.height);
    // The fixture's font goes back in first, as the list would otherwise be left holding a deleted
    // one.
    list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    DeleteObject(f);
  }
}

TEST_F(CeListOnScreen, FocusedRowGradientAndGridLines) {
  list.SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  Show();
  RECT label = Rect(1, LVIR_LABEL), bounds0 = Rect(0, LVIR_BOUNDS);
  // Close to the label's right end, clear of the short title, so that the pixel shows background
  // and not text.
  int right = label.right - 4;
  EXPECT_EQ(Pixel(right, (label.top + label.bottom) / 2), Rgb(GetSysColor(COLOR_HIGHLIGHT)));
  // Left of the label the picture area keeps the window colour, on the focused row too.
  if (label.left > 0) EXPECT_EQ(Pixel(label.left - 1, label.top + 2), Rgb(GetSysColor(COLOR_WINDOW)));
  uint32_t shaded = Pixel(right, bounds0.top + 3);
  EXPECT_NE(shaded, Rgb(GetSysColor(COLOR_WINDOW)));
  // The rows start at the top of the list, so y = pitch is the first pixel of row 1.
  int pitch = bounds0.bottom - bounds0.top;
  // One line: no grid lines.
  EXPECT_NE(Pixel(right, pitch), 0xC0C0C0u);

  list.m_bGradient = 0;
  list.SetTwoLineMode(1);
  // The font is sent again after the mode change so that the rows are measured for two lines; the
  // rectangle read before is stale and is fetched again below. With this font the lines are then
  // expected at y 63 and 126.
  list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  Show();
  bounds0 = Rect(0, LVIR_BOUNDS);
  pitch = bounds0.bottom - bounds0.top;
  EXPECT_EQ(Pixel(right, bounds0.top + 3), Rgb(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(Pixel(right, pitch), 0xC0C0C0u);
  EXPECT_EQ(Pixel(right, 2 * pitch), 0xC0C0C0u);
  ScreenDriver::SaveScreen(screen.Name("ce-list-two-line"));
}

TEST_F(CeListOnScreen, AnIconWithANegativeColourTableFallsBackToTheListsPictures) {
  TempFolder folder("celist");
  // Of the 100 bytes stated, 60 remain after the header, far fewer than the 1088 that the pixels
  // and the mask of such an icon take.
  std::ofstream(folder.File("bad.ico"), std::ios::binary) << Icon(0xFF00FF00u, 100);  // table count below 0
  std::ofstream(folder.File("good.ico"), std::ios::binary) << Icon(0xFF0000FFu, 40 + 16 * 64 + 16 * 4)  /* blue */;
  UseImages();
  // The text of column 4 is the path of the row's icon file. The columns have no width, so the
  // texts themselves take no room.
  for (int c = 1; c <= 4; ++c) list.InsertColumn(c, u"", LVCFMT_LEFT, 0);
  list.SetItemText(1, 4, (folder.Phone("bad.ico")).c_str());
  list.SetItemText(2, 4, (folder.Phone("good.ico")).c_str());
  Show();
  auto picture = [&](int row) {
    RECT bounds = Rect(row, LVIR_BOUNDS);
    // Samples inside the picture, which is centred in the row and is 32 pixels high at 192 dots
    // per inch, else 16. In a row of 39 that is 19 - 16 + 1 + 8 = 12 pixels below the top, or 20
    // with the smaller picture.
    int y = bounds.top + (bounds.bottom - bounds.top) / 2 - (screen.dpi == 192 ? 16 : 8) + 1;
    return Pixel(bounds.left + 8, y + 8);
  };
  EXPECT_EQ(picture(0), 0xFF0000u);  // the item's own image over image 1
  // Row 0 has no icon path, so it shows what a row looks like with the list's pictures alone.
  EXPECT_EQ(picture(1), picture(0));
  EXPECT_EQ(picture(2), 0x0000FFu);  // the icon file
  ScreenDriver::SaveScreen(screen.Name("ce-list-pictures"));
}

TEST_F(CeListOnScreen, HoldSelectsTheRowUnderTheFingerFromItsTopPixel) {
  // The button messages below are taken for a tap-and-hold at once.
  shell::SetGestureAnswer(GN_CONTEXTMENU);
  list.m_nMenuId = 305;
  POINT top{0, 0};
  list.GetItemPosition(2, &top);
  // The very first pixel of row 2, where a hit test off by one would choose row 1.
  list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(40, top.y));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
  // Below the rows: nothing is held, the selection from before stays and no menu opens.
  RECT last = Rect(3, LVIR_BOUNDS);
  list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(40, last.bottom + 5));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(ActivePopupMenu(), nullptr);
}

// A full-screen dialog as the classic screens make them: the list bound by DDX_Control, the template's font.
class ListDialog : public CDialog {
public:
  CCeListCtrlEx list;
  int heightAfterInit = 0;
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1010, list);
  }
  BOOL OnInitDialog() override {
    // The base class runs the data exchange that binds the list, so the row height can be read
    // only after it.
    CDialog::OnInitDialog();
    heightAfterInit = list.m_nRowHeight;
    // Ends the dialog before it takes input, so DoModal returns by itself.
    EndDialog(IDOK);
    return TRUE;
  }

protected:
  // The full-screen resize lays the list out again, and the list view measures its rows.
  afx_msg void OnSize(UINT, int cx, int cy) {
    // A size message can come before the list is bound; it has no window then.
    if (list.m_hWnd) list.MoveWindow(0, 0, cx, cy);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ListDialog, CDialog)
  ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(CeListOnScreen, ADialogsListIsMeasuredInTheDialogsFont) {
  // A dialog template laid out by hand in 16-bit words: the header with one control, empty menu,
  // class and title, then the font's size and face, then the list.
  std::vector<WORD> t;
  auto words = [&](std::initializer_list<WORD> w) { t.insert(t.end(), w); };
  auto text = [&](const char16_t* s) {
    for (; *s; ++s) t.push_back(static_cast<WORD>(*s));
    t.push_back(0);
  };
  DWORD style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  words({LOWORD(style), HIWORD(style), 0, 0, 1, 0, 0, 163, 150, 0, 0, 0, 9});
  text(u"Tahoma");
  // A control's entry must start on a 4-byte boundary. Here 13 words and the 7 of the face name
  // make 20, so nothing is added; a face name of another length may need the extra word.
  if (t.size() % 2) t.push_back(0);
  DWORD item = WS_CHILD | WS_VISIBLE | LVS_REPORT;
  words({LOWORD(item), HIWORD(item), 0, 0, 5, 5, 150, 100, 1010});
  text(u"SysListView32");
  // No title and no creation data for the control.
  words({0, 0});
  ListDialog dialog;
  dialog.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(t.data()));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  HDC screen = GetDC(nullptr);
  // Points to pixels, rounded by adding half of 72: 9 points are 12 pixels at 96 dots per inch and
  // 24 at 192.
  int pixels = (9 * GetDeviceCaps(screen, LOGPIXELSY) + 36) / 72;
  ReleaseDC(nullptr, screen);
  // 21 at 96 dots per inch.
  EXPECT_EQ(dialog.heightAfterInit, ListRowHeight(-pixels, 0));
}

TEST_F(CeListOnScreen, ItsOwnLabelEditingIsAnsweredWithoutTheParent) {
  struct Case {
    int code;
    LRESULT result;
  } cases[] = {{-50, 1}, {static_cast<int>(LVN_BEGINLABELEDITW), 0}, {static_cast<int>(LVN_ENDLABELEDITW), 0}};
  for (const Case& c : cases) {
    NMHDR header{list.m_hWnd, 1010, static_cast<UINT>(c.code)};
    // Sent to the owner as a list view would send it. The owner is a plain CWnd without a handler,
    // so the class library hands the notification back to the list, whose answer is the result.
    EXPECT_EQ(owner.SendMessage(WM_NOTIFY, 1010, reinterpret_cast<LPARAM>(&header)), c.result) << c.code;
  }
}

TEST_F(CeListOnScreen, StyledTitlesAndTheRightHandText) {
  // Column 1 holds the right-hand text and column 3 the number that picks the title's style.
  for (int c = 1; c <= 3; ++c) list.InsertColumn(c, u"", LVCFMT_LEFT, 0);
  list.SetItemText(0, 1, u"12");
  list.SetItemText(1, 3, u"2");  // red title
  list.SetItemText(2, 3, u"3");  // bold and red
  list.SetItemText(2, 1, u"7");
  auto count = [&](int row, uint32_t colour, bool rightHalf) {
    RECT label = Rect(row, LVIR_LABEL);
    RECT area{rightHalf ? (label.left + label.right) / 2 : label.left, label.top, label.right, label.bottom};
    int n = 0;
    // Counts exact matches only; blended pixels at the edges of letters do not count.
    for (uint32_t p : ScreenDriver::Capture(area)) n += p == colour;
    return n;
  };
  Show();
  EXPECT_EQ(count(0, 0xFF0000u, false), 0);
  EXPECT_GT(count(1, 0xFF0000u, false), 0);
  EXPECT_GT(count(2, 0xFF0000u, false), 0);
  // One line: the right-hand text in the row's own colour, at the right end.
  EXPECT_GT(count(0, 0x000000u, true), 0);
  // Row 3 has no right-hand text, which shows that a title does not reach the right half and that
  // the pixels counted in row 0 are not its title.
  EXPECT_EQ(count(3, 0x000000u, true), 0);
  list.SetTwoLineMode(1);
  list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  Show();
  // Two lines: it is grey, on the second line.
  EXPECT_GT(count(0, 0x808080u, true), 0);
  ScreenDriver::SaveScreen(screen.Name("ce-list-styles"));
}


// A tap-and-hold menu of the test: one popup with "Rename" (1013).
const unsigned char kHoldMenu[] = {0, 0, 0, 0, 0x90, 0, 'P', 0, 0, 0, 0x80, 0, 0xF5, 0x03,
                                   'R', 0, 'e', 0, 'n', 0, 'a', 0, 'm', 0, 'e', 0, 0, 0};
// 900 is the number that the test below puts into m_nMenuId.
const tarvel::ResourceEntry kHoldMenuEntry[] = {{nullptr, 4, nullptr, 900, kHoldMenu, sizeof kHoldMenu}};

TEST_F(CeListOnScreen, AHeldRowOpensTheMenuAndTheEmptyAreaNone) {
  // Registers once per process, even when the test is repeated.
  static const bool registered = [] {
    tarvel::RegisterResourceTable(kHoldMenuEntry, 1, kHoldMenuEntry);
    return true;
  }();
  (void)registered;
  shell::SetGestureAnswer(GN_CONTEXTMENU);
  list.m_nMenuId = 900;
  POINT top{0, 0};
  list.GetItemPosition(1, &top);
  bool opened = false;
  // Scripted first, because the button message below does not return until the menu has closed;
  // the steps run while it is open, and Escape closes it.
  driver.Script({ScreenDriver::Call([&] {
                   opened = ActivePopupMenu() != nullptr;
                   ScreenDriver::SaveScreen(screen.Name("ce-list-hold-menu"));
                 }),
                 ScreenDriver::Key(VK_ESCAPE)});
  list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(40, top.y + 2));
  EXPECT_TRUE(opened);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // Below the rows, with row 1 still selected: no menu.
  RECT last = Rect(3, LVIR_BOUNDS);
  opened = false;
  // Should a menu open after all, Escape closes it, so the test fails instead of hanging.
  driver.Script({ScreenDriver::Call([&] { opened = ActivePopupMenu() != nullptr; }), ScreenDriver::Key(VK_ESCAPE)});
  list.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(40, last.bottom + 5));
  EXPECT_FALSE(opened);
  EXPECT_FALSE(driver.Done());  // nothing waited for the steps
  // Drops the steps that were not used, so that no later message loop runs them.
  driver.Script({});
}

}  // namespace
