// The clip-name pop-up window: its controls, entries, drawing, placing at
// the caret, and the document window's keys while it is shown.
#include "ui/shell/ClipNameForm.h"

#include <algorithm>
#include <filesystem>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "platform/shell/FileIcons.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ClipLibLayout.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/ClipNamePopup.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocPreviewer.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/ToolbarImages.h"

namespace {

// Keeps a single clip-name window, reached through popup, with popupShown telling whether it
// counts as shown. ShowClipNamePopup reads the text before the caret, gets entries from
// OfferClipNames or OfferFolderClips, hands them to SetEntries and places the window at the caret.
// Keys come in through ClipNamePopupKey, from the document or, by way of ListKey, from the list
// itself. Enter on a clip ends in insertClip, which deletes the typed range and runs the insert
// command; Enter on a folder leads back to ShowClipNamePopup. The form keeps the typed range
// between these calls.
constexpr std::int32_t edSmartCutPaste = 0x20;
const char* const OpenFolderLabel = "Press Enter to open highlighted folder:";
const char* const InsertClipLabel = "Press Enter to insert highlighted clip:";
const char* const EmptyFolderMessage = "Sorry but this folder is empty.";

TReplaceClipFileNameForm* popup = nullptr;
bool popupShown = false;
// A preview window opened from the pop-up is showing: the pop-up stays.
bool previewShowing = false;

bool isFolderEntry(const std::string& E) { return !E.empty() && E.back() == '/'; }

// The slash has to go before filename() is asked, since a path that ends in a slash has an empty
// file name. A folder keeps its dots, while a clip loses its last extension: "Forms/v1.2/" shows
// as "v1.2" and "Forms/letter.old.txt" as "letter.old".
std::string displayName(const std::string& E) {
  if (isFolderEntry(E)) return std::filesystem::path(E.substr(0, E.size() - 1)).filename().string();
  return std::filesystem::path(E).stem().string();
}

TClipLibFolder* folderOf(const std::string& Path) {
  if (!ClipLibraryExists() || !GetClipLibrary().Root()) return nullptr;
  return GetClipLibrary().Root()->FindFolder(Path);
}

// The library, made on first use and rescanned unless the Clip Library page shows it.
TClipLibFolder* scannedLibrary() {
  // Asked before GetClipLibrary() is called below, because that call makes the library and the
  // answer would then be true even for a new one.
  const bool made = ClipLibraryExists();
  TClipLibPanel* page = ClipLibPage();
  if (!made || !page || !page->Shown || !page->Visible) {
    const std::int32_t changed = GetClipLibrary().Rescan();
    // A result of 2 rebuilds the panel's folder tree, 1 refills just its clip list, so an open
    // page follows what the rescan found.
    if (page && changed == 2) page->BuildFolderTree();
    else if (page && changed == 1) page->FillClipList();
  }
  return GetClipLibrary().Root();
}

RECT workArea() {
  // The whole primary screen is the fallback when the system gives no work area or an empty one.
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT w{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &w, 0) && w.bottom > w.top) r = w;
  return r;
}

// The caret's line in screen coordinates.
RECT caretLine(TDoc& Doc) {
  const TDocLayout& s = GetDocLayout(Doc);
  // Taking off the view origin turns the layout position into one within the window, which the
  // form then turns into screen coordinates.
  POINT top{s.CaretX - Doc.ViewOrigin.X, s.CaretY - Doc.ViewOrigin.Y};
  if (Doc.Form) top = Doc.Form->ClientToScreenPoint(top);
  // A height of at least 1 keeps the bottom below the top even when the layout reports no caret
  // height.
  return RECT{top.x, top.y, top.x + s.CaretWidth, top.y + std::max(s.CaretHeight, 1)};
}

void runOnDoc(TDoc& Doc, TCommandId Id) {
  TCommandManager& m = CommandManager();
  // The document is the command target only for this call. Push and pop must stay paired on both
  // ways out, or later commands would go to the wrong document.
  m.PushTargetDoc(&Doc);
  try {
    m.Execute(Id);
  } catch (...) {
    m.PopTargetDoc();
    throw;
  }
  m.PopTargetDoc();
}

