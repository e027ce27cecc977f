// The clipboard's calls for the commands, the idle pass and start-up (see
// ClipboardServices.h).
#include "ui/shell/clipboard/ClipboardServices.h"
#include "operations/Calculator.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "platform/nls/CodePages.h"
#include "platform/window/GlobalMemory.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "files/DocFormats.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "operations/Insertion.h"
#include "operations/Paste.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Startup.h"
#include "ui/shell/Templates.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/clipboard/ClipHistory.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClippyBank.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

std::vector<std::u16string> DropFilesToList(const std::string& drop);

namespace {

std::unique_ptr<TClipboardManager> ownedManager;

// Set while the paste code holds the clipboard it opened itself.
bool pasteOpened = false;

// Content a password manager marks secret (the desktop's hint, which
// clipboard managers honour by keeping nothing) is neither kept nor collected.
bool isSecret(TClipboardManager& M) {
  const UINT hint = RegisterClipboardFormatA("x-kde-passwordManagerHint");
  if (!M.HasFormat(hint)) return false;
  HGLOBAL h = M.GetData(hint);
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (!p) return false;
  const std::string value(p, GlobalSize(h));
  GlobalUnlock(h);
  return value.rfind("secret", 0) == 0;
}

// ---- The paste code's view of the clipboard.

bool pasteOpen(std::uint8_t Kind) {
  TClipboardManager* m = GetClipboardManager();
  if (!m) return false;
  if (Kind == pkClipHistory) return m->ItemBeingPasted() != nullptr;
  if (m->ItemBeingPasted()) return true;
  if (m->IsOpen()) return true;
  pasteOpened = m->Open(10000);
  return pasteOpened;
}

void pasteClose() {
  TClipboardManager* m = GetClipboardManager();
  if (m && pasteOpened) m->Close();
  pasteOpened = false;
}

std::int32_t pasteChooseFormat(std::int32_t Asked, bool Plain) {
  TClipboardManager* m = GetClipboardManager();
  if (!m) return 0;
  if (TClipHistoryItem* item = m->ItemBeingPasted()) {
    m->HtmlText = item->HtmlText;
    m->SourceUrl = item->SourceUrl;
    return item->Captured() ? item->Format : 0;
  }
  m->ReadHtmlSourceURL();
  if (Asked != 0 && m->HasFormat(static_cast<UINT>(Asked))) return Asked;
  if (Plain || m->IsTextPaste()) {
    const std::int32_t text = m->GetTextFormat();
    return text < 0 ? 0 : text;
  }
  if (!m->CanPaste()) return 0;
  return static_cast<std::int32_t>(m->GetPreferredFormat());
}

bool pasteRead(std::int32_t& Format, std::string& Bytes) {
  TClipboardManager* m = GetClipboardManager();
  if (!m) return false;
  if (TClipHistoryItem* item = m->ItemBeingPasted()) {
    Format = item->Format;
    Bytes = item->ReadData();
    return !Bytes.empty();
  }
  if (m->HasDataObject() && Format == static_cast<std::int32_t>(m->FileGroupDescriptorFormat)) {
    // A dragged link: the address in the internet shortcut of its first file.
    std::string shortcut = ClipboardBlockBytes(m->GetData(m->FileContentsFormat));
    shortcut.resize(std::min(shortcut.size(), shortcut.find('\0')));
    if (shortcut.empty()) return false;
    std::string url;
    ReadInternetShortcutURL(std::string(), shortcut, url);
    Bytes = url;
    return !Bytes.empty();
  }
  UINT f = static_cast<UINT>(Format);
  HGLOBAL h = m->GetDataWithFallback(f);
  if (!h) return false;
  Format = static_cast<std::int32_t>(f);
  Bytes = ClipboardBlockBytes(h);
  if (Format == static_cast<std::int32_t>(CF_UNICODETEXT)) {
    for (std::size_t i = 0; i + 1 < Bytes.size(); i += 2)
      if (Bytes[i] == 0 && Bytes[i + 1] == 0) {
        Bytes.resize(i);
        break;
      }
  } else if (Format == static_cast<std::int32_t>(CF_TEXT) || Format == static_cast<std::int32_t>(m->RichTextFormat)) {
    Bytes = Bytes.substr(0, Bytes.find('\0'));
  }
  return !Bytes.empty();
}

void pasteDone() {
  if (TClipboardManager* m = GetClipboardManager()) {
    m->HtmlText.clear();
    m->SourceUrl.clear();
  }
}

bool pastePartialWords() {
  TClipboardManager* m = GetClipboardManager();
  return m && !m->ItemBeingPasted() && m->HasFormat(m->NonWholeWordsFormat);
}

bool pasteColumnBlock() {
  TClipboardManager* m = GetClipboardManager();
  return m && !m->ItemBeingPasted() && m->HasFormat(m->ColumnBlockFormat);
}

// ---- The Didora Vozo's collection of new clipboard contents.

bool caretAtEnd(const TDoc& Doc) {
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  return Doc.Caret.Par == last && Doc.Caret.Offset == Doc.GetPar(last)->GetLength() - 1;
}

// Asks where the collected data go; false when the user cancelled.
bool confirmCollection(TDoc& Doc) {
  if (caretAtEnd(Doc)) return true;
  const TModalResult answer = ShowOptionalMessage(
      "Quillora is about to paste clipboard data into the Didora Vozo.\r\rPress \"Yes\" if you want the clipboard "
      "data to be appended to the current Didora Vozo contents.\r\rPress \"No\" if you want the clipboard data to be "
      "inserted into the Didora Vozo at its current insertion point.",
      3, 33);
  if (answer == mrCancel) return false;
  if (answer == mrYes) {
    const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
    MoveCaretTo(Doc, last, Doc.GetPar(last)->GetLength() - 1, PlaceCaretCollapse, 0);
  }
  return true;
}

void collectIntoClippyBank(TClipboardManager& M, bool IsText) {
  TClippyBank& bank = M.GetClippyBank();
  TDoc& doc = bank.Doc();
  const bool wasEmpty = bank.IsEmptyText();
  CommandManager().PushTargetDoc(&doc);
  struct TPop {
    ~TPop() { CommandManager().PopTargetDoc(); }
  } pop;
  if (!confirmCollection(doc)) return;
  const std::int32_t firstNew = doc.History->Count;
  if (!wasEmpty && !HasSelection(doc)) TypeParagraphBreak(doc);
  const bool plain = (Options.Edit.Flags & 0x200) != 0;
  if (!plain) {
    // The collected item starts in the formatting of the first style of
    // the default template of its kind (text or rich text).
    bool isOpen = false;
    if (TDoc* tmpl = LoadTemplate(GetDefaultTemplateName(IsText ? dfText : dfRtf), isOpen)) {
      TCharFormat charFormat;
      TParFormat parFormat;
      const bool styled = tmpl->Styles && tmpl->Styles->Count() > 0;
      if (styled) ResolveStyleFormat(*tmpl->Styles->GetStyle(0), &charFormat, &parFormat, 0);
      if (!isOpen) delete tmpl;
      if (styled) {
        std::uint8_t mode = 0;
        doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &charFormat, &mode});
        TCompoundFragment* par = GetSelectionOrCaretPar(doc);
        try {
          doc.PerformOperation(okParFormat, {par, nullptr, &parFormat});
        } catch (...) {
          ReleaseCompoundFragment(par);
          throw;
        }
        ReleaseCompoundFragment(par);
      }
    }
  }
  TPasteData data;
  data.Kind = pkClipboard;
  data.Mode = plain ? pmPasteAsEnvironment : pmPaste;
  if (plain && !IsText) data.Mode = pmPaste;
  doc.PerformOperation(okPaste, {&data});
  // One undo takes the whole collected item away.
  for (std::int32_t i = firstNew + 1; i < doc.History->Count; ++i) doc.GetOperation(i)->Chained = 1;
  if (FileServices().PlaySoundEvent) FileServices().PlaySoundEvent(2380);
}

