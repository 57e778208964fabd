/*
 * Records an article row's image path and measures the thumbnail only after it has loaded.
 */
#include "TouchListItem.h"

void TouchListItem::SetImage(LPCWSTR path) {
  imagePath = path ? path : u"";
  if (imagePath.IsEmpty() || thumbnail.GetSafeHandle()) return;
  if (thumbnail.Load(imagePath) && thumbnail.GetSafeHandle()) {
    thumbnailWidth = thumbnail.GetWidth();
    thumbnailHeight = thumbnail.GetHeight();
  }
}
