/*
 * Checks which symbols the built shared library shows to the outside, once by listing them and
 * once by loading it.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

const std::string kLibrary = std::string(TARVEL_PROGRAM_DIR) + "/libPellum.so";

}  // namespace

TEST(LibraryExport, OnlyTheAgencyIsExported) {
  // Error output is merged in, so a missing library or a failing nm ends up in others and fails
  // the test.
  FILE* pipe = popen(("nm -D --defined-only -C '" + kLibrary + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[1024];
  int agency = 0;
  std::string others;
  while (std::fgets(line, sizeof(line), pipe)) {
    std::string text(line);
    if (text.find("CPellumAgency::") != std::string::npos) {
      ++agency;
    } else {
      others += text;
    }
  }
  pclose(pipe);
  EXPECT_GE(agency, 9);
  EXPECT_EQ(others, "");
}

TEST(LibraryExport, LoadsAndHidesItsInnerClasses) {
  void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  // dlsym() looks up mangled names, so the C++ spellings would not match.
  EXPECT_NE(dlsym(library, "_ZN13CPellumAgencyC1Ev"), nullptr);
  EXPECT_EQ(dlsym(library, "_ZN11CDownloaderC1Ev"), nullptr);
  EXPECT_EQ(dlsym(library, "_Z12WriteRunLogFPKDsz"), nullptr);
  dlclose(library);
}
