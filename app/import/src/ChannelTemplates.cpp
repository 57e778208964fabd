/*
 * Gathers the templates, channels and article scripts a template reader reports, and turns a
 * script into the template file of an added channel. Items reach OnItem through the static
 * callback. A template item becomes the one later channels are filed under, and channels wait in
 * m_pending until a script item arrives. AddTemplateChannel adds to the store first, because the
 * file name needs the channel's number, and takes the channel out again when the file can't be
 * written.
 */
#include "ChannelTemplates.h"

#include <string>

#include "AppFolder.h"
#include "ReplacementFile.h"

void CTemplateReading::BeginFile() {
  m_pending.clear();
  m_current.Empty();
}

void CTemplateReading::OnTemplateItem(void* context, CString group, CString name, CString value) {
  static_cast<CTemplateReading*>(context)->OnItem(group, name, value);
}

void CTemplateReading::OnItem(const CString& group, const CString& name, const CString& value) {
  if (group.CompareNoCase(u"template") == 0) {
    m_current = value;
    names[value] = value;
    parents[value] = CString();
    entries.push_back(value);
    templates.push_back(value);
  } else if (group.CompareNoCase(u"channel") == 0) {
    channels.push_back(value);
    channelNames.push_back(name);
    channelTemplates.push_back(m_current);
    m_pending.push_back(channels.size() - 1);
    names[value] = name;
    parents[value] = m_current;
    entries.push_back(value);
  } else if (group.CompareNoCase(u"parse_article") == 0) {
    // One script serves every channel still waiting: channels 0 and 1 followed by a script both
    // get it. A second script straight after finds the queue empty and is dropped.
    for (; !m_pending.empty(); m_pending.pop_back()) scripts[m_pending.back()] = value;
  }
}

CString CTemplateReading::ScriptOf(const CString& address) const {
  for (size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] != address) continue;
    // The first occurrence decides even when it has no script; later ones are not consulted.
    auto script = scripts.find(i);
    return script == scripts.end() ? CString() : script->second;
  }
  return CString();
}

CString ChannelTemplatePath(int number) {
  WCHAR root[MAX_PATH] = {};
  GetStorageRoot(root);
  CString path(root);
  path.AppendFormat(u"\\ChannelData\\Ch%03d.tpl", number);
  return path;
}

namespace {

// UTF-8 with CR LF and lone CR as LF; a lone surrogate becomes U+FFFD.
std::string ScriptBytes(const CString& text) {
  std::u16string folded;
  int length = text.GetLength();
  folded.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    if (text[i] != u'\r') {
      folded += text[i];
      continue;
    }
    if (i + 1 < length && text[i + 1] == u'\n') ++i;
    folded += u'\n';
  }
  // WideCharToMultiByte fails on a length of zero, so empty text ends here. With an explicit
  // length no terminating null is counted or written.
  if (folded.empty()) return std::string();
  int count = static_cast<int>(folded.size());
  std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, folded.data(), count, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folded.data(), count, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  return out;
}

}  // namespace

bool WriteChannelTemplate(int number, const CString& script) {
  std::string bytes = ScriptBytes(script);
  ReplacementFile file(ChannelTemplatePath(number));
  // Commit is reached only after the whole text was written.
  return file.Create() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

int AddTemplateChannel(COPMLXML& store, const WCHAR* category, const CString& title, const CString& address,
                       const CString& script, AddRefusal* refusal) {
  int number = store.AddChannel(category, title, address, refusal);
  // An empty template would only start fetcher runs that write nothing.
  if (!number || script.IsEmpty() || WriteChannelTemplate(number, script)) return number;
  store.DeleteChannel(address);
  if (refusal) *refusal = AddRefusal::SaveFailed;
  return 0;
}
