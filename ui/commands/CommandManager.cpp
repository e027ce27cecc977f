// The command manager: the steps around every command, the nesting of
// enabled tests with their reasons, the check-state table and the
// target-document stack.
#include "ui/commands/CommandManager.h"

#include <algorithm>
#include <cstdio>

#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "files/SaveDriver.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/framework/controls/Messages.h"

// Decides whether a command may run, runs it through the handler plugged in for its id, and works
// out its check mark. Execute and ExecuteWithParam share one path: common steps, IsEnabled,
// handler lookup, activity record. Enabled tests may nest; each level has its own reason slot, and
// the text shown to the user comes from slot 0. A check mark comes from the plugged-in check if
// there is one, else from the formats, else from shell and document states. The document asked
// about is the pushed target, or the active one when none is pushed.
TCommandHooks& CommandHooks() {
  static TCommandHooks hooks;
  return hooks;
}

// Built on the first call; the constructor then replaces the shared flag word, which reads 0 until
// that moment.
TCommandManager& CommandManager() {
  static TCommandManager manager;
  return manager;
}

// The ids are in no sorted order, so the lookup below is linear. The array size must match the
// entries: a spare slot would hold 0 and make NoCommand a Format Brush command.
const std::array<TCommandId, 43> FormatBrushCommands = {
    702,   9000,  9080,  9081,  9082,  9083,  9180,  9200,   9220,   9270,  9271,   9272,  9273,  9274, 12000,
    704,   705,   12120, 12140, 12160, 12161, 12162, 12163, 12164, 12165, 12166, 12167, 12168, 12169, 12170,
    12171, 12180, 12200, 12210, 12215, 12520, 12150, 212100, 212200, 12285, 209050, 212400, 212500};

bool IsFormatBrushCommand(TCommandId Id) {
  return std::find(FormatBrushCommands.begin(), FormatBrushCommands.end(), Id) != FormatBrushCommands.end();
}

