// The font and language commands (see FontCommands.h). Every command runs in
// one frame: the current character format is the brush's while the Format
// Brush is the mouse tool, else the document's; the command's row sets
// fields of a new format; the tail gives that format to the brush, or
// applies the fields that differ from the current format to the selection as
// one character-format operation.
#include "ui/commands/FontCommands.h"

#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/ModeFlags.h"
#include "document/model/Selection.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FormatCommandSupport.h"
#include "operations/WritingStatistics.h"

namespace {

// Turns a font command id into changes of one TCharFormat. ExecuteFontCommand fills a TFontFrame
// with the format as it stands and a new one, runRow writes the new one or performs an operation
// of its own, and runTail delivers the result unless the row cleared Tail. Enabling takes a
// separate path, from IsFontCommandEnabled to rowEnabled. Dialogs and toolbar colours come from
// CommandRunners(), and runRow calls the dialog handlers without testing them, so a command has to
// pass its enabled check before it is executed.
constexpr TCommandId cmShrinkPageCount = 12310, cmClearLanguageHistory = 12600, cmEditHeaderFooter = 7200;
// Sound events: "Bold", "Italic", "Underline".
constexpr int soundBold = 4200, soundItalic = 4220, soundUnderline = 4240;
// Help contexts of the Font Format dialog, the language chooser.
constexpr std::int32_t helpFontFormat = 9000, helpBrushFontFormat = 9100, helpLanguage = 16000;

// Set by command 12020 or from outside through SetFontFormatCopied; command 12040 stays disabled
// while it is false.
bool fontFormatCopied = false;

// The underline kind of commands 12160-12169.
constexpr std::int32_t underlineKinds[10] = {1, 2, 3, 4, 7, 9, 11, 39, 43, 27};

// One run of a font command.
struct TFontFrame {
  TCommandManager& Manager;
  TDoc& Doc;
  TCommandId Id;
  bool Brush;            // works on the brush's format
  // Rows compare against this and runTail subtracts it from New, so a row must leave it as it was
  // read.
  TCharFormat Current;   // the brush's or the document's
  // Starts as a copy of Current on the brush and as UnsetCharFormat on a document, so there only
  // the fields a row writes count.
  TCharFormat New;
  std::uint8_t Flags = 0;
  // Cleared by rows that finish the work themselves and by a cancelled font dialog.
  bool Tail = true;
};

// A switch field: mixed becomes on; on the brush, off becomes "leave alone";
// otherwise it toggles.
std::int32_t toggled(const TFontFrame& F, std::int32_t Current) {
  // The mixed test comes first, so partly bold text becomes wholly bold. Pressed repeatedly on the
  // brush, a field goes 1, 0, FormatUnset, 1; on a document it alternates between 1 and 0.
  if (Current == FormatUnset) return 1;
  if (F.Brush && Current == 0) return FormatUnset;
  return Current ? 0 : 1;
}

void toggle(TFontFrame& F, int Field) {
  const std::int32_t value = toggled(F, F.Current.Field(Field));
  F.New.Field(Field) = value;
  // Only switching on touches the partner fields. Small capitals on writes AllCaps 0 explicitly,
  // because an unset partner would leave the old effect in place beside the new one; small
  // capitals off leaves AllCaps alone.
  if (value != 1) return;
  switch (Field) {
    case cfStrike: F.New.DoubleStrike = 0; break;
    case cfDoubleStrike: F.New.Strike = 0; break;
    case cfSmallCaps: F.New.AllCaps = 0; break;
    case cfAllCaps: F.New.SmallCaps = 0; break;
    case cfShadow:
      F.New.Emboss = 0;
      F.New.Engrave = 0;
      break;
    default: break;
  }
}

void underline(TFontFrame& F) {
  // Valid only for ids 12160 to 12169, which runRow checks first. Id 12164 gives index 4 and so
  // kind 7.
  const std::int32_t kind = underlineKinds[F.Id - 12160];
  const std::int32_t current = F.Current.Underline;
  if (F.Brush && current == 0) {
    F.New.Underline = FormatUnset;
  } else {
    // Asking for the kind already there removes the underline, and another kind replaces it in one
    // step: with current 1, command 12160 writes 0 and command 12161 writes 2.
    F.New.Underline = current == FormatUnset || current != kind ? kind : 0;
  }
  PlayCommandSound(soundUnderline);
}

// Superscript (1) and subscript (2).
void script(TFontFrame& F, std::int32_t Position) {
  // On the brush a repeated superscript command goes 1, 0, FormatUnset, 1. On a document,
  // subscript text given superscript goes straight from 2 to 1.
  const std::int32_t current = F.Current.Script;
  if (F.Brush && current == 0) {
    F.New.Script = FormatUnset;
  } else if (F.Brush && current == Position) {
    F.New.Script = 0;
  } else {
    F.New.Script = current == Position ? 0 : Position;
  }
}

std::int32_t lastColor(TCommandId Tool) {
  const auto& runner = CommandRunners().LastToolbarColor;
  return runner ? runner(Tool) : AutoColor;
}

void stepField(TDoc& Doc, int Field, std::int32_t Step) {
  std::int32_t field = Field, step = Step;
  Doc.PerformOperation(okCharFormatStep, {&field, &step});
}

void changeLanguage(TFontFrame& F) {
  const auto& choose = CommandRunners().ChooseLanguage;
  std::int32_t language = F.Current.Language;
  // The handler gets the current language to start from and writes the choice into the same
  // variable; false ends the command before anything is changed.
  if (!choose(language, 1, "Language", helpLanguage)) return;
  TCharFormat format = UnsetCharFormat;
  format.Language = language;
  SubtractCharFormat(format, F.Current);
  // The subtraction drops a language equal to the current one. Writing it again keeps the field
  // set, so choosing the same language still reaches the operation.
  format.Language = language;
  std::uint8_t flags = 0;
  // The name has to be in place before the operation starts. This command bypasses runTail, which
  // would clear the Language field.
  F.Doc.UndoNameOverride = unChangeLanguage;
  F.Doc.PerformOperation(okCharFormat, {nullptr, nullptr, &format, &flags});
  // An operation that changed nothing leaves the name unused.
  F.Doc.UndoNameOverride = NoUndoNameOverride;
}

void shrinkPageCount(TCommandManager& M, TDoc& Doc) {
  if (Doc.EditedHeaderFooter) M.Execute(cmEditHeaderFooter);
  // The whole main text is measured: never from inside a header or footer.
  if (Doc.EditedHeaderFooter) return;
  Doc.PerformOperation(okShrinkPageCount, {});
}

// The row of the command; rows that end the command clear Tail.
void runRow(TFontFrame& F) {
  TDoc& doc = F.Doc;
  const TCommandId id = F.Id;
  if (id >= 12160 && id <= 12169) return underline(F);
  switch (id) {
    case 12000: {
      F.New = F.Current;
      // On the brush path nothing later clears this field, so this line is what keeps a language
      // out of the brush's new format.
      F.New.Language = FormatUnset;
      if (!CommandRunners().FontFormatDialog(F.New, F.Brush ? 1 : 0, F.Brush ? helpBrushFontFormat : helpFontFormat))
        F.Tail = false;
      return;
    }
    case 12001: case 12002:
      CommandRunners().FindCriteriaFont(id == 12002);
      F.Tail = false;
      return;
    case 12020:
      SetBrushCharFormat(doc.CurrentCharFormat);
      fontFormatCopied = true;
      InvalidateInterface();
      F.Tail = false;
      return;
    // The stored format is taken whole; runTail then drops the fields the selection already has.
    case 12040: F.New = GetBrushCharFormat(); return;
    case 12060: case 12080:
      CommandRunners().DropDownToolbarItem(id == 12060 ? cmParamFontFamily : cmParamFontSize);
      F.Tail = false;
      return;
    case 12120:
      toggle(F, cfBold);
      PlayCommandSound(soundBold);
      return;
    case 12140:
      toggle(F, cfItalic);
      PlayCommandSound(soundItalic);
      return;
    case 12170: return toggle(F, cfStrike);
    case 12171: return toggle(F, cfDoubleStrike);
    case 12210: return toggle(F, cfSmallCaps);
    case 12215: return toggle(F, cfAllCaps);
    case 12285: return toggle(F, cfShadow);
    case 12180: return script(F, 1);
    case 12200: return script(F, 2);
    case 12500: {
      const std::int32_t color = lastColor(704);
      // The same colour a second time takes the highlight off, but only with a selection. Without
      // one the colour is set whatever the current one is.
      F.New.Highlight = HasSelection(doc) && F.Current.Highlight == color ? AutoColor : color;
      F.Flags = 1;
      return;
    }
    case 12520: {
      const std::int32_t color = lastColor(705);
      const bool selected = HasSelection(doc);
      F.New.Color = selected && F.Current.Color == color ? AutoColor : color;
      F.Flags = selected ? 0 : 1;
      return;
    }
    default: break;
  }
  // The rows without a tail.
  F.Tail = false;
  switch (id) {
    case 12220: return stepField(doc, cfSize, -2);
    case 12240: return stepField(doc, cfSize, 2);
    case 12260: return stepField(doc, cfSize, -2000);
    case 12280: return stepField(doc, cfSize, 2000);
    case 12300: {
      std::int32_t percentage = 100;
      // The percentage travels as 2000 plus its value, so 150 is sent as 2150. A choice of 100
      // would change nothing and starts no operation.
      if (CommandRunners().ScaleFontDialog(percentage) && percentage != 100) stepField(doc, cfSize, 2000 + percentage);
      return;
    }
    case 12340: return stepField(doc, cfSpacing, -2);
    case 12360: return stepField(doc, cfSpacing, 2);
    case 12380: return stepField(doc, cfRaise, 1);
    case 12400: return stepField(doc, cfRaise, -1);
    case 12320: {
      std::uint8_t character = 1;
      doc.PerformOperation(okResetFormat, {nullptr, nullptr, &character});
      return;
    }
    case cmShrinkPageCount: return shrinkPageCount(F.Manager, doc);
    case 12440: return changeLanguage(F);
    case 12441: case 12442: CommandRunners().FindCriteriaLanguage(id == 12442); return;
    case 12445: CommandRunners().DefaultLanguageDialog(); return;
    // New is still as the frame began, so on a document runTail finds every field unset and
    // performs nothing.
    default: F.Tail = true; return;  // no action of its own: the frame only
  }
}

void runTail(TFontFrame& F) {
  if (F.Brush) {
    // The brush takes the format whole, unset fields included. Nothing is subtracted, as that
    // would lose the fields the command left unchanged.
    SetBrushCharFormat(F.New);
    InvalidateInterface();
    return;
  }
  // The emptiness test has to follow both reductions, so that a command which changes nothing
  // starts no operation.
  SubtractCharFormat(F.New, F.Current);
  F.New.Language = FormatUnset;
  if (IsCharFormatUnset(F.New)) return;
  F.Doc.PerformOperation(okCharFormat, {nullptr, nullptr, &F.New, &F.Flags});
}

// The column "enabled" of the tables, after the common rules.
bool rowEnabled(TCommandManager& M, TDoc& Doc, TCommandId Id) {
  const TCommandRunners& r = CommandRunners();
  switch (Id) {
    case 12000: return RunnerReady(M, r.FontFormatDialog);
    case 12001: case 12002: return RunnerReady(M, r.FindCriteriaFont) && RunnerReady(M, r.FontFormatDialog);
    case 12020: return NotWithBrush(M);
    case 12040:
      // The brush is tested first, so its reason is the one recorded when nothing has been copied
      // either.
      if (!NotWithBrush(M)) return false;
      if (fontFormatCopied) return true;
      M.SetDisabledReason(ReasonNoFontFormatCopied);
      return false;
    case 12060: case 12080: return RunnerReady(M, r.DropDownToolbarItem);
    case 12500: case 12520: return RunnerReady(M, r.LastToolbarColor);
    case 12220: case 12240: case 12260: case 12280: case 12340: case 12360: case 12380: case 12400:
      return NotWithBrush(M) && OperationReady(M, okCharFormatStep);
    case 12300: return NotWithBrush(M) && RunnerReady(M, r.ScaleFontDialog) && OperationReady(M, okCharFormatStep);
    case 12320: return NotWithBrush(M) && OperationReady(M, okResetFormat);
    case cmShrinkPageCount:
      if (Doc.ViewMode != vmPrintLayout) {
        M.SetDisabledReason(ReasonNotPrintLayout);
        return false;
      }
      // A count of 1 refuses the command only once the layout is complete; until then more pages
      // may still follow.
      if (Doc.Flag(mfLayoutComplete) && Doc.Pages && Doc.Pages->Count == 1) {
        M.SetDisabledReason(ReasonOnePage);
        return false;
      }
      return OperationReady(M, okShrinkPageCount);
    case 12440: return RunnerReady(M, r.ChooseLanguage);
    case 12441: case 12442: return RunnerReady(M, r.FindCriteriaLanguage) && RunnerReady(M, r.ChooseLanguage);
    case 12445: return RunnerReady(M, r.DefaultLanguageDialog);
    default: return true;
  }
}

}  // namespace

