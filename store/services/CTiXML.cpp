/*
 * Loads an XML file or buffer into a TinyXML document, lets a derived class vet and visit it, and
 * saves it back, with helpers that turn UTF-8 into WCHAR text and back. Load reads the bytes and
 * ParseBytes decodes, depth-checks and parses them, asks AcceptDocument and then, if wanted, has
 * Walk pass the elements to HandleNode. The document, path, encoding and mark flag are shared
 * state under one recursive mutex, so a hook that runs during a load can call locking methods
 * again. SaveDocument writes to the path left by the last SetPath or Load.
 */
#include "CTiXML.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "ReplacementFile.h"
#include "RunLog.h"
#include "XmlEncoding.h"
#include "XmlWriter.h"

namespace {

// Deeper nesting is refused before TinyXML's recursive parser could exhaust the stack.
const int kMaxElementDepth = 512;

const char kReplacementUtf8[] = "\xEF\xBF\xBD";

// The setting is global to TinyXML, so it affects all its documents in the process. The static
// initializer applies it once, on the first construction of a CTiXML, and so before that object
// can parse.
void InitTinyXml() {
  // Scripts and preformatted texts keep their lines; the readers trim what they take.
  static const bool done = (TiXmlBase::SetCondenseWhiteSpace(false), true);
  (void)done;
}

size_t WideLength(const WCHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The buffer must hold MAX_PATH characters: the longest accepted path has MAX_PATH - 1, plus the
// terminator. A longer one is not cut short but leaves an empty buffer and returns false. Null
// counts as an empty path and succeeds.
bool CopyPath(WCHAR* out, const WCHAR* path) {
  size_t n = path ? WideLength(path) : 0;
  if (n >= MAX_PATH) {
    out[0] = 0;
    return false;
  }
  for (size_t i = 0; i < n; ++i) out[i] = path[i];
  out[n] = 0;
  return true;
}

// How long a load waits while a writer holds the file (it holds it from its rename until it closes it).
const int kHeldFileWaitMs = 2000;

// The whole file into bytes; ERROR_SUCCESS, or the cause (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when there
// is no file).
DWORD ReadWholeFile(const WCHAR* path, std::string& bytes) {
  bytes.clear();
  FILE* file = nullptr;
  // Real time: a writer in another program holds it for as long as its rename takes.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeldFileWaitMs);
  for (;;) {
    // Cleared on each try so that an older error code is not taken for this failure. If the open
    // then fails without setting a code, the fallback below keeps the result from looking like
    // ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    file = _wfopen(path, u"rb");
    if (file) break;
    DWORD error = GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    // Only a sharing violation is worth waiting for; any other error ends the loop at once.
    if (error != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  char block[16384];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof(block), file)) > 0) bytes.append(block, n);
  // The error flag must be read before the stream is closed. After a read error the bytes gathered
  // so far are dropped, so a truncated file is not parsed as if it were whole.
  DWORD result = std::ferror(file) ? ERROR_READ_FAULT : ERROR_SUCCESS;
  std::fclose(file);
  if (result != ERROR_SUCCESS) bytes.clear();
  return result;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

void LogLoadFailure(const WCHAR* path, const WCHAR* text) {
  WriteRunLog(path);
  WriteRunLog(text);
}

// The declaration of a document that was converted to UTF-8 must say so when it is saved.
void DeclareUtf8(TiXmlDocument* document) {
  for (TiXmlNode* node = document->FirstChild(); node; node = node->NextSibling()) {
    TiXmlDeclaration* declaration = node->ToDeclaration();
    if (!declaration) continue;
    TiXmlDeclaration replacement(declaration->Version(), "UTF-8", declaration->Standalone());
    // ReplaceChild stores a copy of the local replacement and deletes the old declaration, which
    // is also the loop's current node. The loop therefore has to end here.
    document->ReplaceChild(declaration, replacement);
    return;
  }
}

}  // namespace

// Returns a pointer into text, valid only as long as that text is, or null when nothing matches or
// either argument is null.
const WCHAR* FindFirstOf(const WCHAR* text, const WCHAR* set) {
  if (!text || !set) return nullptr;
  for (; *text; ++text)
    for (const WCHAR* s = set; *s; ++s)
      if (*s == *text) return text;
  return nullptr;
}

CTiXML::CTiXML() : m_pDocument(nullptr), m_nEncoding(EncodingUtf8), m_bDeleteOnFailure(0), m_bUtf8Bom(false) {
  m_szPath[0] = 0;
  m_szNamedPath[0] = 0;
  InitTinyXml();
}

CTiXML::~CTiXML() { delete m_pDocument; }

// Visits the element before its children, in document order. The next sibling is read after the
// child's visit returns, so HandleNode must not delete the element it is given.
void CTiXML::Walk(TiXmlElement* parent, TiXmlElement* node) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!node) return;
  HandleNode(parent, node);
  for (TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) Walk(node, child);
}

