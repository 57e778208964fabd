#include "BuiltInModules.h"
#include "ViewerTestSupport.h"

using namespace viewertest;

namespace {

class ModuleTest : public ViewerTest {};

// The program finds the viewer as the built-in library and calls its first export with its instance.
TEST_F(ModuleTest, OrdinalOneOfTheViewerLibraryRegistersTheClass) {
  HMODULE module = LoadLibrary(u"\\Windows\\HTMLVIEW.DLL");
  ASSERT_NE(module, nullptr);
  auto init = reinterpret_cast<BOOL (*)(HINSTANCE)>(
      GetProcAddress(module, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(1))));
  ASSERT_NE(init, nullptr);
  EXPECT_TRUE(init(nullptr));
  EXPECT_TRUE(init(nullptr));  // a second call is harmless
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(nullptr, DISPLAYCLASS, &wc));
}

}  // namespace
