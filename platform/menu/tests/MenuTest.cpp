/*
 * Exercises the menu functions through their exported interface: building a bar with a submenu,
 * reading items by position and by command, bounded text copies, replacement of items and refusal
 * of bad handles. The tests share no menu, so each creates what it needs.
 */
#include <gtest/gtest.h>

#include <string>

#include "Menu.h"

namespace {

// Asks for the length first, then copies with one more place for the terminator, and trims to the
// count returned. A missing item gives an empty string.
std::u16string TextAt(HMENU menu, int position) {
  int length = GetMenuString(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int copied = GetMenuString(menu, static_cast<UINT>(position), text.data(), length + 1, MF_BYPOSITION);
  text.resize(static_cast<size_t>(copied));
  return text;
}

TEST(Menu, ItemsKeepTextIdentifierAndSubmenu) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(file, MF_STRING, 101, u"Open"));
  ASSERT_TRUE(AppendMenu(file, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenu(file, MF_STRING | MF_GRAYED, 102, u"Exit"));
  ASSERT_TRUE(AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"File"));
  // The order becomes Open, Save, separator, Exit, which is why the count below is 4 and Exit is
  // found at position 3.
  ASSERT_TRUE(InsertMenu(file, 1, MF_BYPOSITION | MF_STRING, 103, u"Save"));

  EXPECT_EQ(GetMenuItemCount(bar), 1);
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetSubMenu(file, 0), nullptr);
  EXPECT_EQ(TextAt(file, 1), u"Save");
  EXPECT_EQ(TextAt(bar, 0), u"File");
  EXPECT_EQ(GetMenuItemID(file, 3), 102u);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));

  // A popup made by AppendMenu carries a positive identifier.
  MENUITEMINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
  ASSERT_TRUE(GetMenuItemInfo(bar, 0, TRUE, &info));
  EXPECT_GT(static_cast<int>(info.wID), 0);
  EXPECT_EQ(info.hSubMenu, file);

  // By command, through the submenus.
  WCHAR buffer[16];
  // The bar itself holds just the File popup, so finding 102 proves that the search goes down into
  // the submenu. The result 4 is the length of "Exit".
  EXPECT_EQ(GetMenuString(bar, 102, buffer, 16, MF_BYCOMMAND), 4);
  EXPECT_EQ(std::u16string(buffer), u"Exit");
  info.fMask = MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfo(bar, 102, FALSE, &info));
  EXPECT_EQ(info.fState & MF_GRAYED, MF_GRAYED);

  // Destroying the bar takes the File menu with it, so both handles must be unknown afterwards.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_EQ(GetMenuItemCount(file), -1);
}

TEST(Menu, ItemInfoTextCopyIsBounded) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 7, u"Mark All As Read");
  MENUITEMINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_TYPE;
  ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &info));
  // The zeroed structure has no buffer, so the call reports the full length, 16 characters, and
  // copies nothing.
  EXPECT_EQ(info.cch, 16u);
  WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
  info.dwTypeData = small;
  // Room for five characters means four of text and the terminator. The array is filled with x so
  // that a missing terminator would show.
  info.cch = 5;
  ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(small), u"Mark");
  EXPECT_EQ(info.cch, 4u);
  // A size of 3 leaves room for two characters.
  EXPECT_EQ(GetMenuString(menu, 0, small, 3, MF_BYPOSITION), 2);
  EXPECT_EQ(std::u16string(small), u"Ma");

  WCHAR text[] = u"Tout lire";
  MENUITEMINFO update = {};
  update.cbSize = sizeof(update);
  update.fMask = MIIM_TYPE;
  update.fType = MFT_STRING;
  update.dwTypeData = text;
  ASSERT_TRUE(SetMenuItemInfo(menu, 0, TRUE, &update));
  EXPECT_EQ(TextAt(menu, 0), u"Tout lire");
  // MIIM_TYPE replaced type and text; the identifier was not in the mask and must survive.
  EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
  DestroyMenu(menu);
}

TEST(Menu, ModifyAndInvalidHandles) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"More");
  ASSERT_TRUE(ModifyMenu(menu, 0, MF_BYPOSITION | MF_STRING, 55, u"Plain"));
  EXPECT_FALSE(IsMenu(sub));  // the replaced submenu went with its item
  EXPECT_EQ(GetMenuItemID(menu, 0), 55u);
  EXPECT_EQ(TextAt(menu, 0), u"Plain");

  EXPECT_FALSE(ModifyMenu(menu, 99, MF_BYPOSITION, 1, u"x"));
  // Handles start at 0x10000, so 0x4 cannot belong to a menu.
  EXPECT_FALSE(AppendMenu(reinterpret_cast<HMENU>(0x4), MF_STRING, 1, u"x"));
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
  EXPECT_EQ(GetSubMenu(menu, 5), nullptr);
  EXPECT_EQ(GetMenuString(menu, 5, nullptr, 0, MF_BYPOSITION), 0);
  EXPECT_TRUE(DestroyMenu(menu));
  // A second destroy is refused because the first one erased the handle.
  EXPECT_FALSE(DestroyMenu(menu));
}

}  // namespace