// Inserts Clip at the caret in place of the typed text, as one undo step.
void insertClip(TDoc& Doc, const std::string& Clip, bool Replace, TTextPos Start, TTextPos End) {
  // A history index that grows past this value shows that the deletion was recorded as an
  // operation of its own.
  const std::int32_t first = Doc.HistoryIndex;
  if (Replace && CompareTextPos(Start, End) < 0) {
    std::uint16_t flags = 0;
    Doc.PerformOperation(okDeleteText, {nullptr, &Start, &End, &flags});
  }
  const std::int32_t deletion = Doc.HistoryIndex > first ? Doc.HistoryIndex : -1;
  // The command takes no argument here, so the clip is passed through the RecentClip option, and
  // the old value is put back afterwards. ShowClipNamePopup derives the current folder from that
  // option, so an insertion from the pop-up leaves that folder as it was.
  const std::string saved = Options.ClipLib.RecentClip;
  // Holds the flag's bit only if it was set, so the later OR cannot switch it on for a user who
  // has it off: 0x21 becomes 0x01 and then 0x21 again, while 0x01 stays 0x01 throughout.
  const std::uint32_t smart = Options.Edit.Flags & edSmartCutPaste;
  Options.ClipLib.RecentClip = Clip;
  Options.Edit.Flags &= ~static_cast<std::uint32_t>(edSmartCutPaste);
  try {
    runOnDoc(Doc, CmdInsertClip);
  } catch (...) {
    // The options are shared by the whole program, so they are restored before the exception goes
    // on.
    Options.Edit.Flags |= smart;
    Options.ClipLib.RecentClip = saved;
    throw;
  }
  Options.Edit.Flags |= smart;
  Options.ClipLib.RecentClip = saved;
  // The deletion and the insertion undo together, under the insertion's name.
  if (deletion >= 0 && Doc.HistoryIndex > deletion) {
    // With the deletion at index 5 and the insertion at 6, operation 5 takes the name of 6 and 6
    // is marked as chained. If the command recorded nothing, the deletion stays a step of its own
    // under its own name.
    Doc.GetOperation(deletion)->UndoName = Doc.GetOperation(Doc.HistoryIndex)->UndoName;
    for (std::int32_t i = deletion + 1; i <= Doc.HistoryIndex; ++i) Doc.GetOperation(i)->Chained = 1;
  }
}

}  // namespace

// ---- TReplaceClipFileNameForm ----

const TClassInfo& TReplaceClipFileNameForm::StaticClass() {
  static const TClassInfo info{"TReplaceClipFileNameForm", &TShadowedForm::StaticClass(), nullptr, {}};
  return info;
}

TReplaceClipFileNameForm::TReplaceClipFileNameForm(TComponent* AOwner) : TShadowedForm(AOwner) {
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  // Shown without being activated, so that typing goes on in the document while the list follows
  // it.
  ShowNoActivate = true;
  SetColor(clInfoBk);
  Frame = new TBevel(this);
  Frame->SetParent(this);
  Frame->Align = alClient;
  MainLbl = new TLabel(this);
  MainLbl->SetParent(this);
  MainLbl->SetColor(clInfoBk);
  MainLbl->Font->WriteColor(clInfoText);
  MainLbl->SetText(InsertClipLabel);
  LstBx = new TListBox(this);
  LstBx->SetParent(this);
  LstBx->Style = lbOwnerDrawFixed;
  LstBx->Font->WriteName("Arial");
  LstBx->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { DrawEntry(i, r, s); };
  LstBx->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) { ListKey(Key); };
  // A double click is handled as Enter, so both ways of choosing an entry share one path.
  LstBx->OnDblClick = [this](TObject*) {
    WORD key = VK_RETURN;
    ListKey(key);
  };
  PreviewBtn = new TCommandBarButton(this);
  PreviewBtn->SetParent(this);
  PreviewBtn->Hint = "Preview";
  PreviewBtn->Framed = true;
  // A negative index from the lookup is raised to 0, the first image.
  PreviewBtn->ImageIndex = std::max(0, GetCommandImageIndex(FirstExtraToolbarImage + 24));
  PreviewBtn->GlyphWidth = ClipLibScaled(20);
  PreviewBtn->GlyphHeight = ClipLibScaled(19);
  PreviewBtn->OnClick = [this](TObject*) { Preview(); };
}

