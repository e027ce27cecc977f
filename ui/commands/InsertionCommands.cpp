// The insertion commands (see InsertionCommands.h).
#include "ui/commands/InsertionCommands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/settings/Options.h"
#include "core/text/ProofingHooks.h"
#include "core/text/CharClasses.h"
#include "core/utils/DateTimeFormats.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/Insertion.h"
#include "operations/EditingServices.h"
#include "operations/Paste.h"
#include "operations/Typing.h"
#include "platform/nls/Nls.h"
#include "platform/system/SystemTime.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/ParamCommands.h"

namespace {

// Edit options: smart cut and paste.
constexpr std::int32_t eoSmartCutPaste = 0x20;
// Internal options: a horizontal line goes in without its dialog.
constexpr std::int32_t ioQuietHorizontalLine = 0x08;
// The field types of dates and times, of the page number and page count.
constexpr std::uint8_t ftDateTypes[] = {ftCreateDate, ftSaveDate, ftPrintDate, ftDate, ftTime};

const TEditCommandHooks& hooks() { return EditCommandHooks(); }
TCommandRunners& insertionRunners() { return CommandRunners(); }

// The language at the caret counts only when it is one definite positive value. Zero, a negative
// value or FormatUnset falls back to the Windows user's default language, so callers get a
// concrete language to format and type in.
std::int32_t caretLanguage(const TDoc& doc) {
  const std::int32_t lang = GetCaretLanguage(doc);
  return lang > 0 && lang != FormatUnset ? lang : static_cast<std::int32_t>(GetUserDefaultLangID());
}

// While one lives, typed text takes Language.
class TTypingLanguage {
 public:
  // The previous NewTextLanguage is saved before it is overwritten, and mfDocumentLanguage is
  // pushed for the same span. The object must therefore be a named local that lives until the
  // insertion has been performed.
  TTypingLanguage(TDoc& doc, std::int32_t language) : doc_(doc), saved_(doc.NewTextLanguage) {
    doc_.NewTextLanguage = language;
    doc_.PushFlag(mfDocumentLanguage);
  }
  // Undoes the constructor's steps in reverse order. As a destructor it also runs when the
  // insertion throws, so the language never leaks into later typing.
  ~TTypingLanguage() {
    doc_.PopFlag();
    doc_.NewTextLanguage = saved_;
  }
  // Copying is forbidden because a second destructor would pop the flag twice for one push.
  TTypingLanguage(const TTypingLanguage&) = delete;
  TTypingLanguage& operator=(const TTypingLanguage&) = delete;

