/*
 * Finds the main view and its channel list, and holds the rules for category names. The name tests
 * tell the sync service's categories from the others, and the list helpers search, replace or
 * remove a name in place.
 */
#include "CategoryNames.h"

#include "CChannelListDlg.h"
#include "CChildView.h"
#include "CMainFrame.h"

// Null when there is no main window or it is not a CMainFrame; the view is a member of the frame
// and lives only as long as it does.
CChildView* MainView() {
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? &frame->m_wndView : nullptr;
}

CChannelListDlg* ChannelListScreen() {
  CChildView* view = MainView();
  return view ? view->m_pChannelList : nullptr;
}

// The prefix has 16 characters and its case counts: "Google Reader - Tech" matches, plain "Google
// Reader" does not.
bool IsLabelCategory(const CString& name) { return name.Left(16) == u"Google Reader - "; }

// Wider than IsLabelCategory: it also takes the bare name and ignores case, so "google reader" and
// "GOOGLE READER - x" both match.
bool IsReaderCategoryName(const CString& name) {
  return name.CompareNoCase(u"Google Reader") == 0 || name.Left(16).CompareNoCase(u"Google Reader - ") == 0;
}

bool HasCategoryName(const CList<CString>& names, const CString& name, bool ignoreCase) {
  for (POSITION pos = names.GetHeadPosition(); pos;) {
    const CString& entry = names.GetNext(pos);
    if (ignoreCase ? entry.CompareNoCase(name) == 0 : entry == name) return true;
  }
  return false;
}

void ReplaceCategoryName(CList<CString>& names, const CString& oldName, const CString& newName) {
  // Only the first match changes, and it keeps its place in the list; without a match the list
  // stays as it is.
  for (POSITION pos = names.GetHeadPosition(); pos; names.GetNext(pos))
    if (names.GetAt(pos) == oldName) {
      names.SetAt(pos, newName);
      return;
    }
}

void RemoveCategoryName(CList<CString>& names, const CString& name) {
  for (POSITION pos = names.GetHeadPosition(); pos; names.GetNext(pos))
    if (names.GetAt(pos) == name) {
      // Removing the entry makes pos invalid, so the function has to return before the loop
      // advances it.
      names.RemoveAt(pos);
      return;
    }
}
