// The tool, settings and proofing commands (see ToolCommands.h).
#include "ui/commands/ToolCommands.h"

#include <algorithm>
#include <memory>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/ModeFlags.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/TextAccess.h"
#include "operations/FormattingSteps.h"
#include "ui/commands/FontCommands.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/MenuHandlers.h"
#include "ui/commands/ParamCommands.h"

namespace {

// These numbers go to SetDisabledReason, through which an enabled test that answers false also
// says why.
constexpr std::uint8_t reasonNothingSelected = 7;
constexpr std::uint8_t reasonDidoraVozo = 19;
constexpr std::uint8_t reasonInPrintPreview = 26;
constexpr std::uint8_t reasonNotEnglish = 30;
constexpr std::uint8_t reasonNoThesaurus = 31;
constexpr std::uint8_t reasonNoFile = 77;
constexpr std::uint8_t reasonNoMisspeltWord = 79;
constexpr std::uint8_t reasonMixedLanguages = 80;

// GetLanguageName is not asked about this value; noCheckerMessage has a sentence of its own for
// it.
constexpr std::int32_t languageNone = 1024;
// Compared with the low ten bits of a language id, so regional variants match too: 1033 and 2057
// both give 9 under the mask 0x3FF.
constexpr std::int32_t primaryEnglish = 9;
// Exclusive limits: 63 characters still pass, 64 do not.
constexpr std::size_t thesaurusWordLimit = 64;
constexpr std::size_t powerTypeTextLimit = 64;
// Raised on the manager just for the time command 800 runs from the word pop-up (see
// spellcheckFromWord).
constexpr std::uint32_t cmfSpellcheckForCommand = 0x10;
constexpr std::uint8_t undoNameThesaurus = 61;
constexpr std::uint8_t optMsgPowerTypeOff = 40, optMsgPowerTypeOn = 41;

TToolCommandHooks& toolHooks() { return ToolCommandHooks(); }
TCommandRunners& toolRunners() { return CommandRunners(); }

// For hooks that may be left unset. Calling an empty std::function throws, so an optional hook
// goes through here or is tested first.
void call(const std::function<void()>& f) {
  if (f) f();
}

// Without a State hook the normal tool counts as held, so no tool rule fires.
std::int32_t mouseTool() {
  const auto& h = CommandHooks();
  return h.State ? h.State(TShellState::MouseTool) : MouseToolNormal;
}

// Executors dereference GetTargetDoc() without a test of their own; this check in their enabled
// test is what they count on.
bool needsTarget(TCommandManager& m) {
  if (m.GetTargetDoc()) return true;
  m.SetDisabledReason(ReasonNoDocument);
  return false;
}

bool spellAsYouTypeOn() { return (Options.Spellcheck.Flags2 & SpellAsYouTypeFlag) != 0; }

// The language typing would use: the current format's at the caret or over the selection.
std::int32_t typingLanguage(TDoc& doc) { return doc.CurrentCharFormat.Language; }

std::string languageName(std::int32_t lang) { return GetLangManager()->GetLanguageName(lang); }


// An executor answers false when it ends without refreshing the interface.
using TToolRun = std::function<bool(TCommandManager&, TCommandId)>;
using TTest = std::function<bool(TCommandManager&, TCommandId)>;

// Binds one executor and its tests to the ids first to last. The executor's answer decides whether
// InvalidateUI runs afterwards. Without a check function CheckState stays empty, so pass one for
// commands that show a tick.
void plugTool(TCommandManager& m, TCommandId first, TCommandId last, TToolRun run, TTest enabled,
          std::function<std::uint8_t(TCommandManager&, TCommandId)> check = nullptr) {
  TCommandHandler h;
  h.Execute = [run = std::move(run)](TCommandManager& mm, TCommandId id) {
    if (run(mm, id)) call(toolHooks().InvalidateUI);
  };
  h.IsEnabled = std::move(enabled);
  h.CheckState = std::move(check);
  m.Plug(first, last, h);
}

// The short form for a single id without a check state.
void plugTool(TCommandManager& m, TCommandId id, TToolRun run, TTest enabled) {
  plugTool(m, id, id, std::move(run), std::move(enabled));
}

// Enabled tests made of a target rule and the runners the command calls.
template <class... Runners>
TTest targetAnd(const Runners&... rs) {
  // The runners are captured by reference, so one assigned after plugging still counts, and
  // whatever is passed here must outlive the handler; members of the shared hook and runner
  // objects are meant, not temporaries. The document is tested first and the fold stops at the
  // first runner that is not ready, which decides the reason the user sees.
  return [&rs...](TCommandManager& m, TCommandId) { return needsTarget(m) && (RunnerReady(m, rs) && ...); };
}
// The same without the document rule, for commands that work with nothing open. The references
// must outlive the handler here too.
template <class... Runners>
TTest alwaysAnd(const Runners&... rs) {
  return [&rs...](TCommandManager& m, TCommandId) { return (RunnerReady(m, rs) && ...); };
}

// ---- mouse tools ------------------------------------------------------------

bool brushHoldsNothing() {
  // Both halves must be empty. A paragraph clipboard that is not valid counts as empty whatever
  // format it still carries.
  if (!IsCharFormatUnset(BrushCharFormat())) return false;
  return !ParFormatClipboard.Valid || IsParFormatUnset(ParFormatClipboard.ParFormat);
}

// The target's formats go into the Format Brush.
void captureFormatBrush(TDoc& doc) {
  // The current formats are read right below, so they are brought up to date with the selection
  // first.
  UpdateCurrentFormat(doc);
  BrushCharFormat() = doc.CurrentCharFormat;
  // The brush's character half is the copied font format too: it is held now.
  SetFontFormatCopied(true);
  std::string styleName;
  // Stored provisionally: the test below may replace it with the default paragraph format.
  SetParFormatClipboard(doc.CurrentParFormat, styleName);
  // A selection inside one paragraph that does not reach its end picks no paragraph format.
  bool spansOrEnds = false;
  // With no selection the loop is skipped and the paragraph half falls back to the default. One
  // qualifying fragment is enough, and the search stops there.
  if (HasSelection(doc)) {
    for (std::int32_t i = 0; i < doc.Selection->GetCount() && !spansOrEnds; ++i) {
      const TFragment& f = *doc.Selection->GetItem(i);
      // The length counts the paragraph end mark. In a paragraph of length 10 an end offset of 9
      // or more takes in all the text and qualifies, while 8 leaves a character out and does not.
      spansOrEnds = f.StartPos.Par != f.EndPos.Par || f.EndPos.Offset >= doc.GetPar(f.EndPos.Par)->GetLength() - 1;
    }
  }
  if (!spansOrEnds) SetParFormatClipboard(DefaultParFormat, styleName);
  // Whole table cells also give their cell and row formats.
  PickFormatBrushCells(doc);
}

// Anything but the highlighter is treated as the font colour, so callers must pass one of these
// two tools. The undo name has to be set before the command runs and reset after it, or later
// operations on the document would carry the colour's name.
void applyColourTool(TCommandManager& m, TDoc& doc, std::int32_t tool) {
  doc.UndoNameOverride = tool == MouseToolHighlight ? unHighlight : unFontColor;
  m.Execute(tool == MouseToolHighlight ? CmdApplyHighlight : CmdApplyFontColor);
  doc.UndoNameOverride = NoUndoNameOverride;
}

}  // namespace

