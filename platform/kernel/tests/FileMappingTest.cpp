/*
 * Checks that a read-only view stays usable after its handles are closed, that it can be unmapped
 * just once, and that an empty file is refused. Each step builds on the one before: file handle,
 * mapping, view.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FileMapping.h"
#include "FilesTestSupport.h"

namespace {

HANDLE OpenForReading(const std::u16string& path) {
  return CreateFileForMapping(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileMapping, ReadOnlyViewOutlivesItsHandles) {
  FilesFolder folder;
  folder.Write("text.txt", "mapped text");
  HANDLE file = OpenForReading(folder.Phone(u"TEXT.txt"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A maximum size of 0 and 0 means the file's current length, 11 bytes here; an empty file
  // therefore gives the mapping no size at all.
  HANDLE mapping = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // The mapping was made read-only, so a writable view of it is refused.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(std::memcmp(view, "mapped text", 11), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));
}

TEST(FileMapping, EmptyFileCannotBeMapped) {
  FilesFolder folder;
  folder.Write("empty", "");
  HANDLE file = OpenForReading(folder.Phone(u"empty"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Failure is null here, unlike the INVALID_HANDLE_VALUE of a failed open.
  EXPECT_EQ(CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(file);
}

}  // namespace
