/*
 * Carries out the hyperlink commands: inserting links over the selection, turning them back into
 * plain text, following them, jumping between bookmarks and walking a history of followed links.
 * Commands arrive through the workers registered at the end or by direct calls, and most bring the
 * field index up to date before they look at fields. A link without a target goes to GoToBookmark,
 * which moves the caret and records the link in the document's LinkHistory; other targets are
 * handed to LinkServices or the system opener. LinkHistoryIndex, shared by the back and forward
 * commands, marks the current entry and is -1 when there is none.
 */
#include "operations/Hyperlinks.h"

#include <algorithm>
#include <vector>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TextAccess.h"
#include "operations/Bookmarks.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"

// One instance lives for the whole program, created on first use. Its callbacks may be unset, so
// the code here tests each one before calling it.
TLinkServices& LinkServices() {
  static TLinkServices services;
  return services;
}

namespace {

bool isLink(const TField* f) { return f && f->Kind == FieldKindCode && f->FieldType == ftHyperlink; }

// The links of the selection caches, in document order.
std::vector<TField*> selectedLinks(TDoc& doc) {
  // The collecting call fills the document's field lists, and the pointers are then copied out
  // because callers change the document's fields while walking the result. A missing list gives an
  // empty vector.
  CollectFieldsAtSelection(doc, 255);
  std::vector<TField*> out;
  if (const TList* links = doc.FieldLists[faHyperlinks])
    for (std::int32_t i = 0; i < links->Count; ++i) out.push_back(links->Get<TField>(i));
  return out;
}

std::string narrowToUtf8(const std::u16string& s) {
  std::string out;
  WideToUtf8(s, out);
  return out;
}

void endHeaderFooterEditing(TDoc& doc) {
  if (doc.EditedHeaderFooter && LinkServices().EndHeaderFooterEditing) LinkServices().EndHeaderFooterEditing(doc);
}

void refreshInterface() {
  if (LinkServices().RefreshInterface) LinkServices().RefreshInterface();
}

void openTarget(const std::string& target) {
  if (LinkServices().OpenTarget) {
    LinkServices().OpenTarget(target);
  } else {
    OpenHyperlink(target);
  }
}

// The field of a history entry while it is still in the document.
TField* liveField(TDoc& doc, std::int32_t id) {
  // History holds ids, not pointers, so an entry may outlive its field. Having an id is not
  // enough: the field must also still be in the document's field list, which callers refresh first
  // with UpdateFieldIndex.
  auto* f = doc.Refs.GetAs<TField>(id);
  return f && doc.Fields->ContainsItem(f) ? f : nullptr;
}

// The paragraph's length includes its closing mark, so with a length of 4 the offsets 3 and up
// count as the end, where no text follows.
bool endsParagraph(TDoc& doc, const TTextPos& pos) {
  return pos.Offset >= doc.GetPar(pos.Par)->GetLength() - 1;
}

// The format a deactivated link takes: that of the text before it, else of
// the text after it, else (a link over its whole paragraph) the paragraph
// style's; only its underline and colour.
TCharFormat plainLinkFormat(TDoc& doc, const TFragment& range) {
  TCharFormat source = DefaultCharFormat;
  // A link over offsets 5 to 9 takes the format at offset 4. One over offsets 0 to 9 takes the
  // format at offset 9, the first character after it, unless the paragraph ends there.
  if (range.StartPos.Offset > 0) {
    doc.GetRawCharFormatAt(range.StartPos.Par, range.StartPos.Offset - 1, source);
  } else if (!endsParagraph(doc, range.EndPos)) {
    doc.GetRawCharFormatAt(range.EndPos.Par, range.EndPos.Offset, source);
  } else {
    const TStyle* style = doc.Styles->GetStyle(doc.GetPar(range.StartPos.Par)->ParFormat().StyleIndex);
    if (!style) style = doc.Styles->GetStyle(0);
    if (style) ResolveStyleFormat(*style, &source, nullptr, 0);
  }
  // Everything else stays unset, so bold, size and the like survive in the former link's text.
  TCharFormat format = UnsetCharFormat;
  format.Underline = source.Underline;
  format.Color = source.Color;
  return format;
}

// Takes away the field but keeps its text. The range is copied first because it is still needed
// once the field is gone. A pointer that is null, not a link or no longer in the document is
// ignored, so a list gathered earlier can be walked without rechecking.
void deactivate(TDoc& doc, TField* link) {
  doc.UpdateFieldIndex();
  if (!isLink(link) || !doc.Fields->ContainsItem(link)) return;
  const TFragment range = link->Range;
  doc.RemoveField(link);
  if (IsFragmentEmpty(range)) return;
  const TCharFormat format = plainLinkFormat(doc, range);
  ApplyCharFormat(doc, nullptr, &range, format, 1);
}

// The size is in bytes, two for each UTF-16 unit: "abc" appends 6 bytes, with no terminator.
void utf16Memory(const std::u16string& text, TMemory& m) {
  m.Append(text.data(), static_cast<std::int32_t>(text.size() * 2));
}

// The text of a link replaced while the link stays around it: its marks
// leave the text, the text is replaced, and the marks come back around the
// new text.
void replaceLinkText(TDoc& doc, TField* link, const std::u16string& text) {
  const TFragment range = link->Range;
  TCharFormat format;
  // Read before the deletion, while the link's first character still exists; the new text takes
  // this one format throughout.
  doc.GetRawCharFormatAt(range.StartPos.Par, range.StartPos.Offset, format);
  TMemory memory;
  utf16Memory(text, memory);
  // Remembering the depth lets both the normal and the failing path remove exactly the flags
  // pushed after it, however many there are.
  const std::int32_t depth = doc.FlagStack->Count;
  doc.PushFlag(mfNoInputLanguage);
  doc.PushFlag(mfKeepReplacedLinks);
  // The link's marks are taken out and put back here: the edits lift no others.
  doc.PushFlag(mfDeleteMarksBracketed);
  doc.PushFlag(mfInsertMarksBracketed);
  try {
    // The marks go before the text does, so that deleting the text cannot take the link along with
    // it.
    doc.InsertOrRemoveFieldMark(link, range.EndPos.Par, range.EndPos.Offset, true, true, 0);
    doc.InsertOrRemoveFieldMark(link, range.StartPos.Par, range.StartPos.Offset, false, true, 0);
    DeleteText(doc, nullptr, range.StartPos, range.EndPos, 0);
    const TTextPos end = InsertPlainText(doc, memory, range.StartPos, ifUnicodeText, &format);
    // The start mark returns to the old start, but the end mark goes where the insertion ended,
    // since the new text may differ in length or paragraphs from the old.
    doc.InsertOrRemoveFieldMark(link, range.StartPos.Par, range.StartPos.Offset, false, false, TDoc::FieldSlotLast);
    doc.InsertOrRemoveFieldMark(link, end.Par, end.Offset, true, false, TDoc::FieldSlotLast);
  } catch (...) {
    doc.PopFlags(doc.FlagStack->Count - depth);
    throw;
  }
  doc.PopFlags(doc.FlagStack->Count - depth);
  doc.UpdateFieldIndex();
}

// Places the caret at a position and brings it into view.
void showPosition(TDoc& doc, const TTextPos& pos) {
  MoveCaretTo(doc, pos.Par, pos.Offset, 4, LastLineHint);
  ScrollCaretIntoView(doc, 0);
}

// Follows a history entry again: a reference with its jump switch to its
// bookmark (a note reference to its note), any other field as a link.
void followAgain(TDoc& doc, TField* field) {
  if (field->Kind == FieldKindCode && (field->FieldType == ftPageRef || field->FieldType == ftNoteRef)) {
    // The two parsers return the jump switch in different positions, hence the swapped arguments
    // below. A reference without that switch is not followed, and a note reference whose note is
    // not found falls through to its bookmark.
    bool jump = false, other = false;
    std::u16string bookmark;
    if (field->FieldType == ftPageRef) {
      ParseRefInstruction(field->Instruction, jump, other, bookmark);
    } else {
      ParseNoteRefInstruction(field->Instruction, other, jump, bookmark);
    }
    if (!jump) return;
    if (field->FieldType == ftNoteRef) {
      if (TField* note = FindReferencedNote(*field, doc)) {
        TField* text = note->NoteText ? note->NoteText : note;
        showPosition(doc, text->Range.StartPos);
        return;
      }
    }
    GoToBookmark(doc, bookmark, false, nullptr);
    return;
  }
  FollowHyperlink(doc, field);
}

}  // namespace

