// The reader's page of one article: the body filtered for the viewer (pictures from the channel's folder, links
// made inert offline, fixed widths disarmed, scripts and frames removed) and the page around it.
#pragma once
#include <afx.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "ReaderArticle.h"

constexpr int kMaxContentPictures = 12;

// Loads a picture file (a phone path); null when it is missing or cannot be decoded.
using PictureLoader = std::function<HBITMAP(const CString& path)>;

struct RegisteredPicture {
  CString name;  // "newscontent01" ...
  HBITMAP bitmap;
};

// Filters the body in place. folder ends with "\". Loaded pictures are appended to pictures (at most 12), named
// in the order they first occur.
void FilterArticleBody(CString& body, const CString& folder, bool live, const PictureLoader& load,
                       std::vector<RegisteredPicture>* pictures);

// Text for the page: &, <, > and " as references.
CString EscapeHtmlText(const CString& text);

// The whole page around an already filtered body.
CString BuildArticlePageText(const ReaderArticle& article, bool hasLogo, const CString& filteredBody);

// Removes every ": Tap for details." (the error article's title).
CString WithoutTapForDetails(const CString& title);
