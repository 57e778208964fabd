// A private folder and settings for a fuzz run, made once per process.
#pragma once

#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include <afx.h>

#include "PhoneFolder.h"

// The phone path of a Linux path: "/" becomes "\".
inline CString FuzzPhonePath(const std::string& path) { return PhoneFolder::PhonePath(path); }

// Makes a temporary folder with a channel folder "Ch100" and points the settings at it; returns the folder.
inline const std::string& FuzzFolder() {
  static TempFolder sandbox("tarvel-fuzz");
  static std::string folder = [] {
    std::string made = sandbox.Path().empty() ? "/tmp" : sandbox.Path();
    setenv("TARVEL_CONFIG_HOME", (made + "/config").c_str(), 1);
    std::string channel = made + "/Ch100";
    mkdir(channel.c_str(), 0700);
    return made;
  }();
  return folder;
}
