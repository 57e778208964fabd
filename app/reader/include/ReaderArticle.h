// One article as the reader shows it: filled by the headline list, copied into the reader.
#pragma once
#include <afx.h>

struct ReaderArticle {
  int channel = 0;
  CString channelTitle;
  CString title;
  CString body;  // the description, or the stored full-text page
  CString link;  // the article's key in ChNNN.bin
  CString date;  // as stored, not shortened
  int wasRead = 0;
  int fullText = 0;  // a page file is named and exists
};
