/*
 * Finds keys in the registry tree and turns the tree into its text form and back.
 * SerializeRegistry walks the keys through WriteKey, which picks the quoted, dword or hex form by
 * type and data shape. ParseRegistry goes line by line, opens keys with SplitRegistryPath and
 * Find, and hands value lines to ParseValue. Escape and Unescape must stay counterparts, as must
 * the forms in WriteKey and ParseValue, or a written hive no longer reads back the same.
 */
#include "RegistryTree.h"

#include <cstdio>

#include "Registry.h"
#include "TextFold.h"

using kernel_text::Fold;

// Walks one folded component at a time; an empty path gives this key itself. created is only ever
// set to true, so the caller has to start it at false.
RegistryKey* RegistryKey::Find(const std::vector<std::u16string>& path, bool create, bool* created) {
  RegistryKey* key = this;
  for (const auto& part : path) {
    auto folded = Fold(part);
    auto it = key->subkeys.find(folded);
    if (it == key->subkeys.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<RegistryKey>();
      // The key keeps the spelling it was made with; later lookups in another spelling do not
      // change it.
      child->name = part;
      it = key->subkeys.emplace(folded, std::move(child)).first;
      if (created) *created = true;
    }
    key = it->second.get();
  }
  return key;
}

std::vector<std::u16string> SplitRegistryPath(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t ch : path) {
    if (ch == u'\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(ch);
    }
  }
  // The last component has no backslash after it, so the loop has not pushed it yet.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

namespace {

const char kHeader[] = "; Tarvel registry 1\n";

std::string Escape(const std::u16string& text) {
  std::u16string plain;
  std::string out;
  // Ordinary units gather in plain and are converted in one go; flushing before each escape keeps
  // the output in order.
  auto flush = [&] {
    out += kernel_text::ToUtf8(plain);
    plain.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t ch = text[i];
    bool pair = ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) {
      plain.push_back(ch);
      plain.push_back(text[++i]);
      continue;
    }
    const char* named = ch == u'\\' ? "\\\\" : ch == u'"' ? "\\\"" : ch == u'\n' ? "\\n" : ch == u'\r' ? "\\r"
                      : ch == u'\t' ? "\\t" : nullptr;
    if (named) {
      flush();
      out += named;
    } else if (ch < 0x20 || ch == 0x7F || (ch >= 0xD800 && ch <= 0xDFFF)) {
      flush();
      // The escape takes six characters and the terminator, seven bytes in all.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(ch));
      out += buf;
    } else {
      plain.push_back(ch);
    }
  }
  flush();
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads an escaped text up to end (exclusive) or the first unescaped quote when quoted.
bool Unescape(const std::string& s, size_t& pos, bool quoted, std::u16string& out) {
  // Bytes are gathered and converted only in flush, so a UTF-8 character of several bytes is not
  // cut apart.
  std::string plain;
  auto flush = [&] {
    out += kernel_text::FromUtf8(plain);
    plain.clear();
  };
  while (pos < s.size()) {
    char c = s[pos];
    if (quoted && c == '"') {
      // pos ends just behind the closing quote, where ParseValue goes on reading.
      ++pos;
      flush();
      return true;
    }
    if (c != '\\') {
      plain.push_back(c);
      ++pos;
      continue;
    }
    if (pos + 1 >= s.size()) return false;
    char e = s[pos + 1];
    pos += 2;
    char16_t unit;
    switch (e) {
      case '\\': unit = u'\\'; break;
      case '"': unit = u'"'; break;
      case 'n': unit = u'\n'; break;
      case 'r': unit = u'\r'; break;
      case 't': unit = u'\t'; break;
      case 'u': {
        if (pos + 4 > s.size()) return false;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
          int d = HexDigit(s[pos + k]);
          if (d < 0) return false;
          v = v * 16 + static_cast<unsigned>(d);
        }
        pos += 4;
        unit = static_cast<char16_t>(v);
        break;
      }
      default: return false;
    }
    flush();
    // Each escape gives one UTF-16 unit, added after the text before it.
    out.push_back(unit);
  }
  flush();
  // Running out of input is the normal end of a key path, but in a quoted text it means the
  // closing quote is missing.
  return !quoted;
}

// Text form of a string value: whole UTF-16 units ending in the one terminator.
bool AsText(const std::string& data, std::u16string& text) {
  if (data.size() < 2 || data.size() % 2) return false;
  size_t units = data.size() / 2;
  text.clear();
  for (size_t i = 0; i < units; ++i) {
    char16_t u = static_cast<char16_t>(static_cast<unsigned char>(data[2 * i]) |
                                       (static_cast<unsigned char>(data[2 * i + 1]) << 8));
    // A zero unit is allowed only at the very end. The bytes 41 00 00 00 are the text "A"; 41 00
    // alone lacks the terminator, so WriteKey uses the hex form and no byte is lost.
    if (u == 0) return i == units - 1;
    text.push_back(u);
  }
  return false;
}

// The reverse of AsText, low byte first and with the terminator put back: "A" becomes 41 00 00 00.
std::string TextBytes(const std::u16string& text) {
  std::string data;
  for (char16_t u : text) {
    data.push_back(static_cast<char>(u & 0xFF));
    data.push_back(static_cast<char>(u >> 8));
  }
  data.append(2, '\0');
  return data;
}

