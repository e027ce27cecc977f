// The hyperlink dialog.
#include "ui/dialogs/insert/HyperlinkFrm.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "files/LoadDriver.h"
#include "operations/Bookmarks.h"
#include "operations/Hyperlinks.h"
#include "ui/commands/FileCommands.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/shell/FileDialogs.h"

namespace {

// Creates a hyperlink field or edits an existing one through a modal dialog. Setup looks for a
// link at the selection first, because the proposed address and the display text both depend on
// whether one was found. Apply runs its checks in sequence, splits the address at its first "#"
// and hands one field instruction to the document, either by editing the link or by inserting a
// new one. Opening may select a link or an address in the document; CancelSelection drops that
// selection when the dialog ends without mrOk and nothing was selected before.
constexpr std::uint8_t OptMsgMissingBookmark = 32;
const char16_t* const SelectionPlaceholder = u"<<< Current document selection >>>";

std::string utf8(std::u16string_view W) {
  std::string s;
  WideToUtf8(W, s);
  return s;
}

std::u16string wide(std::string_view S) {
  std::u16string w;
  Utf8ToWide(S, w);
  return w;
}

std::u16string lowerAscii(std::u16string S) {
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return S;
}

bool looksLikeWebAddress(std::u16string_view Address) { return LooksLikeURL(utf8(Address)); }

// A range of one paragraph whose characters are plain text in one format:
// no picture, object, break or nested field, and no format change after its
// first character.
bool isPlainUniformText(TDoc& Doc, const TFragment& Range) {
  if (Range.StartPos.Par != Range.EndPos.Par) return false;
  const TPar* par = Doc.GetPar(Range.StartPos.Par);
  if (!par) return false;
  const std::int32_t start = Range.StartPos.Offset, end = Range.EndPos.Offset;
  TContentCursor k(par->Content);
  k.SkipChars(start);
  while (!k.AtEnd() && k.Offset() < end) {
    if (k.AtRecord()) {
      const std::uint8_t code = k.Code();
      if (k.IsCharRecord()) {
        // Special and wide characters are stored as records but still count as text; any other
        // character record makes the range unfit for a plain edit control.
        if (code != ccSpecialChar && code != ccWideChar) return false;
      } else if (k.Offset() > start && (k.IsFormatRecord() || k.IsFieldMark())) {
        // A format record or field mark at the start offset comes before the first character, so
        // it is accepted. For a range from 3 to 8, a format record at 3 passes and one at 5 ends
        // here.
        return false;
      }
    }
    k.Next();
  }
  return true;
}

std::u16string fragmentText(TDoc& Doc, const TFragment& Range) {
  std::u16string text;
  if (Range.StartPos.Par == Range.EndPos.Par) {
    GetRangeText(Doc, TTextSpan{Range.StartPos, Range.EndPos.Offset - Range.StartPos.Offset}, rtSingleLine, text);
  } else {
    GetMultiParText(Doc, Range, 0, text);
  }
  return text;
}

// The one selected range (the caret when nothing is selected), or nothing
// for several ranges.
bool singleRange(TDoc& Doc, TFragment& Range) {
  // A missing selection object counts as no ranges, which yields the caret as an empty fragment.
  // Range is left untouched when false is returned.
  const std::int32_t n = Doc.Selection ? Doc.Selection->GetCount() : 0;
  if (n > 1) return false;
  // An empty selection stands for the caret.
  Range = n == 1 && !Doc.Selection->IsEmpty() ? *Doc.Selection->GetItem(0) : TFragment{Doc.Caret, Doc.Caret};
  return true;
}

bool hasBookmarks(TDoc& Doc) {
  // The field index is brought up to date first, since the loop reads the fields straight from it.
  Doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && !f->IsPrivateBookmark()) return true;
  }
  return false;
}

// The other document chosen last for a bookmark, for the rest of the run.
std::string rememberedLinkDocument;

void selectFragment(TDoc& Doc, const TFragment& Range) {
  SetSelection(Doc, Range.StartPos.Par, Range.StartPos.Offset, Range.EndPos.Par, Range.EndPos.Offset, 0);
}

}  // namespace

THyperlinkBookmarkChooser& HyperlinkBookmarkChooser() {
  // The static is built on first use, so a module can fill it during start-up whatever the
  // initialization order.
  static THyperlinkBookmarkChooser chooser;
  return chooser;
}

