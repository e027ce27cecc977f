// The clip, index and locked-selection commands (see ClipIndexCommands.h).
#include "ui/commands/ClipIndexCommands.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/Paste.h"
#include "platform/files/Files.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/Shell.h"
#include "platform/system/Errors.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/NameChecks.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/ObjectCommands.h"

namespace {

// Codes for SetDisabledReason. The enabled tests below hand one over through fail, so a disabled
// command carries the cause of the first condition that did not hold.
constexpr std::uint8_t reasonNoClip = 76;
constexpr std::uint8_t reasonNoIndexEntries = 95;
constexpr std::uint8_t reasonSeveralIndexEntries = 96;
constexpr std::uint8_t reasonNoIndex = 98;
constexpr std::uint8_t reasonNothingLocked = 99;
constexpr std::uint8_t reasonNoFragmentListed = 100;
constexpr std::uint8_t reasonAlreadyLocked = 101;
constexpr std::uint8_t optMsgDeleteClip = 22;
// These three are run or plugged by name further down: 5353 executes cmdDelete on the fragments it
// has selected, and 5355 executes cmdHeaderFooterEditing when a header or footer is being edited.
constexpr TCommandId cmdInsertClip = 5200, cmdDelete = 3220, cmdHeaderFooterEditing = 7200;

TCommandRunners& runners() { return CommandRunners(); }

// The result is false in every case, so a test can be written as "condition || fail(m, reason)":
// the reason is recorded only when the condition does not hold.
bool fail(TCommandManager& m, std::uint8_t reason) {
  m.SetDisabledReason(reason);
  return false;
}

void invalidateUI() {
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// The dot stays in the result: "Photo.PNG" gives ".png", and a name without an extension gives an
// empty string. The lambda takes unsigned char because tolower is undefined for negative values,
// which bytes above 127 can be.
std::string lowerExtension(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

template <std::size_t N>
bool extensionIn(const std::string& file, const std::array<std::string_view, N>& list) {
  // The comparison is exact, so an entry of the list can match only when it is in lower case and
  // starts with its dot.
  const std::string ext = lowerExtension(file);
  return std::find(list.begin(), list.end(), ext) != list.end();
}

bool isPictureFile(const std::string& file) { return extensionIn(file, PictureExtensions); }
bool isDocumentFile(const std::string& file) { return extensionIn(file, DocumentExtensions); }

// ---- clips ------------------------------------------------------------------

std::string selectedClip() { return runners().SelectedClip ? runners().SelectedClip() : std::string(); }

// The bit of Options.Edit.Flags that insertClip clears while a clip of the symbols folder is
// pasted.
constexpr std::uint32_t editSmartCutAndPaste = 0x20;

// 5200 and the picture half of 5213. The paste knows it takes a clip (the
// dispatcher's clip bits): the clip's computed fields are updated, it adds
// nothing to the recent documents, and without Ctrl it takes the formatting
// at the caret. A clip of the "Symbols" folder gets no smart spacing.
void insertClip(TDoc& doc, const std::string& file) {
  auto& services = EditingServices();
  // GetKeyState is negative while the key is down, so Ctrl is read here, at the moment of the
  // insertion, and passed on as a dispatcher bit.
  const std::uint16_t bits = static_cast<std::uint16_t>(
      dsInsertingClip | (GetKeyState(VK_CONTROL) < 0 ? dsClipWithCtrl : 0) | (IsInSymbolsFolder(file) ? dsSymbolsClip : 0));
  // Copied before the next line may clear the bit; the restorer needs the old value.
  const std::uint32_t editFlags = Options.Edit.Flags;
  if (bits & dsSymbolsClip) Options.Edit.Flags &= ~editSmartCutAndPaste;
  if (services.SetDispatcherFlags) services.SetDispatcherFlags(bits, true);
  // The clean-up sits in a destructor so that it also runs when InsertFile throws. Otherwise later
  // pastes would still be taken for clips, and smart spacing would stay off.
  struct TRestore {
    std::uint32_t EditFlags;
    bool Symbols;
    ~TRestore() {
      // All three bits are cleared, whichever of them were set above.
      if (EditingServices().SetDispatcherFlags)
        EditingServices().SetDispatcherFlags(dsInsertingClip | dsSymbolsClip | dsClipWithCtrl, false);
      // Only the one bit is put back, so other edit options that changed during the insertion keep
      // their new values. With flags 0x21 before, the paste runs with 0x01; if it leaves 0x03, the
      // result is 0x23.
      if (Symbols) Options.Edit.Flags = (Options.Edit.Flags & ~editSmartCutAndPaste) | (EditFlags & editSmartCutAndPaste);
    }
  } restore{editFlags, (bits & dsSymbolsClip) != 0};
  InsertFile(doc, file, dfDetect);
}

// 5205.
void deleteClipCommand() {
  const std::string clip = selectedClip();
  if (clip.empty()) return;
  const std::string q = FormatMessage("Are you sure that you want to delete the \"%s\" clip?", ClipDisplayName(clip));
  if (ShowOptionalMessage(q, mkConfirmation, optMsgDeleteClip) != mrYes) return;
  // The clip after it becomes the selection, the one before when it is the last.
  std::string next;
  // The neighbour is looked up before the file goes, while the clip still has a place in the
  // listing. With files a, b and c, deleting b picks c and deleting c picks b; a clip that is
  // alone or not listed leaves next empty.
  if (runners().ClipFolderFiles) {
    const std::vector<std::string> files = runners().ClipFolderFiles();
    const auto it = std::find(files.begin(), files.end(), clip);
    if (it != files.end()) {
      if (it + 1 != files.end()) {
        next = *(it + 1);
      } else if (it != files.begin()) {
        next = *(it - 1);
      }
    }
  }
  DWORD error = 0;
  // Asked before the move so that a locked clip gets its own message. The three branches exclude
  // one another: the selection moves on only when the clip really went to the trash.
  if (IsFileInUse(clip)) {
    ShowError(FormatMessage("Unable to delete clip \"%s\". It is locked by Quillora or by another application.", clip));
  } else if (!MoveToTrash(clip, &error)) {
    ShowError(FormatMessage("Unable to delete clip \"%s\".", clip));
  } else if (runners().SelectClip) {
    runners().SelectClip(next);
  }
  // Outside the branches, so the panel is refreshed after a failed deletion too.
  if (runners().RefreshClipLibrary) runners().RefreshClipLibrary();
}

// 5210: documents open in the program, pictures in the desktop's program;
// nothing else is ever run.
void editClipCommand() {
  const std::string clip = selectedClip();
  if (clip.empty()) return;
  auto& fh = FileCommandHooks();
  // This comes before the extension tests: a clip that is already open goes to OpenDocument
  // whatever its extension is.
  if (DocServices().FindOpenDocument && DocServices().FindOpenDocument(clip)) {
    if (fh.OpenDocument) fh.OpenDocument(clip, dfDetect, false);
    return;
  }
  if (isPictureFile(clip)) {
    // ShellExecute reports success with a value above 32; anything up to 32 is an error code.
    if (ShellExecuteA(nullptr, "open", clip.c_str(), "", "", 1) <= 32)
      ShowInformation(FormatMessage("Unable to launch editor for clip \"%s\".", clip));
    return;
  }
  if (isDocumentFile(clip)) {
    if (fh.OpenDocument) fh.OpenDocument(clip, dfDetect, false);
    return;
  }
  ShowInformation(FormatMessage(
      "The clip \"%s\" is neither a document nor a picture. Quillora does not open other files.", clip));
}

// 5212.
void renameClipCommand() {
  const std::string clip = selectedClip();
  if (clip.empty()) return;
  namespace fs = std::filesystem;
  const fs::path path(clip);
  const std::string folder = path.parent_path().string();
  // The user edits the name without its extension, and the comparison with oldName below tells an
  // unchanged name from a new one.
  const std::string oldName = ClipDisplayName(clip);
  std::string name = oldName;
  auto check = [&](std::string& n) { return ValidateClipName(n, clip, folder); };
  // A cancelled dialog and an unchanged name end alike, before the file is touched.
  if (!runners().ShowStrEditDialog(name, "Rename Clip", 0, check) || name == oldName) return;
  // Folder and extension come from the old path: renaming "a.rtf" to "b" gives "b.rtf" in the same
  // folder, so a rename cannot change the clip's type.
  const std::string target = (path.parent_path() / (name + path.extension().string())).string();
  // Asked after the dialog has closed, because the clip may have been opened while the dialog was
  // up.
  if (IsFileInUse(clip)) {
    ShowError(
        FormatMessage("Unable to rename clip \"%s\". It is locked by Quillora or by another application.", oldName));
    return;
  }
  // A target that exists makes this fail instead of being overwritten, even if it appeared after
  // the name was checked.
  if (!RenameWithoutReplacing(clip, target)) {
    ShowError(FormatMessage("Unable to rename clip \"%s\".", oldName));
    return;
  }
  // The selection must follow to the new path, since the old one no longer names a file.
  if (runners().SelectClip) runners().SelectClip(target);
  if (runners().RefreshClipLibrary) runners().RefreshClipLibrary();
}

// 5213: the clip goes through a hidden document onto the clipboard.
void copyClipCommand(TCommandManager& m) {
  const std::string clip = selectedClip();
  if (clip.empty()) return;
  // Declared before the restorer and therefore destroyed after it: PopTargetDoc still runs while
  // the hidden document exists.
  auto hidden = std::make_unique<TDoc>(true);
  // With the hidden document as target, the copy command at the end works on it and not on the
  // user's document.
  m.PushTargetDoc(hidden.get());
  // Reading the clip shows its own progress: the status bar's message comes
  // back afterwards.
  if (runners().PushStatusMessage) runners().PushStatusMessage();
  // Undoes the pushes in reverse order and clears the plain-only flag on every way out, including
  // the early return for a clip that does not load.
  struct TRestore {
    TCommandManager& M;
    ~TRestore() {
      M.SetFlags(cmfCopyPlainOnly, false);
      if (runners().PopStatusMessage) runners().PopStatusMessage();
      M.PopTargetDoc();
    }
  } restore{m};
  TDoc& doc = *hidden;
  if (isPictureFile(clip)) {
    // insertClip pastes into a document that has to exist already, so the hidden one is set up
    // empty first. The other branch gets its content from LoadDocument.
    doc.InitNewDocument();
    insertClip(doc, clip);
    // From offset 0 to offset 1 of paragraph 0: the single character at the very start, where the
    // insertion put the picture.
    SetSelection(doc, 0, 0, 0, 1, 0);
    m.SetFlags(cmfCopyPlainOnly, true);
  } else {
    TDocOpeningOptions o;
    o.FileName = clip;
    o.Format = dfDetect;
    doc.QuietFormatMismatch = 1;
    doc.NoCopyQuestion = 1;
    // Loaded quietly: a clip that cannot be read copies nothing and says nothing.
    bool loaded = false;
    // The former value is kept and put back instead of false, so that messages a caller had
    // already suppressed stay suppressed.
    const bool quiet = MessagesSuppressed;
    MessagesSuppressed = true;
    try {
      loaded = LoadDocument(doc, o);
    } catch (const std::exception&) {
      // A load that throws counts the same as one that returns false.
      loaded = false;
    }
    MessagesSuppressed = quiet;
    // Leaves before the copy command, so the clipboard keeps what it held.
    if (!loaded) return;
    // Only the main text is selected for copying, not the document's other stories.
    TFragment main;
    GetMainTextRange(doc, main);
    SetSelection(doc, main.StartPos.Par, main.StartPos.Offset, main.EndPos.Par, main.EndPos.Offset, 0);
    if (doc.Format == dfText) m.SetFlags(cmfCopyPlainOnly, true);
  }
  // Has to run inside this function's scope: the target document and the plain-only flag last only
  // until the restorer is destroyed.
  m.Execute(cmCopy);
}

// ---- index --------------------------------------------------------------------

bool indexEntriesExist(TCommandManager& m, TDoc& doc) {
  // The list is brought up to date before it is counted; it may still be null afterwards, which
  // counts as no entries.
  if (FieldWorkers().UpdateIndexEntryList) FieldWorkers().UpdateIndexEntryList(doc);
  return (doc.IndexEntries && doc.IndexEntries->Count > 0) || fail(m, reasonNoIndexEntries);
}

// A document without a list of indexes yields a shared empty one, so callers can read Count
// without a null test. Otherwise the reference is to the document's own list, which can change
// under an operation; a caller that removes fields takes a copy first.
const TList& indexesAt(TDoc& doc) {
  static TList empty;
  return doc.FieldLists[faIndexes] ? *doc.FieldLists[faIndexes] : empty;
}

// One value for the whole program, not one per document. It starts as a plain INDEX and is
// replaced by indexCommand whenever a new index has been made.
std::u16string& rememberedIndexInstruction() {
  static std::u16string instruction = u"INDEX";
  return instruction;
}

// The last index field of the document.
TField* lastIndexField(TDoc& doc) {
  // The field list is read only after this call has brought it up to date.
  doc.UpdateFieldIndex();
  TField* last = nullptr;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    // Records of another kind or type are passed over, and each match replaces the one before it,
    // so the last in list order remains.
    if (f->Kind == FieldKindCode && f->FieldType == ftIndex) last = f;
  }
  return last;
}

// New edits the index at the caret or offers to modify the last one before it creates another;
// Modify opens the dialog for the first index; Update repeats the first index's own instruction
// without a dialog.
enum class TIndexMode { New, Modify, Update };

// Works in three steps: find the index concerned, if there is one; settle the instruction, from
// that index or the remembered one, and let the dialog change it; then run the operation.
// Cancelling the question or the dialog returns before the operation.
void indexCommand(TDoc& doc, TIndexMode mode) {
  std::u16string instruction = rememberedIndexInstruction();
  TField* existing = nullptr;
  if (mode == TIndexMode::New) {
    // With a selection, its first fragment's start decides which index the command is in, not the
    // caret.
    const TTextPos start = HasSelection(doc) ? doc.Selection->GetItem(0)->StartPos : doc.Caret;
    TField* around = doc.FindFieldAt(start, nullptr, nullptr, ftIndex, FieldKindCode);
    // Not searched for when the caret is already in an index, and then no question is asked
    // either.
    TField* last = around ? nullptr : lastIndexField(doc);
    // The index at the caret is the one the dialog edits.
    if (around) existing = around;
    if (last) {
      // The question is put with the index selected so that the user sees which one is meant.
      // Selection and caret are saved because two of the three answers need them back.
      TCompoundFragment* saved = AllocCompoundFragment();
      saved->Assign(*doc.Selection);
      const TTextPos caret = doc.Caret;
      TFragment range;
      doc.GetFieldRange(last, range);
      SetSelection(doc, range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par, range.EndPos.Offset, 0);
      if (doc.Form) ScrollCaretIntoView(doc, ScrollOrdinary);
      const TModalResult answer = ShowMessageBox(
          "This document already contains an index.\r\rClick \"Yes\" to modify the selected index.\r\rClick \"No\" "
          "to create a new index.",
          mkConfirmation, mbYesNoCancel);
      // No and Cancel both return to the old place: No because the new index belongs there, Cancel
      // because nothing may change. After Yes the index stays selected.
      if (answer != mrYes) {
        doc.Selection->Assign(*saved);
        doc.Caret = caret;
        UpdateCurrentFormat(doc);
      }
      // Released before the answer is acted on, since Cancel returns just below and would
      // otherwise skip it.
      ReleaseCompoundFragment(saved);
      if (answer == mrYes) {
        existing = last;
      } else if (answer != mrNo) {
        return;
      }
    }
  } else {
    const TList& indexes = indexesAt(doc);
    // The enabled tests already ask for an index; this keeps Get(0) from reading an empty list if
    // the command runs without them.
    if (indexes.Count == 0) return;
    existing = indexes.Get<TField>(0);
  }
  if (existing) instruction = existing->Instruction;
  // The dialog works on the instruction in place, and what it leaves there goes to the operation.
  // Its last argument is false while the caret is in a table.
  if (mode != TIndexMode::Update &&
      !runners().ShowIndexDialog(doc, instruction, !IsParInTable(doc, doc.Caret.Par)))
    return;
  doc.PerformOperation(okIndex, {&instruction});
  // Only a newly made index sets the pattern for the next one; modifying or updating leaves the
  // remembered instruction alone.
  if (!existing) rememberedIndexInstruction() = instruction;
}

// The text an index entry is made from, as it stands in the document: the
// selection in one paragraph, else the word at the caret.
std::u16string entrySourceText(TDoc& doc) {
  std::u16string text;
  if (HasSelection(doc)) {
    const TFragment f = *doc.Selection->GetItem(0);
    // A selection running over several paragraphs is not used; the word at the caret is taken
    // instead. Of a selection with several fragments only the first is looked at.
    if (f.StartPos.Par == f.EndPos.Par) {
      GetFragmentText(doc, f, 0, text);
      return text;
    }
  }
  TTextSpan span;
  GetWordAt(doc, doc.Caret, span);
  GetRangeText(doc, span, 0, text);
  return text;
}

// That text without the blanks around it.
std::u16string entryText(const std::u16string& text) {
  // The no-break space counts as a blank, beside the space, the tab and the carriage return.
  const auto notBlank = [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\u00A0'; };
  const auto first = std::find_if(text.begin(), text.end(), notBlank);
  // The base of the reverse iterator points just past the last character that is not blank. For "
  // ab " the bounds are 2 and 4, which gives "ab". For text of blanks only, first is the end and
  // last the beginning, so the comparison below fails and the result is empty.
  const auto last = std::find_if(text.rbegin(), text.rend(), notBlank).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

std::u16string entryInstruction(const std::u16string& text) {
  std::u16string escaped;
  EscapeFieldArgument(text, escaped);
  // The text Paris becomes XE "Paris". The argument is escaped before the quotes go round it, so
  // they remain the ones that delimit it.
  return u"XE \"" + escaped + u"\"";
}

// 5300, 5301.
void newIndexEntryCommand(TDoc& doc) {
  const std::u16string source = entrySourceText(doc);
  std::u16string instruction = entryInstruction(entryText(source));
  // The result chooses the operation: 1 marks a single entry, 8 passes the text and the
  // instruction to the operation that marks entries from lists, and any other value leaves the
  // document alone.
  switch (runners().ShowIndexEntryDialog(doc, instruction, 0)) {
    case 1:
      doc.PerformOperation(okMarkIndexEntry, {&instruction});
      // Needed before the search below, which looks for the new entry in this list.
      if (FieldWorkers().UpdateIndexEntryList) FieldWorkers().UpdateIndexEntryList(doc);
      // The new entry becomes the index page's highlighted one.
      if (runners().HighlightIndexEntry && doc.IndexEntries)
        for (std::int32_t i = 0; i < doc.IndexEntries->Count; ++i)
          if (auto* entry = doc.IndexEntries->Get<TField>(i); entry && entry->Instruction == instruction) {
            // The entry is recognised by its instruction text alone, so among entries with equal
            // instructions the first in the list is highlighted.
            runners().HighlightIndexEntry(doc, entry);
            break;
          }
      if (EditCommandHooks().UpdateUI) EditCommandHooks().UpdateUI();
      break;
    case 8: {
      TWideStringList texts, instructions;
      // The text goes in as it stands in the document, blanks included; only the instruction was
      // built from the trimmed text.
      texts.Add(source);
      instructions.Add(instruction);
      const std::int32_t before = doc.IndexEntries ? doc.IndexEntries->Count : 0;
      doc.PerformOperation(okMarkIndexEntries, {&texts, &instructions});
      if (FieldWorkers().UpdateIndexEntryList) FieldWorkers().UpdateIndexEntryList(doc);
      const std::int32_t after = doc.IndexEntries ? doc.IndexEntries->Count : 0;
      ShowInformation(FormatMessage("New entries added: %d", static_cast<int>(after - before)));
      break;
    }
    default: break;
  }
}

// The trimmed text of a one-paragraph cell; false for a cell of more paragraphs.
bool cellText(TDoc& doc, std::int32_t par, std::u16string& text, std::int32_t& next) {
  TFragment cell;
  GetCellRange(doc, par, cell);
  // Set before the test for several paragraphs, so it is valid in both cases: the first paragraph
  // behind the cell.
  next = cell.EndPos.Par + 1;
  if (cell.StartPos.Par != cell.EndPos.Par) return false;
  GetFragmentText(doc, cell, 0, text);
  std::u16string t;
  // Control characters below 0x20 are dropped, except tabs, before the ends are trimmed; a mark at
  // the end of the cell would otherwise shield the blanks in front of it.
  for (char16_t c : text)
    if (c >= 0x20 || c == u'\t') t += c;
  const auto notBlank = [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\u00A0'; };
  const auto first = std::find_if(t.begin(), t.end(), notBlank);
  const auto last = std::find_if(t.rbegin(), t.rend(), notBlank).base();
  text = first < last ? std::u16string(first, last) : std::u16string();
  return true;
}

// The pairs of the first two-column table of the main text and notes; false when there is none.
bool autoMarkPairs(TDoc& doc, TWideStringList& texts, TWideStringList& instructions) {
  TFragment range;
  GetMainAndNotesRange(doc, range);
  for (std::int32_t p = range.StartPos.Par; p <= range.EndPos.Par && p < doc.GetParCount(); ++p) {
    if (!IsParInTable(doc, p)) continue;
    TFragment table;
    GetTableRange(doc, p, table);
    TFragment firstRow;
    GetRowRange(doc, table.StartPos.Par, firstRow);
    // The first row alone decides whether the table counts as two-column: its closing paragraph
    // must have cell number 2. Later rows may differ and are tested one by one below.
    const bool twoCells = GetCellNumber(doc, firstRow.EndPos.Par) == 2;
    if (!twoCells) {
      // Jumps to the table's last paragraph, and the loop's increment then steps behind it, so
      // each rejected table is measured only once.
      p = table.EndPos.Par;
      continue;
    }
    // The texts taken so far. When a text occurs in several rows, the first row wins; the
    // comparison is made after trimming and respects case.
    std::vector<std::u16string> seen;
    for (std::int32_t row = table.StartPos.Par; row <= table.EndPos.Par;) {
      TFragment r;
      GetRowRange(doc, row, r);
      const std::int32_t next = r.EndPos.Par + 1;
      std::u16string find, entry;
      std::int32_t after = 0, after2 = 0;
      // A row counts only if it is exactly two one-paragraph cells followed by the row's closing
      // paragraph. For a row in paragraphs 10 to 12, the first cell gives after = 11 and the
      // second after2 = 12, which is the row's end. Rows with an empty cell or a repeated text are
      // skipped without a message.
      if (GetCellNumber(doc, r.EndPos.Par) == 2 && cellText(doc, row, find, after) && after < r.EndPos.Par &&
          cellText(doc, after, entry, after2) && after2 == r.EndPos.Par && !find.empty() && !entry.empty() &&
          std::find(seen.begin(), seen.end(), find) == seen.end()) {
        seen.push_back(find);
        // The two lists grow together: an item in one belongs to the item at the same position in
        // the other.
        texts.Add(find);
        instructions.Add(entryInstruction(entry));
      }
      row = next;
    }
    // The first two-column table ends the search even if none of its rows gave a pair; the caller
    // then gets true and empty lists.
    return true;
  }
  return false;
}

// 5303.
void indexAutoMarkCommand(TDoc& doc) {
  std::string file;
  if (!runners().ChooseDocumentFile(file)) return;
  // A document already open in the program is read from memory as it stands there; only one that
  // is not open is loaded, into a hidden document.
  TDoc* source = DocServices().FindOpenDocument ? DocServices().FindOpenDocument(file) : nullptr;
  // Owns the hidden document. It lives at function level because source points into it after the
  // block that loads it has ended.
  std::unique_ptr<TDoc> loaded;
  if (!source) {
    loaded = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = dfDetect;
    loaded->QuietFormatMismatch = 1;
    loaded->NoCopyQuestion = 1;
    if (!LoadDocument(*loaded, o)) return;
    source = loaded.get();
  }
  TWideStringList texts, instructions;
  if (!autoMarkPairs(*source, texts, instructions)) {
    ShowInformation(FormatMessage("The \"%s\" document doesn't contain a two-column table.",
                                  std::filesystem::path(file).filename().string()));
    return;
  }
  // The entries are counted on a current list both times, so the difference is what this command
  // added: 12 before and 15 after reports 3.
  if (FieldWorkers().UpdateIndexEntryList) FieldWorkers().UpdateIndexEntryList(doc);
  const std::int32_t before = doc.IndexEntries ? doc.IndexEntries->Count : 0;
  doc.PerformOperation(okMarkIndexEntries, {&texts, &instructions});
  if (FieldWorkers().UpdateIndexEntryList) FieldWorkers().UpdateIndexEntryList(doc);
  const std::int32_t after = doc.IndexEntries ? doc.IndexEntries->Count : 0;
  ShowInformation(FormatMessage("New entries added: %d", static_cast<int>(after - before)));
}

// ---- locked selections ------------------------------------------------------------

bool lockedExist(TDoc& doc) {
  // The locked ranges are read only after the field index is current. The functions below that use
  // LockedRanges without a null test rely on this check having succeeded first.
  doc.UpdateFieldIndex();
  return doc.LockedRanges && doc.LockedRanges->Count > 0;
}

bool fragmentLocked(TDoc& doc, const TFragment& f) {
  for (std::int32_t i = 0; i < doc.LockedRanges->Count; ++i) {
    const TFragment& r = doc.LockedRanges->Get<TField>(i)->Range;
    // The fragment must lie wholly within one lock, equal ends included. With a lock from offset 5
    // to 20, 8 to 12 and 5 to 20 are locked, but 3 to 10 is not; nor is a fragment that only two
    // neighbouring locks cover together.
    if (CompareTextPos(r.StartPos, f.StartPos) <= 0 && CompareTextPos(f.EndPos, r.EndPos) <= 0) return true;
  }
  return false;
}

std::vector<TFragment> listedFragments() {
  return runners().SelectedLockedFragments ? runners().SelectedLockedFragments() : std::vector<TFragment>{};
}

// Replaces the document's selection with the given fragments. It sets the anchor but not the
// caret, so a caller that wants the caret there has to move it itself.
void selectFragments(TDoc& doc, const std::vector<TFragment>& fragments) {
  // Nothing to select leaves the present selection as it is; it also keeps GetItem(0) below from
  // reading an empty list.
  if (fragments.empty()) return;
  TCompoundFragment* s = AllocCompoundFragment();
  s->SetCount(0);
  for (const TFragment& f : fragments) s->Insert(s->GetCount(), f);
  s->Normalize();
  doc.Selection->Assign(*s);
  // Read after Normalize, which may change which fragment comes first.
  doc.SelectionAnchor = s->GetItem(0)->StartPos;
  ReleaseCompoundFragment(s);
  UpdateCurrentFormat(doc);
}

bool notInHeaderFooter(TCommandManager& m, TDoc& doc) {
  return doc.EditedHeaderFooter == nullptr || fail(m, ReasonHeaderFooterEdited);
}

bool listedLocked(TCommandManager& m, TDoc& doc) {
  // The conditions go from general to particular: without any lock the reason is that nothing is
  // locked, and only then does it matter whether one is picked in the list. The callback is
  // checked before it is called.
  if (!lockedExist(doc)) return fail(m, reasonNothingLocked);
  if (!RunnerReady(m, runners().SelectedLockedFragments)) return false;
  return !runners().SelectedLockedFragments().empty() || fail(m, reasonNoFragmentListed);
}

// Kind 82: Locks nil locks the selection; else the listed locks are released.
void lockSelection(TDoc& doc, TList* locks) {
  doc.PerformOperation(okLockSelection, {locks});
  // A document without a form is not shown, so there is nothing to repaint.
  if (doc.Form) RepaintDocument(doc);
}

// The locks whose ranges are among Fragments (nil: every lock).
void releaseLocks(TDoc& doc, const std::vector<TFragment>* fragments) {
  // The locks are gathered first and released by one operation, so the loop does not run over a
  // list that is being changed.
  TList locks;
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.LockedRanges->Count; ++i) {
    auto* f = doc.LockedRanges->Get<TField>(i);
    bool listed = fragments == nullptr;
    // Both ends must match exactly; a fragment that only overlaps a lock does not release it.
    for (std::size_t k = 0; fragments && k < fragments->size() && !listed; ++k)
      listed = CompareTextPos((*fragments)[k].StartPos, f->Range.StartPos) == 0 &&
               CompareTextPos((*fragments)[k].EndPos, f->Range.EndPos) == 0;
    if (listed) locks.Add(f);
  }
  // A list goes in even when nothing matched. An empty list must not become null, since null would
  // lock the selection instead.
  lockSelection(doc, &locks);
}

// ---- registration ----------------------------------------------------------------

using TExec = std::function<void(TCommandManager&, TDoc&, TCommandId)>;
using TTest = std::function<bool(TCommandManager&, TDoc&, TCommandId)>;

// Adapts handlers that take a document by reference: without a document Execute does nothing and
// the test answers false. With no test given, IsEnabled stays unset. The check function is passed
// on as it is and has to cope with a null document itself.
void row(TCommandManager& m, TCommandId first, TCommandId last, TExec run, TTest test = nullptr,
         std::function<std::uint8_t(TCommandManager&, TDoc*, TCommandId)> check = nullptr) {
  TEditCommand c;
  c.Execute = [run = std::move(run)](TCommandManager& mm, TDoc* doc, TCommandId id) {
    if (doc) run(mm, *doc, id);
  };
  if (test)
    c.IsEnabled = [test = std::move(test)](TCommandManager& mm, TDoc* doc, TCommandId id) {
      return doc && test(mm, *doc, id);
    };
  c.CheckState = std::move(check);
  PlugEditCommand(m, first, last, c);
}
void row(TCommandManager& m, TCommandId id, TExec run, TTest test = nullptr,
         std::function<std::uint8_t(TCommandManager&, TDoc*, TCommandId)> check = nullptr) {
  row(m, id, id, std::move(run), std::move(test), std::move(check));
}

// A clip command that needs no document.
void clipRow(TCommandManager& m, TCommandId id, std::function<void(TCommandManager&)> run,
             std::function<bool(TCommandManager&)> test) {
  TEditCommand c;
  // The command brings its own test for its target, which here asks about the selected clip and
  // not about a document.
  c.Target = TEditTargetRule::OwnTest;
  c.Execute = [run = std::move(run)](TCommandManager& mm, TDoc*, TCommandId) { run(mm); };
  c.IsEnabled = [test = std::move(test)](TCommandManager& mm, TDoc*, TCommandId) { return test(mm); };
  PlugEditCommand(m, id, c);
}

bool clipPageHasClips(TCommandManager& m) {
  // Both callbacks are confirmed before either is called, so the reason for a missing clip is
  // given only when the panel can really be asked.
  if (!RunnerReady(m, runners().ClipPageHasClips) || !RunnerReady(m, runners().SelectedClip)) return false;
  return (runners().ClipPageHasClips() && !selectedClip().empty()) || fail(m, reasonNoClip);
}

bool anIndex(TCommandManager& m, TDoc& doc) { return indexesAt(doc).Count > 0 || fail(m, reasonNoIndex); }

bool atMostOneEntryListed(TCommandManager& m, TDoc& doc) {
  if (!indexEntriesExist(m, doc) || !RunnerReady(m, runners().SelectedIndexEntryCount) ||
      !RunnerReady(m, runners().RunIndexPageCommand))
    return false;
  // None listed is accepted as well as one; only several are refused.
  return runners().SelectedIndexEntryCount() <= 1 || fail(m, reasonSeveralIndexEntries);
}

// The order decides which reason is shown when both conditions fail: the one about row ends comes
// first.
bool indexPlace(TCommandManager& m, TDoc& doc) { return RequireNotRowEndsOnly(m, doc) && notInHeaderFooter(m, doc); }

}  // namespace

// Only the last extension goes: "note.v2.rtf" is shown as "note.v2".
std::string ClipDisplayName(const std::string& File) { return std::filesystem::path(File).stem().string(); }

// Tries two kinds of lock in turn, the program's own sharing rules and then flock. It keeps
// neither, so the answer describes the moment of the call.
bool IsFileInUse(const std::string& File) {
  // Locks the program takes on open documents (open-file-description locks).
  DWORD error = 0;
  const int fd = OpenSharedFile(File, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, &error);
  // Only a sharing violation means in use. A file that is missing or may not be opened answers
  // false, and the operation that follows reports the failure.
  if (fd < 0) return error == ERROR_SHARING_VIOLATION;
  CloseSharedFile(fd);
  // Whole-file locks of other programs.
  const int raw = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) return false;
  // LOCK_NB makes the call return at once instead of waiting for the holder. If the lock is
  // granted, closing the descriptor drops it again. errno is read here because the close may
  // overwrite it.
  const bool held = ::flock(raw, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(raw);
  return held;
}

// Moves a file to a new name only when that name is free. The test and the move are one step in
// the kernel, so no file created in between can be overwritten.
bool RenameWithoutReplacing(const std::string& Source, const std::string& Target) {
  if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the kernel or the file system does not know the flag, and the
  // fallback is tried. Any other, such as EEXIST for a name already taken, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that rename: a hard link claims the new name only
  // when it is free, then the old name goes.
  if (::link(Source.c_str(), Target.c_str()) != 0) return false;
  // When the old name cannot be removed, the new link is taken back, so a failed rename does not
  // leave the file under two names.
  if (::unlink(Source.c_str()) != 0) {
    ::unlink(Target.c_str());
    return false;
  }
  return true;
}

// True for a file at any depth below the library's top folder "symbols", in whatever case it is
// written. With the library at /c, /c/Symbols/a.rtf and /c/Symbols/Greek/a.rtf qualify.
bool IsInSymbolsFolder(const std::string& File) {
  namespace fs = std::filesystem;
  if (Options.ClipLib.Folder.empty()) return false;
  // Works on the path text alone: the disk is not consulted and symbolic links are not followed.
  const fs::path relative =
      fs::path(File).lexically_normal().lexically_relative(fs::path(Options.ClipLib.Folder).lexically_normal());
  auto part = relative.begin();
  // A first part of ".." means the file lies outside the library. A path of a single part is a
  // file directly in the library's folder, so /c/symbols is not taken for a clip of the folder.
  if (relative.empty() || part == relative.end() || *part == ".." || std::next(part) == relative.end()) return false;
  std::string top = part->string();
  std::transform(top.begin(), top.end(), top.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return top == "symbols";
}

// Binds the command numbers to the functions above. Many of the handlers call a runner without a
// null test; they depend on the enabled test plugged beside them, which asks RunnerReady for it. A
// handler that uses another runner needs that check added to its test.
void PlugClipIndexCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;

  // Clips.
  {
    TEditCommand insert;
    insert.Target = TEditTargetRule::OwnTest;
    insert.Execute = [](TCommandManager&, TDoc* doc, TCommandId) {
      const std::string clip = selectedClip();
      // Asked again at execution, since the selected clip may have changed since the enabled test
      // ran.
      if (!doc || clip.empty()) return;
      insertClip(*doc, clip);
      if (ObjectCommandHooks().FocusDocWindow) ObjectCommandHooks().FocusDocWindow(*doc);
    };
    insert.IsEnabled = [](TCommandManager& mm, TDoc* doc, TCommandId) {
      if (!doc) return fail(mm, ReasonNoDocument);
      if (!RunnerReady(mm, runners().SelectedClip)) return false;
      return !selectedClip().empty() || fail(mm, reasonNoClip);
    };
    PlugEditCommand(m, cmdInsertClip, insert);
  }
  clipRow(m, 5205, [](TCommandManager&) { deleteClipCommand(); }, clipPageHasClips);
  clipRow(m, 5210, [](TCommandManager&) { editClipCommand(); }, clipPageHasClips);
  clipRow(
      m, 5212, [](TCommandManager&) { renameClipCommand(); },
      [](TCommandManager& mm) { return clipPageHasClips(mm) && RunnerReady(mm, runners().ShowStrEditDialog); });
  clipRow(m, 5213, copyClipCommand, clipPageHasClips);
  {
    TEditCommand options;
    // There is no enabled test here, so the handler itself looks whether the dialog exists.
    options.Target = TEditTargetRule::Always;
    options.Execute = [](TCommandManager&, TDoc*, TCommandId) {
      if (runners().ShowClipLibraryOptionsDialog) runners().ShowClipLibraryOptionsDialog();
    };
    PlugEditCommand(m, 5215, options);
  }
  row(
      m, 5250,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // Written as Save Selection As writes: as a selection, whole cells as a table.
        std::string& folder = Options.ClipLib.AddTextClip_RecentFolder;
        // The folder is a reference into the options, so the old value must be copied before
        // "Tables" replaces it for the length of the call.
        const std::string saved = folder;
        const bool cells = doc.Selection && IsWholeCellsFragment(doc, *doc.Selection);
        if (cells) folder = "Tables";
        mm.SetFlags(cmfSavingSelection, true);
        // The value 255 stands for no table selection: it is used for anything but whole cells,
        // and restore returns to it.
        mm.CopyTableKind = cells ? GetTableSelectionKind(doc) : 255;
        auto restore = [&] {
          mm.SetFlags(cmfSavingSelection, false);
          mm.CopyTableKind = 255;
          // Put back only after whole cells. For other selections the folder was not replaced, so
          // one that the runner sets during the call remains.
          if (cells) folder = saved;
        };
        try {
          runners().AddSelectionToClipLibrary(doc);
        } catch (...) {
          // The flag and the table kind belong to the command manager and would affect later
          // copies, so they are reset before the exception travels on.
          restore();
          throw;
        }
        restore();
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return RequireCopyableSelection(mm, doc) && RunnerReady(mm, runners().AddSelectionToClipLibrary);
      });
  row(
      m, 5260,
      [](TCommandManager&, TDoc&, TCommandId) {
        runners().ShowQuickTables();
        ShowInformation(
            "Quick Tables are stored under the \"Tables\" folder of the Clip Library. They can be inserted directly "
            "from the Clip Library panel. Quick Tables can be also edited as any other clip of the Clip Library.");
      },
      [](TCommandManager& mm, TDoc&, TCommandId) { return RunnerReady(mm, runners().ShowQuickTables); });

  // Index.
  row(
      m, 5295, [](TCommandManager&, TDoc& doc, TCommandId) { indexCommand(doc, TIndexMode::New); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return indexPlace(mm, doc) && RunnerReady(mm, runners().ShowIndexDialog) && OperationReady(mm, okIndex);
      });
  row(
      m, 5300, 5301, [](TCommandManager&, TDoc& doc, TCommandId) { newIndexEntryCommand(doc); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return indexPlace(mm, doc) && RunnerReady(mm, runners().ShowIndexEntryDialog) &&
               OperationReady(mm, okMarkIndexEntry);
      });
  row(
      m, 5303, [](TCommandManager&, TDoc& doc, TCommandId) { indexAutoMarkCommand(doc); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return indexPlace(mm, doc) && RunnerReady(mm, runners().ChooseDocumentFile) &&
               OperationReady(mm, okMarkIndexEntries);
      });
  for (TCommandId id : {5305, 5320})
    row(
        m, id, [](TCommandManager&, TDoc&, TCommandId i) { runners().RunIndexPageCommand(i); },
        [](TCommandManager& mm, TDoc& doc, TCommandId) { return atMostOneEntryListed(mm, doc); });
  row(
      m, 5310, [](TCommandManager&, TDoc&, TCommandId i) { runners().RunIndexPageCommand(i); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return indexEntriesExist(mm, doc) && RunnerReady(mm, runners().RunIndexPageCommand);
      });
  row(
      m, 5315, 5316,
      [](TCommandManager&, TDoc&, TCommandId id) {
        // The pair works as a switch: 5315 sets the alphabetical flag and 5316 clears it.
        if (id == 5315) {
          Options.Internal.Flags |= IndexEntriesAlphabeticalFlag;
        } else {
          Options.Internal.Flags &= ~IndexEntriesAlphabeticalFlag;
        }
        // The order is a setting of the program, so the lists of all open documents are rebuilt,
        // not just that of the current one.
        if (DocObjectServices().OpenDocuments && FieldWorkers().UpdateIndexEntryList)
          for (TDoc* d : DocObjectServices().OpenDocuments()) {
            // Listed anew in the other order.
            d->SetFlag(mfIndexEntriesCurrent, false);
            FieldWorkers().UpdateIndexEntryList(*d);
          }
        invalidateUI();
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return indexEntriesExist(mm, doc); },
      [](TCommandManager&, TDoc*, TCommandId id) {
        const bool alphabetical = (Options.Internal.Flags & IndexEntriesAlphabeticalFlag) != 0;
        // Exactly one of the pair is checked. While the flag is set, 5315 compares true with true
        // and is checked, and 5316 compares false with true and is not.
        return (id == 5315) == alphabetical ? csChecked : csUnchecked;
      });
  row(
      m, 5330, [](TCommandManager&, TDoc& doc, TCommandId) { indexCommand(doc, TIndexMode::Modify); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return anIndex(mm, doc) && RunnerReady(mm, runners().ShowIndexDialog) && OperationReady(mm, okIndex);
      });
  row(
      m, 5331, [](TCommandManager&, TDoc& doc, TCommandId) { indexCommand(doc, TIndexMode::Update); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anIndex(mm, doc) && OperationReady(mm, okIndex); });
  row(
      m, 5332, [](TCommandManager&, TDoc& doc, TCommandId) { SelectFieldRanges(doc, indexesAt(doc)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anIndex(mm, doc); });
  row(
      m, 5333, [](TCommandManager& mm, TDoc& doc, TCommandId) { CopyFieldRanges(mm, doc, indexesAt(doc)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anIndex(mm, doc); });
  row(
      m, 5334,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        // The operation gets a copy, because removing the fields changes the document's own list,
        // to which indexesAt returns a reference.
        TList indexes;
        indexes.AppendList(indexesAt(doc));
        doc.PerformOperation(okRemoveFields, {&indexes});
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anIndex(mm, doc); });
  row(
      m, 5335, [](TCommandManager&, TDoc& doc, TCommandId) { DeleteFieldRanges(doc, indexesAt(doc)); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return anIndex(mm, doc); });

  // Locked selections.
  row(
      m, 5350,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        // With locked fragments the command releases them all, else it locks the selection.
        if (lockedExist(doc)) {
          releaseLocks(doc, nullptr);
        } else {
          lockSelection(doc, nullptr);
        }
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (!notInHeaderFooter(mm, doc)) return false;
        // Either is enough: a selection can be locked, and existing locks can be released without
        // one.
        if (!HasSelection(doc) && !lockedExist(doc)) return fail(mm, ReasonNothingSelected);
        return OperationReady(mm, okLockSelection);
      },
      // Checked while the document holds a locked fragment (read after the field index is current).
      [](TCommandManager&, TDoc* doc, TCommandId) { return doc && lockedExist(*doc) ? csChecked : csUnchecked; });
  row(
      m, 5351, [](TCommandManager&, TDoc& doc, TCommandId) { lockSelection(doc, nullptr); },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        if (!notInHeaderFooter(mm, doc)) return false;
        // This command adds to existing locks; the first lock is made with 5350, which would
        // release them all once there are some.
        if (!lockedExist(doc)) return fail(mm, reasonNothingLocked);
        if (!RequireSelection(mm, doc)) return false;
        // One selected fragment outside the locks is enough to enable the command; it is refused
        // only when every fragment already lies within a lock.
        bool free = false;
        for (std::int32_t i = 0; i < doc.Selection->GetCount() && !free; ++i)
          free = !fragmentLocked(doc, *doc.Selection->GetItem(i));
        if (!free) return fail(mm, reasonAlreadyLocked);
        return OperationReady(mm, okLockSelection);
      });
  row(
      m, 5352,
      [](TCommandManager&, TDoc& doc, TCommandId) {
        const std::vector<TFragment> listed = listedFragments();
        releaseLocks(doc, &listed);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        return notInHeaderFooter(mm, doc) && listedLocked(mm, doc) && OperationReady(mm, okLockSelection);
      });
  row(
      m, 5353,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // The delete command works on the selection, so the listed fragments have to become the
        // selection first.
        selectFragments(doc, listedFragments());
        mm.Execute(cmdDelete);
        if (doc.Form) RepaintDocument(doc);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return notInHeaderFooter(mm, doc) && listedLocked(mm, doc); });
  row(
      m, 5354,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // Copying also needs the fragments as the selection, but here the user's own selection and
        // caret are put back afterwards.
        TCompoundFragment* saved = AllocCompoundFragment();
        saved->Assign(*doc.Selection);
        const TTextPos caret = doc.Caret;
        selectFragments(doc, listedFragments());
        mm.Execute(cmCopy);
        doc.Selection->Assign(*saved);
        doc.Caret = caret;
        ReleaseCompoundFragment(saved);
        UpdateCurrentFormat(doc);
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return listedLocked(mm, doc); });
  row(
      m, 5355,
      [](TCommandManager& mm, TDoc& doc, TCommandId) {
        // Header or footer editing is ended before the fragments are fetched and selected. This
        // command's test therefore does not refuse that state, as those of 5351 to 5353 do.
        if (doc.EditedHeaderFooter) mm.Execute(cmdHeaderFooterEditing);
        const std::vector<TFragment> fragments = listedFragments();
        if (fragments.empty()) return;
        // The caret goes first and the selection second: selectFragments does not move the caret,
        // and the scrolling below needs it at the first fragment.
        MoveCaretTo(doc, fragments.front().StartPos.Par, fragments.front().StartPos.Offset, PlaceCaretCollapse, 0);
        selectFragments(doc, fragments);
        if (doc.Form) {
          ScrollCaretIntoView(doc, ScrollOrdinary);
          RepaintDocument(doc);
        }
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return listedLocked(mm, doc); });
}