// Besides the current path this sets the named path, which Load leaves alone and uses to tell the
// owner's own file from others. A path that is too long empties both.
void CTiXML::SetPath(const WCHAR* path, int deleteOnFailure) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  CopyPath(m_szPath, path);
  CopyPath(m_szNamedPath, path);
  m_bDeleteOnFailure = deleteOnFailure;
}

int CTiXML::LoadAndWalk(const WCHAR* path) { return Load(path, true); }
int CTiXML::LoadFile(const WCHAR* path) { return Load(path, false); }

// Builds the copy while the lock is held, so the caller's text does not change with a later load.
CString CTiXML::GetPath() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return CString(m_szPath);
}

int CTiXML::GetEncoding() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nEncoding;
}

// The old document goes first, so after a failed load the object holds an empty one, not the
// previous content. Except for a path that is too long, the new path stays set even when reading
// or parsing fails.
int CTiXML::Load(const WCHAR* path, bool walk) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  delete m_pDocument;
  m_pDocument = new TiXmlDocument();
  m_bDeleteOnFailure = 0;
  // A path that does not fit would name another file; it leaves no path behind, so nothing is saved over the
  // previous one.
  if (!CopyPath(m_szPath, path)) {
    WriteRunLog(u"CEXML: Path too long.\n");
    return 0;
  }
  if (!path) return 0;
  // Compares the path's text, so a different spelling of the same file does not count as the named
  // one.
  bool namedPath = m_szNamedPath[0] && CString(m_szNamedPath) == path;
  std::string bytes;
  DWORD error = ReadWholeFile(path, bytes);
  if (error != ERROR_SUCCESS) {
    if (IsMissing(error)) {
      LogLoadFailure(path, u"CEXML: Cannot load XML.\n");
    } else {
      WriteRunLog(path);
      WriteRunLogF(u"CEXML: Cannot read XML (error %u); the file is left as it is.\n", static_cast<unsigned>(error));
    }
    OnLoadFailed(path, IsMissing(error) ? FileMissing : FileUnreadable, namedPath);
    return 0;
  }
  int result = ParseBytes(bytes.data(), bytes.size(), walk, path);
  // One failure kind covers everything ParseBytes refuses: nesting too deep, a parse error, no
  // root element, or a document AcceptDocument turned down.
  if (!result) OnLoadFailed(path, FileUnparsable, namedPath);
  return result;
}

// Leaves the path as it was, so a later save goes to the file set or loaded before. Failures are
// not reported to OnLoadFailed.
int CTiXML::LoadFromMemory(const char* data, size_t length, bool walk) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  delete m_pDocument;
  m_pDocument = new TiXmlDocument();
  return ParseBytes(data ? data : "", data ? length : 0, walk, u"(memory)");
}

