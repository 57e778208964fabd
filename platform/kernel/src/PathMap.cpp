/*
 * Turns backslash paths, whose names ignore case, into Linux paths and back. A path that exists as
 * spelled is taken at once. Otherwise the walk starts at the deepest prefix that exists and looks
 * further components up in their folders. From the first component without a match the rest stays
 * as spelled, so the path of a new file still lands in the right existing folder.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CodePage.h"
#include "Files.h"
#include "FilesInternal.h"
#include "WideString.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of folder whose name matches name without regard to case (the first by name), or "".
std::string MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return {};
  std::u16string wanted = tarvel::Utf8ToWide(name);
  std::string best;
  std::u16string bestWide;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (candidate.size() < wanted.size() / 2 || candidate.size() > wanted.size() * 3) continue;  // UTF-8 bounds
    std::u16string wide = tarvel::Utf8ToWide(candidate);
    if (!files::EqualNoCase(wide, wanted)) continue;
    // readdir gives entries in no fixed order; taking the smallest name keeps the choice the same
    // when two entries differ only in case.
    if (best.empty() || files::NameLess(wide, bestWide)) {
      best = candidate;
      bestWide = wide;
    }
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string PhonePathToLinux(const WCHAR* phonePath) {
  if (!phonePath || !phonePath[0]) return {};
  std::vector<std::string> parts;
  std::u16string_view rest(phonePath);
  while (!rest.empty()) {
    size_t end = rest.find_first_of(u"\\/");
    std::u16string_view part = rest.substr(0, end);
    // Empty parts are dropped, so doubled or trailing separators do no harm, and a relative path
    // is taken from the root.
    if (!part.empty()) parts.push_back(tarvel::WideToUtf8(part));
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::string spelled = "/";
  for (const std::string& part : parts) spelled = Join(spelled, part);
  if (parts.empty() || Exists(spelled)) return spelled;

  // The longest prefix that exists as spelled, then each further component matched without regard to case.
  size_t known = parts.size() - 1;
  std::vector<std::string> prefixes(parts.size() + 1);
  prefixes[0] = "/";
  for (size_t i = 0; i < parts.size(); ++i) prefixes[i + 1] = Join(prefixes[i], parts[i]);
  while (known > 0 && !Exists(prefixes[known])) --known;
  std::string path = prefixes[known];
  bool found = true;
  for (size_t i = known; i < parts.size(); ++i) {
    if (found) {
      std::string exact = Join(path, parts[i]);
      // The component at known is already known to be missing as spelled, so only later ones are
      // tested. For /Data/app/x.txt with /Data/App on disk, known is 1, app is matched to App, and
      // x.txt is then found as spelled.
      if (i > known && Exists(exact)) {
        path = exact;
        continue;
      }
      std::string match = MatchInFolder(path, parts[i]);
      if (!match.empty()) {
        path = Join(path, match);
        continue;
      }
      found = false;
    }
    path = Join(path, parts[i]);
  }
  return path;
}

std::u16string LinuxPathToPhone(const std::string& linuxPath) {
  std::u16string out = tarvel::Utf8ToWide(linuxPath);
  for (char16_t& c : out)
    if (c == u'/') c = u'\\';
  return out;
}
