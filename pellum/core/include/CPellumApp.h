// The library's application object.
#pragma once

#include <afx.h>

class CPellumApp : public CWinApp {
public:
  CPellumApp();
  BOOL InitInstance() override;
};