void ReplaceHyperlinkText(TDoc& Doc, TField* Link, const std::u16string& Text) {
  if (Link) replaceLinkText(Doc, Link, Text);
}

// Makes one link for each selected fragment, or one at the caret. A display text replaces every
// fragment with that same text; without one, the selected text itself becomes the link. With
// neither a selection nor a text, no link is made.
void InsertHyperlinks(TDoc& Doc, const std::u16string& Instruction, const std::u16string& DisplayText) {
  const bool noSelection = !Doc.Selection || Doc.Selection->IsEmpty();
  std::vector<TFragment> fragments;
  if (noSelection) {
    fragments.push_back(TFragment{Doc.Caret, Doc.Caret});
  } else {
    for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i) fragments.push_back(*Doc.Selection->GetItem(i));
  }
  Doc.Selection->Clear();
  TCharFormat linkFormat = UnsetCharFormat;
  linkFormat.Underline = Options.Edit.HLinkULine;
  linkFormat.Color = Options.Edit.HLinkColor;
  // Working from the last fragment to the first keeps the stored positions of earlier fragments
  // valid, as typing shifts only what follows.
  for (auto it = fragments.rbegin(); it != fragments.rend(); ++it) {
    TFragment range = *it;
    if (noSelection || !DisplayText.empty()) {
      // The text typed over the fragment keeps a link that spans it exactly.
      if (!IsFragmentEmpty(range)) Doc.Selection->SetFragment(range.StartPos.Par, range.StartPos.Offset,
                                                              range.EndPos.Par, range.EndPos.Offset);
      Doc.Caret = range.EndPos;
      Doc.PushFlag(mfKeepSpanningField);
      try {
        TMemory typed;
        utf16Memory(DisplayText, typed);
        InputText(Doc, typed, ifUnicodeText);
      } catch (...) {
        Doc.PopFlag();
        throw;
      }
      Doc.PopFlag();
      Doc.Selection->Clear();
      // Typing leaves the caret behind the new text, which gives the link its end: a fragment at
      // offsets 4 to 9 replaced by "Home" becomes 4 to 8.
      range.EndPos = Doc.Caret;
    }
    // An empty range would make a link nobody can see or click.
    if (IsFragmentEmpty(range)) continue;
    auto* link = new TField(FieldKindCode);
    link->FieldType = ftHyperlink;
    link->Instruction = Instruction;
    InsertFieldWithSlots(Doc, link, range, TDoc::FieldSlotLast, TDoc::FieldSlotLast);
    ApplyCharFormat(Doc, nullptr, &range, linkFormat, 1);
  }
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = Doc.Caret;
  post.Selection->Clear();
}

