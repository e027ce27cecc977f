// The index dialog.
#include "ui/dialogs/index/Index.h"

#include <algorithm>

#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "core/text/Languages.h"
#include "core/text/Units.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/IndexInstructions.h"
#include "document/model/ModeFlags.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/paint/DocPaint.h"
#include "files/LoadDriver.h"
#include "formats/resources/ResourceData.h"
#include "platform/gdi/Gdi.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/ScrollingWinControl.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Edits the options of an INDEX instruction beside a live picture of the result, and builds the
// instruction again on OK. Setup fills the controls while Active is off; after that ControlChange
// adjusts them and redraws. RedrawPreview makes a fresh sample document, indexes it with the
// current options and renders its first page to a bitmap, which PaintPreview copies to the screen.
// This table links leader rows to leader codes in both directions, so row 1 stands for code 3.
const std::uint8_t IndexLeaderItemCodes[4] = {0, 3, 1, 2};

namespace {

// The sample page: this high, with these margins (twips); a page narrower by
// this many pixels than the picture.
constexpr std::int32_t PreviewPageHeight = 31680, PreviewPageMargin = 144, PreviewPageInset = 20;
const char* const AutoColumns = "Auto";

// The language number itself is kept in the item's object pointer, so there is nothing to allocate
// or free; asLang turns it back.
TStringObject asObject(std::int32_t Lang) { return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Lang)); }
std::int32_t asLang(TStringObject Object) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Object)); }

bool sameTextAscii(const std::string& A, const char* B) {
  std::size_t i = 0;
  // The casts matter because tolower is undefined for negative char values.
  for (; i < A.size() && B[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  // Both texts must end together: "auto" equals "Auto", while "Aut" does not.
  return i == A.size() && !B[i];
}

// The built-in sample, loaded hidden; nil when it cannot be read.
std::unique_ptr<TDoc> loadSample() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("INDEXPREVIEW", "DOCTEMPLATE", data, size);
  if (!data || size == 0) return nullptr;
  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = data;
  o.Size = static_cast<std::int32_t>(size);
  if (!LoadDocument(*doc, o)) return nullptr;
  return doc;
}

// Sample takes the active document's styles (their lists mean nothing in it).
void takeStyles(TDoc& Sample, TDoc& Active) {
  if (!Active.Styles || !Sample.Styles) return;
  auto* info = new TFormatStyleListInfo();
  info->NewStyles = new TStyleList(&Sample);
  info->NewStyles->Refs = Sample.Styles->Refs;
  info->NewStyles->Assign(*Active.Styles);
  // List and level are unset in each copied style before the new list is applied, so no style
  // carries a list reference over.
  for (std::int32_t i = 0; i < info->NewStyles->Count(); ++i) {
    TStyle* style = info->NewStyles->GetStyle(i);
    style->ParFormat.List = FormatUnset;
    style->ParFormat.ListLevel = FormatUnset;
  }
  Sample.PerformOperation(okFormatStyles, {static_cast<void*>(info)});
}

void wholeText(TDoc& Doc, TFragment& Range) { GetMainTextRange(Doc, Range); }

}  // namespace

const TClassInfo& TIndexForm::StaticClass() {
  static const TClassInfo info{"TIndexForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TIndexForm::TIndexForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("LangCmbBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   LangCmbBxDrawItem(c, i, r, s);
                 }));
}

TIndexForm::~TIndexForm() = default;

void TIndexForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  PreviewBox = FindComponentAs<TScrollBox>("PreviewBox");
  PreviewImg = FindComponentAs<TPaintBox>("PreviewImg");
  IndentedBtn = FindComponentAs<TRadioButton>("IndentedBtn");
  RunInBtn = FindComponentAs<TRadioButton>("RunInBtn");
  AlignNumChkBx = FindComponentAs<TCheckBox>("AlignNumChkBx");
  TabLeaderCmbBx = FindComponentAs<TComboBox>("TabLeaderCmbBx");
  ColUpDnEdt = FindComponentAs<TUpDownEdit>("ColUpDnEdt");
  LangCmbBx = FindComponentAs<TComboBox>("LangCmbBx");
  HChkBx = FindComponentAs<TCheckBox>("HChkBx");
  PreviewImg->OnPaint = [this](TObject* s) { PaintPreview(s); };
  // 1. "Auto" (any letter case) is no columns, and 0 shows as "Auto".
  ColUpDnEdt->OnParseText = [](const std::string& Text, std::int32_t& Value) {
    if (!sameTextAscii(Text, AutoColumns)) return false;
    Value = 0;
    return true;
  };
}

