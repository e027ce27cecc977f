// The document dispatcher: the open documents, new and opened documents, the
// document limit and closing.
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolWindows.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "platform/shell/RecentDocs.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "core/text/Colors.h"
#include "document/layout/Layout.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/Templates.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

// Owns the open documents and takes each one from creation or loading to its release. NewDocument
// and OpenDocument build a document outside the list, and Append lists it and shows its window
// only once its content is in place; CloseDocument goes the other way, with Detach taking it out
// and Dispose freeing it. Windows are reached through the optional callbacks of DocWindowHooks,
// which are tested before use. The active document is a file-wide pointer, set here directly where
// no window can do it by being activated. Menus and bars follow through rebuild bits and
// InvalidateUI.
const char* const TooManyDocumentsMessage =
    "In order to spare your system resources and to ensure that editing in Quillora remains fluid, no more than %d "
    "documents can be opened together. Please close some of the presently opened documents before opening or "
    "creating any new document.";
const char* const RevertToSavedQuestion =
    "You are trying to open \"%s\". This document is already being edited in Quillora.\rDo you want to ignore all "
    "possible changes made to the currently open document and revert to the version of \"%s\" that was last saved "
    "on your hard drive?";

namespace {
TDocDispatcher* dispatcher = nullptr;
// Not owned. Dispose and CloseDocument clear it before the document it points to is freed or
// handed back.
TDoc* activeDoc = nullptr;

// Bits of the command manager's flag word: the dynamic menus of recent
// documents and of windows are to be rebuilt.
constexpr std::uint32_t cmfRebuildRecentFiles = 0x00000040;
constexpr std::uint32_t cmfRebuildWindowList = 0x00000080;

// The optional message that asks before an open document is read again.
constexpr std::uint8_t RevertQuestionIndex = 1;

}  // namespace

// One shared set, built on the first call; the document window fills it through the returned
// reference.
TDocWindowHooks& DocWindowHooks() {
  static TDocWindowHooks hooks;
  return hooks;
}

TDocDispatcher* GetDocDispatcher() { return dispatcher; }

// The first entry whose name equals Key exactly wins, and without one the document keeps its own
// values. The stored time is scaled by 1000, so 12 becomes 12000.0.
void RestoreWritingData(TDoc& Doc, const std::string& Key) {
  for (const TWritingDataEntry& e : OptionsHolder().WritingData)
    if (e.FileName == Key) {
      Doc.EditingTime = static_cast<double>(e.WritingTime) * 1000.0;
      Doc.Keystrokes = e.Value2;
      return;
    }
}
void SetDocDispatcher(TDocDispatcher* Dispatcher) { dispatcher = Dispatcher; }
TDoc* GetActiveDoc() { return activeDoc; }
// Only records the pointer; bringing the window forward is the work of ActivateDocument.
void SetActiveDoc(TDoc* Doc) {
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // Another document's styles: the style lists refill.
  if (Doc != activeDoc) PassState().StylesChanged = true;
#endif
  activeDoc = Doc;
}

TDocDispatcher::TDocDispatcher() = default;

TDocDispatcher::~TDocDispatcher() {
  // Going away, the pair's windows need not get their places back.
  SideBySide = TSideBySideState{};
  // Keeps CloseDocument from storing the last window's maximized state in the options during the
  // teardown.
  Terminating = true;
  while (!Docs.empty()) CloseDocument(Docs.back().get(), true);
  // Cleared after the loop, so GetDocDispatcher still answers while the documents close. A
  // different dispatcher set in the meantime is left in place.
  if (dispatcher == this) dispatcher = nullptr;
}

std::int32_t TDocDispatcher::IndexOf(const TDoc* Doc) const {
  for (std::size_t i = 0; i < Docs.size(); ++i)
    if (Docs[i].get() == Doc) return static_cast<std::int32_t>(i);
  return -1;
}