void DeactivateHyperlink(TDoc& Doc, TField* Link) {
  deactivate(Doc, Link);
  Doc.GetPostActions().Selection->Clear();
}

// Deactivating changes fields and formats but no text, so the caret and selection saved here still
// fit afterwards. They are put back both in the post actions and in the document itself, and the
// temporary selection is released at the end.
void DeactivateSelectedHyperlinks(TDoc& Doc) {
  const TTextPos caret = Doc.Caret;
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*Doc.Selection);
  const std::vector<TField*> links = selectedLinks(Doc);
  for (auto it = links.rbegin(); it != links.rend(); ++it) deactivate(Doc, *it);
  TPostActions& post = Doc.GetPostActions();
  post.CaretPos = caret;
  post.Selection->Assign(*selection);
  Doc.Caret = caret;
  Doc.Selection->Assign(*selection);
  ReleaseCompoundFragment(selection);
}

// Shows each selected link's address as its text while the link stays active. Target "a.htm" with
// bookmark "top" gives "a.htm#top", and a bookmark alone gives "#top". Links are handled last to
// first because each replacement moves the text behind it.
void ConvertHyperlinksToAddresses(TDoc& Doc) {
  const std::vector<TField*> links = selectedLinks(Doc);
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    TField* link = *it;
    Doc.UpdateFieldIndex();
    // The list was gathered before the edits began, so each link is checked again before its
    // instruction is read.
    if (!Doc.Fields->ContainsItem(link)) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(link->Instruction, target, bookmark, tip);
    std::u16string address = target;
    if (!bookmark.empty()) address += u"#" + bookmark;
    const TFragment range = link->Range;
    if (FragmentTouchesNoteEnd(Doc, range)) {
      if (DocServices().ShowInformation)
        DocServices().ShowInformation(
            "This operation is not possible when the selection includes the last paragraph mark of a "
            "footnote/endnote.");
      continue;
    }
    std::u16string text;
    GetFragmentText(Doc, range, 0, text);
    // Nothing is edited when the text already shows the address, so running the command twice
    // changes nothing more.
    if (text == address || address.empty() || IsFragmentEmpty(range)) continue;
    replaceLinkText(Doc, link, address);
  }
}

