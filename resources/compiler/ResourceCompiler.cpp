// Compiles a resource manifest into a C++ source that carries the resources and registers them with the module
// it is linked into.
//
//   tarvel_rc MANIFEST OUTPUT.cpp [DEPFILE]
//
// A manifest holds one resource a line ('#' starts a comment):
//   string  ID  "text"          a string-table entry (UTF-8 in the manifest; \" \\ \n \t \uXXXX escapes)
//   png     ID  FILE            type "PNG" (the file must be a PNG picture)
//   targa   ID  FILE            type "TARGA"
//   bitmap  ID  FILE            a bitmap: a .bmp file, stored without its 14-byte file header
//   data    TYPE ID FILE        any named type
// ID is a number or a name. FILE is relative to the manifest's folder. Kinds that take a block are written
//   KIND ID ... {
//     lines of the block
//   }
// and handled by BlockKinds() (dialog and menu kinds are to come).
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Resource {
  std::string typeName;  // empty for a numbered type
  unsigned typeId = 0;
  std::string name;      // empty for a numbered resource
  unsigned id = 0;
  std::vector<unsigned char> data;
};

struct Failure {
  std::string message;
};

std::string g_folder;
std::vector<std::string> g_inputs;
int g_line = 0;

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

std::vector<unsigned char> ReadFile(const std::string& relative) {
  std::string path = relative.size() && relative[0] == '/' ? relative : g_folder + "/" + relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  g_inputs.push_back(path);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits a line into words; a quoted word keeps its spaces and its escapes are resolved into UTF-8.
std::vector<std::string> Words(const std::string& line, std::vector<bool>& quoted) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c != '\\') {
          word.push_back(c);
          continue;
        }
        if (i >= line.size()) Fail("escape at the end of the line");
        char e = line[i++];
        switch (e) {
          case 'n': word.push_back('\n'); break;
          case 't': word.push_back('\t'); break;
          case 'r': word.push_back('\r'); break;
          case '"': word.push_back('"'); break;
          case '\\': word.push_back('\\'); break;
          case 'u': {
            if (i + 4 > line.size()) Fail("short \\u escape");
            unsigned v = static_cast<unsigned>(std::stoul(line.substr(i, 4), nullptr, 16));
            i += 4;
            if (v < 0x80) {
              word.push_back(static_cast<char>(v));
            } else if (v < 0x800) {
              word.push_back(static_cast<char>(0xC0 | (v >> 6)));
              word.push_back(static_cast<char>(0x80 | (v & 0x3F)));
            } else {
              word.push_back(static_cast<char>(0xE0 | (v >> 12)));
              word.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
              word.push_back(static_cast<char>(0x80 | (v & 0x3F)));
            }
            break;
          }
          default: Fail(std::string("unknown escape \\") + e);
        }
      }
      if (!closed) Fail("unterminated text");
      quoted.push_back(true);
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
      quoted.push_back(false);
    }
    words.push_back(word);
  }
  return words;
}

