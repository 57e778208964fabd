// A 32-bit memory canvas and a scratch folder for the graphics tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <windows.h>

struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill = RGB(0, 0, 0)) {
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  void Set(int x, int y, COLORREF c) { SetPixel(dc, x, y, c); }
};

// A folder of its own under the system's temporary folder, as a phone path.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    path = std::filesystem::temp_directory_path() / ("tarvel-graphics-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::u16string Phone(const std::string& name) const {
    std::u16string out;
    for (char c : (path / name).string()) out.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return out;
  }
  std::filesystem::path Linux(const std::string& name) const { return path / name; }
};
