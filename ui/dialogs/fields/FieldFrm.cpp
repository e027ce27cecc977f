// The Field dialog (see FieldFrm.h).
#include "ui/dialogs/fields/FieldFrm.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/texts/UITexts.h"
#include "core/utils/DateTime.h"
#include "core/utils/DateTimeFormats.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TextAccess.h"
#include "operations/Typing.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "platform/system/SystemTime.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

// The row chosen last in this run.
std::int32_t& rememberedRow() {
  static std::int32_t row = 0;
  return row;
}

// The order is fixed by TFieldChoice::Case: the item index is stored as the case code without
// conversion.
const char* const CaseItems[] = {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"};
// The order follows the number names BuildFieldArgument writes, whose index each item carries as
// its object.
const char* const NumberItems[] = {"1, 2, 3, 4, 5, ...", "a, b, c, d, e, ...", "A, B, C, D, E, ...",
                                   "i, ii, iii, iv, v, ...", "I, II, III, IV, V, ..."};
constexpr const char* DefaultNumberingText = "Use Default Numbering";

TStringObject asObject(std::intptr_t Value) { return reinterpret_cast<TStringObject>(Value); }
std::intptr_t objectOf(TListBox* Box, std::int32_t Item) {
  return reinterpret_cast<std::intptr_t>(Box->Items->GetObject(Item));
}

// Empty when nothing is selected, which BuildFieldArgument reads as keeping the field's own name.
std::u16string textOf(TListBox* Box) {
  const std::int32_t i = Box->ReadItemIndex();
  return i < 0 ? std::u16string() : Utf8ToWide(Box->Items->Get(i));
}

// Selects the first item exactly equal to Text and clears the selection when there is none.
// Clearing matters for several edited fields with different names: LoadFieldChoice gives an empty
// name, nothing is selected, and each field then keeps its own.
void selectText(TListBox* Box, const std::u16string& Text) {
  const std::string text = WideToUtf8(Text);
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < Box->Items->GetCount() && found < 0; ++i)
    if (Box->Items->Get(i) == text) found = i;
  Box->WriteItemIndex(found);
}

SYSTEMTIME now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return t;
}

// The note's first paragraph and mark as its list line.
std::u16string describe(TDoc& Doc, TField& Reference, bool Draft) {
  std::u16string text;
  bool symbol = false;
  if (TField* note = Reference.NoteText) {
    const std::int32_t par = note->Range.StartPos.Par;
    if (par >= 0 && par < Doc.GetParCount()) {
      const std::int32_t length = Doc.GetPar(par)->GetLength();
      // Without the paragraph mark.
      TFragment range{TTextPos{par, 0, 0, 0}, TTextPos{par, std::max(0, length - 1), 0, 0}};
      GetFragmentText(Doc, range, 0, text);
      const TField* first = Doc.FindFieldAt(TTextPos{par, 0, 0, 0}, nullptr, nullptr, ftSymbol);
      symbol = first && first->Range.StartPos.Offset == 0 && first->Range.StartPos.Par == par;
    }
  }
  const bool custom = !(Reference.NoteFlags & nfAutoNumbered) && !Reference.MarkText.empty();
  std::int32_t page = 0;
  if (!Draft) {
    TFragment range;
    Doc.GetFieldRange(&Reference, range);
    // Pages count from 0 here and from 1 in the list: index 0 gives page 1. In draft view, or
    // without a known page, 0 remains and DescribeNote omits the page.
    const std::int32_t index = PageOfParagraph(Doc, range.StartPos.Par);
    if (index != NoPage && index >= 0) page = index + 1;
  }
  return DescribeNote(text, symbol, custom ? Utf8ToWide(Reference.MarkText) : std::u16string(), page);
}

bool isEndnote(const TField& Reference) { return Reference.NoteText && Reference.NoteText->IsEndnote; }

}  // namespace

