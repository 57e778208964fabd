// A dialog with up to two HTML viewers that take turns showing its page, the named pictures the page refers to,
// the arrow and number keys, and the viewers' link and picture notifications. Menu dialogs make it without viewers.
#pragma once
#include <afxwin.h>

#include <map>

#define IDC_HTML_VIEW 12321

class CXTHtmlDialog : public CDialog {
public:
  CXTHtmlDialog(UINT templateId, CWnd* parent, int views);
  ~CXTHtmlDialog() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  virtual void OnLink(const CString& link);
  virtual void ClearImages();
  virtual void CreateViews();

  void SetHtml(const CString& page);
  void PrepareNextView(int fullScreen);
  bool ShowCurrentView(int refit, int fullScreen);
  bool FitToContent();
  // The dialog owns the bitmap it loads; it is freed after the viewers are gone.
  void AddImageResource(UINT bitmapId, const CString& name);
  // The caller keeps owning the bitmap and frees it only after the viewers were cleared or destroyed.
  void SetImage(HBITMAP bitmap, const CString& name);
  HBITMAP FindImage(const CString& name) const;
  // Forgets the name; a bitmap the dialog owns is freed with the viewers.
  void RemoveImage(const CString& name);

  HWND CurrentView() const { return m_hViews[m_nCurrent]; }
  HWND OtherView() const { return m_hViews[(m_nCurrent + 1) % 2]; }
  // The viewer's page window (scrolls, takes pen and keys); null without a viewer.
  HWND CurrentPageWindow() const;

  int m_bViews;
  HWND m_hViews[2] = {nullptr, nullptr};
  int m_nCurrent = 0;

protected:
  struct NamedImage {
    HBITMAP bitmap = nullptr;
    bool owned = false;
  };
  HWND MakeView(DWORD style);
  void FreeOwnedImages();
  int Bar() const;
  static int MainTop();
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  std::map<CString, NamedImage> m_images;
  std::vector<HBITMAP> m_retired;  // owned bitmaps whose name was given to another; freed with the viewers
};

// The child dialog over the reader's client area that shows the article pages.
class CHtmlViewDlg : public CXTHtmlDialog {
public:
  explicit CHtmlViewDlg(CWnd* parent);
};

// A dialog that keeps its template's size on the phone.
class CNonFSDialog : public CDialog {
public:
  CNonFSDialog(UINT templateId, CWnd* parent);

protected:
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSettingChange(UINT flags, LPCTSTR section);
  DECLARE_MESSAGE_MAP()
};

#define IDD_HTML_VIEW 348
