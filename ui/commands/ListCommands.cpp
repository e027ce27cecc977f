// The list rows of the paragraph commands: bullets, numbering and outline
// lists from the List Gallery, the list dialog, the commands of the Control
// Board's Lists page, list levels, new and resumed numbering, bullet symbols
// and pictures, and selecting a list. Lists whose format a style controls
// are changed only through that style: the commands ask whether to edit the
// style's list format instead.
//
// The list operations take (fragments, nil range, list) for applying a list
// (a list of the document, or a new definition that the command added to
// it), a manual list and a list template; (fragments, nil range) for
// removing lists; (list) for deleting a list; (fragments, nil range, the
// byte 0 smaller / 1 larger) for the symbol size; and (list, new definition
// owned by the step) for replacing a definition.
#include <algorithm>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableStructure.h"
#include "operations/FormattingSteps.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ParagraphCommandFrame.h"

namespace {

// The command manager's flag: the command runs from a toolbar gallery.
constexpr std::uint32_t cmfFromToolbarGallery = 0x200;
// Sound event of "Bullets".
constexpr int soundBullets = 4100;
constexpr std::int32_t noLevel = -1;

constexpr const char* styleControlledListText =
    "The list format of the selected paragraphs is style-controlled. Direct formatting cannot be used to override "
    "style-controlled list formatting.\r\rIf you want to change the list formatting characteristics of the selected "
    "paragraphs, please open the \"Format | Style...\" dialog, select the associated \"%s\" style, click \"Modify > "
    "List\", and adjust the list formatting characteristics of this style to your liking.\r\rWould you like to adjust "
    "the list formatting characteristics of the \"%s\" style right now?";
constexpr const char* directListCommandText =
    "The \"%s\" command formats lists directly. Accordingly, it cannot be used on the selected bullets/numbers "
    "because these are style-controlled. In Quillora, direct list formatting cannot be used to override the list "
    "formatting characteristics of a style.\r\rIf you want to change the list formatting characteristics of the "
    "selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"%s\" style, click "
    "\"Modify > List\", and adjust the list formatting characteristics of this style to your liking.\r\rWould you "
    "like to adjust the list formatting characteristics of the \"%s\" style right now?";
constexpr const char* styleControlledIncludeText =
    "Sorry but you cannot include the document selection in a style-controlled list.";

// Fills the "%s" marks of Format in order.
std::string fill(std::string Format, const std::vector<std::string>& Values) {
  std::size_t from = 0;
  for (const std::string& v : Values) {
    const std::size_t at = Format.find("%s", from);
    if (at == std::string::npos) break;
    Format.replace(at, 2, v);
    from = at + v.size();
  }
  return Format;
}

bool inList(std::int32_t Id) { return Id != 0 && Id != FormatUnset; }

TAutoList* listOf(const TDoc& Doc, std::int32_t Id) { return inList(Id) ? Doc.Refs.GetAs<TAutoList>(Id) : nullptr; }

TAutoList* currentList(const TDoc& Doc) { return listOf(Doc, Doc.CurrentParFormat.List); }

std::int32_t currentLevel(const TDoc& Doc) { return Doc.CurrentParFormat.ListLevel; }

// The style that controls List: the current paragraph's style when it uses
// the list, else the first style that does; -1 when none.
std::int32_t styleOfList(const TDoc& Doc, const TAutoList& List) {
  if (!Doc.Styles) return -1;
  const std::int32_t id = Doc.Refs.IdOf(&List);
  const TStyle* own = Doc.Styles->GetStyle(Doc.CurrentParFormat.StyleIndex);
  if (own && own->ParFormat.List == id) return Doc.CurrentParFormat.StyleIndex;
  for (std::int32_t i = 0; i < Doc.Styles->Count(); ++i)
    if (Doc.Styles->GetStyle(i)->ParFormat.List == id) return i;
  return -1;
}

bool listUsedByStyle(const TDoc& Doc, const TAutoList& List) { return styleOfList(Doc, List) >= 0; }

// Asks whether to edit the list format of Style instead; Yes opens it.
void offerStyleListFormat(TDoc& Doc, const std::string& Text, std::int32_t Style) {
  if (ShowMessageBox(Text, mkConfirmation, mbYesNo) != mrYes) return;
  if (CommandRunners().EditStyleListFormat) CommandRunners().EditStyleListFormat(Doc, Style);
}

// Direct list formatting is allowed unless the current paragraph's style
// refers to a list; then the user may edit that style's list format instead.
bool allowDirectListFormatting(TDoc& Doc) {
  const std::int32_t index = Doc.CurrentParFormat.StyleIndex;
  const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(index) : nullptr;
  if (!style || !style->HasList()) return true;
  offerStyleListFormat(Doc, fill(styleControlledListText, {style->Name, style->Name}), index);
  return false;
}

// The commands that format the current list directly refuse a list that a
// style controls.
bool allowDirectListCommand(TParagraphFrame& F) {
  const TAutoList* list = currentList(F.Doc);
  if (!list) return true;
  const std::int32_t index = styleOfList(F.Doc, *list);
  if (index < 0) return true;
  const std::string& style = F.Doc.Styles->GetStyle(index)->Name;
  offerStyleListFormat(F.Doc, fill(directListCommandText, {CommandTexts().Name(F.Id), style, style}), index);
  return false;
}

std::int32_t newListId(const TDoc& Doc) {
  std::int32_t id = 1;
  for (std::int32_t i = 0; i < Doc.Lists->Count; ++i) id = std::max(id, Doc.Lists->Get<TAutoList>(i)->ListId + 1);
  return id;
}

// A copy of Definition for the document, not yet in its lists: applying it
// (okApplyList) adds it as a step of the operation, so that undo takes it out.
TAutoList* newListCopy(TDoc& Doc, const TAutoList& Definition) {
  auto* list = new TAutoList();
  list->AssignToDoc(Definition, Doc);
  list->ListId = newListId(Doc);
  return list;
}

// A copy of Definition in the document's lists.
TAutoList* addListCopy(TDoc& Doc, const TAutoList& Definition) {
  TAutoList* list = newListCopy(Doc, Definition);
  Doc.Lists->Add(list);
  Doc.Refs.Add(list);
  return list;
}

// A list equal to Definition that a paragraph near the fragments uses:
// backwards from them to the start of their story, then forwards to its end.
TAutoList* findMatchingListNearby(const TDoc& Doc, const TCompoundFragment& Fragments, const TAutoList& Definition) {
  TFragment bounds;
  Fragments.GetBounds(bounds);
  const std::int32_t story = Doc.GetStoryOfPar(bounds.StartPos.Par);
  auto match = [&](std::int32_t Par) -> TAutoList* {
    TAutoList* list = listOf(Doc, Doc.GetPar(Par)->ParFormat().List);
    return list && ListLevelsEqual(*list, Definition, 0) ? list : nullptr;
  };
  for (std::int32_t par = bounds.StartPos.Par; par >= Doc.GetStoryFirstPar(story); --par)
    if (TAutoList* list = match(par)) return list;
  for (std::int32_t par = bounds.EndPos.Par + 1; par <= Doc.GetStoryLastPar(story); ++par)
    if (TAutoList* list = match(par)) return list;
  return nullptr;
}

void applyList(TParagraphFrame& F, TAutoList* List) {
  F.Doc.PerformOperation(okApplyList, {List});
}

// Applies Definition: an equal list nearby is reused, else a copy joins the
// document's lists.
void applyDefinition(TParagraphFrame& F, const TAutoList& Definition) {
  TAutoList* list = findMatchingListNearby(F.Doc, *F.Fragments, Definition);
  applyList(F, list ? list : newListCopy(F.Doc, Definition));
}

void removeList(TParagraphFrame& F) { F.Doc.PerformOperation(okRemoveList, {}); }

void replaceDefinition(TDoc& Doc, TAutoList& List, const TAutoList& Definition) {
  auto* copy = new TAutoList();
  copy->AssignToDoc(Definition, Doc);
  Doc.PerformOperation(okReplaceList, {copy, &List});
}

// 9320-9322: the chosen gallery entry on paragraphs that are not already in
// such a list; otherwise the list goes.
void galleryList(TParagraphFrame& F) {
  if (!allowDirectListFormatting(F.Doc)) return;
  const std::int32_t kind = F.Id - 9320;
  const TAutoList* entry = CommandRunners().GalleryList(kind);
  const TParFormat& c = F.Doc.CurrentParFormat;
  const TAutoList* list = currentList(F.Doc);
  bool apply = false;
  if (entry) {
    if (F.Manager.HasFlag(cmfFromToolbarGallery)) {
      apply = true;
    } else if (c.List != FormatUnset) {
      const bool levelSet = c.ListLevel != FormatUnset;
      if (!list) {
        apply = true;
      } else if (kind == 0) {
        apply = levelSet && !list->IsBulletLevel(c.ListLevel);
      } else if (kind == 1) {
        apply = levelSet && !IsNumberedListLevel(*list, c.ListLevel);
      } else {
        apply = list->SingleLevel != 0;
      }
    }
  }
  if (apply) {
    applyDefinition(F, *entry);
  } else {
    removeList(F);
  }
  if (kind == 0) PlayCommandSound(soundBullets);
}

// 9315: the list dialog on a copy of the current list.
void listDialog(TParagraphFrame& F) {
  TAutoList* list = currentList(F.Doc);
  TAutoList copy;
  if (list) copy.AssignLevels(*list);
  std::int32_t level = currentLevel(F.Doc);
  bool whole = false;
  if (!CommandRunners().ListDialog(copy, level, F.Doc, "List", whole, 0)) return;
  if (level == noLevel) return removeList(F);
  if (list && ListLevelsEqual(copy, *list, 0)) return;
  if (list && whole) return replaceDefinition(F.Doc, *list, copy);
  applyDefinition(F, copy);
}

std::int32_t listsPageKind(const TAutoList* Highlighted) {
  const std::int32_t shown = Options.View.LstMan_ShowLists;
  if (shown != 3) return shown;
  return Highlighted ? Highlighted->GetListKind() : 0;
}

std::int32_t listsPageMode() { return Options.View.LstMan_ShowLists == 3 ? 1 : 5; }

TAutoList* highlightedList() {
  const auto& r = CommandRunners();
  return r.HighlightedList ? r.HighlightedList() : nullptr;
}

void focusDocument() {
  if (CommandRunners().FocusDocumentWindow) CommandRunners().FocusDocumentWindow();
}

bool parSelected(const TCompoundFragment& Fragments, std::int32_t Par) {
  for (std::int32_t i = 0; i < Fragments.GetCount(); ++i) {
    const TFragment& f = *Fragments.GetItem(i);
    if (Par >= f.StartPos.Par && Par <= f.EndPos.Par) return true;
  }
  return false;
}

// Every paragraph of List (at Level, unless noLevel) lies in the selection.
bool isWholeListSelected(const TDoc& Doc, const TCompoundFragment& Fragments, const TAutoList& List,
                         std::int32_t Level) {
  const std::int32_t id = Doc.Refs.IdOf(&List);
  bool any = false;
  for (std::int32_t par = 0; par < Doc.GetParCount(); ++par) {
    const TParFormat& f = Doc.GetPar(par)->ParFormat();
    if (f.List != id || (Level != noLevel && f.ListLevel != Level)) continue;
    if (!parSelected(Fragments, par)) return false;
    any = true;
  }
  return any;
}

bool selectionInOnePar(const TDoc& Doc) {
  TFragment bounds;
  Doc.Selection->GetBounds(bounds);
  return !HasSelection(Doc) || bounds.StartPos.Par == bounds.EndPos.Par;
}

// The paragraphs of list Id in the caret's story from From on, as one
// fragment each.
TCompoundFragment* listParagraphs(const TDoc& Doc, std::int32_t Id, std::int32_t From, std::int32_t Level) {
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
  TCompoundFragment* result = AllocCompoundFragment();
  bool first = true;
  for (std::int32_t par = From; par <= Doc.GetStoryLastPar(story); ++par) {
    const TParFormat& f = Doc.GetPar(par)->ParFormat();
    if (f.List != Id || (Level != noLevel && f.ListLevel != Level)) continue;
    std::int32_t length = Doc.GetPar(par)->GetLength();
    // A cell's paragraph up to its cell end.
    if (IsCellEndPar(Doc, par)) --length;
    TFragment fragment;
    MakeFragment(par, 0, par, length, fragment);
    if (first) {
      *result->GetItem(0) = fragment;
      first = false;
    } else {
      result->Insert(result->GetCount(), fragment);
    }
  }
  return result;
}

void setListOf(TParagraphFrame& F, const TCompoundFragment& Paragraphs, std::int32_t Id) {
  TParFormat format = UnsetParFormat;
  format.List = Id;
  F.Doc.PerformOperation(okParFormat, {const_cast<TCompoundFragment*>(&Paragraphs), nullptr, &format});
}

// 9350: the list starts again at the caret's paragraph, as a copy of itself.
void startNewList(TParagraphFrame& F) {
  TAutoList* list = currentList(F.Doc);
  if (!list || !selectionInOnePar(F.Doc)) return;
  TCompoundFragment* pars = listParagraphs(F.Doc, F.Doc.CurrentParFormat.List, F.Doc.Caret.Par, noLevel);
  setListOf(F, *pars, F.Doc.Refs.IdOf(addListCopy(F.Doc, *list)));
  ReleaseCompoundFragment(pars);
}

// The list of the nearest earlier paragraph of the caret's story that has
// another list numbered in the same styles as List.
TAutoList* previousListToResume(const TDoc& Doc, const TAutoList& List) {
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
  const std::int32_t own = Doc.Refs.IdOf(&List);
  for (std::int32_t par = Doc.Caret.Par - 1; par >= Doc.GetStoryFirstPar(story); --par) {
    const std::int32_t id = Doc.GetPar(par)->ParFormat().List;
    if (id == own) continue;
    TAutoList* other = listOf(Doc, id);
    if (other && ListLevelsEqual(*other, List, lleStylesOnly)) return other;
  }
  return nullptr;
}

bool hasEarlierParInList(const TDoc& Doc, const TAutoList& List) {
  const std::int32_t story = Doc.GetStoryOfPar(Doc.Caret.Par);
  const std::int32_t own = Doc.Refs.IdOf(&List);
  for (std::int32_t par = Doc.Caret.Par - 1; par >= Doc.GetStoryFirstPar(story); --par)
    if (Doc.GetPar(par)->ParFormat().List == own) return true;
  return false;
}

// 9351: the whole list of the story continues the earlier one.
void resumePreviousList(TParagraphFrame& F) {
  TAutoList* list = currentList(F.Doc);
  if (!list || !selectionInOnePar(F.Doc)) return;
  TAutoList* previous = previousListToResume(F.Doc, *list);
  if (!previous) return;
  const std::int32_t story = F.Doc.GetStoryOfPar(F.Doc.Caret.Par);
  TCompoundFragment* pars =
      listParagraphs(F.Doc, F.Doc.CurrentParFormat.List, F.Doc.GetStoryFirstPar(story), noLevel);
  setListOf(F, *pars, F.Doc.Refs.IdOf(previous));
  ReleaseCompoundFragment(pars);
}

// 9530, 9531: a bullet symbol or picture for the current level.
void chooseBullet(TParagraphFrame& F) {
  if (!allowDirectListCommand(F)) return;
  TAutoList* list = currentList(F.Doc);
  if (!list) return;
  TAutoList copy;
  copy.AssignLevels(*list);
  const std::int32_t level = list->SingleLevel ? 0 : currentLevel(F.Doc);
  if (level < 0 || level >= ListLevelCount) return;
  TListLevel& def = copy.LevelDefs[static_cast<std::size_t>(level)];
  const bool chosen =
      F.Id == 9530 ? CommandRunners().ChooseBulletSymbol(def) : CommandRunners().ChooseBulletPicture(def, F.Doc);
  if (!chosen) return;
  if (isWholeListSelected(F.Doc, *F.Fragments, *list, list->SingleLevel ? noLevel : level)) {
    replaceDefinition(F.Doc, *list, copy);
  } else {
    applyList(F, newListCopy(F.Doc, copy));
  }
}

// 9562-9565: every paragraph of the current list (or of its current level)
// in the caret's story becomes the selection.
void selectList(TParagraphFrame& F, bool LevelOnly) {
  TDoc& doc = F.Doc;
  const std::int32_t story = doc.GetStoryOfPar(doc.Caret.Par);
  TCompoundFragment* pars = listParagraphs(doc, doc.CurrentParFormat.List, doc.GetStoryFirstPar(story),
                                           LevelOnly ? currentLevel(doc) : noLevel);
  JoinTouchingFragments(doc, *pars);
  doc.Selection->Assign(*pars);
  doc.RememberedSelection->Clear();
  ReleaseCompoundFragment(pars);
  UpdateCurrentFormat(doc);
  RepaintFragments(doc, *doc.Selection);
  InvalidateInterface();
}

// 9532: a hidden document holding the level's picture bullet and a paragraph
// end is the target of "Copy" over all of it; it is popped and freed on every
// way out.
void sendBulletPicture(TParagraphFrame& F) {
  const TAutoList* list = currentList(F.Doc);
  const TListLevel* level = list ? list->GetLevel(currentLevel(F.Doc)) : nullptr;
  auto* picture = level ? F.Doc.Refs.GetAs<TDocObject>(level->PictureBullet) : nullptr;
  if (!picture) return;
  TDoc hidden(true);
  hidden.InitNewDocument();
  TMemory content;
  AppendContentRecord(content, ccPicture, hidden.Refs.IdOf(CopyObject(hidden, *picture)));
  AppendContentRecord(content, ccSpecialChar, scParagraphMark);
  std::int32_t parCount = 1;
  std::uint16_t flags = 0;
  hidden.PerformOperation(okInputContent, {&content, &parCount, &flags});
  SelectAll(hidden);
  struct TTargetGuard {
    TCommandManager& M;
    ~TTargetGuard() { M.PopTargetDoc(); }
  };
  F.Manager.PushTargetDoc(&hidden);
  const TTargetGuard guard{F.Manager};
  F.Manager.Execute(cmCopy);
}

// A promote (true) or demote of a selected list paragraph is possible.
bool canShiftLevel(const TDoc& Doc, bool Promote) {
  if (Doc.Lists->Count == 0) return false;
  TCompoundFragment* fragments = GetSelectionOrCaretPar(Doc);
  bool found = false;
  for (std::int32_t i = 0; i < fragments->GetCount() && !found; ++i) {
    const TFragment& f = *fragments->GetItem(i);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && !found; ++par) {
      const TParFormat& pf = Doc.GetPar(par)->ParFormat();
      if (!inList(pf.List)) continue;
      const std::int32_t level = pf.ListLevel == FormatUnset ? 0 : pf.ListLevel;
      found = Promote ? level > 0 : level < ListLevelCount - 1;
    }
  }
  ReleaseCompoundFragment(fragments);
  return found;
}

