#include "TextUtilities.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "CTiXML.h"

namespace {

struct Entity {
  const char* name;
  unsigned code;
};

// The character entity references of HTML 4.01, sorted by name (case counts).
const Entity kEntities[] = {
    {"AElig", 198}, {"Aacute", 193}, {"Acirc", 194}, {"Agrave", 192}, {"Alpha", 913}, {"Aring", 197}, {"Atilde", 195},
    {"Auml", 196}, {"Beta", 914}, {"Ccedil", 199}, {"Chi", 935}, {"Dagger", 8225}, {"Delta", 916}, {"ETH", 208},
    {"Eacute", 201}, {"Ecirc", 202}, {"Egrave", 200}, {"Epsilon", 917}, {"Eta", 919}, {"Euml", 203}, {"Gamma", 915},
    {"Iacute", 205}, {"Icirc", 206}, {"Igrave", 204}, {"Iota", 921}, {"Iuml", 207}, {"Kappa", 922}, {"Lambda", 923},
    {"Mu", 924}, {"Ntilde", 209}, {"Nu", 925}, {"OElig", 338}, {"Oacute", 211}, {"Ocirc", 212}, {"Ograve", 210},
    {"Omega", 937}, {"Omicron", 927}, {"Oslash", 216}, {"Otilde", 213}, {"Ouml", 214}, {"Phi", 934}, {"Pi", 928},
    {"Prime", 8243}, {"Psi", 936}, {"Rho", 929}, {"Scaron", 352}, {"Sigma", 931}, {"THORN", 222}, {"Tau", 932},
    {"Theta", 920}, {"Uacute", 218}, {"Ucirc", 219}, {"Ugrave", 217}, {"Upsilon", 933}, {"Uuml", 220}, {"Xi", 926},
    {"Yacute", 221}, {"Yuml", 376}, {"Zeta", 918}, {"aacute", 225}, {"acirc", 226}, {"acute", 180}, {"aelig", 230},
    {"agrave", 224}, {"alefsym", 8501}, {"alpha", 945}, {"amp", 38}, {"and", 8743}, {"ang", 8736}, {"aring", 229},
    {"asymp", 8776}, {"atilde", 227}, {"auml", 228}, {"bdquo", 8222}, {"beta", 946}, {"brvbar", 166}, {"bull", 8226},
    {"cap", 8745}, {"ccedil", 231}, {"cedil", 184}, {"cent", 162}, {"chi", 967}, {"circ", 710}, {"clubs", 9827},
    {"cong", 8773}, {"copy", 169}, {"crarr", 8629}, {"cup", 8746}, {"curren", 164}, {"dArr", 8659}, {"dagger", 8224},
    {"darr", 8595}, {"deg", 176}, {"delta", 948}, {"diams", 9830}, {"divide", 247}, {"eacute", 233}, {"ecirc", 234},
    {"egrave", 232}, {"empty", 8709}, {"emsp", 8195}, {"ensp", 8194}, {"epsilon", 949}, {"equiv", 8801}, {"eta", 951},
    {"eth", 240}, {"euml", 235}, {"euro", 8364}, {"exist", 8707}, {"fnof", 402}, {"forall", 8704}, {"frac12", 189},
    {"frac14", 188}, {"frac34", 190}, {"frasl", 8260}, {"gamma", 947}, {"ge", 8805}, {"gt", 62}, {"hArr", 8660},
    {"harr", 8596}, {"hearts", 9829}, {"hellip", 8230}, {"iacute", 237}, {"icirc", 238}, {"iexcl", 161},
    {"igrave", 236}, {"image", 8465}, {"infin", 8734}, {"int", 8747}, {"iota", 953}, {"iquest", 191}, {"isin", 8712},
    {"iuml", 239}, {"kappa", 954}, {"lArr", 8656}, {"lambda", 955}, {"lang", 9001}, {"laquo", 171}, {"larr", 8592},
    {"lceil", 8968}, {"ldquo", 8220}, {"le", 8804}, {"lfloor", 8970}, {"lowast", 8727}, {"loz", 9674}, {"lrm", 8206},
    {"lsaquo", 8249}, {"lsquo", 8216}, {"lt", 60}, {"macr", 175}, {"mdash", 8212}, {"micro", 181}, {"middot", 183},
    {"minus", 8722}, {"mu", 956}, {"nabla", 8711}, {"nbsp", 160}, {"ndash", 8211}, {"ne", 8800}, {"ni", 8715},
    {"not", 172}, {"notin", 8713}, {"nsub", 8836}, {"ntilde", 241}, {"nu", 957}, {"oacute", 243}, {"ocirc", 244},
    {"oelig", 339}, {"ograve", 242}, {"oline", 8254}, {"omega", 969}, {"omicron", 959}, {"oplus", 8853}, {"or", 8744},
    {"ordf", 170}, {"ordm", 186}, {"oslash", 248}, {"otilde", 245}, {"otimes", 8855}, {"ouml", 246}, {"para", 182},
    {"part", 8706}, {"permil", 8240}, {"perp", 8869}, {"phi", 966}, {"pi", 960}, {"piv", 982}, {"plusmn", 177},
    {"pound", 163}, {"prime", 8242}, {"prod", 8719}, {"prop", 8733}, {"psi", 968}, {"quot", 34}, {"rArr", 8658},
    {"radic", 8730}, {"rang", 9002}, {"raquo", 187}, {"rarr", 8594}, {"rceil", 8969}, {"rdquo", 8221}, {"real", 8476},
    {"reg", 174}, {"rfloor", 8971}, {"rho", 961}, {"rlm", 8207}, {"rsaquo", 8250}, {"rsquo", 8217}, {"sbquo", 8218},
    {"scaron", 353}, {"sdot", 8901}, {"sect", 167}, {"shy", 173}, {"sigma", 963}, {"sigmaf", 962}, {"sim", 8764},
    {"spades", 9824}, {"sub", 8834}, {"sube", 8838}, {"sum", 8721}, {"sup", 8835}, {"sup1", 185}, {"sup2", 178},
    {"sup3", 179}, {"supe", 8839}, {"szlig", 223}, {"tau", 964}, {"there4", 8756}, {"theta", 952}, {"thetasym", 977},
    {"thinsp", 8201}, {"thorn", 254}, {"tilde", 732}, {"times", 215}, {"trade", 8482}, {"uArr", 8657},
    {"uacute", 250}, {"uarr", 8593}, {"ucirc", 251}, {"ugrave", 249}, {"uml", 168}, {"upsih", 978}, {"upsilon", 965},
    {"uuml", 252}, {"weierp", 8472}, {"xi", 958}, {"yacute", 253}, {"yen", 165}, {"yuml", 255}, {"zeta", 950},
    {"zwj", 8205}, {"zwnj", 8204},
};

int FindEntity(const std::string& name) {
  size_t low = 0, high = sizeof(kEntities) / sizeof(kEntities[0]);
  while (low < high) {
    size_t mid = (low + high) / 2;
    int order = std::strcmp(name.c_str(), kEntities[mid].name);
    if (order == 0) return static_cast<int>(kEntities[mid].code);
    if (order < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return -1;
}

const WCHAR kReplacement = 0xFFFD;

// The units of a code point: a surrogate pair above 0xFFFF; U+FFFD for 0, a surrogate or a value out of range.
CString CodePointText(unsigned long long value) {
  WCHAR units[3] = {};
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    units[0] = kReplacement;
  } else if (value > 0xFFFF) {
    value -= 0x10000;
    units[0] = static_cast<WCHAR>(0xD800 + (value >> 10));
    units[1] = static_cast<WCHAR>(0xDC00 + (value & 0x3FF));
  } else {
    units[0] = static_cast<WCHAR>(value);
  }
  return CString(units);
}

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsReferenceEnd(WCHAR c) { return c == u';' || c == u' ' || c == u'\t' || c == u'\n'; }

// A reference longer than this is none: names are short, and the search must stay linear on long texts.
const int kMaxReferenceLength = 40;

class MappedFile {
public:
  ~MappedFile() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  void* view = nullptr;
};

int Fail(int* error, int number) {
  if (error) *error = number;
  return 0;
}

// Converts bytes with the code page into a new buffer; see ReadTextFileW for the results.
int ConvertBytes(const char* bytes, int size, UINT codePage, WCHAR** buffer, int* count, int* error) {
  int length = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  if (length <= 0) {
    *count = 0;
    return 1;
  }
  WCHAR* out = static_cast<WCHAR*>(std::malloc(static_cast<size_t>(length) * sizeof(WCHAR)));
  if (!out) return Fail(error, ReadTextFileNoMemory);
  int again = MultiByteToWideChar(codePage, 0, bytes, size, out, length);
  if (again != length) {
    std::free(out);
    *buffer = nullptr;
    return Fail(error, ReadTextFileConversionChanged);
  }
  *buffer = out;
  *count = length;
  return 1;
}

int EmptyResult(WCHAR** buffer, int* count, int* error) {
  WCHAR* out = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR)));
  if (!out) return Fail(error, ReadTextFileNoMemory);
  *buffer = out;
  *count = 0;
  return 1;
}

}  // namespace

