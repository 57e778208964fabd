/*
 * Drives an edit control by sending it messages and checks its text, selection and the
 * notifications it sends its parent. The fixture opens a fresh parent window for each test, and
 * Make puts edit controls in it. What a control reports arrives as WM_COMMAND in ParentProc, which
 * stores it in g_notes and then runs g_onNote if one is set. Both are globals because a window
 * procedure has no access to the fixture, so SetUp resets them and tests clear g_notes again just
 * before the step they measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Controls.h"
#include "ScreenDriver.h"
#include "WindowSystem.h"

namespace {

std::vector<std::pair<int, WORD>> g_notes;  // (control id, code)
// Runs inside the control's own notification, so whatever it does to the control happens before
// the call that caused the notification returns. Null means notifications are just recorded.
std::function<void(HWND, WORD)> g_onNote;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    // Recorded before the hook runs, so a notification raised from within the hook lands after the
    // one that caused it.
    g_notes.push_back({LOWORD(wParam), HIWORD(wParam)});
    if (g_onNote) g_onNote(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

class EditTest : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"EditParent";
    RegisterClass(&wc);
    parent = CreateWindowEx(0, u"EditParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                            nullptr);
    g_notes.clear();
    g_onNote = nullptr;
  }
  void TearDown() override {
    // Handlers set by a test capture its local variables by reference. Those are gone by now, so
    // the hook must be dropped before destroying the parent can cause further notifications.
    g_onNote = nullptr;
    DestroyWindow(parent);
  }
  HWND Make(DWORD style) {
    // For a child window the menu argument carries the control id. The 7 comes back in the low
    // word of WM_COMMAND's wParam, which is why expected notes read {7, code}.
    return CreateWindowEx(0, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 40, parent,
                          reinterpret_cast<HMENU>(7), nullptr, nullptr);
  }
  static std::u16string Text(HWND edit) {
    // GetWindowText cuts the text to 255 characters plus the terminator, so tests with longer text
    // would compare a shortened copy.
    char16_t buffer[256];
    GetWindowText(edit, buffer, 256);
    return buffer;
  }
  static std::pair<DWORD, DWORD> Selection(HWND edit) {
    DWORD from = 0, to = 0;
    // Both ends come back through the pointers as full DWORDs. The message's return value packs
    // them into 16 bits each.
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  ScreenDriver driver{240, 320, 96};
  HWND parent = nullptr;
};

// Ends past the text are pulled back to its length and reversed ends are put in order. With
// "hello", 0xFFFF becomes 5, so {0xFFFF, 0xFFFF} is an empty selection at the end, and {3, 1}
// reads back as {1, 3}.
TEST_F(EditTest, SelectionCalls) {
  struct Case {
    WPARAM start;
    LPARAM end;
    std::pair<DWORD, DWORD> selection;
  } cases[] = {
      {0, -1, {0, 5}},
      {0, 0xFFFF, {0, 5}},
      {0xFFFF, 0xFFFF, {5, 5}},
      {1, 3, {1, 3}},
      {3, 1, {1, 3}},
      {static_cast<WPARAM>(-1), 0, {2, 2}},  // -1 drops the selection, the caret stays where it was (2)
  };
  HWND edit = Make(ES_AUTOHSCROLL);
  for (const auto& c : cases) {
    SetWindowText(edit, u"hello");
    // Puts the caret at 2 before each case, so the -1 case has a known position to keep and
    // nothing carries over from the case before.
    SendMessage(edit, EM_SETSEL, 2, 2);
    SendMessage(edit, EM_SETSEL, c.start, c.end);
    EXPECT_EQ(Selection(edit), c.selection) << c.start << "," << c.end;
  }
}

TEST_F(EditTest, TypingReplacesTheSelectionAndBackspaceDeletes) {
  HWND edit = Make(ES_AUTOHSCROLL);
  SetWindowText(edit, u"hello");
  // Selects "ell", which the typed 'a' replaces: "hello" becomes "hao" with the caret after the
  // 'a'. The two backspaces then remove 'a' and 'h', leaving the caret at the start of "o".
  SendMessage(edit, EM_SETSEL, 1, 4);
  SendMessage(edit, WM_CHAR, u'a', 0);
  EXPECT_EQ(Text(edit), u"hao");
  SendMessage(edit, WM_CHAR, 8, 0);
  SendMessage(edit, WM_CHAR, 8, 0);
  EXPECT_EQ(Text(edit), u"o");
  SendMessage(edit, WM_CHAR, 8, 0);  // at the start: nothing
  EXPECT_EQ(Text(edit), u"o");
  SendMessage(edit, EM_SETSEL, 0, -1);
  SendMessage(edit, WM_CHAR, 8, 0);
  EXPECT_EQ(Text(edit), u"");
  // Read-only is switched on while the text is empty, so a typed character getting through would
  // show up at once.
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(GetWindowLong(edit, GWL_STYLE) & ES_READONLY);
  SendMessage(edit, WM_CHAR, u'x', 0);
  EXPECT_EQ(Text(edit), u"");
}

TEST_F(EditTest, MultiLineKeepsEnterAndWraps) {
  HWND edit = Make(ES_MULTILINE);
  SendMessage(edit, WM_CHAR, u'a', 0);
  // Enter arrives as a lone carriage return, yet the text holds the pair "\r\n". The second
  // backspace below therefore has to remove two characters to get from "a\r\n" to "a".
  SendMessage(edit, WM_CHAR, u'\r', 0);
  SendMessage(edit, WM_CHAR, u'b', 0);
  EXPECT_EQ(Text(edit), u"a\r\nb");
  SendMessage(edit, WM_CHAR, 8, 0);
  SendMessage(edit, WM_CHAR, 8, 0);  // the line break goes as one
  EXPECT_EQ(Text(edit), u"a");
  // No line breaks in this text, so a line count above 1 can come only from wrapping at the width
  // of the box.
  SetWindowText(edit, u"one two three four five six seven eight nine ten eleven twelve");
  EXPECT_GT(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
  HWND single = Make(ES_AUTOHSCROLL);
  SendMessage(single, WM_CHAR, u'\r', 0);
  EXPECT_EQ(Text(single), u"");
  EXPECT_EQ(SendMessage(single, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, ChangeNotifiesAlsoOnSetWindowTextAndHandlersMayReenter) {
  HWND edit = Make(ES_AUTOHSCROLL);
  g_notes.clear();
  int depth = 0;
  g_onNote = [&](HWND from, WORD code) {
    // Setting the text to "raw" makes depth 1, and the nested SetWindowText makes it 2. The depth
    // test then stops the second pass, so the handler cannot recurse without end.
    if (code != EN_CHANGE || from != edit) return;
    // The handler puts its own text in, once: that notifies again, inside this notification.
    if (++depth == 1 && Text(edit) != u"normalised") SetWindowText(edit, u"normalised");
  };
  SetWindowText(edit, u"raw");
  EXPECT_EQ(Text(edit), u"normalised");
  EXPECT_EQ(depth, 2);
  g_onNote = nullptr;
  g_notes.clear();
  SendMessage(edit, WM_CHAR, u'x', 0);
  // Typing one character gives EN_UPDATE first and EN_CHANGE after it, and the comparison also
  // fails if either is sent twice.
  std::vector<std::pair<int, WORD>> expected{{7, EN_UPDATE}, {7, EN_CHANGE}};
  EXPECT_EQ(g_notes, expected);
  g_notes.clear();
  SetFocus(edit);
  SetFocus(parent);
  expected = {{7, EN_SETFOCUS}, {7, EN_KILLFOCUS}};
  EXPECT_EQ(g_notes, expected);
}

TEST_F(EditTest, PasswordCharacterSetAndCleared) {
  HWND edit = Make(ES_PASSWORD | ES_AUTOHSCROLL);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessage(edit, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), u'#');
  SetWindowText(edit, u"secret");
  EXPECT_EQ(Text(edit), u"secret");  // the text stays; only its drawing is masked
  // A zero character ends the masking and also takes ES_PASSWORD out of the window style, so the
  // style and the message agree.
  SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_FALSE(GetWindowLong(edit, GWL_STYLE) & ES_PASSWORD);
}

}  // namespace

namespace {

// A single line without ES_AUTOHSCROLL takes typed and replaced text only while it fits in the box; SetWindowText
// is taken whole. With ES_AUTOHSCROLL everything is taken.
TEST_F(EditTest, NarrowSingleLineRefusesWhatDoesNotFit) {
  for (DWORD style : {DWORD{0}, DWORD{ES_PASSWORD}, DWORD{ES_AUTOHSCROLL}}) {
    SCOPED_TRACE(style);
    HWND edit = Make(style);
    // Dropped for each style, since an EN_MAXTEXT left from the previous control would spoil the
    // check on the next.
    g_notes.clear();
    for (int i = 0; i < 60; ++i) SendMessage(edit, WM_CHAR, u'W', 0);
    std::u16string typed = Text(edit);
    HDC dc = GetDC(edit);
    // Measures with the control's own font, as a device context starts with another one and its
    // widths would not match what the control counted. The old font goes back before the context
    // is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(edit, WM_GETFONT, 0, 0)));
    SIZE size{}, more{};
    // A password box draws its mask, so what fits is decided by the width of '*' and not of the
    // typed 'W'.
    std::u16string shown(typed.size(), style & ES_PASSWORD ? u'*' : u'W');
    GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    shown.push_back(shown.back());
    GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &more);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    bool maxText = std::any_of(g_notes.begin(), g_notes.end(), [](const auto& n) { return n.second == EN_MAXTEXT; });
    if (style & ES_AUTOHSCROLL) {
      EXPECT_EQ(typed.size(), 60u);
      EXPECT_FALSE(maxText);
    } else {
      EXPECT_LT(typed.size(), 60u);
      EXPECT_GT(typed.size(), 5u);
      EXPECT_LE(size.cx, 196);  // what it kept fits, one more would not
      EXPECT_GT(more.cx, 196);
      EXPECT_TRUE(maxText);
      // A replacement is cut to what fits, in place of the selection.
      SendMessage(edit, EM_SETSEL, 0, 2);
      SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"));
      std::u16string replaced = Text(edit);
      // The first two characters were replaced, so the last typed.size() - 2 characters must be
      // the old tail, untouched. The size check after it shows that the inserted text was
      // shortened and not the tail.
      EXPECT_EQ(replaced.substr(replaced.size() - (typed.size() - 2)), typed.substr(2));
      EXPECT_LT(replaced.size(), typed.size() - 2 + 50);
      SetWindowText(edit, std::u16string(60, u'W').c_str());
      EXPECT_EQ(Text(edit).size(), 60u);
    }
    DestroyWindow(edit);
  }
}

}  // namespace
