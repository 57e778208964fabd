// libFuzzer target: a page's bytes through the depth guard, litehtml's layout at two widths, and drawing into a
// memory DC.
#include <cstddef>
#include <cstdint>
#include <string>

#include "HtmlContainer.h"
#include "HtmlSource.h"
#include "UserAgentSheet.h"
#include "WinGdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first call and kept for the whole run, so the style sheet is not parsed again for
  // each input.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(htmlview::UserAgentSheet());
    return c;
  }();
  std::string source(reinterpret_cast<const char*>(data), size);
  std::string guarded = htmlview::GuardedSource(source);
  // Declared before the document, so it is destroyed after it: the document calls back into the
  // container while it lives.
  htmlview::HtmlContainer container;
  container.SetViewport(240, 320);
  auto document = litehtml::document::createFromUTF8(guarded.c_str(), &container, context);
  if (!document) return 0;
  document->render(240);
  // Lays the same document out again, now at the width of the bitmap it is drawn into.
  document->render(120);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 120, 200);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The container needs its DC and area before the document draws.
  container.BeginDraw(dc, RECT{0, 0, 120, 200});
  litehtml::position clip(0, 0, 120, 200);
  document->draw(reinterpret_cast<litehtml::uint_ptr>(dc), 0, 0, &clip);
  container.EndDraw();
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
