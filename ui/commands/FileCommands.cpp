// The file and document commands (see FileCommands.h).
#include "ui/commands/FileCommands.h"

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "files/SaveCommands.h"
#include "operations/SectionEndnotes.h"
#include "operations/WritingStatistics.h"
#include "platform/shell/Shell.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/DynamicMenus.h"

namespace {

// Connects menu and hot-key command ids to the work of creating, opening, saving, closing, mailing
// and printing documents, and of handling document projects. PlugFileCommands registers an
// executor and an enabled test for each id through plug, and the command manager hands itself and
// the id back to both. Executors take the target document from the manager or the open documents
// from FileCommandHooks(), then call a hook, a command runner or an operation on the document. The
// hook table is the state they share. A hook that is not set turns its step into a no-op or a
// default answer, while runners are called unchecked and depend on their enabled tests.
constexpr std::uint8_t reasonNoSaveNeeded = 1;
constexpr std::uint8_t reasonNoneNeedsSaving = 2;
constexpr std::int32_t soundNew = 2000, soundOpen = 2020, soundClose = 2040, soundSave = 2060, soundSendMail = 2120,
                       soundPreview = 2100, soundPrint = 2080;
constexpr TCommandId cmEndHeaderFooterEditing = 7200;
// The "General" option bit: new documents are made from a template chosen first.
constexpr std::uint8_t gfTemplatesWindow = 0x02;

TFileCommandHooks& fileHooks() { return FileCommandHooks(); }

void playSound(std::int32_t event) {
  if (fileHooks().PlaySoundEvent) fileHooks().PlaySoundEvent(event);
}

// Returns a list of its own, so callers can close documents while walking it. Without the hook it
// is empty, and commands that work on all documents find nothing to do.
std::vector<TDoc*> openDocumentList() { return fileHooks().OpenDocuments ? fileHooks().OpenDocuments() : std::vector<TDoc*>{}; }

std::string currentProject() { return fileHooks().CurrentProject ? fileHooks().CurrentProject() : std::string(); }

// A project as questions name it: no folder, no extension.
std::string projectName(const std::string& file) {
  // The extension is cut off by length, its dot included: "Novel.abc" has 9 characters, the
  // extension 4, and the first 5 give "Novel". A name without an extension stays whole.
  const std::string name = ExtractFileName(file);
  return name.substr(0, name.size() - ExtractFileExt(name).size());
}

}  // namespace

void OfferToCloseProject() {
  const std::string project = currentProject();
  if (project.empty() || !openDocumentList().empty()) return;
  // A Yes here leads to CloseProject, which puts its own question about saving, so the user can
  // still cancel there and keep the project.
  if (ShowMessageBox(FormatMessage("Would you like to close the active document project \"%s\"?", projectName(project)),
                     mkConfirmation, mbYesNo) == mrYes)
    CloseProject(true);
}

