// The channel screens the headline list runs: the category editor in change mode and the channel's properties.
#include "HeadlineListHooks.h"

#include "CCategoryEditDlg.h"
#include "COptionChannelInfoDlg.h"
#include "NewsListHooks.h"

namespace {

int RunCategoryChange(CWnd*, const CList<CString>& names, CString* chosen) {
  CCategoryEditDlg dialog(1, nullptr, nullptr);
  for (POSITION pos = names.GetHeadPosition(); pos;) dialog.AddCategory(names.GetNext(pos));
  int result = static_cast<int>(dialog.DoModal());
  if (chosen) *chosen = dialog.GetCategory();
  return result;
}

}  // namespace

void InstallHeadlineListHooks() {
  SetCategoryChangeRunner(&RunCategoryChange);
  SetChannelPropertiesRunner(&ShowChannelProperties);
}
