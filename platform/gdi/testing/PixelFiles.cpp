/*
 * Turns surfaces into plain pixel arrays, moves these to and from PNG files and checks them
 * against goldens. Pixels are 0x00RRGGBB values, row after row without padding; alpha is added on
 * saving and removed on loading, so it plays no part in a comparison of loaded pictures.
 */
#include "PixelFiles.h"

#include <png.h>

#include <cstdlib>

namespace pixelfiles {

std::vector<uint32_t> Capture(const raster::Surface& s) {
  std::vector<uint32_t> out(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) out[static_cast<size_t>(y) * s.width + x] = raster::GetColour(s, x, y);
  return out;
}

bool SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> opaque(rgb);
  // The format has an alpha channel, so a zero top byte would be saved as fully transparent.
  for (auto& p : opaque) p |= 0xFF000000u;
  return png_image_write_to_file(&image, path.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

bool LoadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  rgb.assign(static_cast<size_t>(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  // Clears the alpha to match captured colours; a picture handed in for comparison needs a zero
  // top byte too, or it will not equal the golden.
  for (auto& p : rgb) p &= 0xFFFFFF;
  // The size is set only on success, while rgb may already have been resized on failure.
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return true;
}

std::string CompareWithGolden(const std::string& golden, int width, int height, const std::vector<uint32_t>& rgb) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is the
  // name.
  std::string name = golden.substr(golden.find_last_of('/') + 1);
  const char* update = std::getenv("TARVEL_UPDATE_GOLDENS");
  if (update && *update == '1') {
    SavePng(golden, width, height, rgb);
    return {};
  }
  int w = 0, h = 0;
  std::vector<uint32_t> expected;
  bool loaded = LoadPng(golden, w, h, expected);
  // The sizes are compared as well, since a 2 x 3 and a 3 x 2 picture can hold equal arrays.
  if (loaded && w == width && h == height && expected == rgb) return {};
  // The names carry no folder, so both files land in the current directory.
  std::string actual = "actual-" + name, diff = "diff-" + name;
  SavePng(actual, width, height, rgb);
  // A diff needs pixels that match one to one, so it is made only for equal sizes.
  if (loaded && w == width && h == height) {
    std::vector<uint32_t> d(rgb.size());
    int changed = 0;
    for (size_t i = 0; i < rgb.size(); ++i) {
      bool same = rgb[i] == expected[i];
      changed += !same;
      // Equal pixels are dimmed to a quarter so that red stands out: 0x808080 becomes 0x202020.
      // The mask removes bits shifted in from the neighbouring channel.
      d[i] = same ? (rgb[i] >> 2) & 0x3F3F3F : 0xFF0000;
    }
    SavePng(diff, width, height, d);
    return name + ": " + std::to_string(changed) + " pixels differ; saved " + actual + " and " + diff;
  }
  return name + ": golden missing or of another size; saved " + actual;
}

}  // namespace pixelfiles