void TReplaceClipFileNameForm::BeforeDestruction() {
  // Runs both for FreeClipNamePopup and when the owner frees the form, and clears the shared
  // pointer so that the next ShowClipNamePopup makes a new form.
  if (popup == this) {
    popup = nullptr;
    popupShown = false;
  }
  TShadowedForm::BeforeDestruction();
}

void TReplaceClipFileNameForm::SetEntries(std::vector<std::string> NewEntries, bool Folders, bool Thumbnails) {
  // 4. The label, the button and the width.
  MainLbl->SetText(Folders ? OpenFolderLabel : InsertClipLabel);
  // The label is measured anew first, because the button's place and the form's width are both
  // derived from its width.
  MainLbl->AdjustBounds();
  const std::int32_t margin = ScaleUI(4);
  MainLbl->SetBounds(margin, ScaleUI(2) + ClipLibScaled(13) / 2 - MainLbl->Height / 2 + ScaleUI(2), MainLbl->Width,
                     MainLbl->Height);
  std::int32_t button = ClipLibScaled(26);
  // Button and glyph must both be odd or both be even, or the glyph could not be centred on whole
  // pixels: a button of 39 around a glyph of 30 grows to 40 and leaves 5 on each side.
  if ((button & 1) != (PreviewBtn->GlyphWidth & 1)) ++button;
  const std::int32_t buttonLeft = MainLbl->Left + MainLbl->Width + ScaleUI(10);
  PreviewBtn->SetBounds(buttonLeft, ScaleUI(2), button, button);
  PreviewBtn->WriteVisible(!Folders);
  // Folders have no preview, so their form ends where the button would begin.
  const std::int32_t width = Folders ? buttonLeft : buttonLeft + button + ScaleUI(5);
  // 5. The entries, the highlight kept, the list's height.
  std::sort(NewEntries.begin(), NewEntries.end(),
            [](const std::string& a, const std::string& b) { return LocaleCompareText(a, b) < 0; });
  // Must be read before Entries is replaced and the list cleared, since Highlighted() pairs the
  // list's index with Entries.
  const std::string kept = Highlighted();
  Entries = std::move(NewEntries);
  ThumbnailMode = Thumbnails && !Folders;
  LstBx->Items->SetUpdateState(true);
  LstBx->Items->Clear();
  // The rows are added in the order of Entries; Highlighted() and DrawEntry rely on row i being
  // Entries[i].
  for (const std::string& e : Entries) LstBx->Items->Add(displayName(e));
  LstBx->Items->SetUpdateState(false);
  const std::int32_t itemHeight = ThumbnailMode ? ClipThumbnailSize() : ScaleUI(16);
  LstBx->WriteItemHeight(itemHeight);
  const std::int32_t rows =
      ClipNameListRows(static_cast<std::int32_t>(Entries.size()), itemHeight, GetSystemMetrics(SM_CYSCREEN));
  const std::int32_t listTop = std::max(MainLbl->Top + MainLbl->Height, PreviewBtn->Top + button) + ScaleUI(2);
  LstBx->SetBounds(margin, listTop, width - ScaleUI(8), rows * itemHeight + 4);
  auto it = std::find(Entries.begin(), Entries.end(), kept);
  // While the user types on, the same clip stays highlighted as long as it is still offered;
  // otherwise the first entry is.
  LstBx->WriteItemIndex(it != Entries.end() ? static_cast<std::int32_t>(it - Entries.begin()) : 0);
  SetBounds(Left, Top, width, LstBx->Top + LstBx->Height + ScaleUI(4));
}