// One object for the whole program, made at the first call. The enabled tests keep references into
// it, so it must stay a single lasting instance.
TToolCommandHooks& ToolCommandHooks() {
  static TToolCommandHooks h;
  return h;
}

// Works out the tool to hold from the one held and the one pressed, then hands it to the hooks.
// Tool numbers are the command id less CmdMouseToolFirst, so the ids must stay in the order of the
// MouseTool constants. It refreshes the interface itself, which is why its executor answers false.
void ToggleMouseTool(TCommandManager& Manager, TCommandId Id) {
  TDoc* doc = Manager.GetTargetDoc();
  const std::int32_t current = mouseTool();
  const std::int32_t pressed = Id - CmdMouseToolFirst;
  // 1. With the Format Brush held, the colour tools take their colour out of the brush.
  if (current == MouseToolFormatBrush && (pressed == MouseToolHighlight || pressed == MouseToolFontColor)) {
    // References, so that clearing the field changes the shared brush and not a copy.
    TCharFormat& brush = BrushCharFormat();
    std::int32_t& field = pressed == MouseToolHighlight ? brush.Highlight : brush.Color;
    // A colour that is already unset needs no repaint. Either way the function returns below, and
    // the Format Brush stays the held tool.
    if (field != FormatUnset) {
      field = FormatUnset;
      call(toolHooks().UpdateUI);
      RepaintToolbars();
      // Clearing the colour may have removed the last thing the brush held; the palette item is
      // then dropped as well.
      if (brushHoldsNothing()) call(toolHooks().ForgetBrushPaletteItem);
    }
    return;
  }
  // 2. Pressing a tool again switches it off.
  std::int32_t tool = pressed == current ? MouseToolNormal : pressed;
  // 3.
  if (tool == MouseToolFormatBrush && doc) captureFormatBrush(*doc);
  // 4. A colour tool with a selection applies its colour at once.
  const bool colourNow = (tool == MouseToolHighlight || tool == MouseToolFontColor) && doc && HasSelection(*doc);
  // The pressed tool is kept here because the next line may set tool back to normal, while
  // applyColourTool still has to know which colour to apply.
  const std::int32_t applied = tool;
  // With a selection the colour tool acts once and is not held: pressing the highlighter over
  // selected text colours it and leaves the normal tool.
  if (colourNow) tool = MouseToolNormal;
  // The tool is switched before the colour command runs, so that command already finds the normal
  // tool in place.
  if (toolHooks().SetMouseTool) toolHooks().SetMouseTool(tool);
  if (colourNow) applyColourTool(Manager, *doc, applied);
  // 5.
  if (doc && toolHooks().RefreshCursor) toolHooks().RefreshCursor(*doc);
  // 6.
  if (toolHooks().RememberMouseTool) toolHooks().RememberMouseTool(tool, doc && doc->PrintPreview);
  call(toolHooks().InvalidateUI);
  // Needed both when the brush is taken up and when it is put down; changes between other tools
  // skip it.
  if (current == MouseToolFormatBrush || tool == MouseToolFormatBrush) RepaintToolbars();
}