const TClassInfo& TFieldForm::StaticClass() {
  static const TClassInfo info{"TFieldForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TFieldForm::TFieldForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("FieldLstBxClick", TNotifyEvent([this](TObject* s) { FieldLstBxClick(s); }));
  RegisterMethod("NumFmtLstBxClick", TNotifyEvent([this](TObject* s) { NumFmtLstBxClick(s); }));
  RegisterMethod("ListDblClick", TNotifyEvent([this](TObject* s) { ListDblClick(s); }));
}

void TFieldForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FieldLstBx = FindComponentAs<TListBox>("FieldLstBx");
  Desc2Lbl = FindComponentAs<TLabel>("Desc2Lbl");
  CaseLstBx = FindComponentAs<TListBox>("CaseLstBx");
  NumFmtLstBx = FindComponentAs<TListBox>("NumFmtLstBx");
  DateFmtLstBx = FindComponentAs<TListBox>("DateFmtLstBx");
  TimeFmtLstBx = FindComponentAs<TListBox>("TimeFmtLstBx");
  StyleLstBx = FindComponentAs<TListBox>("StyleLstBx");
  SearchPagePanel = FindComponentAs<TPanel>("SearchPagePanel");
  SearchFromBottomRadBtn = FindComponentAs<TRadioButton>("SearchFromBottomRadBtn");
  BookmarkLstBx = FindComponentAs<TListBox>("BookmarkLstBx");
  HyperlinkChkBx = FindComponentAs<TCheckBox>("HyperlinkChkBx");
  RelPosChkBx = FindComponentAs<TCheckBox>("RelPosChkBx");
  NoteRefPanel = FindComponentAs<TPanel>("NoteRefPanel");
  NoteRefCmbBx = FindComponentAs<TComboBox>("NoteRefCmbBx");
  NoteRefInsFormattedChkBx = FindComponentAs<TCheckBox>("NoteRefInsFormattedChkBx");
  NoteRefInsHLinkChkBx = FindComponentAs<TCheckBox>("NoteRefInsHLinkChkBx");
  WhichNoteLbl = FindComponentAs<TLabel>("WhichNoteLbl");
  FootnoteLstBx = FindComponentAs<TListBox>("FootnoteLstBx");
  EndnoteLstBx = FindComponentAs<TListBox>("EndnoteLstBx");
  SearchPagePanel->SetBevelOuter(bvNone);
  NoteRefPanel->SetBevelOuter(bvNone);
}

// Fills the date list and the time list in one loop, 1 for dates and 2 for times, with the current
// moment written in each format. The expanded picture goes into DatePictures or TimePictures and
// its index into the item's object, which is how refresh, load and Choice get from an item back to
// its picture. Language must be set before the call.
void TFieldForm::fillDates(TLangDateTimeFormatInfo& Info) {
  const SYSTEMTIME time = now();
  for (std::int32_t which : {1, 2}) {
    TListBox* box = which == 1 ? DateFmtLstBx : TimeFmtLstBx;
    std::vector<std::u16string>& pictures = which == 1 ? DatePictures : TimePictures;
    const std::int32_t preferred = which == 1 ? Info.DefDateFmt : Info.DefTimeFmt;
    std::int32_t selected = -1;
    const auto formats = Info.GetFormats(which, true);
    for (std::int32_t i = 0; i < formats->GetCount(); ++i) {
      const std::string picture = formats->Get(i);
      const auto index = reinterpret_cast<std::intptr_t>(formats->GetObject(i));
      pictures.push_back(ExpandDatePicture(Utf8ToWide(picture)));
      box->Items->AddObject(WideToUtf8(FormatDateTimeForLanguage(picture, Language, time)),
                            asObject(static_cast<std::intptr_t>(pictures.size() - 1)));
      // The preference is a format number held in the list's objects, not a position, so it is
      // compared while filling. Without a match the first item is chosen, and in an empty list
      // none.
      if (index == preferred) selected = i;
    }
    box->WriteItemIndex(selected >= 0 ? selected : (box->Items->GetCount() > 0 ? 0 : -1));
  }
}

void TFieldForm::fillNotes() {
  TDoc& doc = *Doc;
  const bool draft = doc.ViewMode != vmPrintLayout;
  // Page numbers are shown only in print layout, and the pages must be laid out before describe
  // asks for them.
  if (!draft) PaginateIfNeeded(doc);
  doc.UpdateFieldIndex();
  std::vector<std::pair<TTextPos, TField*>> found;
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind != FieldKindNoteReference || !f->NoteText) continue;
    TFragment range;
    doc.GetFieldRange(f, range);
    found.emplace_back(range.StartPos, f);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& A, const auto& B) { return CompareTextPos(A.first, B.first) < 0; });
  for (const auto& [pos, f] : found) {
    const int kind = isEndnote(*f) ? 1 : 0;
    // Notes and the list boxes grow in step: item i of the footnote list is Notes[0][i], of the
    // endnote list Notes[1][i]. load and ShowFieldDialog index one with the other, so nothing may
    // be added to one side alone.
    Notes[kind].push_back(f);
    (kind ? EndnoteLstBx : FootnoteLstBx)->Items->Add(WideToUtf8(describe(doc, *f, draft)));
  }
  NoteRefCmbBx->Items->Clear();
  NoteRefCmbBx->Items->Add("footnote");
  NoteRefCmbBx->Items->Add("endnote");
  NoteRefCmbBx->SetItemIndex(0);
}