// Expects m_pDocument to be a fresh, empty document, which both callers create just before.
int CTiXML::ParseBytes(const char* data, size_t length, bool walk, const WCHAR* pathForLog) {
  XmlText text = DecodeXmlBytes(data, length);
  // Each load starts from the document's own mark or declaration.
  m_nEncoding = text.declaredUtf8 ? EncodingUtf8 : EncodingAnsi;
  m_bUtf8Bom = text.hadUtf8Bom;
  if (!text.unknownEncoding.empty()) {
    CString line(u"CEXML: Unknown encoding, read as UTF-8: ");
    line += text.unknownEncoding.c_str();
    line += u"\n";
    WriteRunLog(line);
  }
  if (!XmlDepthWithin(text.utf8, kMaxElementDepth)) {
    LogLoadFailure(pathForLog, u"CEXML: Cannot load XML.\n");
    return 0;
  }
  // With a mark TinyXML notes it (and writes it again on save); without one the text is UTF-8 in any case.
  // The terminators after the text keep any look-ahead of the parser inside the buffer.
  text.utf8.append(4, '\0');
  // No row and column tracking: nothing reads them, and they cost half of a large document's parse.
  m_pDocument->SetTabSize(0);
  m_pDocument->Parse(text.utf8.c_str(), nullptr, text.hadUtf8Bom ? TIXML_ENCODING_UNKNOWN : TIXML_ENCODING_UTF8);
  if (m_pDocument->Error()) {
    // A failed parse can leave part of a tree behind; a new empty document takes its place so that
    // no one works on the fragment.
    delete m_pDocument;
    m_pDocument = new TiXmlDocument();
    LogLoadFailure(pathForLog, u"CEXML: Cannot load XML.\n");
    return 0;
  }
  if (text.converted) DeclareUtf8(m_pDocument);
  TiXmlElement* root = m_pDocument->RootElement();
  if (!root) return 0;
  bool namedPath = m_szNamedPath[0] && CString(m_szNamedPath) == pathForLog;
  // Asked before the walk, so HandleNode sees no element of a refused document.
  if (!AcceptDocument(m_pDocument, namedPath)) {
    delete m_pDocument;
    m_pDocument = new TiXmlDocument();
    LogLoadFailure(pathForLog, u"CEXML: Not the expected document.\n");
    return 0;
  }
  if (walk) Walk(nullptr, root);
  return 1;
}

int CTiXML::SaveDocument() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (!m_pDocument || !m_szPath[0]) return 0;
  std::string text = WriteXmlDocument(*m_pDocument, m_bUtf8Bom);
  ReplacementFile file(m_szPath);
  // The steps stop at the first failure, so Commit is reached only when the whole text has been
  // written.
  if (!file.Create() || !file.Write(text.data(), text.size()) || !file.Commit()) {
    WriteRunLog(m_szPath);
    WriteRunLogF(u"CEXML: Cannot save XML (error %u).\n", static_cast<unsigned>(file.Error()));
    // Set after the log calls, which could change the last error, so that the caller finds the
    // cause of the failed save.
    SetLastError(file.Error());
    return 0;
  }
  return 1;
}

CString CTiXML::ToWide(const char* text) const {
  if (!text) return CString();
  return ToWide(std::string(text));
}

CString CTiXML::ToWide(const std::string& bytes) const {
  CString out;
  const char* text = bytes.data();
  int length = static_cast<int>(bytes.size());
  // The byte count is enough room: a sequence of one to three bytes gives one unit, and one of
  // four bytes gives at most two.
  out.Preallocate(length);
  int position = 0;
  while (position < length) {
    DWORD codePoint = 0;
    int used = Utf8Decode(text, position, length, codePoint);
    if (used <= 0) break;
    position += used;
    // A zero character would end the text early for anyone reading it as a terminated string.
    if (codePoint == 0) codePoint = 0xFFFD;
    if (codePoint > 0xFFFF) {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and
      // 0xDE00.
      codePoint -= 0x10000;
      out += static_cast<WCHAR>(0xD800 + (codePoint >> 10));
      out += static_cast<WCHAR>(0xDC00 + (codePoint & 0x3FF));
    } else {
      out += static_cast<WCHAR>(codePoint);
    }
  }
  return out;
}

// The caller owns the result and frees it with delete[]; null gives null. Six bytes per unit is
// more than enough, since a lone unit takes at most three and a pair four.
char* CTiXML::ToNarrow(const WCHAR* text) const {
  if (!text) return nullptr;
  size_t length = WideLength(text);
  char* out = new char[length * 6 + 1];
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned unit = text[i];
    unsigned codePoint = unit;
    // An unpaired surrogate fails this test and goes to Utf8Encode as it is, which writes the
    // replacement character for it.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      codePoint = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    n += static_cast<size_t>(Utf8Encode(codePoint, out + n));
  }
  out[n] = 0;
  return out;
}

