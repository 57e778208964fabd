// Texts in the chosen language: every visible English text is looked up in the translation table of the language
// named by Settings "Language" (else the locale's abbreviated language name), read from
// "<Root>\Localization\<language>\Default.txt". A text without a line stays English.
#pragma once

#include <afx.h>

#include <initializer_list>

// The translation of exactly this text, or the text itself; reloads the table when the language changed.
CString LookupTranslation(CString text);
// Line by line, then tab-separated piece by piece; an empty result gives back the text.
CString Translate(CString text);
// Translates every string item with a positive command identifier, and its submenu, in place.
void TranslateMenu(HMENU menu);

// A key of a soft-key bar and its English text.
struct SoftKeyText {
  int command;
  const WCHAR* text;
};
// Gives the bar's keys their translated texts and redraws the bar.
void TranslateSoftKeys(HWND bar, std::initializer_list<SoftKeyText> keys);
