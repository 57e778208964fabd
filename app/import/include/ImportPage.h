// The frame the wizard's list pages share: the painted header, the touch menu below it, the tool bar along the
// bottom (touch layout) or the wizard's soft keys, the keys and the pen, and the adding of the marked feeds with
// one summary of what was not added.
#pragma once

#include <afx.h>

#include <memory>
#include <vector>

#include "CDialog.h"
#include "CFontStatic.h"
#include "CList.h"
#include "CStdCtrls.h"
#include "COPMLXML.h"

class CTVTFullScreenMenu;
class CTouchMenuItem;
struct TouchToolBar;

#ifndef WM_WIZARD_BACK_OPML
#define WM_WIZARD_BACK_OPML 0x84E
#endif
#ifndef WM_WIZARD_BACK_TEMPLATES
#define WM_WIZARD_BACK_TEMPLATES 0x84F
#endif
#ifndef WM_WIZARD_CHANNEL_ADDED
#define WM_WIZARD_CHANNEL_ADDED 0x851
#endif

// Rows of the menus.
enum { kImportChooseRow = 4, kImportEntireRow = 5, kImportBackFolderRow = 6, kImportFirstEntryRow = 100 };

// What one add of marked feeds did, counted by reason.
struct ImportOutcome {
  int added = 0;
  int known = 0;       // the list holds the address
  int titleTaken = 0;  // the category holds the title
  int notHttp = 0;     // not an http or https address
  int failed = 0;      // could not be saved
  int Skipped() const { return known + titleTaken + notHttp + failed; }
};
// The message for an outcome with something skipped ("" when nothing was).
CString ImportOutcomeText(const ImportOutcome& outcome);

// Asks whether the program holds a channel of this address (the main frame answers in the program); without an
// answer set, the page's store is asked.
typedef bool (*ChannelUrlKnownQuery)(const CString& address);
void SetChannelUrlKnownQuery(ChannelUrlKnownQuery query);

// The message boxes of the pages go here when set (tests); the box's result is returned.
typedef int (*ImportMessageHook)(const CString& text, UINT type);
void SetImportMessageHook(ImportMessageHook hook);
int ImportMessage(CWnd* owner, const CString& text, UINT type);

class CImportPage : public CDialog {
public:
  CImportPage(UINT templateId, CList<CString>& selectedUrls, CWnd* parent);
  ~CImportPage() override;

  void SetStore(COPMLXML* store) { m_pStore = store; }
  // Set: the wizard ends itself after passing its OK to the page.
  BOOL OkMayFinish() const { return m_bFinish; }

  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Draws the whole page into the target at the client origin.
  void DrawPage(HDC target);
  CTVTFullScreenMenu* Menu() const { return m_pMenu; }
  TouchToolBar* ToolBar() const { return m_pToolBar; }
  int m_dpiYForTests() const { return m_dpiY; }

  COLORREF m_crHighlight = 0;
  CTVTFullScreenMenu* m_pMenu = nullptr;
  BOOL m_bFinish = TRUE;
  TouchToolBar* m_pToolBar = nullptr;
  HFONT m_hFont = nullptr;
  HFONT m_hBoldFont = nullptr;
  COPMLXML* m_pStore = nullptr;
  CList<CString>& m_SelectedUrls;
  CFontStatic m_stcTitle;
  CStatic m_stcPrompt;
  CStatic m_stcLoading;

protected:
  // The page's own part.
  virtual void BuildMenu() = 0;
  virtual void OnMenuCommand(int commandId, CTouchMenuItem* row) = 0;
  virtual CString SoftKeyTitle() const = 0;  // the header of the soft-key layout
  virtual CString TouchSubtitle() const = 0;
  virtual UINT BackMessage() const = 0;
  virtual void OnPageTimer(UINT_PTR id) = 0;

  // Makes a new empty menu in the menu area.
  void NewMenu();
  // Adds a row; kImportFirstEntryRow + index for entries.
  void AddRow(const CString& text, int imageSmall, int imageLarge, int imageSoftKeys, int commandId);
  // Shows the check marks of the marked addresses among the rows; refreshes and draws.
  void FinishMenu(const std::vector<CString>& rowKeys);
  bool IsMarked(const CString& address) const;
  // Marks or unmarks the address (the row's check follows).
  void ToggleMark(const CString& address, int commandId);
  bool IsKnown(const CString& address) const;
  void SetOkText(const WCHAR* text);
  void ShowWait(bool on);
  // Adds the channels with one save of the list; numbers gets each one's number (0 when not added). Addresses that
  // are not http or https are not tried.
  ImportOutcome AddBatch(const std::vector<COPMLXML::NewChannel>& channels, std::vector<int>* numbers);
  // Tells the wizard something was added when it was, shows the summary when something was skipped, ends the
  // page and the wizard.
  void Finish(const ImportOutcome& outcome);
  // Back to the wizard's first page; posted when the page is inside one of its own handlers.
  void Back(bool post = false);
  int MenuTop() const;
  int MenuHeight() const;
  int BarHeight() const;

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnCancelCommand() { OnCancel(); }
  DECLARE_MESSAGE_MAP()

  int m_dpiX = 96;
  int m_dpiY = 96;
  bool m_bClosed = false;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

private:
  static void OnMenuItem(HWND owner, int userValue, int commandId, CTouchMenuItem* row);
  void RedrawBar();

  bool m_bBarPressed = false;
  int m_nBarCommand = -1;
};
