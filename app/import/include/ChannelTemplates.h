// The site templates read for the templates page, and the channel template file ChNNN.tpl written for each channel
// added from them.
#pragma once

#include <afx.h>

#include <deque>
#include <map>
#include <vector>

#include "COPMLXML.h"

class CTemplateReading {
public:
  // Starts the next file: channels still waiting for a script get none.
  void BeginFile();
  // The template reader's callback (context: this).
  static void OnTemplateItem(void* context, CString group, CString name, CString value);
  void OnItem(const CString& group, const CString& name, const CString& value);
  // The script of the first occurrence of the address; empty when it has none.
  CString ScriptOf(const CString& address) const;

  std::map<CString, CString> names;    // key -> display name
  std::map<CString, CString> parents;  // key -> template name
  std::vector<CString> entries;        // keys in reading order
  std::vector<CString> templates;
  std::vector<CString> channels;       // addresses, one per occurrence
  std::vector<CString> channelNames;   // per occurrence
  std::vector<CString> channelTemplates;  // per occurrence: the template around it (empty outside one)
  std::map<size_t, CString> scripts;   // channel occurrence -> script

private:
  std::deque<size_t> m_pending;
  CString m_current;
};

// Data root + "\ChannelData\Ch%03d.tpl".
CString ChannelTemplatePath(int number);
// Writes the script as UTF-8 with LF line ends under a temporary name beside the file, then puts it in place.
bool WriteChannelTemplate(int number, const CString& script);

// Adds the channel; a script of its own is written to its template file, and when that cannot be written the
// channel is taken out again (refusal SaveFailed). The channel's number, or 0.
int AddTemplateChannel(COPMLXML& store, const WCHAR* category, const CString& title, const CString& address,
                       const CString& script, AddRefusal* refusal);
