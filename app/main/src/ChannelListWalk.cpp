/*
 * Turns the channel list file into rows of the list control and into lists of categories, labels
 * and feed addresses. OnAttribute receives one attribute at a time, gathers those of an outline in
 * the walk's fields, and takes an empty name with an empty value as the outline's end, when the
 * row is inserted and the fields are reset. LoadChannelList empties the targets, has the store
 * walk its file and redraws the control. Rows are shared, so changes made directly to them are
 * done under the control's lock.
 */
#include "ChannelListWalk.h"

#include "AppFolder.h"
#include "COPMLXML.h"
#include "TouchDrawing.h"
#include "TouchEdition.h"
#include "Translation.h"

namespace {

bool InList(const CList<CString>* list, const CString& text) { return list && list->Find(text) != nullptr; }

void AddOnce(CList<CString>* list, const CString& text) {
  if (list && !InList(list, text)) list->AddTail(text);
}

}  // namespace

// A channel number of -1 means that none was seen, and such an outline gives no row; a count of -1
// likewise means not given.
void CChannelListWalk::Reset() {
  m_bShow = 1;
  m_nChannel = -1;
  m_strTitle.Empty();
  m_strUrl.Empty();
  m_strLastUpdate = u"n/a";
  m_nItemCount = -1;
  m_nNewItemCount = -1;
}

void CChannelListWalk::OnAttribute(const CString& filter, const ChannelListTargets& targets, const CString& parent,
                                   const CString& name, const CString& value) {
  CTouchChannelCtrl* ctrl = targets.channelCtrl;
  if (name.IsEmpty() && value.IsEmpty()) {
    // m_nChannel is set only past the category test below, so an outline of another category is
    // still -1 here and is left out.
    if (ctrl && m_nChannel >= 0) {
      if (m_bShow)
        ctrl->InsertChannel(m_nChannel, m_strTitle, m_strLastUpdate, m_strUrl, parent, m_nItemCount, m_nNewItemCount);
      if (targets.isQueued && targets.isQueued(m_strUrl)) {
        CSingleLock hold(&ctrl->lock, TRUE);
        for (int i = 0; i < ctrl->count; ++i) {
          TouchChannelItem* row = ctrl->Row(i);
          if (row && row->feedUrl == m_strUrl) {
            // The row's cache was made for its old state and has to go when the state changes.
            row->state = RowQueued;
            FreeItemCache(row);
            break;
          }
        }
      }
    }
    Reset();
    return;
  }
  // An outline without a parent is a category itself; its text is the category name.
  if (parent.IsEmpty()) {
    if (name.CompareNoCase(u"text") == 0 && targets.categories) targets.categories->AddTail(value);
    return;
  }
  if (name.IsEmpty()) return;

  CString category = filter;
  CString labelFilter;
  const CString prefix = CString(GOOGLE_READER_CATEGORY) + GOOGLE_READER_LABEL_SEPARATOR;
  // A filter of the prefix plus "News" is split: "News" becomes the label to look for, and the
  // category to compare is the prefix's first part alone.
  if (category.GetLength() >= prefix.GetLength() && category.Left(prefix.GetLength()) == prefix) {
    labelFilter = category.Mid(prefix.GetLength());
    category = GOOGLE_READER_CATEGORY;
  }

  // Stands before the category test, so addresses are gathered from filtered-out channels too.
  if (name.CompareNoCase(u"xmlUrl") == 0 && targets.feedUrls) targets.feedUrls->insert(value);

  if (name.CompareNoCase(u"label") == 0) {
    m_bShow = labelFilter.IsEmpty() ? 1 : 0;
    int start = 0;
    // Splits at semicolons and skips empty pieces. "News;;Tech" gives "News" from 0 to 4, nothing
    // at 5, and "Tech" from 6 to the end at 10; start is then 11 and the loop ends.
    while (start <= value.GetLength()) {
      int end = value.Find(u';', start);
      if (end < 0) end = value.GetLength();
      CString label = value.Mid(start, end - start);
      start = end + 1;
      if (label.IsEmpty()) continue;
      if (!labelFilter.IsEmpty() && label == labelFilter) m_bShow = 1;
      if (targets.labels && !InList(targets.labels, label)) {
        targets.labels->AddTail(label);
        AddOnce(targets.categories, prefix + label);
      }
    }
  }

  bool passes = category.IsEmpty() || category == u"N/A" || category == parent;
  // Filter and parent may be in different languages, one as stored and one as displayed, so the
  // translated forms are compared as well.
  if (!passes) {
    CString translatedParent = Translate(parent);
    CString translatedFilter = Translate(category);
    passes = translatedParent == category || parent == translatedFilter || translatedParent == translatedFilter;
  }
  if (!passes) return;
  if (name.CompareNoCase(u"text") == 0) {
    m_strTitle = value;
  } else if (name.CompareNoCase(u"xmlUrl") == 0) {
    m_strUrl = value;
  } else if (name.CompareNoCase(u"uniqueID") == 0) {
    m_nChannel = _wtoi(value);
  } else if (name.CompareNoCase(u"itemCount") == 0) {
    m_nItemCount = _wtoi(value);
  } else if (name.CompareNoCase(u"newItemCount") == 0) {
    m_nNewItemCount = _wtoi(value);
  } else if (name.CompareNoCase(u"lastUpdateTime") == 0) {
    m_strLastUpdate = value;
  }
}

