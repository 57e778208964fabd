// Whole files in and out as bytes.
#pragma once

#include <string>

// Empty when the file cannot be read.
std::string ReadFileBytes(const std::string& path);
// Replaces the file with the bytes; mode is set on it also when it was there before.
void WriteFileBytes(const std::string& path, const std::string& bytes, int mode = 0644);
// True when anything stands at the path (a dangling link too).
bool PathPresent(const std::string& path);