int ReadTextFileW(const WCHAR* path, WCHAR** buffer, int* count, UINT codePage, int* error) {
  if (!path || !buffer || !count) return Fail(error, ReadTextFileCannotOpen);
  MappedFile file;
  file.file = CreateFileForMapping(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
  if (file.file == INVALID_HANDLE_VALUE) return Fail(error, ReadTextFileCannotOpen);
  DWORD high = 0;
  DWORD size = GetFileSize(file.file, &high);
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return Fail(error, ReadTextFileCannotOpen);
  // The conversions count in int: a file of 2 GiB or more is too large as well.
  if (high != 0 || size > 0x7FFFFFFFu) return Fail(error, ReadTextFileTooLarge);
  if (size == 0) return EmptyResult(buffer, count, error);
  file.mapping = CreateFileMapping(file.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!file.mapping) return Fail(error, ReadTextFileCannotMap);
  file.view = MapViewOfFile(file.mapping, FILE_MAP_READ, 0, 0, 0);
  if (!file.view) return Fail(error, ReadTextFileCannotView);
  const unsigned char* bytes = static_cast<const unsigned char*>(file.view);

  if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    bool bigEndian = bytes[0] == 0xFE;
    int length = static_cast<int>((size - 2) / 2);
    WCHAR* out = static_cast<WCHAR*>(std::malloc(static_cast<size_t>(length > 0 ? length : 1) * sizeof(WCHAR)));
    if (!out) return Fail(error, ReadTextFileNoMemory);
    for (int i = 0; i < length; ++i) {
      unsigned first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
      out[i] = static_cast<WCHAR>(bigEndian ? first * 256 + second : second * 256 + first);
    }
    *buffer = out;
    *count = length;
    return 1;
  }
  if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    if (size == 3) return EmptyResult(buffer, count, error);
    return ConvertBytes(reinterpret_cast<const char*>(bytes) + 3, static_cast<int>(size - 3), CP_UTF8, buffer, count,
                        error);
  }
  return ConvertBytes(reinterpret_cast<const char*>(bytes), static_cast<int>(size), codePage, buffer, count, error);
}

