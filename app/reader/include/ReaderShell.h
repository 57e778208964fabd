// What the reading screens hand to the shell: an article's link to the mail program, a tapped link to the browser.
#pragma once
#include <afx.h>
#include <windows.h>

// The maker's address in the mail body.
extern const WCHAR kMakerWebAddress[];

// Subject and body for an article's link; the link joins the subject when Settings "EmailAccount" is "SMS".
void BuildArticleMail(const CString& link, const CString& title, CString* subject, CString* body);
// Opens the mail program with a new message about the article (no recipient).
void EmailArticle(const CString& link, const CString& title);

// The link as the browser gets it: the page's inert "h t t p://" turned back; empty when it is not an http or
// https link.
CString BrowsableLink(const CString& link);
