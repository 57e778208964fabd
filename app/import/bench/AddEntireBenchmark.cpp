// Add entire of a large OPML file through the wizard's page, against one load and one save of the list that
// results: prints the times, the ratio and the bytes the list file took.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppFolder.h"
#include "COPMLXML.h"
#include "CTVTFullScreenMenu.h"
#include "OpmlDisplayDlg.h"
#include "ScreenDriver.h"
#include "TouchEdition.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

CString Phone(const std::string& path) {
  CString out;
  // The cast through unsigned char keeps bytes from 80 up from being sign-extended. Each byte
  // becomes one character, which is right for ASCII paths such as those used here.
  for (char c : path) out += c == '/' ? u'\\' : static_cast<WCHAR>(static_cast<unsigned char>(c));
  return out;
}

// The list's own save, reached from outside.
struct ListFile : COPMLXML {
  ListFile() : COPMLXML(nullptr, nullptr, 0) {}
  using CTiXML::SaveDocument;
};

LRESULT CALLBACK WizardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // DefWindowProc would destroy the window on WM_CLOSE. It has to last until the page inside it is
  // gone, so main destroys it itself.
  if (message == WM_CLOSE) return 0;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  const int feeds = argc > 1 ? atoi(argv[1]) : 5000;
  char pattern[] = "/tmp/tarvel-import-bench-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
  // array.
  std::string root = mkdtemp(pattern);
  setenv("TARVEL_CONFIG_HOME", (root + "/config").c_str(), 1);
  std::filesystem::create_directories(root + "/config");
  std::string file = root + "/big.opml", list = root + "/Channels.opml";
  {
    // The enclosing block closes the stream, so the file is complete on disk before the first
    // round reads it.
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\"?><opml version=\"1.0\"><body>";
    for (int i = 0; i < feeds; ++i) {
      // Every hundredth feed starts a folder and closes the one before, except at feed 0, where
      // none is open. Feed 100 ends Folder 0 and opens Folder 1, and the last folder is closed
      // after the loop. The default 5000 feeds make 50 folders.
      if (i % 100 == 0) out << (i ? "</outline>" : "") << "<outline text=\"Folder " << i / 100 << "\">";
      out << "<outline text=\"Feed " << i << "\" type=\"rss\" xmlUrl=\"http://127.0.0.1/feed/" << i << "\"/>";
    }
    out << "</outline></body></opml>";
  }
  g_bTouchEdition = 1;
  // Each figure is the best of five rounds: the machine is shared.
  const int rounds = 5;
  double addEntire = 1e9;
  for (int round = 0; round < rounds; ++round) {
    // Each round must add to a fresh list, not to the feeds of the round before. The list of the
    // last round stays on disk, and the load and save rounds and the size below depend on it.
    std::filesystem::remove(list);
    ScreenDriver driver(240, 320, 96);
    CWinApp app(u"ImportBenchmark");
    WNDCLASS wc{};
    wc.lpfnWndProc = WizardProc;
    wc.lpszClassName = u"ImportBenchWizard";
    RegisterClass(&wc);
    HWND wizard = CreateWindow(u"ImportBenchWizard", u"Tarvel", WS_POPUP | WS_VISIBLE, 0, 26, 240, 294, nullptr,
                               nullptr, nullptr, nullptr);
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(Phone(list), 0);
    store.CreateDefault();
    CList<CString> marked;
    COpmlDisplayDlg page(Phone(file), marked, nullptr);
    page.SetStore(&store);
    page.Create(IDD_OPML_DISPLAY, CWnd::FromHandle(wizard));
    // The call runs inside RunMessageLoop. It holds references to the page and the times, so these
    // have to outlive the loop.
    driver.Add(ScreenDriver::Call([&] {
      Clock::time_point start = Clock::now();
      for (CTouchMenuItem* item : page.Menu()->currentList->items)
        if (item->commandId == kImportEntireRow) {
          page.Menu()->SelectById(item->commandId, false);
          page.Menu()->InvokeCallback(page.m_hWnd);
          break;
        }
      // Sends the timer message directly, so no real timer delay enters the figure. SendMessage
      // returns only once the message is handled, so that work is inside the measured time.
      page.SendMessage(WM_TIMER, 1);
      addEntire = std::min(addEntire, Seconds(start));
    }));
    driver.RunMessageLoop();
    page.DestroyWindow();
    DestroyWindow(wizard);
  }
  // The parts: reading the file as the page does, and the store's batch add with its save.
  double reading = 1e9, batchAdd = 1e9;
  for (int round = 0; round < rounds; ++round) {
    CList<CString> marked;
    COpmlDisplayDlg page(Phone(file), marked, nullptr);
    Clock::time_point start = Clock::now();
    page.ReadFile();
    reading = std::min(reading, Seconds(start));
    // The batch is put together between the two timed stretches and counts in neither of them.
    std::vector<COPMLXML::NewChannel> batch;
    for (const CString& address : page.m_addresses)
      batch.push_back({page.CategoryOf(address), page.NameOf(address), address});
    // A separate file keeps the list left by the first loop as it is, and removing it starts each
    // round from the default list.
    std::filesystem::remove(root + "/parts.opml");
    COPMLXML store(nullptr, nullptr, 1);
    store.SetPath(Phone(root + "/parts.opml"), 0);
    store.CreateDefault();
    start = Clock::now();
    store.AddChannels(batch, nullptr, nullptr);
    batchAdd = std::min(batchAdd, Seconds(start));
  }
  double loadSave = 1e9;
  // A new object each round makes LoadFile start without entries from the round before.
  for (int round = 0; round < rounds; ++round) {
    ListFile store;
    store.SetPath(Phone(list), 0);
    Clock::time_point start = Clock::now();
    store.LoadFile(Phone(list));
    store.SaveDocument();
    loadSave = std::min(loadSave, Seconds(start));
  }
  std::uintmax_t bytes = std::filesystem::file_size(list);
  std::printf("add entire of %d feeds (read, list, add, one save): %.3f s\n", feeds, addEntire);
  std::printf("one load and one save of the resulting list (%ju bytes): %.3f s\n", bytes, loadSave);
  std::printf("  of it: reading the file %.3f s, the store's batch add with its save %.3f s\n", reading, batchAdd);
  // A run of 0.9 s against 0.3 s prints 3.00, just at the target. The target is only printed: the
  // exit code is 0 whatever the ratio.
  std::printf("ratio: %.2f (target: within 3)\n", loadSave > 0 ? addEntire / loadSave : 0.0);
  std::filesystem::remove_all(root);
  return 0;
}