void TDocDispatcher::MoveDocument(std::int32_t From, std::int32_t To) {
  const auto n = static_cast<std::int32_t>(Docs.size());
  if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
  // To is the place in the finished order. With A B C D, From 0 and To 2, the erase leaves B C D
  // and the insert at 2 gives B C A D. To equal to n - 1 is the end of the shortened list, which
  // insert accepts.
  auto moved = std::move(Docs[static_cast<std::size_t>(From)]);
  Docs.erase(Docs.begin() + From);
  Docs.insert(Docs.begin() + To, std::move(moved));
}

// The whole name breaks ties: "b/Note.txt" and "a/note.txt" fold to the same name part, so the one
// in "a" comes first. Bytes outside A to Z are compared unchanged.
bool TDocDispatcher::CompareDocsByName(const TDoc* A, const TDoc* B) {
  const auto folded = [](const std::string& S) {
    std::string f = S;
    for (char& c : f)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
  };
  const std::string a = folded(std::filesystem::path(A->FileName).filename().string());
  const std::string b = folded(std::filesystem::path(B->FileName).filename().string());
  if (a != b) return a < b;
  return A->FileName < B->FileName;
}

void TDocDispatcher::SortDocumentsByName() {
  std::stable_sort(Docs.begin(), Docs.end(), [](const std::unique_ptr<TDoc>& A, const std::unique_ptr<TDoc>& B) {
    return CompareDocsByName(A.get(), B.get());
  });
}

// Shows the message itself when it refuses, so callers just stop. With 99 documents open the
// hundredth is allowed; with 100 the answer is false.
bool TDocDispatcher::CanOpenMore() {
  if (Count() < MaxOpenDocuments) return true;
  ShellShowInformation(FormatMessage(TooManyDocumentsMessage, MaxOpenDocuments));
  return false;
}

std::string TDocDispatcher::NormalizeFileName(const std::string& FileName) {
  if (FileName.empty()) return FileName;
  std::error_code ec;
  // A relative name is resolved against the current folder of the process, so the result depends
  // on when this is called.
  std::filesystem::path p = std::filesystem::absolute(FileName, ec);
  if (ec) return FileName;
  // Links are resolved in the part of the path that exists and the rest is tidied as text, so a
  // file not yet on disk still gets a comparable name.
  std::filesystem::path c = std::filesystem::weakly_canonical(p, ec);
  // When the disk cannot be asked, the path is only tidied as text: "/a/b/../c" becomes "/a/c".
  return (ec ? p.lexically_normal() : c).string();
}

TDoc* TDocDispatcher::FindDocument(const std::string& FileName, bool Normalize) const {
  const std::string name = Normalize ? NormalizeFileName(FileName) : FileName;
  for (auto it = Docs.rbegin(); it != Docs.rend(); ++it) {
    TDoc* d = it->get();
    // The plain comparison comes first, so a stored name that already matches costs no look at the
    // file system.
    if (d->FileName == name || (Normalize && NormalizeFileName(d->FileName) == name)) return d;
  }
  return nullptr;
}

