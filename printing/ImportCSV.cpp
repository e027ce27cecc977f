// The CSV import dialog.
#include "printing/ImportCSV.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/Exceptions.h"

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/files/Files.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/DlgButtons.h"

namespace {

// Lets the user choose which columns of a CSV file form an address and arrange them on its lines.
// ImportCsvAddresses runs the form; Prepare reads the file into Table, splitting at the user's
// locale list separator (a comma if there is none), and sets up Layout from the saved options.
// Layout pairs the selected field names with a string of digits, one digit per field for its line.
// Checking or dropping a field changes Layout and then calls Build, which derives the boxes,
// scroll range and sample that painting and hit testing use. OK turns Table and Layout into the
// result and saves the arrangement.
char16_t listSeparator() {
  WCHAR text[8] = {};
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SLIST, text, 8) > 0 && text[0] ? static_cast<char16_t>(text[0])
                                                                                   : u',';
}

// Reason goes in without a full stop, as the message adds one.
void cannotImport(const std::string& FileName, const std::string& Reason) {
  ShowInformation(FormatMessage("Quillora cannot import addresses from \"%s\": %s.",
                                ExtractFileName(FileName).c_str(), Reason.c_str()));
}

}  // namespace

const TClassInfo& TImportCSVForm::StaticClass() {
  static const TClassInfo info{"TImportCSVForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TImportCSVForm::TImportCSVForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // A repaint is enough after scrolling: the boxes are kept in unscrolled coordinates and paint
  // subtracts the position.
  RegisterMethod("TemplateScrlBarChange", TNotifyEvent([this](TObject*) { TemplatePaintBx->Invalidate(); }));
}

void TImportCSVForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ValNameLstBx = FindComponentAs<TCheckListBox>("ValNameLstBx");
  ValNameLstBx->OnClickCheck = [this](TObject*) { ChecksChanged(); };
  TemplatePaintBx = FindComponentAs<TPaintBox>("TemplatePaintBx");
  TemplateScrlBar = FindComponentAs<TScrollBar>("TemplateScrlBar");
  SampleMemo = FindComponentAs<TMemoW>("SampleMemo");
  TPaintBox* box = TemplatePaintBx;
  box->OnPaint = [this](TObject*) { paint(); };
  box->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Dragging needs at least two selected fields.
    if (Button != mbLeft || Layout.Selection.size() < 2) return;
    const std::int32_t index = boxAt(X, Y);
    if (index < 0) return;
    DraggedIndex = index;
    Dragging = true;
    // -1 means that there is no drop place yet, so paint draws no caret until DragOverAt finds
    // one.
    DropCount = -1;
    TemplatePaintBx->Invalidate();
    TemplatePaintBx->BeginDrag(true);
  };
  box->OnDragOver = [this](TObject*, TObject*, int X, int Y, TDragState, bool& Accept) {
    Accept = true;
    if (Dragging) DragOverAt(X, Y);
  };
  box->OnDragDrop = [this](TObject*, TObject*, int X, int Y) { DropAt(X, Y); };
  // Clears the drag without touching Layout, so a drag that never reached DropAt changes nothing.
  box->OnEndDrag = [this](TObject*, TObject*, int, int) {
    Dragging = false;
    DropCount = -1;
    TemplatePaintBx->Invalidate();
  };
}

// Fills the form before it is shown. False means that the user has already been told why, and the
// form must not be run. Files over 64 MB (64 shifted by 20 bits, in bytes) are not accepted.
bool TImportCSVForm::Prepare(const std::string& FileName) {
  // 1.
  std::string bytes;
  DWORD error = 0;
  if (!ReadWholeFile(FileName, bytes, &error, std::uint64_t(64) << 20)) {
    cannotImport(FileName, "the file cannot be read (error " + std::to_string(error) + ")");
    return false;
  }
  std::int32_t openLine = 0;
  switch (ReadCsvTable(DecodeCsvText(bytes), listSeparator(), Table, openLine)) {
    case TCsvReadResult::OpenQuote:
      cannotImport(FileName, FormatMessage("the quoted value that starts on line %d is never closed", openLine));
      return false;
    case TCsvReadResult::NotValid:
      // 2.
      ShowInformation(FormatMessage("Quillora cannot import addresses from \"%s\" because it is not a valid CSV "
                                    "file, or it contains no information to import.",
                                    ExtractFileName(FileName).c_str()));
      return false;
    case TCsvReadResult::Ok: break;
  }
  // 3.-4.
  for (const std::u16string& name : Table.FieldNames) ValNameLstBx->Items->Add(WideToUtf8(name));
  const TEnvelopeOptions& env = Options.Internal.Envelopes;
  Layout = InitialCsvLayout(Table, Utf8ToWide(env.CSVNames), env.CSVTemplate);
  // 5.
  for (std::size_t i = 0; i < Table.FieldNames.size(); ++i)
    if (std::find(Layout.Selection.begin(), Layout.Selection.end(), Table.FieldNames[i]) != Layout.Selection.end())
      ValNameLstBx->SetChecked(static_cast<std::int32_t>(i), 1);
  Build();
  return true;
}

