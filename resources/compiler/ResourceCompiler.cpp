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
// and handled by BlockKinds():
//   dialog ID X Y WIDTH HEIGHT {       a dialog template in dialog units (the platform's binary layout)
//     style WS_POPUP | WS_CAPTION      styles by name or number, joined by '|' (default WS_POPUP)
//     exstyle ...  caption "text"  class "name"  menu ID  font POINTS "face"
//     control ID CLASS "text" X Y WIDTH HEIGHT [STYLE] [ex STYLE]    (WS_CHILD is implied)
//   }
//   menu ID {                          items: item ID "text" [checked] [grayed], separator,
//     popup "text" ... end             popups nest until their "end"
//   }
//   menubar ID MENU-ID {               soft keys: button COMMAND "text", or popup COMMAND INDEX "text" that drops
//   }                                  the menu's popup INDEX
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

// Style names a dialog template may use; numbers (decimal or 0x hex) are taken as they stand.
const std::map<std::string, uint32_t>& StyleNames() {
  static const std::map<std::string, uint32_t> names = {
      {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u}, {"WS_VISIBLE", 0x10000000u},
      {"WS_DISABLED", 0x08000000u}, {"WS_CLIPSIBLINGS", 0x04000000u}, {"WS_CLIPCHILDREN", 0x02000000u},
      {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u}, {"WS_DLGFRAME", 0x00400000u},
      {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u}, {"WS_SYSMENU", 0x00080000u},
      {"WS_GROUP", 0x00020000u}, {"WS_TABSTOP", 0x00010000u},
      {"WS_EX_DLGMODALFRAME", 0x1u}, {"WS_EX_TOPMOST", 0x8u}, {"WS_EX_CLIENTEDGE", 0x200u},
      {"WS_EX_STATICEDGE", 0x20000u}, {"WS_EX_CAPTIONOKBTN", 0x80000000u}, {"WS_EX_NODRAG", 0x40000000u},
      {"DS_ABSALIGN", 0x01u}, {"DS_SETFONT", 0x40u}, {"DS_MODALFRAME", 0x80u}, {"DS_SETFOREGROUND", 0x200u},
      {"DS_3DLOOK", 0x04u}, {"DS_CENTER", 0x800u}, {"DS_CONTROL", 0x400u},
      {"ES_LEFT", 0x0u}, {"ES_CENTER", 0x1u}, {"ES_RIGHT", 0x2u}, {"ES_MULTILINE", 0x4u},
      {"ES_UPPERCASE", 0x8u}, {"ES_LOWERCASE", 0x10u}, {"ES_PASSWORD", 0x20u}, {"ES_AUTOVSCROLL", 0x40u},
      {"ES_AUTOHSCROLL", 0x80u}, {"ES_NOHIDESEL", 0x100u}, {"ES_READONLY", 0x800u}, {"ES_WANTRETURN", 0x1000u},
      {"ES_NUMBER", 0x2000u},
      {"BS_PUSHBUTTON", 0x0u}, {"BS_DEFPUSHBUTTON", 0x1u}, {"BS_CHECKBOX", 0x2u}, {"BS_AUTOCHECKBOX", 0x3u},
      {"BS_RADIOBUTTON", 0x4u}, {"BS_AUTORADIOBUTTON", 0x9u}, {"BS_GROUPBOX", 0x7u}, {"BS_OWNERDRAW", 0xBu},
      {"BS_MULTILINE", 0x2000u}, {"BS_NOTIFY", 0x4000u},
      {"SS_LEFT", 0x0u}, {"SS_CENTER", 0x1u}, {"SS_RIGHT", 0x2u}, {"SS_ICON", 0x3u}, {"SS_BITMAP", 0xEu},
      {"SS_LEFTNOWORDWRAP", 0xCu}, {"SS_NOPREFIX", 0x80u}, {"SS_NOTIFY", 0x100u}, {"SS_CENTERIMAGE", 0x200u},
      {"CBS_SIMPLE", 0x1u}, {"CBS_DROPDOWN", 0x2u}, {"CBS_DROPDOWNLIST", 0x3u}, {"CBS_AUTOHSCROLL", 0x40u},
      {"CBS_SORT", 0x100u}, {"CBS_DISABLENOSCROLL", 0x800u},
      {"LVS_ICON", 0x0u}, {"LVS_REPORT", 0x1u}, {"LVS_SMALLICON", 0x2u}, {"LVS_LIST", 0x3u},
      {"LVS_SINGLESEL", 0x4u}, {"LVS_SHOWSELALWAYS", 0x8u}, {"LVS_SORTASCENDING", 0x10u},
      {"LVS_SORTDESCENDING", 0x20u}, {"LVS_SHAREIMAGELISTS", 0x40u}, {"LVS_NOLABELWRAP", 0x80u},
      {"LVS_OWNERDRAWFIXED", 0x400u}, {"LVS_NOCOLUMNHEADER", 0x4000u}, {"LVS_NOSORTHEADER", 0x8000u},
      {"UDS_WRAP", 0x1u}, {"UDS_SETBUDDYINT", 0x2u}, {"UDS_ALIGNRIGHT", 0x4u}, {"UDS_ALIGNLEFT", 0x8u},
      {"UDS_AUTOBUDDY", 0x10u}, {"UDS_ARROWKEYS", 0x20u}, {"UDS_HORZ", 0x40u}, {"UDS_NOTHOUSANDS", 0x80u},
      {"DTS_UPDOWN", 0x1u}, {"DTS_SHOWNONE", 0x2u}, {"DTS_SHORTDATEFORMAT", 0x0u}, {"DTS_LONGDATEFORMAT", 0x4u},
      {"DTS_TIMEFORMAT", 0x9u},
      {"TCS_BOTTOM", 0x2u}, {"TCS_FLATBUTTONS", 0x8u}, {"TCS_BUTTONS", 0x100u}, {"TCS_FIXEDWIDTH", 0x400u},
  };
  return names;
}