// Applies the held tool to what is selected and leaves the tool held. The normal tool and those
// without a case here change nothing, and so does an empty selection.
void ApplyMouseToolToSelection(TCommandManager& Manager) {
  TDoc* doc = Manager.GetTargetDoc();
  if (!doc || !HasSelection(*doc)) return;
  switch (const std::int32_t tool = mouseTool()) {
    case MouseToolFormatBrush: Manager.Execute(CmdApplyBrushedFormat); break;
    case MouseToolHighlight:
    case MouseToolFontColor: applyColourTool(Manager, *doc, tool); break;
    default: break;
  }
}

// The arguments the program is started with again by command 647. A settings file adds three more,
// with the path as an element of its own and no quotes around it.
std::vector<std::string> FactorySettingsArguments(const std::string& IniFile) {
  if (IniFile.empty()) return {"-dls"};
  return {"-dls", "-ssi", "-sfn", IniFile};
}

namespace {

// ---- spelling ---------------------------------------------------------------

bool examinedWord(TDoc& doc, TExaminedWord& word) {
  // False both when the runner is not set and when there is no word to examine. The word's fields
  // may be read only after true.
  return toolRunners().ExaminedWord && toolRunners().ExaminedWord(doc, word);
}

// 816, 817.
void addToDictionaryCommand(TDoc& doc, bool edit) {
  TExaminedWord word;
  // The word is looked up afresh here; the one found by the enabled test was a local of that test.
  if (!examinedWord(doc, word)) return;
  auto& r = toolRunners();
  // Refusing the question or failing to create the dictionary ends the command with nothing added.
  if (!r.HasCustomDictionary(word.Language)) {
    const std::string q = FormatMessage(
        "No custom dictionary is currently available for this language (%s). Would you like to create one?",
        languageName(word.Language));
    if (ShowMessageBox(q, mkConfirmation, mbYesNo) != mrYes) return;
    if (!r.CreateCustomDictionary(word.Language)) return;
  }
  // Asked again because a dictionary may just have been made; the word goes in only if one is
  // really there for its language.
  if (!r.HasCustomDictionary(word.Language)) return;
  // A doubled word has its text in a field of its own.
  const std::u16string& w = word.Doubled ? word.DoubledWord : word.Word;
  if (edit) {
    r.EditUserDictionary(word.Language, w);
  } else {
    r.AddWordToDictionary(word.Language, w);
  }
}

// 822: the examined word is checked in the Spellcheck dialog.
void spellcheckFromWord(TCommandManager& m, TDoc& doc) {
  TExaminedWord word;
  if (!examinedWord(doc, word)) return;
  // The word is selected so that command 800 starts with it. A word at offset 12 of length 5 is
  // selected from 12 to 17, and the caret is put at 12 afterwards.
  SetSelection(doc, word.Par, word.Offset, word.Par, word.Offset + word.Length, 0);
  m.SetFlags(cmfSpellcheckForCommand, true);
  m.Execute(800);
  // Cleared again at once, or a later spellcheck from the menu would still carry the flag.
  m.SetFlags(cmfSpellcheckForCommand, false);
  SetSelection(doc, word.Par, word.Offset, word.Par, word.Offset, 0);
}

// 825: false when the user kept it on.
bool toggleSpellAsYouType() {
  // A reference, so the changes below go straight into the options.
  std::int32_t& edit = Options.Edit.Flags;
  // The question comes up only when spelling is about to be switched off while the feature that
  // depends on it is on.
  if (spellAsYouTypeOn() && (edit & PowerTypeOnFlag)) {
    const std::string q =
        "Spellcheck-As-You-Type is required by the Quillora Zovuv Avaz feature (Tools | Zovuv Avaz). Disabling "
        "Spellcheck-As-You-Type will also disable Zovuv Avaz.\r\rDo you still want to disable Spellcheck-As-You-Type?";
    // Any answer but Yes leaves both settings alone, and false spares the interface refresh.
    if (ShowOptionalMessage(q, mkConfirmation, optMsgPowerTypeOff) != mrYes) return false;
    // The second flag records that the feature went down together with spelling, which is what
    // lets a later switch-on offer it back.
    edit = (edit & ~PowerTypeOnFlag) | PowerTypeOffWithSpellFlag;
  }
  // Flips the setting. The reset, the relayout and the test after them all work with the new
  // state, so this must come first.
  Options.Spellcheck.Flags2 ^= SpellAsYouTypeFlag;
  call(toolRunners().ResetSpellcheck);
  call(toolHooks().RelayoutAll);
  // True only after switching on, and only if the feature went off together with spelling. Unless
  // the answer is Yes the record stays, so the question can come again at the next switch-on.
  if (spellAsYouTypeOn() && !(edit & PowerTypeOnFlag) && (edit & PowerTypeOffWithSpellFlag)) {
    const std::string q =
        "Spellcheck-As-You-Type is now enabled. Would you like to also enable the Quillora Zovuv Avaz feature "
        "(Tools | Zovuv Avaz)?";
    if (ShowOptionalMessage(q, mkConfirmation, optMsgPowerTypeOn) == mrYes)
      edit = (edit | PowerTypeOnFlag) & ~PowerTypeOffWithSpellFlag;
  }
  return true;
}

void noCheckerMessage(std::int32_t lang) {
  if (lang == languageNone) {
    ShowInformation("Zovuv Avaz is not available for text fragments marked with the \"<none>\" language.");
    return;
  }
  const std::string name = languageName(lang);
  ShowInformation(FormatMessage(
      "Zovuv Avaz is not available for the \"%s\" language because you do not have a spellchecker for this "
      "language. Please install a spellchecker for \"%s\" first.",
      name, name));
}

// 863.
void powerTypeCommand(TDoc& doc) {
  // Uses the language at the caret, while command 864 uses the current format's language for the
  // whole selection.
  const std::int32_t lang = GetCaretLanguage(doc);
  if (!toolRunners().HasChecker(lang)) {
    noCheckerMessage(lang);
    return;
  }
  // Once the list has been edited with success, the record that spelling took the feature down is
  // dropped, so toggleSpellAsYouType no longer offers to restore it.
  if (toolRunners().EditPowerTypeList(lang)) Options.Edit.Flags &= ~PowerTypeOffWithSpellFlag;
}

// 864: each selected fragment, last first.
void addToPowerTypeCommand(TDoc& doc) {
  // The enabled test oneLanguageSelection has ruled out an empty selection and mixed languages, so
  // this one language holds for all fragments.
  const std::int32_t lang = typingLanguage(doc);
  if (!toolRunners().HasChecker(lang)) {
    noCheckerMessage(lang);
    return;
  }
  for (std::int32_t i = doc.Selection->GetCount() - 1; i >= 0; --i) {
    // A copy: shortening it below leaves the user's selection as it is.
    TFragment f = *doc.Selection->GetItem(i);
    // A fragment over several paragraphs is cut to the rest of its first one. The end mark is
    // included, and the pop_back below takes it off again.
    if (f.EndPos.Par != f.StartPos.Par) f.EndPos = {f.StartPos.Par, doc.GetPar(f.StartPos.Par)->GetLength()};
    std::u16string text;
    GetFragmentText(doc, f, 0, text);
    if (!text.empty() && text.back() == u'\r') text.pop_back();
    // Leading blanks go, trailing ones stay. For text of blanks alone the search gives npos, min
    // turns that into the full size, and the text ends up empty and is skipped.
    text.erase(0, std::min(text.find_first_not_of(u" \t\u00A0"), text.size()));
    // Measured after trimming. An overlong fragment ends the whole command: fragments after it are
    // already in, since the loop runs from the last, and those before it are not added.
    if (text.size() >= powerTypeTextLimit) {
      ShowInformation(FormatMessage(
          "The string that you want to add to Zovuv Avaz is overlong. The maximum allowed is %d characters.",
          static_cast<int>(powerTypeTextLimit - 1)));
      break;
    }
    if (!text.empty()) toolRunners().AddToPowerType(lang, text);
  }
}

// 870.
void hyphenationCommand(TDoc& doc) {
  std::int32_t lang = typingLanguage(doc);
  // Over mixed languages, or with none set, the dialog takes the language at the caret instead.
  if (lang == FormatUnset || lang == 0) lang = GetLanguageAt(doc, doc.Caret.Par, doc.Caret.Offset);
  // The dialog edits a copy, so leaving it without a choice keeps the document's settings.
  THyphenationSettings settings = doc.Hyphenation;
  // Answer 0 stores the settings through an operation; 2 hyphenates by hand with the edited
  // settings without storing them here; anything else drops them.
  switch (toolRunners().ShowHyphenationOptionsDialog(settings, lang)) {
    case 0: doc.PerformOperation(okHyphenation, {&settings}); break;
    case 2:
      if (toolRunners().HyphenateManually) toolRunners().HyphenateManually(doc, settings);
      break;
    default: break;
  }
}

// ---- thesaurus --------------------------------------------------------------

bool isApostrophe(char16_t c) { return c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'\u02BC'; }

// The word the thesaurus looks up, or false when none qualifies.
bool thesaurusWord(TDoc& doc, TFragment& range) {
  // A selection is taken as it stands or refused, never narrowed: it must be one fragment within
  // one paragraph, 1 to 63 characters long and made of whole words. On false the range may already
  // be filled and must not be used.
  if (HasSelection(doc)) {
    if (doc.Selection->GetCount() != 1) return false;
    range = *doc.Selection->GetItem(0);
    const std::int32_t length = range.EndPos.Offset - range.StartPos.Offset;
    return range.StartPos.Par == range.EndPos.Par && length > 0 &&
           static_cast<std::size_t>(length) < thesaurusWordLimit && IsWholeWordsFragment(doc, range);
  }
  TTextSpan span;
  GetWordAt(doc, doc.Caret, span);
  // The test for less than 1 comes first because a negative length would turn huge in the unsigned
  // comparison.
  if (span.Length < 1 || static_cast<std::size_t>(span.Length) >= thesaurusWordLimit) return false;
  range = {span.Pos, {span.Pos.Par, span.Pos.Offset + span.Length}};
  return true;
}

// The replacement in the case of the looked-up word.
std::u16string adaptCase(const std::u16string& word, std::u16string result) {
  // Stays false for a word without letters. The loop skips digits and signs and stops at the first
  // letter that is not a capital.
  bool allUpper = false;
  for (char16_t c : word) {
    if (!IsCharAlphaW(c)) continue;
    allUpper = IsCharUpperW(c);
    if (!allUpper) break;
  }
  // With "large" as the result, "BIG" gives "LARGE", "Big" gives "Large", and "big" leaves it as
  // it is.
  if (allUpper) {
    for (char16_t& c : result) c = CharUpperW(c);
  } else if (!word.empty() && IsCharUpperW(word[0]) && !result.empty()) {
    result[0] = CharUpperW(result[0]);
  }
  return result;
}

// 880.
void thesaurusCommand(TDoc& doc) {
  TFragment range{};
  // Finding no word does not end the command: the thesaurus still opens, with an empty word, but
  // its answer is then not put into the text.
  const bool found = thesaurusWord(doc, range);
  std::u16string word;
  char16_t apostrophe = u'\'';
  if (found) {
    GetFragmentText(doc, range, 0, word);
    for (char16_t& c : word) {
      if (c == u'\r') c = u'-';
      // The lookup gets straight apostrophes. The form found in the document is kept, the last one
      // if there are several, and goes back into the replacement below.
      if (isApostrophe(c)) {
        apostrophe = c;
        c = u'\'';
      }
    }
  }
  std::string result;
  if (!toolRunners().ShowThesaurus(WideToUtf8(word), result, found) || !found) return;
  const std::size_t first = result.find_first_not_of(" \t\r\n");
  const std::size_t last = result.find_last_not_of(" \t\r\n");
  // Trims blanks at both ends: for " big " first is 1 and last is 3, so three characters are kept.
  // An answer of blanks alone becomes empty and changes nothing.
  std::u16string replacement =
      first == std::string::npos ? std::u16string() : Utf8ToWide(result.substr(first, last - first + 1));
  if (replacement.empty()) return;
  // The case is adapted on the straight form; the document's own apostrophe is restored after
  // that.
  replacement = adaptCase(word, replacement);
  std::replace(replacement.begin(), replacement.end(), u'\'', apostrophe);
  // At a bare caret the word was found but not selected, so it is selected now for the input to
  // act on.
  SetSelection(doc, range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par, range.EndPos.Offset, 0);
  TMemory text;
  // Two bytes for each UTF-16 unit: five units take ten bytes.
  text.SetSize(static_cast<std::int32_t>(replacement.size() * 2));
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    // The low byte goes first, whatever the machine's own order: U+2019 is written as 19 20.
    static_cast<std::uint8_t*>(text.Data)[2 * i] = static_cast<std::uint8_t>(replacement[i] & 0xFF);
    static_cast<std::uint8_t*>(text.Data)[2 * i + 1] = static_cast<std::uint8_t>(replacement[i] >> 8);
  }
  std::uint16_t flags = static_cast<std::uint16_t>(ifUnicodeText);
  // Names the undo step after the thesaurus. It must be reset right after the operation, or the
  // next one would take the name as well.
  doc.UndoNameOverride = undoNameThesaurus;
  doc.PerformOperation(okInputText, {&text, &flags});
  doc.UndoNameOverride = NoUndoNameOverride;
}