TDoc* activeDocument() { return GetActiveDoc(); }

}  // namespace

bool CopySelectionToClipboard(TDoc& Doc) {
  TClipboardManager* m = GetClipboardManager();
  if (!m || !m->Open(10000)) return false;
  bool ok = true;
  try {
    m->CopySelection(Doc, 0, nullptr);
  } catch (...) {
    ok = false;
  }
  m->Close();
  return ok;
}

bool ReadClipboardPasteState(bool& CanPaste, std::uint8_t& TableKind) {
  TClipboardManager* m = GetClipboardManager();
  CanPaste = false;
  TableKind = NoTableSelection;
  if (!m) return true;
  const bool wasOpen = m->IsOpen();
  if (!wasOpen && !m->Open(0)) return false;
  CanPaste = m->CanPaste();
  TableKind = m->GetTableSelectionType();
  CommandManager().PasteTableKind = TableKind;
  if (!wasOpen) m->Close();
  return true;
}

bool PasteSourceAttached() {
  TClipboardManager* m = GetClipboardManager();
  return m && (m->HasDataObject() || m->ItemBeingPasted());
}

bool PasteClipboardFiles(TDoc& Doc, std::int32_t Format) {
  TClipboardManager* m = GetClipboardManager();
  if (!m || (Format != 0 && Format != CF_HDROP) || m->ItemBeingPasted()) return false;
  const bool wasOpen = m->IsOpen();
  if (!wasOpen && !m->Open(10000)) return false;
  std::vector<std::string> files;
  bool picture = false;
  if (m->GetPasteKind() == pkDroppedFiles) {
    if (HGLOBAL h = m->GetData(CF_HDROP)) {
      const std::size_t n = GlobalSize(h);
      if (const auto* p = static_cast<const char*>(GlobalLock(h))) {
        for (const std::u16string& name : DropFilesToList(std::string(p, n))) files.push_back(WideToUtf8(name));
        GlobalUnlock(h);
      }
    }
    picture = Format == 0 && (m->HasFormat(CF_DIB) || m->HasFormat(CF_BITMAP));
  }
  if (!wasOpen) m->Close();
  if (files.empty()) return false;
  // A working copy takes no files.
  if (Doc.Flag(mfKeepStatusMessage)) return true;
  const std::int32_t serial = Doc.HistoryIndex >= 0 ? Doc.GetOperation(Doc.HistoryIndex)->Serial : 0;
  if (TDocDispatcher* d = GetDocDispatcher()) {
    if (GetActiveDoc() != &Doc) d->ActivateDocument(&Doc);
    // With a bitmap beside them, picture files give way to that bitmap.
    const bool wasSet = (d->StateFlags & dsNoDroppedPictures) != 0;
    auto restore = [d, wasSet] {
      if (!wasSet) d->StateFlags = static_cast<std::uint16_t>(d->StateFlags & ~dsNoDroppedPictures);
    };
    if (picture) d->StateFlags |= dsNoDroppedPictures;
    CommandManager().SetFlags(cmfSelectPasted, false);  // the inserted files leave the caret after them
    try {
      d->DropFiles(files, 1);
    } catch (...) {
      restore();
      throw;
    }
    restore();
  }
  const std::int32_t after = Doc.HistoryIndex >= 0 ? Doc.GetOperation(Doc.HistoryIndex)->Serial : 0;
  if (after == serial && picture) {
    // Nothing taken from the files: the picture that came with them.
    TPasteData data;
    data.Kind = pkClipboard;
    data.Mode = pmPaste;
    data.Format = CF_DIB;
    Doc.PerformOperation(okPaste, {&data});
  }
  return true;
}

