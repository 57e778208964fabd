// A dialog template read from the platform's binary layout.
#pragma once

#include <string>
#include <vector>

#include "Dialog.h"

namespace user {

struct DialogItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD id = 0;
  std::u16string className;
  std::u16string text;
  const void* creationData = nullptr;
};

struct DialogTemplateData {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  WORD menuId = 0;
  std::u16string menuName;
  std::u16string className;  // empty: "Dialog"
  std::u16string caption;
  WORD pointSize = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// false for a null template or a class or text without its terminator within size bytes (~0: not bounded).
bool ReadDialogTemplate(const void* data, size_t size, DialogTemplateData* out);

}  // namespace user