void TIndexForm::Setup(TDoc& ADoc, const std::u16string& Instruction, bool AColumnsAllowed) {
  // Filling the controls can raise change events; while this is off, ControlChange ignores them
  // and no preview is made from half-filled controls.
  Active = false;
  Doc = &ADoc;
  ColumnsAllowed = AColumnsAllowed;
  // 1.
  for (std::int32_t i = 0; i < TabLeaderCmbBx->Items->GetCount() && i < 4; ++i)
    TabLeaderCmbBx->Items->PutObject(i, asObject(IndexLeaderItemCodes[i]));
  ColUpDnEdt->WriteEnabled(ColumnsAllowed);
  // 2.
  TLangManager& manager = *GetLangManager();
  if (manager.Languages.GetCount() == 0) manager.LoadLanguages();
  TStrings& items = *LangCmbBx->Items;
  items.Clear();
  RecentCount = 0;
  // Recent languages come first and appear again in the full list below. RecentCount tells the
  // drawing code where the separator goes.
  for (std::int32_t i = 0; i < manager.History.Count && i < LangHistoryLength; ++i) {
    const std::int32_t lang = manager.HistoryItem(i);
    items.AddObject(manager.GetLanguageName(lang), asObject(lang));
    ++RecentCount;
  }
  for (std::int32_t i = 0; i < manager.Languages.GetCount(); ++i)
    items.AddObject(manager.Languages.Get(i), manager.Languages.GetObject(i));
  // 3.
  TIndexOptions options;
  ParseIndexInstruction(Instruction, options);
  IndentedBtn->WriteChecked(!options.RunIn);
  RunInBtn->WriteChecked(options.RunIn != 0);
  AlignNumChkBx->WriteChecked(options.TabPageNumbers != 0);
  // A code outside the table leaves no row selected, and ReadOptions then falls back to code 1.
  std::int32_t leader = -1;
  for (std::int32_t i = 0; i < 4; ++i)
    if (IndexLeaderItemCodes[i] == options.TabLeader) leader = i;
  TabLeaderCmbBx->SetItemIndex(leader);
  ColUpDnEdt->WriteValue(ColumnsAllowed ? options.ColumnCount : 0);
  if (ColUpDnEdt->ReadValue() == 0) ColUpDnEdt->SetText(AutoColumns);
  // The search stops at the first match, so a recent language is selected at the top of the list
  // and not at its second place.
  std::int32_t selected = -1;
  for (std::int32_t i = 0; i < items.GetCount() && selected < 0; ++i)
    if (asLang(items.GetObject(i)) == options.Language) selected = i;
  // A language found in neither part is added at the end, so that the instruction's language is
  // kept when the user changes nothing.
  if (selected < 0) selected = items.AddObject(manager.GetLanguageName(options.Language), asObject(options.Language));
  LangCmbBx->SetItemIndex(selected);
  HChkBx->WriteChecked(options.Headings != 0);
  enableControls();
  // 4.
  WriteActiveControl(PreviewBox);
  // Turned on only now, so that opening the dialog draws the preview once, through the call below.
  Active = true;
  RedrawPreview();
}

// The leader depends on aligned page numbers, and those depend on the indented layout. Disabled
// controls keep their state, and ReadOptions still reads it.
void TIndexForm::enableControls() {
  const bool indented = IndentedBtn->ReadChecked();
  AlignNumChkBx->WriteEnabled(indented);
  TabLeaderCmbBx->WriteEnabled(indented && AlignNumChkBx->ReadChecked());
}

// Missing choices get defaults: leader code 1 without a selected row, language 0 without a
// selected language, and 0 columns, meaning "Auto", when columns are not allowed or the text is
// invalid.
TIndexOptions TIndexForm::ReadOptions() {
  TIndexOptions options;
  options.RunIn = RunInBtn->ReadChecked() ? 1 : 0;
  options.TabPageNumbers = AlignNumChkBx->ReadChecked() ? 1 : 0;
  const std::int32_t leader = TabLeaderCmbBx->GetItemIndex();
  options.TabLeader = leader >= 0 && leader < 4 ? IndexLeaderItemCodes[leader] : 1;
  options.ColumnCount = ColumnsAllowed && ColUpDnEdt->IsValid() ? ColUpDnEdt->ReadValue() : 0;
  const std::int32_t lang = LangCmbBx->GetItemIndex();
  options.Language = lang >= 0 ? asLang(LangCmbBx->Items->GetObject(lang)) : 0;
  options.Headings = HChkBx->ReadChecked() ? 1 : 0;
  return options;
}

