// Time of one channel update (load plus UpdateChannel) against TinyXML's own load of the same file, for a generated
// RSS 2.0 feed and an Atom feed of 1,000 items each (about 3 MB), with ArticlesNumber 500, an empty article file,
// the run log off and a few pictures per item.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <tinyxml.h>
#include <windows.h>

#include "AppFolder.h"
#include "CRSSXML.h"
#include "RunLog.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Writes the path with backslashes, the form that LoadFile is given below.
CString PhonePath(const fs::path& path) {
  std::string s = path.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return CString(s.c_str());
}

std::string Paragraph(int item) {
  std::string text;
  // Whole paragraphs are added until the size is reached, so 1,000 items carry at least 2.3 MB of
  // text. The named references in them give the entity decoding work to do.
  while (text.size() < 2300)
    text += "<p>Item " + std::to_string(item) + " tells of tides, winds &amp; harbours, of boats that leave at dawn "
            "and come back when the light is low; caf&eacute; talk &mdash; and more.</p>\n";
  return text;
}

std::string Pictures(int item) {
  std::string text;
  // Three sources per item with addresses that differ by item and number, so no picture repeats
  // within a feed.
  for (int k = 0; k < 3; ++k)
    text += "<img src=\"https://pics.example.com/" + std::to_string(item) + "/" + std::to_string(k) +
            ".jpg\" alt=\"picture\" width=\"320\"> ";
  return text;
}

std::string RssFeed() {
  std::string feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
                     "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n<title>Bench</title>\n"
                     "<link>https://bench.example.com/</link>\n<description>Generated</description>\n";
  for (int i = 0; i < 1000; ++i) {
    feed += "<item>\n<title>Article number " + std::to_string(i) + " &amp; more</title>\n";
    feed += "<link>https://bench.example.com/articles/" + std::to_string(i) + ".html</link>\n";
    feed += "<guid isPermaLink=\"false\">bench-" + std::to_string(i) + "</guid>\n";
    // Hours run from 10 to 21 and minutes from 10 to 59, so both have two digits without padding.
    // The pairs repeat after 300 items, which means that many articles share a time.
    feed += "<pubDate>Tue, 10 Jun 2003 " + std::to_string(10 + i % 12) + ":" + std::to_string(10 + i % 50) +
            ":00 GMT</pubDate>\n<dc:creator>Bench</dc:creator>\n";
    // Inside CDATA the markup and its references reach the feed parser as written, not decoded by
    // the XML parser.
    feed += "<description><![CDATA[" + Pictures(i) + Paragraph(i) + "]]></description>\n</item>\n";
  }
  return feed + "</channel>\n</rss>\n";
}

std::string AtomFeed() {
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                     "<title>Bench</title>\n<link href=\"https://bench.example.com/\"/>\n";
  for (int i = 0; i < 1000; ++i) {
    feed += "<entry>\n<title>Article number " + std::to_string(i) + "</title>\n";
    // The "self" link stands before the "alternate" one, so taking an entry's first link would
    // give the wrong address.
    feed += "<link rel=\"self\" href=\"https://bench.example.com/" + std::to_string(i) + ".atom\"/>\n";
    feed += "<link rel=\"alternate\" type=\"text/html\" href=\"https://bench.example.com/articles/" +
            std::to_string(i) + ".html\"/>\n";
    feed += "<id>tag:bench.example.com,2003:" + std::to_string(i) + "</id>\n";
    feed += "<updated>2003-06-10T" + std::to_string(10 + i % 12) + ":" + std::to_string(10 + i % 50) +
            ":00Z</updated>\n<published>2003-06-10T04:00:00Z</published>\n";
    // Entries carry both a short summary and the long content.
    feed += "<summary>Short</summary>\n<content type=\"html\"><![CDATA[" + Pictures(i) + Paragraph(i) +
            "]]></content>\n</entry>\n";
  }
  return feed + "</feed>\n";
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times both loads of the same file in alternating rounds and prints their medians, so that a slow
// first read or a single disturbance has little effect. The channel folder must exist already.
void Measure(const char* name, const std::string& bytes, const fs::path& channel) {
  fs::path feed = channel / "Ch100~.xml";
  fs::path bin = channel / "Ch100.bin";
  { std::ofstream(feed, std::ios::binary) << bytes; }
  const int rounds = 7;
  std::vector<double> tiny, ours;
  size_t stored = 0, pictures = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    {
      // The inner scope ends before the clock is read, so the time includes freeing the document.
      // The parser below is measured the same way.
      TiXmlDocument document;
      FILE* file = fopen(feed.c_str(), "rb");
      document.LoadFile(file);
      fclose(file);
    }
    tiny.push_back(Seconds(std::chrono::steady_clock::now() - t0));

    // Each round starts from the feed and an empty article file. Articles left by the round before
    // would make the next update do different work. The clock starts after this clean-up.
    for (const auto& entry : fs::directory_iterator(channel))
      if (entry.path() != feed) fs::remove(entry.path());
    { std::ofstream(bin, std::ios::binary | std::ios::trunc); }
    auto t1 = std::chrono::steady_clock::now();
    {
      CRSSXML parser(nullptr, nullptr, nullptr, 1);
      parser.LoadFile(PhonePath(feed));
      parser.UpdateChannel();
      // The counts are read while the parser still exists, and the ones printed come from the last
      // round.
      pictures = parser.imageJobs.size();
      stored = parser.seenLinks.size();
    }
    ours.push_back(Seconds(std::chrono::steady_clock::now() - t1));
  }
  std::sort(tiny.begin(), tiny.end());
  std::sort(ours.begin(), ours.end());
  // With seven rounds the sorted middle is index 3. An even number of rounds would make this the
  // upper of the two middle values.
  double t = tiny[rounds / 2], o = ours[rounds / 2];
  printf("%-8s %7.2f MB  TinyXML load %7.2f ms  load + UpdateChannel %7.2f ms  ratio %.2f (target 1.5)  "
         "articles %zu, pictures %zu\n",
         name, bytes.size() / 1e6, t * 1e3, o * 1e3, o / t, stored, pictures);
}

}  // namespace

int main() {
  TempFolder temp("tarvel-feed-bench");
  // Without a temporary folder there is nowhere to write the feeds, and the run ends with 1.
  if (temp.Path().empty()) return 1;
  fs::path root(temp.Path());
  fs::create_directories(root / "config");
  // Set before the first registry call, as is the rest of the environment that Measure relies on.
  setenv("TARVEL_CONFIG_HOME", (root / "config").c_str(), 1);
  fs::path channel = root / "Ch100";
  fs::create_directories(channel);
  SetRunLogEnabled(0);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    // 500 is the highest number ReadArticlesNumber lets through. If the key cannot be written, the
    // run still goes on, but with the default of 50 articles its times do not compare with those
    // of other runs.
    DWORD articles = 500, images = 1;
    RegSetValueEx(key, u"ArticlesNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&articles), sizeof(articles));
    RegSetValueEx(key, u"DownloadImage", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&images), sizeof(images));
    RegCloseKey(key);
  }
  Measure("RSS 2.0", RssFeed(), channel);
  Measure("Atom", AtomFeed(), channel);
  // The target ratio is just printed: a slower result does not change the exit code.
  return 0;
}
