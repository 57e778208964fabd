/*
 * Reads a list file with one template name per line and tests names for separators and "..", so
 * that an accepted name stays a plain file name.
 */
#include "TemplateList.h"

#include <cstdio>
#include <cstring>

#include "CodePage.h"

namespace {

// The first call measures, the second converts; text that cannot be converted gives an empty
// string.
CString FromAnsi(const char* text, int bytes) {
  int chars = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
  if (chars <= 0) return CString();
  std::u16string wide(static_cast<size_t>(chars), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, bytes, &wide[0], chars);
  return CString(wide.c_str());
}

}  // namespace

std::vector<CString> ReadTemplateList(const CString& path) {
  std::vector<CString> names;
  FILE* file = _wfopen(path, u"rt");
  if (!file) return names;
  char line[1024];
  while (fgets(line, sizeof(line), file)) {
    size_t length = strlen(line);
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
    if (!length) continue;
    // Inserting at the front reverses the file: lines a, b, c come back as c, b, a.
    names.insert(names.begin(), FromAnsi(line, static_cast<int>(length)));
  }
  fclose(file);
  return names;
}

bool IsSafeTemplateName(const CString& name) {
  return name.Find(u'\\') < 0 && name.Find(u'/') < 0 && name.Find(u"..") < 0;
}