// Prefers the list under the storage root and falls back to the application folder. The second
// path is returned whether or not the file exists. CreateDirectory just fails when the folder is
// there.
CString FindChannelListFile() {
  WCHAR folder[MAX_PATH] = {};
  GetStorageRoot(folder);
  CString data = CString(folder) + u"\\ChannelData";
  CreateDirectory(data, nullptr);
  CString path = data + u"\\Channels.opml";
  if (FileExists(path)) return path;
  GetAppFolder(folder);
  data = CString(folder) + u"\\ChannelData";
  CreateDirectory(data, nullptr);
  return data + u"\\Channels.opml";
}

void LoadChannelList(COPMLXML* store, CChannelListWalk* walk, const ChannelListTargets& targets,
                     CList<CString>* readerFeeds) {
  CTouchChannelCtrl* ctrl = targets.channelCtrl;
  if (ctrl) ctrl->RemoveAllItems();
  if (store) {
    if (targets.categories) targets.categories->RemoveAll();
    if (targets.labels) targets.labels->RemoveAll();
    if (readerFeeds) readerFeeds->RemoveAll();
    if (targets.feedUrls) targets.feedUrls->clear();
    walk->Reset();
    CString path = store->GetPath();
    // The tests run left to right, so loading is tried only with a path to an existing file; any
    // failure leads to the default list.
    if (path.IsEmpty() || !FileExists(path) || !store->LoadAndWalk(path)) store->CreateDefault();
    walk->Reset();
  }
  if (ctrl) {
    {
      CSingleLock hold(&ctrl->lock, TRUE);
      for (int i = 0; i < ctrl->count; ++i)
        if (ctrl->rows[i]) FreeItemCache(ctrl->rows[i]);
      if (!g_bTouchEdition && ctrl->count > 0) ctrl->selected = 0;
    }
    ctrl->Redraw(TRUE);
  }
}

void RemoveChannelRow(CTouchChannelCtrl* ctrl, int index) {
  if (index >= 0 && index < ctrl->count) {
    CSingleLock hold(&ctrl->lock, TRUE);
    delete ctrl->rows[index];
    int pitch = ctrl->Pitch();
    // Closes the gap and recomputes each moved row's position. With a pitch of 40, four rows and
    // index 1, the last two rows move to tops 40 and 80.
    for (int i = index; i + 1 < ctrl->count; ++i) {
      TouchRow* row = ctrl->rows[i + 1];
      ctrl->rows[i] = row;
      row->top = i * pitch;
      row->bottom = row->top + pitch;
      FreeItemCache(row);
    }
    ctrl->rows[--ctrl->count] = nullptr;
    // Keeps the selection inside the list; when the last remaining row goes, it becomes -1.
    if (ctrl->selected >= ctrl->count) ctrl->selected = ctrl->count - 1;
  }
  ctrl->Redraw(TRUE);
}
