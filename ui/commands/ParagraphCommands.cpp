// The paragraph commands and the frame every command of ids 9000-11999 runs
// in (see ParagraphCommands.h); the style and list rows are StyleCommands.cpp
// and ListCommands.cpp.
#include "ui/commands/ParagraphCommands.h"

#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "operations/FormattingSteps.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ParagraphCommandFrame.h"
#include "ui/commands/ParamCommands.h"
#include "operations/WritingStatistics.h"

namespace {

// Runs the commands 9000-11999 on one shared frame: the target document, the paragraphs to work
// on, the current paragraph format and a new format. ExecuteParagraphCommand builds the frame,
// runRow picks the row by id, and runTail then applies whatever the row put into the new format. A
// row that does its work through an operation leaves the new format unset, so the tail finds
// nothing to do; one that opens a menu or is cancelled clears Tail. While the Format Brush
// applies, the brush's own format is read and written instead of the document's. rowEnabled
// decides beforehand which rows may run.
constexpr TCommandId cmParamTabs = 209100;
// The spacing that 9240-9246 switch on, in twips.
constexpr std::int32_t switchedSpacing = 240;
constexpr std::int32_t indentStep = 360, firstLineIndent = 720;
// Help contexts of the Paragraph Format dialog.
constexpr std::int32_t helpParagraphFormat = 10000, helpBrushParagraphFormat = 10100;
// Sound events of left, centred, right and justified alignment.
constexpr int soundAlignLeft = 4000;

// A switch field (keep options): mixed becomes on; on the brush, off
// becomes "leave alone"; otherwise it toggles.
void toggle(TParagraphFrame& F, int Field) {
  // On the brush, repeated use cycles through three states: unset becomes 1, 1 becomes 0, and 0
  // becomes unset again.
  const std::int32_t current = F.Current.Field(Field);
  if (current == FormatUnset) {
    F.New.Field(Field) = 1;
  } else if (F.Brush && current == 0) {
    F.New.Field(Field) = FormatUnset;
  } else {
    F.New.Field(Field) = current ? 0 : 1;
  }
}

void step(TParagraphFrame& F, std::uint8_t Mode, std::int32_t Amount) {
  // Mode and Amount are passed by address, so the operation may use them only during this call.
  F.Doc.PerformOperation(okParFormatStep, {F.Fragments, nullptr, &Mode, &Amount});
  // The operation has already changed the paragraphs; an unset format keeps the tail from applying
  // anything on top.
  F.New = UnsetParFormat;
}

void formatDialog(TParagraphFrame& F) {
  // The dialog starts from the full current format, and the tail later subtracts that format
  // again, so that only the values changed in the dialog reach the paragraphs.
  F.New = F.Current;
  std::int32_t mode = 0;
  if (F.Brush) {
    // The brush is tested first, so mode 3 wins even when the selection holds headings.
    mode = 3;
  } else if (HasHeadingInFragments(F.Doc, *F.Fragments)) {
    mode = 2;
  }
  TPageParams page;
  F.Doc.GetCaretPageParams(page);
  if (!CommandRunners().ParagraphFormatDialog(F.New, page, mode,
                                              F.Brush ? helpBrushParagraphFormat : helpParagraphFormat)) {
    // A cancelled dialog must leave both the paragraphs and the brush as they were, so the tail is
    // skipped.
    F.Tail = false;
    return;
  }
  // The dialog does not change the style.
  F.New.StyleIndex = F.Current.StyleIndex;
}

// Gives an empty name when the document has no style list or the index finds no style.
std::string styleName(const TDoc& Doc, std::int32_t Index) {
  const TStyle* style = Doc.Styles ? Doc.Styles->GetStyle(Index) : nullptr;
  return style ? style->Name : std::string();
}

void runRow(TParagraphFrame& F) {
  TCommandManager& m = F.Manager;
  const TCommandId id = F.Id;
  TParFormat& n = F.New;
  const TParFormat& c = F.Current;
  switch (id) {
    case 9000: return formatDialog(F);
    case 9001: case 9002:
      CommandRunners().FindCriteriaParagraphFormat(id == 9002);
      F.Tail = false;
      return;
    case 9020:
      SetParFormatClipboard(c, styleName(F.Doc, c.StyleIndex));
      InvalidateInterface();
      return;
    // The whole copied format is handed over; the tail drops what the paragraphs already have.
    case 9040: n = ParFormatClipboard.ParFormat; return;
    case 9060: case 9235:
      CommandRunners().DropDownToolbarItem(id == 9060 ? cmParamStyle : id);
      F.Tail = false;
      return;
    case 9080: case 9081: case 9082: case 9083:
      n.Alignment = id - 9080;
      // Choosing the alignment the brush already carries takes it off the brush. With 9082,
      // alignment 2 on the brush becomes unset.
      if (F.Brush && c.Alignment == n.Alignment) n.Alignment = FormatUnset;
      PlayCommandSound(soundAlignLeft + (id - 9080));
      return;
    case 9100: return step(F, spfLeftIndent, indentStep);
    case 9120: return step(F, spfLeftIndent, -indentStep);
    case 9140: return step(F, spfFirstLineOutdent, indentStep);
    case 9160: return step(F, spfFirstLineOutdent, -indentStep);
    // Switches between 720 and none: a hanging indent of -360 becomes 720, while 300 becomes 0.
    case 9170:
      // The mixed marker counts as below 1.
      n.FirstIndent = c.FirstIndent < 1 ? firstLineIndent : 0;
      return;
    case 9180: case 9200: case 9220: {
      const std::int32_t spacing = id == 9180 ? 240 : id == 9200 ? 360 : 480;
      n.LineSpacing = spacing;
      n.LineMultiple = 1;
      // Both fields must match before either is cleared, so spacing and multiple are set and unset
      // as a pair.
      if (F.Brush && c.LineSpacing == spacing && c.LineMultiple == 1) {
        n.LineSpacing = FormatUnset;
        n.LineMultiple = FormatUnset;
      }
      return;
    }
    case 9240: n.SpaceBefore = c.SpaceBefore == switchedSpacing ? 0 : switchedSpacing; return;
    case 9243: n.SpaceAfter = c.SpaceAfter == switchedSpacing ? 0 : switchedSpacing; return;
    // Spacing goes off only when both sides have it. With 240 before and 0 after, both are set to
    // 240, and the tail then applies just the space after.
    case 9246: {
      const bool both = c.SpaceBefore == switchedSpacing && c.SpaceAfter == switchedSpacing;
      n.SpaceBefore = n.SpaceAfter = both ? 0 : switchedSpacing;
      return;
    }
    case 9250: return step(F, spfLessSpaceBefore, 0);
    case 9251: return step(F, spfMoreSpaceBefore, 0);
    case 9255: return step(F, spfLessSpaceAfter, 0);
    case 9256: return step(F, spfMoreSpaceAfter, 0);
    case 9260: {
      std::uint8_t character = 0;
      F.Doc.PerformOperation(okResetFormat, {F.Fragments, nullptr, &character});
      return;
    }
    case 9270: return toggle(F, pfKeepWithNext);
    case 9271: return toggle(F, pfKeepTogether);
    case 9272: return toggle(F, pfPageBreakBefore);
    case 9273: return toggle(F, pfWidowControl);
    case 9274: return toggle(F, pfContextualSpacing);
    case 9280: {
      TCommandParam param;
      // Names no tab stop to select first. The Tabs command performs its own operation, so the new
      // format stays unset here.
      param.Value = FormatUnset;
      m.ExecuteWithParam(cmParamTabs, &param);
      return;
    }
    default: break;
  }
  if (IsStyleCommand(id)) return RunStyleCommand(F);
  if (IsListCommand(id)) return RunListCommand(F);
}

void runTail(TParagraphFrame& F) {
  if (F.Brush) {
    SetBrushParFormat(F.New);
    InvalidateInterface();
    return;
  }
  // Fields equal to the current format drop out; when none remain, no operation is performed.
  SubtractParFormat(F.New, F.Current);
  if (IsParFormatUnset(F.New)) return;
  F.Doc.PerformOperation(okParFormat, {F.Fragments, nullptr, &F.New});
}

// A parameterised command that a row hands its work to is built.
bool paramCommandReady(TCommandManager& M, TCommandId Param) {
  if (M.IsPlugged(Param)) return true;
  SetNotAvailable(M);
  return false;
}

bool rowEnabled(TCommandManager& M, TDoc& Doc, TCommandId Id) {
  const TCommandRunners& r = CommandRunners();
  switch (Id) {
    case 9000: return RunnerReady(M, r.ParagraphFormatDialog);
    case 9001: case 9002: return RunnerReady(M, r.FindCriteriaParagraphFormat) && RunnerReady(M, r.ParagraphFormatDialog);
    case 9020: return NotWithBrush(M);
    case 9040:
      if (!NotWithBrush(M)) return false;
      // Row 9040 reads the clipboard without testing Valid itself, so the command must stay
      // disabled until a format is there.
      if (ParFormatClipboard.Valid) return true;
      M.SetDisabledReason(ReasonNoParFormatCopied);
      return false;
    case 9060: return RunnerReady(M, r.DropDownToolbarItem);
    case 9235: return NotWithBrush(M) && RunnerReady(M, r.DropDownToolbarItem);
    case 9100: case 9120: case 9140: case 9160: case 9250: case 9251: case 9255: case 9256:
      // These steps change paragraphs through an operation, which has no counterpart for the
      // format held by the brush.
      return NotWithBrush(M) && OperationReady(M, okParFormatStep);
    case 9170: case 9240: case 9243: case 9246: return NotWithBrush(M);
    case 9260: return NotWithBrush(M) && OperationReady(M, okResetFormat);
    case 9280: return NotWithBrush(M) && RunnerReady(M, r.TabsDialog) && paramCommandReady(M, cmParamTabs);
    default: break;
  }
  if (IsStyleCommand(Id)) return IsStyleCommandEnabled(M, Doc, Id);
  if (IsListCommand(Id)) return IsListCommandEnabled(M, Doc, Id);
  return true;
}

}  // namespace

