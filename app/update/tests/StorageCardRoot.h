// The data root on a storage card of the test's own (a folder of the test's, made): the profile and the path cache
// point at it until the end.
#pragma once

#include <afx.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppFolder.h"
#include "PhoneFolder.h"
#include "WinApp.h"

class StorageCardRoot {
public:
  explicit StorageCardRoot(const std::string& card) {
    std::filesystem::create_directories(card);
    setenv("TARVEL_STORAGE_CARDS", card.c_str(), 1);
    AfxGetApp()->WriteProfileInt(u"Settings", u"UseStorageCard", 1);
    std::u16string name = ToPhonePath(card).substr(1);
    AfxGetApp()->WriteProfileString(u"Settings", u"StorageCardName", CString(name.c_str()));
    ResetPathCache();
    WCHAR root[MAX_PATH] = {};
    GetStorageRoot(root);
    m_root = root;
  }
  ~StorageCardRoot() {
    unsetenv("TARVEL_STORAGE_CARDS");
    AfxGetApp()->WriteProfileInt(u"Settings", u"UseStorageCard", 0);
    ResetPathCache();
  }
  StorageCardRoot(const StorageCardRoot&) = delete;
  StorageCardRoot& operator=(const StorageCardRoot&) = delete;

  // The data root, a phone path.
  const CString& Root() const { return m_root; }
  // A phone path as a Linux path.
  static std::string Linux(const CString& phone) {
    std::string path = Utf8Of(phone);
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

private:
  CString m_root;
};