// Turns the first table of contents at the selection into ordinary text, together with the page
// references and links inside it. Their text stays, and unlike deactivating a link this leaves the
// formatting as it is.
void RemoveTableOfContentsField(TDoc& Doc) {
  CollectFieldsAtSelection(Doc, 255);
  const TList* tables = Doc.FieldLists[faTablesOfContents];
  if (!tables || tables->Count == 0) return;
  TField* table = tables->Get<TField>(0);
  Doc.UpdateFieldIndex();
  const TFragment range = table->Range;
  Doc.RemoveField(table);
  Doc.UpdateFieldIndex();
  // The inner fields are gathered before any is removed, because removal changes the list being
  // scanned. A field counts as inside when it starts at or after the table's start and before its
  // end, so one starting exactly at the end is kept.
  std::vector<TField*> inside;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindCode && (f->FieldType == ftPageRef || f->FieldType == ftHyperlink) &&
        CompareTextPos(range.StartPos, f->Range.StartPos) <= 0 && CompareTextPos(f->Range.StartPos, range.EndPos) < 0)
      inside.push_back(f);
  }
  for (auto it = inside.rbegin(); it != inside.rend(); ++it) Doc.RemoveField(*it);
}

// An unknown name leaves the caret, selection and history alone. Link is the link that led here
// and is recorded in the history; callers that are not following a link pass null.
void GoToBookmark(TDoc& Doc, const std::u16string& Name, bool Select, TField* Link) {
  Doc.UpdateFieldIndex();
  TField* bookmark = FindBookmark(Doc, Name);
  if (!bookmark) return;
  endHeaderFooterEditing(Doc);
  Doc.UpdateFieldIndex();
  const TFragment range = bookmark->Range;
  // Both ends are brought into view: the end first, then the start.
  Doc.PushFlag(mfNoScrollToCaret);
  MoveCaretTo(Doc, range.EndPos.Par, range.EndPos.Offset, 4, LastLineHint);
  Doc.PopFlag();
  ScrollCaretIntoView(Doc, 0);
  MoveCaretTo(Doc, range.StartPos.Par, range.StartPos.Offset, 4, LastLineHint);
  // The caret already stands at the start, so the selection's anchor is its end.
  if (Select && !IsFragmentEmpty(range)) {
    Doc.Selection->SetFragment(range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par, range.EndPos.Offset);
    Doc.SelectionAnchor = range.EndPos;
  }
  if (Link) RecordFollowedLink(Doc, Link);
  Doc.LastVisitedBookmark = bookmark->Instruction;
}

