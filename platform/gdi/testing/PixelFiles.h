// Pictures of a test: saved as PNG files beside the test binary, compared with goldens as decoded pixels.
#pragma once

#include <string>
#include <vector>

#include "RasterSurface.h"

namespace pixelfiles {

// B, G, R rows of 4 x width bytes (X ignored) of any surface, top row first.
std::vector<uint32_t> Capture(const raster::Surface& s);
bool SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& rgb);
bool LoadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb);

// Compares the picture with the golden PNG; on a mismatch saves the picture and a diff (changed pixels red) in the
// test folder and returns a message naming them. TARVEL_UPDATE_GOLDENS=1 rewrites the golden instead.
std::string CompareWithGolden(const std::string& golden, int width, int height, const std::vector<uint32_t>& rgb);

}  // namespace pixelfiles
