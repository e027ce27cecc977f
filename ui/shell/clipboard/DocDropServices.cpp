// What the document windows' drag and drop asks of the shell: the clipboard
// manager reads and renders the dragged data, the dispatcher inserts dropped
// files, the clip commands insert a dragged clip, and the status bar shows
// the drag's message.
#include <filesystem>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "platform/window/GlobalMemory.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace {

constexpr TCommandId cmdInsertClip = 5200;

// The clip a clip-library data object carries (its full path), "" when none.
std::string draggedClip(IDataObject* Data, UINT Format) {
  FORMATETC f{static_cast<CLIPFORMAT>(Format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (!Data || !Format || Data->GetData(&f, &m) != S_OK) return std::string();
  std::string path;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    const std::size_t n = GlobalSize(m.hGlobal);
    if (const auto* p = static_cast<const char*>(GlobalLock(m.hGlobal))) {
      path.assign(p, n);
      GlobalUnlock(m.hGlobal);
    }
  }
  ReleaseStgMedium(&m);
  if (const std::size_t end = path.find('\0'); end != std::string::npos) path.resize(end);
  return path;
}

}  // namespace

void InstallDocDropHooks() {
  TDocDropHooks& h = DocDropHooks();
  h.Attach = [](IDataObject* Data) {
    if (TClipboardManager* m = GetClipboardManager()) m->AttachDataObject(Data);
  };
  h.Detach = [] {
    if (TClipboardManager* m = GetClipboardManager()) m->DetachDataObject();
  };
  h.Examine = [] {
    TDocDropContent c;
    TClipboardManager* m = GetClipboardManager();
    if (!m || !m->HasDataObject() || !m->Open(0)) return c;
    const std::int32_t kind = m->GetPasteKind();
    // A list of files is inserted file by file (or linked), never pasted.
    c.Pastable = kind != pkNothing && kind != pkDroppedFiles;
    c.Files = m->HasFormat(CF_HDROP);
    c.Clip = m->ClipLibraryFormat && m->HasFormat(m->ClipLibraryFormat);
    m->Close();
    return c;
  };
  h.InsertClip = [](TDoc& Doc, IDataObject* Data) {
    TClipboardManager* m = GetClipboardManager();
    if (!m) return;
    const std::string clip = draggedClip(Data, m->ClipLibraryFormat);
    std::error_code ec;
    if (clip.empty() || !std::filesystem::is_regular_file(clip, ec)) return;
    // The dragged clip is inserted, whatever is selected on the page by now.
    std::string& recent = Options.ClipLib.RecentClip;
    const std::string saved = recent;
    recent = clip;
    TCommandManager& cm = CommandManager();
    cm.PushTargetDoc(&Doc);
    try {
      cm.Execute(cmdInsertClip);
    } catch (...) {
      cm.PopTargetDoc();
      recent = saved;
      throw;
    }
    cm.PopTargetDoc();
    recent = saved;
  };
  h.DropFiles = [](TDoc& Doc, const std::vector<std::string>& Files, std::int32_t Mode) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return;
    if (GetActiveDoc() != &Doc) d->ActivateDocument(&Doc);
    d->DropFiles(Files, Mode);
  };
  h.RenderSelection = [](TDoc& Doc, UINT Format, STGMEDIUM* Medium) {
    TClipboardManager* m = GetClipboardManager();
    if (!m) return false;
    try {
      m->CopySelection(Doc, Format, Medium);
    } catch (...) {
      return false;
    }
    return Medium->tymed != TYMED_NULL;
  };
  // After a move into one of two documents scrolled together, the other follows.
  h.SyncSideBySide = [](TDoc* Target) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!Target || !d || !(d->StateFlags & dsSideBySide) || !(Options.Internal.Flags & InternalSyncScrolling)) return;
    const TSideBySideState& s = d->SideBySide;
    TDoc* other = Target == s.First ? s.Second : Target == s.Second ? s.First : nullptr;
    if (other) other->ScrollToY(Target->ViewOrigin.Y);
  };
  h.ShowStatusMessage = [](const std::string& Text) {
    if (TStatusBar* b = GetStatusBar()) b->SetMessage(Text.empty() ? 0 : 2, Text);
  };
}
