// The inline images of a full-text page: where each source value stands, the address it names and the local file
// that replaces it. Only http and https addresses are taken; any other (data:, an empty value) keeps its tag.
#pragma once

#include <afx.h>

#include <vector>

struct PageImage {
  int valueStart = 0;  // the source value in the page text, quotes included
  int valueEnd = 0;
  CString address;    // absolute, resolved against the article's address
  CString localPath;  // page path without its extension, "-NN", the image's extension
  CString localName;  // localPath after its last backslash: what the page refers to
  int number = 0;     // from 1; a repeated address shares the number of its first tag
  bool first = false;  // the first tag with this address: the one to download
};

// Images beyond this number get their local names but are not downloaded.
const int kMaxPageImageDownloads = 12;

std::vector<PageImage> FindPageImages(const CString& page, const CString& articleUrl, const CString& pageFile);
// The page with the values of the first count images replaced by their local names.
CString ReplacePageImages(const CString& page, const std::vector<PageImage>& images, size_t count);
// The extension of the local file as the address spells it (".JPG" stays), ".img" when it has none that can be used.
CString LocalImageExtension(const CString& address);
