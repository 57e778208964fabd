// The account password (Pellum "Password") is stored protected: a prefix and the base64 of the per-user
// CryptProtectData blob. A stored value without the prefix is a clear password: it is used, and protected at once.
// Never log either form.
#pragma once

#include <afx.h>

extern const WCHAR kProtectedPasswordPrefix[];

// The protected form; empty for an empty password or when protection fails.
CString ProtectPassword(const CString& clear);
// The clear password of a stored value; wasClear tells whether it was stored without protection. A protected value
// that does not open (another user's, changed) gives an empty password.
CString UnprotectPassword(const CString& stored, BOOL* wasClear = nullptr);

// Through the application profile (section "Pellum"): reads and re-protects a clear value; writes protected.
CString ReadPellumPassword();
BOOL WritePellumPassword(const CString& clear);