int EncodeUtf8Char(unsigned char* buffer, WCHAR unit) {
  if (unit == 0) return -1;
  if (unit < 0x80) {
    buffer[0] = static_cast<unsigned char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    buffer[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
    buffer[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    return 2;
  }
  buffer[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
  buffer[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
  buffer[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
  return 3;
}

CString UrlEncode(CString text) {
  static const char kHex[] = "0123456789ABCDEF";
  CString out;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    unsigned char bytes[4];
    WCHAR unit = text[i];
    int n = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A surrogate pair is one character: four bytes, as the server reads UTF-8.
      unsigned codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[++i] - 0xDC00u);
      n = CTiXML::Utf8Encode(codePoint, reinterpret_cast<char*>(bytes));
    } else {
      n = EncodeUtf8Char(bytes, unit);
    }
    for (int b = 0; b < n; ++b) {
      unsigned char c = bytes[b];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        out += static_cast<WCHAR>(c);
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
        out += u'+';
      } else {
        out += u'%';
        out += static_cast<WCHAR>(kHex[c >> 4]);
        out += static_cast<WCHAR>(kHex[c & 15]);
      }
    }
  }
  return out;
}

void DecodeHtmlEntities(CString& text) {
  int length = text.GetLength();
  if (text.Find(u'&') < 0) return;
  CString out;
  out.Preallocate(length);
  const WCHAR* p = text.GetString();
  int i = 0;
  while (i < length) {
    if (p[i] != u'&') {
      out += p[i++];
      continue;
    }
    int end = -1;
    for (int k = i + 1; k < length && k <= i + kMaxReferenceLength; ++k) {
      if (IsReferenceEnd(p[k])) {
        end = k;
        break;
      }
    }
    bool decoded = false;
    if (end > i + 1) {
      if (p[i + 1] == u'#') {
        unsigned long long value = 0;
        bool hex = p[i + 2] == u'x' || p[i + 2] == u'X';
        for (int k = i + (hex ? 3 : 2); k < end; ++k) {
          int digit = hex ? HexValue(p[k]) : (p[k] >= u'0' && p[k] <= u'9' ? p[k] - u'0' : -1);
          if (digit < 0) break;
          value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
          if (value > 0x10FFFF) value = 0x110000;  // out of range, and no overflow
        }
        out += CodePointText(value);
        decoded = true;
      } else if (end - i - 1 < 15) {
        std::string name;
        for (int k = i + 1; k < end; ++k) name += p[k] < 0x80 ? static_cast<char>(p[k]) : '?';
        int code = FindEntity(name);
        if (code > 0) {
          out += CodePointText(static_cast<unsigned>(code));
          decoded = true;
        }
      }
    }
    if (decoded) {
      // A blank, tab or line feed ends the reference and stays in the text; a ";" goes with it.
      i = p[end] == u';' ? end + 1 : end;
    } else {
      out += p[i++];
    }
  }
  text = out;
}

CString DecodeHtmlEntities(const CString& text) {
  CString copy(text);
  DecodeHtmlEntities(copy);
  return copy;
}

void UnescapeJsonText(CString& text) {
  // Escapes, in one pass from the left, so that an escaped backslash is never read again.
  CString unescaped;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    WCHAR c = text[i];
    if (c != u'\\' || i + 1 >= length) {
      unescaped += c;
      continue;
    }
    WCHAR next = text[i + 1];
    WCHAR simple = 0;
    switch (next) {
      case u'"': simple = u'"'; break;
      case u'\\': simple = u'\\'; break;
      case u'/': simple = u'/'; break;
      case u'b': simple = 0x08; break;
      case u'f': simple = 0x0C; break;
      case u'n': simple = u'\n'; break;
      case u'r': simple = u'\r'; break;
      case u't': simple = u'\t'; break;
      default: break;
    }
    if (simple) {
      unescaped += simple;
      ++i;
      continue;
    }
    if (next == u'u') {
      unsigned value = 0;
      int digits = 0;
      while (digits < 4 && i + 2 + digits < length && HexValue(text[i + 2 + digits]) >= 0)
        value = value * 16 + static_cast<unsigned>(HexValue(text[i + 2 + digits++]));
      // Units are taken one by one, so a pair of escapes makes a surrogate pair; none may be a NUL.
      unescaped += digits && value ? static_cast<WCHAR>(value) : kReplacement;
      i += 1 + digits;
      continue;
    }
    unescaped += c;  // an unknown escape stays as it is
  }

  // Tags.
  CString plain;
  length = unescaped.GetLength();
  int lastClose = unescaped.ReverseFind(u'>');
  for (int i = 0; i < length; ++i) {
    if (unescaped[i] == u'<' && i < lastClose) {
      int close = unescaped.Find(u'>', i);
      i = close;
      continue;
    }
    plain += unescaped[i];
  }
  DecodeHtmlEntities(plain);
  text = plain;
}