bool needCurrentList(TCommandManager& M, const TDoc& Doc) {
  if (currentList(Doc)) return true;
  M.SetDisabledReason(ReasonNoAutomaticList);
  return false;
}

bool needHighlightedList(TCommandManager& M) {
  if (!RunnerReady(M, CommandRunners().HighlightedList)) return false;
  if (highlightedList()) return true;
  M.SetDisabledReason(ReasonNoListHighlighted);
  return false;
}

bool hasNumberedLevel(const TAutoList& List) {
  for (std::int32_t level = 0; level < List.UsedLevelCount(); ++level)
    if (IsNumberedListLevel(List, level)) return true;
  return false;
}

// 9350 and 9351 need a current numbered list that no style controls.
bool numberingEnabled(TCommandManager& M, const TDoc& Doc, TCommandId Id) {
  if (!needCurrentList(M, Doc)) return false;
  const TAutoList& list = *currentList(Doc);
  if (listUsedByStyle(Doc, list)) {
    M.SetDisabledReason(ReasonStyleControlledList);
    return false;
  }
  const bool possible = hasNumberedLevel(list) &&
                        (Id == 9350 ? hasEarlierParInList(Doc, list) : previousListToResume(Doc, list) != nullptr);
  if (possible) return true;
  M.SetDisabledReason(Id == 9350 ? ReasonListBeginning : ReasonNoListToResume);
  return false;
}