// ---- favourites -------------------------------------------------------------

// 1260: false when it ended without a change.
bool addToFavoritesCommand(TCommandManager& m, TDoc& doc) {
  std::string file = doc.FileName;
  const std::string project = toolHooks().CurrentProjectFile ? toolHooks().CurrentProjectFile() : std::string();
  if (!project.empty()) {
    std::string projectName = ExtractFileName(project);
    // Cuts the extension off by length, for display only; the full project path is what gets
    // added.
    projectName.resize(projectName.size() - ExtractFileExt(projectName).size());
    const std::string q = FormatMessage(
        "Would you like to add the active document project \"%s\" to your Quillora Favorites?\r\rIf you click "
        "\"No\", only the active document (\"%s\") will be added to your Quillora Favorites.",
        projectName, ExtractFileName(doc.FileName));
    switch (ShowMessageBox(q, mkConfirmation, mbYesNoCancel)) {
      // The project is added without regard to the active document, so its state is not tested in
      // this case.
      case mrYes: file = project; break;
      case mrNo:
        // favouritesEnabled lets the command through whenever a project is open, whatever the
        // document is, so the document's own conditions have to be tested here once more.
        if (doc.Flag(mfClipboardHistory)) {
          ShowInformation("The Didora Vozo cannot be added to Favorites.");
          return false;
        }
        if (doc.Untitled) {
          ShowInformation(
              "The active document is newly created, and doesn't have a corresponding file on a disk yet. It "
              "cannot be added to Favorites.");
          return false;
        }
        break;
      default: return false;
    }
  }
  // Without a runner for the list, a single entry stands in, which skips the dialog below.
  std::vector<std::string> folders =
      toolRunners().GetFavoritesList ? toolRunners().GetFavoritesList() : std::vector<std::string>{std::string()};
  std::string folder;
  // With exactly one folder there is nothing to choose and folder keeps its initial value. Several
  // folders, or none, lead to the dialog, and leaving that ends the command.
  if (folders.size() != 1) {
    std::sort(folders.begin(), folders.end());
    if (!toolRunners().ShowAddToFavoritesDialog || !toolRunners().ShowAddToFavoritesDialog(folders, folder)) return false;
  }
  TCommandParam param;
  param.Text = file;
  param.Folder = folder;
  // The parameter is a local passed by address, so it is valid just for the length of this call.
  m.ExecuteWithParam(200600, &param);
  return true;
}

