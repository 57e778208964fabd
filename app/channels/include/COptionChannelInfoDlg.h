// A channel's properties in the touch layout: a sheet with the address and title page ("Title") and the channel's
// header fields from its downloaded feed file ("Details"); and the one entry that shows a channel's properties.
#pragma once

#include <afxwin.h>

#include "COptionChannelInfoMainDialog.h"
#include "CPropertySheet.h"
#include "CXTHtmlDialog.h"

#define IDD_CHANNEL_DETAILS 168
#define IDD_CHANNEL_DESCRIPTION 169
#define IDS_TOUCH_CAPTION 57344

// The channel's header fields as HTML; an empty page when its feed file was never downloaded.
class COptionChannelInfoDescDlg : public CXTHtmlDialog {
  DECLARE_DYNCREATE(COptionChannelInfoDescDlg)

public:
  COptionChannelInfoDescDlg();
  ~COptionChannelInfoDescDlg() override;

  BOOL OnInitDialog() override;

  int m_nChannel = 0;
  CString m_strHtml;  // the page shown

protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// The "Details" page: a title over the description page.
class COptionChannelInfoDetailsDlg : public CPropertyPage {
  DECLARE_DYNAMIC(COptionChannelInfoDetailsDlg)

public:
  COptionChannelInfoDetailsDlg();
  ~COptionChannelInfoDetailsDlg() override;

  // "UniqueID" (any case): the channel number in decimal. Other names are ignored.
  void SetProperty(const CString& name, const CString& value);
  BOOL OnInitDialog() override;

  int m_nChannel = 0;
  COptionChannelInfoDescDlg m_desc;
  CFontStatic m_stcTitle;

protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

private:
  void Layout();
};

class COptionChannelInfoDlg : public CPropertySheet {
  DECLARE_DYNAMIC(COptionChannelInfoDlg)

public:
  explicit COptionChannelInfoDlg(CWnd* parent);
  ~COptionChannelInfoDlg() override;

  // "UniqueID", "URL" and "Title" go to the pages that show them.
  void SetValue(const CString& name, const CString& value);
  BOOL OnInitDialog() override;

  COptionChannelInfoMainDlg m_pageTitle;
  COptionChannelInfoDetailsDlg m_pageDetails;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()
};

// Shows a channel's properties modally: the sheet in the touch layout, the address and title dialog otherwise.
// channel: its number (names the feed file ChNNN.xml); url: its feed address; title: its name.
void ShowChannelProperties(CWnd* parent, int channel, const CString& url, const CString& title);