// Fills the lists from the document, then picks the row, lets refresh show the controls for it,
// and finally loads the edited texts over the defaults. Kind 255 means a new field and skips the
// loading. Doc and Language come first because fillDates, fillNotes and refresh read them.
void TFieldForm::Setup(TDoc& ADoc, std::uint8_t Kind, const std::vector<std::u16string>& Texts) {
  Doc = &ADoc;
  FieldCount = std::max<std::int32_t>(1, static_cast<std::int32_t>(Texts.size()));
  Language = GetCaretLanguage(ADoc);
  // A caret without a definite language falls back to the user's default, since the date formats
  // need a real one.
  if (Language <= 0 || Language == FormatUnset) Language = static_cast<std::int32_t>(GetUserDefaultLangID());
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(InsertableFields.size()); ++i)
    FieldLstBx->Items->Add(FieldRowTitle(i));
  for (const char* item : CaseItems) CaseLstBx->Items->Add(item);
  CaseLstBx->WriteItemIndex(0);
  for (std::int32_t i = 0; i < 5; ++i) NumFmtLstBx->Items->AddObject(NumberItems[i], asObject(i));
  NumFmtLstBx->WriteItemIndex(0);
  fillDates(*Options.DateTime.GetLangInfo(Language));
  // Styles by display name; "Heading 1" first chosen.
  std::vector<std::string> styles;
  for (std::int32_t i = 0; ADoc.Styles && i < ADoc.Styles->Count(); ++i)
    styles.push_back(ADoc.Styles->GetStyle(i)->DisplayName);
  std::sort(styles.begin(), styles.end(), [](const std::string& A, const std::string& B) {
    return LocaleCompareText(A, B) < 0;
  });
  for (const std::string& s : styles) StyleLstBx->Items->Add(s);
  const std::int32_t heading = ADoc.Styles ? ADoc.Styles->IndexOfBuiltIn(bsHeading1) : -1;
  if (heading >= 0) selectText(StyleLstBx, Utf8ToWide(ADoc.Styles->GetStyle(heading)->DisplayName));
  if (StyleLstBx->ReadItemIndex() < 0 && !styles.empty()) StyleLstBx->WriteItemIndex(0);
  // Bookmarks the user named.
  ADoc.UpdateFieldIndex();
  std::vector<std::u16string> bookmarks;
  for (std::int32_t i = 0; i < ADoc.Fields->Count; ++i) {
    const TField* f = ADoc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && !f->IsPrivateBookmark() && !IsPrivateBookmarkName(f->Instruction))
      bookmarks.push_back(f->Instruction);
  }
  std::sort(bookmarks.begin(), bookmarks.end(),
            [](const std::u16string& A, const std::u16string& B) { return LocaleCompareTextW(A, B) < 0; });
  bookmarks.erase(std::unique(bookmarks.begin(), bookmarks.end()), bookmarks.end());
  for (const std::u16string& b : bookmarks) BookmarkLstBx->Items->Add(WideToUtf8(b));
  BookmarkLstBx->WriteItemIndex(bookmarks.empty() ? -1 : 0);
  // Relative position is not offered while the caret stands in a header or footer.
  RelPosChkBx->WriteEnabled(ADoc.GetStoryOfPar(ADoc.Caret.Par) != StoryHeadersFooters);
  fillNotes();
  std::int32_t row = rememberedRow();
  if (Kind != 255) {
    // The first text picks among rows sharing a code. If no row has the code, the remembered row
    // stays.
    const std::int32_t edited = FieldRowOf(Kind, Texts.empty() ? std::u16string() : Texts.front());
    if (edited >= 0) row = edited;
  }
  FieldLstBx->WriteItemIndex(std::clamp(row, 0, static_cast<std::int32_t>(InsertableFields.size()) - 1));
  refresh();
  if (Kind != 255) load(FieldLstBx->ReadItemIndex(), Texts);
}

