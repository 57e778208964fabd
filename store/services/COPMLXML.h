// The channel list file "Channels.opml" and the other OPML files the wizard reads.
//
// The walk reports each outline's attributes to the owner's callback. The editing operations work on the document
// held and save it after every change; a save that fails is undone in memory and the operation reports 0. A
// category is a top-level outline without "xmlUrl"; category operations never act on a channel of the same text.
// The owner names the channel list with SetPath; when that file was read whole and does not load, it is set aside
// under another name before anything can be saved over it; when it exists and cannot be read, it stays where it is
// and nothing is saved over it until a load succeeds. Files loaded without SetPath (imports) are only read.
#pragma once

#include <utility>
#include <vector>

#include <memory>
#include <vector>

#include "CTiXML.h"

// (context, category text, attribute name, attribute value); empty name and value end one outline.
typedef void (*OpmlAttributeCallback)(void* context, const CString& category, const CString& name,
                                      const CString& value);
// (context, names of the outlines around it outermost first, attribute name, attribute value); empty name and value
// end one outline. An outline is named by its "text" or "title", whichever comes last.
typedef void (*OpmlOutlineCallback)(void* context, const std::vector<CString>& folders, const CString& name,
                                    const CString& value);
// Why AddChannel added nothing.
enum class AddRefusal { None, KnownAddress, TitleTaken, SaveFailed };
// The uniqueID of a channel removed with its category.
typedef void (*DeletedChannelCallback)(int uniqueId);

class COPMLXML : public CTiXML {
public:
  COPMLXML(OpmlAttributeCallback callback, void* context, int rssOnly);
  ~COPMLXML() override;

  // Also hears every outline the walk reports, with its folders.
  void SetOutlineCallback(OpmlOutlineCallback callback, void* context);

  void HandleNode(TiXmlElement* parent, TiXmlElement* element) override;

  // The document becomes the built-in empty channel list; nothing is saved. Always 1.
  int CreateDefault();
  // The new channel's number, 0 when nothing was added: the address is in the list already, the title is taken in
  // that category, or the save failed (refusal tells which). Null title or address: only makes sure the category
  // exists.
  int AddChannel(const WCHAR* category, const WCHAR* title, const WCHAR* address, AddRefusal* refusal = nullptr);
  struct NewChannel {
    CString category;
    CString title;
    CString address;
  };
  // Adds the channels in order as AddChannel would, one after the other, with one save at the end. numbers and
  // refusals (either may be null) get one entry per channel. When the save fails none of them stays and each one
  // that would have been added is refused SaveFailed. The number of channels added.
  int AddChannels(const std::vector<NewChannel>& channels, std::vector<int>* numbers,
                  std::vector<AddRefusal>* refusals);
  // True when a channel of the address (trimmed) is in the list, at any depth.
  bool HoldsChannelAddress(const WCHAR* address);
  // Results of AddCategory.
  enum { kCategoryFailed = 0, kCategoryAdded = 1, kCategoryExisted = 2 };
  // Adds the category when none of that name (any case) exists. Failed for an empty name or a failed save.
  int AddCategory(const WCHAR* name);
  int SetChannelAttribute(const WCHAR* address, const WCHAR* name, const WCHAR* value);
  // Several attributes of one channel, in order, with one save (none when nothing changes); all or none stay.
  int SetChannelAttributes(const WCHAR* address, const std::vector<std::pair<const WCHAR*, const WCHAR*>>& values);
  int GetChannelAttribute(const WCHAR* address, const WCHAR* name, CString& value);
  int FindChannel(const WCHAR* address, int remove);
  int DeleteChannel(const WCHAR* address) { return FindChannel(address, 1); }
  int HasChannel(const WCHAR* address) { return FindChannel(address, 0); }
  int MoveChannel(const WCHAR* address, const WCHAR* category);
  // Results of RenameOutline.
  enum { kRenameFailed = 0, kRenamed = 1, kRenameNoSuchCategory = 2, kRenameNameTaken = 3 };
  // Renames a category; refuses a name another category holds (any case). Failed for an empty name or a failed
  // save, and then nothing changes.
  int RenameOutline(const WCHAR* oldText, const WCHAR* newText);
  // Deletes a category with its channels; the callback hears each removed channel's number after the save.
  int DeleteOutline(const WCHAR* text, DeletedChannelCallback callback);

  // The built-in empty channel list.
  static const char kEmptyChannelList[];

protected:
  bool AcceptDocument(TiXmlDocument* document, bool namedPath) override;
  void OnLoadFailed(const WCHAR* path, LoadFailure failure, bool namedPath) override;

private:
  bool IsDropped(const TiXmlElement* element) const;
  TiXmlElement* GetBody() const;
  TiXmlElement* EnsureBody();
  TiXmlElement* FindByAttribute(const char* attribute, const WCHAR* value, TiXmlElement** parent) const;
  CString OutlineName(const TiXmlElement* element) const;
  bool HoldsAddress(const TiXmlNode* node, const CString& address, int depth) const;
  TiXmlElement* FindCategory(const WCHAR* name, bool ignoreCase) const;
  int TakeChannelNumber(TiXmlElement* body);
  // In the list (unless inList is false) or left on disk as a channel's folder or template file.
  bool IsNumberInUse(int number, bool inList = true) const;
  CString AttributeText(const TiXmlElement* element, const char* name) const;
  void SetAttributeText(TiXmlElement* element, const char* name, const WCHAR* value);
  // A copy of the document held (null when there is none), for Commit.
  std::unique_ptr<TiXmlDocument> Snapshot() const;
  // Saves; on failure puts the snapshot back as the document held and returns false.
  bool Commit(std::unique_ptr<TiXmlDocument> snapshot);

  OpmlAttributeCallback m_callback;
  void* m_context;
  OpmlOutlineCallback m_outlineCallback = nullptr;
  void* m_outlineContext = nullptr;
  int m_bRssOnly;
  bool m_bSaveBlocked;           // the channel list could not be read, or not set aside: never save over it
};
