// The Date & Time dialog (see DtTmForm.h).
#include "ui/dialogs/datetime/DtTmForm.h"

#include <algorithm>
#include <string>

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/texts/UITexts.h"
#include "core/ui/MessageBox.h"
#include "formats/resources/ResourceData.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/InsertionCommands.h"
#include "ui/dialogs/datetime/EditDateFmt.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Shows the date and time pictures of one language as samples of a single moment, and collects the
// user's changes in Info, a copy of the program's options that only OK writes back. Refresh is the
// centre: it rebuilds the samples, the row-to-picture map in Indexes, TimeSelected and the button
// states together, so handlers can rely on them agreeing. Dates come first in the list and times
// fill its last rows; the boundary is worked out from the language group's TimeCount wherever it
// is needed. ShowDateTimeDialog runs Setup before the modal loop and reads the language before
// freeing the form.
const char* const RestoreQuestion = "Do you want to restore the original date/time formats for the selected language?";
const char* const DefaultDateHint = "Default date format for the selected language";
const char* const DefaultTimeHint = "Default time format for the selected language";
// The row number is the letter case code itself: row 3, "First capital", is dcFirstCapital.
// Reordering the names would change what a stored CaseFormat means.
const char* const CaseNames[] = {"Original case", "Uppercase", "Lowercase", "First capital", "Title case"};
// Columns of a format item: the default mark, the regional-settings mark, the text.
constexpr int MarkLeft = 2, RegionalLeft = 13, TextLeft = 27;
// The shared glyph of the regional settings.
constexpr int RegionalGlyph = 4;

}  // namespace

const TClassInfo& TDateTimeForm::StaticClass() {
  static const TClassInfo info{"TDateTimeForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDateTimeForm::TDateTimeForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Wraps a member function in an event that captures this, so the registered events are valid
  // only while the form lives.
  auto notify = [this](const char* Name, void (TDateTimeForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("FmtLstBxClick", &TDateTimeForm::FmtLstBxClick);
  notify("FmtLstBxDblClick", &TDateTimeForm::FmtLstBxDblClick);
  notify("DefDateFmtBtnClick", &TDateTimeForm::DefDateFmtBtnClick);
  notify("DefTimeFmtBtnClick", &TDateTimeForm::DefTimeFmtBtnClick);
  notify("EditBtnClick", &TDateTimeForm::EditBtnClick);
  notify("RestoreBtnClick", &TDateTimeForm::RestoreBtnClick);
  notify("LangCmbBxChange", &TDateTimeForm::LangCmbBxChange);
  notify("CaseLstBxClick", &TDateTimeForm::CaseLstBxClick);
  RegisterMethod("FmtLstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   FmtLstBxDrawItem(c, i, r, s);
                 }));
}

void TDateTimeForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FmtLstBx = FindComponentAs<TListBox>("FmtLstBx");
  DefDateFmtBtn = FindComponentAs<TButton>("DefDateFmtBtn");
  DefTimeFmtBtn = FindComponentAs<TButton>("DefTimeFmtBtn");
  EditBtn = FindComponentAs<TButton>("EditBtn");
  RestoreBtn = FindComponentAs<TButton>("RestoreBtn");
  LangCmbBx = FindComponentAs<TComboBox>("LangCmbBx");
  CaseLstBx = FindComponentAs<TListBox>("CaseLstBx");
  AutoUpdateChkBx = FindComponentAs<TCheckBox>("AutoUpdateChkBx");
  for (const char* name : CaseNames) CaseLstBx->Items->Add(name);
  // Attached here and not by name in the constructor, because it needs the list box that was
  // looked up just above.
  FmtLstBx->OnMouseMove = [this](TObject* s, TShiftState k, int x, int y) { FmtLstBxMouseMove(s, k, x, y); };
}

