/*
 * Composes the mail that recommends an article and picks out the links a browser can open.
 */
#include "ReaderShell.h"

#include <shellapi.h>

#include "ReaderSettings.h"
#include "Translation.h"

const WCHAR kMakerWebAddress[] = u"http://www.ketterby.com/tarvel";

void BuildArticleMail(const CString& link, const CString& title, CString* subject, CString* body) {
  *subject = title;
  subject->Remove(u'"');
  CString account = ReaderSettingString(u"EmailAccount", u"ActiveSync");
  // With the SMS account, in any letter case, the link joins the subject as well as the body.
  if (account.CompareNoCase(u"SMS") == 0) *subject += u" " + link;
  *body = Translate(u"Here is a link to an article I thought you will find interesting:");
  *body += u"\r\n\r\n" + link + u"\r\n\r\n" + u"--------------------\r\n";
  *body += Translate(u"This article was found using Ketterby Tarvel for Windows Mobile.");
  *body += u" ";
  *body += kMakerWebAddress;
  *body += u"\r\n";
}

void EmailArticle(const CString& link, const CString& title) {
  CString subject, body;
  BuildArticleMail(link, title, &subject, &body);
  ComposeMail(u"", subject, body);
}

CString BrowsableLink(const CString& link) {
  CString copy = link;
  // Undoes the spaced-out scheme that the offline article filter writes.
  copy.Replace(u"h t t p://", u"http://");
  // Eight characters cover the longer https prefix; the shorter one is compared with the first
  // seven.
  CString head = copy.Left(8);
  head.MakeLower();
  if (head.Left(7) == u"http://" || head == u"https://") return copy;
  return CString();
}
