// The small modal progress dialog of the wizard: makes sure a connection exists, then downloads one address into
// one file, or the online catalogue (the sample channels and the listed site templates) into the program folder.
#pragma once

#include <afxwin.h>

#include <memory>

#define IDD_DOWNLOAD 194
#define IDC_DOWNLOAD_STATUS 1051

// Built-in catalogue bases; a setting that is not an https address is not used.
extern const WCHAR kDefaultSupportWebsite[];
extern const WCHAR kDefaultSecondSupportWebsite[];

struct DownloadJob;

class CDownloadDlg : public CDialog {
public:
  explicit CDownloadDlg(CWnd* parent);
  ~CDownloadDlg() override;
  // One-file mode: that address into that file.
  void SetUrlFile(const CString& url, const CString& file);

  int m_bWaitConnection = 0;
  int m_bOneFile = 0;
  CString m_strUrl;
  CString m_strFile;
  CButton m_btnCancel;
  int m_bCancelled = 0;
  int m_bFailed = 0;
  CStatic m_stcStatus;
  // Catalogue mode: where the files land (the program folder unless set before DoModal).
  CString m_strFolder;

  // Workers of download dialogs that have not ended yet (they outlive their dialog after a cancel).
  static int RunningWorkers();

protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL PreTranslateMessage(MSG* message) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

private:
  void StartWorker();
  void Detach();
  std::shared_ptr<DownloadJob> m_job;
};

// The catalogue base addresses as the settings give them (https only, else the built-in ones).
CString CatalogueBase();
CString SecondCatalogueBase();
