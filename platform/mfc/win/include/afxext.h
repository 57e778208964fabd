// The class library's extensions: everything of afxwin.h and the common controls.
#pragma once

#include "afxwin.h"
#include "afxcmn.h"