 private:
  TDoc& doc_;
  std::int32_t saved_;
};

// The operation gets its arguments as addresses. Both are by-value parameters here, so they stay
// alive for the whole call and the caller's string is left untouched.
void insertFieldOfType(TDoc& doc, std::uint8_t type, std::u16string instruction) {
  doc.PerformOperation(okInsertFieldOfType, {&type, &instruction});
}

// Appends each UTF-16 unit low byte first, the form that goes with ifUnicodeText: U+00A0 becomes
// A0 00. Characters outside the basic plane pass as their two surrogate units.
void utf16Memory(const std::u16string& text, TMemory& m) {
  for (char16_t c : text) {
    m.AppendByte(static_cast<std::uint8_t>(c & 0xFF));
    m.AppendByte(static_cast<std::uint8_t>(c >> 8));
  }
}

// The primary language whose typed dates AutoCorrect goes over.
constexpr std::int32_t langFrench = 12;

// AutoCorrect over the Length characters typed before the caret, the caret
// kept at their end (the text after it stays as it was).
void autoCorrectInserted(TDoc& doc, std::size_t length) {
  // AutoCorrect is an optional extra here: without a worker for the operation the typed text
  // simply stays as it is.
  if (!GetOperationWorker(okAutoCorrectRange)) return;
  const TTextPos end = doc.Caret;
  // The range is built within the caret's paragraph alone, so the inserted characters must all lie
  // there. Otherwise the start offset would be negative.
  if (static_cast<std::size_t>(end.Offset) < length) return;
  // AutoCorrect may change the text's length, so the caret is remembered by its distance from the
  // paragraph's end. With length 20 and the caret at 15 the tail is 5; if the correction adds one
  // character, the caret goes to 21 - 5 = 16.
  const std::int32_t tail = doc.GetPar(end.Par)->GetLength() - end.Offset;
  TFragment range{TTextPos{end.Par, end.Offset - static_cast<std::int32_t>(length), 0, 0}, end};
  std::uint8_t option = 0;
  doc.PerformOperation(okAutoCorrectRange, {&range, &option});
  // The caret is moved only if mfCommitted is set after the operation and the paragraph index is
  // still valid, since the paragraph is looked up again below.
  if (!doc.Flag(mfCommitted) || end.Par >= doc.GetParCount()) return;
  const std::int32_t offset = std::max(0, doc.GetPar(end.Par)->GetLength() - tail);
  // The selection is collapsed to the same spot as the caret so that the two agree.
  SetSelection(doc, end.Par, offset, end.Par, offset, 0);
  doc.Caret = TTextPos{end.Par, offset, 0, 0};
}

// 3630.
void insertFieldCommand(TDoc& doc) {
  std::uint8_t type = 255;
  std::vector<std::u16string> texts(1);
  // The dialog fills in the type and the texts; only the first text is used, as the field's
  // instruction. Cancelling or returning no text leaves the document unchanged.
  if (!insertionRunners().ShowFieldDialog(doc, type, texts) || texts.empty()) return;
  const std::u16string& instruction = texts.front();
  // Taken before the insertion, so that the loop at the end can find exactly the steps this
  // command added.
  const std::int32_t before = doc.HistoryIndex;
  // Only date and time fields are inserted under the caret's language, which the guard holds for
  // just this one call. Other field types leave the typing language alone.
  if (std::find(std::begin(ftDateTypes), std::end(ftDateTypes), type) != std::end(ftDateTypes)) {
    TTypingLanguage language(doc, caretLanguage(doc));
    insertFieldOfType(doc, type, instruction);
  } else {
    insertFieldOfType(doc, type, instruction);
  }
  // Each new step gets the field command's undo name, and those after the first are chained so
  // that they undo along with it. If the index was 4 and is now 6, steps 5 and 6 are renamed and
  // only 6 is chained.
  for (std::int32_t i = before + 1; i <= doc.HistoryIndex && i >= 0; ++i) {
    doc.GetOperation(i)->UndoName = unInsertField;
    if (i > before + 1) doc.GetOperation(i)->Chained = 1;
  }
}

// The width a new line has in paragraph Par: its page's text width (page
// width less both margins) less the paragraph's left and right indents.
std::int32_t lineRoomInParagraph(TDoc& doc, std::int32_t Par) {
  TPageParams p{};
  // The paragraph's own page section is preferred; when there is none, the page settings at the
  // caret stand in.
  if (TSection* s = doc.GetPageSection(Par)) p = s->PageParams;
  else doc.GetCaretPageParams(p);
  const TParFormat& f = doc.GetPar(Par)->ParFormat();
  // An unset indent counts as zero, since the FormatUnset marker must not enter the sum. For
  // example, a page width of 12240 with margins of 1440 each and a left indent of 720 leaves 8640.
  const auto indent = [](std::int32_t v) { return v == FormatUnset ? 0 : v; };
  return p.PageWidth - p.LeftMargin - p.RightMargin - indent(f.LeftIndent) - indent(f.RightIndent);
}

// The width a new horizontal line may take: at the caret, or the largest
// over the paragraphs of the selection; never below the line dialog's
// smallest absolute width.
std::int32_t horizontalLineLimit(TDoc& doc) {
  constexpr std::int32_t smallestLine = 316;
  std::int32_t width = 0;
  bool any = false;
  if (HasSelection(doc))
    for (std::int32_t i = 0; i < doc.Selection->GetCount(); ++i) {
      const TFragment* f = doc.Selection->GetItem(i);
      // Both ends of the fragment are clamped to existing paragraphs, as each index is used to
      // look up a paragraph.
      const std::int32_t last = std::min(f->EndPos.Par, doc.GetParCount() - 1);
      for (std::int32_t par = std::max(0, f->StartPos.Par); par <= last; ++par) {
        // The first paragraph measured sets the width and later ones can only raise it. The flag
        // also tells the code below whether anything was measured at all.
        width = any ? std::max(width, lineRoomInParagraph(doc, par)) : lineRoomInParagraph(doc, par);
        any = true;
      }
    }
  // Reached without a selection, or when its fragments held no valid paragraph; the caret's
  // paragraph is then measured instead.
  if (!any) width = lineRoomInParagraph(doc, std::clamp(doc.Caret.Par, 0, doc.GetParCount() - 1));
  return std::max(width, smallestLine);
}

// 3590.
void insertHorizontalLine(TDoc& doc) {
  // The rule property is appended to the configured shape properties before the dialog sees them,
  // so it is there in quiet mode too.
  std::string props = Options.Internal.HRProps + "{\\sp{\\sn fHorizRule}{\\sv 1}}";
  // With the quiet bit set, the test stops at once: neither the width limit is computed nor the
  // dialog shown. Otherwise a cancelled dialog ends the command before the document is touched.
  if (!(Options.Internal.Flags & ioQuietHorizontalLine) &&
      !insertionRunners().ShowHorizontalLineDialog(props, horizontalLineLimit(doc)))
    return;
  TPasteData data;
  data.Kind = pkRtf;
  data.Mode = pmPaste;
  // Built before the paste because the RTF depends on where the caret stands now.
  const std::string rtf = HorizontalLineRtf(doc, props);
  data.Data.SetSize(static_cast<std::int32_t>(rtf.size()));
  std::copy(rtf.begin(), rtf.end(), data.Data.Data);
  // The line goes in as a clip does (in the formatting at the caret) and
  // undoes as "horizontal line".
  auto& services = EditingServices();
  if (services.SetDispatcherFlags) services.SetDispatcherFlags(dsInsertingClip, true);
  // Clears the dispatcher flag and the undo name on leaving the function, including when the paste
  // throws. Without it, later operations would still count as clip insertions and carry this
  // command's undo name.
  struct TRestore {
    TDoc& Doc;
    ~TRestore() {
      if (EditingServices().SetDispatcherFlags) EditingServices().SetDispatcherFlags(dsInsertingClip, false);
      Doc.UndoNameOverride = NoUndoNameOverride;
    }
  } restore{doc};
  doc.UndoNameOverride = unHorizontalLine;
  doc.PerformOperation(okPaste, {&data});
}

// 3600, 3605: the picture command with a folder.
void insertPictureFrom(TCommandManager& m, const std::string& folder) {
  // The parameter lives on the stack, so it is valid only while ExecuteWithParam runs.
  TCommandParam param;
  param.Folder = folder;
  m.ExecuteWithParam(CmdParamInsertPicture, &param);
}

// Picks the folder in which the clip art command starts: the "Images" folder of the clip library
// or, with no library set, the last picture folder if that hook is present.
std::string clipartFolder() {
  // Without a clip library nothing is made in the working folder.
  if (Options.ClipLib.Folder.empty()) return hooks().LastPictureFolder ? hooks().LastPictureFolder() : "";
  const std::filesystem::path folder = std::filesystem::path(Options.ClipLib.Folder) / "Images";
  std::error_code error;
  // The error_code overload reports a file system failure without throwing. The result is not
  // examined, so the path is returned whether or not the folder could be made.
  std::filesystem::create_directories(folder, error);
  return folder.string();
}

// 3620.
void insertFileCommand(TDoc& doc) {
  TOpenChoice choice;
  const auto& open = FileCommandHooks().RunOpenDialog;
  if (!open || !open(choice)) return;
  // Noted before the first insertion, because inserting a file can change the selection.
  const bool several = doc.Selection && doc.Selection->GetCount() > 1;
  const std::int32_t before = doc.HistoryIndex;
  for (const std::string& file : choice.Files) {
    InsertFile(doc, file, choice.Format);
    // The files of one command undo together.
    if (doc.HistoryIndex > before + 1) doc.GetOperation(doc.HistoryIndex)->Chained = 1;
    // With several fragments selected only the first chosen file goes in; with a plain caret or a
    // single fragment the loop goes through them all.
    if (several) break;
  }
  if (hooks().ForgetPreviewedFile) hooks().ForgetPreviewedFile();
  if (FileCommandHooks().UpdateDocumentCaptions) FileCommandHooks().UpdateDocumentCaptions();
}

// 5100: the addresses, each followed by a line feed and a return, with
// another pair between two.
void insertAddresses(TDoc& doc) {
  // The address books must be available before the dialog opens, so a false result ends the
  // command here.
  if (!insertionRunners().EnsureAddressBooks()) return;
  std::vector<std::u16string> addresses;
  if (!insertionRunners().ShowEditAddressBookDialog(addresses) || addresses.empty()) return;
  std::u16string text;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) text += u"\n\r";
    text += addresses[i] + u"\n\r";
  }
  TMemory memory;
  utf16Memory(text, memory);
  std::uint16_t flags = ifUnicodeText;
  doc.PerformOperation(okInputText, {&memory, &flags});
}

