// The Go To window: its targets, the index arithmetic of its entry, and the
// window itself.
#include "ui/panels/GoToFrm.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/containers/PooledList.h"
#include "core/settings/Options.h"
#include "core/texts/UITexts.h"
#include "core/utils/Locale.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Hyperlinks.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/panels/PanelCommon.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolWindows.h"

// Drives the Go To window: it lists the places of one kind in the active document, such as pages,
// lines or bookmarks, and moves the caret to one of them. CollectGoToTargets turns document and
// caret into a list plus a zero-based current item, and GoToTargetIndex turns typed text into an
// index in that list. SetupForm redraws the controls from both, while the button handlers collect
// again before they move, as the document may have changed since. Refreshing is the shared guard
// that keeps control events raised by the code itself from re-entering SetupForm. ShowGoToWindow
// creates the single window held in GoToForm, and FreeGoToForm destroys it.
TGoToForm* GoToForm = nullptr;

namespace {

// A kind's row text and the label of its entry (the program's text table holds them in pairs).
std::string kindName(std::int32_t kind) { return std::string(GoToTargets[static_cast<std::size_t>(2 * kind)]); }
// Kind 3, for example, has its row text at index 6 and its label at index 7. Kind must lie in 0 to
// GoToKindCount - 1; GoToKindName makes that test for numbers from outside.
std::string kindLabel(std::int32_t kind) { return std::string(GoToTargets[static_cast<std::size_t>(2 * kind + 1)]); }

// "Internal" option: the bookmark list is sorted by name.
constexpr std::int32_t InternalBookmarksByName = 0x20000;
// "Header & Footer": leaves header and footer editing.
constexpr TCommandId CmdHeaderFooter = 7200;

// Page and Line keep their defaults, so moveTo uses its line hint from Pos only where another step
// has filled Line, as pageStart does.
TTextPos positionAt(std::int32_t par, std::int32_t offset) {
  TTextPos p;
  p.Par = par;
  p.Offset = offset;
  return p;
}

// A paragraph with content besides its closing mark.
bool hasContent(const TDoc& doc, std::int32_t par) {
  const TPar* p = doc.GetPar(par);
  std::int32_t len = p->GetLength();
  if (len > 0) {
    // A mark counts in the length: a paragraph holding only its mark has length 1, drops to 0 and
    // is without content, while three letters and a mark leave 3.
    const std::uint8_t last = p->CharText().Data[len - 1];
    if (last == scParagraphMark || last == ctCellEnd || last == ctRowEnd) --len;
  }
  return len > 0;
}

// Compares whole paragraphs with both ends included; the offsets of the range play no part.
bool inRange(const TFragment& range, std::int32_t par) {
  return par >= range.StartPos.Par && par <= range.EndPos.Par;
}

// The target list and the combo box both take their order from here, so one option decides both.
// The result refers to a list owned by the document and is not a copy.
const TStringList& bookmarkList(const TDoc& doc) {
  return (Options.Internal.Flags & InternalBookmarksByName) ? doc.SortedBookmarkNames : doc.BookmarkNames;
}

// A page's first line of the text (Par -1: none).
TTextPos pageStart(TDoc& doc, std::int32_t page) {
  if (TLine* line = doc.Pages->Get<TPage>(page)->FindFirstLine(StoriesBody)) {
    // FirstChar may lie inside a paragraph that began on an earlier page, so the offset is not
    // simply 0. Line is kept as a hint for moveTo.
    TTextPos p = positionAt(line->Par->Index, line->FirstChar);
    p.Page = page;
    p.Line = line->Index;
    return p;
  }
  return positionAt(-1, 0);
}

}  // namespace

std::string GoToKindName(std::int32_t Kind) { return Kind >= 0 && Kind < GoToKindCount ? kindName(Kind) : ""; }

// The comparison is exact, case included; -1 tells the caller that no kind has this name.
std::int32_t GoToKindOfName(const std::string& Name) {
  for (std::int32_t k = 0; k < GoToKindCount; ++k)
    if (Name == kindName(k)) return k;
  return -1;
}

