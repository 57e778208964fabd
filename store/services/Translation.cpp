/*
 * Turns English interface text into the chosen language through the shared TranslationTable.
 * Translate cuts a text into pieces, and LookupTranslation picks the language, has the table load
 * it if needed and falls back to the English piece. The menu and soft-key functions read or
 * receive English texts, pass them through Translate and write the results back to the controls.
 */
#include "Translation.h"

#include <Menu.h>
#include <aygshell.h>

#include "AppFolder.h"
#include "TranslationTable.h"

namespace {

// Each piece between separators looked up by itself, joined with the same separators.
CString TranslatePieces(const CString& text, WCHAR separator) {
  CString result;
  int start = 0;
  // Empty pieces between adjacent separators are kept, so the layout of the text survives.
  for (;;) {
    int cut = text.Find(separator, start);
    if (cut < 0) {
      result += LookupTranslation(text.Mid(start));
      break;
    }
    result += LookupTranslation(text.Mid(start, cut - start));
    result += separator;
    start = cut + 1;
  }
  return result;
}

void TranslateMenuLevel(HMENU menu, int depth) {
  // The depth limit ends the recursion on very deeply nested menus.
  if (!menu || depth > 16) return;
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    MENUITEMINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) continue;
    // Separators usually carry identifier 0. The skip comes before the submenu step, so such an
    // item's submenu is not visited either.
    if (static_cast<int>(info.wID) <= 0) continue;
    int length = GetMenuStringW(menu, static_cast<UINT>(position), nullptr, 0, MF_BYPOSITION);
    CString text;
    if (length > 0) {
      GetMenuStringW(menu, static_cast<UINT>(position), text.GetBuffer(length + 1), length + 1, MF_BYPOSITION);
      text.ReleaseBuffer();
    }
    if (HMENU sub = GetSubMenu(menu, position)) TranslateMenuLevel(sub, depth + 1);
    CString translated = Translate(text);
    MENUITEMINFO update = {};
    update.cbSize = sizeof(update);
    update.fMask = MIIM_TYPE;
    update.fType = MFT_STRING;
    update.dwTypeData = translated.GetBuffer();
    SetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &update);
    translated.ReleaseBuffer();
  }
}

}  // namespace

CString LookupTranslation(CString text) {
  WCHAR localeName[16] = {};
  GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, localeName, 16);
  localeName[15] = 0;
  CString locale(localeName);
  if (locale.GetLength() <= 1) return text;
  CString wanted = ReadRegistryString(u"Language", u"");
  if (wanted.IsEmpty()) wanted = locale;
  TranslationTable& table = TranslationTable::Instance();
  // Done on each lookup so that a changed setting takes effect at once; with the same language it
  // costs one comparison.
  table.EnsureLanguage(wanted);
  CString translation;
  return table.Find(text, translation) ? translation : text;
}

CString Translate(CString text) {
  // Lines come first: "Open\tCtrl+O" is looked up whole, then "Open" and "Ctrl+O" separately.
  CString result = TranslatePieces(TranslatePieces(text, u'\n'), u'\t');
  return result.IsEmpty() ? text : result;
}

void TranslateMenu(HMENU menu) { TranslateMenuLevel(menu, 0); }

void TranslateSoftKeys(HWND bar, std::initializer_list<SoftKeyText> keys) {
  for (const SoftKeyText& key : keys) {
    CString text = Translate(key.text);
    TBBUTTONINFO button{};
    button.cbSize = sizeof button;
    button.dwMask = TBIF_TEXT;
    // The structure only borrows the text, which lives until the synchronous send returns.
    button.pszText = const_cast<LPWSTR>(text.GetString());
    ::SendMessage(bar, TB_SETBUTTONINFO, static_cast<WPARAM>(key.command), reinterpret_cast<LPARAM>(&button));
  }
  ::InvalidateRect(bar, nullptr, TRUE);
}