int CTiXML::GetNameAndText(const TiXmlNode* node, CString& name, CString& text) const {
  name.Empty();
  text.Empty();
  if (!node) return 1;
  name = ToWide(node->ValueStr());
  const TiXmlNode* child = node->FirstChild();
  // Only a first child that is text counts; an element that starts with a comment or another
  // element gives an empty text.
  if (child && child->ToText()) text = ToWide(child->ValueStr());
  return 1;
}

// Builds "a:1|b:2|" from a="1" b="2". The bar after the last pair matters, because NextToken finds
// a token only by the bar that ends it.
CString CTiXML::GetAttributes(const TiXmlElement* element) const {
  CString out;
  if (!element) return out;
  for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
    out += ToWide(attribute->NameTStr());
    out += u":";
    out += ToWide(attribute->ValueStr());
    out += u"|";
  }
  return out;
}

// Takes the first token off the list: "a:1|b:2|" returns "a:1" and leaves "b:2|". Without a bar it
// returns an empty string and leaves the list unchanged.
CString CTiXML::NextToken(CString& attributes) {
  const WCHAR* text = attributes.GetString();
  const WCHAR* bar = FindFirstOf(text, u"|");
  if (!bar) return CString();
  int at = static_cast<int>(bar - text);
  CString token = attributes.Left(at);
  attributes = attributes.Mid(at + 1);
  return token;
}

// Splits at the first colon only, so later ones stay in the value: "t:10:30" gives "t" and
// "10:30". Without a colon the whole text is the value.
void CTiXML::SplitNameValue(CString pair, CString& name, CString& value) {
  const WCHAR* text = pair.GetString();
  const WCHAR* colon = FindFirstOf(text, u":");
  if (!colon) {
    name.Empty();
    value = pair;
    return;
  }
  int at = static_cast<int>(colon - text);
  name = pair.Left(at);
  value = pair.Mid(at + 1);
}

// Returns the number of bytes used, 0 only for null text or a position out of range. Malformed
// input uses at least one byte and yields U+FFFD, so a caller's loop always moves on.
int CTiXML::Utf8Decode(const char* text, int position, int length, DWORD& codePoint) {
  if (!text || position < 0 || position >= length) return 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text) + position;
  int available = length - position;
  unsigned lead = b[0];
  codePoint = 0xFFFD;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int count = 0;
  // The minimum catches overlong forms: E0 80 80 has a valid shape, but its value 0 is below 0x800
  // and is rejected.
  unsigned value = 0, minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 1;  // a continuation byte, an overlong lead or no UTF-8 at all
  }
  // A broken sequence is one U+FFFD for its lead and the continuation bytes that follow it.
  int used = 1;
  while (used < count && used < available && (b[used] & 0xC0) == 0x80) value = value << 6 | (b[used++] & 0x3F);
  // Stops before the byte that broke the sequence: E2 82 41 uses two bytes, and 41 is then decoded
  // as a character of its own.
  if (used < count) return used;
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return count;
  codePoint = value;
  return count;
}

// Writes no terminator and returns the bytes written, so the output needs room for up to four.
int CTiXML::Utf8Encode(unsigned codePoint, char* output) {
  if (!output) return 0;
  unsigned char* out = reinterpret_cast<unsigned char*>(output);
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    std::memcpy(output, kReplacementUtf8, 3);
    return 3;
  }
  if (codePoint < 0x80) {
    out[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | codePoint >> 6);
    out[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    // For U+20AC the three bytes come out as E2, 82 and AC.
    out[0] = static_cast<unsigned char>(0xE0 | codePoint >> 12);
    out[1] = static_cast<unsigned char>(0x80 | (codePoint >> 6 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | codePoint >> 18);
  out[1] = static_cast<unsigned char>(0x80 | (codePoint >> 12 & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (codePoint >> 6 & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
  return 4;
}