std::u16string LinkAddressExtension(std::u16string_view Address) {
  const std::size_t dot = Address.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  // A separator after the dot means the dot belongs to a folder: "a.b/notes" has no extension,
  // while "notes.txt" gives ".txt".
  if (Address.find_first_of(u"\\/:", dot + 1) != std::u16string_view::npos) return {};
  return std::u16string(Address.substr(dot));
}

bool AsksFileNameHashQuestion(std::u16string_view Address, const TStringList& Supported) {
  // The address arrives with its "#" part still attached. "plan#2.doc" gives ".doc" and asks;
  // "plan.doc#part" gives ".doc#part", nine characters, and asks only if "doc#part" is in the
  // list.
  const std::u16string ext = LinkAddressExtension(Address);
  if (ext.size() >= 2 && ext.size() <= 4) return true;
  if (ext.size() < 2) return false;
  const std::u16string bare = lowerAscii(ext.substr(1));
  for (std::int32_t i = 0; i < Supported.GetCount(); ++i)
    if (lowerAscii(wide(Supported.Get(i))) == bare) return true;
  return false;
}

std::size_t FindHexEscape(std::u16string_view Target) {
  // Shorter targets cannot hold an escape, and the unsigned subtraction below would wrap for them.
  if (Target.size() < 3) return std::u16string_view::npos;
  // The first index tried is size minus 3, so both digits are always in range. In "a%20b%41" the
  // result is 5, the escape nearest the end.
  for (std::size_t i = Target.size() - 3 + 1; i-- > 0;) {
    if (Target[i] != u'%') continue;
    const char16_t a = Target[i + 1], b = Target[i + 2];
    // Narrowing to char would turn U+0141 into "A", a valid digit, so characters beyond ASCII are
    // ruled out first.
    if (a > 0x7F || b > 0x7F) continue;
    const char digits[2] = {static_cast<char>(a), static_cast<char>(b)};
    // This value is ParseHex's answer for text that is no number; two digits reach at most 255, so
    // it cannot clash with a parsed value.
    if (ParseHex(std::string_view(digits, 2)) != static_cast<std::int32_t>(0x80000000u)) return i;
  }
  return std::u16string_view::npos;
}

std::u16string LinkFileAddress(const std::string& File, const std::string& DocFileName, bool Relative) {
  if (!Relative || DocFileName.empty()) return wide(File);
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(DocFileName).parent_path();
  // The work is done on the path text alone, without touching the disk. A document in /home/docs
  // and the file /home/pics/b.png give "../pics/b.png".
  const fs::path relative = fs::path(File).lexically_normal().lexically_relative(folder.lexically_normal());
  // An empty result means that no relative path exists, for instance between different roots, so
  // the full path is kept.
  if (relative.empty()) return wide(File);
  return wide(relative.generic_string());
}

const TClassInfo& THyperlinkForm::StaticClass() {
  static const TClassInfo info{"THyperlinkForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

THyperlinkForm::THyperlinkForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChooseFileBtnClick", TNotifyEvent([this](TObject* s) { ChooseFileBtnClick(s); }));
  RegisterMethod("BookmarkBtnClick", TNotifyEvent([this](TObject* s) { BookmarkBtnClick(s); }));
  RegisterMethod("Bookmark2BtnClick", TNotifyEvent([this](TObject* s) { Bookmark2BtnClick(s); }));
  RegisterMethod("RelPathChkBxClick", TNotifyEvent([this](TObject* s) { RelPathChkBxClick(s); }));
  RegisterMethod("RmvBtnClick", TNotifyEvent([this](TObject* s) { RmvBtnClick(s); }));
}

void THyperlinkForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  TextEdt = FindComponentAs<TEditW>("TextEdt");
  TipEdt = FindComponentAs<TEditW>("TipEdt");
  URLEdt = FindComponentAs<TEditW>("URLEdt");
  ChooseFileBtn = FindComponentAs<TButton>("ChooseFileBtn");
  BookmarkBtn = FindComponentAs<TButton>("BookmarkBtn");
  Bookmark2Btn = FindComponentAs<TButton>("Bookmark2Btn");
  RelPathChkBx = FindComponentAs<TCheckBox>("RelPathChkBx");
  RmvBtn = FindComponentAs<TButton>("RmvBtn");
  WriteActiveControl(URLEdt);
}