// The path comes from Entries, as the list box holds only display names. An index outside Entries
// gives an empty string, which callers take as no choice.
std::string TReplaceClipFileNameForm::Highlighted() {
  const std::int32_t i = LstBx ? LstBx->ReadItemIndex() : -1;
  return i >= 0 && i < static_cast<std::int32_t>(Entries.size()) ? Entries[static_cast<std::size_t>(i)] : std::string();
}

void TReplaceClipFileNameForm::DrawEntry(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = LstBx->Canvas.get();
  if (!c || Index < 0 || Index >= static_cast<std::int32_t>(Entries.size())) return;
  const std::string& entry = Entries[static_cast<std::size_t>(Index)];
  const bool highlighted = (State & odSelected) != 0;
  const std::string name = displayName(entry);
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  // An empty name is measured as "X" so that the row still gets a usable text height.
  const std::int32_t textHeight = c->MeasureText(name.empty() ? "X" : name).cy;
  const std::int32_t textTop = R.top + (R.bottom - R.top - textHeight) / 2;
  if (ThumbnailMode) {
    c->Brush->WriteColor(clWindow);
    c->FillRect(R);
    TBitmap thumb;
    // The folder is looked up by the clip's parent path with the slash added back, the form in
    // which the library names its folders.
    GetInlinePreviewCache().GetThumbnail(entry, folderOf(std::filesystem::path(entry).parent_path().string() + "/"),
                                         thumb);
    c->Draw(R.left + 1, R.top + 1, &thumb);
    c->Font->WriteColor(clWindowText);
    c->TextOut(R.left + thumb.GetWidth() + 5, textTop, name);
    // The highlight is a frame here, not a fill, and is drawn last because it runs over the
    // thumbnail's first row and column.
    if (highlighted) {
      c->Brush->WriteColor(clBlack);
      c->FrameRect(RECT{R.left + 1, R.top + 1, R.right - 1, R.bottom - 1});
    }
    return;
  }
  c->Brush->WriteColor(highlighted ? clHighlight : clWindow);
  c->FillRect(R);
  c->Font->WriteColor(highlighted ? clHighlightText : clWindowText);
  if (isFolderEntry(entry)) {
    const std::int32_t icon = ClipLibScaled(16);
    SHFILEINFOW info{};
    const std::u16string wide = Utf8ToWide(entry.substr(0, entry.size() - 1));
    if (SHGetFileInfoW(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_SMALLICON) &&
        info.hIcon) {
      DrawIconEx(c->DeviceContext(), R.left + ScaleUI(3), R.top + (R.bottom - R.top - icon) / 2, info.hIcon, icon, icon,
                 0, nullptr, DI_NORMAL);
      // The icon handle from SHGetFileInfoW belongs to the caller, so it is destroyed after each
      // drawing. The name keeps its indent even when no icon was found.
      DestroyIcon(info.hIcon);
    }
    c->TextOut(R.left + ScaleUI(3) + ScaleUI(3) + icon, textTop, name);
    return;
  }
  c->TextOut(R.left + ScaleUI(3), textTop, name);
}