namespace {

// Enabled test of the commands that act on the current project. The reason is set just before
// false is returned, so the manager can tell why the command is off.
bool needsProject(TCommandManager& m, TCommandId) {
  if (!currentProject().empty()) return true;
  m.SetDisabledReason(ReasonNoProject);
  return false;
}

// The project dialogs; Name is proposed and chosen.
bool runProjectDialog(std::string& name, bool save) {
  return fileHooks().RunProjectDialog && fileHooks().RunProjectDialog(name, save);
}

std::string newProjectName() {
  std::string folder = fileHooks().InitialDocFolder ? fileHooks().InitialDocFolder() : std::string();
  // Adds a slash only where one is lacking: "docs" and "docs/" both give "docs/New project". An
  // empty folder gets none, since that would turn the bare name into a path from the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "New project";
}

// Saves the documents that need it (the Didora Vozo aside) and writes the project.
void saveProject() {
  // Unlike SaveAllDocuments, this passes over the IsClippyBank document, plays no sound and
  // reports no result.
  for (TDoc* doc : openDocumentList()) {
    if (doc->IsClippyBank || !doc->NeedsSave()) continue;
    // A save that is cancelled or fails ends the whole command, so the project file is not written
    // either. Documents saved before it stay saved.
    if (SaveCommand(*doc) != srSaved) return;
  }
  if (fileHooks().WriteProject) fileHooks().WriteProject();
}

// Enabled test of the commands that need a target document. The zip and mail commands put the
// target into their list without checking it for null, so they depend on this test.
bool needsTarget(TCommandManager& m, TCommandId) {
  if (m.GetTargetDoc()) return true;
  m.SetDisabledReason(ReasonNoDocument);
  return false;
}

// The window's close query; without one, a modified document is never
// closed unasked.
bool mayClose(TDoc* doc) { return fileHooks().QueryClose ? fileHooks().QueryClose(doc) : !doc->Modified; }

void newDocument(std::int32_t format) {
  // The sound follows success: a missing hook or one that answers false leaves the command silent.
  if (fileHooks().NewDocument && fileHooks().NewDocument(format)) playSound(soundNew);
}

// The template chooser, proposing the template used last; the chosen one is
// remembered.
bool chooseTemplate(std::string& name, const std::string& title) {
  if (!fileHooks().ChooseTemplateFile) return false;
  // The name goes both ways: it carries the last template in as the proposal and the chosen one
  // out. The option is written only after the chooser accepts, so a cancelled choice keeps the
  // former one.
  name = Options.Internal.LastUsedDocTemplate;
  if (!fileHooks().ChooseTemplateFile(name, title)) return false;
  Options.Internal.LastUsedDocTemplate = name;
  return true;
}

void newFromTemplateCommand() {
  // Asked before the chooser, so the user does not pick a template that could not be opened.
  // Without the hook there is no limit.
  if (fileHooks().CanOpenMore && !fileHooks().CanOpenMore()) return;
  std::string name;
  if (!chooseTemplate(name, "Create Document From Template")) return;
  if (fileHooks().NewDocumentFromTemplate && fileHooks().NewDocumentFromTemplate(name)) playSound(soundNew);
}

void openTemplateCommand() {
  if (fileHooks().CanOpenMore && !fileHooks().CanOpenMore()) return;
  std::string name;
  if (!chooseTemplate(name, "Choose Document Template")) return;
  if (fileHooks().OpenTemplate && fileHooks().OpenTemplate(name)) playSound(soundOpen);
}

void openDocumentCommand() {
  if (fileHooks().CanOpenMore && !fileHooks().CanOpenMore()) return;
  TOpenChoice choice;
  if (!fileHooks().RunOpenDialog || !fileHooks().RunOpenDialog(choice)) return;
  for (const std::string& file : choice.Files) {
    // Asked again before each file, because those just opened may have used up the room. With
    // three files chosen and room for two, the third pass stops the loop. A file that merely fails
    // to open does not stop the others.
    if (fileHooks().CanOpenMore && !fileHooks().CanOpenMore()) break;
    if (fileHooks().OpenDocument && fileHooks().OpenDocument(file, choice.Format, choice.ReadOnly)) playSound(soundOpen);
  }
  // Runs after an early stop as well, since some of the files may have been opened by then.
  if (fileHooks().UpdateDocumentCaptions) fileHooks().UpdateDocumentCaptions();
}

// Saved (or nothing to save): true.
bool saveResultSounds(std::int32_t result) {
  // A cancelled or failed save falls out here without a sound.
  if (result != srSaved) return false;
  playSound(soundSave);
  return true;
}

// Registers one handler for the ids first to last. The executor receives the id that was run,
// which lets a single handler serve a range and tell its members apart.
void plug(TCommandManager& m, TCommandId first, TCommandId last, std::function<void(TCommandManager&, TCommandId)> run,
          std::function<bool(TCommandManager&, TCommandId)> enabled) {
  TCommandHandler h;
  h.Execute = [run = std::move(run)](TCommandManager& mm, TCommandId id) {
    run(mm, id);
    // Follows every run, also one that returned early or was cancelled in a dialog, so executors
    // need not refresh the interface themselves.
    if (fileHooks().InvalidateUI) fileHooks().InvalidateUI();
  };
  h.IsEnabled = std::move(enabled);
  m.Plug(first, last, h);
}

const auto always = [](TCommandManager&, TCommandId) { return true; };

// The page settings of the target swap their orientation: all of a page
// record unset but the orientation byte, which the section-settings worker
// turns over, applied to the sections the "Apply to" choices name.
void changeOrientation(TDoc& Doc) {
  TStringList choices;
  std::uint8_t preferred = 255;
  FillApplyToChoices(Doc, akPageSetup, choices, preferred);
  // Whole document is the fallback. Selected sections win over the caret's section when both are
  // offered.
  std::uint8_t target = atWholeDocument;
  if (OffersApplyToChoice(choices, atSelectedSections))
    target = atSelectedSections;
  else if (OffersApplyToChoice(choices, atThisSection))
    target = atThisSection;
  TSectionSettings settings;
  auto* fields = reinterpret_cast<std::int32_t*>(&settings.Page);
  // The fill treats the record as a row of 32-bit words without regard to its fields, so Landscape
  // has to be assigned after this loop or its value would be overwritten.
  for (std::size_t i = 0; i < sizeof settings.Page / sizeof(std::int32_t); ++i) fields[i] = FormatUnset;
  TPageParams atCaret{};
  Doc.GetCaretPageParams(atCaret);
  // The present orientation is passed, not the opposite one, because the worker does the turning.
  // Inverting it here as well would turn it twice.
  settings.Page.Landscape = atCaret.Landscape;
  TFragment range{};
  const TFragment* rangeArg = nullptr;
  if (target == atThisSection) {
    // An empty fragment at the caret is enough: ExpandToSections widens it to the section around
    // it. For the whole document rangeArg stays null.
    const TFragment caret{Doc.Caret, Doc.Caret};
    ExpandToSections(Doc, caret, range);
    rangeArg = &range;
  } else if (target == atSelectedSections) {
    TFragment bounds;
    Doc.Selection->GetBounds(bounds);
    ExpandToSections(Doc, bounds, range);
    rangeArg = &range;
  }
  Doc.ApplySectionSettings(target, rangeArg, settings, sskPage);
}

void togglePrintPreview(TCommandManager& m) {
  TDoc* doc = m.GetTargetDoc();
  if (!doc) return;
  // Header or footer editing is ended before the preview opens, through the manager so that the
  // regular command does it. Leaving the preview skips this step.
  if (!doc->PrintPreview && doc->EditedHeaderFooter) m.Execute(cmEndHeaderFooterEditing);
  doc->SetPrintPreview(!doc->PrintPreview);
  playSound(soundPreview);
}

// Null when the statistics service is not set, so callers test the pointer before they use the
// list.
std::vector<TWritingDataEntry>* writingData() {
  auto* get = WritingStatisticsServices().WritingData;
  return get ? get() : nullptr;
}

void resetWritingData(TDoc& Doc) {
  Doc.EditingTime = 0;
  Doc.Keystrokes = 0;
  Doc.LastEditTick = 0;
}

// The open documents and the loaded Didora Vozo, each once.
std::vector<TDoc*> documentsWithWritingData() {
  std::vector<TDoc*> docs = openDocumentList();
  // The loaded bank may already be among the open documents. The search keeps it from being added
  // twice.
  if (fileHooks().LoadedClippyBank)
    if (TDoc* bank = fileHooks().LoadedClippyBank(); bank && std::find(docs.begin(), docs.end(), bank) == docs.end())
      docs.push_back(bank);
  return docs;
}

void cleanList(TCommandManager& m, std::int32_t List, bool All) {
  if (fileHooks().CleanFileList) fileHooks().CleanFileList(List, All);
  // Raised for all four lists, not just the recent documents, and whether entries were dropped or
  // the list was emptied.
  m.SetFlags(cmfRecentChanged, true);
}

// The text of sections First to Last (indexes in the document's list).
TFragment sectionsText(TDoc& Doc, std::int32_t First, std::int32_t Last) {
  // First and Last must be valid indexes, as the sections are used without a null check.
  const TSection* first = Doc.Sections->Get<TSection>(First);
  const TSection* last = Doc.Sections->Get<TSection>(Last);
  // A section's last paragraph can lie beyond the text, so it is held to the document's last one:
  // with LastPar 120 in a document of 100 paragraphs the fragment ends in paragraph 99.
  const std::int32_t lastPar = std::min(last->LastPar, Doc.GetParCount() - 1);
  TFragment r;
  MakeFragment(first->FirstPar, 0, lastPar, Doc.GetPar(lastPar)->GetLength(), r);
  return r;
}

// 260 on OK: the page settings on their target, then the sections' endnote
// switch when it was changed, chained to them as one undo step. The
// sections the settings reached: "This point forward" ends with as many
// sections as followed the caret's, and its own (split at the caret).
void applyPageSettings(TDoc& Doc, TSectionSettings& Settings, std::uint8_t ApplyTo, const TFragment* Range,
                       std::uint8_t NoEndnotes) {
  // Section bounds are brought up to date before the caret's section is looked up by paragraph,
  // and again below, because applying the settings can add sections.
  Doc.UpdateSectionBounds();
  const std::int32_t caretSection = Doc.Sections->IndexOfItem(Doc.GetSectionOfPar(Doc.Caret.Par));
  // Counted before the settings are applied, since this number survives a split at the caret while
  // indexes shift. With five sections and the caret in index 1, three follow.
  const std::int32_t following = caretSection >= 0 ? Doc.Sections->Count - 1 - caretSection : 0;
  const bool applied = Doc.ApplySectionSettings(ApplyTo, Range, Settings, sskPage);
  // The page settings are already applied at this point. What remains concerns the endnote switch
  // alone, and the index arithmetic below needs at least one section.
  if (NoEndnotes == KeepSectionEndnotes || Doc.Sections->Count == 0) return;
  Doc.UpdateSectionBounds();
  const std::int32_t count = Doc.Sections->Count;
  TFragment target;
  // An explicit range from the dialog takes precedence over the kind of target.
  if (Range) {
    target = *Range;
  } else if (ApplyTo == atWholeDocument) {
    GetMainTextRange(Doc, target);
  } else if (ApplyTo == atThisPointForward) {
    // Continuing the example of five sections: a split makes six, and 6 - 1 - 3 = 2 is the new
    // section that starts at the caret, so indexes 2 to 5 are reached. Without a split the count
    // stays five and 5 - 1 - 3 = 1 is the caret's own section.
    target = sectionsText(Doc, std::max(0, count - 1 - following), count - 1);
  } else if (ApplyTo == atThisSection) {
    // Looked up afresh, as the index taken before the settings were applied may no longer hold. A
    // section that is not found counts as the first.
    const std::int32_t at = Doc.Sections->IndexOfItem(Doc.GetSectionOfPar(Doc.Caret.Par));
    target = sectionsText(Doc, std::max(0, at), std::max(0, at));
  } else {
    Doc.Selection->GetBounds(target);
  }
  const bool changed = RunAsOperation(Doc, unPageSettings, [&] { SetSectionsNoEndnotes(Doc, target, NoEndnotes); });
  // Chaining needs two steps: the page settings must have been applied and the switch changed.
  // Otherwise the endnote step would be tied to whatever unrelated operation came before it.
  if (changed && applied && Doc.HistoryIndex > 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
}

}  // namespace

// One table for the whole program, created on first use and returned by reference, so what the
// shell assigns is seen by the commands. Handlers ask for it when they run, which lets hooks be
// filled after the commands are plugged.
TFileCommandHooks& FileCommandHooks() {
  static TFileCommandHooks h;
  return h;
}

bool SaveAllDocuments() {
  bool savedAny = false;
  for (TDoc* doc : openDocumentList()) {
    if (!doc->NeedsSave()) continue;
    // Returns before the project is written and before the sound, even if earlier documents were
    // saved.
    if (SaveCommand(*doc) != srSaved) return false;
    savedAny = true;
  }
  if (fileHooks().WriteProject) fileHooks().WriteProject();
  // One sound for the whole batch, and none when no document needed saving.
  if (savedAny) playSound(soundSave);
  return true;
}

bool CloseProject(bool CloseDocuments) {
  const std::string project = currentProject();
  if (project.empty()) return true;
  const TModalResult answer = ShowMessageBox(
      FormatMessage("Would you like to save the active document project \"%s\" before closing?", projectName(project)),
      mkConfirmation, mbYesNoCancel);
  // Dismissing the question without an answer counts as Cancel. No goes on to close the project
  // without saving.
  if (answer == mrCancel || answer == mrNone) return false;
  // Here the answer of the project write counts: if a document is not saved or the write reports
  // false, the project stays current and nothing is closed.
  if (answer == mrYes && (!SaveAllDocuments() || (fileHooks().WriteProject && !fileHooks().WriteProject()))) return false;
  // The project ends before its documents are closed, so a document that refuses below does not
  // bring it back, and the result is still true.
  if (fileHooks().SetProject) fileHooks().SetProject({});
  if (CloseDocuments) {
    // Each document is closed through its close query, which asks before
    // changes are dropped; the first refusal leaves it and those before it open.
    std::vector<TDoc*> docs = openDocumentList();
    // Asking and closing alternate, from the last document to the first. With A, B and C open and
    // B refusing, C is already closed while A and B stay. CloseDocuments differs: it asks all of
    // them first.
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
      if ((*it)->IsClippyBank) continue;
      if (!mayClose(*it)) break;
      if (fileHooks().CloseDocument) fileHooks().CloseDocument(*it, true);
    }
  }
  if (fileHooks().UpdateUI) fileHooks().UpdateUI();
  return true;
}