// Fills T from scratch for one kind. Current is the zero-based item the caret is at, or -1 when
// there is none; an unknown kind leaves the list empty. Kinds that break out of the switch get
// Current from lastAtOrBefore, while those that return have set it themselves or leave it at -1.
void CollectGoToTargets(TDoc& Doc, std::int32_t Kind, TGoToTargets& T) {
  T.Items.clear();
  T.Current = -1;
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  // A copy, so that the cases can change its offset or locate its page without touching the
  // document's caret.
  TTextPos caret = Doc.Caret;
  // The last item at or before the caret.
  auto lastAtOrBefore = [&] {
    // Searching from the end relies on the items being in document order: with items in paragraphs
    // 2, 5 and 9 and the caret in 6, the search stops at index 1. A caret before the first item
    // leaves Current at -1.
    for (std::int32_t i = T.Count() - 1; i >= 0; --i)
      if (T.Items[static_cast<std::size_t>(i)].Par >= 0 && CompareTextPos(T.Items[static_cast<std::size_t>(i)], caret) <= 0) {
        T.Current = i;
        return;
      }
  };
  switch (Kind) {
    case gkPage: {
      PaginateIfNeeded(Doc);
      // Each page gets an item, even one without body text, so that item 2 stays page 3. Such
      // items have Par -1, and both buttons step over them.
      for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) T.Items.push_back(pageStart(Doc, i));
      // Pagination has to come first, since the page of the caret read on the next line depends on
      // the layout.
      LocatePos(Doc, caret, false);
      if (T.Count() > 0) T.Current = std::clamp(caret.Page, 0, T.Count() - 1);
      return;
    }
    case gkSection:
      for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
        const TSection* s = Doc.Sections->Get<TSection>(i);
        if (inRange(range, s->FirstPar)) T.Items.push_back(positionAt(s->FirstPar, 0));
      }
      caret.Offset = 0;
      break;
    case gkParagraph:
      for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par; ++par)
        if (hasContent(Doc, par)) T.Items.push_back(positionAt(par, 0));
      caret.Offset = 0;
      break;
    case gkLine: {
      PaginateIfNeeded(Doc);
      for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) {
        // Lines are gathered page by page, which gives the items their order; the range test then
        // drops lines outside the main text and notes range.
        TPooledList lines(Doc.Pages->Get<TPage>(i)->CollectLines(StoriesBody));
        for (std::int32_t k = 0; k < lines->Count; ++k) {
          const TLine* line = lines->Get<TLine>(k);
          if (inRange(range, line->Par->Index)) T.Items.push_back(positionAt(line->Par->Index, line->FirstChar));
        }
      }
      break;
    }
    case gkBookmark: {
      Doc.UpdateFieldIndex();
      // Taken after UpdateFieldIndex, as the entries point to fields. Current stays -1 for
      // bookmarks: they are picked by name, not stepped through, and may be sorted out of document
      // order.
      const TStringList& names = bookmarkList(Doc);
      for (std::int32_t i = 0; i < names.Count; ++i)
        T.Items.push_back(static_cast<TField*>(names.GetObject(i))->Range.StartPos);
      return;
    }
    case gkFootnote:
    case gkEndnote: {
      TPooledList notes(AcquireList());
      CollectStoryNotes(Doc, *notes, Kind == gkFootnote ? StoryFootnotes : StoryEndnotes);
      for (std::int32_t i = 0; i < notes->Count; ++i) {
        const TField* note = notes->Get<TField>(i);
        T.Items.push_back(note->Range.StartPos);
        // Both ends count as inside the note's range. If the caret is in none of them, Current
        // stays -1.
        if (CompareTextPos(note->Range.StartPos, caret) <= 0 && CompareTextPos(caret, note->Range.EndPos) <= 0)
          T.Current = i;
      }
      return;
    }
    case gkTable:
      for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par; ++par) {
        if (!IsParInTable(Doc, par)) continue;
        TFragment table;
        GetTableRange(Doc, par, table);
        T.Items.push_back(positionAt(table.StartPos.Par, 0));
        // Jumps to the table's last paragraph so that a table is listed once: one over paragraphs
        // 4 to 9 gives an item at 4, and the loop goes on at 10. The max keeps the loop from
        // stepping backwards.
        par = std::max(par, table.EndPos.Par);
      }
      caret.Offset = 0;
      break;
    default: return;
  }
  lastAtOrBefore();
}

