// The file and document commands (see FileCommands.h).
#include "ui/commands/FileCommands.h"

#include <algorithm>

#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/SaveCommands.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/DynamicMenus.h"

namespace {

constexpr std::uint8_t reasonNoSaveNeeded = 1;
constexpr std::uint8_t reasonNoneNeedsSaving = 2;
constexpr std::int32_t soundNew = 2000, soundOpen = 2020, soundClose = 2040, soundSave = 2060, soundMail = 2120;

TFileCommandHooks& hooks() { return FileCommandHooks(); }

void playSound(std::int32_t event) {
  if (hooks().PlaySoundEvent) hooks().PlaySoundEvent(event);
}

std::vector<TDoc*> openDocuments() { return hooks().OpenDocuments ? hooks().OpenDocuments() : std::vector<TDoc*>{}; }

bool needsTarget(TCommandManager& m, TCommandId) {
  if (m.GetTargetDoc()) return true;
  m.SetDisabledReason(ReasonNoDocument);
  return false;
}

// The window's close query; without one, a modified document is never
// closed unasked.
bool mayClose(TDoc* doc) { return hooks().QueryClose ? hooks().QueryClose(doc) : !doc->Modified; }

void newDocument(std::int32_t format) {
  if (hooks().NewDocument && hooks().NewDocument(format)) playSound(soundNew);
}

void openDocumentCommand() {
  if (hooks().CanOpenMore && !hooks().CanOpenMore()) return;
  TOpenChoice choice;
  if (!hooks().RunOpenDialog || !hooks().RunOpenDialog(choice)) return;
  for (const std::string& file : choice.Files) {
    if (hooks().CanOpenMore && !hooks().CanOpenMore()) break;
    if (hooks().OpenDocument && hooks().OpenDocument(file, choice.Format, choice.ReadOnly)) playSound(soundOpen);
  }
  if (hooks().UpdateDocumentCaptions) hooks().UpdateDocumentCaptions();
}

// Saved (or nothing to save): true.
bool saveResultSounds(std::int32_t result) {
  if (result != srSaved) return false;
  playSound(soundSave);
  return true;
}

void plug(TCommandManager& m, TCommandId first, TCommandId last, std::function<void(TCommandManager&, TCommandId)> run,
          std::function<bool(TCommandManager&, TCommandId)> enabled) {
  TCommandHandler h;
  h.Execute = [run = std::move(run)](TCommandManager& mm, TCommandId id) {
    run(mm, id);
    if (hooks().InvalidateUI) hooks().InvalidateUI();
  };
  h.IsEnabled = std::move(enabled);
  m.Plug(first, last, h);
}

const auto always = [](TCommandManager&, TCommandId) { return true; };

}  // namespace

TFileCommandHooks& FileCommandHooks() {
  static TFileCommandHooks h;
  return h;
}

bool SaveAllDocuments() {
  bool savedAny = false;
  for (TDoc* doc : openDocuments()) {
    if (!doc->NeedsSave()) continue;
    if (SaveCommand(*doc) != srSaved) return false;
    savedAny = true;
  }
  if (savedAny) playSound(soundSave);
  return true;
}

bool CloseDocuments(TCommandManager& Manager, const std::vector<TDoc*>* List) {
  std::vector<TDoc*> docs = List ? *List : openDocuments();
  if (!List && hooks().CtrlDown && hooks().CtrlDown() && !(hooks().FromHotKey && hooks().FromHotKey())) {
    TDoc* target = Manager.GetTargetDoc();
    docs.erase(std::remove(docs.begin(), docs.end(), target), docs.end());
  }
  for (TDoc* doc : docs)
    if (!mayClose(doc)) return false;
  for (auto it = docs.rbegin(); it != docs.rend(); ++it)
    if (hooks().CloseDocument) hooks().CloseDocument(*it, true);
  playSound(soundClose);
  if (hooks().UpdateUI) hooks().UpdateUI();
  return true;
}

std::string ZipNameFor(const std::vector<TDoc*>& Docs, const TDoc* Target, bool Mailing) {
  if (Docs.size() == 1) {
    const TDoc* doc = Mailing && Target ? Target : Docs[0];
    std::string name = ExtractFileName(doc->FileName);
    return name.substr(0, name.size() - ExtractFileExt(name).size()) + ".zip";
  }
  return std::to_string(Docs.size()) + (Mailing ? "_docs.zip" : "_Documents.zip");
}

void PlugFileCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  plug(m, CmdNewDocument, CmdNewDocument, [](TCommandManager&, TCommandId) { newDocument(-1); }, always);
  plug(m, CmdNewOfFormatFirst, CmdNewOfFormatLast,
       [](TCommandManager&, TCommandId id) { newDocument(static_cast<std::int32_t>(id) - CmdNewOfFormatFirst); }, always);
  plug(m, CmdOpenDocument, CmdOpenDocument, [](TCommandManager&, TCommandId) { openDocumentCommand(); }, always);

  plug(
      m, CmdCloseDocument, CmdCloseDocument,
      [](TCommandManager& mm, TCommandId) {
        TDoc* doc = mm.GetTargetDoc();
        if (!doc || !mayClose(doc)) return;
        if (hooks().CloseDocument) hooks().CloseDocument(doc, false);
        playSound(soundClose);
      },
      needsTarget);
  plug(m, CmdCloseAllDocuments, CmdCloseAllDocuments,
       [](TCommandManager& mm, TCommandId) { CloseDocuments(mm, nullptr); }, needsTarget);
  plug(
      m, CmdExit, CmdExit,
      [](TCommandManager&, TCommandId) {
        if (hooks().CloseMainWindow) hooks().CloseMainWindow();
      },
      [](TCommandManager&, TCommandId) { return !hooks().MainWindowEnabled || hooks().MainWindowEnabled(); });

  plug(
      m, CmdSaveDocument, CmdSaveDocument,
      [](TCommandManager& mm, TCommandId) {
        if (TDoc* doc = mm.GetTargetDoc()) saveResultSounds(SaveCommand(*doc));
      },
      [](TCommandManager& mm, TCommandId id) {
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
        for (TDoc* doc : openDocuments())
          if (doc->NeedsSave()) return true;
        mm.SetDisabledReason(reasonNoneNeedsSaving);
        return false;
      });

  // Zip and e-mail: the target alone, or every open document.
  auto docsOf = [](TCommandManager& mm, TCommandId id) {
    const bool all = id == CmdSaveAllAsZip || id == CmdSendAllByMail || id == CmdSendAllZippedByMail;
    return all ? openDocuments() : std::vector<TDoc*>{mm.GetTargetDoc()};
  };
  for (TCommandId id : {CmdSaveAsZip, CmdSaveAllAsZip})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          const std::vector<TDoc*> docs = docsOf(mm, i);
          if (hooks().ZipDocuments) hooks().ZipDocuments(docs, ZipNameFor(docs, mm.GetTargetDoc(), false));
        },
        needsTarget);
  for (TCommandId id : {CmdSendByMail, CmdSendAllByMail})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          playSound(soundMail);
          if (hooks().SendDocumentsByMail) hooks().SendDocumentsByMail(docsOf(mm, i));
        },
        needsTarget);
  for (TCommandId id : {CmdSendZippedByMail, CmdSendAllZippedByMail})
    plug(
        m, id, id,
        [docsOf](TCommandManager& mm, TCommandId i) {
          playSound(soundMail);
          const std::vector<TDoc*> docs = docsOf(mm, i);
          if (hooks().MailZippedDocuments) hooks().MailZippedDocuments(docs, ZipNameFor(docs, mm.GetTargetDoc(), true));
        },
        needsTarget);

  plug(
      m, CmdRecentRemoveObsolete, CmdRecentRemoveObsolete,
      [](TCommandManager& mm, TCommandId) {
        if (hooks().CleanRecentDocuments) hooks().CleanRecentDocuments(false);
        mm.SetFlags(cmfRecentChanged, true);
      },
      always);
  plug(
      m, CmdRecentRemoveAll, CmdRecentRemoveAll,
      [](TCommandManager& mm, TCommandId) {
        if (hooks().CleanRecentDocuments) hooks().CleanRecentDocuments(true);
        mm.SetFlags(cmfRecentChanged, true);
      },
      always);
}