// The scan stops at the first bookmark that does not end before the caret or selection. That is
// usually the one the caret is in, so the entry before it is taken.
void GoToPreviousBookmark(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  const std::int32_t count = Doc.BookmarkNames.Count;
  if (count == 0) return;
  const TTextPos from = Doc.Selection->IsEmpty() ? Doc.Caret : Doc.Selection->GetItem(0)->StartPos;
  std::int32_t i = 0;
  while (i < count &&
         CompareTextPos(static_cast<TField*>(Doc.BookmarkNames.GetObject(i))->Range.EndPos, from) < 0)
    ++i;
  // With 3 bookmarks, stopping at 2 takes entry 1, while stopping at 0 or running past the end
  // takes entry 2, the last.
  const std::int32_t take = (i == 0 || i == count) ? count - 1 : i - 1;
  GoToBookmark(Doc, static_cast<TField*>(Doc.BookmarkNames.GetObject(take))->Instruction, false, nullptr);
}

void GoToNextBookmark(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  const std::int32_t count = Doc.BookmarkNames.Count;
  if (count == 0) return;
  const TTextPos from = Doc.Selection->IsEmpty() ? Doc.Caret : Doc.Selection->GetItem(0)->EndPos;
  // Entry 0 is the fallback, so searching past the last bookmark wraps to the first. The
  // comparison is strict: a caret standing on a bookmark's start moves on to another one.
  std::int32_t take = 0;
  for (std::int32_t i = 0; i < count; ++i)
    if (CompareTextPos(static_cast<TField*>(Doc.BookmarkNames.GetObject(i))->Range.StartPos, from) > 0) {
      take = i;
      break;
    }
  GoToBookmark(Doc, static_cast<TField*>(Doc.BookmarkNames.GetObject(take))->Instruction, false, nullptr);
}

void SelectBrokenHyperlinks(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  std::vector<TFragment> broken;
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    TField* f = Doc.Fields->Get<TField>(i);
    if (!isLink(f) || Doc.GetStoryOfPar(f->Range.StartPos.Par) == StoryHeadersFooters) continue;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(f->Instruction, target, bookmark, tip);
    // Only links without a target can be broken in this sense; those with one are not checked.
    // Links in headers and footers were passed over above.
    if (target.empty() && !Doc.BookmarkExists(bookmark, nullptr)) broken.push_back(f->Range);
  }
  const TDocServices& s = DocServices();
  if (broken.empty() || !s.AskOptionalMessage ||
      !s.AskOptionalMessage(
          38, "One or several hyperlinks in this document are referring to bookmarks that no longer exist. Would you "
              "like Quillora to select these hyperlinks?\r\rWhen they are selected, you can deactivate, or delete "
              "them all at one go.\r\rIf you want to deal with these hyperlinks one by one, do no forget to format "
              "the multiple selection in any suitable way first so that you do not lose track of the hyperlinks."))
    return;
  endHeaderFooterEditing(Doc);
  // The selection is rebuilt from nothing as one fragment per broken link, then normalized. The
  // caret goes to the start of the paragraph holding the first of them.
  Doc.Selection->SetCount(0);
  for (const TFragment& f : broken) Doc.Selection->Insert(Doc.Selection->GetCount(), f);
  Doc.Selection->Normalize();
  UpdateCurrentFormat(Doc);
  Doc.PushFlag(mfStoreScrollOnly);
  MoveCaretTo(Doc, broken.front().StartPos.Par, 0, 0, LastLineHint);
  Doc.PopFlag();
  ScrollCaretIntoView(Doc, 0);
  if (s.InvalidateUI) s.InvalidateUI();
  refreshInterface();
}