void TDateTimeForm::Setup(std::int32_t Lang) {
  // Everything below edits this copy, so leaving the dialog without OK drops the changes for all
  // languages visited.
  Info.Assign(Options.DateTime);
  GetLocalTime(&Moment);
  TLangManager& languages = *GetLangManager();
  if (languages.Languages.GetCount() == 0) languages.LoadLanguages();
  TStrings& items = *LangCmbBx->Items;
  items.Assign(languages.Languages);
  // The list keeps each language's id in the item's object slot, so the search compares ids and
  // not names.
  auto find = [&items](std::int32_t Id) {
    for (std::int32_t i = 0; i < items.GetCount(); ++i)
      if (static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(items.GetObject(i))) == Id) return i;
    return -1;
  };
  std::int32_t chosen = find(Lang);
  if (chosen < 0) chosen = find(UserDefaultLanguage());
  // An unknown language and an unknown user default both give -1, which becomes the first row; an
  // empty list stays without a selection.
  LangCmbBx->SetItemIndex(items.GetCount() > 0 ? std::max(0, chosen) : -1);
  // 4 is the last row of CaseNames; a larger stored value is shown as "Title case".
  CaseLstBx->WriteItemIndex(std::min<std::int32_t>(Info.CaseFormat, 4));
  AutoUpdateChkBx->WriteChecked(Info.UpdDtTm != 0);
  // The first Refresh fills Indexes for the chosen language, without which the search below would
  // find nothing. The second brings TimeSelected and the buttons in line with the row then
  // selected.
  Refresh();
  const std::int32_t last = LangInfo().LastDateFmt;
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    if (Indexes[i] == last) FmtLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
  Refresh();
}

std::int32_t TDateTimeForm::Language() const {
  const std::int32_t i = LangCmbBx->GetItemIndex();
  // With no language selected the user's default stands in, so LangInfo and Refresh still have an
  // id to work with.
  if (i < 0) return UserDefaultLanguage();
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(LangCmbBx->Items->GetObject(i)));
}

// Looks up the entry by the combo box's current choice at each call, so after a language change
// the same call gives another language's settings.
TLangDateTimeFormatInfo& TDateTimeForm::LangInfo() { return *Info.GetLangInfo(Language()); }

// Translates the list row into the picture index used by the options. The two differ as soon as
// pictures are listed in another order than their numbers, so a row must not be stored as a
// default or last used format.
std::int32_t TDateTimeForm::SelectedIndex() const {
  const std::int32_t i = FmtLstBx->ReadItemIndex();
  return i >= 0 && i < static_cast<std::int32_t>(Indexes.size()) ? Indexes[static_cast<std::size_t>(i)] : -1;
}

// Recomputes what depends on language, letter case or selection. It rewrites the rows in place and
// keeps the selected position, not the selected picture, so a caller that changes the language has
// to choose the row anew.
void TDateTimeForm::Refresh() {
  const std::int32_t lang = Language();
  TLangDateTimeFormatInfo& info = LangInfo();
  const std::unique_ptr<TStringList> pictures = info.GetFormats(3, false);
  const std::uint8_t letterCase = static_cast<std::uint8_t>(std::max(0, CaseLstBx->ReadItemIndex()));
  TStrings& items = *FmtLstBx->Items;
  const std::int32_t selected = FmtLstBx->ReadItemIndex();
  Indexes.clear();
  for (std::int32_t i = 0; i < pictures->GetCount(); ++i) {
    std::u16string sample = FormatDateTimeForLanguage(pictures->Get(i), lang, Moment);
    ApplyDateCase(sample, letterCase);
    const std::string text = WideToUtf8(sample);
    if (i < items.GetCount()) {
      // Unchanged samples are left alone; after a mere click in the list no text needs to be
      // written.
      if (items.Get(i) != text) items.Put(i, text);
    } else {
      items.Add(text);
    }
    // The object slot carries the picture's index, pushed once per row so that Indexes and the
    // items run in parallel.
    Indexes.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(pictures->GetObject(i))));
  }
  while (items.GetCount() > pictures->GetCount()) items.Delete(items.GetCount() - 1);
  // A lost or missing selection falls back to the first row.
  if (items.GetCount() > 0)
    FmtLstBx->WriteItemIndex(selected >= 0 && selected < items.GetCount() ? selected : 0);
  const std::int32_t position = FmtLstBx->ReadItemIndex();
  // The last TimeCount rows are times: with 12 rows and a TimeCount of 4, rows 8 to 11 are times
  // and row 7 is still a date.
  TimeSelected = position >= 0 && position >= items.GetCount() - info.Group().TimeCount;
  const std::int32_t index = SelectedIndex();
  DefDateFmtBtn->WriteEnabled(index >= 0 && !TimeSelected);
  DefTimeFmtBtn->WriteEnabled(index >= 0 && TimeSelected);
  // Pictures 0 and 1 stand for the regional settings and cannot be edited; EditBtnClick repeats
  // the same limit.
  EditBtn->WriteEnabled(index > 1);
  // One non-empty entry in Formats is enough to count as an edited picture and enable the restore
  // button.
  bool overridden = false;
  for (std::int32_t i = 0; i < info.Formats.GetCount(); ++i) overridden = overridden || !info.Formats.Get(i).empty();
  RestoreBtn->WriteEnabled(overridden);
  FmtLstBx->Invalidate();
}