// 3680.
void saveSelectionAs(TCommandManager& m, TDoc& doc) {
  // The flag and the table kind are shared state of the command manager that applies only while
  // the runner works. Both are set before the call and reset on either way out. The selection is
  // dereferenced, so it must exist.
  m.SetFlags(cmfSavingSelection, true);
  // A table kind is recorded only when the selection consists of whole cells; otherwise it is 255,
  // the same value it is reset to afterwards.
  m.CopyTableKind = IsWholeCellsFragment(doc, *doc.Selection) ? GetTableSelectionKind(doc) : 255;
  try {
    // If the runner throws, the same reset is done and the exception passed on, so that a failed
    // save does not leave the manager in its saving state.
    insertionRunners().SaveSelectionAs(doc);
  } catch (...) {
    m.SetFlags(cmfSavingSelection, false);
    m.CopyTableKind = 255;
    throw;
  }
  m.SetFlags(cmfSavingSelection, false);
  m.CopyTableKind = 255;
}

bool needsFieldInsertion(TCommandManager& m) { return OperationReady(m, okInsertFieldOfType); }

// Mirrors the branch in InsertDateTime: with UpdDtTm on the date goes in as a field, otherwise as
// text, and each way needs a different operation to be ready.
bool dateNeeds(TCommandManager& m) {
  return Options.DateTime.UpdDtTm ? needsFieldInsertion(m) : OperationReady(m, okInputText);
}

}  // namespace

