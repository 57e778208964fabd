// Message boxes. On a shown screen (the SDL backend, or when a test asks for it) a box is drawn and runs modally
// until a button is tapped (Enter: the default button, Escape: Cancel or No); on the headless screen a box takes
// its default button at once. Tests answer through the hook instead. Every box is recorded (owner, text, caption,
// type) for tests to read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#ifndef IDOK
#define IDOK 1
#endif
#ifndef IDCANCEL
#define IDCANCEL 2
#endif
#ifndef IDABORT
#define IDABORT 3
#endif
#ifndef IDRETRY
#define IDRETRY 4
#endif
#ifndef IDIGNORE
#define IDIGNORE 5
#endif
#ifndef IDYES
#define IDYES 6
#endif
#ifndef IDNO
#define IDNO 7
#endif

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
#define MessageBoxW MessageBox

struct MessageBoxCall {
  HWND owner;
  std::u16string text;
  std::u16string caption;
  UINT type;
};
// The hook answers every box while set (null: default buttons again).
using MessageBoxHook = std::function<int(const MessageBoxCall& call)>;
void SetMessageBoxHook(MessageBoxHook hook);
// The boxes shown since the last call, oldest first.
std::vector<MessageBoxCall> TakeMessageBoxCalls();
// Draws the boxes on the headless screen too (tests of the drawn box).
void SetMessageBoxDrawn(bool drawn);
// The box showing now, null when none (tests).
HWND ActiveMessageBox();
// The button a box of that type takes by default.
int MessageBoxDefaultButton(UINT type);