// Puts the options read from the edited texts into the controls of Row. It sets only what the
// row's options and code cover, so the other controls keep the defaults from Setup.
void TFieldForm::load(std::int32_t Row, const std::vector<std::u16string>& Texts) {
  TFieldChoice c;
  LoadFieldChoice(Doc->Styles, Row, Texts, c);
  const std::uint8_t options = FieldRowOptions(Row);
  const std::uint8_t code = FieldRowCode(Row);
  if (options & ffStyle) {
    selectText(StyleLstBx, c.Style);
    SearchFromBottomRadBtn->WriteChecked(c.FromBottom);
  }
  if (code == FieldCodePageRef) {
    HyperlinkChkBx->WriteChecked(c.Hyperlink);
    RelPosChkBx->WriteChecked(c.RelativePosition);
  }
  if (options & ffBookmark) selectText(BookmarkLstBx, c.Bookmark);
  if (code == FieldCodeNoteRef) {
    NoteRefInsFormattedChkBx->WriteChecked(c.NoteFormatted);
    NoteRefInsHLinkChkBx->WriteChecked(c.NoteHyperlink);
    // Both lists are cleared first, so an unresolved bookmark leaves no note chosen and okAllowed
    // holds back OK for a single field.
    FootnoteLstBx->WriteItemIndex(-1);
    EndnoteLstBx->WriteItemIndex(-1);
    if (!c.NoteBookmark.empty())
      if (TField* mark = FindBookmark(*Doc, c.NoteBookmark))
        for (int kind = 0; kind < 2; ++kind)
          for (std::size_t i = 0; i < Notes[kind].size(); ++i) {
            TFragment ref;
            Doc->GetFieldRange(Notes[kind][i], ref);
            // The bookmark belongs to the note whose reference mark begins at the same position,
            // the counterpart of what MakeNoteRefBookmark sets up.
            if (!TextPosEqual(ref.StartPos, mark->Range.StartPos)) continue;
            NoteRefCmbBx->SetItemIndex(kind);
            (kind ? EndnoteLstBx : FootnoteLstBx)->WriteItemIndex(static_cast<std::int32_t>(i));
          }
  }
  if (options & (ffDate | ffTime)) {
    TListBox* box = (options & ffDate) ? DateFmtLstBx : TimeFmtLstBx;
    const auto& pictures = (options & ffDate) ? DatePictures : TimePictures;
    for (std::int32_t i = 0; i < box->Items->GetCount(); ++i)
      if (pictures[static_cast<std::size_t>(objectOf(box, i))] == c.Picture) box->WriteItemIndex(i);
  }
  if (options & ffNumber) {
    // The sixth number item must exist before it can be selected: a page field without a number
    // format loads as 5, which a list of five items would cut to 4.
    refresh();
    NumFmtLstBx->WriteItemIndex(std::min(c.NumberFormat, NumFmtLstBx->Items->GetCount() - 1));
  }
  if (!(options & ffNoCase)) CaseLstBx->WriteItemIndex(c.Case);
  refresh();
}

