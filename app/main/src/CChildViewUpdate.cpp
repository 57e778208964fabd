// The main view's update state: Refresh, the engine's messages and timer 3.
#include "CChannelListDlg.h"
#include "CChildView.h"
#include "TarvelCommands.h"
#include "TarvelMessages.h"

void CChildView::OnRefreshAll() {
  // The update of all channels (or of the single channel the screen names) starts here.
}

void CChildView::OnRefreshChannel() {
  CTouchChannelCtrl* ctrl = m_pChannelList ? m_pChannelList->m_pChannelCtrl : nullptr;
  if (!ctrl) return;
  m_pChannelList->m_nSingleChannel = ctrl->ValidSelected();
  SendMessage(WM_COMMAND, ID_REFRESH, 0);
}

bool CChildView::HandleUpdateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CHANNELS_DOWNLOAD_START:
      if (!m_bDownloading) OnRefreshAll();
      *result = CWnd::DefWindowProc(message, wParam, lParam);
      return true;
    case WM_CHANNELS_DOWNLOAD_END:
      SetDownloading(0);
      *result = CWnd::DefWindowProc(message, wParam, lParam);
      return true;
  }
  return false;
}

bool CChildView::HandleUpdateTimer(UINT_PTR id) { return false; }
