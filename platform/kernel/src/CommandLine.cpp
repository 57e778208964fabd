/*
 * Splits a command line into arguments and joins arguments back into one line, with the quote and
 * backslash rules usual on Windows. One index runs through the line: ReadArgument moves it past an
 * argument, SkipBlanks past the blanks that follow. JoinCommandLine escapes so that
 * SplitCommandLine gives the same list back.
 */
#include "CommandLine.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Reads one argument at i (not at a blank); i ends after it.
std::u16string ReadArgument(const std::u16string& line, size_t& i) {
  std::u16string argument;
  bool quoted = false;
  while (i < line.size()) {
    char16_t c = line[i];
    if (!quoted && IsBlank(c)) break;
    if (c == u'\\') {
      size_t count = 0;
      while (i < line.size() && line[i] == u'\\') ++count, ++i;
      // Backslashes escape only before a quote: three and a quote give one backslash and a literal
      // quote; two and a quote give one backslash and leave the quote to open or close quoting in
      // the next pass.
      if (i < line.size() && line[i] == u'"') {
        argument.append(count / 2, u'\\');
        if (count % 2) {
          argument += u'"';
          ++i;
        }
      } else {
        argument.append(count, u'\\');
      }
    } else if (c == u'"') {
      // A doubled quote inside quotes is one literal quote, and quoting goes on.
      if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
        argument += u'"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else {
      argument += c;
      ++i;
    }
  }
  return argument;
}

size_t SkipBlanks(const std::u16string& line, size_t i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
  std::vector<std::u16string> arguments;
  for (size_t i = SkipBlanks(line, 0); i < line.size(); i = SkipBlanks(line, i))
    arguments.push_back(ReadArgument(line, i));
  return arguments;
}

size_t SkipFirstArgument(const std::u16string& line) {
  size_t i = SkipBlanks(line, 0);
  if (i < line.size()) ReadArgument(line, i);
  return SkipBlanks(line, i);
}

std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  for (const std::u16string& argument : arguments) {
    if (!line.empty()) line += u' ';
    // An empty argument must be written as a pair of quotes, or it would vanish on splitting.
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
      line += argument;
      continue;
    }
    line += u'"';
    size_t backslashes = 0;
    for (char16_t c : argument) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      // One backslash and a quote become three backslashes and the quote, which ReadArgument turns
      // back into the pair.
      if (c == u'"') backslashes = backslashes * 2 + 1;
      line.append(backslashes, u'\\');
      backslashes = 0;
      line += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep the last one from
    // escaping it.
    line.append(backslashes * 2, u'\\');
    line += u'"';
  }
  return line;
}