// Brings the controls in line with the selected row: visibility from its option bits and code, the
// length of the number list, the note list shown, the OK button and the date samples. It may run
// repeatedly, as load does for rows with number formats; the number list is changed only when its
// length doesn't fit the row.
void TFieldForm::refresh() {
  const std::int32_t row = FieldLstBx->ReadItemIndex();
  const std::uint8_t options = FieldRowOptions(row);
  const std::uint8_t code = FieldRowCode(row);
  if (row >= 0) Desc2Lbl->SetText(std::string(InsertableFields[static_cast<std::size_t>(row)].Description) + ".");
  CaseLstBx->WriteVisible(!(options & ffNoCase));
  NumFmtLstBx->WriteVisible(options & ffNumber);
  FindComponentAs<TLabel>("NumFmtLbl")->WriteVisible(options & ffNumber);
  DateFmtLstBx->WriteVisible(options & ffDate);
  FindComponentAs<TLabel>("DateFmtLbl")->WriteVisible(options & ffDate);
  TimeFmtLstBx->WriteVisible(options & ffTime);
  FindComponentAs<TLabel>("TimeFmtLbl")->WriteVisible(options & ffTime);
  StyleLstBx->WriteVisible(options & ffStyle);
  FindComponentAs<TLabel>("StyleLbl")->WriteVisible(options & ffStyle);
  SearchPagePanel->WriteVisible(options & ffSearch);
  BookmarkLstBx->WriteVisible(options & ffBookmark);
  FindComponentAs<TLabel>("BookmarkLbl")->WriteVisible(options & ffBookmark);
  HyperlinkChkBx->WriteVisible(code == FieldCodePageRef);
  RelPosChkBx->WriteVisible(code == FieldCodePageRef);
  NoteRefPanel->WriteVisible(code == FieldCodeNoteRef);
  // The sixth number item only where a default numbering exists.
  const bool sixth = RowHasDefaultNumbering(row);
  const std::int32_t selected = NumFmtLstBx->ReadItemIndex();
  if (sixth && NumFmtLstBx->Items->GetCount() == 5) {
    NumFmtLstBx->Items->AddObject(DefaultNumberingText, asObject(DefaultNumberingItem));
    // A newly added default item is selected unless the user has clicked a number format before;
    // then that choice stays.
    NumFmtLstBx->WriteItemIndex(NumberClicked && selected >= 0 ? selected : DefaultNumberingItem);
  } else if (!sixth && NumFmtLstBx->Items->GetCount() == 6) {
    NumFmtLstBx->Items->Delete(5);
    // Deleting the item in use leaves no selection, which the next step turns into item 0; the
    // other items keep their place.
    NumFmtLstBx->WriteItemIndex(selected == 5 ? -1 : selected);
  }
  if (NumFmtLstBx->ReadItemIndex() < 0) NumFmtLstBx->WriteItemIndex(0);
  const bool endnotes = NoteRefCmbBx->GetItemIndex() == 1;
  WhichNoteLbl->SetText(endnotes ? "Select end&note:" : "Select foot&note:");
  FootnoteLstBx->WriteVisible(!endnotes);
  EndnoteLstBx->WriteVisible(endnotes);
  if (TDlgButton* ok = Buttons->ButtonsByKind[dbOK]) ok->WriteEnabled(okAllowed());
  // The date list shows the date the field would show.
  if (options & ffDate) {
    SYSTEMTIME time = now();
    // These three codes show a date stored with the document, the others the present moment. A
    // stamp of 0 also shows the present.
    const double stamp = code == 21 ? Doc->Props.Created : code == 22 ? Doc->Props.LastModified
                         : code == 23                       ? Doc->Props.LastPrinted
                                                            : 0;
    if (stamp != 0) time = DateTimeToSystemTime(stamp);
    for (std::int32_t i = 0; i < DateFmtLstBx->Items->GetCount(); ++i) {
      const std::u16string& picture = DatePictures[static_cast<std::size_t>(objectOf(DateFmtLstBx, i))];
      DateFmtLstBx->Items->Put(i, WideToUtf8(FormatDateTimePicture(static_cast<LCID>(Language), time, picture)));
    }
  }
}

// Says whether the choices are enough to build a field. A row with bookmarks needs at least one in
// the list, though none has to be selected. A note must be selected only for a single field: with
// several, no selection means each keeps its own bookmark.
bool TFieldForm::okAllowed() const {
  const std::int32_t row = FieldLstBx->ReadItemIndex();
  if (row < 0) return false;
  if ((FieldRowOptions(row) & ffBookmark) && BookmarkLstBx->Items->GetCount() == 0) return false;
  if (FieldRowCode(row) == FieldCodeNoteRef && FieldCount == 1) {
    const bool endnotes = NoteRefCmbBx->GetItemIndex() == 1;
    if ((endnotes ? EndnoteLstBx : FootnoteLstBx)->ReadItemIndex() < 0) return false;
  }
  return true;
}

// Reads most controls without regard to the row; BuildFieldArgument drops what the row doesn't
// allow. NoteBookmark stays empty here, since the bookmark may have to be created first:
// ShowFieldDialog fills it in after the dialog.
TFieldChoice TFieldForm::Choice() const {
  TFieldChoice c;
  c.Row = FieldLstBx->ReadItemIndex();
  const std::uint8_t options = FieldRowOptions(c.Row);
  c.Case = std::max(0, CaseLstBx->ReadItemIndex());
  const std::int32_t number = NumFmtLstBx->ReadItemIndex();
  c.NumberFormat = number < 0 ? 0 : static_cast<std::int32_t>(objectOf(NumFmtLstBx, number));
  if (options & (ffDate | ffTime)) {
    TListBox* box = (options & ffDate) ? DateFmtLstBx : TimeFmtLstBx;
    const auto& pictures = (options & ffDate) ? DatePictures : TimePictures;
    const std::int32_t i = box->ReadItemIndex();
    if (i >= 0) c.Picture = pictures[static_cast<std::size_t>(objectOf(box, i))];
  }
  c.Style = textOf(StyleLstBx);
  c.FromBottom = SearchFromBottomRadBtn->ReadChecked();
  c.Bookmark = textOf(BookmarkLstBx);
  c.Hyperlink = HyperlinkChkBx->ReadChecked();
  c.RelativePosition = RelPosChkBx->ReadChecked();
  c.NoteFormatted = NoteRefInsFormattedChkBx->ReadChecked();
  c.NoteHyperlink = NoteRefInsHLinkChkBx->ReadChecked();
  return c;
}