// Turns the entry's text into a zero-based index; false means it is no usable number, and Index is
// then left alone. Empty text means the next item, a signed number is relative to Current, and a
// plain number counts from 1. The result may lie past the end, or be -1 when Count is 0, so
// callers must check it before indexing.
bool GoToTargetIndex(const std::string& Entry, std::int32_t Current, std::int32_t Count, std::int32_t& Index) {
  std::string text = Entry;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  if (text.empty()) {
    Index = Current + 1;
    return true;
  }
  const char sign = text[0] == '+' || text[0] == '-' ? text[0] : 0;
  if (sign) text.erase(0, 1);
  // At most nine digits keeps std::stoi from overflowing, as 999999999 still fits. A lone sign, or
  // a space between sign and number, is refused here.
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const std::int32_t n = std::stoi(text);
  // Works in one-based numbers, then steps back. With Current 4 and Count 10, "-3" gives max(1, 2)
  // - 1 = 1, "+3" gives min(10, 8) - 1 = 7, and "+20" stops at 9.
  if (sign == '-') Index = std::max(1, Current - n + 1) - 1;
  else if (sign == '+') Index = std::min(Count, Current + n + 1) - 1;
  else if (n < 1) return false;
  else Index = n - 1;
  return true;
}

// ---- the window --------------------------------------------------------------------------

const TClassInfo& TGoToForm::StaticClass() {
  static const TClassInfo info{"TGoToForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TGoToForm::TGoToForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("KindLstBxClick", TNotifyEvent([this](TObject* s) { KindLstBxClick(s); }));
  RegisterMethod("EntryChange", TNotifyEvent([this](TObject* s) { EntryChange(s); }));
  RegisterMethod("SortByRadBtnClick", TNotifyEvent([this](TObject* s) { SortByRadBtnClick(s); }));
  RegisterMethod("PrevBtnClick", TNotifyEvent([this](TObject* s) { PrevBtnClick(s); }));
  RegisterMethod("GoToBtnClick", TNotifyEvent([this](TObject* s) { GoToBtnClick(s); }));
  RegisterMethod("CloseBtnClick", TNotifyEvent([this](TObject* s) { CloseBtnClick(s); }));
  RegisterMethod("FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); }));
  RegisterMethod("FormDeactivate", TNotifyEvent([this](TObject* s) { FormDeactivate(s); }));
}

// Looks up the controls by name once the base class has finished, then fills the kind list.
void TGoToForm::AfterLoad() {
  TFormEx::AfterLoad();
  KindLstBx = FindComponentAs<TListBox>("KindLstBx");
  EntryLbl = FindComponentAs<TLabel>("EntryLbl");
  Entry = FindComponentAs<TUpDownEdit>("Entry");
  BookmarkCmbBx = FindComponentAs<TComboBox>("BookmarkCmbBx");
  SortLbl = FindComponentAs<TLabel>("SortLbl");
  NameRadBtn = FindComponentAs<TRadioButton>("NameRadBtn");
  LocationRadBtn = FindComponentAs<TRadioButton>("LocationRadBtn");
  PrevBtn = FindComponentAs<TButton>("PrevBtn");
  GoBtn = FindComponentAs<TButton>("GoBtn");
  CloseBtn = FindComponentAs<TButton>("CloseBtn");
  // Filling the list and the entry may raise their events; the flag stops the handlers from
  // running SetupForm on a half-filled list.
  Refreshing = true;
  for (std::int32_t k = 0; k < GoToKindCount; ++k)
    KindLstBx->Items->AddObject(kindName(k), reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(k)));
  KindLstBx->WriteItemIndex(0);
  Entry->SetText("");
  Refreshing = false;
}

std::int32_t TGoToForm::Kind() {
  const std::int32_t row = KindLstBx->ReadItemIndex();
  if (row < 0) return gkPage;
  // The kind is stored as the row's object because rows shift when "Page" is removed, so a row
  // number alone does not tell the kind.
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(KindLstBx->Items->GetObject(row)));
}

// A kind that is not in the list, such as "Page" outside print layout, falls back to the first
// row.
void TGoToForm::SelectKind(std::int32_t K) {
  std::int32_t row = 0;
  for (std::int32_t i = 0; i < KindLstBx->Items->GetCount(); ++i)
    if (reinterpret_cast<std::intptr_t>(KindLstBx->Items->GetObject(i)) == K) row = i;
  Refreshing = true;
  KindLstBx->WriteItemIndex(row);
  Entry->SetText("");
  // Must be cleared before the call below, as SetupForm returns at once while the flag is set.
  Refreshing = false;
  SetupForm();
}