// Escapes the picture before putting it between quotes, then adds the case switch. The picture
// dd.MM.yyyy with Case 4 gives \@ "dd.MM.yyyy" \* Caps; a Case outside 1 to 4 adds no switch.
std::u16string DateFieldInstruction(const std::string& Picture, std::uint8_t Case) {
  static const char16_t* const cases[] = {u"Upper", u"Lower", u"FirstCap", u"Caps"};
  std::u16string picture(Picture.begin(), Picture.end()), escaped;
  EscapeFieldArgument(picture, escaped);
  std::u16string instruction = u"\\@ \"" + escaped + u"\"";
  if (Case >= 1 && Case <= 4) instruction += std::u16string(u" \\* ") + cases[Case - 1];
  return instruction;
}

void ApplyDateCase(std::u16string& Text, std::uint8_t Case) {
  // The empty test also protects the access to the first character below.
  if (Text.empty() || Case < 1 || Case > 4) return;
  auto upper = [](char16_t& c) { CharUpperBuffW(&c, 1); };
  if (Case == 1) {
    CharUpperBuffW(Text.data(), static_cast<DWORD>(Text.size()));
  } else if (Case == 2 || Case == 4) {
    // Case 4 lowers the whole text first, so that capitals inside a word do not survive. Case 3
    // skips this and keeps everything after the first character as it was.
    CharLowerBuffW(Text.data(), static_cast<DWORD>(Text.size()));
  }
  if (Case == 3) upper(Text[0]);
  if (Case == 4) {
    bool wordStart = true;
    for (char16_t& c : Text) {
      // The separator table is indexed by a byte, so characters from 256 up are not looked up and
      // count as part of a word. Each character after a separator, and the very first, starts a
      // word.
      const bool separator = c < 256 && WordSeparators[static_cast<std::uint8_t>(c)];
      if (wordStart && !separator) upper(c);
      wordStart = separator;
    }
  }
}

