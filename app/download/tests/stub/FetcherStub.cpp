// Stands in for the fetcher: appends its arguments to $FETCHER_STUB_LOG (one a line, a blank line after them),
// then acts on the address's last segment: "hang..." never ends, "fail..." ends with 12029, anything else copies
// $FETCHER_STUB_PAGES/<segment> into the output file (the last argument but for a script, the second after "-p").
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

int main() {
  std::vector<std::u16string> arguments = GetCommandLineArguments();
  std::vector<std::string> args;
  for (size_t i = 1; i < arguments.size(); ++i) args.push_back(Narrow(arguments[i]));
  if (const char* log = getenv("FETCHER_STUB_LOG")) {
    std::ofstream out(log, std::ios::app);
    for (const std::string& arg : args) out << arg << "\n";
    out << "\n";
  }
  size_t first = (args.size() >= 3 && (args[0] == "-p" || args[0] == "-P")) ? 2 : 0;
  if (args.size() < first + 2) ExitProcess(0);
  std::string url = args[first], output = args[first + 1];
  std::string segment = url.substr(url.rfind('/') + 1);
  if (segment.rfind("hang", 0) == 0)
    for (;;) pause();
  if (segment.rfind("fail", 0) == 0) ExitProcess(12029);
  const char* pages = getenv("FETCHER_STUB_PAGES");
  std::ifstream in(std::string(pages ? pages : ".") + "/" + segment, std::ios::binary);
  if (!in) ExitProcess(12029);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  for (char& c : output)
    if (c == '\\') c = '/';
  std::ofstream(output, std::ios::binary) << bytes.str();
  ExitProcess(0);
}