namespace {

// Default is the answer while the shell has not filled the State hook; callers pass the value that
// fits an untouched shell, such as 3 for both scroll bars.
std::int32_t ShellState(TShellState What, std::int32_t Default = 0) {
  const auto& hooks = CommandHooks();
  return hooks.State ? hooks.State(What) : Default;
}

bool IsOn(TCommandId Id) {
  const auto& hooks = CommandHooks();
  return hooks.IsOn && hooks.IsOn(Id);
}

// Checked is 0 and unchecked is 1, so a check state must be compared with the constants and not
// used as a truth value.
std::uint8_t Check(bool On) { return On ? csChecked : csUnchecked; }

// A formatting check of one field: 2 for a mixed value.
std::uint8_t CheckField(std::int32_t Value, bool On) {
  // The unset test comes first: FormatUnset is also non-zero, and a caller's On computed from it
  // would otherwise show a mixed field as plainly on or off.
  if (Value == FormatUnset) return csMixed;
  return Check(On);
}

// The underline kinds of commands 12160-12169.
constexpr std::array<std::int32_t, 10> UnderlineKindOfCommand = {1, 2, 3, 4, 7, 9, 11, 39, 43, 27};

// Par.List is a key into the document's Refs, with 0 for no list. A key that does not lead to a
// TAutoList counts as no list.
std::uint8_t ListCheck(TDoc& Doc, const TParFormat& Par, TCommandId Id) {
  if (Par.List == FormatUnset) return csMixed;
  if (Par.List == 0) return csUnchecked;
  const TAutoList* list = Doc.Refs.GetAs<TAutoList>(Par.List);
  if (!list) return csUnchecked;
  // 9322 asks about the list as a whole, so it is answered before the level, which may be mixed
  // while the list is the same.
  if (Id == 9322) return Check(!list->SingleLevel);
  if (Par.ListLevel == FormatUnset) return csMixed;
  // Keeps the index into LevelDefs within bounds; a level outside the range reads as unchecked.
  if (Par.ListLevel < 0 || Par.ListLevel >= ListLevelCount) return csUnchecked;
  const std::int32_t style = list->LevelDefs[Par.ListLevel].NumberStyle;
  return Check(Id == 9320 ? IsBulletNumberStyle(style) : IsNumberNumberStyle(style));
}

// The ids whose checks read the character and paragraph formats.
bool IsFormatCheck(TCommandId Id) {
  // Must name the same ids as FormatCheck. An id handled only there would be judged by the default
  // formats instead of the document's.
  return (Id >= 9080 && Id <= 9083) || Id == 9180 || Id == 9200 || Id == 9220 || (Id >= 9270 && Id <= 9274) ||
         (Id >= 9320 && Id <= 9322) || Id == 12120 || Id == 12140 || Id == 12170 || Id == 12171 || Id == 12210 ||
         Id == 12215 || Id == 12285 || Id == 12180 || Id == 12200 || (Id >= 12160 && Id <= 12169);
}

// The checks that read the character and paragraph formats; -1 for ids that
// are not formatting checks.
int FormatCheck(TDoc* Doc, const TCharFormat& C, const TParFormat& P, TCommandId Id) {
  auto charField = [&](std::int32_t V) { return Doc ? CheckField(V, V != 0) : csUnchecked; };
  switch (Id) {
    case 9080: case 9081: case 9082: case 9083:
      // The id's offset is the alignment value: 9082 is checked when Alignment is 2.
      return Doc ? CheckField(P.Alignment, P.Alignment == Id - 9080) : csUnchecked;
    case 9180: case 9200: case 9220: {
      if (!Doc) return csUnchecked;
      if (P.LineMultiple == FormatUnset || P.LineSpacing == FormatUnset) return csMixed;
      // The wanted spacings are 1, 1.5 and 2 times 240 and count only with LineMultiple 1, so the
      // same LineSpacing under another LineMultiple checks none of the three.
      const std::int32_t want = Id == 9180 ? 240 : Id == 9200 ? 360 : 480;
      return Check(P.LineMultiple == 1 && P.LineSpacing == want);
    }
    case 9270: return Doc ? CheckField(P.KeepWithNext, P.KeepWithNext != 0) : csUnchecked;
    case 9271: return Doc ? CheckField(P.KeepTogether, P.KeepTogether != 0) : csUnchecked;
    case 9272: return Doc ? CheckField(P.PageBreakBefore, P.PageBreakBefore != 0) : csUnchecked;
    case 9273: return Doc ? CheckField(P.WidowControl, P.WidowControl != 0) : csUnchecked;
    case 9274: return Doc ? CheckField(P.ContextualSpacing, P.ContextualSpacing != 0) : csUnchecked;
    case 9320: case 9321: case 9322: return Doc ? ListCheck(*Doc, P, Id) : csUnchecked;
    case 12120: return charField(C.Bold);
    case 12140: return charField(C.Italic);
    case 12170: return charField(C.Strike);
    case 12171: return charField(C.DoubleStrike);
    case 12210: return charField(C.SmallCaps);
    case 12215: return charField(C.AllCaps);
    case 12285: return charField(C.Shadow);
    case 12180: case 12200:
      return Doc ? CheckField(C.Script, C.Script == (Id == 12180 ? 1 : 2)) : csUnchecked;
    default: break;
  }
  // The id's offset picks the kind from the table: 12164 gives index 4, kind 7. The range test
  // keeps the index within the ten entries.
  if (Id >= 12160 && Id <= 12169)
    return Doc ? CheckField(C.Underline, C.Underline == UnderlineKindOfCommand[Id - 12160]) : csUnchecked;
  // Tells GetCheckState to go on to StateCheck; it lies outside the three real check states.
  return -1;
}

// The checks of states outside the formats.
std::uint8_t StateCheck(TDoc* Doc, TCommandId Id) {
  // In these blocks the offset from the first id is the state's value: 6072 - 6070 = 2, hidden
  // automatically. The shell's numbering and the ids must therefore change together.
  if (Id >= 700 && Id <= 706) return Check(ShellState(TShellState::MouseTool) == Id - 700);
  if (Id >= 4230 && Id <= 4242) return Check(ShellState(TShellState::BrowseKind) == Id - 4230);
  if (Id >= 6070 && Id <= 6072) return Check(ShellState(TShellState::ToolbarVisibility, 1) == Id - 6070);
  if (Id >= 6075 && Id <= 6077) return Check(ShellState(TShellState::ToolbarAlign) == Id - 6075);
  if (Id == 6078 || Id == 6079) return Check(ShellState(TShellState::ToolbarStyle) == Id - 6078);
  if (Id >= 6120 && Id <= 6124) return Check(ShellState(TShellState::DocBarPosition) == Id - 6120);
  if (Id >= 6520 && Id <= 6528) return Check(ShellState(TShellState::DocMapLevels, 8) == Id - 6520);
  if (Id >= 6560 && Id <= 6564) return Check(ShellState(TShellState::DocMapTextStep) == Id - 6560);
  if (Id >= 5800 && Id <= 5803) return Check(IsOn(Id));
  if (Id >= 6470 && Id <= 6479) return Check(IsOn(Id));
  switch (Id) {
    case 15830: return Check(ShellState(TShellState::MouseTool) == MouseToolFormatBrush);
    case 825: case 828: case 3485: case 3486: case 6000: case 6020: case 6060: case 6065: case 6100:
    case 6140: case 6500: case 7000: case 8110: case 16100: case 6131: case 6132: case 6133: case 6400:
    case 6510: case 90400: case 90401:
      return Check(IsOn(Id));
    case 4534: case 5315: case 90402: return Check(IsOn(Id));
    // The second id of a pair shows the opposite of the first and asks for the first: 4535 is
    // checked when 4534 is off, and so also while no IsOn hook is set.
    case 4535: case 5316: case 90403: return Check(!IsOn(Id - 1));
    case 6505: return Check(IsOn(6506) == false);
    case 6506: return Check(IsOn(6506));
    case 6080: {
      // The value adds 1 for the horizontal bar and 2 for the vertical one, so 3 checks both 6080
      // and 6081.
      const std::int32_t m = ShellState(TShellState::ScrollBars, 3);
      return Check(m == 1 || m == 3);
    }
    case 6081: {
      const std::int32_t m = ShellState(TShellState::ScrollBars, 3);
      return Check(m == 2 || m == 3);
    }
    default: break;
  }
  // The states above belong to the shell and are answered without a document. Those below read
  // Doc, so this test must stay between the two groups.
  if (!Doc) return csUnchecked;
  switch (Id) {
    case 290: return Check(Doc->PrintPreview != 0);
    case 875: return Check(Doc->Hyphenation.Auto != 0);
    case 5350: return Check(Doc->LockedRanges && Doc->LockedRanges->Count > 0);
    case 6170: case 6171: case 6172: case 6173:
      // Subtracting 6169 makes 6170-6173 stand for zoom modes 1 to 4; 6174 is the fixed mode at
      // exactly 100.
      return Check(Doc->ZoomMode == Id - 6169);
    case 6174: return Check(Doc->ZoomMode == zmFixed && Doc->Zoom == 100);
    case 7200: return Check(Doc->EditedHeaderFooter != nullptr);
    case 7300: case 7340: return Check(IsOn(Id));
    case 8100: return Check(Doc->ViewMode == vmDraft);
    case 8101: return Check(Doc->ViewMode == vmPrintLayout);
    case 8102: return Check(Doc->ViewMode == vmDraftWrapped);
    case 8120: return Check(Doc->SpotlightOn != 0);
    default: return csUnchecked;
  }
}

}  // namespace

