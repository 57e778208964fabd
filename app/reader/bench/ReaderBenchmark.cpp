// Times of the reading screens on the headless 480 x 640 screen: building and showing a 200 KB article with 12
// pictures, and loading a 500-article headline list. Prints milliseconds (best of the rounds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ArticlePage.h"
#include "CNewsListDlg.h"
#include "CXTHtmlDialog.h"
#include "ImageFile.h"
#include <htmlctrl.h>
#include "ReaderTesting.h"
#include "RgbaImage.h"
#include "ScreenDriver.h"
#include "TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds since from. The steady clock never runs backwards, so a change of the
// system time cannot spoil a round.
double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// A 24-bit 40 x 30 .bmp.
std::string Bitmap() {
  // A .bmp row must fill a multiple of 4 bytes. Here 40 x 3 = 120 already does, so the 120 x 30 =
  // 3600 bytes of pixels need no padding; another width may have to round stride up.
  const int w = 40, h = 30, stride = w * 3;
  std::string bits(stride * h, '\x80');
  std::string file = "BM";
  auto put32 = [&](uint32_t v) { file.append(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { file.append(reinterpret_cast<const char*>(&v), 2); };
  // A file header of 14 bytes and an info header of 40 put the pixels at offset 54, and the file
  // size is 54 + 3600 = 3654. The fields are appended in the machine's byte order, which has to be
  // little-endian for this format.
  put32(54 + bits.size()), put32(0), put32(54);
  put32(40), put32(w), put32(h), put16(1), put16(24), put32(0), put32(bits.size()), put32(2835), put32(2835),
      put32(0), put32(0);
  return file + bits;
}

}  // namespace

int main() {
  setenv("TARVEL_FONT_FACE", "DejaVu Sans Mono", 1);
  ScopedConfigHome home;
  ReaderTestApp app;
  ScreenDriver driver(480, 640, 192);
  StartImaging();
  ReaderData data;
  const int channel = 9;
  for (int i = 1; i <= 12; ++i) data.WriteFile(channel, "pic" + std::to_string(i) + ".bmp", Bitmap());
  CString body;
  // The unquoted src ends at the blank, which leaves pic1.bmp, a bare name just written to the
  // channel's folder. The width attribute gives the width filter something to replace.
  for (int i = 1; i <= 12; ++i) body.AppendFormat(u"<p><img src=pic%d.bmp width=300></p>", i);
  // GetLength counts characters, not bytes: the loop ends at 204800 characters or slightly above.
  while (body.GetLength() < 200 * 1024)
    body += u"<p>Some words of the article, <a href=http://x.org/a>a link</a> and more text.</p>";
  ReaderArticle article;
  article.channel = channel;
  article.title = u"Benchmark";
  article.link = u"http://x.org/1";
  article.body = body;

  double page = 1e9, shown = 1e9;
  CWnd frame;
  frame.CreateEx(0, nullptr, u"Main", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr);
  CHtmlViewDlg host(&frame);
  host.Create(IDD_HTML_VIEW, &frame);
  host.MoveWindow(0, 0, 480, 640, TRUE);
  host.ShowWindow(SW_SHOW);
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    // The filter changes its argument in place, so each round starts again from the unfiltered
    // body.
    CString filtered = article.body;
    std::vector<RegisteredPicture> pictures;
    FilterArticleBody(filtered, data.ChannelFolder(channel) + u"\\", false,
                      [](const CString& path) { return SHLoadImageFile(path); }, &pictures);
    CString text = BuildArticlePageText(article, false, filtered);
    // Both times run from the same start, so shown includes page.
    page = std::min(page, Ms(start));
    // The names are registered before SetHtml, so the page finds its pictures when it is set.
    for (auto& picture : pictures) host.SetImage(picture.bitmap, picture.name);
    host.PrepareNextView(1);
    host.ShowCurrentView(0, 1);
    host.SetHtml(text);
    host.ShowCurrentView(1, 1);
    ::UpdateWindow(host.CurrentView());
    // UpdateWindow sends the pending paint message directly instead of leaving it queued, so
    // painting is counted. The output below comes after the time is taken.
    shown = std::min(shown, Ms(start));
    if (round == 0 && !host.CurrentView()) std::printf("warning: no viewer\n");
    if (round == 0)
      std::printf("page laid out %d px high\n", static_cast<int>(::SendMessage(host.CurrentView(), DTM_LAYOUTHEIGHT, 0, 0)));
    for (auto& picture : pictures) DeleteObject(picture.bitmap);
    if (round == 0 && pictures.size() != 12) std::printf("warning: %zu pictures loaded\n", pictures.size());
  }
  host.DestroyWindow();
  frame.DestroyWindow();
  std::printf("article page, 200 KB with 12 pictures: filter and build %.1f ms, with showing %.1f ms\n", page, shown);

  std::vector<FixtureArticle> articles;
  for (int i = 0; i < 500; ++i) {
    FixtureArticle a;
    a.title.Format(u"Article number %d of the benchmark channel", i);
    a.link.Format(u"http://x.org/article/%d", i);
    // The remainders keep every field in range, with days from 1 to 28: i = 499 gives day 24 at
    // 19:19.
    a.date.Format(u"2026-01-%02d %02d:%02d:00", 1 + i % 28, i % 24, i % 60);
    a.readFlag = i % 3 ? 0 : 2;
    a.description = u"A short description of the article.";
    articles.push_back(a);
  }
  data.WriteArticles(channel, articles);
  double load = 1e9;
  CNewsListDlg list(u"Benchmark", u"http://x.org/feed", channel, nullptr);
  driver.Add(ScreenDriver::Advance(100));
  // DoModal blocks, so the steps are queued before it and the rounds run while the list is open.
  // The close is posted, not sent, so it is handled after this callback has returned; it then ends
  // DoModal.
  driver.Add(ScreenDriver::Call([&] {
    for (int round = 0; round < 5; ++round) {
      auto start = Clock::now();
      list.Load();
      load = std::min(load, Ms(start));
    }
    list.PostMessage(WM_CLOSE, 0, 0);
  }));
  list.DoModal();
  std::printf("headline list, 500 articles: load and draw %.1f ms\n", load);
  return 0;
}
