#pragma once
// Hyperlinks and bookmark navigation: inserting, deactivating and converting
// links, finding links whose bookmark is gone, following a link (to a
// bookmark, a file or a web address) and walking back and forth through the
// links followed, and going to a bookmark or to the one before or after the
// caret.
#include <cstdint>
#include <string>

class TDoc;
class TField;

// What following links needs of the window layer. Unset entries do nothing
// (OpenTarget unset: core/shell's OpenHyperlink).
struct TLinkServices {
  // Ends the editing of a header or footer.
  void (*EndHeaderFooterEditing)(TDoc& Doc) = nullptr;
  void (*PlaySound)(std::int32_t Event) = nullptr;
  void (*OpenTarget)(const std::string& Target) = nullptr;
  // Brings an open document's window to the front.
  void (*ActivateDocument)(TDoc& Doc) = nullptr;
  // Brings the window's interface (menus, toolbars) up to date.
  void (*RefreshInterface)() = nullptr;
};
TLinkServices& LinkServices();

// The sound played when a link leaves the document.
constexpr std::int32_t FollowLinkSound = 10140;

// Kind 36: the selected fragments (or the caret) become links of Instruction;
// DisplayText, when given, is typed over each fragment first.
void InsertHyperlinks(TDoc& Doc, const std::u16string& Instruction, const std::u16string& DisplayText);
// The text of one link replaced by Text in the link's format, the link
// staying around the new text (a step of the running operation).
void ReplaceHyperlinkText(TDoc& Doc, TField* Link, const std::u16string& Text);
// Kind 34 (one link): the link's text stays, formatted as the text around it.
void DeactivateHyperlink(TDoc& Doc, TField* Link);
// Kind 35: every link at the selection.
void DeactivateSelectedHyperlinks(TDoc& Doc);
// Kind 37: every link at the selection shows its address as its text.
void ConvertHyperlinksToAddresses(TDoc& Doc);

// Kind 39: the first table of contents at the selection stops being a field,
// with the page references and links that start inside it; its text stays.
void RemoveTableOfContentsField(TDoc& Doc);

// Moves to a bookmark (absent: nothing happens); Link, when given, is the
// link that was followed there and goes into the link history.
void GoToBookmark(TDoc& Doc, const std::u16string& Name, bool Select, TField* Link);
void GoToPreviousBookmark(TDoc& Doc);
void GoToNextBookmark(TDoc& Doc);
// Offers to select the links to bookmarks that no longer exist.
void SelectBrokenHyperlinks(TDoc& Doc);

// Follows a link: to its bookmark in this document, else opens its target
// (a relative file name is taken from the document's folder).
void FollowHyperlink(TDoc& Doc, TField* Link);
void RecordFollowedLink(TDoc& Doc, TField* Link);
void LinkHistoryBack(TDoc& Doc);
void LinkHistoryForward(TDoc& Doc);
// Whether the history holds a link still in the document to go back to (at
// or before its position) or forward to (after it).
bool CanWalkLinkHistory(TDoc& Doc, bool Forward);
// Empties the history.
void CloseLinkHistory(TDoc& Doc);

// Installs the workers of kinds 34-37 and 39.
void RegisterHyperlinkWorkers();