void TDocDispatcher::Append(std::unique_ptr<TDoc> Doc) {
  // Taken before the move, which leaves Doc null.
  TDoc* d = Doc.get();
  Docs.push_back(std::move(Doc));
  if (d->Form && DocWindowHooks().SetCaption) DocWindowHooks().SetCaption(d->Form, DocumentCaption(*d));
  if (d->Form && DocWindowHooks().ShowAsChild) DocWindowHooks().ShowAsChild(d->Form);
  if (d->Form && DocWindowHooks().UpdateIcon) DocWindowHooks().UpdateIcon(d->Form);
  // A document without a window is active from the moment it is open; a
  // window makes its document active when it is activated.
  if (!d->Form || !DocWindowHooks().ShowAsChild) activeDoc = d;
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

// Passes ownership to the caller without freeing anything; null when the document is not in the
// list.
std::unique_ptr<TDoc> TDocDispatcher::Detach(TDoc* Doc) {
  auto it = std::find_if(Docs.begin(), Docs.end(), [Doc](const auto& p) { return p.get() == Doc; });
  if (it == Docs.end()) return nullptr;
  // Moved out before the erase, which would otherwise destroy the document.
  std::unique_ptr<TDoc> owned = std::move(*it);
  Docs.erase(it);
  // The selection holds bare pointers, so one left here would outlive its document.
  std::erase(SelectedDocs, Doc);
  return owned;
}

// Also serves documents that never reached the list, such as one whose template or file failed to
// load.
void TDocDispatcher::Dispose(std::unique_ptr<TDoc> Doc, bool FreeWindowNow) {
  if (!Doc) return;
  // Read now because the window is released after the document, when Doc can no longer be asked.
  TDocForm* form = Doc->Form;
  if (activeDoc == Doc.get()) activeDoc = nullptr;
  // A document that goes away needs no copy to recover it from.
  DropSafeCopy(*Doc);
  Doc.reset();
  if (form && DocWindowHooks().Free) DocWindowHooks().Free(form, FreeWindowNow);
}

void TDocDispatcher::AdoptDocument(std::unique_ptr<TDoc> Doc) {
  // Must be read before Append, which may make the adopted document the active one.
  const bool hadActive = activeDoc != nullptr;
  TDoc* adopted = Doc.get();
  Append(std::move(Doc));
  MaximizeFirstWindow(adopted, hadActive);
}

void TDocDispatcher::MaximizeFirstWindow(TDoc* Doc, bool HadActive) {
  if (HadActive || !Options.NewDoc.Maximize || !Doc || !Doc->Form || !DocWindowHooks().Maximize) return;
  DocWindowHooks().Maximize(Doc->Form);
}

bool TDocDispatcher::NewDocument(const std::string* TemplateName, std::int32_t Format, bool FromTemplate) {
  if (!CanOpenMore()) return false;
  // Only 0 to 6 are taken as given; -1 or 7 both lead to the default format.
  const std::int32_t format = Format >= 0 && Format <= 6 ? Format : DefaultDocumentFormat();
  const bool hadActive = activeDoc != nullptr;
  try {
    auto doc = std::make_unique<TDoc>(false);
    doc->ViewMode = DefaultViewMode();
    if (!CopyTemplateIntoNewDocument(*doc, TemplateName, format, FromTemplate)) {
      Dispose(std::move(doc), true);
      return false;
    }
    doc->InitNewDocument();
    // Filling in the template must not count as the user's work. OpenDocument relies on this: it
    // replaces the start-up document only while its history is empty and it is unmodified.
    doc->ClearUndoHistory();
    doc->SetModified(false);
    TDoc* made = doc.get();
    Append(std::move(doc));
    MaximizeFirstWindow(made, hadActive);
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    ShellShowError(e.what());
    return false;
  }
  ++OpenedCount;
  if (DocServices().ClearStatusMessage) DocServices().ClearStatusMessage();
  return true;
}

void TDocDispatcher::RememberPreviewedFile(const std::string& FileName, const std::string& ConcealedPassword) {
  // Stored in canonical form, since OpenDocument compares it with a canonical name.
  previewedFile = NormalizeFileName(FileName);
  previewedPassword = ConcealedPassword;
}

void TDocDispatcher::ForgetPreviewedFile() {
  previewedFile.clear();
  previewedPassword.clear();
}

// False does not always mean failure: a file that is already open and unchanged is only brought to
// the front, and that answers false too.
bool TDocDispatcher::OpenDocument(const std::string& FileName, std::int32_t Format, std::int32_t Flags) {
  const std::string name = NormalizeFileName(FileName);
  if (TDoc* open = FindDocument(name, true)) {
    ActivateDocument(open);
    if ((StateFlags & dsStartupOpening) || (!open->Modified && !open->Untitled && !open->FromSafeCopy)) {
      if (!(Flags & odNoRecentLists)) AddToRecentLists(name);
      return false;
    }
    if (!ShellAskOptional(FormatMessage(RevertToSavedQuestion, name, name), RevertQuestionIndex))
      return false;
    try {
      // Closing comes before the limit is tested, so with 100 documents open one of them can still
      // be reverted: the count is 99 by then.
      CloseDocument(open, true);
    } catch (const std::exception&) {
      // The copy on disk is read again whatever became of the old window.
    }
  }
  // Restored safe copies are let in beyond the limit.
  if (!(Flags & odRestoredSafeCopy) && !CanOpenMore()) return false;
  const bool hadActive = activeDoc != nullptr;
  auto doc = std::make_unique<TDoc>(false);
  doc->ViewMode = DefaultViewMode();
  if (Flags & odRestoredSafeCopy) doc->FromSafeCopy = 1;
  TDocOpeningOptions options;
  options.FileName = name;
  options.Format = Format;
  // The password the preview of this very file took is not asked again.
  if (!previewedPassword.empty() && LocaleCompareText(previewedFile, name) == 0)
    doc->ConcealedPassword = previewedPassword;
  // Forgotten whether or not the name matched, so a remembered password serves the next opening at
  // most.
  ForgetPreviewedFile();
  bool loaded = false;
  try {
    std::error_code ec;
    // The built-in templates open from the program when their files are gone.
    if (!std::filesystem::exists(name, ec) && IsBuiltInTemplatePath(name)) loaded = LoadBuiltInTemplate(name, *doc);
    else loaded = LoadDocument(*doc, options);
  } catch (const EAbort&) {
    loaded = false;
  } catch (const std::exception& e) {
    ShellShowError(e.what());
    loaded = false;
  }
  if (!loaded) {
    // The document was never appended, so it is released directly rather than through
    // CloseDocument.
    Dispose(std::move(doc), true);
    return false;
  }
  TDoc* opened = doc.get();
  RestoreWritingData(*opened, name);
  if (!(Flags & (odRestoredSafeCopy | odNoRecentLists))) AddToRecentLists(name);
  Append(std::move(doc));
  MaximizeFirstWindow(opened, hadActive);
  // The empty document made at start-up gives way to the first file opened,
  // as long as nothing was done in it.
  if (OpenedCount == 1 && NewDocumentAtStartup && Count() > 1) {
    TDoc* first = Get(0);
    if (first != opened && first->Untitled && first->History->Count == 0 && !first->Modified) {
      try {
        CloseDocument(first, true);
      } catch (const std::exception&) {
      }
    }
  }
  ++OpenedCount;
  if (!(StateFlags & dsReopening) && DocServices().ClearStatusMessage) DocServices().ClearStatusMessage();
  return true;
}

void TDocDispatcher::AddToRecentLists(const std::string& FileName) {
  const std::int32_t keep = Options.General.DocsToKeep;
  RecentLists[RecentDocs].AddFile(FileName, keep);
  CommandManagerFlags |= cmfRebuildRecentFiles;
  SHAddToRecentDocs(SHARD_PATHA, FileName.c_str());
  std::string folder = std::filesystem::path(FileName).parent_path().string();
  // Folders are kept with a closing slash: "/docs/a.txt" gives "/docs/", while the root "/"
  // already has one.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  RecentLists[OpenDocFolders].AddFile(folder, keep);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

bool TDocDispatcher::OpenFile(const std::string& FileName) {
  // Tested before the limit, because opening a project closes the documents that count towards it.
  if (IsProjectFile(FileName)) return OpenProject(FileName);
  if (!CanOpenMore()) return false;
  if (GetPictureFormatFromExtension(FileName) != NoPictureFormat) {
    // A picture becomes a new document that holds it.
    if (!DocWindowHooks().InsertFile) {
      ReportFeatureUnavailable("Opening pictures");
      return false;
    }
    if (!NewDocument(nullptr, -1, false)) return false;
    TDoc* doc = GetActiveDoc();
    // The picture stands centred on its line and in the view.
    CommandManager().Execute(9081);
    CommandManager().Execute(4220);
    DocWindowHooks().InsertFile(*doc, FileName, false);
    // The inserted picture becomes the starting state: it cannot be undone away and closing need
    // not treat it as a change.
    doc->ClearUndoHistory();
    doc->SetModified(false);
    // Folder and extension come from the new document, the stem from the picture: "/w/New1.ext"
    // and "/p/cat.png" give "/w/cat.ext".
    const std::filesystem::path named = std::filesystem::path(doc->FileName).parent_path() /
                                        (std::filesystem::path(FileName).stem().string() +
                                         std::filesystem::path(doc->FileName).extension().string());
    // When an open document already has that name, the new one keeps its own, so that FindDocument
    // can tell them apart.
    if (!FindDocument(named.string(), true)) doc->FileName = named.string();
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    return true;
  }
  return OpenDocument(FileName, dfDetect, (StateFlags & dsReopening) ? odNoRecentLists : 0);
}

void TDocDispatcher::DropFiles(const std::vector<std::string>& FileNames, std::int32_t Mode) {
  if (Mode == 0) {
    for (const std::string& f : FileNames) {
      // Tested here as well as in OpenFile so the message appears once. With 99 open and three
      // files dropped, the first opens and the second ends the loop.
      if (!CanOpenMore()) return;
      OpenFile(f);
    }
    return;
  }
  // Every mode other than 0 and 1 inserts hyperlinks.
  const auto& insert = Mode == 1 ? DocWindowHooks().InsertFile : DocWindowHooks().InsertHyperlink;
  if (!insert) {
    ReportFeatureUnavailable(Mode == 1 ? "Inserting dropped files" : "Inserting hyperlinks to dropped files");
    return;
  }
  if (Count() == 0 && !NewDocument(nullptr, -1, false)) return;
  TDoc* target = GetActiveDoc();
  if (!target) return;
  // A file joins the drop's undo step once an earlier one changed the
  // history (a file that failed must not join the user's last edit).
  const std::int32_t start = target->HistoryIndex;
  for (const std::string& f : FileNames) {
    if (Mode == 1 && (StateFlags & dsNoDroppedPictures) && GetPictureFormatFromExtension(f) != NoPictureFormat)
      continue;
    // With the index at 5, a first file that fails leaves it at 5, so the second starts its own
    // step; once that moves it to 6, the third joins.
    insert(*target, f, target->HistoryIndex != start);
  }
}

void TDocDispatcher::CloseDocument(TDoc* Doc, bool FreeWindowNow) {
  // The pair is ended first, while both documents are still listed and alive.
  if (Doc && (Doc == SideBySide.First || Doc == SideBySide.Second)) SetSideBySide(nullptr, nullptr);
  // The last window closed tells whether the next new one opens maximized.
  if (!Terminating && !(App && App->Terminated) && Doc && Count() == 1 && Get(0) == Doc && activeDoc == Doc && Doc->Form &&
      DocWindowHooks().IsMaximized)
    Options.NewDoc.Maximize = DocWindowHooks().IsMaximized(Doc->Form) ? 1 : 0;
  std::unique_ptr<TDoc> owned = Detach(Doc);
  if (!owned) return;
  // Told after the document has left the list but before it is freed; owned still holds it here.
  FastNav.DocumentClosing(*this, Doc);
  CommandManagerFlags |= cmfRebuildWindowList;
  // Noted now, because both branches below can clear activeDoc.
  const bool wasActive = activeDoc == Doc;
  if (owned->IsClippyBank && DocWindowHooks().ReturnClippyBank) {
    if (activeDoc == Doc) activeDoc = nullptr;
    // Read before the move gives the document away; its window stays and is hidden afterwards.
    TDocForm* form = owned->Form;
    DocWindowHooks().ReturnClippyBank(std::move(owned));
    // A hidden window hands the activation to no one by itself. The next
    // window takes over first: a maximized window passing its state on
    // would show this one again.
    if (wasActive && !Docs.empty()) ActivateDocument(Docs.back().get());
    if (form && DocWindowHooks().Hide) DocWindowHooks().Hide(form);
  } else {
    Dispose(std::move(owned), FreeWindowNow);
  }
  if (Docs.empty()) {
    activeDoc = nullptr;
    if (DocServices().UpdateUI) DocServices().UpdateUI();
    // With nothing left to work on, the tool windows go out of the way.
    HideFloatingToolWindows();
  } else if (wasActive && !DocWindowHooks().Activate) {
    // Without an Activate hook no window takes over, so the last document in the list becomes
    // active.
    activeDoc = Docs.back().get();
  }
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void TDocDispatcher::RelayoutAll() {
  for (const auto& d : Docs) {
    // A window's rulers or bars may have been switched: it arranges them again.
    if (d->Form && DocWindowHooks().Relayout) {
      DocWindowHooks().Relayout(d->Form);
      continue;
    }
    // The flag holds only for this SetZoom call, which is given the present zoom merely to lay the
    // document out again.
    d->PushFlag(mfRulersFollow);
    d->SetZoom(d->Zoom);
    d->PopFlag();
  }
  if (DocServices().UpdateUI) DocServices().UpdateUI();
}

void TDocDispatcher::ReformatAll() {
  for (const auto& d : Docs) {
    // The old layout is dropped first, so that setting the same zoom builds the lines anew instead
    // of reusing them.
    DiscardLayout(*d);
    d->SetZoom(d->Zoom);
  }
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void TDocDispatcher::ApplyColorMode(const TDoc* Doc) {
  // Without a document the colours stay as they were.
  if (!Doc) return;
  if (Doc->PrintPreview) GetColorManager()->UsePrintColors();
  else GetColorManager()->UseScreenColors();
}

void TDocDispatcher::ApplyViewOptions(TDoc* Doc) {
  TCommandManager& commands = CommandManager();
  // The push must be matched by one pop on either way out, or later commands would go to the wrong
  // document; hence the catch that pops and throws on.
  commands.PushTargetDoc(Doc);
  try {
    TOptionsHolder& options = OptionsHolder();
    options.ApplyWindowBars(Doc && Doc->PrintPreview ? options.PreviewBars : options.WindowBars);
  } catch (...) {
    commands.PopTargetDoc();
    throw;
  }
  commands.PopTargetDoc();
}

// One mark at most, the first that applies: a read-only document that was also restored shows
// "(read-only)".
std::string TDocDispatcher::DocumentCaption(const TDoc& Doc) {
  const std::string& name = Doc.FileName;
  if (Doc.OpenedFromCopy) return FormatMessage("%s (copy)", name);
  if (Doc.ReadOnly) return FormatMessage("%s (read-only)", name);
  if (Doc.FromSafeCopy) return FormatMessage("%s (restored)", name);
  return name;
}

void TDocDispatcher::UpdateDocumentCaptions() {
  if (DocWindowHooks().SetCaption)
    for (const auto& d : Docs)
      if (d->Form) DocWindowHooks().SetCaption(d->Form, DocumentCaption(*d));
  // The window list and the recent-files menu follow the names.
  CommandManagerFlags |= cmfRebuildWindowList | cmfRebuildRecentFiles;
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void TDocDispatcher::UpdateWindowIcons() {
  if (!DocWindowHooks().UpdateIcon) return;
  for (const auto& d : Docs)
    if (d->Form) DocWindowHooks().UpdateIcon(d->Form);
}

// With a window and its hook, activeDoc is not touched here; it changes when the window is
// activated.
void TDocDispatcher::ActivateDocument(TDoc* Doc) {
  if (!Doc) return;
  if (Doc->Form && DocWindowHooks().Activate) {
    DocWindowHooks().Activate(Doc->Form);
  } else {
    activeDoc = Doc;
  }
}