// 225 is 0xE1, which includes cmfClipboardChanged, so the clipboard counts as changed at start.
// The assignment drops any bit set in the word before the manager existed.
TCommandManager::TCommandManager() { CommandManagerFlags = 225; }

TDoc* TCommandManager::GetTargetDoc() const {
  if (Pushed) return Pushed;
  const auto& hooks = CommandHooks();
  return hooks.ActiveDoc ? hooks.ActiveDoc() : nullptr;
}

// The previous override is saved, null included, so pushes nest: after A then B the stack holds
// null and A, and one pop makes A the target again. Pushing null makes the active document the
// target. Only the pointer is kept, so the document must outlive its push.
void TCommandManager::PushTargetDoc(TDoc* Doc) {
  Stack.push_back(Pushed);
  Pushed = Doc;
}

void TCommandManager::PopTargetDoc() {
  // A pop without a matching push changes nothing.
  if (Stack.empty()) return;
  Pushed = Stack.back();
  Stack.pop_back();
}

// Both ends are included. Each id gets its own copy of Handler, which replaces whatever was
// plugged in there.
void TCommandManager::Plug(TCommandId First, TCommandId Last, const TCommandHandler& Handler) {
  for (TCommandId id = First; id <= Last; ++id) Handlers[id] = Handler;
}

void TCommandManager::Unplug(TCommandId First, TCommandId Last) {
  for (TCommandId id = First; id <= Last; ++id) Handlers.erase(id);
}

// The pointer leads into the map. Plugging other ids leaves it valid, but erasing this id ends it,
// so a handler must not unplug itself while it runs.
const TCommandHandler* TCommandManager::Find(TCommandId Id) const {
  auto it = Handlers.find(Id);
  return it == Handlers.end() ? nullptr : &it->second;
}