bool favouritesEnabled(TCommandManager& m, TCommandId) {
  if (!needsTarget(m)) return false;
  // An open project is enough, even when the document itself could not be added;
  // addToFavoritesCommand sorts that out after asking.
  if (toolHooks().CurrentProjectFile && !toolHooks().CurrentProjectFile().empty()) return true;
  TDoc* doc = m.GetTargetDoc();
  if (doc->Flag(mfClipboardHistory)) {
    m.SetDisabledReason(reasonDidoraVozo);
    return false;
  }
  if (doc->Untitled) {
    m.SetDisabledReason(reasonNoFile);
    return false;
  }
  return true;
}

// ---- enabled tests with rules of their own ------------------------------------

bool onMisspeltWord(TCommandManager& m, TCommandId) {
  if (!needsTarget(m)) return false;
  // Besides the two runners used for the test itself, this covers those that
  // addToDictionaryCommand calls unguarded when it adds a word.
  auto& r = toolRunners();
  if (!RunnerReady(m, r.IsOnMisspelledWord) || !RunnerReady(m, r.CheckWordAtCaret) ||
      !RunnerReady(m, r.ExaminedWord) || !RunnerReady(m, r.HasCustomDictionary) ||
      !RunnerReady(m, r.CreateCustomDictionary) || !RunnerReady(m, r.AddWordToDictionary))
    return false;
  TDoc& doc = *m.GetTargetDoc();
  TExaminedWord word;
  // With a selection the runner judges the selection; at a caret the word there has to be checked
  // and found misspelt. The word filled in here is dropped.
  const bool misspelt = HasSelection(doc) ? r.IsOnMisspelledWord(doc) : r.CheckWordAtCaret(doc, word) && word.Misspelt;
  if (misspelt) return true;
  m.SetDisabledReason(reasonNoMisspeltWord);
  return false;
}