bool shiftEnabled(TCommandManager& M, const TDoc& Doc, bool Promote) {
  if (!canShiftLevel(Doc, Promote)) {
    M.SetDisabledReason(Promote ? ReasonNothingToPromote : ReasonNothingToDemote);
    return false;
  }
  // A style-controlled list moves between the styles of its levels.
  if (const TAutoList* list = currentList(Doc)) {
    const std::int32_t style = styleOfList(Doc, *list);
    const std::int32_t level = currentLevel(Doc) == FormatUnset ? 0 : currentLevel(Doc);
    if (style >= 0 &&
        Doc.Styles->FindStyleForListLevel(Doc.Refs.IdOf(list), level + (Promote ? -1 : 1)) < 0) {
      M.SetDisabledReason(ReasonNoStyleForLevel);
      return false;
    }
  }
  return OperationReady(M, okParFormatStep);
}

bool bulletLevelEnabled(TCommandManager& M, const TDoc& Doc) {
  const TAutoList* list = currentList(Doc);
  const std::int32_t level = currentLevel(Doc);
  if (list && level != FormatUnset && list->IsBulletLevel(level)) return true;
  M.SetDisabledReason(ReasonNoBulletedList);
  return false;
}

bool hasPictureBullet(const TDoc& Doc) {
  const TAutoList* list = currentList(Doc);
  const TListLevel* level = list->GetLevel(currentLevel(Doc));
  return level && level->PictureBullet != 0;
}

}  // namespace

