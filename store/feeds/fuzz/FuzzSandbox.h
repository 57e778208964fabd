// A private folder and settings for a fuzz run, made once per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <afx.h>

// The phone path of a Linux path: "/" becomes "\".
inline CString FuzzPhonePath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return CString(p.c_str());
}

// Makes a temporary folder with a channel folder "Ch100" and points the settings at it; returns the folder.
inline const std::string& FuzzFolder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/tarvel-fuzz-XXXXXX";
    std::string made = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("TARVEL_CONFIG_HOME", (made + "/config").c_str(), 1);
    static std::string removeAtExit = made;
    atexit([] { std::filesystem::remove_all(removeAtExit); });
    std::string channel = made + "/Ch100";
    mkdir(channel.c_str(), 0700);
    return made;
  }();
  return folder;
}