void TDateTimeForm::FmtLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& canvas = *FmtLstBx->Canvas;
  const bool selected = (State & odSelected) != 0;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(selected ? clHighlight : clWindow);
  canvas.Font->WriteColor(selected ? clHighlightText : clWindowText);
  canvas.FillRect(Rect);
  // Refresh clears Indexes before it rewrites the items, so a row may briefly have no entry; such
  // a row gets its background only.
  if (Index < 0 || Index >= static_cast<std::int32_t>(Indexes.size())) return;
  const std::int32_t picture = Indexes[static_cast<std::size_t>(Index)];
  const TLangDateTimeFormatInfo& info = LangInfo();
  const std::string text = FmtLstBx->Items->Get(Index);
  // Centres the text in the row: a row 20 high with text 14 high starts 3 below the top.
  const std::int32_t y = Rect.top + (Rect.bottom - Rect.top - canvas.MeasureTextHeight("Dg")) / 2;
  const bool isTime = Index >= FmtLstBx->Items->GetCount() - info.Group().TimeCount;
  // The default is compared within its own part of the list, so a date row whose index equals
  // DefTimeFmt gets no "T".
  const char* mark = !isTime && picture == info.DefDateFmt ? "D" : isTime && picture == info.DefTimeFmt ? "T" : nullptr;
  if (mark) {
    canvas.Font->WriteStyle(TFontStyles{fsBold});
    canvas.TextOut(Rect.left + MarkLeft, y, mark);
    // Bold is for the mark alone; without the reset the sample text would be drawn bold too.
    canvas.Font->WriteStyle(TFontStyles{});
  }
  // The regional settings' formats carry their glyph.
  if (picture == 0 || picture == 1) {
    TBitmap glyph;
    DrawSharedGlyph(RegionalGlyph, glyph, selected ? clHighlight : clWindow);
    canvas.Draw(Rect.left + RegionalLeft, Rect.top + (Rect.bottom - Rect.top - glyph.GetHeight()) / 2, &glyph);
  }
  canvas.TextOut(Rect.left + TextLeft, y, text);
}

void TDateTimeForm::FmtLstBxClick(TObject*) { Refresh(); }

