// Feeds of any shape through the whole update: load, channel getters, information page, walk, merge and counts.
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "CRSSXML.h"
#include "FuzzSandbox.h"

namespace {

int g_reports = 0;
void CountReport(void*, CString, CString, CString) { ++g_reports; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = FuzzFolder();
  std::string feed = folder + "/Ch100/Ch100~.xml";
  std::string bin = folder + "/Ch100/Ch100.bin";
  remove(bin.c_str());

  CRSSXML parser(CountReport, nullptr, nullptr, 1);
  parser.SetPath(FuzzPhonePath(feed), 0);
  if (!parser.LoadFromMemory(reinterpret_cast<const char*>(data), size, true)) return 0;
  CString text;
  parser.GetChannelTitle(text);
  parser.GetChannelLink(text);
  parser.GetChannelImageUrl(text);
  parser.BuildChannelInfoHtml(text);
  parser.UpdateChannel();
  int total = 0, read = 0;
  parser.CountArticles(total, read);
  // A second update over the stored articles runs the duplicate rules.
  parser.UpdateChannel();
  parser.WriteErrorArticle(CString(u"fuzz"));
  remove(bin.c_str());
  return 0;
}
