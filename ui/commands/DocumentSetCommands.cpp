// The commands on the documents selected on the document bar (see
// DocumentSetCommands.h).
#include "ui/commands/DocumentSetCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "files/DocFormats.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "operations/Paste.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FileCommands.h"

namespace fs = std::filesystem;

namespace {

// Runs the commands that act on several open documents at once. Handlers read the selection
// through selected(), which returns a copy of the shell's list, and hand that copy to the
// statistics, combine, project, close, zip or mail code. Only selecting and deselecting all change
// the shell's own list, and they redraw the document bar afterwards. The shell is reached through
// DocumentSetHooks() and FileCommandHooks(), whose optional callbacks are tested before use.
// PlugDocumentSetCommands ties it together and has the interface refreshed after each command.
constexpr std::int32_t soundStatistics = 2160, soundMail = 2120;

TDocumentSetHooks& documentSetHooks() { return DocumentSetHooks(); }

// Returns a copy, so a command can walk it while closing or saving alters the shell's list. A
// missing hook or a null list counts as nothing selected.
std::vector<TDoc*> selected() {
  std::vector<TDoc*>* list = documentSetHooks().SelectedDocuments ? documentSetHooks().SelectedDocuments() : nullptr;
  return list ? *list : std::vector<TDoc*>{};
}

std::vector<TDoc*> openDocuments() {
  auto& open = FileCommandHooks().OpenDocuments;
  return open ? open() : std::vector<TDoc*>{};
}

void refresh() {
  if (documentSetHooks().RefreshDocBar) documentSetHooks().RefreshDocBar();
}

bool isNew(const TDoc& Doc) { return Doc.FileName.empty() || Doc.Flag(mfNeverSaved); }

// The error_code overload reports failures as false instead of throwing, and a folder of that name
// does not count.
bool fileExists(const std::string& Name) {
  std::error_code ec;
  return !Name.empty() && fs::is_regular_file(Name, ec);
}

// Two or more documents are needed: with none or one selected the command is disabled.
bool moreThanOneSelected(TCommandManager&, TCommandId) { return selected().size() > 1; }

// The size of a document's file as the statistics count it.
std::int64_t fileSizeOf(TDoc& Doc, const TDocStatistics& Stats) {
  // Without a saved file of its own a document counts as 0 bytes, even if a file name is set.
  if (Doc.Flag(mfNeverSaved) || Doc.Flag(mfOpenedUnsaved)) return 0;
  std::string name = Doc.FileName;
  if (Doc.Flag(mfClipboardHistory) && StatisticsServices().ClipboardHistoryFileName)
    name = StatisticsServices().ClipboardHistoryFileName();
  struct stat st;
  // When the file cannot be examined, the size noted in the statistics stands in for it.
  if (!name.empty() && stat(name.c_str(), &st) == 0) return static_cast<std::int64_t>(st.st_size);
  return Stats.LoadedFileSize;
}

// A link target named by a file: without "file://", made full beside Folder.
std::string linkedFile(const std::u16string& Target, const std::string& Folder) {
  std::string name;
  WideToUtf8(Target, name);
  if (name.rfind("file://", 0) == 0) name.erase(0, 7);
  if (name.empty()) return {};
  fs::path p(name);
  if (p.is_relative() && !Folder.empty()) p = fs::path(Folder) / p;
  // Normalising works on the text alone, without touching the disk: "../b.rtf" beside "/docs/"
  // gives "/b.rtf". The result must match the form of name that FindDocument compares.
  return p.lexically_normal().string();
}

// Asks for the project name first, so cancelling the dialog leaves the documents untouched.
void saveSelectedAsProject() {
  auto& fileHooks = FileCommandHooks();
  std::string folder = fileHooks.InitialDocFolder ? fileHooks.InitialDocFolder() : std::string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  std::string name = folder + "New project";
  if (!fileHooks.RunProjectDialog || !fileHooks.RunProjectDialog(name, true)) return;
  const std::vector<TDoc*> docs = selected();
  // New documents need a file before a project can list them. The first one not saved ends the
  // command without a project file, but those saved before it stay saved.
  for (TDoc* doc : docs)
    if (isNew(*doc) && !doc->IsClippyBank && SaveCommand(*doc) != srSaved) return;
  std::vector<TDoc*> listed;
  // Clip banks are left out, and so are documents whose file is no longer on disk.
  for (TDoc* doc : docs)
    if (!doc->IsClippyBank && fileExists(doc->FileName)) listed.push_back(doc);
  TDoc* active = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  if (documentSetHooks().WriteProjectFile) documentSetHooks().WriteProjectFile(name, listed, active);
}

}  // namespace

TDocumentSetHooks& DocumentSetHooks() {
  static TDocumentSetHooks h;
  return h;
}