bool AllowDirectListFormatting(TDoc& Doc) { return allowDirectListFormatting(Doc); }

bool IsListCommand(TCommandId Id) {
  return Id == 9315 || (Id >= 9320 && Id <= 9322) || (Id >= 9330 && Id <= 9335) || (Id >= 9340 && Id <= 9343) ||
         Id == 9350 || Id == 9351 || (Id >= 9370 && Id <= 9373) || Id == 9380 || Id == 9381 ||
         (Id >= 9530 && Id <= 9532) || Id == 9535 || Id == 9536 || (Id >= 9560 && Id <= 9565);
}

void RunListCommand(TParagraphFrame& F) {
  TDoc& doc = F.Doc;
  const TCommandRunners& r = CommandRunners();
  F.Tail = false;
  switch (F.Id) {
    case 9315:
      if (allowDirectListFormatting(doc)) listDialog(F);
      return;
    case 9320: case 9321: case 9322: return galleryList(F);
    case 9330: r.SelectHighlightedList(); return;
    case 9331: {
      if (!allowDirectListFormatting(doc)) return;
      TAutoList* list = highlightedList();
      if (!list) return;
      if (listUsedByStyle(doc, *list)) {
        ShowInformation(styleControlledIncludeText);
      } else {
        applyList(F, list);
      }
      focusDocument();
      return;
    }
    case 9332: {
      if (!allowDirectListFormatting(doc)) return;
      const TAutoList* entry = r.GalleryList(listsPageKind(highlightedList()));
      TAutoList copy;
      if (entry) copy.AssignLevels(*entry);
      std::int32_t level = 0;
      bool whole = false;
      if (!r.ListDialog(copy, level, doc, "New List Format", whole, listsPageMode()) || level == noLevel) return;
      applyList(F, newListCopy(doc, copy));
      return;
    }
    case 9333: {
      if (!allowDirectListFormatting(doc)) return;
      if (TAutoList* list = highlightedList()) doc.PerformOperation(okApplyListTemplate, {list});
      focusDocument();
      return;
    }
    case 9334: {
      TAutoList* list = highlightedList();
      if (!list) return;
      TAutoList copy;
      copy.AssignLevels(*list);
      std::int32_t level = 0;
      bool whole = true;
      if (r.ListDialog(copy, level, doc, "Edit List Format", whole, listsPageMode()) && level != noLevel)
        replaceDefinition(doc, *list, copy);
      return;
    }
    case 9335:
      if (TAutoList* list = highlightedList()) doc.PerformOperation(okDeleteList, {list});
      focusDocument();
      return;
    case 9340: case 9341: case 9342: case 9343: {
      std::uint8_t mode = F.Id == 9340 || F.Id == 9342 ? spfPromote : spfDemote;
      std::int32_t amount = 0;
      doc.PerformOperation(okParFormatStep, {F.Fragments, nullptr, &mode, &amount});
      return;
    }
    case 9350: return startNewList(F);
    case 9351: return resumePreviousList(F);
    case 9370: case 9371: case 9372: case 9373: {
      if (!allowDirectListCommand(F)) return;
      std::uint8_t larger = F.Id & 1;
      doc.PerformOperation(okListLevel, {&larger});
      return;
    }
    case 9380: case 9381: doc.PerformOperation(okManualList, {currentList(doc)}); return;
    case 9530: case 9531: return chooseBullet(F);
    case 9532: return sendBulletPicture(F);
    case 9535: case 9536:
      if (allowDirectListCommand(F)) removeList(F);
      return;
    case 9560: case 9561:
      if (allowDirectListCommand(F)) listDialog(F);
      return;
    case 9562: case 9563: return selectList(F, false);
    case 9564: case 9565: return selectList(F, true);
    default: return;
  }
}