void THyperlinkForm::Setup(TDoc& ADoc, bool Edit) {
  Doc = &ADoc;
  RelPathChkBx->WriteChecked((Options.Internal.Flags & InternalRelativeLinkPaths) != 0);
  // Must be read before anything below selects a link or an address, as CancelSelection uses it to
  // tell the user's selection from the dialog's.
  HadSelection = HasSelection(ADoc);
  setupLink(Edit);
  if (Link) {
    // With the link's range selected, setupDisplayText reads the link's own text as the display
    // text.
    selectFragment(ADoc, Link->Range);
    SetText("Edit Hyperlink");
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(Link->Instruction, target, bookmark, tip);
    TipEdt->SetTextW(tip);
    // Joins what Apply splits again on OK: an empty target with the bookmark "Intro" shows as
    // "#Intro".
    URLEdt->SetTextW(bookmark.empty() ? target : target + u"#" + bookmark);
  } else {
    SetText("Insert Hyperlink");
    RmvBtn->WriteVisible(false);
    setupInsertion();
  }
  // Comes after the address edit is filled, because the display text is compared with it.
  setupDisplayText();
  const bool chooser = HyperlinkBookmarkChooser().ShowBookmarkDialog != nullptr;
  // This button needs a bookmark in the document itself; the other one works on a document still
  // to be chosen, so a chooser is enough.
  BookmarkBtn->WriteEnabled(chooser && hasBookmarks(ADoc));
  Bookmark2Btn->WriteEnabled(chooser);
}

void THyperlinkForm::setupLink(bool Edit) {
  Link = nullptr;
  if (!Edit) {
    TFragment range;
    // Several ranges leave Link null, so a new link is made. With Edit set this test is skipped.
    if (!singleRange(*Doc, range)) return;
  }
  if (FieldWorkers().CollectFieldsAtSelection) FieldWorkers().CollectFieldsAtSelection(*Doc, 255);
  const TList* links = Doc->FieldLists[faHyperlinks];
  // When several links are collected, the first is the one edited.
  if (links && links->Count >= 1) Link = links->Get<TField>(0);
}

void THyperlinkForm::setupInsertion() {
  TFragment range;
  if (!singleRange(*Doc, range)) return;
  // A range that takes in its paragraph's mark leaves the mark out.
  if (!IsFragmentEmpty(range)) {
    const TPar* last = Doc->GetPar(range.EndPos.Par);
    const std::string_view chars = last->CharText().View();
    if (range.EndPos.Offset >= static_cast<std::int32_t>(chars.size()) && !chars.empty() &&
        static_cast<std::uint8_t>(chars.back()) == scParagraphMark) {
      // The mark is the paragraph's last character. "Hello" with its mark has 6 characters, so a
      // range from 0 to 6 becomes 0 to 5.
      range.EndPos.Offset = static_cast<std::int32_t>(chars.size()) - 1;
      if (IsFragmentEmpty(range)) {
        // Only the mark was selected, so the range collapses to a caret in front of it and is
        // treated as one from here on.
        MoveCaretTo(*Doc, range.EndPos.Par, range.EndPos.Offset, PlaceCaretCollapse, 0);
        range.StartPos = range.EndPos;
      } else {
        selectFragment(*Doc, range);
      }
    }
  }
  const TTextPos at = range.StartPos;
  TTextSpan span;
  GetLinkAt(*Doc, at, span);
  // A file path is looked for only when no link address was found at the position.
  if (span.Length <= 0) GetFilePathAt(*Doc, at, span);
  if (span.Length <= 0) return;
  const TFragment found{span.Pos, TTextPos{span.Pos.Par, span.Pos.Offset + span.Length, 0, 0}};
  std::u16string address;
  GetRangeText(*Doc, span, rtSingleLine, address);
  // A bare caret takes the whole address found around it, which is selected so that the link will
  // cover it. An existing selection is never widened: the address is proposed only if the
  // selection matches it exactly.
  if (IsFragmentEmpty(range)) {
    selectFragment(*Doc, found);
    URLEdt->SetTextW(address);
  } else if (TextPosEqual(range.StartPos, found.StartPos) && TextPosEqual(range.EndPos, found.EndPos)) {
    URLEdt->SetTextW(address);
  }
}

void THyperlinkForm::setupDisplayText() {
  TextFromSelection = false;
  TFragment range;
  if (!singleRange(*Doc, range) || IsFragmentEmpty(range)) return;
  // Content that an edit control cannot hold is shown as a placeholder in a disabled edit, and the
  // flag makes Apply leave that content alone.
  if (!isPlainUniformText(*Doc, range)) {
    TextFromSelection = true;
    TextEdt->SetTextW(SelectionPlaceholder);
    TextEdt->WriteEnabled(false);
    TextEdt->SetColor(clBtnFace);
    return;
  }
  std::u16string text = fragmentText(*Doc, range);
  // A link that displays its own address gets an empty text here. Apply fills an empty text from
  // the address, so the displayed text follows when the address is changed.
  if (Link && text == URLEdt->GetTextW()) text.clear();
  TextEdt->SetTextW(text);
}