void TReplaceClipFileNameForm::ListKey(WORD& Key) {
  // Enter and Escape act in the document, as if typed there; the keyboard
  // then goes back to the document (a click may have brought it here).
  if (Key != VK_RETURN && Key != VK_ESCAPE) return;
  TDoc* doc = TypedDoc;
  const std::uint32_t key = Key;
  // Marks the key as used for the list box; the copy above is what goes on to ClipNamePopupKey.
  Key = 0;
  if (!doc) return;
  ClipNamePopupKey(*doc, key);
  const HWND focus = GetFocus();
  // The focus is moved only if it lies in the pop-up, so it is not taken from some other window.
  if (HandleAllocated() && focus && (focus == Handle || IsChild(Handle, focus))) {
    if (doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
  }
}

void TReplaceClipFileNameForm::Preview() {
  const std::string clip = Highlighted();
  if (clip.empty() || isFolderEntry(clip) || !ClipLibPanelHooks().ShowImagePreview) return;
  // While this is set HideClipNamePopup does nothing, so the document losing the focus to the
  // preview leaves the pop-up in place. The catch below swallows every exception, so the flag is
  // reset on each way out.
  previewShowing = true;
  try {
    TBitmap shown;
    bool ready = false;
    if (GetPictureFormatFromExtension(clip) != NoPictureFormat) {
      TPicture picture;
      picture.LoadFromFile(clip);
      if (TGraphic* g = picture.Graphic(); g && !g->GetEmpty()) {
        shown.SetPixelFormat(pf24bit);
        shown.SetSize(g->GetWidth(), g->GetHeight());
        // The picture is drawn over the window colour, which shows through wherever it is
        // transparent.
        shown.GetCanvas()->Brush->WriteColor(clWindow);
        shown.GetCanvas()->FillRect(RECT{0, 0, g->GetWidth(), g->GetHeight()});
        shown.GetCanvas()->Draw(0, 0, g);
        ready = true;
      }
      if (ready) ClipLibPanelHooks().ShowImagePreview(shown, true);
    } else {
      // A clip that is no picture is loaded as a document and rendered, then copied into a bitmap
      // the preview window can take.
      TDocPreviewer previewer;
      TServiceBitmap surface;
      if (previewer.Load(clip) && previewer.Render(surface, false)) {
        shown.SetPixelFormat(pf24bit);
        shown.SetSize(surface.Width, surface.Height);
        BitBlt(shown.GetCanvas()->DeviceContext(), 0, 0, surface.Width, surface.Height, surface.DC, 0, 0, SRCCOPY);
        ClipLibPanelHooks().ShowImagePreview(shown, false);
      }
    }
  } catch (...) {
    // A clip that cannot be read shows nothing.
  }
  previewShowing = false;
}

// ---- showing and hiding ----

TReplaceClipFileNameForm* ClipNamePopupForm() { return popup; }
bool ClipNamePopupShown() { return popupShown; }

bool ClipNamePopupHasFocus() {
  if (!popup || !popupShown || !popup->HandleAllocated()) return false;
  const HWND focus = GetFocus();
  return focus && (focus == popup->Handle || IsChild(popup->Handle, focus));
}

void HideClipNamePopup() {
  if (!popupShown || previewShowing) return;
  popupShown = false;
  if (popup) popup->Hide();
}

void FreeClipNamePopup() {
  popupShown = false;
  // The pointer is copied first because BeforeDestruction sets popup to null during Free().
  if (TReplaceClipFileNameForm* form = popup) form->Free();  // clears popup
  popup = nullptr;
}

void ShowClipNamePopup(TDoc& Doc, TClipLibFolder* Folder) {
  TClipNameOffer offer;
  bool typed = false;
  TTextPos start = Doc.Caret;
  // 1. A folder the user opened.
  if (Folder) {
    offer = OfferFolderClips(*Folder);
    if (offer.Entries.empty()) {
      HideClipNamePopup();
      ShowMessageBox(EmptyFolderMessage, mkInformation, mbOK);
      return;
    }
  } else {
    // 2. The text typed before the caret.
    const TTextPos caret = Doc.Caret;
    // Looks back within the caret's paragraph only: with the caret at offset 300 the text starts
    // at 40, at offset 100 it starts at 0.
    TFragment before{TTextPos{caret.Par, std::max(0, caret.Offset - ClipNameLookBack), 0}, caret};
    std::u16string text;
    GetFragmentText(Doc, before, 0, text);
    const TClipNameQuery q = ParseClipNameText(text);
    // The library is scanned only when the text really asks for a search, so ordinary typing does
    // not touch the disk here.
    if (q.Searches()) {
      TClipLibFolder* root = scannedLibrary();
      TClipLibFolder* current = nullptr;
      if (!Options.ClipLib.RecentClip.empty())
        current = root ? root->FindFolder(std::filesystem::path(Options.ClipLib.RecentClip).parent_path().string() + "/")
                       : nullptr;
      offer = OfferClipNames(text, root, current);
      typed = !offer.Entries.empty();
      // ReplaceStart counts within the text read, so it is shifted to the paragraph: with the
      // caret at 300, 260 characters read and the asterisks at 250, the range starts at 290.
      start.Offset = caret.Offset - static_cast<std::int32_t>(text.size()) + offer.ReplaceStart;
      start.Line = 0;
    }
  }
  // 3.
  if (offer.Entries.empty()) {
    HideClipNamePopup();
    return;
  }
  // 4-5.
  if (!popup) {
    TComponent* owner = App ? static_cast<TComponent*>(App->MainForm) : nullptr;
    popup = new TReplaceClipFileNameForm(owner);
  }
  // Must be taken before Show() and popupShown below. A pop-up already in view is not pushed left
  // again as its width changes with the typing.
  const bool wasShown = popupShown && popup->Visible;
  popup->SetEntries(offer.Entries, offer.Folders, offer.ThumbnailMode);
  // 6. At the caret, above its line near the bottom of the work area.
  const POINT at = PlaceClipNamePopup(caretLine(Doc), SIZE{popup->Width, popup->Height}, workArea(), wasShown);
  popup->SetBounds(at.x, at.y, popup->Width, popup->Height);
  popup->TypedDoc = &Doc;
  // When a folder is opened the range is left as it stands, so after "**let" and Enter on a folder
  // the clip chosen next still replaces "**let".
  if (typed) {
    popup->TypedStart = start;
    popup->TypedEnd = Doc.Caret;
    popup->HasTypedRange = true;
  } else if (!Folder) {
    popup->HasTypedRange = false;
  }
  popup->Show();
  popupShown = true;
}

bool ClipNamePopupKey(TDoc& Doc, std::uint32_t Key) {
  if (!popupShown || !popup) return false;
  TListBox* list = popup->LstBx;
  const std::int32_t count = static_cast<std::int32_t>(popup->Entries.size());
  const std::int32_t index = list->ReadItemIndex();
  // One page is the number of whole rows in the list; both lower limits of 1 guard against
  // dividing by zero and against a page of no rows.
  const std::int32_t perPage = std::max(1, list->Height / std::max(1, list->ReadItemHeight()));
  std::int32_t to = -1;
  switch (Key) {
    case VK_RETURN: {
      const std::string entry = popup->Highlighted();
      // The key counts as taken even with nothing highlighted, so Enter does not break the line in
      // the document.
      if (entry.empty()) return true;
      if (isFolderEntry(entry)) {
        if (TClipLibFolder* f = folderOf(entry)) ShowClipNamePopup(Doc, f);
        return true;
      }
      // The range holds only for the document it was typed in; in another one the clip is inserted
      // without a deletion.
      const bool replace = popup->HasTypedRange && popup->TypedDoc == &Doc;
      const TTextPos s = popup->TypedStart, e = popup->TypedEnd;
      // The pop-up is gone before the document changes, so nothing that the insertion sets off
      // finds it still shown.
      popupShown = false;
      popup->Hide();
      insertClip(Doc, entry, replace, s, e);
      return true;
    }
    case VK_ESCAPE: {
      popupShown = false;
      popup->Hide();
      if (popup->HasTypedRange && popup->TypedDoc == &Doc && CompareTextPos(popup->TypedStart, popup->TypedEnd) < 0) {
        TTextPos s = popup->TypedStart, e = popup->TypedEnd;
        std::uint16_t flags = 0;
        Doc.PerformOperation(okDeleteText, {nullptr, &s, &e, &flags});
      }
      return true;
    }
    // Paging keeps one row in common and stops at the ends: with 10 rows a page, Page Up from 12
    // goes to 3. Up and Down wrap round instead.
    case VK_PRIOR: to = std::max(0, index - perPage + 1); break;
    case VK_NEXT: to = std::min(count - 1, index + perPage - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    case VK_UP: to = index <= 0 ? count - 1 : index - 1; break;
    case VK_DOWN: to = index >= count - 1 ? 0 : index + 1; break;
    // Other keys are left to the document, so letters typed there go on narrowing the list.
    default: return false;
  }
  if (count > 0) list->WriteItemIndex(std::max(0, to));
  return true;
}