// Only a link without a target can enter the history, by way of GoToBookmark. Web addresses and
// files are opened without being recorded.
void FollowHyperlink(TDoc& Doc, TField* Link) {
  if (!Link) return;
  std::u16string target, bookmark, tip;
  ParseHyperlinkInstruction(Link->Instruction, target, bookmark, tip);
  if (target.empty()) {
    if (!bookmark.empty()) GoToBookmark(Doc, bookmark, false, Link);
    return;
  }
  if (LinkServices().PlaySound) LinkServices().PlaySound(FollowLinkSound);
  std::string address = narrowToUtf8(target);
  // A web address carries its bookmark along as a "#" suffix. A file's bookmark is kept apart and
  // looked up after the file has been opened.
  if (LooksLikeURL(address) && address.find("file://") == std::string::npos) {
    if (!bookmark.empty()) address += "#" + narrowToUtf8(bookmark);
    openTarget(address);
    return;
  }
  // A file: a relative name is taken from the document's folder (the
  // program's working folder is left alone).
  std::string path = address;
  constexpr std::string_view fileScheme = "file://";
  if (path.compare(0, fileScheme.size(), fileScheme) == 0) path.erase(0, fileScheme.size());
  const std::size_t slash = Doc.FileName.rfind('/');
  // In a document named "/docs/a.txt" the target "img/b.txt" becomes "/docs/img/b.txt". Absolute
  // paths, names with a scheme and documents whose name has no folder leave the path as it is.
  if (!path.empty() && path[0] != '/' && !HasURLScheme(path) && slash != std::string::npos)
    path = Doc.FileName.substr(0, slash + 1) + path;
  openTarget(address.compare(0, fileScheme.size(), fileScheme) == 0 ? "file://" + path : path);
  if (bookmark.empty() || !DocServices().FindOpenDocument) return;
  // The jump happens only when the file is now open as a document here; otherwise opening the
  // target was all there was to do.
  if (TDoc* other = DocServices().FindOpenDocument(path)) {
    if (LinkServices().ActivateDocument) LinkServices().ActivateDocument(*other);
    GoToBookmark(*other, bookmark, false, nullptr);
  }
}

// Does nothing while the history is being walked, as adding an entry would cut off the entries
// still ahead.
void RecordFollowedLink(TDoc& Doc, TField* Link) {
  if (Doc.Flag(mfWalkingLinkHistory) || !Link) return;
  std::int32_t id = Doc.Refs.IdOf(Link);
  if (id == 0) id = Doc.Refs.Add(Link);
  auto& history = Doc.LinkHistory;
  // Following the current entry's link again adds no duplicate and keeps the entries ahead.
  if (Doc.LinkHistoryIndex >= 0 && Doc.LinkHistoryIndex < static_cast<std::int32_t>(history.size()) &&
      history[static_cast<std::size_t>(Doc.LinkHistoryIndex)] == id)
    return;
  // Entries after the current one are dropped before the new one is added: with ids 5, 8, 9 and
  // index 0, following 12 leaves 5, 12 and index 1.
  ++Doc.LinkHistoryIndex;
  history.resize(static_cast<std::size_t>(Doc.LinkHistoryIndex));
  history.push_back(id);
}

// Returns to the place of the last followed link, skipping entries whose field is gone. Those
// entries stay in the list and count again if their field comes back.
void LinkHistoryBack(TDoc& Doc) {
  endHeaderFooterEditing(Doc);
  Doc.UpdateFieldIndex();
  auto& history = Doc.LinkHistory;
  std::int32_t& index = Doc.LinkHistoryIndex;
  index = std::min(index, static_cast<std::int32_t>(history.size()) - 1);
  while (index >= 0 && !liveField(Doc, history[static_cast<std::size_t>(index)])) --index;
  if (index < 0) return;
  TField* field = liveField(Doc, history[static_cast<std::size_t>(index)]);
  if (Doc.GetStoryOfPar(field->Range.StartPos.Par) != StoryHeadersFooters) showPosition(Doc, field->Range.StartPos);
  // The index ends up one before the entry shown, so that going forward follows this same link
  // again. It steps back even for a link in a header or footer, where the caret is not moved.
  --index;
  refreshInterface();
}