bool PutTextOnClipboard(const std::string& Text) {
  TClipboardManager* m = GetClipboardManager();
  if (!m || !m->Open(10000)) return false;
  m->PutText(Text);
  m->Close();
  return true;
}

TDoc* ClippyBankDocument(bool Create) {
  TClipboardManager* m = GetClipboardManager();
  if (!m || (!Create && !m->HasClippyBank())) return nullptr;
  return &m->GetClippyBank().Doc();
}

bool ClippyBankHasContent() {
  TClipboardManager* m = GetClipboardManager();
  return m && m->HasClippyBank() && m->GetClippyBank().HasContent();
}

bool ClippyBankHasText() {
  TClipboardManager* m = GetClipboardManager();
  return m && m->HasClippyBank() && !m->GetClippyBank().IsEmptyText();
}

void AppendSelectionToClippyBank(TDoc& Source) {
  if (TClipboardManager* m = GetClipboardManager()) m->GetClippyBank().AppendSelection(Source);
}

void EmptyClippyBank() {
  TClipboardManager* m = GetClipboardManager();
  if (m && m->HasClippyBank()) m->GetClippyBank().Clear();
}

bool ClippyBankCollects() {
  TClipboardManager* m = GetClipboardManager();
  return m && m->ClippyBankCollects;
}