// "A | B | 0x10": the words after `from`, joined and split at '|'.
uint32_t Styles(const std::vector<std::string>& words, size_t from, size_t to) {
  std::string all;
  for (size_t i = from; i < to; ++i) all += words[i];
  uint32_t value = 0;
  std::stringstream parts(all);
  std::string part;
  while (std::getline(parts, part, '|')) {
    if (part.empty()) Fail("empty style between '|'");
    if (std::isdigit(static_cast<unsigned char>(part[0]))) {
      value |= static_cast<uint32_t>(std::stoul(part, nullptr, 0));
      continue;
    }
    auto it = StyleNames().find(part);
    if (it == StyleNames().end()) Fail("unknown style " + part);
    value |= it->second;
  }
  return value;
}

int Number(const std::string& word, const char* what) {
  size_t used = 0;
  long v = 0;
  try {
    v = std::stol(word, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != word.size() || word.empty()) Fail(std::string("expected a number for ") + what + ", got \"" + word + "\"");
  return static_cast<int>(v);
}

// Little-endian writer of a template; texts are UTF-16 with their terminator.
struct Writer {
  std::vector<unsigned char>& out;
  void Word(unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  }
  void Dword(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  void Text(const std::string& s) {
    std::vector<unsigned char> u = Utf16(s);
    out.insert(out.end(), u.begin(), u.end());
    Word(0);
  }
  // A number as 0xFFFF then the number; a name as its text; nothing as a single 0.
  void NameOrOrdinal(const std::string& s) {
    if (s.empty()) Word(0);
    else if (s.find_first_not_of("0123456789") == std::string::npos) Word(0xFFFF), Word(std::stoul(s));
    else Text(s);
  }
  void Align4() {
    while (out.size() % 4) out.push_back(0);
  }
};

// Line words of a block line, with a message naming the line when they do not parse.
std::vector<std::string> BlockWords(const std::string& line, std::vector<bool>& quoted) {
  ++g_line;
  return Words(line, quoted);
}

struct ControlLine {
  uint32_t style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0, id = 0;
  std::string cls, text;
};

Resource Dialog(const std::vector<std::string>& head, const std::vector<std::string>& body) {
  if (head.size() != 6) Fail("usage: dialog ID X Y WIDTH HEIGHT {");
  Resource r;
  r.typeId = 5;
  SetName(r, head[1]);
  int x = Number(head[2], "x"), y = Number(head[3], "y"), cx = Number(head[4], "width"), cy = Number(head[5], "height");
  int first = g_line;
  g_line -= static_cast<int>(body.size()) + 1;
  uint32_t style = 0x80000000u, exStyle = 0;
  std::string caption, cls, menu, face;
  int points = 0;
  std::vector<ControlLine> controls;
  for (const auto& line : body) {
    std::vector<bool> q;
    std::vector<std::string> w = BlockWords(line, q);
    if (w.empty()) continue;
    if (w[0] == "style" && w.size() > 1) {
      style = Styles(w, 1, w.size());
    } else if (w[0] == "exstyle" && w.size() > 1) {
      exStyle = Styles(w, 1, w.size());
    } else if (w[0] == "caption" && w.size() == 2 && q[1]) {
      caption = w[1];
    } else if (w[0] == "class" && w.size() == 2 && q[1]) {
      cls = w[1];
    } else if (w[0] == "menu" && w.size() == 2) {
      menu = w[1];
    } else if (w[0] == "font" && w.size() == 3 && q[2]) {
      points = Number(w[1], "the font size");
      face = w[2];
    } else if (w[0] == "control" && w.size() >= 8 && q[3]) {
      // control ID CLASS "text" X Y WIDTH HEIGHT [STYLE ...] [ex STYLE ...]
      ControlLine c;
      c.id = Number(w[1], "the control id");
      c.cls = w[2];
      c.text = w[3];
      c.x = Number(w[4], "x");
      c.y = Number(w[5], "y");
      c.cx = Number(w[6], "width");
      c.cy = Number(w[7], "height");
      size_t ex = w.size();
      for (size_t i = 8; i < w.size(); ++i)
        if (w[i] == "ex") ex = i;
      c.style = 0x40000000u | (ex > 8 ? Styles(w, 8, ex) : 0);
      if (ex < w.size()) c.exStyle = Styles(w, ex + 1, w.size());
      controls.push_back(c);
    } else {
      Fail("expected style, exstyle, caption \"text\", class \"name\", menu ID, font SIZE \"face\" or "
           "control ID CLASS \"text\" X Y WIDTH HEIGHT [STYLE] [ex STYLE]");
    }
  }
  g_line = first;
  if (!face.empty()) style |= 0x40u;  // DS_SETFONT
  Writer out{r.data};
  out.Dword(style);
  out.Dword(exStyle);
  out.Word(static_cast<unsigned>(controls.size()));
  out.Word(static_cast<unsigned>(x));
  out.Word(static_cast<unsigned>(y));
  out.Word(static_cast<unsigned>(cx));
  out.Word(static_cast<unsigned>(cy));
  out.NameOrOrdinal(menu);
  if (cls.empty()) out.Word(0);
  else out.Text(cls);
  out.Text(caption);
  if (style & 0x40u) {
    out.Word(static_cast<unsigned>(points));
    out.Text(face);
  }
  static const std::map<std::string, unsigned> kAtoms = {{"Button", 0x80}, {"Edit", 0x81},      {"Static", 0x82},
                                                         {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
  for (const auto& c : controls) {
    out.Align4();
    out.Dword(c.style);
    out.Dword(c.exStyle);
    out.Word(static_cast<unsigned>(c.x));
    out.Word(static_cast<unsigned>(c.y));
    out.Word(static_cast<unsigned>(c.cx));
    out.Word(static_cast<unsigned>(c.cy));
    out.Word(static_cast<unsigned>(c.id));
    auto atom = kAtoms.find(c.cls);
    if (atom != kAtoms.end()) out.Word(0xFFFF), out.Word(atom->second);
    else out.Text(c.cls);
    out.Text(c.text);
    out.Word(0);  // no creation data
  }
  return r;
}

// Menu template: a version word and a header size word, then the items; each a flags word (MF_POPUP 0x10,
// MF_END 0x80 on the last item of a level, MF_GRAYED 0x1, MF_CHECKED 0x8, MF_SEPARATOR 0x800), a command word
// unless a popup, and the text. A popup's items follow it.
Resource Menu(const std::vector<std::string>& head, const std::vector<std::string>& body) {
  if (head.size() != 2) Fail("usage: menu ID {");
  Resource r;
  r.typeId = 4;
  SetName(r, head[1]);
  int first = g_line;
  g_line -= static_cast<int>(body.size()) + 1;
  struct Item {
    unsigned flags = 0, id = 0;
    std::string text;
    std::vector<Item> items;
  };
  Item root;
  std::vector<Item*> open{&root};
  for (const auto& line : body) {
    std::vector<bool> q;
    std::vector<std::string> w = BlockWords(line, q);
    if (w.empty()) continue;
    Item item;
    size_t flagsFrom;
    if (w[0] == "item" && w.size() >= 3 && q[2]) {
      item.id = static_cast<unsigned>(Number(w[1], "the command id"));
      item.text = w[2];
      flagsFrom = 3;
    } else if (w[0] == "separator" && w.size() == 1) {
      item.flags = 0x800;
      flagsFrom = 1;
    } else if (w[0] == "popup" && w.size() >= 2 && q[1]) {
      item.flags = 0x10;
      item.text = w[1];
      flagsFrom = 2;
    } else if (w[0] == "end" && w.size() == 1) {
      if (open.size() == 1) Fail("\"end\" without a popup");
      open.pop_back();
      continue;
    } else {
      Fail("expected item ID \"text\" [checked] [grayed], separator, popup \"text\" [grayed] or end");
    }
    for (size_t i = flagsFrom; i < w.size(); ++i) {
      if (w[i] == "checked") item.flags |= 0x8;
      else if (w[i] == "grayed") item.flags |= 0x1;
      else Fail("unknown menu item option " + w[i]);
    }
    open.back()->items.push_back(item);
    if (item.flags & 0x10) open.push_back(&open.back()->items.back());
  }
  if (open.size() != 1) Fail("a popup is not closed with \"end\"");
  g_line = first;
  Writer out{r.data};
  out.Word(0);
  out.Word(0);
  std::function<void(const std::vector<Item>&)> level = [&](const std::vector<Item>& items) {
    for (size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      out.Word(item.flags | (i + 1 == items.size() ? 0x80 : 0));
      if (!(item.flags & 0x10)) out.Word(item.id);
      out.Text(item.text);
      if (item.flags & 0x10) {
        if (item.items.empty()) Fail("popup \"" + item.text + "\" is empty");
        level(item.items);
      }
    }
  };
  level(root.items);
  return r;
}

// Menu bar (type "SHMENUBAR"): the menu's number, the button count, then per button its command, the index of
// the menu's popup it drops (0xFFFF: none, the button sends its command), its state (4 enabled) and its text.
Resource MenuBar(const std::vector<std::string>& head, const std::vector<std::string>& body) {
  if (head.size() != 3) Fail("usage: menubar ID MENU-ID {");
  Resource r;
  r.typeName = "SHMENUBAR";
  SetName(r, head[1]);
  if (!r.name.empty()) Fail("menu bar ids are numbers");
  int menu = head[2] == "0" ? 0 : Number(head[2], "the menu id");
  int first = g_line;
  g_line -= static_cast<int>(body.size()) + 1;
  struct Button {
    unsigned command = 0, popup = 0xFFFF, state = 4;
    std::string text;
  };
  std::vector<Button> buttons;
  for (const auto& line : body) {
    std::vector<bool> q;
    std::vector<std::string> w = BlockWords(line, q);
    if (w.empty()) continue;
    Button b;
    size_t optionsFrom;
    if (w[0] == "button" && w.size() >= 3 && q[2]) {
      b.command = static_cast<unsigned>(Number(w[1], "the command id"));
      b.text = w[2];
      optionsFrom = 3;
    } else if (w[0] == "popup" && w.size() >= 4 && q[3]) {
      b.command = static_cast<unsigned>(Number(w[1], "the command id"));
      b.popup = static_cast<unsigned>(Number(w[2], "the popup index"));
      b.text = w[3];
      optionsFrom = 4;
    } else {
      Fail("expected button COMMAND \"text\" [grayed] or popup COMMAND INDEX \"text\" [grayed]");
    }
    for (size_t i = optionsFrom; i < w.size(); ++i) {
      if (w[i] == "grayed") b.state = 0;
      else Fail("unknown menu bar button option " + w[i]);
    }
    buttons.push_back(b);
  }
  g_line = first;
  Writer out{r.data};
  out.Word(static_cast<unsigned>(menu));
  out.Word(static_cast<unsigned>(buttons.size()));
  for (const auto& b : buttons) {
    out.Word(b.command);
    out.Word(b.popup);
    out.Word(b.state);
    out.Text(b.text);
  }
  return r;
}

std::map<std::string, BlockKind> BlockKinds() {
  return {{"dialog", Dialog}, {"menu", Menu}, {"menubar", MenuBar}};
}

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
