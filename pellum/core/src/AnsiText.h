// Texts as the bytes that go onto the wire and into files: the ANSI code page, up to a first NUL, as the
// connection sends a body.
#pragma once

#include <string>

#include "CString.h"

std::string ToAnsi(const CString& text);