void SetClippyBankCollects(bool On) {
  if (TClipboardManager* m = GetClipboardManager()) m->ClippyBankCollects = On;
}

std::int32_t ClipHistoryCount() {
  TClipboardManager* m = GetClipboardManager();
  return m ? static_cast<std::int32_t>(m->History().size()) : 0;
}

std::u16string ClipHistoryCaption(std::int32_t Index) {
  TClipboardManager* m = GetClipboardManager();
  if (!m || Index < 0 || Index >= ClipHistoryCount()) return {};
  return m->History()[static_cast<std::size_t>(Index)]->Caption;
}

void PasteClipHistoryItem(std::int32_t Index) {
  if (TClipboardManager* m = GetClipboardManager()) m->PasteHistoryItem(Index);
}

void TrimClipHistory(std::int32_t Count) {
  if (TClipboardManager* m = GetClipboardManager()) m->TrimHistory(Count);
}

void NoteClipboardChange() {
  TClipboardManager* m = GetClipboardManager();
  if (!m) return;
  const DWORD sequence = GetClipboardSequenceNumber();
  if (sequence == m->NotedSequence) return;
  m->NotedSequence = sequence;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassState().NewClipboardContents = true;
#endif
}

void CollectClipboard() {
  TClipboardManager* m = GetClipboardManager();
  if (!m) return;
  // Not now: the next pass tries again.
  if (!m->Open(0)) return;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassState().NewClipboardContents = false;
#endif
  struct TCloser {
    TClipboardManager* M;
    ~TCloser() {
      M->Close();
      if (TMainForm* f = GetMainForm()) f->InvalidateUI();
    }
  } closer{m};
  if (!m->CanPaste() || isSecret(*m)) return;
  const bool changed = m->CaptureIfChanged();
  const bool isText = m->IsTextPaste();
  if ((Options.Edit.Flags & 0x800) && changed) {
    try {
      m->AddHistoryItem();
    } catch (...) {
    }
  }
  const bool ours = m->Window() && GetClipboardOwner() == m->Window();
  // Nothing of an encrypted document is collected.
  if (ours && m->SourceFormat == dfEncrypted) return;
  TMainForm* main = GetMainForm();
  const bool mainEnabled = !main || !main->Handle || IsWindowEnabled(main->Handle);
  if (!m->ClippyBankCollects || !mainEnabled || !changed) return;
  TDoc* active = activeDocument();
  if (ours && m->HasClippyBank() && active == &m->GetClippyBank().Doc()) return;
  collectIntoClippyBank(*m, isText);
}

namespace {
// The expression calculator's result goes to the clipboard as a part of a word.
void installCalculatorResult() {
  CalculatorHooks().PutResult = [](const std::u16string& Text) {
    TClipboardManager* m = GetClipboardManager();
    if (!m || !m->Open(10000)) return;
    m->PutWordPart(Text);
    m->Close();
  };
}
}  // namespace