// Adds up the counts of each document, then puts the page line in front and the size and formats
// behind. It briefly changes each document's selection, so the documents must not be in use
// elsewhere meanwhile.
std::string SelectedDocsStatisticsText(const std::vector<TDoc*>& Docs) {
  TDocStatistics sum;
  std::int64_t pages = 0, bytes = 0;
  std::map<std::int32_t, std::int32_t> formats;
  std::vector<std::int32_t> formatOrder;
  for (TDoc* doc : Docs) {
    // The selection is set aside so that the counting runs with none, and is put back on both the
    // normal and the failing path.
    TCompoundFragment* saved = AllocCompoundFragment();
    saved->Assign(*doc->Selection);
    doc->Selection->Clear();
    TDocStatistics s;
    try {
      ComputeStatistics(*doc, false, s);
    } catch (...) {
      // Without this step an exception would leave the document with its selection lost and the
      // fragment unreleased.
      doc->Selection->Assign(*saved);
      ReleaseCompoundFragment(saved);
      throw;
    }
    doc->Selection->Assign(*saved);
    ReleaseCompoundFragment(saved);
    sum.WordCount += s.WordCount;
    sum.SentenceCount += s.SentenceCount;
    sum.CharsNoSpaces += s.CharsNoSpaces;
    sum.CharsWithSpaces += s.CharsWithSpaces;
    sum.ParagraphCount += s.ParagraphCount;
    sum.LineCount += s.LineCount;
    sum.FootnoteCount += s.FootnoteCount;
    sum.EndnoteCount += s.EndnoteCount;
    sum.TableCount += s.TableCount;
    sum.PictureCount += s.PictureCount;
    // Pages are added just for documents in print layout. If no document adds any, the sum stays 0
    // and the page line is left out below.
    if (doc->ViewMode == vmPrintLayout) pages += s.PageCount;
    // A negative size is taken as 0, so it cannot reduce the total.
    bytes += std::max<std::int64_t>(0, fileSizeOf(*doc, s));
    // The old count is 0 only the first time a format turns up, so formatOrder keeps first-seen
    // order without duplicates. Formats A, B, A give the order A, B with counts 2 and 1.
    if (formats[doc->Format]++ == 0) formatOrder.push_back(doc->Format);
  }
  std::string format;
  // A single format is named without a count; several become a list such as "A (2), B (1)".
  if (formatOrder.size() == 1) {
    format = DocFormatName(formatOrder[0]);
  } else {
    for (const std::int32_t f : formatOrder)
      format += FormatMessage("%s%s (%d)", format.empty() ? "" : ", ", DocFormatName(f), formats[f]);
  }
  std::string text = FormatStatisticsCounts(sum, false);
  if (pages > 0) text = FormatMessage("Pages: %s\r", FormatCountWithSpaces(pages)) + text;
  text += FormatMessage("\r\r\rFile size: %s\rFormat: %s", FormatMessage("%s bytes", FormatCountWithSpaces(bytes)),
                        format);
  return text;
}

// Carries each text over through an RTF copy in memory, then rewrites links in the result. The
// source documents are only read.
bool CombineDocuments(TCommandManager& Manager, const std::vector<TDoc*>& Docs) {
  auto& fileHooks = FileCommandHooks();
  if (!fileHooks.NewDocument || !fileHooks.NewDocument(-1)) return false;
  TDoc* target = Manager.GetTargetDoc();
  if (!target) return false;
  // Each main text goes in as RTF, pasted like a copy.
  for (TDoc* doc : Docs) {
    // The target may not be pasted into itself, should it be among Docs.
    if (doc == target) continue;
    const std::int32_t last = doc->GetStoryLastPar(StoryMain);
    if (last < 0) continue;
    TDocSavingOptions options;
    options.ToMemory = 1;
    options.Format = dfRtf;
    TMemory rtf;
    // The options hold only the address of rtf, so the buffer must outlive the SaveDocument call.
    options.Target = &rtf;
    // The range runs from the start of the first paragraph to the end of the last one, both in the
    // main story.
    options.Range = TFragment{{0, 0, 0, 0}, {last, doc->GetPar(last)->GetLength(), 0, 0}};
    // A document that cannot be written as RTF is skipped, and the others are still combined.
    if (SaveDocument(*doc, options) != 0) continue;
    TPasteData data;
    data.Kind = pkRtf;
    data.Mode = pmPaste;
    data.Data.Append(rtf.Data, rtf.Size);
    target->PerformOperation(okPaste, {&data});
  }
  // Links to the combined files point into the new document.
  const std::string folder = Docs.empty() ? std::string() : ExtractFilePath(Docs.front()->FileName);
  // The pastes have brought in new fields, so the index is renewed before the loop reads it.
  target->UpdateFieldIndex();
  for (std::int32_t i = 0; i < target->Fields->Count; ++i) {
    TField* f = target->Fields->Get<TField>(i);
    if (f->Kind != FieldKindCode || f->FieldType != ftHyperlink) continue;
    std::u16string file, bookmark, tip;
    ParseHyperlinkInstruction(f->Instruction, file, bookmark, tip);
    const std::string name = linkedFile(file, folder);
    // An empty name means the link has no file part and already points within its document, so it
    // is kept as it is.
    if (name.empty() || !documentSetHooks().FindDocument) continue;
    TDoc* linked = documentSetHooks().FindDocument(name);
    // Links to files that are not open, or are open but not being combined, keep their file.
    if (!linked || std::find(Docs.begin(), Docs.end(), linked) == Docs.end()) continue;
    std::u16string instruction;
    // An empty file part with the same bookmark and tip turns the link into one within the new
    // document.
    BuildHyperlinkInstruction(u"", bookmark, tip, instruction);
    f->Instruction = instruction;
  }
  // This comes last, so that neither the pastes nor the link changes can be undone one by one.
  target->ClearUndoHistory();
  return true;
}

