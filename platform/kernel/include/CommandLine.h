// Command lines by the platform's quoting rules: blanks and tabs separate arguments, double quotes group them, a
// doubled quote inside quotes is a quote, and backslashes are literal unless they stand before a quote (2n
// backslashes then a quote give n backslashes and toggle quoting; 2n+1 give n backslashes and a quote).
#pragma once

#include <string>
#include <vector>

std::vector<std::u16string> SplitCommandLine(const std::u16string& line);
// The line whose split gives these arguments; an argument is quoted only when it must be.
std::u16string JoinCommandLine(const std::vector<std::u16string>& arguments);
// Where the first argument of the line ends and the rest begins (blanks after it skipped).
size_t SkipFirstArgument(const std::u16string& line);
