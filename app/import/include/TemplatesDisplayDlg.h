// The wizard's page that adds channels from the installed site templates: each template is a folder of feeds, and
// each channel added from one gets the template's article script in its channel template file.
#pragma once

#include "ChannelTemplates.h"
#include "ImportPage.h"

#define IDD_TEMPLATES_DISPLAY 190

class CTemplatesDisplayDlg : public CImportPage {
public:
  // An empty folder: the program folder's Templates.
  CTemplatesDisplayDlg(const CString& folder, CList<CString>& selectedUrls, CWnd* parent = nullptr);
  ~CTemplatesDisplayDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Reads every "*.xml" of the folder, in name order.
  void ReadFolder();

  CString m_strFolder;
  CTemplateReading m_reading;
  CString m_strCurrent;  // the open template, empty = top level

protected:
  void BuildMenu() override;
  void OnMenuCommand(int commandId, CTouchMenuItem* row) override;
  CString SoftKeyTitle() const override;
  CString TouchSubtitle() const override;
  UINT BackMessage() const override { return WM_WIZARD_BACK_TEMPLATES; }
  void OnPageTimer(UINT_PTR id) override;
};