bool oneLanguageSelection(TCommandManager& m, TCommandId) {
  if (!needsTarget(m)) return false;
  TDoc& doc = *m.GetTargetDoc();
  // The order of the tests decides which reason is shown: no document, nothing selected, then
  // mixed languages.
  if (!HasSelection(doc)) {
    m.SetDisabledReason(reasonNothingSelected);
    return false;
  }
  if (doc.CurrentCharFormat.Language == FormatUnset) {
    m.SetDisabledReason(reasonMixedLanguages);
    return false;
  }
  return RunnerReady(m, toolRunners().HasChecker) && RunnerReady(m, toolRunners().AddToPowerType);
}

bool thesaurusEnabled(TCommandManager& m, TCommandId) {
  if (!needsTarget(m)) return false;
  const std::int32_t lang = typingLanguage(*m.GetTargetDoc());
  // The unset value is tested on its own because it is no language id and must not reach the mask.
  // 1033 & 0x3FF is 9 and passes; 1031 & 0x3FF is 7 and is refused.
  if (lang == FormatUnset || (lang & 0x3FF) != primaryEnglish) {
    m.SetDisabledReason(reasonNotEnglish);
    return false;
  }
  if (toolRunners().ShowThesaurus) return true;
  m.SetDisabledReason(reasonNoThesaurus);
  return false;
}

std::uint8_t checked(bool on) { return on ? csChecked : csUnchecked; }

}  // namespace