bool IsListCommandEnabled(TCommandManager& M, TDoc& Doc, TCommandId Id) {
  const TCommandRunners& r = CommandRunners();
  switch (Id) {
    case 9315:
      return NotWithBrush(M) && RunnerReady(M, r.ListDialog) && OperationReady(M, okApplyList) &&
             OperationReady(M, okRemoveList);
    case 9320: case 9321: case 9322:
      return NotWithBrush(M) && RunnerReady(M, r.GalleryList) && OperationReady(M, okApplyList) &&
             OperationReady(M, okRemoveList);
    case 9330: return needHighlightedList(M) && RunnerReady(M, r.SelectHighlightedList);
    case 9331:
      if (!needHighlightedList(M)) return false;
      if (currentList(Doc) == highlightedList()) {
        M.SetDisabledReason(ReasonAlreadyInList);
        return false;
      }
      return OperationReady(M, okApplyList);
    case 9332:
      return RunnerReady(M, r.HighlightedList) && RunnerReady(M, r.ListDialog) && RunnerReady(M, r.GalleryList) &&
             OperationReady(M, okApplyList);
    case 9333: {
      if (!needHighlightedList(M)) return false;
      TCompoundFragment* fragments = GetSelectionOrCaretPar(Doc);
      const bool whole = isWholeListSelected(Doc, *fragments, *highlightedList(), noLevel);
      ReleaseCompoundFragment(fragments);
      if (whole) {
        M.SetDisabledReason(ReasonWholeListSelected);
        return false;
      }
      return OperationReady(M, okApplyListTemplate);
    }
    case 9334: return needHighlightedList(M) && RunnerReady(M, r.ListDialog) && OperationReady(M, okReplaceList);
    case 9335: return needHighlightedList(M) && OperationReady(M, okDeleteList);
    case 9340: case 9342: return shiftEnabled(M, Doc, true);
    case 9341: case 9343: return shiftEnabled(M, Doc, false);
    case 9350: case 9351: return numberingEnabled(M, Doc, Id) && OperationReady(M, okParFormat);
    case 9370: case 9371: case 9372: case 9373: return needCurrentList(M, Doc) && OperationReady(M, okListLevel);
    case 9380: case 9381: return needCurrentList(M, Doc) && OperationReady(M, okManualList);
    case 9530: return bulletLevelEnabled(M, Doc) && RunnerReady(M, r.ChooseBulletSymbol) && OperationReady(M, okApplyList);
    case 9531: return bulletLevelEnabled(M, Doc) && RunnerReady(M, r.ChooseBulletPicture) && OperationReady(M, okApplyList);
    case 9532:
      if (!bulletLevelEnabled(M, Doc)) return false;
      if (!hasPictureBullet(Doc)) {
        M.SetDisabledReason(ReasonNoPictureBullet);
        return false;
      }
      if (!OperationReady(M, okInputContent)) return false;
      if (M.IsPlugged(cmCopy)) return true;
      SetNotAvailable(M);
      return false;
    case 9535: case 9536: return needCurrentList(M, Doc) && OperationReady(M, okRemoveList);
    case 9560: case 9561:
      return needCurrentList(M, Doc) && RunnerReady(M, r.ListDialog) && OperationReady(M, okApplyList);
    case 9562: case 9563: return needCurrentList(M, Doc);
    case 9564: case 9565:
      if (!needCurrentList(M, Doc)) return false;
      if (currentLevel(Doc) != FormatUnset) return true;
      M.SetDisabledReason(ReasonListLevelsDiffer);
      return false;
    default: return true;
  }
}