std::u16string TIndexForm::Instruction(bool ForPreview) {
  TIndexOptions options = ReadOptions();
  // Only the preview replaces "Auto" by a real count, limited to 4, so a section with 6 columns is
  // previewed with 4. The instruction returned on OK keeps the 0.
  if (ForPreview && ColumnsAllowed && options.ColumnCount == 0 && Doc) {
    const TSection* section = Doc->GetSectionOfPar(Doc->Caret.Par);
    options.ColumnCount = section ? std::clamp<std::int32_t>(section->SectFormat.ColumnCount, 0, 4) : 0;
  }
  std::u16string instruction;
  BuildIndexInstruction(options, ColumnsAllowed, instruction);
  return instruction;
}

void TIndexForm::ControlChange(TObject* Sender) {
  if (!Active) return;
  // Setting the text below can raise another change event; with Active off it neither nests nor
  // draws the preview twice.
  Active = false;
  // 1.
  enableControls();
  // A typed 0 is replaced by "Auto", but a text that already reads "auto" in any letter case is
  // left alone, so it does not change under the user's hands.
  if (Sender == ColUpDnEdt && ColUpDnEdt->IsValid() && ColUpDnEdt->ReadValue() == 0 &&
      !sameTextAscii(ColUpDnEdt->GetText(), AutoColumns))
    ColUpDnEdt->SetText(AutoColumns);
  Active = true;
  // 2.
  RedrawPreview();
}

void TIndexForm::RedrawPreview() {
  // While the columns text is invalid, the last picture stays on screen.
  if (!ColUpDnEdt->IsValid() || !Doc) return;
  // On first use the picture takes the box's width (less a scroll bar) and
  // the height of the sample page.
  if (!Preview) {
    const RECT client = PreviewBox->GetClientRect();
    const std::int32_t width = std::max<std::int32_t>(1, client.right - client.left - GetSystemMetrics(SM_CXVSCROLL));
    PreviewImg->SetBounds(0, 0, width, TwipsToPixels96(PreviewPageHeight));
  }
  // Drawing goes to a separate bitmap, so the shown one is replaced only when the outcome is
  // known.
  auto picture = std::make_unique<TServiceBitmap>();
  bool drawn = false;
  try {
    std::unique_ptr<TDoc> sample = loadSample();
    if (sample) {
      // The active document's styles and page, on a page as wide as the
      // picture less the inset, one sample page high.
      takeStyles(*sample, *Doc);
      TPageParams page{};
      // The page starts from the active document's settings at the caret; the size, orientation
      // and four margins are then overridden.
      Doc->GetCaretPageParams(page);
      // A pixel is 15 twips at 96 dpi, so a picture 420 pixels wide gives (420 - 20) * 15 = 6000
      // twips. The lower limit of 1440 twips is one inch.
      page.PageWidth = std::max<std::int32_t>(1440, (PreviewImg->Width - PreviewPageInset) * 15);
      page.PageHeight = PreviewPageHeight;
      page.Landscape = 0;
      page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = PreviewPageMargin;
      TApplyToRecord all;
      wholeText(*sample, all.Range);
      sample->PerformOperation(okPageParams, {&page, &all});
      // The index at the end, the sample text before it removed.
      const std::int32_t last = sample->GetStoryLastPar(StoryMain);
      SetSelection(*sample, last, 0, last, 0, 0);
      std::u16string instruction = Instruction(true);
      sample->PerformOperation(okIndex, {&instruction});
      TTextPos start{};
      // The caret is the fallback end of the deletion, used when no index field is found below.
      TTextPos end = sample->Caret;
      // The field list is refreshed first so that the search sees the index field just inserted.
      sample->UpdateFieldIndex();
      for (std::int32_t i = 0; i < sample->Fields->Count; ++i) {
        const TField* f = sample->Fields->Get<TField>(i);
        if (f->FieldType == ftIndex) {
          // Deleting stops where the field starts, which leaves the index as the first thing on
          // the page.
          end = f->Range.StartPos;
          break;
        }
      }
      // An index already at the start of the document leaves nothing to delete.
      if (end.Par > 0 || end.Offset > 0) {
        std::uint16_t flags = 0;
        sample->PerformOperation(okDeleteText, {nullptr, &start, &end, &flags});
      }
      // The columns of the active document's section at the caret.
      if (const TSection* section = Doc->GetSectionOfPar(Doc->Caret.Par);
          section && sample->Sections && sample->Sections->Count > 0) {
        const TSection* first = sample->Sections->Get<TSection>(0);
        TFragment range;
        // The section's last paragraph is limited to those that exist, since its length is read
        // next.
        const std::int32_t lastPar = std::min(first->LastPar, sample->GetParCount() - 1);
        MakeFragment(first->FirstPar, 0, lastPar, sample->GetPar(lastPar)->GetLength(), range);
        // Starts from a copy of the sample's own format, so only the column settings change and
        // the page set above is kept.
        TSectFormat format = first->SectFormat;
        format.ColumnCount = section->SectFormat.ColumnCount;
        format.EqualColumns = section->SectFormat.EqualColumns;
        format.ColumnSpacing = section->SectFormat.ColumnSpacing;
        format.Columns = section->SectFormat.Columns;
        format.LineBetween = section->SectFormat.LineBetween;
        sample->PerformOperation(okFormatSections, {&format, &range});
      }
      // Laid out again from the start: the steps of a hidden document leave
      // its earlier pages standing.
      InvalidateAllLines(*sample);
      ResetPages(*sample);
      // The flag is set on the sample alone and stays on just for this rendering.
      sample->PushFlag(mfRenderingPreview);
      drawn = RenderPage(*sample, 0, 100, *picture);
      sample->PopFlag();
      // GDI may batch its calls; flushing makes sure the bitmap is complete before it is used.
      GdiFlush();
    }
  } catch (const std::exception&) {
    // A preview that cannot be made leaves the page empty.
    drawn = false;
  }
  // A failed attempt drops the old picture too, so the box never shows a result of earlier
  // options.
  if (drawn) Preview = std::move(picture);
  else Preview.reset();
  // Counts attempts, including those that gave no picture.
  ++PreviewCount;
  PreviewBox->VertScrollBar->WritePosition(0);
  PreviewImg->Invalidate();
}