void TDateTimeForm::FmtLstBxDblClick(TObject*) {
  if (FmtLstBx->ReadItemIndex() >= 0 && Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->Click();
}

void TDateTimeForm::FmtLstBxMouseMove(TObject*, TShiftState, int X, int Y) {
  // Turns the mouse position into a row, counting from the first visible one: Y 40 with rows 16
  // high and top row 3 gives 2 + 3 = 5. A zero height gives -1, which also avoids the division.
  const std::int32_t row = FmtLstBx->ItemHeight > 0 ? Y / FmtLstBx->ItemHeight + FmtLstBx->GetTopIndex() : -1;
  std::string hint;
  if (row >= 0 && row < static_cast<std::int32_t>(Indexes.size())) {
    const std::int32_t picture = Indexes[static_cast<std::size_t>(row)];
    const TLangDateTimeFormatInfo& info = LangInfo();
    const bool isTime = row >= FmtLstBx->Items->GetCount() - info.Group().TimeCount;
    // The zones follow the drawn columns: X 0 to 12 is the default mark, 13 to 23 the regional
    // glyph, and from 24 on there is no hint.
    if (X < RegionalLeft) {
      if (!isTime && picture == info.DefDateFmt) hint = DefaultDateHint;
      if (isTime && picture == info.DefTimeFmt) hint = DefaultTimeHint;
    } else if (X < TextLeft - 3 && (picture == 0 || picture == 1)) {
      hint = std::string(SystemDateFormatNames[static_cast<std::size_t>(picture)]);
    }
  }
  // Also clears the old hint when the mouse moves to a place that has none.
  if (hint != FmtLstBx->Hint) FmtLstBx->Hint = hint;
}

// Only the mark moves, so a repaint is enough and the samples need no Refresh. The date and time
// checks in this pair of handlers keep a time picture from becoming the date default and the
// reverse.
void TDateTimeForm::DefDateFmtBtnClick(TObject*) {
  const std::int32_t index = SelectedIndex();
  if (index < 0 || TimeSelected) return;
  LangInfo().DefDateFmt = index;
  LangInfo().Stored = 1;
  FmtLstBx->Invalidate();
}

void TDateTimeForm::DefTimeFmtBtnClick(TObject*) {
  const std::int32_t index = SelectedIndex();
  if (index < 0 || !TimeSelected) return;
  LangInfo().DefTimeFmt = index;
  LangInfo().Stored = 1;
  FmtLstBx->Invalidate();
}

void TDateTimeForm::EditBtnClick(TObject*) {
  const std::int32_t index = SelectedIndex();
  if (index <= 1) return;
  TLangDateTimeFormatInfo& info = LangInfo();
  std::string picture = info.Picture(index);
  const std::string before = picture;
  // A cancelled or unchanged edit returns here, before Stored is set.
  if (!ShowEditDateFmtDialog(picture, TimeSelected, Language()) || picture == before) return;
  if (index < info.Formats.GetCount()) info.Formats.Put(index, picture);
  info.Stored = 1;
  Refresh();
}

// Touches the picture texts of the selected language only; its default and last used indexes stay
// as they are. Refresh then renders the samples again and updates the restore button.
void TDateTimeForm::RestoreBtnClick(TObject*) {
  if (ShowMessageBox(RestoreQuestion, mkConfirmation, mbYesNo) != mrYes) return;
  TLangDateTimeFormatInfo& info = LangInfo();
  for (std::int32_t i = 0; i < info.Formats.GetCount(); ++i) info.Formats.Put(i, "");
  info.Stored = 1;
  Refresh();
}

void TDateTimeForm::LangCmbBxChange(TObject*) {
  // Dropping the selection first makes Refresh start at row 0, so the old language's row is not
  // carried over when the new language's last used picture is not in the list.
  FmtLstBx->WriteItemIndex(-1);
  Refresh();
  const std::int32_t last = LangInfo().LastDateFmt;
  for (std::size_t i = 0; i < Indexes.size(); ++i)
    if (Indexes[i] == last) FmtLstBx->WriteItemIndex(static_cast<std::int32_t>(i));
  // The row may have changed from a date to a time since the first Refresh, which affects
  // TimeSelected and the buttons.
  Refresh();
  if (FmtLstBx->CanFocus()) FmtLstBx->SetFocus();
}

void TDateTimeForm::CaseLstBxClick(TObject*) { Refresh(); }

void TDateTimeForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbOK) {
    TLangDateTimeFormatInfo& info = LangInfo();
    // Without a selected row the earlier last used format is kept.
    if (SelectedIndex() >= 0) info.LastDateFmt = SelectedIndex();
    info.Stored = 1;
    Info.CaseFormat = static_cast<std::uint8_t>(std::max(0, CaseLstBx->ReadItemIndex()));
    Info.UpdDtTm = AutoUpdateChkBx->ReadChecked() ? 1 : 0;
    // Writes back the whole copy, including edits made to other languages before the final choice,
    // and does so ahead of the base class's handling of the click.
    Options.DateTime.Assign(Info);
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// The form has no owner, so it is freed here on both the normal and the exception path. Language
// changes only on OK.
bool ShowDateTimeDialog(std::int32_t& Language) {
  auto* form = CreateForm<TDateTimeForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Language);
    ok = form->RunModal() == 1;
    if (ok) Language = form->Language();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