bool FontFormatWasCopied() { return fontFormatCopied; }
void SetFontFormatCopied(bool Copied) { fontFormatCopied = Copied; }

bool IsFontCommandEnabled(TCommandManager& Manager, TCommandId Id) {
  // Clearing the language history needs no document, so it is answered before the target test.
  // ExecuteFontCommand keeps the same order.
  if (Id == cmClearLanguageHistory) return true;
  TDoc* doc = nullptr;
  if (!FormattingTargetReady(Manager, doc)) return false;
  return rowEnabled(Manager, *doc, Id);
}

void ExecuteFontCommand(TCommandManager& Manager, TCommandId Id) {
  if (Id == cmClearLanguageHistory) {
    GetLangManager()->History.Clear();
    InvalidateInterface();
    return;
  }
  TDoc* doc = Manager.GetTargetDoc();
  if (!doc) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  TCharFormat current;
  // The tool alone decides which format is read; BrushAppliesTo below decides whether the result
  // goes to the brush or to the document.
  if (FormatBrushIsTool()) {
    current = GetBrushCharFormat();
  } else {
    UpdateCurrentFormat(*doc);
    current = doc->CurrentCharFormat;
  }
  const bool brush = BrushAppliesTo(Id);
  TFontFrame frame{Manager, *doc, Id, brush, current, brush ? current : UnsetCharFormat};
  runRow(frame);
  if (frame.Tail) runTail(frame);
}

void PlugFontCommands(TCommandManager& Manager) {
  TCommandHandler h;
  h.Execute = ExecuteFontCommand;
  h.IsEnabled = IsFontCommandEnabled;
  Manager.Plug(12000, 14999, h);
}