// Executors here call required runners without testing them, so each runner an executor needs
// belongs in its enabled test. Optional hooks are tested or go through call instead. The
// references r and h point at the shared objects, which the tests made by targetAnd and alwaysAnd
// keep using after this function has returned.
void PlugToolCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  auto& r = toolRunners();
  auto& h = toolHooks();
  const TTest always = [](TCommandManager&, TCommandId) { return true; };

  plugTool(
      m, 600,
      [](TCommandManager& mm, TCommandId) {
        ShowStatistics(*mm.GetTargetDoc());
        return true;
      },
      [](TCommandManager& mm, TCommandId) { return needsTarget(mm); });
  plugTool(
      m, 620,
      [](TCommandManager&, TCommandId) {
        toolRunners().RunQuickPersonalization(false);
        return true;
      },
      alwaysAnd(r.RunQuickPersonalization));
  plugTool(
      m, 640,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowOptionsDialog(-1);
        return true;
      },
      alwaysAnd(r.ShowOptionsDialog));
  // Two ids share one executor body. Each handler owns a string copy of its dialog name, as the
  // loop variables are gone when the command runs.
  for (const auto& [id, dialog] : {std::pair<TCommandId, const char*>{641, "Sounds"}, {644, "Status Bar"}})
    plugTool(
        m, id,
        [dialog = std::string(dialog)](TCommandManager&, TCommandId) {
          toolRunners().ExecuteDialogClass(dialog);
          return true;
        },
        alwaysAnd(r.ExecuteDialogClass));
  plugTool(
      m, 642,
      [](TCommandManager&, TCommandId) {
        toolRunners().RunHotKeysDialog();
        return true;
      },
      alwaysAnd(r.RunHotKeysDialog));
  plugTool(
      m, 643,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowDocFormatsDialog();
        call(toolHooks().UpdateUI);
        return true;
      },
      alwaysAnd(r.ShowDocFormatsDialog));
  // Both ids open the same dialog, so the id is not looked at.
  plugTool(
      m, 645, 646,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowCustomizeToolbars();
        return true;
      },
      alwaysAnd(r.ShowCustomizeToolbars));
  plugTool(
      m, 647,
      [](TCommandManager&, TCommandId) {
        if (!toolRunners().RunFactorySettingsDialog()) return true;
        // A document that refuses to close keeps the program running: nothing is queued.
        if (!toolHooks().CloseMainWindow()) return true;
        // Reached only after the main window has agreed to close. The settings file hook is
        // optional and therefore absent from the enabled test.
        toolHooks().RunAfterExit(FactorySettingsArguments(toolHooks().SettingsIniFile ? toolHooks().SettingsIniFile() : ""));
        return true;
      },
      targetAnd(r.RunFactorySettingsDialog, h.CloseMainWindow, h.RunAfterExit));
  plugTool(
      m, 650,
      [](TCommandManager&, TCommandId id) {
        // Without this hook the drive counts as fixed and the dialog opens. The id is used to name
        // the command in the message.
        if (toolHooks().OnRemovableDrive && toolHooks().OnRemovableDrive()) {
          ShowInformation(
              FormatMessage("The \"%s\" operation is not possible when Quillora is used on a removable drive.",
                            CommandTexts().GetCommandName(id, false, false, true)));
          return true;
        }
        toolRunners().ExecuteDialogClass("File Associations");
        return true;
      },
      alwaysAnd(r.ExecuteDialogClass));
  plugTool(
      m, 660,
      [](TCommandManager&, TCommandId) {
        toolRunners().RunInstallToDialog();
        return true;
      },
      alwaysAnd(r.RunInstallToDialog));

  // Answers false because ToggleMouseTool has already called InvalidateUI; true would call it a
  // second time.
  plugTool(
      m, CmdMouseToolFirst, CmdMouseToolLast,
      [](TCommandManager& mm, TCommandId id) {
        ToggleMouseTool(mm, id);
        return false;
      },
      [](TCommandManager& mm, TCommandId id) {
        // Picking a format is refused while the brush is held; the other tools need just the
        // SetMouseTool hook.
        if (id == CmdMouseToolFirst + MouseToolPickFormat && mouseTool() == MouseToolFormatBrush) {
          mm.SetDisabledReason(ReasonFormatBrushOn);
          return false;
        }
        return RunnerReady(mm, toolHooks().SetMouseTool);
      });
  plugTool(
      m, 1200,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowEnvelopesDialog();
        return true;
      },
      alwaysAnd(r.ShowEnvelopesDialog));
  plugTool(
      m, 890,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowOverusedWordsWindow();
        return true;
      },
      targetAnd(r.ShowOverusedWordsWindow));

  // Spelling.
  plugTool(
      m, 800,
      [](TCommandManager& mm, TCommandId) {
        toolRunners().Spellcheck(*mm.GetTargetDoc());
        return true;
      },
      targetAnd(r.Spellcheck));
  // The pop-up's caption lines ("(no spelling suggestions)", "< no spellchecker for %s >").
  plugTool(
      m, 810, 811, [](TCommandManager&, TCommandId) { return false; },
      [](TCommandManager& mm, TCommandId) {
        // These two ids are captions and stay disabled, so their executor merely fills the slot.
        // The reason depends on whether a document is there.
        mm.SetDisabledReason(mm.GetTargetDoc() ? reasonNoMisspeltWord : ReasonNoDocument);
        return false;
      });
  plugTool(
      m, 813,
      [](TCommandManager& mm, TCommandId) {
        TExaminedWord word;
        if (examinedWord(*mm.GetTargetDoc(), word)) toolRunners().IgnoreAll(word.Doubled ? word.DoubledWord : word.Word);
        return true;
      },
      targetAnd(r.ExaminedWord, r.IgnoreAll));
  plugTool(
      m, 814,
      [](TCommandManager&, TCommandId) {
        toolRunners().ClearIgnoredWords();
        // Comes after the clearing, so that the reset works with the emptied list.
        call(toolRunners().ResetSpellcheck);
        return true;
      },
      targetAnd(r.ClearIgnoredWords));
  plugTool(
      m, 816,
      [](TCommandManager& mm, TCommandId) {
        addToDictionaryCommand(*mm.GetTargetDoc(), false);
        return true;
      },
      onMisspeltWord);
  // Unlike 816 this needs no misspelt word, only a document and the runners that the editing path
  // calls.
  plugTool(
      m, 817,
      [](TCommandManager& mm, TCommandId) {
        addToDictionaryCommand(*mm.GetTargetDoc(), true);
        return true;
      },
      targetAnd(r.ExaminedWord, r.HasCustomDictionary, r.CreateCustomDictionary, r.EditUserDictionary));
  plugTool(
      m, 819,
      [](TCommandManager& mm, TCommandId) {
        TExaminedWord word;
        if (examinedWord(*mm.GetTargetDoc(), word)) toolRunners().ShowAutocorrectOptionsDialog(word.Language, word.Word);
        return true;
      },
      targetAnd(r.ExaminedWord, r.ShowAutocorrectOptionsDialog));
  plugTool(
      m, 822,
      [](TCommandManager& mm, TCommandId) {
        spellcheckFromWord(mm, *mm.GetTargetDoc());
        return true;
      },
      targetAnd(r.ExaminedWord, r.Spellcheck));
  // The executor passes on the answer of toggleSpellAsYouType, so a refused question causes no
  // refresh.
  plugTool(
      m, 825, 825, [](TCommandManager&, TCommandId) { return toggleSpellAsYouType(); },
      [](TCommandManager& mm, TCommandId) { return needsTarget(mm); },
      [](TCommandManager&, TCommandId) { return checked(spellAsYouTypeOn()); });
  plugTool(
      m, 828, 828,
      [](TCommandManager&, TCommandId) {
        // The enabled test lets this through only while spelling as you type is on, and it asks
        // for no document.
        Options.Spellcheck.Flags2 ^= SpellUnderlineFlag;
        call(toolHooks().RelayoutAll);
        return true;
      },
      [](TCommandManager& mm, TCommandId) {
        if (spellAsYouTypeOn()) return true;
        mm.SetDisabledReason(ReasonSpellAsYouTypeOff);
        return false;
      },
      [](TCommandManager&, TCommandId) { return checked((Options.Spellcheck.Flags2 & SpellUnderlineFlag) != 0); });
  plugTool(
      m, 831,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowOptionsDialog(5);
        return true;
      },
      targetAnd(r.ShowOptionsDialog));
  plugTool(
      m, 840,
      [](TCommandManager& mm, TCommandId) {
        TDoc& doc = *mm.GetTargetDoc();
        TExaminedWord word;
        // Does nothing unless the examined word is a doubled one; the enabled test does not look
        // at that.
        if (!examinedWord(doc, word) || !word.Doubled) return true;
        // The deletion follows at once, so the flags leave out the interface update and the
        // repaint of the old selection.
        SetSelection(doc, word.Par, word.Offset, word.Par, word.Offset + word.Length, ssNoUIUpdate | ssNoOldRepaint);
        DeleteSelectionCommand(mm, doc);
        return true;
      },
      targetAnd(r.ExaminedWord));
  plugTool(
      m, 845,
      [](TCommandManager&, TCommandId) {
        // A search already pending is left to finish; no second request is queued.
        if (!toolHooks().NextMisspellingPending()) toolHooks().RequestNextMisspelling();
        return true;
      },
      [](TCommandManager& mm, TCommandId) {
        if (!needsTarget(mm)) return false;
        // Safe to dereference after needsTarget, which must stay the first test.
        if (mm.GetTargetDoc()->PrintPreview) {
          mm.SetDisabledReason(reasonInPrintPreview);
          return false;
        }
        return RunnerReady(mm, toolHooks().NextMisspellingPending) && RunnerReady(mm, toolHooks().RequestNextMisspelling);
      });

  // AutoCorrect, word completion, hyphenation, thesaurus.
  plugTool(
      m, 850,
      [](TCommandManager& mm, TCommandId) {
        toolRunners().AutoCorrectCommand(*mm.GetTargetDoc());
        return true;
      },
      targetAnd(r.AutoCorrectCommand));
  plugTool(
      m, 860,
      [](TCommandManager& mm, TCommandId) {
        // Opens with the typing language and no word, while 819 hands over the examined word and
        // its language.
        toolRunners().ShowAutocorrectOptionsDialog(typingLanguage(*mm.GetTargetDoc()), std::u16string());
        return true;
      },
      targetAnd(r.ShowAutocorrectOptionsDialog));
  plugTool(
      m, 863,
      [](TCommandManager& mm, TCommandId) {
        powerTypeCommand(*mm.GetTargetDoc());
        return true;
      },
      targetAnd(r.HasChecker, r.EditPowerTypeList));
  plugTool(
      m, 864,
      [](TCommandManager& mm, TCommandId) {
        addToPowerTypeCommand(*mm.GetTargetDoc());
        return true;
      },
      oneLanguageSelection);
  plugTool(
      m, 870,
      [](TCommandManager& mm, TCommandId) {
        hyphenationCommand(*mm.GetTargetDoc());
        return true;
      },
      [](TCommandManager& mm, TCommandId) {
        // Written out because targetAnd takes runners only, and this command also needs the
        // hyphenation operation to be ready.
        return needsTarget(mm) && RunnerReady(mm, toolRunners().ShowHyphenationOptionsDialog) &&
               OperationReady(mm, okHyphenation);
      });
  plugTool(
      m, 875, 875,
      [](TCommandManager& mm, TCommandId) {
        TDoc& doc = *mm.GetTargetDoc();
        // The operation takes a full set of settings, so a copy is changed in one field and the
        // rest go back as they were.
        THyphenationSettings settings = doc.Hyphenation;
        settings.Auto = settings.Auto ? 0 : 1;
        doc.PerformOperation(okHyphenation, {&settings});
        return true;
      },
      [](TCommandManager& mm, TCommandId) { return needsTarget(mm) && OperationReady(mm, okHyphenation); });
  plugTool(
      m, 880,
      [](TCommandManager& mm, TCommandId) {
        thesaurusCommand(*mm.GetTargetDoc());
        return true;
      },
      thesaurusEnabled);

  // Favourites.
  for (TCommandId id : {1245, 1250}) plugTool(m, id, [](TCommandManager&, TCommandId) { return false; }, always);
  // Answers false when the user backs out or the document cannot be added, and the interface is
  // then not refreshed.
  plugTool(
      m, 1260, [](TCommandManager& mm, TCommandId) { return addToFavoritesCommand(mm, *mm.GetTargetDoc()); },
      favouritesEnabled);
  plugTool(
      m, 1270,
      [](TCommandManager&, TCommandId) {
        toolRunners().ShowOrganizeFavoritesDialog();
        return true;
      },
      alwaysAnd(r.ShowOrganizeFavoritesDialog));
}