void TIndexForm::PaintPreview(TObject*) {
  TCanvas& canvas = *PreviewImg->Canvas;
  const RECT r{0, 0, PreviewImg->Width, PreviewImg->Height};
  const TColorPalette* palette = GetColorManager()->ActivePalette;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(palette ? palette->Entries[scPageBackground].Color : clWindow);
  canvas.FillRect(r);
  // The picture is 20 pixels narrower than the paint box, so an offset of 10 leaves equal strips
  // of background on both sides.
  if (Preview && Preview->DC)
    BitBlt(canvas.Handle, PreviewPageInset / 2, 0, Preview->Width, Preview->Height, Preview->DC, 0, 0, SRCCOPY);
}

void TIndexForm::LangCmbBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& canvas = *LangCmbBx->Canvas;
  const bool selected = (State & odSelected) != 0;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(selected ? clHighlight : clWindow);
  canvas.Font->WriteColor(selected ? clHighlightText : clWindowText);
  // The index can be -1 when nothing is selected; the area is then only cleared.
  if (Index < 0 || Index >= LangCmbBx->Items->GetCount()) {
    canvas.FillRect(Rect);
    return;
  }
  // The line goes under the last recent language, and only in the open list. Without recent
  // languages this compares with -1, which has already been handled above.
  const bool separator = Index == RecentCount - 1 && LangCmbBx->GetDroppedDown();
  GetLangManager()->DrawLanguageItem(asLang(LangCmbBx->Items->GetObject(Index)), &canvas, separator, Rect);
}

void TIndexForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Other dialog buttons are left alone, so the columns text is checked only when the dialog is
  // accepted.
  if (button && button->Kind != dbOK) return;
  if (ColumnsAllowed && !ColUpDnEdt->IsValid()) {
    ColUpDnEdt->ReportInvalid();
    // Zero keeps the dialog open, so the user can correct the number.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowIndexDialog(TDoc& Doc, std::u16string& Instruction, bool ColumnsAllowed) {
  auto* form = CreateForm<TIndexForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Instruction, ColumnsAllowed);
    ok = form->RunModal() == mrOk;
    // Read before the form is freed, because the instruction is built from its controls. After any
    // other answer the caller's text is unchanged.
    if (ok) Instruction = form->Instruction(false);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
