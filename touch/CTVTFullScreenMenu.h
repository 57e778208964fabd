// The full-screen menu the screens use: a select-first option for the keys outside the touch edition, a refresh,
// and check marks set by command.
#pragma once

#include "CTouchFullScreenMenu.h"

class CTVTFullScreenMenu : public CTouchFullScreenMenu {
public:
  CTVTFullScreenMenu(bool bold, bool selectFirst);
  ~CTVTFullScreenMenu() override;

  void Refresh(BOOL update);
  void SetItemChecked(int commandId, bool checked);

  bool selectFirst;
};
