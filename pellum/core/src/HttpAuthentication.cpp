/*
 * Parses an HTTP authentication challenge and builds the Basic or Digest value that answers it.
 * For Digest, ParseChallenge fills an AuthChallenge, ChooseQop picks one protection level from the
 * offer, and DigestAuthorization hashes the credentials and request with it. The header repeats
 * the values that went into the hash, because the server recomputes the hash from them.
 */
#include "HttpAuthentication.h"

#include <string>

#include "AnsiText.h"
#include "Base64.h"
#include "Md5.h"

namespace {

CString Md5Hex(const std::string& bytes) {
  Md5Context context;
  Md5Init(&context);
  Md5Update(&context, bytes.data(), bytes.size());
  BYTE digest[16];
  Md5Final(digest, &context);
  // Two digits for each of the 16 bytes, and the terminator.
  char hex[33];
  HashToHex(digest, hex);
  return CString(hex);
}

}  // namespace

// Splits the text into a scheme and name=value pairs. It returns false when there is no space or
// when remaining text has no equals sign; fields read before that stay filled in. Unknown names
// are skipped, and names must match in lower case.
bool ParseChallenge(const CString& text, AuthChallenge& challenge) {
  int space = text.Find(u' ');
  if (space < 0) return false;
  challenge.scheme = text.Left(space);
  int position = space;
  const int length = text.GetLength();
  while (position < length) {
    int equals = text.Find(u'=', position);
    if (equals < 0) return false;
    CString name = text.Mid(position, equals - position);
    name.TrimLeft();
    int start = equals + 1;
    int end;
    if (start < length && text[start] == u'"') {
      // The comma is looked for after the closing quote, so realm="a,b" keeps its comma. Without a
      // closing quote the value runs to the end of the text.
      int close = text.Find(u'"', start + 1);
      int from = close >= 0 ? close + 1 : length;
      end = text.Find(u',', from);
      if (end < 0) end = length;
    } else {
      end = text.Find(u',', start);
      if (end < 0) end = length;
    }
    CString value = text.Mid(start, end - start);
    value.Trim(u'"');
    if (name == u"realm") challenge.realm = value;
    else if (name == u"domain") challenge.domain = value;
    else if (name == u"nonce") challenge.nonce = value;
    else if (name == u"opaque") challenge.opaque = value;
    else if (name == u"stale") challenge.stale = value;
    else if (name == u"algorithm") challenge.algorithm = value;
    else if (name == u"qop") challenge.qop = value;
    position = end + 1;
  }
  return true;
}

CString BasicAuthorization(const CString& user, const CString& password) {
  CString pair;
  pair.Format(u"%s:%s", user.GetString(), password.GetString());
  CString value;
  value.Format(u"Basic %s", Base64Encode(pair).GetString());
  return value;
}

// The server's order decides: "auth-int,auth" gives auth-int. A single or empty offer is returned
// unchanged, and if neither known name is found the last entry is used.
CString ChooseQop(const CString& offered) {
  if (offered.IsEmpty() || offered.Find(u',') < 0) return offered;
  int start = 0;
  while (start <= offered.GetLength()) {
    int comma = offered.Find(u',', start);
    CString token = comma >= 0 ? offered.Mid(start, comma - start) : offered.Mid(start);
    if (token.CompareNoCase(u"auth") == 0) return u"auth";
    if (token.CompareNoCase(u"auth-int") == 0) return u"auth-int";
    if (comma < 0) break;
    start = comma + 1;
  }
  return offered.Mid(offered.ReverseFind(u',') + 1);
}

CString DigestAuthorization(const AuthChallenge& challenge, int nc, const CString& cnonce, const CString& method,
                            const CString& uri, const CString& body, const CString& user, const CString& password) {
  CString ncText;
  ncText.Format(u"%08d", nc);
  CString qop = ChooseQop(challenge.qop);
  std::string nonce = ToAnsi(challenge.nonce);
  // A session algorithm hashes this result again with both nonces, so that value depends on the
  // server's nonce and the client's.
  CString ha1 = Md5Hex(ToAnsi(user) + ":" + ToAnsi(challenge.realm) + ":" + ToAnsi(password));
  if (challenge.algorithm.CompareNoCase(u"md5-sess") == 0)
    ha1 = Md5Hex(ToAnsi(ha1) + ":" + nonce + ":" + ToAnsi(cnonce));
  std::string a2 = ToAnsi(method) + ":" + ToAnsi(uri);
  // With auth-int the body's own hash joins the method and address, which ties the response to the
  // content sent.
  if (qop.CompareNoCase(u"auth-int") == 0) a2 += ":" + ToAnsi(Md5Hex(ToAnsi(body)));
  CString ha2 = Md5Hex(a2);
  std::string response = ToAnsi(ha1) + ":" + nonce + ":";
  // Without a qop, the response covers just the first hash, the nonce and the second hash. With
  // one, the count, client nonce and qop go between them, and the header below must then carry the
  // same three.
  if (!qop.IsEmpty()) response += ToAnsi(ncText) + ":" + ToAnsi(cnonce) + ":" + ToAnsi(qop) + ":";
  response += ToAnsi(ha2);
  CString digest = Md5Hex(response);

  CString header;
  header.Format(u"Digest username=\"%s\", realm=\"%s\", nonce=\"%s\", uri=\"%s\", response=\"%s\"", user.GetString(),
                challenge.realm.GetString(), challenge.nonce.GetString(), uri.GetString(), digest.GetString());
  if (!challenge.opaque.IsEmpty()) header.AppendFormat(u", opaque=\"%s\"", challenge.opaque.GetString());
  if (!qop.IsEmpty()) {
    header.AppendFormat(u", qop=%s, cnonce=\"%s\", nc=%s", qop.GetString(), cnonce.GetString(), ncText.GetString());
  }
  return header;
}
