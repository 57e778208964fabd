// One row of the article list.
#pragma once

#include "CString.h"
#include "DIBSectionCE.h"
#include "TouchRow.h"

struct TouchListItem : TouchRow {
  CString title;
  CString link;
  CString dateKey;
  int read = 0;
  int pending = 0;
  CString imagePath;
  CDIBSectionCE thumbnail;
  int thumbnailWidth = 0;
  int thumbnailHeight = 0;
  CString pageFile;
  int fullText = 0;

  const CString& KeyText() const override { return dateKey; }
  // Stores the path and loads the thumbnail when there is none yet.
  void SetImage(LPCWSTR path);
};