// Runs before the enabled test, so pop-ups close and a preview ends for disabled commands too, and
// the test sees the document without the preview.
void TCommandManager::RunCommonStepsBefore() {
  const auto& hooks = CommandHooks();
  if (hooks.HideTransientPopups) hooks.HideTransientPopups();
  if (TDoc* doc = GetTargetDoc(); doc && hooks.EndLocationPreview) hooks.EndLocationPreview(doc);
}

void TCommandManager::Execute(TCommandId Id) {
  RunCommonStepsBefore();
  if (IsEnabled(Id)) {
    const TCommandFamily family = FamilyOf(Id);
    // IsEnabled answers true for ids of no family and for some toolbar items, so they are ruled
    // out here. Parameterised ids do nothing by this way; they need ExecuteWithParam.
    if (family != TCommandFamily::None && family != TCommandFamily::ToolbarItem &&
        family != TCommandFamily::Param) {
      if (const TCommandHandler* h = Find(Id); h && h->Execute) h->Execute(*this, Id);
    }
  }
  RecordUserActivity();
}

void TCommandManager::ExecuteWithParam(TCommandId Id, const TCommandParam* Param) {
  RunCommonStepsBefore();
  // The mirror of Execute: a plain id gets the common steps but no executor. Param is handed on as
  // it came, null included.
  if (IsEnabled(Id) && ParamFamilyOf(Id) != TParamFamily::None) {
    if (const TCommandHandler* h = Find(Id); h && h->ExecuteWithParam) h->ExecuteWithParam(*this, Id, Param);
  }
  RecordUserActivity();
}

// Outside an enabled test the level is -1 and the reason is dropped.
void TCommandManager::SetDisabledReason(std::uint8_t Reason) {
  // Levels past the last are not recorded: the outer reasons stay.
  if (TestLevel >= 0 && TestLevel < ReasonLevels) DisabledReasons[TestLevel] = Reason;
}

bool TCommandManager::IsEnabled(TCommandId Id) {
  // Returns before the level moves, so no reason is recorded and DisabledReasons keeps those of an
  // earlier test.
  if (ToolbarCustomizationMode) return false;
  // The outermost test gets level 0. A test that asks about another command runs that one at level
  // 1, so the inner reason does not overwrite the outer.
  ++TestLevel;
  // Lowers the level on every way out, exceptions included; otherwise later outermost tests would
  // no longer write slot 0.
  struct TLevelGuard {
    std::int32_t& Level;
    ~TLevelGuard() { --Level; }
  } guard{TestLevel};
  // Nested tests collect again, so one made after PushTargetDoc reads the fields of the pushed
  // document.
  if (TDoc* doc = GetTargetDoc(); doc && FieldWorkers().CollectFieldsAtSelection) {
    try {
      FieldWorkers().CollectFieldsAtSelection(*doc, 255);
    } catch (const EOperationUnavailable&) {
      // The field lists are not kept yet: tests that need them read none.
    }
  }
  // 0 is also ReasonNoDocument: a test that answers false without setting a reason is reported as
  // lacking a document.
  if (TestLevel < ReasonLevels) DisabledReasons[TestLevel] = 0;
  return Id >= ParamCommandsFirst ? IsParamCommandEnabled(Id) : IsPlainCommandEnabled(Id);
}

bool TCommandManager::IsFamilyCommandEnabled(TCommandId Id) {
  const TCommandHandler* h = Find(Id);
  if (!h) {
    SetDisabledReason(NotAvailableReason);
    return false;
  }
  // A handler without a test is enabled, while an id without a handler is not.
  return !h->IsEnabled || h->IsEnabled(*this, Id);
}

bool TCommandManager::IsPlainCommandEnabled(TCommandId Id) {
  switch (FamilyOf(Id)) {
    // Entries that carry NoCommand stay enabled.
    case TCommandFamily::None: return true;
    case TCommandFamily::ToolbarItem: return Id != cmToolbarSeparator && Id != cmToolbarRowBreak;
    default: return IsFamilyCommandEnabled(Id);
  }
}

bool TCommandManager::IsParamCommandEnabled(TCommandId Id) {
  TDoc* doc = GetTargetDoc();
  switch (ParamFamilyOf(Id)) {
    case TParamFamily::None: return true;
    case TParamFamily::File: break;
    case TParamFamily::Edit: case TParamFamily::View: case TParamFamily::Object:
      // No reason is set because the slot already holds 0, ReasonNoDocument.
      if (!doc) return false;
      break;
    case TParamFamily::Paragraph: case TParamFamily::Font:
      if (!doc) return false;
      // These conditions hold for the whole family and come before the plugged-in test, so their
      // reasons win over NotAvailableReason.
      if (IsAtRowEnd(*doc)) {
        SetDisabledReason(ReasonRowEndsOnly);
        return false;
      }
      if (Id == cmParamOutlineLevel && ShellState(TShellState::MouseTool) == MouseToolFormatBrush) {
        SetDisabledReason(ReasonFormatBrushOn);
        return false;
      }
      break;
  }
  return IsFamilyCommandEnabled(Id);
}