std::int32_t TImportCSVForm::scroll() const { return TemplateScrlBar->ReadVisible() ? TemplateScrlBar->Position : 0; }

// Call this after every change to Layout. Box i belongs to Selection[i] and ignores scrolling, and
// the scroll position returns to 0.
void TImportCSVForm::Build() {
  // 1.
  TCanvas* canvas = TemplatePaintBx->Canvas.get();
  const std::int32_t textHeight = canvas ? canvas->MeasureTextHeight("Ag") : 0;
  LineHeight = (textHeight > 0 ? textHeight : 14) + 2;
  Boxes.clear();
  std::int32_t widest = 0;
  for (std::size_t i = 0; i < Layout.Selection.size() && i < Layout.Template.size(); ++i) {
    const std::int32_t digit = Layout.Template[i] - '0';
    RECT r{};
    // A field with the same digit as the one before it goes 4 pixels to its right; otherwise the
    // row starts at 10. Fields of one line must therefore be neighbours in Layout, or their boxes
    // would overlap.
    r.left = i > 0 && Layout.Template[i - 1] == Layout.Template[i] ? Boxes.back().right + 4 : 10;
    // With a LineHeight of 16, digit 2 gives a top of 2 * 20 + 10 = 50.
    r.top = digit * (LineHeight + 4) + 10;
    const std::string name = WideToUtf8(Layout.Selection[i]);
    const std::int32_t w = canvas ? canvas->MeasureTextWidth(name) : 7 * static_cast<std::int32_t>(name.size());
    r.right = r.left + w + 4;
    r.bottom = r.top + LineHeight;
    widest = std::max(widest, static_cast<std::int32_t>(r.right));
    Boxes.push_back(r);
  }
  // 2.
  const std::int32_t area = TemplatePaintBx->ReadWidth();
  // Leaves 10 pixels free on the right. With the widest row ending at 500 and an area of 400, the
  // bar shows and runs from 0 to 110.
  const bool scrolls = widest + 10 > area;
  TemplateScrlBar->WriteVisible(scrolls);
  if (scrolls) {
    TemplateScrlBar->SmallChange = static_cast<std::int16_t>(std::max(1, area / 10));
    TemplateScrlBar->LargeChange = static_cast<std::int16_t>(std::max(1, area * 9 / 10));
    TemplateScrlBar->SetParams(0, 0, widest + 10 - area);
  } else {
    TemplateScrlBar->SetParams(0, 0, 0);
  }
  // 3.-4.
  const TCsvRowUse use = CsvRowUse(Table, Layout);
  std::u16string sample;
  // A table with no rows has no sample row to index, so the sample stays empty.
  if (!Table.Rows.empty()) sample = CsvAddressText(Table, Layout, use.SampleRow);
  SampleMemo->SetTextW(sample);
  if (Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->WriteEnabled(!Layout.Selection.empty());
  TemplatePaintBx->Invalidate();
}

// Collects the names in file order, not in the order they were checked. The new layout is made
// from these names alone; the current line digits are not passed on.
void TImportCSVForm::ChecksChanged() {
  std::vector<std::u16string> checked;
  for (std::size_t i = 0; i < Table.FieldNames.size(); ++i)
    if (ValNameLstBx->GetChecked(static_cast<std::int32_t>(i))) checked.push_back(Table.FieldNames[i]);
  Layout = CheckedCsvLayout(std::move(checked));
  Build();
}

// Takes a point in the paint box and adds the scroll position to match the stored boxes. Right and
// bottom edges are outside a box; -1 means none was hit.
std::int32_t TImportCSVForm::boxAt(int X, int Y) const {
  const int x = X + scroll();
  for (std::size_t i = 0; i < Boxes.size(); ++i) {
    const RECT& r = Boxes[i];
    if (x >= r.left && x < r.right && Y >= r.top && Y < r.bottom) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TImportCSVForm::DragOverAt(int X, int Y) {
  const double row = static_cast<double>(Y - 10) / (LineHeight + 4);
  // Clamped, so a pointer above or below the lines still gives a valid row.
  const std::int32_t dropRow = std::clamp(static_cast<std::int32_t>(std::lround(row)), 0, CsvAddressLines - 1);
  const int x = X + scroll();
  std::int32_t count = 0;
  for (std::size_t i = 0; i < Boxes.size(); ++i)
    if (Layout.Template[i] - '0' == dropRow && (Boxes[i].left + Boxes[i].right) / 2 < x) ++count;
  if (dropRow != DropRow || count != DropCount) {
    DropRow = dropRow;
    DropCount = count;
    TemplatePaintBx->Invalidate();
  }
}

// Works out the place again from the release point, so the last drag movement need not have been
// there. The drag state is cleared before Build asks for a repaint.
void TImportCSVForm::DropAt(int X, int Y) {
  DragOverAt(X, Y);
  if (DropCount < 0 || DraggedIndex < 0) return;
  DropCsvField(Layout, static_cast<std::size_t>(DraggedIndex), DropRow, DropCount);
  Dragging = false;
  DropCount = -1;
  Build();
}

void TImportCSVForm::paint() {
  TCanvas* c = TemplatePaintBx->Canvas.get();
  if (!c) return;
  const std::int32_t w = TemplatePaintBx->ReadWidth(), h = TemplatePaintBx->ReadHeight(), s = scroll();
  c->Brush->WriteColor(clWindow);
  c->FillRect(RECT{0, 0, w, h});
  // The frame round the six lines.
  const std::int32_t across = std::max(w, TemplateScrlBar->ReadVisible() ? TemplateScrlBar->Max + w : w);
  c->Brush->WriteColor(clBtnShadow);
  // The last line's box ends at 6 * LineHeight + 30, which leaves 4 pixels to the frame, as at the
  // top.
  c->FrameRect(RECT{6 - s, 6, across - 6 - s, 6 * LineHeight + 34});
  for (std::size_t i = 0; i < Boxes.size(); ++i) {
    RECT r = Boxes[i];
    OffsetRect(&r, -s, 0);
    const bool dragged = Dragging && static_cast<std::int32_t>(i) == DraggedIndex;
    c->Brush->WriteColor(dragged ? clHighlight : clWindow);
    c->FillRect(r);
    c->Font->WriteColor(dragged ? clHighlightText : clWindowText);
    SetBkMode(c->DeviceContext(), TRANSPARENT);
    c->TextOut(r.left + 2, r.top + 1, WideToUtf8(Layout.Selection[i]));
    c->Brush->WriteColor(clBtnShadow);
    c->FrameRect(r);
  }
  // The drop caret.
  if (Dragging && DropCount >= 0) {
    std::int32_t x = 8;
    std::int32_t seen = 0;
    // Ends 2 pixels after the last box before the drop place. With boxes 10 to 50 and 54 to 94, a
    // count of 1 gives x = 52, inside the gap; a count of 0 keeps 8, just left of the first box.
    for (std::size_t i = 0; i < Boxes.size(); ++i)
      if (Layout.Template[i] - '0' == DropRow && seen++ < DropCount) x = Boxes[i].right + 2;
    const std::int32_t top = DropRow * (LineHeight + 4) + 7;
    RECT bar{x - s, top, x - s + 2, top + LineHeight + 6};
    InvertRect(c->DeviceContext(), &bar);
  }
  // A two-level sunken border.
  c->Brush->WriteColor(static_cast<TColor>(0x808080));
  c->FrameRect(RECT{0, 0, w, h});
  c->Brush->WriteColor(static_cast<TColor>(0x404040));
  c->FrameRect(RECT{1, 1, w - 1, h - 1});
}

// Buttons of another kind go straight to the base class, so cancelling saves nothing.
void TImportCSVForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  if (Layout.Selection.empty()) {
    // No modal result keeps the dialog open while no field is selected.
    ModalResult = 0;
    return;
  }
  Result = CsvAddresses(Table, Layout);
  std::u16string names;
  // Names are joined by line breaks and match the digits by position: fields A and B on the first
  // two lines are saved as two lines of names and "01". Prepare hands both back to
  // InitialCsvLayout next time.
  for (std::size_t i = 0; i < Layout.Selection.size(); ++i) names += (i ? u"\r\n" : u"") + Layout.Selection[i];
  Options.Internal.Envelopes.CSVNames = WideToUtf8(names);
  Options.Internal.Envelopes.CSVTemplate = Layout.Template;
  // The base class comes last, so the result and options are complete before it handles the click.
  TStdDlgForm::DlgButtonClick(Sender);
}

// Addresses is replaced only after OK; a failed Prepare or a cancelled dialog leaves it alone. The
// result is moved out before the form is freed, and an exception frees the form before passing on.
bool ImportCsvAddresses(const std::string& FileName, TEnvAddressList& Addresses) {
  auto* form = CreateForm<TImportCSVForm>(nullptr);
  bool ok = false;
  try {
    if (form->Prepare(FileName)) {
      ok = form->RunModal() == mrOk;
      if (ok) Addresses = std::move(form->Result);
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