bool THyperlinkForm::refused() {
  URLEdt->SetFocus();
  return false;
}

bool THyperlinkForm::Apply() {
  std::u16string address = URLEdt->GetTextW();
  // 1.
  if (address.empty()) {
    ShowInformation("Please specify the file or Web page name you want to associate your hyperlink with.");
    return refused();
  }
  // 2.
  if (address.size() > 1 && address[0] == u'#' && !Doc->BookmarkExists(address.substr(1), nullptr)) {
    // "Yes" continues with the missing bookmark. "No" opens the chooser and still refuses, so OK
    // has to be pressed again with the new address; any other answer just returns to the dialog.
    const TModalResult answer = ShowOptionalMessage(
        FormatMessage(std::string(OptionalMessages[OptMsgMissingBookmark].Text), utf8(address.substr(1))),
        mkConfirmation, OptMsgMissingBookmark);
    if (answer == mrNo) {
      BookmarkBtnClick(this);
      return refused();
    }
    if (answer != mrYes) return refused();
  }
  // 3.
  std::u16string text = TextEdt->GetTextW();
  // An empty text falls back to the address, without the leading "#" of a bookmark: "#Intro"
  // displays "Intro". The first check guarantees that address[0] exists.
  if (!TextFromSelection && text.empty()) text = address[0] == u'#' ? address.substr(1) : address;
  // 4.
  std::u16string target = address, bookmark;
  // The first "#" divides the address: "a.doc#x#y" gives the target "a.doc" and the bookmark
  // "x#y". A leading "#" leaves the target empty. Web addresses are split as well, but without the
  // question.
  const std::size_t hash = address.find(u'#');
  if (hash != std::u16string::npos) {
    if (hash > 0 && !looksLikeWebAddress(address) &&
        AsksFileNameHashQuestion(address, Options.Autocorrect.FileExts)) {
      const std::string question = FormatMessage(
          "This hyperlink targets what looks like a filename. The target name contains the character \"#\" which "
          "is reserved by hyperlinks to flag bookmarks. Accordingly, any string of text following this \"#\" will "
          "be treated by Quillora as a bookmark within a document.\r\rIs it your intention to create a hyperlink to "
          "a bookmark named \"%s\" within a document called \"%s\"?",
          utf8(address.substr(hash + 1)), utf8(address.substr(0, hash)));
      if (ShowMessageBox(question, mkConfirmation, mbYesNo) != mrYes) return refused();
    }
    target = address.substr(0, hash);
    bookmark = address.substr(hash + 1);
  }
  // 5.
  if (!looksLikeWebAddress(target)) {
    // Only the target is searched, so a "%41" inside the bookmark name raises no question.
    const std::size_t at = FindHexEscape(target);
    if (at != std::u16string::npos) {
      const std::string question = FormatMessage(
          "This hyperlink targets what looks like a filename containing characters encoded in a hexadecimal format "
          "(\"%s\"). Hyperlinks to such files might not work correctly.\r\rAre you sure that you want to create this "
          "hyperlink?",
          utf8(target.substr(at, 3)));
      if (ShowMessageBox(question, mkConfirmation, mbYesNo) != mrYes) return refused();
    }
  }
  // 6.
  std::u16string instruction;
  BuildHyperlinkInstruction(target, bookmark, TipEdt->GetTextW(), instruction);
  // 7.
  if (Link) {
    TField* link = Link;
    TDoc& doc = *Doc;
    const bool typeText = !TextFromSelection;
    // When the selection supplies the display text, only the instruction changes and the link's
    // formatted content stays. Both edits otherwise run within one operation.
    RunAsOperation(doc, unFormatHyperlinks, [&] {
      EditField(doc, link, instruction);
      // The link's text is replaced; the link stays around the new text.
      if (typeText) ReplaceHyperlinkText(doc, link, text);
    });
  } else {
    // The typed text is dropped when the selection itself is the display text or when several
    // ranges are selected.
    if (TextFromSelection || (Doc->Selection && Doc->Selection->GetCount() > 1)) text.clear();
    // The arguments point to local strings, which are valid only until Apply returns.
    Doc->PerformOperation(okInsertHyperlink, {&instruction, &text});
  }
  return true;
}

