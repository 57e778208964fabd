// The files an article owns in its channel folder: its full-text page, the pictures named after the page's base
// (the preview base + ".bmp", the full-text pictures base + "-NN" + extension) and the pictures its text names.
#pragma once

#include <afx.h>

#include <vector>

#include "ArticleRecord.h"

// The page name up to its last "." (all of it without one); empty for an empty name.
CString PageFileBase(const CString& pageFileName);
// Whether the file name belongs to the page: the page itself, base + extension, or base + "-NN" + extension.
bool IsPageFileOf(const CString& pageFileName, const CString& fileName);
// The src values of the text's <img> tags that name a file directly in the channel folder, lower-case.
std::vector<CString> ImageSourcesOf(const CString& description);

// Deletes the files of the deleted articles from the folder of the article file, except the channel's own files
// and every file that a surviving article owns or names. Never follows a symbolic link, never deletes a folder.
void DeleteArticleFiles(const CString& articleFilePath, const std::vector<ArticleRecord>& deleted,
                        const std::vector<ArticleRecord>& surviving);
