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
    for (; !m_pending.empty(); m_pending.pop_back()) scripts[m_pending.back()] = value;
  }
}

CString CTemplateReading::ScriptOf(const CString& address) const {
  for (size_t i = 0; i < channels.size(); ++i) {
    if (channels[i] != address) continue;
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

// UTF-16 to UTF-8, surrogate pairs whole, CR LF and lone CR as LF.
std::string ScriptBytes(const CString& text) {
  std::string out;
  int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    unsigned c = text[i];
    if (c == u'\r') {
      if (i + 1 < length && text[i + 1] == u'\n') ++i;
      c = u'\n';
    } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

bool WriteChannelTemplate(int number, const CString& script) {
  std::string bytes = ScriptBytes(script);
  ReplacementFile file(ChannelTemplatePath(number));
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