void TFieldForm::FieldLstBxClick(TObject*) { refresh(); }

// Keeps refresh from replacing a deliberate choice when it adds the default item.
void TFieldForm::NumFmtLstBxClick(TObject*) { NumberClicked = true; }

void TFieldForm::ListDblClick(TObject* Sender) {
  if (!okAllowed()) return;
  TStdDlgForm::DlgButtonClick(Sender);
}

void TFieldForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Cancel has to work even with incomplete choices; other buttons are stopped and the dialog
  // stays open.
  if (button && button->Kind != dbCancel && !okAllowed()) {
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// Gives the name of a bookmark at the note's reference mark: one that already starts there if
// possible, otherwise a new one added through PerformOperation. Only the second case adds anything
// to the document.
std::u16string MakeNoteRefBookmark(TDoc& Doc, TField& Note) {
  Doc.UpdateFieldIndex();
  TFragment mark;
  Doc.GetFieldRange(&Note, mark);
  for (std::int32_t i = 0; i < Doc.Fields->Count; ++i) {
    const TField* f = Doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && TextPosEqual(f->Range.StartPos, mark.StartPos)) return f->Instruction;
  }
  std::string name;
  // Takes the first free number: with _Ref1 and _Ref2 in use, the name is _Ref3.
  for (std::int32_t n = 1;; ++n) {
    name = "_Ref" + std::to_string(n);
    if (!FindBookmark(Doc, Utf8ToWide(name))) break;
  }
  // The bookmark goes over the mark; the caret and selection come back.
  const TTextPos caret = Doc.Caret;
  TCompoundFragment saved;
  saved.Assign(*Doc.Selection);
  // The operation is handed the name but no position, so the selection has to tell it what to
  // cover.
  SetSelection(Doc, mark.StartPos.Par, mark.StartPos.Offset, mark.EndPos.Par, mark.EndPos.Offset, 0);
  TField* made = nullptr;
  Doc.PerformOperation(okAddBookmark, {&name, &made});
  Doc.Selection->Assign(saved);
  Doc.Caret = caret;
  Doc.UpdateFieldIndex();
  return Utf8ToWide(name);
}

// Runs the dialog and rewrites Kind and Texts on OK; otherwise Kind is untouched and the result is
// false. An empty Texts gets one empty entry, which for a new field becomes its argument text.
bool ShowFieldDialog(TDoc& Doc, std::uint8_t& Kind, std::vector<std::u16string>& Texts) {
  if (Texts.empty()) Texts.emplace_back();
  auto* form = CreateForm<TFieldForm>(nullptr);
  bool ok = false;
  TFieldChoice choice;
  TField* note = nullptr;
  try {
    form->Setup(Doc, Kind, Texts);
    ok = form->RunModal() == 1;
    if (ok) {
      // What is needed later is taken out while the form exists. The note pointer stays usable
      // after the form is freed because it points to a field of the document.
      choice = form->Choice();
      const bool endnotes = form->NoteRefCmbBx->GetItemIndex() == 1;
      const std::int32_t i = (endnotes ? form->EndnoteLstBx : form->FootnoteLstBx)->ReadItemIndex();
      const auto& notes = form->Notes[endnotes ? 1 : 0];
      if (i >= 0 && i < static_cast<std::int32_t>(notes.size())) note = notes[static_cast<std::size_t>(i)];
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (!ok || choice.Row < 0) return false;
  rememberedRow() = choice.Row;
  Kind = FieldRowCode(choice.Row);
  // The bookmark is made only after OK with a note selected, so cancelling adds none.
  if (Kind == FieldCodeNoteRef && note) choice.NoteBookmark = MakeNoteRefBookmark(Doc, *note);
  // Each text is built from its own old text, so a name not chosen stays per field: with no style
  // selected, two fields naming A and B still name A and B.
  for (std::u16string& text : Texts) text = BuildFieldArgument(choice, text);
  return true;
}
