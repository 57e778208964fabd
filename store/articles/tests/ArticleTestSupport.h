// Temporary folders, settings and raw file access for the article file tests.
#pragma once

#include <afx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "ArticleRecord.h"
#include "PhoneFolder.h"
#include "ScopedFileSizeLimit.h"

class TestFolder : public PhoneFolder {
public:
  TestFolder() : PhoneFolder("tarvel-articles") {}
  std::string Native(const std::string& relative) const { return File(relative); }
};

// The article file "Ch101.bin" of a temporary folder.
class ArticleFileTest : public ::testing::Test {
protected:
  TestFolder folder;
  CString path = folder.Phone("Ch101.bin");
  std::string native = folder.Native("Ch101.bin");
};

// Readable CString in test failures.
void PrintTo(const CString& text, std::ostream* out);

void SetSettingDword(const WCHAR* name, DWORD value);
void DeleteSetting(const WCHAR* name);

std::vector<uint8_t> ReadNative(const std::string& path);
void WriteNative(const std::string& path, const std::vector<uint8_t>& bytes);
void TouchNative(const std::string& path);
bool ExistsNative(const std::string& path);

ArticleRecord Article(const char* title, const char* link, const char* date = "2024-01-01 00:00:00",
                      DWORD readFlag = 0, DWORD type = 0, const char* description = "", const char* page = "",
                      const char* id = "");
// The bytes a record takes in the file.
std::vector<uint8_t> RecordBytes(const ArticleRecord& record);
// Writes the records as they are (no date normalisation) into a new file.
void WriteRecords(const std::string& nativePath, const std::vector<ArticleRecord>& records);

// The live records of a file, read through a fresh object.
std::vector<ArticleRecord> ReadAllLive(const CString& path, bool load = true);
std::vector<CString> LinksOf(const std::vector<ArticleRecord>& records);

