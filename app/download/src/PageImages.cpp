/*
 * Finds the images a page refers to, gives each distinct address a numbered file beside the page
 * and puts those file names into the page. The positions found belong to the exact text that was
 * searched, so ReplacePageImages must be given that same text, with the images in page order.
 */
#include "PageImages.h"

#include <map>

#include "FeedPictures.h"
#include "FeedUrl.h"

namespace {

WCHAR AsciiLower(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

bool IsPathEnd(WCHAR c) { return c == 0 || c == u'?' || c == u'#' || c == u'%' || c == u'&'; }

}  // namespace

CString LocalImageExtension(const CString& address) {
  CString extension = PictureExtension(address);
  if (extension.CompareNoCase(u".img") == 0) return extension;
  // The same letters as they stand in the address: the last match that ends the path.
  int n = extension.GetLength();
  // Searched from the end, so "/a.jpg/B.JPG?x=1" gives ".JPG", the match before the question mark.
  // The zero behind the last character also counts as a path end, which covers an address that
  // stops at its extension.
  for (int i = address.GetLength() - n; i >= 0; --i) {
    if (!IsPathEnd(address.GetAt(i + n))) continue;
    int k = 0;
    while (k < n && AsciiLower(address.GetAt(i + k)) == extension.GetAt(k)) ++k;
    if (k == n) return address.Mid(i, n);
  }
  return extension;
}

std::vector<PageImage> FindPageImages(const CString& page, const CString& articleUrl, const CString& pageFile) {
  std::vector<PageImage> images;
  std::map<std::u16string, size_t> seen;  // address -> its first image
  int dot = pageFile.ReverseFind(u'.');
  int slash = pageFile.ReverseFind(u'\\');
  // A dot before the last backslash belongs to a folder name, so such a path is kept whole.
  CString base = dot > slash ? pageFile.Left(dot) : pageFile;
  int number = 0;
  int from = 0, start = 0, end = 0;
  while (FindPictureSource(page, from, start, end)) {
    from = end;
    CString value = PictureAddress(page.GetString() + start, end - start);
    if (value.IsEmpty()) continue;
    CString address = ResolveFeedUrl(articleUrl, value);
    CString scheme = UrlScheme(address);
    // Skipped before a number is given out, so the local files are numbered without gaps.
    if (scheme != u"http" && scheme != u"https") continue;
    PageImage image;
    image.valueStart = start;
    image.valueEnd = end;
    image.address = address;
    std::u16string key(address.GetString(), address.GetLength());
    auto known = seen.find(key);
    if (known != seen.end()) {
      const PageImage& firstImage = images[known->second];
      image.localPath = firstImage.localPath;
      image.localName = firstImage.localName;
      image.number = firstImage.number;
    } else {
      image.number = ++number;
      image.first = true;
      // For a page "news.htm", the third distinct address, a ".gif", gets "news-03.gif".
      image.localPath.Format(u"%s-%02d", base.GetString(), image.number);
      image.localPath += LocalImageExtension(address);
      image.localName = image.localPath.Mid(image.localPath.ReverseFind(u'\\') + 1);
      seen.emplace(key, images.size());
    }
    images.push_back(image);
  }
  return images;
}

CString ReplacePageImages(const CString& page, const std::vector<PageImage>& images, size_t count) {
  CString out;
  int at = 0;
  const WCHAR* s = page.GetString();
  for (size_t i = 0; i < count && i < images.size(); ++i) {
    // Stands in for the whole value, quotes included. Tags from count onwards are copied unchanged
    // with the rest of the page.
    out.Append(s + at, images[i].valueStart - at);
    out += images[i].localName;
    at = images[i].valueEnd;
  }
  out.Append(s + at, page.GetLength() - at);
  return out;
}