bool IsParagraphCommandEnabled(TCommandManager& Manager, TCommandId Id) {
  TDoc* doc = nullptr;
  // FormattingTargetReady fills doc, so the row's test may use it only after that call has
  // succeeded.
  return FormattingTargetReady(Manager, doc, Id == 9600 || Id == 9625) && rowEnabled(Manager, *doc, Id);
}

void ExecuteParagraphCommand(TCommandManager& Manager, TCommandId Id) {
  TDoc* doc = Manager.GetTargetDoc();
  if (!doc) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  TCompoundFragment* fragments = GetSelectionOrCaretPar(*doc);
  // Hands the fragments back on every way out, including an exception thrown by a row or by the
  // tail.
  struct TRelease {
    TCompoundFragment* F;
    ~TRelease() { ReleaseCompoundFragment(F); }
  } release{fragments};
  const bool brush = BrushAppliesTo(Id);
  TParFormat current;
  if (brush) {
    current = GetBrushParFormat();
  } else {
    // The document's current format is brought up to date first, since the rows decide by it and
    // the tail subtracts it.
    UpdateCurrentFormat(*doc);
    current = doc->CurrentParFormat;
  }
  // On the brush the new format starts as a copy, because the tail stores it whole and untouched
  // fields would otherwise be lost. For the document it starts unset, so only fields the row sets
  // are applied.
  TParagraphFrame frame{Manager, *doc, Id, brush, fragments, current, brush ? current : UnsetParFormat};
  runRow(frame);
  if (frame.Tail) runTail(frame);
}

void PlugParagraphCommands(TCommandManager& Manager) {
  TCommandHandler h;
  h.Execute = ExecuteParagraphCommand;
  h.IsEnabled = IsParagraphCommandEnabled;
  Manager.Plug(9000, 11999, h);
}