// Brings all controls in line with the document, the chosen kind and the entry. It is called after
// each move, click or text change and whenever the window is updated, so it must be cheap to
// repeat and must not disturb what the user has chosen.
void TGoToForm::SetupForm() {
  if (Refreshing) return;
  Refreshing = true;
  struct TDone {
    bool& Flag;
    // Clearing the flag in a destructor covers every way out; if it stayed set, the window would
    // ignore all further clicks and typing.
    ~TDone() { Flag = false; }
  } done{Refreshing};
  TDoc* doc = activeDoc();
  // 1. The "Page" row only in print layout.
  const std::int32_t kind = Kind();
  const bool pages = !doc || doc->ViewMode == vmPrintLayout;
  // Looking at row 0 is enough, as "Page" is inserted and deleted only there.
  const bool listed = reinterpret_cast<std::intptr_t>(KindLstBx->Items->GetObject(0)) == gkPage;
  if (pages && !listed) {
    KindLstBx->Items->Insert(0, kindName(gkPage));
    KindLstBx->Items->PutObject(0, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(gkPage)));
  } else if (!pages && listed) {
    KindLstBx->Items->Delete(0);
  }
  std::int32_t row = 0;
  for (std::int32_t i = 0; i < KindLstBx->Items->GetCount(); ++i)
    if (reinterpret_cast<std::intptr_t>(KindLstBx->Items->GetObject(i)) == kind) row = i;
  KindLstBx->WriteItemIndex(row);
  // Read again because the kind may have changed: if "Page" was selected and has just been
  // removed, the first remaining row is now selected.
  const std::int32_t k = Kind();
  // 2.
  EntryLbl->SetText(kindLabel(k));
  Targets = TGoToTargets{};
  if (doc) CollectGoToTargets(*doc, k, Targets);
  // Keeps the upper limit at 1 or more even when there are no targets.
  Entry->WriteMax(std::max(1, Targets.Count()));
  const bool bookmarks = k == gkBookmark;
  Entry->WriteVisible(!bookmarks);
  if (Entry->UpDown) Entry->UpDown->WriteVisible(!bookmarks);
  BookmarkCmbBx->WriteVisible(bookmarks);
  SortLbl->WriteVisible(bookmarks);
  NameRadBtn->WriteVisible(bookmarks);
  LocationRadBtn->WriteVisible(bookmarks);
  if (bookmarks) {
    // 3. The names, refilled only when they changed.
    std::vector<std::string> names;
    // Comes after CollectGoToTargets, which has updated the field index for this kind. Without a
    // document the list ends up empty.
    if (doc)
      for (std::int32_t i = 0; i < bookmarkList(*doc).Count; ++i) names.push_back(bookmarkList(*doc).Get(i));
    // Refilling selects the first name again, so doing it on each update would lose the user's
    // choice. Changing the sort order does count as a change when it moves a name.
    bool same = static_cast<std::int32_t>(names.size()) == BookmarkCmbBx->Items->GetCount();
    for (std::size_t i = 0; same && i < names.size(); ++i)
      same = BookmarkCmbBx->Items->Get(static_cast<std::int32_t>(i)) == names[i];
    if (!same) {
      BookmarkCmbBx->Items->Clear();
      for (const std::string& n : names) BookmarkCmbBx->Items->Add(n);
      if (!names.empty()) BookmarkCmbBx->SetItemIndex(0);
    }
    PrevBtn->WriteEnabled(false);
    GoBtn->SetText("&Go");
    GoBtn->WriteEnabled(!names.empty());
  } else {
    // 4.
    const bool empty = Entry->GetText().empty();
    // Stepping back needs an earlier item, so index 0 is not enough. Typed text switches it off,
    // since the entry then names the destination.
    PrevBtn->WriteEnabled(doc && Targets.Current >= 1 && empty);
    if (!empty) {
      const bool none = (k == gkFootnote || k == gkEndnote || k == gkTable) && Targets.Count() == 0;
      GoBtn->SetText(none ? "&Next" : "&Go");
      GoBtn->WriteEnabled(doc && !none);
    } else {
      GoBtn->SetText("&Next");
      // With 5 targets, Next is on up to Current 3 and off at 4. Before the first target Current
      // is -1, so one target is enough to turn it on.
      GoBtn->WriteEnabled(doc && Targets.Current < Targets.Count() - 1);
    }
  }
  // 5.
  const bool byName = (Options.Internal.Flags & InternalBookmarksByName) != 0;
  // Done while Refreshing is set, so that a click event raised by the change does not write the
  // option back.
  NameRadBtn->WriteChecked(byName);
  LocationRadBtn->WriteChecked(!byName);
}