bool CloseDocuments(TCommandManager& Manager, const std::vector<TDoc*>* List) {
  std::vector<TDoc*> docs = List ? *List : openDocumentList();
  // A hot key may itself include Ctrl, so the key counts as a wish to keep the target only when
  // the command came another way. With A, B, C open and B the target, A and C remain to be closed.
  if (!List && fileHooks().CtrlDown && fileHooks().CtrlDown() && !(fileHooks().FromHotKey && fileHooks().FromHotKey())) {
    TDoc* target = Manager.GetTargetDoc();
    docs.erase(std::remove(docs.begin(), docs.end(), target), docs.end());
  }
  // All documents are asked before the first is closed. Merging the two loops would leave some
  // closed after a later refusal.
  for (TDoc* doc : docs)
    if (!mayClose(doc)) return false;
  for (auto it = docs.rbegin(); it != docs.rend(); ++it)
    if (fileHooks().CloseDocument) fileHooks().CloseDocument(*it, true);
  playSound(soundClose);
  if (fileHooks().UpdateUI) fileHooks().UpdateUI();
  return true;
}

std::string ZipNameFor(const std::vector<TDoc*>& Docs, const TDoc* Target, bool Mailing) {
  // One document gives "Letter.zip" from "Letter.abc". Three give "3_Documents.zip", or
  // "3_docs.zip" for mail. An empty list takes the counted form too and starts with 0.
  if (Docs.size() == 1) {
    const TDoc* doc = Mailing && Target ? Target : Docs[0];
    std::string name = ExtractFileName(doc->FileName);
    return name.substr(0, name.size() - ExtractFileExt(name).size()) + ".zip";
  }
  return std::to_string(Docs.size()) + (Mailing ? "_docs.zip" : "_Documents.zip");
}

