// The fetcher's command line: an optional "-p" (any case) and proxy, the URL, the output file, the script file.
#pragma once

#include <afx.h>

#include <string>
#include <vector>

enum class FetcherMode { Nothing, Plain, Scripted };

struct FetcherArguments {
  int useProxy = 0;
  CString proxy;  // at most 259 characters
  std::vector<CString> rest;  // what follows the option

  FetcherMode Mode() const;
};

// The arguments after the program's own name. "-p" counts only as the first of at least two.
FetcherArguments ParseFetcherArguments(const std::vector<std::u16string>& arguments);