void TGoToForm::KindLstBxClick(TObject*) {
  if (Refreshing) return;
  Refreshing = true;
  Entry->SetText("");
  Refreshing = false;
  SetupForm();
}

void TGoToForm::EntryChange(TObject*) {
  if (!Refreshing) SetupForm();
}

// The order is a program option rather than a state of this window. SetupForm then collects and
// lists the bookmarks in the new order.
void TGoToForm::SortByRadBtnClick(TObject* Sender) {
  if (Refreshing) return;
  if (Sender == NameRadBtn) Options.Internal.Flags |= InternalBookmarksByName;
  else Options.Internal.Flags &= ~InternalBookmarksByName;
  if (FrameworkHooks().UpdateUIIfDirty) FrameworkHooks().UpdateUIIfDirty();
  SetupForm();
}

void TGoToForm::moveTo(TDoc& Doc, const TTextPos& Pos) {
  // Holds back scrolling during the move, so that the view is scrolled once, by
  // ScrollCaretIntoView, after the flag is popped.
  Doc.PushFlag(mfNoScrollToCaret);
  MoveCaretTo(Doc, Pos.Par, Pos.Offset, PlaceCaretCollapse, Pos.Line ? Pos.Line : LastLineHint);
  Doc.PopFlag();
  ScrollCaretIntoView(Doc, ScrollOrdinary);
  // The caret has moved, so the current item and the button states have to be worked out again.
  SetupForm();
  if (Visible && Entry->Visible && Entry->CanFocus()) Entry->SetFocus();
  // This window keeps the focus: the caret's new place shows all the same.
  if (TMainForm* main = GetMainForm()) main->ShowInactiveCaret();
}

void TGoToForm::GoToBtnClick(TObject*) {
  TDoc* doc = activeDoc();
  if (!doc) return;
  const std::int32_t k = Kind();
  if (k == gkBookmark) {
    const std::int32_t i = BookmarkCmbBx->GetItemIndex();
    // Nothing is selected, for instance because the document has no bookmarks.
    if (i < 0) return;
    std::u16string name;
    Utf8ToWide(BookmarkCmbBx->Items->Get(i), name);
    GoToBookmark(*doc, name, true, nullptr);
    SetupForm();
    if (Visible && BookmarkCmbBx->CanFocus()) BookmarkCmbBx->SetFocus();
    return;
  }
  // The sign is no part of the number the entry checks.
  const std::string text = Entry->GetText();
  std::string digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.erase(0, 1);
  const bool relative = !digits.empty() && (digits[0] == '+' || digits[0] == '-');
  if (!digits.empty()) {
    if (relative) digits.erase(0, 1);
    // The entry can only check its own text, so the bare digits are put in for a moment and the
    // user's text is restored. The flag keeps EntryChange from reacting to either change.
    Refreshing = true;
    Entry->SetText(digits);
    // A relative number is a distance, not a target number, so the range of targets does not apply
    // to it: "+3" is checked as a plain 3 without limits.
    Entry->CheckRange = !relative;
    const bool valid = Entry->IsValid();
    Entry->SetText(text);
    Entry->CheckRange = true;
    Refreshing = false;
    if (!valid) {
      Entry->ReportInvalid();
      return;
    }
  }
  // The index must refer to the document as it is now, so the list from the last SetupForm is not
  // reused.
  CollectGoToTargets(*doc, k, Targets);
  std::int32_t index = 0;
  if (!GoToTargetIndex(text, Targets.Current, Targets.Count(), index)) {
    Entry->ReportInvalid();
    return;
  }
  TTextPos target;
  if (k == gkPage) {
    // The first page from there that holds lines of the text.
    std::int32_t p = std::max(0, index);
    while (p < Targets.Count() && Targets.Items[static_cast<std::size_t>(p)].Par < 0) ++p;
    if (p >= Targets.Count()) return;
    target = Targets.Items[static_cast<std::size_t>(p)];
  } else if (k == gkParagraph && index >= Targets.Count()) {
    TFragment range;
    GetMainAndNotesRange(*doc, range);
    // Going on from the last paragraph with content leads to the end of the range: with 3 items
    // and Current 2, an empty entry gives index 3. This also works when no paragraph has content.
    target = range.EndPos;
  } else {
    if (Targets.Count() == 0) return;
    // For the other kinds an index past the end means the last target. The check above matters, as
    // clamp needs an upper bound that is not below 0.
    target = Targets.Items[static_cast<std::size_t>(std::clamp(index, 0, Targets.Count() - 1))];
  }
  moveTo(*doc, target);
}

