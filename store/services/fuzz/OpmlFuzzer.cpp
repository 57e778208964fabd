// Feeds arbitrary bytes to the OPML reader: the walk with both switches, then every editing operation on the
// document it holds (without a path every save fails, so the undo runs as well).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "COPMLXML.h"
#include "TempFolder.h"

namespace {

size_t g_reports = 0;

void Count(void*, const CString& category, const CString& name, const CString& value) {
  g_reports += static_cast<size_t>(category.GetLength() + name.GetLength() + value.GetLength()) + 1;
}

void Drop(int) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private configuration folder: the operations read settings.
  static ScopedConfigHome home;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  for (int rssOnly = 0; rssOnly <= 1; ++rssOnly) {
    COPMLXML reader(Count, nullptr, rssOnly);
    if (!reader.LoadFromMemory(bytes, size, true)) continue;
    CString text, url;
    if (TiXmlElement* root = reader.GetDocument()->RootElement()) {
      // Names taken from the document itself reach the matching branches.
      for (TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (TiXmlElement* inner = e->FirstChildElement()) {
          text = reader.ToWide(inner->Attribute("text"));
          url = reader.ToWide(inner->Attribute("xmlUrl"));
        }
      }
    }
    CString value;
    reader.HasChannel(url);
    reader.GetChannelAttribute(url, u"itemCount", value);
    reader.SetChannelAttribute(url, u"itemCount", u"7");
    reader.MoveChannel(url, text);
    reader.RenameOutline(text, u"Renamed");
    reader.DeleteOutline(text, Drop);
    reader.AddChannel(text, u"Title", u"http://127.0.0.1/feed.xml");
    reader.DeleteChannel(url);
  }
  return 0;
}
