// The class library's standard dialogs: property sheets and pages, the file dialog.
#pragma once

#include "afxwin.h"
#include "afxcmn.h"
#include "CPropertySheet.h"
#if __has_include("CFileDialog.h")
#include "CFileDialog.h"
#endif