void THyperlinkForm::CancelSelection() {
  if (HadSelection || !HasSelection(*Doc)) return;
  // The range is copied because moving the caret changes the selection it comes from.
  const TFragment range = *Doc->Selection->GetItem(0);
  MoveCaretTo(*Doc, range.EndPos.Par, range.EndPos.Offset, PlaceCaretCollapse, 0);
}

void THyperlinkForm::UseChosenFile(const std::string& File) {
  URLEdt->SetTextW(LinkFileAddress(File, Doc ? Doc->FileName : std::string(), RelPathChkBx->ReadChecked()));
}

void THyperlinkForm::ChooseFileBtnClick(TObject*) {
  auto* dialog = new TOpenDialog(this);
  dialog->Title = "Link to File";
  dialog->Filter = "All Files (*.*)|*.*";
  dialog->Options = OpenOption(ofHideReadOnly) | OpenOption(ofPathMustExist) | OpenOption(ofFileMustExist);
  const bool chosen = dialog->Execute();
  // The name is copied before the dialog object that holds it is freed.
  const std::string file = dialog->FileName;
  dialog->Free();
  if (chosen && !file.empty()) UseChosenFile(file);
}

void THyperlinkForm::BookmarkBtnClick(TObject*) {
  auto show = HyperlinkBookmarkChooser().ShowBookmarkDialog;
  std::u16string name;
  // The chosen bookmark replaces the whole address; cancelling leaves the edit unchanged.
  if (show && Doc && show(*Doc, name)) URLEdt->SetTextW(u"#" + name);
}

void THyperlinkForm::Bookmark2BtnClick(TObject*) {
  auto show = HyperlinkBookmarkChooser().ShowBookmarkDialog;
  if (!show || !Doc) return;
  TOpenChoice choice;
  if (!rememberedLinkDocument.empty()) choice.Files.push_back(rememberedLinkDocument);
  if (!RunOpenDocumentDialog(choice) || choice.Files.empty()) return;
  const std::string file = choice.Files.front();
  // The open document of that name, else the file loaded hidden for the choice.
  TDoc* other = DocServices().FindOpenDocument ? DocServices().FindOpenDocument(file) : nullptr;
  // Owns a document loaded only for this choice and frees it on every return. The pointer "other"
  // owns nothing, since it may refer to a document the user has open.
  std::unique_ptr<TDoc> loaded;
  if (!other) {
    loaded = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = dfDetect;
    if (!LoadDocument(*loaded, o)) return;
    other = loaded.get();
  }
  other->UpdateFieldIndex();
  if (!hasBookmarks(*other)) {
    ShowInformation("Sorry but this document contains no bookmarks.");
    return;
  }
  std::u16string name;
  if (!show(*other, name)) return;
  // Stored only once a bookmark has been picked, so a cancelled choice does not change the next
  // proposal.
  rememberedLinkDocument = file;
  URLEdt->SetTextW(LinkFileAddress(file, Doc->FileName, RelPathChkBx->ReadChecked()) + u"#" + name);
}

void THyperlinkForm::RelPathChkBxClick(TObject*) {
  // The setting takes effect for files chosen afterwards; an address already in the edit is not
  // converted.
  if (RelPathChkBx->ReadChecked()) Options.Internal.Flags |= InternalRelativeLinkPaths;
  else Options.Internal.Flags &= ~InternalRelativeLinkPaths;
}

void THyperlinkForm::RmvBtnClick(TObject*) {
  if (!Link || !Doc) return;
  selectFragment(*Doc, Link->Range);
  Doc->Caret = Link->Range.StartPos;
  Doc->PerformOperation(okRemoveHyperlink, {});
  // Closes the dialog as accepted without running Apply, so the address edit is not checked and
  // CancelSelection is not called.
  ModalResult = mrOk;
}

void THyperlinkForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Buttons other than OK skip the checks. A sender that is no TDlgButton is handled like OK.
  if (button && button->Kind != dbOK) return;
  if (!Apply()) {
    // A zero result keeps the modal loop running after a refused check.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void ShowHyperlinkDialog(TDoc& Doc, bool Edit) {
  auto* form = CreateForm<THyperlinkForm>(nullptr);
  try {
    form->Setup(Doc, Edit);
    // Only a run without mrOk gives up the selection made on opening; the form is freed on both
    // the normal and the exception path.
    if (form->RunModal() != mrOk) form->CancelSelection();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}