void WriteKey(const RegistryKey& key, const std::u16string& path, bool isRoot, std::string& out) {
  // Other keys get a header even without values, so that empty keys survive. The root gets "[]"
  // only when it has values; its empty path leads Find back to the root.
  if (!isRoot || !key.values.empty()) out += "[" + Escape(path) + "]\n";
  for (const auto& [folded, value] : key.values) {
    out += "\"" + Escape(value.name) + "\"=";
    std::u16string text;
    char buf[32];
    if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && AsText(value.data, text)) {
      if (value.type == REG_EXPAND_SZ) out += "expand:";
      out += "\"" + Escape(text) + "\"";
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
      uint32_t v = 0;
      // The data has its low byte first, so it is read from the last byte down: 02 01 00 00 gives
      // 00000102.
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
      std::snprintf(buf, sizeof buf, "dword:%08x", v);
      out += buf;
    } else {
      // Takes whatever the forms above refuse, such as a REG_DWORD that is not four bytes long.
      // The type is written in hex digits, and ParseValue reads it so.
      std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(value.type));
      out += buf;
      for (size_t i = 0; i < value.data.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(value.data[i]));
        out += buf;
      }
    }
    out += "\n";
  }
  // Children of the root start their path without a backslash; deeper ones add theirs to the
  // parent's path.
  for (const auto& [folded, child] : key.subkeys)
    WriteKey(*child, isRoot ? child->name : path + u"\\" + child->name, false, out);
}

bool ParseValue(const std::string& line, RegistryValue& value) {
  // Starts behind the opening quote, which ParseRegistry has already checked.
  size_t pos = 1;
  if (!Unescape(line, pos, true, value.name)) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  std::string rest = line.substr(pos);
  auto startsWith = [&](const char* p) { return rest.compare(0, std::char_traits<char>::length(p), p) == 0; };
  if (startsWith("\"") || startsWith("expand:\"")) {
    value.type = startsWith("\"") ? REG_SZ : REG_EXPAND_SZ;
    // Skips the opening quote alone, or the eight characters of expand:" before the text.
    size_t p = value.type == REG_SZ ? 1 : 8;
    std::u16string text;
    // The closing quote must end the line; anything after it makes the value fail.
    if (!Unescape(rest, p, true, text) || p != rest.size()) return false;
    value.data = TextBytes(text);
    return true;
  }
  if (startsWith("dword:")) {
    // Six characters of prefix leave one to eight digits, which cannot overflow the 32 bits of v.
    if (rest.size() < 7 || rest.size() > 14) return false;
    uint32_t v = 0;
    for (size_t i = 6; i < rest.size(); ++i) {
      int d = HexDigit(rest[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    value.type = REG_DWORD;
    value.data.clear();
    for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return true;
  }
  if (startsWith("hex(")) {
    size_t close = rest.find("):");
    // The digits start at 4, so a close from 5 to 12 means one to eight of them, again within 32
    // bits.
    if (close == std::string::npos || close < 5 || close > 12) return false;
    uint32_t type = 0;
    for (size_t i = 4; i < close; ++i) {
      int d = HexDigit(rest[i]);
      if (d < 0) return false;
      type = type * 16 + static_cast<uint32_t>(d);
    }
    std::string data;
    size_t p = close + 2;
    while (p < rest.size()) {
      if (p + 2 > rest.size()) return false;
      int hi = HexDigit(rest[p]), lo = HexDigit(rest[p + 1]);
      if (hi < 0 || lo < 0) return false;
      data.push_back(static_cast<char>(hi * 16 + lo));
      p += 2;
      // Bytes are parted by single commas, and a comma at the end fails, as a sign of a cut line.
      // No bytes at all is valid: "hex(3):" gives empty data.
      if (p < rest.size()) {
        if (rest[p] != ',') return false;
        ++p;
        if (p == rest.size()) return false;
      }
    }
    value.type = type;
    value.data = std::move(data);
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<RegistryKey> ParseRegistry(const std::string& text, bool* damaged) {
  auto root = std::make_unique<RegistryKey>();
  // Values before the first header belong to the root; null means the current key is not known.
  RegistryKey* current = root.get();
  if (damaged) *damaged = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For a last line without a newline this lands past the end, which stops the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    bool parsed = false;
    if (line[0] == '[' && line.back() == ']' && line.size() >= 2) {
      std::string inner = line.substr(1, line.size() - 2);
      size_t pos = 0;
      std::u16string path;
      parsed = Unescape(inner, pos, false, path);
      // Missing parents are made on the way; a repeated header finds the same key, and its values
      // join the earlier ones.
      current = parsed ? root->Find(SplitRegistryPath(path), true) : nullptr;
    } else if (line[0] == '"' && current) {
      RegistryValue value;
      parsed = ParseValue(line, value);
      // Of two lines whose names fold alike, the later one replaces the earlier.
      if (parsed) current->values[Fold(value.name)] = std::move(value);
    } else if (line[0] == '"') {
      parsed = true;  // a value of a key whose header did not parse: already counted, read into no key
    }
    if (!parsed) {
      // Whatever the line was (a header that lost its "]", a cut value), the values after it belong to no key
      // known for sure: they are read into none until the next header.
      current = nullptr;
      if (damaged) *damaged = true;
    }
  }
  return root;
}

std::string SerializeRegistry(const RegistryKey& root) {
  // The header starts with ";", so ParseRegistry passes over it like any comment and does not
  // check it.
  std::string out = kHeader;
  WriteKey(root, u"", true, out);
  return out;
}