void InsertDateTime(TDoc& Doc, std::int32_t Language, std::int32_t Index) {
  TLangDateTimeFormatInfo* info = Options.DateTime.GetLangInfo(Language);
  const std::string picture = info->Picture(Index);
  const std::uint8_t caseOption = Options.DateTime.CaseFormat;
  // Remembered in the document so that the date dialog opens with this language next time.
  Doc.DateTimeLanguage = Language;
  // Held to the end of the function, so that it covers the field, the typed text and the
  // AutoCorrect pass alike.
  TTypingLanguage language(Doc, Language);
  if (Options.DateTime.UpdDtTm) {
    // Formats are numbered with the dates first and the times after them. If DateCount is 8, index
    // 7 makes a date field and index 8 a time field.
    insertFieldOfType(Doc, Index < info->Group().DateCount ? ftDate : ftTime,
                      DateFieldInstruction(picture, caseOption));
  } else {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::u16string text = FormatDateTimeForLanguage(picture, Language, now);
    // Done on the finished text before it is stored, for languages whose proofing options ask for
    // it, so the date or time does not break across lines at its spaces.
    if (ProofingLangOptions(Language).NonbrSpcs) std::replace(text.begin(), text.end(), u' ', u'\u00A0');
    ApplyDateCase(text, caseOption);
    TMemory memory;
    utf16Memory(text, memory);
    std::uint16_t flags = ifUnicodeText | ((Options.Edit.Flags & eoSmartCutPaste) ? ifSmartSpacing : 0);
    // Comes before the history index is read, so that any step made while preparing the selection
    // is not mistaken for the inserted text.
    PrepareSelectionForTyping(Doc);
    const std::int32_t before = Doc.HistoryIndex;
    Doc.PerformOperation(okInputText, {&memory, &flags});
    // The low ten bits of a Windows language identifier are the primary language: 0x040C and
    // 0x0C0C both give 12, so all regional forms of French match. The history must have grown, as
    // otherwise no typed text stands before the caret.
    if ((Language & 0x3FF) == langFrench && Doc.HistoryIndex > before) autoCorrectInserted(Doc, text.size());
  }
  PlayEditSound(SoundInsertDateTime);
}

// In RTF a backslash followed by a return is a paragraph break. In a paragraph of length 11
// including its mark, a caret at 0 gets only the two breaks behind, at 4 gets both parts, and at
// 10 only the one before. An empty paragraph or an existing selection gets neither.
std::string HorizontalLineRtf(TDoc& Doc, const std::string& Props) {
  std::string before, after;
  if (!HasSelection(Doc)) {
    const std::int32_t length = Doc.GetPar(Doc.Caret.Par)->GetLength();
    const std::string_view text = Doc.GetPar(Doc.Caret.Par)->CharText().View();
    const bool mark = !text.empty() && text.back() == scParagraphMark;
    if (Doc.Caret.Offset > 0) before = "\\\r";
    // The paragraph mark is not text to be pushed below the line, so it is left out of the
    // comparison.
    if (Doc.Caret.Offset < length - (mark ? 1 : 0)) after = "\\\r\\\r";
  }
  return "{\\rtf1\\ansi" + before + "{\\pict{\\*\\picprop" + Props + "}}" + after + "}";
}