std::uint8_t TCommandManager::GetCheckState(TCommandId Id) {
  TDoc* doc = GetTargetDoc();
  // A plugged-in check replaces the built-in tables completely, the Format Brush case included.
  if (const TCommandHandler* h = Find(Id); h && h->CheckState) return h->CheckState(*this, Id);
  // Only the formatting checks read the formats, whose merge over a long selection costs.
  if (FormatCheck(nullptr, DefaultCharFormat, DefaultParFormat, Id) < 0) return StateCheck(doc, Id);
  TCharFormat charFormat = DefaultCharFormat;
  TParFormat parFormat = DefaultParFormat;
  const auto& hooks = CommandHooks();
  // While the brush is the tool, its commands show what the brush holds, and a format it lacks
  // leaves the defaults. 9320-9322 are not brush commands and go on reading the document.
  if (ShellState(TShellState::MouseTool) == MouseToolFormatBrush && IsFormatBrushCommand(Id)) {
    if (const TCharFormat* c = hooks.BrushCharFormat ? hooks.BrushCharFormat() : nullptr) charFormat = *c;
    if (const TParFormat* p = hooks.BrushParFormat ? hooks.BrushParFormat() : nullptr) parFormat = *p;
  } else if (doc && IsFormatCheck(Id)) {
    // Merging the formats over a large selection is costly: only the checks
    // that read them do it.
    UpdateCurrentFormat(*doc);
    charFormat = doc->CurrentCharFormat;
    parFormat = doc->CurrentParFormat;
  }
  const int format = FormatCheck(doc, charFormat, parFormat, Id);
  if (format >= 0) return static_cast<std::uint8_t>(format);
  return StateCheck(doc, Id);
}

std::string TCommandManager::GetDisabledReasonText() const {
  const std::uint8_t reason = DisabledReasons[0];
  if (reason >= DisabledReasonCount) return {};
  std::string text(DisabledReasonText(reason));
  const auto at = [&](const char* Mark) { return text.find(Mark); };
  // The number shown is one above the levels the map displays: 3 gives 4, and the default 8 gives
  // 9.
  if (std::size_t p = at("%d"); p != std::string::npos)
    text.replace(p, 2, std::to_string(ShellState(TShellState::DocMapLevels, 8) + 1));
  // Filled after "%d", so a style name that itself contains "%d" is left as it is.
  if (std::size_t p = at("%s"); p != std::string::npos) {
    const auto& hooks = CommandHooks();
    text.replace(p, 2, hooks.SelectedStyleName ? hooks.SelectedStyleName() : std::string());
  }
  return text;
}

void TCommandManager::HandleClipboardMessage(TMessage& Message) {
  TCommandId id = NoCommand;
  switch (Message.Msg) {
    case WM_CUT: id = cmCut; break;
    case WM_COPY: id = cmCopy; break;
    case WM_PASTE: id = cmPaste; break;
    case WM_CLEAR: id = cmClear; break;
    default: return;
  }
  Execute(id);
  // Set whether or not the command was enabled, so the sender cannot learn from it that anything
  // was cut or pasted.
  Message.Result = 1;
}

void TCommandManager::SetFlags(std::uint32_t Flags, bool On) {
  if (On) {
    CommandManagerFlags |= Flags;
  } else {
    CommandManagerFlags &= ~Flags;
  }
  // Tests the bits passed in, not the word, so the path encoder hears only of calls that name this
  // bit.
  if (Flags & cmfKeepPortablePaths) SetKeepPortablePaths(On);
}

void TCommandManager::ApplySelectionSaveFlags(TDocSavingOptions& Options) const {
  // HasFlag is true when either of the two bits is set. With neither, Options stays untouched.
  if (!HasFlag(cmfCopyingSelection | cmfSavingSelection)) return;
  Options.CopyingSelection = HasFlag(cmfCopyingSelection);
  Options.SavingSelection = HasFlag(cmfSavingSelection);
  // CopyTableKind is a reference to CommandTableSelectionKind, so this takes the kind set by code
  // on either side.
  Options.TableSelectionKind = CopyTableKind;
}