// Follows the next live entry again instead of just showing it, so the caret lands on the link's
// destination.
void LinkHistoryForward(TDoc& Doc) {
  Doc.UpdateFieldIndex();
  auto& history = Doc.LinkHistory;
  const auto size = static_cast<std::int32_t>(history.size());
  std::int32_t next = Doc.LinkHistoryIndex + 1;
  while (next < size && !liveField(Doc, history[static_cast<std::size_t>(next)])) ++next;
  if (next >= size) return;
  TField* field = liveField(Doc, history[static_cast<std::size_t>(next)]);
  // The flag stops RecordFollowedLink from changing the list during the jump. It is popped on
  // failure too, and the index then keeps its old value.
  Doc.PushFlag(mfWalkingLinkHistory);
  try {
    followAgain(Doc, field);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  Doc.LinkHistoryIndex = next;
  refreshInterface();
}

// Makes the same search as the back and forward commands without moving the index, so entries with
// vanished fields alone do not make a direction available.
bool CanWalkLinkHistory(TDoc& Doc, bool Forward) {
  Doc.UpdateFieldIndex();
  const auto& history = Doc.LinkHistory;
  const auto size = static_cast<std::int32_t>(history.size());
  if (Forward) {
    for (std::int32_t i = std::max(Doc.LinkHistoryIndex + 1, 0); i < size; ++i)
      if (liveField(Doc, history[static_cast<std::size_t>(i)])) return true;
    return false;
  }
  for (std::int32_t i = std::min(Doc.LinkHistoryIndex, size - 1); i >= 0; --i)
    if (liveField(Doc, history[static_cast<std::size_t>(i)])) return true;
  return false;
}

void CloseLinkHistory(TDoc& Doc) {
  Doc.LinkHistory.clear();
  Doc.LinkHistoryIndex = -1;
  refreshInterface();
}

// Must run before these operations are used, since it also installs the hook that the typing code
// calls.
void RegisterHyperlinkWorkers() {
  SetOperationWorker(okRemoveHyperlink, [](TDoc& doc, TOperationArgs&) {
    TField* link = doc.FindFieldAtCaret(nullptr, ftHyperlink);
    if (link) DeactivateHyperlink(doc, link);
  });
  SetOperationWorker(okDeactivateHyperlinks, [](TDoc& doc, TOperationArgs&) { DeactivateSelectedHyperlinks(doc); });
  SetOperationWorker(okInsertHyperlink, [](TDoc& doc, TOperationArgs& args) {
    const auto* instruction = static_cast<const std::u16string*>(args.Arg(0));
    const auto* text = static_cast<const std::u16string*>(args.Arg(1));
    // The instruction is required and nothing happens without it; a missing text counts as empty,
    // which keeps the selected text.
    if (instruction) InsertHyperlinks(doc, *instruction, text ? *text : std::u16string());
  });
  // Text typed over exactly a link's text is no longer a link.
  EditingServices().DeactivateHyperlink = [](TDoc& doc, const TTextPos& start, const TTextPos& end) {
    // Both ends must match exactly, so typing over part of a link leaves it active. One link at
    // most is deactivated per call, and the list is not read again after that.
    doc.UpdateFieldIndex();
    for (std::int32_t i = doc.Fields->Count - 1; i >= 0; --i) {
      TField* f = doc.Fields->Get<TField>(i);
      if (isLink(f) && TextPosEqual(f->Range.StartPos, start) && TextPosEqual(f->Range.EndPos, end)) {
        deactivate(doc, f);
        return;
      }
    }
  };
  SetOperationWorker(okRemoveTableOfContents, [](TDoc& doc, TOperationArgs&) { RemoveTableOfContentsField(doc); });
  SetOperationWorker(okShowHyperlinkAddresses,
                     [](TDoc& doc, TOperationArgs&) { ConvertHyperlinksToAddresses(doc); });
}
