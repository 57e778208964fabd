/*
 * Takes an optional proxy pair off the front; the number of arguments left then decides the mode,
 * whatever they contain.
 */
#include "FetcherArguments.h"

FetcherMode FetcherArguments::Mode() const {
  if (rest.size() < 2) return FetcherMode::Nothing;
  return rest.size() == 2 ? FetcherMode::Plain : FetcherMode::Scripted;
}

FetcherArguments ParseFetcherArguments(const std::vector<std::u16string>& arguments) {
  FetcherArguments parsed;
  size_t first = 0;
  // A lone "-p" stays in rest, which then has one entry and gives Nothing.
  if (arguments.size() >= 2 && (arguments[0] == u"-p" || arguments[0] == u"-P")) {
    parsed.useProxy = 1;
    parsed.proxy = CString(arguments[1].c_str()).Left(259);
    first = 2;
  }
  for (size_t i = first; i < arguments.size(); ++i) parsed.rest.emplace_back(arguments[i].c_str());
  return parsed;
}