// Builds one TEditCommand per kind of command and plugs it under one identifier or a range; a
// shared handler tells its commands apart by the identifier it is given. The lambdas capture
// nothing and read the options and runners when called, so a runner set later still takes effect.
void PlugInsertionCommands(TCommandManager& Manager) {
  TEditCommand dateTime;
  dateTime.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    const std::int32_t language = caretLanguage(*doc);
    TLangDateTimeFormatInfo* info = Options.DateTime.GetLangInfo(language);
    // The direct format commands map to format indices by their distance from the first: 4260 is
    // index 0, 4265 is index 5 and 4300 is index 40.
    const std::int32_t index = id == CmdInsertDate ? info->DefDateFmt
                               : id == CmdInsertTime ? info->DefTimeFmt
                                                     : id - CmdDateFormatFirst;
    InsertDateTime(*doc, language, index);
  };
  dateTime.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return dateNeeds(m); };
  PlugEditCommand(Manager, CmdInsertDate, dateTime);
  PlugEditCommand(Manager, CmdInsertTime, dateTime);
  PlugEditCommand(Manager, CmdDateFormatFirst, CmdDateFormatLast, dateTime);

  TEditCommand dialogDate;
  dialogDate.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
    // Starts from the language last used for a date in this document, if there is one, else from
    // the caret's. The dialog can change the variable.
    std::int32_t language = doc->DateTimeLanguage > 0 ? doc->DateTimeLanguage : caretLanguage(*doc);
    if (!insertionRunners().ShowDateTimeDialog(language)) return;
    // The format is read from the language that came back from the dialog, not from the one it was
    // opened with.
    InsertDateTime(*doc, language, Options.DateTime.GetLangInfo(language)->LastDateFmt);
  };
  dialogDate.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return RunnerReady(m, insertionRunners().ShowDateTimeDialog) && dateNeeds(m);
  };
  PlugEditCommand(Manager, CmdInsertDateTime, dialogDate);

  TEditCommand pageField;
  pageField.Execute = [](TCommandManager&, TDoc* doc, TCommandId id) {
    // The two identifiers are adjacent, so one range covers both; anything other than the page
    // number command inserts the page count.
    insertFieldOfType(*doc, id == CmdInsertPageNumber ? ftPage : ftNumPages, u"");
  };
  pageField.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return needsFieldInsertion(m); };
  PlugEditCommand(Manager, CmdInsertPageNumber, CmdInsertPageCount, pageField);

  TEditCommand symbol;
  symbol.Execute = [](TCommandManager&, TDoc*, TCommandId) { insertionRunners().ShowSymbolsWindow(); };
  symbol.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return RunnerReady(m, insertionRunners().ShowSymbolsWindow); };
  PlugEditCommand(Manager, CmdInsertSymbol, symbol);

  TEditCommand line;
  line.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertHorizontalLine(*doc); };
  line.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    // In quiet mode no dialog is needed, so a missing dialog runner does not disable the command.
    return (Options.Internal.Flags & ioQuietHorizontalLine) || RunnerReady(m, insertionRunners().ShowHorizontalLineDialog);
  };
  PlugEditCommand(Manager, CmdInsertHorizontalLine, line);

  TEditCommand picture;
  picture.Execute = [](TCommandManager& m, TDoc*, TCommandId id) {
    insertPictureFrom(m, id == CmdInsertClipart ? clipartFolder()
                                                : hooks().LastPictureFolder ? hooks().LastPictureFolder() : "");
  };
  picture.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    // Execute only forwards to the parameterised picture command, so this one is available exactly
    // when that one is plugged.
    if (m.IsPlugged(CmdParamInsertPicture)) return true;
    SetNotAvailable(m);
    return false;
  };
  PlugEditCommand(Manager, CmdInsertPicture, picture);
  PlugEditCommand(Manager, CmdInsertClipart, picture);

  TEditCommand file;
  file.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertFileCommand(*doc); };
  file.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    // Both the open dialog and the paste operation must be ready before a file can be chosen.
    return RunnerReady(m, FileCommandHooks().RunOpenDialog) && OperationReady(m, okPaste);
  };
  PlugEditCommand(Manager, CmdInsertFile, file);

  TEditCommand field;
  field.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertFieldCommand(*doc); };
  field.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return RunnerReady(m, insertionRunners().ShowFieldDialog) && needsFieldInsertion(m);
  };
  PlugEditCommand(Manager, CmdInsertField, field);

  TEditCommand addresses;
  addresses.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertAddresses(*doc); };
  addresses.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return RunnerReady(m, insertionRunners().EnsureAddressBooks) && RunnerReady(m, insertionRunners().ShowEditAddressBookDialog);
  };
  PlugEditCommand(Manager, CmdInsertAddresses, addresses);
  TEditCommand books;
  books.Target = TEditTargetRule::Always;
  books.Execute = [](TCommandManager&, TDoc*, TCommandId) {
    // This command has no IsEnabled handler, so the runner is tested here before it is called.
    if (insertionRunners().ShowManageAddressBooks) insertionRunners().ShowManageAddressBooks();
  };
  PlugEditCommand(Manager, CmdAddressBooks, books);

  TEditCommand find;
  // The offset tells the window which command opened it: 0 for find, 1 for replace.
  find.Execute = [](TCommandManager&, TDoc*, TCommandId id) { insertionRunners().ShowFindReplace(id - CmdFind); };
  find.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) { return RunnerReady(m, insertionRunners().ShowFindReplace); };
  PlugEditCommand(Manager, CmdFind, CmdReplace, find);
  TEditCommand findCommand;
  // The identifiers 3645 to 3649 reach the runner as 0 to 4.
  findCommand.Execute = [](TCommandManager&, TDoc*, TCommandId id) { insertionRunners().RunFindReplaceCommand(id - CmdFindNext); };
  findCommand.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return RunnerReady(m, insertionRunners().RunFindReplaceCommand);
  };
  PlugEditCommand(Manager, CmdFindNext, CmdFindCommandLast, findCommand);

  TEditCommand saveSelection;
  saveSelection.Execute = [](TCommandManager& m, TDoc* doc, TCommandId) { saveSelectionAs(m, *doc); };
  saveSelection.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // The selection check comes first, as Execute goes on to dereference the document's selection.
    return RequireCopyableSelection(m, *doc) && RunnerReady(m, insertionRunners().SaveSelectionAs);
  };
  PlugEditCommand(Manager, CmdSaveSelectionAs, saveSelection);
  TEditCommand savePictures;
  savePictures.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertionRunners().SavePicturesAs(*doc); };
  savePictures.IsEnabled = [](TCommandManager& m, TDoc* doc, TCommandId) {
    // Without a picture there is nothing to save; no reason of its own fits.
    if (!FindObjectsInSelection(*doc, nullptr, nullptr, 1)) {
      m.SetDisabledReason(87);
      return false;
    }
    return RunnerReady(m, insertionRunners().SavePicturesAs);
  };
  PlugEditCommand(Manager, CmdSavePicturesAs, savePictures);

  TEditCommand calculate;
  calculate.Execute = [](TCommandManager&, TDoc* doc, TCommandId) { insertionRunners().CalculateExpression(*doc); };
  calculate.IsEnabled = [](TCommandManager& m, TDoc*, TCommandId) {
    return RunnerReady(m, insertionRunners().CalculateExpression);
  };
  PlugEditCommand(Manager, CmdCalculate, calculate);
}