void PlugDocumentSetCommands(TCommandManager& Manager) {
  // Wraps each command body so that the interface is refreshed after it. If the body throws, the
  // refresh is skipped.
  auto plug = [&Manager](TCommandId id, std::function<void(TCommandManager&)> run,
                         std::function<bool(TCommandManager&, TCommandId)> enabled) {
    TCommandHandler h;
    h.Execute = [run = std::move(run)](TCommandManager& m, TCommandId) {
      run(m);
      if (FileCommandHooks().InvalidateUI) FileCommandHooks().InvalidateUI();
    };
    h.IsEnabled = std::move(enabled);
    Manager.Plug(id, id, h);
  };
  plug(
      CmdSelectAllDocuments,
      [](TCommandManager&) {
        // The hook is used directly here because selected() gives a copy, and changing that would
        // not alter the selection.
        if (std::vector<TDoc*>* list = documentSetHooks().SelectedDocuments ? documentSetHooks().SelectedDocuments() : nullptr) {
          *list = openDocuments();
          refresh();
        }
      },
      [](TCommandManager&, TCommandId) { return openDocuments().size() > 1; });
  plug(
      CmdDeselectAllDocuments,
      [](TCommandManager&) {
        if (std::vector<TDoc*>* list = documentSetHooks().SelectedDocuments ? documentSetHooks().SelectedDocuments() : nullptr) {
          list->clear();
          refresh();
        }
      },
      moreThanOneSelected);
  plug(
      CmdCombineDocuments, [](TCommandManager& m) { CombineDocuments(m, selected()); }, moreThanOneSelected);
  plug(
      CmdSelectedDocsStatistics,
      [](TCommandManager&) {
        const std::string text = SelectedDocsStatisticsText(selected());
        GetMessageBoxHost().PlaySoundEvent(soundStatistics);
        // The caption goes through this shared request, as the call below takes none, so it must
        // be set first.
        MessageRequest.Caption = "Selected Documents Statistics";
        ShowMessageBox(text, mkPlain, mbOKOnly);
      },
      moreThanOneSelected);
  plug(
      CmdSaveSelectedAsProject, [](TCommandManager&) { saveSelectedAsProject(); }, moreThanOneSelected);

  // Closing, zipping and mailing them, as the file commands do for all documents.
  plug(
      CmdCloseSelectedDocuments,
      [](TCommandManager& m) {
        // Closing gets a copy, since the shell's list may change as documents go away. The project
        // question follows only if closing reports success.
        const std::vector<TDoc*> docs = selected();
        if (CloseDocuments(m, &docs)) OfferToCloseProject();
      },
      moreThanOneSelected);
  plug(
      CmdZipSelectedDocuments,
      [](TCommandManager& m) {
        // One copy serves both the zip's contents and its name, so the two describe the same
        // selection.
        const std::vector<TDoc*> docs = selected();
        if (FileCommandHooks().ZipDocuments) FileCommandHooks().ZipDocuments(docs, ZipNameFor(docs, m.GetTargetDoc(), false));
      },
      moreThanOneSelected);
  plug(
      CmdMailSelectedDocuments,
      [](TCommandManager&) {
        if (FileCommandHooks().PlaySoundEvent) FileCommandHooks().PlaySoundEvent(soundMail);
        if (FileCommandHooks().SendDocumentsByMail) FileCommandHooks().SendDocumentsByMail(selected());
      },
      moreThanOneSelected);
  plug(
      CmdMailSelectedZipped,
      [](TCommandManager& m) {
        if (FileCommandHooks().PlaySoundEvent) FileCommandHooks().PlaySoundEvent(soundMail);
        const std::vector<TDoc*> docs = selected();
        if (FileCommandHooks().MailZippedDocuments)
          FileCommandHooks().MailZippedDocuments(docs, ZipNameFor(docs, m.GetTargetDoc(), true));
      },
      moreThanOneSelected);
}
