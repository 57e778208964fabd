// The wizard's page that adds channels from an OPML file: the sample list or a file the user picked. Folders and
// feeds are browsed in a touch menu; the marked feeds, or every feed of the file, are added under their outermost
// folder.
#pragma once

#include <string_view>
#include <unordered_map>

#include "ImportPage.h"

#define IDD_OPML_DISPLAY 144

struct CStringHash {
  size_t operator()(const CString& text) const {
    return std::hash<std::u16string_view>()(std::u16string_view(text.GetString(), text.GetLength()));
  }
};

class COpmlDisplayDlg : public CImportPage {
public:
  // An empty path: the program folder's SampleChannels.opml without the start menu.
  COpmlDisplayDlg(const CString& path, CList<CString>& selectedUrls, CWnd* parent = nullptr);
  ~COpmlDisplayDlg() override;

  // Set while the page shows the two start rows of a chosen file (the wizard goes back to another row then).
  BOOL IsStartMenuOfChosenFile() const { return m_bStartMenu; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // Reads the file: false when it is missing or does not parse.
  bool ReadFile();
  // The category a feed is added under: its outermost folder, else "Others".
  CString CategoryOf(const CString& address) const;
  // The name a feed is listed and added with.
  CString NameOf(const CString& address) const;

  // One outline of the file.
  struct Entry {
    CString key;                   // an address, or a folder's path
    CString name;                  // as listed
    CString parent;                // the key of the folder around it, empty at top level
    CString outermost;             // the name of the outermost folder around it, empty at top level
    bool folder = false;
  };

  CString m_strPath;
  std::vector<Entry> m_entries;          // in the order their outlines end
  std::unordered_map<CString, size_t, CStringHash> m_firstEntry;  // key -> first entry
  std::vector<CString> m_addresses;      // every non-empty xmlUrl in document order
  CString m_strFolder;                   // the open folder's key, empty = top level
  BOOL m_bStartMenu = FALSE;
  BOOL m_bAddEntire = FALSE;

protected:
  void BuildMenu() override;
  void OnMenuCommand(int commandId, CTouchMenuItem* row) override;
  CString SoftKeyTitle() const override;
  CString TouchSubtitle() const override;
  UINT BackMessage() const override { return WM_WIZARD_BACK_OPML; }
  void OnPageTimer(UINT_PTR id) override;

private:
  static void OnOutline(void* context, const std::vector<CString>& folders, const CString& name,
                        const CString& value);
  void Load();
  void AddAddresses(const std::vector<CString>& addresses);

  bool m_bOutlineEnded = true;
  CString m_strPendingName;
  CString m_strPendingAddress;
  std::vector<CString> m_pendingFolders;
};