// Handlers outlive this call, so they capture local values by copy and take the manager from their
// argument. Hooks and runners are looked up at each use, not stored here.
void PlugFileCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  // With the templates-window option on, a new document starts from a chosen template.
  plug(
      m, CmdNewDocument, CmdNewDocument,
      [](TCommandManager&, TCommandId) {
        if (Options.General.Flags & gfTemplatesWindow) newFromTemplateCommand();
        else newDocument(-1);
      },
      always);
  // The format is the id's offset in the range: 1003 - 1000 asks for format 3.
  plug(m, CmdNewOfFormatFirst, CmdNewOfFormatLast,
       [](TCommandManager&, TCommandId id) { newDocument(static_cast<std::int32_t>(id) - CmdNewOfFormatFirst); }, always);
  plug(m, CmdOpenDocument, CmdOpenDocument, [](TCommandManager&, TCommandId) { openDocumentCommand(); }, always);
  plug(m, CmdNewFromTemplate, CmdNewFromTemplate, [](TCommandManager&, TCommandId) { newFromTemplateCommand(); },
       always);
  plug(m, CmdDocumentTemplates, CmdDocumentTemplates, [](TCommandManager&, TCommandId) { openTemplateCommand(); },
       always);

  plug(
      m, CmdCloseDocument, CmdCloseDocument,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc || !mayClose(doc)) return;
        // Passes false for FreeWindowNow, whereas the loops that close several documents pass
        // true.
        if (fileHooks().CloseDocument) fileHooks().CloseDocument(doc, false);
        playSound(soundClose);
        OfferToCloseProject();
      },
      needsTarget);
  plug(m, CmdCloseAllDocuments, CmdCloseAllDocuments,
       [](TCommandManager& mm, TCommandId) {
         // After a refusal no document was closed, so the question about the project is left out.
         if (CloseDocuments(mm, nullptr)) OfferToCloseProject();
       },
       needsTarget);
  plug(
      m, CmdExit, CmdExit,
      [](TCommandManager&, TCommandId) {
        if (fileHooks().CloseMainWindow) fileHooks().CloseMainWindow();
      },
      [](TCommandManager&, TCommandId) { return !fileHooks().MainWindowEnabled || fileHooks().MainWindowEnabled(); });

  plug(
      m, CmdSaveDocument, CmdSaveDocument,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) saveResultSounds(SaveCommand(*doc));
      },
      [](TCommandManager& mm, TCommandId id) {
        // Has to come first: the next line uses the target without a null check. It also leaves
        // its own reason in place when there is no document.
        if (!needsTarget(mm, id)) return false;
        if (mm.GetTargetDoc()->NeedsSave()) return true;
        mm.SetDisabledReason(reasonNoSaveNeeded);
        return false;
      });
  plug(
      m, CmdSaveDocumentAs, CmdSaveDocumentAs,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) saveResultSounds(SaveAs(*doc, doc->FileName, true));
      },
      needsTarget);
  plug(
      m, CmdSaveCopyAs, CmdSaveCopyAs,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) saveResultSounds(SaveCopyAs(*doc));
      },
      needsTarget);
  plug(
      m, CmdSaveAsTemplate, CmdSaveAsTemplate,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) saveResultSounds(SaveAsTemplate(*doc));
      },
      needsTarget);
  plug(
      m, CmdSaveAllDocuments, CmdSaveAllDocuments, [](TCommandManager&, TCommandId) { SaveAllDocuments(); },
      [](TCommandManager& mm, TCommandId) {
        for (TDoc* doc : openDocumentList())
          if (doc->NeedsSave()) return true;
        mm.SetDisabledReason(reasonNoneNeedsSaving);
        return false;
      });

  // Zip and e-mail: the target alone, or every open document.
  auto docsOf = [](TCommandManager& mm, TCommandId id) {
    // The id decides between the two lists, which lets each pair of commands share one executor.
    const bool all = id == CmdSaveAllAsZip || id == CmdSendAllByMail || id == CmdSendAllZippedByMail;
    return all ? openDocumentList() : std::vector<TDoc*>{mm.GetTargetDoc()};
  };
  for (TCommandId id : {CmdSaveAsZip, CmdSaveAllAsZip})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          const std::vector<TDoc*> docs = docsOf(mm, i);
          if (fileHooks().ZipDocuments) fileHooks().ZipDocuments(docs, ZipNameFor(docs, mm.GetTargetDoc(), false));
        },
        needsTarget);
  for (TCommandId id : {CmdSendByMail, CmdSendAllByMail})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          // Played before the documents are handed over, so unlike the save sound it does not tell
          // of success.
          playSound(soundSendMail);
          if (fileHooks().SendDocumentsByMail) fileHooks().SendDocumentsByMail(docsOf(mm, i));
        },
        needsTarget);
  for (TCommandId id : {CmdSendZippedByMail, CmdSendAllZippedByMail})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          playSound(soundSendMail);
          const std::vector<TDoc*> docs = docsOf(mm, i);
          if (fileHooks().MailZippedDocuments) fileHooks().MailZippedDocuments(docs, ZipNameFor(docs, mm.GetTargetDoc(), true));
        },
        needsTarget);

  // Document projects.
  plug(
      m, CmdNewProject, CmdNewProject,
      [](TCommandManager&, TCommandId) {
        std::string name = newProjectName();
        if (!runProjectDialog(name, true)) return;
        // The old project is closed only after a new name was chosen, so cancelling the dialog
        // leaves it alone.
        if (!currentProject().empty()) CloseProject(true);
        // The project is looked up again because CloseProject may have been cancelled. In that
        // case the old one is still current and must not be replaced.
        if (currentProject().empty() && fileHooks().SetProject) fileHooks().SetProject(name);
      },
      always);
  plug(
      m, CmdOpenProject, CmdOpenProject,
      [](TCommandManager&, TCommandId) {
        std::string name;
        if (runProjectDialog(name, false) && fileHooks().OpenFile) fileHooks().OpenFile(name);
      },
      always);
  plug(m, CmdSaveProject, CmdSaveProject, [](TCommandManager&, TCommandId) { saveProject(); }, needsProject);
  plug(
      m, CmdSaveProjectAs, CmdSaveProjectAs,
      [](TCommandManager&, TCommandId) {
        const std::string current = currentProject();
        std::string name = current;
        // Choosing the name the project already has ends the command without saving anything.
        if (!runProjectDialog(name, true) || name == current) return;
        // The new name is set before saving, so that the project is written under it and not under
        // the old one.
        if (fileHooks().SetProject) fileHooks().SetProject(name);
        saveProject();
      },
      needsProject);
  plug(
      m, CmdCloseProject, CmdCloseProjectOnly,
      [](TCommandManager&, TCommandId id) { CloseProject(id == CmdCloseProject); }, needsProject);

  // The recent lists: drop the missing files, or empty the list.
  const struct {
    TCommandId Obsolete, All;
    std::int32_t List;
    // Set for the inserted pictures alone. The other three lists can be cleaned without a
    // document.
    bool NeedsTarget;
  } lists[] = {{CmdRecentRemoveObsolete, CmdRecentRemoveAll, FileListRecentDocs, false},
               {CmdInsertedDocsRemoveObsolete, CmdInsertedDocsRemoveAll, FileListInsertedDocs, false},
               {CmdInsertedPicsRemoveObsolete, CmdInsertedPicsRemoveAll, FileListInsertedPictures, true},
               {CmdOpenFoldersRemoveObsolete, CmdOpenFoldersRemoveAll, FileListOpenFolders, false}};
  for (const auto& l : lists) {
    // Copied out for the handlers to capture: the table is local, and a reference to its entry
    // would dangle once this function returns.
    const std::int32_t list = l.List;
    const std::function<bool(TCommandManager&, TCommandId)> enabled =
        l.NeedsTarget ? std::function<bool(TCommandManager&, TCommandId)>(needsTarget) : always;
    plug(m, l.Obsolete, l.Obsolete, [list](TCommandManager& mm, TCommandId) { cleanList(mm, list, false); }, enabled);
    plug(m, l.All, l.All, [list](TCommandManager& mm, TCommandId) { cleanList(mm, list, true); }, enabled);
  }
  plug(
      m, CmdClearClipboardHistory, CmdClearClipboardHistory,
      [](TCommandManager&, TCommandId) {
        if (fileHooks().ClearClipboardHistory) fileHooks().ClearClipboardHistory();
      },
      needsTarget);

  plug(
      m, CmdViewBackups, CmdViewBackups,
      [](TCommandManager&, TCommandId) {
        std::string folder;
        GetBackupFolder(folder);
        if (folder.empty()) return;
        std::error_code ec;
        // With an error code the call does not throw. A failure is not reported here but shows
        // when the folder cannot be opened below.
        std::filesystem::create_directories(folder, ec);
        const std::intptr_t r = ShellExecuteA(nullptr, "open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success with a value above 32. Values up to 32 are error codes.
        if (r <= 32) ShowError(FormatMessage("The folder \"%s\" could not be opened.", folder));
      },
      always);
  plug(
      m, CmdChangeOrientation, CmdChangeOrientation,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) changeOrientation(*doc);
      },
      needsTarget);
  // Both ids run the same toggle, so the state of the document, not the id, decides whether the
  // preview opens or closes.
  plug(m, CmdPrintPreview, CmdClosePrintPreview, [](TCommandManager& mm, TCommandId) { togglePrintPreview(mm); },
       needsTarget);

  // The dialogs of other parts of the program: each command waits for its runner.
  plug(
      m, CmdBackupOptions, CmdBackupOptions, [](TCommandManager&, TCommandId) { CommandRunners().ShowBackupFilesDialog(); },
      [](TCommandManager& mm, TCommandId) { return RunnerReady(mm, CommandRunners().ShowBackupFilesDialog); });
  plug(
      m, CmdDocumentProperties, CmdDocumentProperties,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc) return;
        // The dialog edits a copy, and an accepted copy reaches the document through an operation
        // instead of a direct assignment.
        TDocProps props = doc->Props;
        if (CommandRunners().ShowDocPropertiesDialog(*doc, props)) doc->PerformOperation(okDocProps, {&props});
      },
      [](TCommandManager& mm, TCommandId id) {
        // The first test that fails ends the chain, so a missing document is reported ahead of a
        // missing runner or operation.
        return needsTarget(mm, id) && RunnerReady(mm, CommandRunners().ShowDocPropertiesDialog) &&
               OperationReady(mm, okDocProps);
      });
  plug(
      m, CmdPageSettings, CmdPageSettings,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc) return;
        TSectionSettings settings;
        // The dialog starts from the page settings at the caret and from the endnote switch of the
        // caret's section, or 0 when no section is found.
        doc->GetCaretPageParams(settings.Page);
        std::uint8_t applyTo = atWholeDocument;
        TFragment range{};
        bool hasRange = false;
        const TSection* caretSection = doc->GetSectionOfPar(doc->Caret.Par);
        std::uint8_t noEndnotes = caretSection ? caretSection->NoEndnotesHere : 0;
        if (!CommandRunners().ShowPageSettingsDialog(*doc, settings.Page, applyTo, range, hasRange, noEndnotes))
          return;
        // A null range tells applyPageSettings to work out the reached sections from applyTo.
        applyPageSettings(*doc, settings, applyTo, hasRange ? &range : nullptr, noEndnotes);
      },
      [](TCommandManager& mm, TCommandId id) {
        return needsTarget(mm, id) && RunnerReady(mm, CommandRunners().ShowPageSettingsDialog);
      });
  plug(
      m, CmdBatchConversion, CmdBatchConversion, [](TCommandManager&, TCommandId) { CommandRunners().RunBatchConversion(); },
      [](TCommandManager& mm, TCommandId) { return RunnerReady(mm, CommandRunners().RunBatchConversion); });
  plug(
      m, CmdSaveToBackups, CmdSaveToBackups,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) SaveToBackups(*doc);
      },
      needsTarget);
  plug(
      m, CmdPrintDocument, CmdPrintDocument,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc) return;
        playSound(soundPrint);
        // Called without a check. The enabled test below, through RunnerReady, is what keeps the
        // command off until the runner is set.
        CommandRunners().PrintDocument(*doc);
      },
      [](TCommandManager& mm, TCommandId id) {
        return needsTarget(mm, id) && RunnerReady(mm, CommandRunners().PrintDocument);
      });

  // Writing data (the status bar's menu).
  plug(
      m, CmdResetWritingData, CmdResetWritingData,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc) return;
        // Writing data lives in two places, the counters of the open document and the stored
        // entries matched by file name. Both are cleared, or the old figures would remain in one
        // of them.
        resetWritingData(*doc);
        if (auto* list = writingData())
          std::erase_if(*list, [doc](const TWritingDataEntry& e) { return e.FileName == doc->FileName; });
      },
      [](TCommandManager& mm, TCommandId id) {
        if (!needsTarget(mm, id)) return false;
        // Editing time alone decides: keystrokes without any recorded time do not enable the
        // command.
        return mm.GetTargetDoc()->EditingTime != 0;
      });
  plug(
      m, CmdResetAllWritingData, CmdResetAllWritingData,
      [](TCommandManager&, TCommandId) {
        for (TDoc* doc : documentsWithWritingData()) resetWritingData(*doc);
        // Empties the stored list outright, so entries of documents that are not open go as well.
        if (auto* list = writingData()) list->clear();
      },
      [](TCommandManager&, TCommandId) {
        // Stored entries are enough to enable the command even when no open document has editing
        // time. The counters are looked at only when the list is missing or empty.
        if (auto* list = writingData(); list && !list->empty()) return true;
        for (TDoc* doc : documentsWithWritingData())
          if (doc->EditingTime != 0) return true;
        return false;
      });
}