// UTF-8 to UTF-16 units, stored little-endian.
std::vector<unsigned char> Utf16(const std::string& s) {
  std::vector<unsigned char> out;
  auto put = [&](unsigned u) {
    out.push_back(static_cast<unsigned char>(u & 0xFF));
    out.push_back(static_cast<unsigned char>(u >> 8));
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else Fail("text is not UTF-8");
    if (extra && i + extra >= s.size()) Fail("text is not UTF-8");
    for (int k = 1; k <= extra; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) Fail("text is not UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

void SetName(Resource& r, const std::string& word) {
  if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos) {
    unsigned long v = std::stoul(word);
    if (v == 0 || v > 0xFFFF) Fail("resource number out of range: " + word);
    r.id = static_cast<unsigned>(v);
  } else if (!word.empty()) {
    r.name = word;
  } else {
    Fail("missing resource id");
  }
}

using LineKind = std::function<Resource(const std::vector<std::string>&, const std::vector<bool>&)>;

std::map<std::string, LineKind> LineKinds() {
  std::map<std::string, LineKind> kinds;
  auto expect = [](const std::vector<std::string>& w, size_t n, const char* usage) {
    if (w.size() != n) Fail(std::string("usage: ") + usage);
  };
  kinds["string"] = [expect](const auto& w, const auto& q) {
    expect(w, 3, "string ID \"text\"");
    if (!q[2]) Fail("a string's text is quoted");
    Resource r;
    r.typeId = 6;
    SetName(r, w[1]);
    if (!r.name.empty()) Fail("string ids are numbers");
    r.data = Utf16(w[2]);
    return r;
  };
  kinds["png"] = [expect](const auto& w, const auto&) {
    expect(w, 3, "png ID FILE");
    Resource r;
    r.typeName = "PNG";
    SetName(r, w[1]);
    r.data = ReadFile(w[2]);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (r.data.size() < 8 || std::memcmp(r.data.data(), kSignature, 8) != 0) Fail(w[2] + " is not a PNG picture");
    return r;
  };
  kinds["targa"] = [expect](const auto& w, const auto&) {
    expect(w, 3, "targa ID FILE");
    Resource r;
    r.typeName = "TARGA";
    SetName(r, w[1]);
    r.data = ReadFile(w[2]);
    if (r.data.size() < 18) Fail(w[2] + " is too short for a TARGA picture");
    return r;
  };
  kinds["bitmap"] = [expect](const auto& w, const auto&) {
    expect(w, 3, "bitmap ID FILE");
    Resource r;
    r.typeId = 2;
    SetName(r, w[1]);
    std::vector<unsigned char> file = ReadFile(w[2]);
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') Fail(w[2] + " is not a .bmp file");
    r.data.assign(file.begin() + 14, file.end());
    return r;
  };
  kinds["data"] = [expect](const auto& w, const auto&) {
    expect(w, 4, "data TYPE ID FILE");
    Resource r;
    if (w[1].find_first_not_of("0123456789") == std::string::npos) r.typeId = static_cast<unsigned>(std::stoul(w[1]));
    else r.typeName = w[1];
    SetName(r, w[2]);
    r.data = ReadFile(w[3]);
    return r;
  };
  return kinds;
}

// A block kind gets the words of its first line (without the "{") and the lines up to the closing "}".
using BlockKind = std::function<Resource(const std::vector<std::string>&, const std::vector<std::string>&)>;

std::map<std::string, BlockKind> BlockKinds() { return {}; }

std::string WideLiteral(const std::string& s) {
  if (s.empty()) return "nullptr";
  std::string out = "u\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Identifier(const std::string& path) {
  std::string id;
  for (char c : path) id.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tarvel_rc MANIFEST OUTPUT.cpp [DEPFILE]\n";
    return 2;
  }
  std::string manifest = argv[1];
  size_t slash = manifest.find_last_of('/');
  g_folder = slash == std::string::npos ? "." : manifest.substr(0, slash);
  std::vector<Resource> resources;
  try {
    std::ifstream in(manifest);
    if (!in) Fail("cannot read the manifest");
    auto kinds = LineKinds();
    auto blockKinds = BlockKinds();
    std::string line;
    while (std::getline(in, line)) {
      ++g_line;
      std::vector<bool> quoted;
      std::vector<std::string> words = Words(line, quoted);
      if (words.empty()) continue;
      Resource r;
      if (words.back() == "{" && !quoted.back()) {
        auto block = blockKinds.find(words[0]);
        if (block == blockKinds.end()) Fail("the kind \"" + words[0] + "\" is not supported yet");
        words.pop_back();
        int start = g_line;
        std::vector<std::string> body;
        bool closed = false;
        while (std::getline(in, line)) {
          ++g_line;
          std::vector<bool> q;
          std::vector<std::string> w = Words(line, q);
          if (w.size() == 1 && w[0] == "}" && !q[0]) {
            closed = true;
            break;
          }
          body.push_back(line);
        }
        if (!closed) {
          g_line = start;
          Fail("the block is not closed with \"}\"");
        }
        r = block->second(words, body);
      } else {
        auto kind = kinds.find(words[0]);
        if (kind == kinds.end()) Fail("unknown kind \"" + words[0] + "\"");
        r = kind->second(words, quoted);
      }
      for (const auto& other : resources)
        if (other.typeName == r.typeName && other.typeId == r.typeId && other.name == r.name && other.id == r.id)
          Fail("resource " + words[1] + " of kind " + words[0] + " appears twice");
      resources.push_back(std::move(r));
    }
  } catch (const Failure& f) {
    std::cerr << manifest << ":" << g_line << ": " << f.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << manifest << ":" << g_line << ": " << e.what() << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Generated by tarvel_rc from " << manifest << "; do not edit.\n";
  out << "#include \"ResourceTable.h\"\n\nnamespace {\n\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const auto& d = resources[i].data;
    out << "alignas(4) const unsigned char kData" << i << "[" << (d.empty() ? 1 : d.size()) << "] = {";
    for (size_t k = 0; k < d.size(); ++k) {
      if (k % 24 == 0) out << "\n ";
      out << " " << static_cast<unsigned>(d[k]) << ",";
    }
    out << "\n};\n";
  }
  out << "\nconst tarvel::ResourceEntry kEntries[] = {\n";
  for (size_t i = 0; i < resources.size(); ++i) {
    const auto& r = resources[i];
    out << "    {" << WideLiteral(r.typeName) << ", " << r.typeId << ", " << WideLiteral(r.name) << ", " << r.id
        << ", kData" << i << ", " << r.data.size() << "},\n";
  }
  if (resources.empty()) out << "    {nullptr, 0, nullptr, 0, nullptr, 0},\n";
  out << "};\n\ntarvel::ResourceTableRegistrar g_registrar" << Identifier(manifest.substr(slash + 1)) << "(kEntries, "
      << resources.size() << ");\n\n}  // namespace\n";
  // Write only when changed, so that an unchanged manifest rebuilds nothing.
  std::string text = out.str();
  std::ifstream old(argv[2], std::ios::binary);
  std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (previous != text) {
    std::ofstream file(argv[2], std::ios::binary);
    file << text;
    if (!file) {
      std::cerr << "cannot write " << argv[2] << "\n";
      return 1;
    }
  }
  if (argc > 3) {
    std::ofstream dep(argv[3]);
    dep << argv[2] << ":";
    for (const auto& input : g_inputs) dep << " " << input;
    dep << "\n";
  }
  return 0;
}