void InstallClipboardHooks() {
  installCalculatorResult();
  HotKeyDialogHooks().PutTextOnClipboard = [](const std::string& Text) { return PutTextOnClipboard(Text); };
  // The Paste button's drop-down lists the clipboard history and pastes an entry again.
  TToolbarDropDownSources& dropDowns = ToolbarDropDownSources();
  dropDowns.ClipboardHistory = [] {
    std::vector<std::u16string> captions;
    for (std::int32_t i = 0; i < ClipHistoryCount(); ++i) captions.push_back(ClipHistoryCaption(i));
    return captions;
  };
  dropDowns.PasteHistoryEntry = [](std::int32_t Index) { PasteClipHistoryItem(Index); };
  StartupHooks().CreateClipboardManager = [] {
    ownedManager = std::make_unique<TClipboardManager>();
    SetClipboardManager(ownedManager.get());
  };
  StartupHooks().FreeClipboardManager = [] {
    SetClipboardManager(nullptr);
    ownedManager.reset();
  };
  TDocServices& ds = DocServices();
  ds.ClipHistoryIsEmpty = [] { return !ClippyBankHasText(); };
  ds.PasteClipHistory = [](TDoc* Doc) {
    TClipboardManager* m = GetClipboardManager();
    if (m && Doc && m->HasClippyBank()) m->GetClippyBank().PasteInto(*Doc);
  };
  FileServices().ClippyBankFileName = [] { return GetClippyBankFileName(); };
  FileServices().SaveSelectionCopy = [](TDoc& Source, const TDocSavingOptions& Options) {
    TClippyBank copy(&Source);
    copy.AppendSelection(Source);
    TDoc& doc = copy.Doc();
    doc.FileName = Source.FileName;
    doc.Props = Source.Props;
    doc.ConcealedPassword = Source.ConcealedPassword;
    doc.SelectionDoc = 1;
    TDocSavingOptions o = Options;
    copy.GetCopyRange(o.Range);
    return SaveDocument(doc, o);
  };
  FileServices().LinkBaseAddress = [] {
    TClipboardManager* m = GetClipboardManager();
    return m ? m->SourceUrl : std::string();
  };
  TPasteClipboard& p = PasteClipboard();
  p.Open = pasteOpen;
  p.Close = pasteClose;
  p.ChooseFormat = pasteChooseFormat;
  p.Read = pasteRead;
  p.PartialWords = pastePartialWords;
  p.ColumnBlock = pasteColumnBlock;
  p.HtmlText = [] {
    TClipboardManager* m = GetClipboardManager();
    return m ? m->HtmlText : std::string();
  };
  p.Done = pasteDone;
  MainFormHooks().MayClose = [] {
    TClipboardManager* m = GetClipboardManager();
    return !m || m->CheckBeforeExit();
  };
  InstallDocDropHooks();
  // The Didora Vozo's window (6400): shown, its document is among the open
  // documents; closed, it is hidden and the manager has it back.
  TViewCommandHooks& view = ViewCommandHooks();
  view.ClippyBankShown = [] {
    TClipboardManager* m = GetClipboardManager();
    return m && m->HasClippyBank() && m->GetClippyBank().IsLent();
  };
  view.ShowClippyBank = [] {
    TClipboardManager* m = GetClipboardManager();
    TDocDispatcher* d = GetDocDispatcher();
    if (!m || !d) return;
    TClippyBank& bank = m->GetClippyBank();
    if (!bank.IsLent()) {
      TDoc& doc = bank.Doc();
      d->AdoptDocument(bank.Lend());
      if (doc.Form && doc.Form->Handle) ShowWindow(doc.Form->Handle, SW_SHOW);
    }
    d->ActivateDocument(&bank.Doc());
  };
  view.CloseClippyBank = [] {
    TClipboardManager* m = GetClipboardManager();
    TDocDispatcher* d = GetDocDispatcher();
    if (m && d && m->HasClippyBank() && m->GetClippyBank().IsLent()) d->CloseDocument(&m->GetClippyBank().Doc(), false);
  };
  DocWindowHooks().ReturnClippyBank = [](std::unique_ptr<TDoc> Doc) {
    TClipboardManager* m = GetClipboardManager();
    if (m && m->HasClippyBank() && m->GetClippyBank().IsLent()) m->GetClippyBank().TakeBack(std::move(Doc));
    // No manager to take it back: it goes.
    else if (Doc && DocWindowHooks().Free) {
      TDocForm* form = Doc->Form;
      Doc.reset();
      if (form) DocWindowHooks().Free(form, true);
    }
  };
#ifdef QUILLORA_HAVE_SHELL_PASSES
  PassHooks().CollectClipboard = CollectClipboard;
  PassHooks().RepairClipboardChain = NoteClipboardChange;
  PassHooks().SaveClippyBank = [] {
    TClipboardManager* m = GetClipboardManager();
    if (m && m->HasClippyBank() && m->GetClippyBank().Doc().Modified) SaveCommand(m->GetClippyBank().Doc());
  };
#endif
}