// Goes one target back from the caret and ignores the entry's text. Without a current item there
// is nothing to step back from.
void TGoToForm::PrevBtnClick(TObject*) {
  TDoc* doc = activeDoc();
  if (!doc) return;
  const std::int32_t k = Kind();
  CollectGoToTargets(*doc, k, Targets);
  if (Targets.Current < 0) return;
  // With content in paragraphs 2 and 5 and the caret in an empty paragraph 7, the current item is
  // 5. Taking one off would lead to 2, so the paragraph case below undoes it.
  std::int32_t index = Targets.Current - 1;
  // A paragraph without content before the caret: the current item is the one before it already.
  if (k == gkParagraph && Targets.Items[static_cast<std::size_t>(Targets.Current)].Par != doc->Caret.Par)
    index = Targets.Current;
  // Pages without body text have no position to move to; if none before the caret has one, index
  // ends at -1 and the caret stays.
  if (k == gkPage)
    while (index >= 0 && Targets.Items[static_cast<std::size_t>(index)].Par < 0) --index;
  if (index < 0) return;
  moveTo(*doc, Targets.Items[static_cast<std::size_t>(index)]);
}

void TGoToForm::CloseBtnClick(TObject*) {
  if (TMainForm* main = GetMainForm()) main->HideInactiveCaret();
  Close();
}

void TGoToForm::FormActivate(TObject*) {
  SetupForm();
  if (TMainForm* main = GetMainForm()) main->ShowInactiveCaret();
}

void TGoToForm::FormDeactivate(TObject*) {
  if (TMainForm* main = GetMainForm()) main->HideInactiveCaret();
}

// ---- the one window ------------------------------------------------------------------------

void ShowGoToWindow() {
  TDoc* doc = activeDoc();
  // Executed before the window is set up, so that the targets are collected with the caret back
  // out of the header or footer.
  if (doc && doc->EditedHeaderFooter) CommandManager().Execute(CmdHeaderFooter);
  if (!GoToForm) {
    // Created on first use with no owner, so it lives until FreeGoToForm is called; closing or
    // hiding is handled by reusing the same object.
    GoToForm = CreateForm<TGoToForm>(nullptr);
    if (FrameworkHooks().PlaceFormAtBottom) FrameworkHooks().PlaceFormAtBottom(GoToForm, 1);
  }
  // Runs before the focus is chosen, because it may change the kind and decides whether the entry
  // or the bookmark box is visible.
  GoToForm->SetupForm();
  GoToForm->Show();
  GoToForm->BringToFront();
  TWinControl* focus = GoToForm->Kind() == gkBookmark ? static_cast<TWinControl*>(GoToForm->BookmarkCmbBx)
                                                       : static_cast<TWinControl*>(GoToForm->Entry);
  if (focus->CanFocus()) focus->SetFocus();
}

void FreeGoToForm() {
  if (TGoToForm* f = GoToForm) {
    // Cleared before the object goes, so that code run during destruction finds no window instead
    // of a dying one.
    GoToForm = nullptr;
    f->Free();
  }
}

// Does nothing for a hidden window, which saves collecting targets nobody sees; ShowGoToWindow and
// FormActivate refresh it later. While toolbars are being customized the window is hidden.
void UpdateGoToWindow() {
  if (!GoToForm || !GoToForm->Visible) return;
  if (FrameworkHooks().ToolbarCustomizing && FrameworkHooks().ToolbarCustomizing()) {
    GoToForm->Hide();
    return;
  }
  GoToForm->SetupForm();
}

void InstallGoToWindowServices() {
  // The lambda reads GoToForm at each call, so it gives null before the window is created and
  // after it is freed.
  RegisterFloatingToolWindow("GoTo", [] { return static_cast<TForm*>(GoToForm); });
  TCommandRunners& r = CommandRunners();
  r.ShowGoToWindow = ShowGoToWindow;
  r.SelectGoToKind = [](std::int32_t Kind, const std::string& Name) {
    ShowGoToWindow();
    // A name, when given, takes precedence over the number. An unknown name gives -1, which the
    // next line turns into the page kind.
    const std::int32_t named = Name.empty() ? Kind : GoToKindOfName(Name);
    if (GoToForm) GoToForm->SelectKind(named < 0 ? gkPage : named);
  };
}
