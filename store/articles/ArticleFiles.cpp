#include "ArticleFiles.h"

#include <string>
#include <unordered_set>

#include "CCeFileFind.h"

namespace {

std::u16string Lower(const CString& text) {
  CString lower(text);
  lower.MakeLower();
  return std::u16string(lower.GetString(), static_cast<size_t>(lower.GetLength()));
}

std::u16string Units(const CString& text) {
  return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// The bases a file name can belong to: its part before the last ".", and that part without a "-NN" ending.
void OwnerBases(const CString& fileName, CString& base, CString& pictureBase) {
  base.Empty();
  pictureBase.Empty();
  int dot = fileName.ReverseFind(u'.');
  if (dot <= 0) return;
  base = fileName.Left(dot);
  int i = base.GetLength();
  while (i > 0 && base[i - 1] >= u'0' && base[i - 1] <= u'9') --i;
  if (base.GetLength() - i >= 2 && i > 0 && base[i - 1] == u'-') pictureBase = base.Left(i - 1);
}

// The files that some articles name: their pages, the bases of their pages (for the pictures named after a page)
// and the pictures their texts name. Page names compare exactly or, with ignoreCase, without regard to case.
class ArticleFileNames {
public:
  ArticleFileNames(const std::vector<ArticleRecord>& records, bool ignoreCase) : m_ignoreCase(ignoreCase) {
    for (const ArticleRecord& record : records) {
      CString base = PageFileBase(record.pageFileName);
      if (!base.IsEmpty()) {
        m_pages.insert(ignoreCase ? Lower(record.pageFileName) : Units(record.pageFileName));
        m_bases.insert(Units(base));
      }
      for (const CString& source : ImageSourcesOf(record.description)) m_images.insert(Units(source));
    }
  }
  bool Empty() const { return m_bases.empty() && m_images.empty(); }
  // Whether the file name (lower-cased, and its owner bases as OwnerBases gives them) is one of these files.
  bool Names(const CString& name, const std::u16string& lower, const CString& owner,
             const CString& pictureOwner) const {
    return m_pages.count(m_ignoreCase ? lower : Units(name)) || m_images.count(lower) ||
           (!owner.IsEmpty() && m_bases.count(Units(owner))) ||
           (!pictureOwner.IsEmpty() && m_bases.count(Units(pictureOwner)));
  }

private:
  bool m_ignoreCase;
  std::unordered_set<std::u16string> m_pages, m_bases, m_images;
};

int FindFrom(const CString& text, const WCHAR* what, int from) { return from < 0 ? -1 : text.Find(what, from); }

}  // namespace

CString PageFileBase(const CString& pageFileName) {
  int dot = pageFileName.ReverseFind(u'.');
  return dot >= 0 ? pageFileName.Left(dot) : pageFileName;
}

bool IsPageFileOf(const CString& pageFileName, const CString& fileName) {
  CString base = PageFileBase(pageFileName);
  if (base.IsEmpty()) return false;
  if (fileName == pageFileName) return true;
  CString owner, pictureOwner;
  OwnerBases(fileName, owner, pictureOwner);
  return owner == base || pictureOwner == base;
}

std::vector<CString> ImageSourcesOf(const CString& description) {
  std::vector<CString> sources;
  CString text(description);
  text.MakeLower();
  int position = 0;
  for (;;) {
    int tag = FindFrom(text, u"<img", position);
    if (tag < 0) break;
    int src = FindFrom(text, u"src=", tag);
    if (src < 0) break;
    // The value ends at the nearest blank, tab or ">".
    int start = src + 4;
    int end = text.GetLength();
    for (WCHAR stop : {u' ', u'\t', u'>'}) {
      int at = text.Find(stop, start);
      if (at >= 0 && at < end) end = at;
    }
    CString value = text.Mid(start, end - start);
    for (WCHAR quote : {u'"', u'\''}) {
      int open = value.Find(quote);
      if (open < 0) continue;
      int next = value.Find(quote, open + 1);
      value = next < 0 ? value.Mid(open + 1) : value.Mid(open + 1, next - open - 1);
    }
    if (!value.IsEmpty() && value != u"." && value != u".." && value.FindOneOf(u"\\/") < 0) sources.push_back(value);
    position = end > start ? end : start;
  }
  return sources;
}

void DeleteArticleFiles(const CString& articleFilePath, const std::vector<ArticleRecord>& deleted,
                        const std::vector<ArticleRecord>& surviving) {
  int slash = articleFilePath.ReverseFind(u'\\');
  if (slash < 0) return;
  CString folder = articleFilePath.Left(slash);
  CString fileName = articleFilePath.Mid(slash + 1);
  int firstDot = fileName.Find(u'.');
  CString channel = firstDot >= 0 ? fileName.Left(firstDot) : fileName;

  // The channel's own files, whatever an article's text names.
  std::unordered_set<std::u16string> channelFiles;
  for (const WCHAR* suffix : {u".bin", u".xml", u"~.xml", u"-Fav.ico", u"-Logo.img", u".tpl"})
    channelFiles.insert(Lower(channel + suffix));
  for (const WCHAR* suffix : {u"", u".tmp", u".damaged"}) channelFiles.insert(Lower(fileName + suffix));
  channelFiles.insert(u"channels.opml");

  ArticleFileNames deletedNames(deleted, false);
  if (deletedNames.Empty()) return;
  ArticleFileNames keptNames(surviving, true);

  std::vector<CString> victims;
  CCeFileFind find;
  int more = find.FindFile(folder + u"\\*.*");
  while (more) {
    more = find.FindNextFile();
    if (find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY)) continue;
    CString name = find.GetFileName();
    std::u16string lower = Lower(name);
    if (name.IsEmpty() || channelFiles.count(lower)) continue;
    CString owner, pictureOwner;
    OwnerBases(name, owner, pictureOwner);
    if (!deletedNames.Names(name, lower, owner, pictureOwner)) continue;
    // Another live article's page, its pictures, or a picture its text names too.
    if (keptNames.Names(name, lower, owner, pictureOwner)) continue;
    CString path = folder + u"\\" + name;
    if (path.GetLength() < MAX_PATH) victims.push_back(path);
  }
  find.Close();
  for (const CString& path : victims) DeleteFile(path);
}
