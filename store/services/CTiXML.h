// Base of every XML reader and writer of the store: one TinyXML document, loaded from a file through the phone-path
// mapping, walked depth-first through HandleNode, with its texts converted to and from wide strings.
//
// Every load reads the document's own byte-order mark or XML declaration: UTF-8 (or no declaration) is parsed as it
// stands; UTF-16 and every other declared encoding are converted to UTF-8 first, so the document held in memory is
// always UTF-8 and its declaration says so. Each object holds one recursive lock that every operation takes, so one
// object may be shared by threads; HandleNode runs with the lock held.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include <afx.h>
#include <tinyxml.h>

enum { EncodingUtf8 = 1, EncodingAnsi = 2 };

// First character of text that occurs in set, or null (also for a null text or set).
const WCHAR* FindFirstOf(const WCHAR* text, const WCHAR* set);

class CTiXML {
public:
  CTiXML();
  virtual ~CTiXML();
  CTiXML(const CTiXML&) = delete;
  CTiXML& operator=(const CTiXML&) = delete;

  // Called by Walk once per element, each with its parent element (the root with none).
  virtual void HandleNode(TiXmlElement* parent, TiXmlElement* element) = 0;
  // Depth-first: the node, then each child element in document order.
  virtual void Walk(TiXmlElement* parent, TiXmlElement* node);

  // The path of the document and a flag the owner passes; the next load overwrites both.
  void SetPath(const WCHAR* path, int deleteOnFailure);
  // 1 when the file was parsed and has a root element (which LoadAndWalk then walks), else 0.
  int LoadAndWalk(const WCHAR* path);
  int LoadFile(const WCHAR* path);
  // The same from bytes in memory; the path stays as it was.
  int LoadFromMemory(const char* data, size_t length, bool walk);
  CString GetPath() const;
  int GetEncoding() const;
  // The document held (null before the first load); use it under Lock() when the object is shared.
  TiXmlDocument* GetDocument() const { return m_pDocument; }
  std::recursive_mutex& Lock() const { return m_lock; }

  // A document text as a wide string (bad UTF-8 sequences become U+FFFD); null gives an empty string.
  CString ToWide(const char* text) const;
  // The same for a whole TinyXML string: a NUL that a character reference put inside it becomes U+FFFD.
  CString ToWide(const std::string& text) const;
  // A wide text as a new narrow array (characters x 6 + 1 bytes) that the caller frees with delete[]; null gives null.
  char* ToNarrow(const WCHAR* text) const;
  // Always 1: the node's name and the text of its first child when that child is a text node.
  int GetNameAndText(const TiXmlNode* node, CString& name, CString& text) const;
  // "name:value|" for each attribute in document order; empty without attributes. A "|" in a value is not protected.
  CString GetAttributes(const TiXmlElement* element) const;
  // The text before the first "|"; attributes keeps the rest. Without a "|" the token is empty and nothing changes.
  static CString NextToken(CString& attributes);
  // name = text before the first ":", value = text after it; without ":" the name is empty and value the whole pair.
  static void SplitNameValue(CString pair, CString& name, CString& value);
  // One UTF-8 sequence from position: the number of bytes used (0 at or past length, or for a null text) and the
  // code point; a malformed or overlong sequence, a surrogate or a truncated one uses one byte and gives U+FFFD.
  static int Utf8Decode(const char* text, int position, int length, DWORD& codePoint);
  // The UTF-8 bytes of a code point (1 to 4; a surrogate or a value above 0x10FFFF gives U+FFFD); null output gives 0.
  static int Utf8Encode(unsigned codePoint, char* output);

protected:
  int Load(const WCHAR* path, bool walk);
  // Writes the document to its path: a temporary file of this save's own beside it, flushed to disk, then renamed
  // over it. 1 on success; on failure the file on disk is as it was.
  int SaveDocument();
  // Why a load of a file failed: there is no file; it exists but could not be read whole (it was not parsed); it was
  // read whole and is not an acceptable document.
  enum LoadFailure { FileMissing, FileUnreadable, FileUnparsable };
  // Hooks of a load: whether a parsed document is acceptable, and what to do after a failed load of a file.
  // namedPath: the path is the one SetPath named.
  virtual bool AcceptDocument(TiXmlDocument* document, bool namedPath) { return true; }
  virtual void OnLoadFailed(const WCHAR* path, LoadFailure failure, bool namedPath) {}

  WCHAR m_szPath[MAX_PATH];
  TiXmlDocument* m_pDocument;
  int m_nEncoding;
  int m_bDeleteOnFailure;
  bool m_bUtf8Bom;  // the document loaded began with a UTF-8 byte-order mark, which a save keeps

private:
  int ParseBytes(const char* data, size_t length, bool walk, const WCHAR* pathForLog);

  WCHAR m_szNamedPath[MAX_PATH];  // the last path SetPath named
  mutable std::recursive_mutex m_lock;
};
