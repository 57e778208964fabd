// Shared set-up of the reading screens' tests: the application's profile, a data root on a test card, article
// files made with the store's own writer, and the screen of the run.
#pragma once
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArticleRecord.h"
#include "PhoneFolder.h"
#include "RunScreen.h"
#include "StorageCardRoot.h"

// READER_TEST_SCREEN=WxHxDPI and TARVEL_PLATFORM_TYPE pick the screen and layout of the run.
using ReaderScreen = RunScreen;
ReaderScreen TestScreen();

struct FixtureArticle {
  CString title;
  CString link;
  CString date;
  DWORD readFlag = ReadFlagUnread;
  DWORD type = ArticleFlagNone;
  CString description;
  CString pageFile;
};

class ReaderTestApp : public CWinApp {
public:
  ReaderTestApp() : CWinApp(u"Tarvel Touch") { SetRegistryKey(u"Ketterby"); }
};

// A data root on a card of the test's own; the channel's folder under it.
class ReaderData {
public:
  ReaderData();
  CString ChannelFolder(int channel) const;
  std::string Linux(const CString& phone) const;
  void WriteArticles(int channel, const std::vector<FixtureArticle>& articles) const;
  void WriteFile(int channel, const std::string& name, const std::string& bytes) const;
  PhoneFolder folder{"tarvel-reader"};
  StorageCardRoot card{folder.File("Card")};
  CString root;
};

void SetSetting(const WCHAR* name, int value);
void SetSetting(const WCHAR* name, const CString& value);
void ClearSetting(const WCHAR* name);
