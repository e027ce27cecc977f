// The Font Format dialog (see FntFormat.h).
#include "ui/dialogs/format/FntFormat.h"
#include "ui/dialogs/format/FormatPalManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/containers/Memory.h"
#include "core/containers/StringList.h"
#include "core/graphics/DrawingUtils.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/utils/Locale.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "document/paint/LinePaint.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"
#include "platform/gdi/Gdi.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

// Runs a modal dialog on a copy of one character format record and draws a preview of the result.
// ShowFontFormatDialog creates the form, Setup copies the record in and prepares the lists, ranges
// and colours, and the caller's record is written after OK. In between, ControlChange hands a
// control's change to the form manager, GetDataFromControls reads that control into Format, and
// SetDataToControls refills the controls from Format and redraws the preview. The flag filling
// keeps a refill from being read back as user input. AfterLoad must have bound the controls before
// Setup runs.
const std::int32_t UnderlineKinds[UnderlineKindCount] = {0, 2, 1, 3, 6, 4, 20, 7, 23, 39, 55, 9, 25, 10, 26, 11, 27, 43};

// Setup reads this once into SampleText, so a change made while the dialog is open has no effect
// on its preview.
std::u16string FontPreviewSampleText;

namespace {

// readCheckBox swaps this colour with AutoColor when embossing or engraving is switched on or off.
constexpr std::int32_t White = 0xFFFFFF;
const char* const DefaultFontQuestion = "Do you want the current font settings to become the default font settings?";
const char* const BlankFontNameMessage = "Font name cannot be blank.";

bool isUnset(std::int32_t V) { return V == FormatUnset; }

// Half-points from an edit's tenths of a point, to the nearest half-point.
std::int32_t halfPointsOf(std::int32_t Tenths) { return static_cast<std::int32_t>(std::lround(Tenths * 0.2)); }

// The mask keeps the low three colour bytes and drops whatever the palette holds in the top one.
// Without an active palette the text is black and any other index gives white.
std::int32_t schemeColor(int Index) {
  TColorManager* m = GetColorManager();
  if (m && m->ActivePalette) return m->ActivePalette->Entries[Index].Color & 0xFFFFFF;
  return Index == scAutoText ? 0 : White;
}

// The size list's text of a half-point value, in the general number format.
std::string sizeText(std::int32_t HalfPoints) {
  // The integer division drops the odd half-point, which the next step puts back as a decimal: 24
  // gives "12", and 25 gives "12", the locale's separator and "5".
  std::string s = std::to_string(HalfPoints / 2);
  if (HalfPoints % 2) s += LocaleDecimalSeparator() + "5";
  return s;
}

// No-break spaces count as blanks here too. A text of blanks alone comes out empty, because the
// second loop stops at the first one's position, and the callers use that to choose their
// fallback.
std::u16string trimmed(const std::u16string& S) {
  std::size_t a = 0, b = S.size();
  while (a < b && (S[a] == u' ' || S[a] == u'\t' || S[a] == 0xA0)) ++a;
  while (b > a && (S[b - 1] == u' ' || S[b - 1] == u'\t' || S[b - 1] == 0xA0)) --b;
  return S.substr(a, b - a);
}

// The text of the active document's first selected range, empty without one.
std::u16string selectionSample() {
  TDoc* doc = GetActiveDoc();
  // Without a document or a selection the sample stays empty, and DrawPreview then shows the font
  // name instead.
  if (!doc || !doc->Selection || !HasSelection(*doc)) return {};
  std::u16string text;
  GetFragmentText(*doc, *doc->Selection->GetItem(0), rtSingleLine, text);
  // A long selection shows its start.
  if (text.size() > 64) text.resize(64);
  return text;
}

}  // namespace

// ---- the preview ----------------------------------------------------------------------

void DrawFontPreview(TServiceBitmap& Surface, const TCharFormat& Format, const std::u16string& Text) {
  const std::int32_t w = Surface.Width, h = Surface.Height;
  // A box without an area has nothing to draw, and leaving here also avoids allocating a bitmap of
  // no size.
  if (w <= 0 || h <= 0) return;
  if (!Surface.Bits) Surface.AllocateBits();
  Surface.FillRect(RECT{0, 0, w, h}, schemeColor(scPageBackground));
  std::u16string sample = trimmed(Text);
  if (sample.empty()) sample = u"Preview";
  // Seven underscores and three spaces make exactly ten characters on each side, and the range
  // below relies on that count. Change one and the other must follow.
  std::u16string line = u"_______   " + sample + u"   _______";
  for (char16_t& c : line)
    if (c == u' ') c = 0xA0;

  // The sample is laid out and painted by the document code itself, in a temporary document that
  // lives for this call, so the preview uses the same formatting path as real text.
  TDoc doc(true);
  doc.InitNewDocument();
  TMemory text;
  text.AppendWideString(line);
  InputText(doc, text, ifUnicodeText);
  TPar* par = doc.GetPar(0);
  const std::int32_t length = static_cast<std::int32_t>(line.size());
  TFragment range;
  // For "Preview" the line has 27 characters and the range runs from 10 to 17, so the underscores
  // keep the default format and serve as a comparison.
  range.StartPos = TTextPos{0, 10};
  range.EndPos = TTextPos{0, length - 10};
  TCharFormat shown = Format;
  // The edited language has no part in the preview, so the field is left out of what is applied.
  shown.Language = FormatUnset;
  // "(Any)" is a search condition and not a colour that can be painted, so the sample is shown as
  // if no highlight were chosen.
  if (shown.Highlight == AnyHighlight) shown.Highlight = AutoColor;
  ApplyCharFormat(doc, nullptr, &range, shown, 1);

  TLayoutContext& context = GetDocLayoutContext(doc);
  // One line however long: the width of a 22-inch page.
  LayoutParOfDoc(doc, *par, 31680);
  TLine* first = par->GetLine(0);
  if (first) {
    // The position after the last character is the line's width in layout units, and ZoomValue
    // turns it into the pixels that the centring needs.
    const std::int32_t lineWidth = doc.ZoomValue(first->GetCharX(context, first->CharCount()));
    const std::int32_t lineHeight = std::max<std::int32_t>(1, first->Height);
    std::int32_t y = (h - lineHeight) / 2;
    const std::int32_t ascent = first->RawAscent() / 8;
    // A tall underlined sample would lose its underline at the lower edge if it were centred. It
    // is moved so that the point 1.4 ascents below its top meets the bottom edge, and the top is
    // cropped instead: with a height of 60 and an ascent of 50, 70 exceeds 60 and y becomes -10.
    if (!isUnset(Format.Underline) && Format.Underline != 0 && ascent * 14 / 10 > h) y = h - ascent * 14 / 10;
    TPaintPass pass;
    pass.DC = Surface.DC;
    pass.Bitmap = &Surface;
    TLineBox box;
    box.PixelWidth = w;
    // The flag is set just for the painting and is taken off again on the exception path as well.
    doc.PushFlag(mfRenderingPreview);
    try {
      PaintLine(*first, context, pass, box, (w - lineWidth) / 2, y);
    } catch (...) {
      doc.PopFlag();
      throw;
    }
    doc.PopFlag();
  }
  // GDI may hold drawing calls back in a batch. The flush completes the text on the bitmap before
  // the frame is put over it.
  GdiFlush();
  // The frame.
  Surface.FrameRect(RECT{0, 0, w, h}, static_cast<std::int32_t>(GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF));
}

// ---- the form -------------------------------------------------------------------------

const TClassInfo& TFontFormatForm::StaticClass() {
  // A function-local static is built on the first call, so it does not depend on the order in
  // which source files initialise their globals.
  static const TClassInfo info{"TFontFormatForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// Handlers are registered under text names that are separate from the C++ identifiers, so renaming
// a method does not change the name it is registered by.
TFontFormatForm::TFontFormatForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  auto notify = [this](const char* Name, void (TFontFormatForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("ControlChange", &TFontFormatForm::ControlChange);
  notify("GetDataFromControls", &TFontFormatForm::GetDataFromControls);
  notify("SetDataToControls", &TFontFormatForm::SetDataToControls);
  notify("UndefMenuClick", &TFontFormatForm::UndefMenuClick);
  notify("DefBtnClick", &TFontFormatForm::DefBtnClick);
  notify("CopyBtnClick", &TFontFormatForm::CopyBtnClick);
  notify("PasteBtnClick", &TFontFormatForm::PasteBtnClick);
  notify("PageControlChange", &TFontFormatForm::PageControlChange);
  notify("ListDblClick", &TFontFormatForm::ListDblClick);
  // The drawing handler takes four arguments, so it cannot go through the notify helper, which
  // wraps handlers with a single sender argument.
  RegisterMethod("UStyleCmbBxDrawItem",
                 TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   UStyleCmbBxDrawItem(c, i, r, s);
                 }));
}

void TFontFormatForm::AfterLoad() {
  // The base class goes first, as the lookups below need the form's components to be in place.
  TStdDlgForm::AfterLoad();
  PageCtrl = FindComponentAs<TPageControl>("PageCtrl");
  FontEdt = FindComponentAs<TEdit>("FontEdt");
  FontLstBx = FindComponentAs<TListBox>("FontLstBx");
  FontSizeEdt = FindComponentAs<TValidationEdit>("FontSizeEdt");
  FontSizeLstBx = FindComponentAs<TListBox>("FontSizeLstBx");
  BChkBx = FindComponentAs<TCheckBox>("BChkBx");
  IChkBx = FindComponentAs<TCheckBox>("IChkBx");
  StrikeChkBx = FindComponentAs<TCheckBox>("StrikeChkBx");
  DblStrikeChkBx = FindComponentAs<TCheckBox>("DblStrikeChkBx");
  SmallCapsChkBx = FindComponentAs<TCheckBox>("SmallCapsChkBx");
  AllCapsChkBx = FindComponentAs<TCheckBox>("AllCapsChkBx");
  ShadChkBx = FindComponentAs<TCheckBox>("ShadChkBx");
  OutlChkBx = FindComponentAs<TCheckBox>("OutlChkBx");
  EmbossChkBx = FindComponentAs<TCheckBox>("EmbossChkBx");
  EngraveChkBx = FindComponentAs<TCheckBox>("EngraveChkBx");
  SupChkBx = FindComponentAs<TCheckBox>("SupChkBx");
  SubChkBx = FindComponentAs<TCheckBox>("SubChkBx");
  KernChkBx = FindComponentAs<TCheckBox>("KernChkBx");
  UStyleCmbBx = FindComponentAs<TComboBox>("UStyleCmbBx");
  UColorCmbBx = FindComponentAs<TColorPalComboBox>("UColorCmbBx");
  ColorCmbBx = FindComponentAs<TColorPalComboBox>("ColorCmbBx");
  HiliteCmbBx = FindComponentAs<TColorPalComboBox>("HiliteCmbBx");
  CharScaleUpDnEdt = FindComponentAs<TUpDownEdit>("CharScaleUpDnEdt");
  IntervalTypeCmbBx = FindComponentAs<TComboBox>("IntervalTypeCmbBx");
  IntervalValUpDnEdt = FindComponentAs<TUpDownEdit>("IntervalValUpDnEdt");
  LocatTypeCmbBx = FindComponentAs<TComboBox>("LocatTypeCmbBx");
  LocatValUpDnEdt = FindComponentAs<TUpDownEdit>("LocatValUpDnEdt");
  KernEdt = FindComponentAs<TValidationEdit>("KernEdt");
  PreviewBox = FindComponentAs<TPaintBox>("PreviewBox");
  DefBtn = FindComponentAs<TButton>("DefBtn");
  CopyBtn = FindComponentAs<TButton>("CopyBtn");
  PasteBtn = FindComponentAs<TButton>("PasteBtn");
  FormManager = FindComponentAs<TDlgFormManager>("FormManager");
  UndefPopup = FindComponentAs<TPopupMenu>("UndefPopup");
  // Several of the pointers are used from here on without a null test, so the form has to contain
  // these controls under exactly these names and types.
  PreviewBox->OnPaint = [this](TObject* s) { PreviewBoxPaint(s); };
  // Up, Down, Page Up and Page Down typed in the name and size edits move their lists.
  FontEdt->WriteAttachedList(FontLstBx);
  FontSizeEdt->WriteAttachedList(FontSizeLstBx);
  // The number edits report a change once their value is read.
  for (TValidationEdit* e : {FontSizeEdt, static_cast<TValidationEdit*>(CharScaleUpDnEdt),
                             static_cast<TValidationEdit*>(IntervalValUpDnEdt),
                             static_cast<TValidationEdit*>(LocatValUpDnEdt), KernEdt})
    e->OnValueChanged = [this](TObject* s) { ControlChange(s); };
}

void TFontFormatForm::fillSizeList() {
  TStrings& items = *FontSizeLstBx->Items;
  items.BeginUpdate();
  items.Clear();
  // The leading :: is needed. Inside the class, plain Options means the dialog's option bits and
  // hides the program's settings.
  const std::vector<std::int32_t>& sizes = ::Options.General.FontSizes;
  auto add = [&](std::int32_t HalfPoints) {
    // The object slot carries the size in half-points as a plain integer, not a pointer. It must
    // never be dereferenced or freed, and reading it back avoids parsing the localised text.
    items.AddObject(sizeText(HalfPoints), reinterpret_cast<TObject*>(static_cast<std::intptr_t>(HalfPoints)));
  };
  if (sizes.empty())
    for (std::int32_t s : DefaultFontSizes) add(s);
  else
    for (std::int32_t s : sizes) add(s);
  items.EndUpdate();
}

void TFontFormatForm::setupColorBoxes() {
  // An entry's value and its swatch are separate: "Auto" stands for AutoColorMarker but is painted
  // in the colour that the active palette gives automatic text.
  auto special = [](TColorPalComboBox* Box, int I, std::uint32_t Color, std::uint32_t Swatch, const char* Caption) {
    PalSpecialItem& item = Box->Pal->SpecialItems[I];
    item.Color = Color;
    item.SwatchColor = Swatch;
    item.Caption = Caption;
  };
  const auto text = static_cast<std::uint32_t>(schemeColor(scAutoText));
  const auto window = static_cast<std::uint32_t>(schemeColor(scPageBackground));
  special(ColorCmbBx, 0, AutoColorMarker, text, "Auto");
  special(UColorCmbBx, 0, AutoColorMarker, text, "Auto");
  special(HiliteCmbBx, 0, AutoColorMarker, window, "(None)");
  ColorCmbBx->Pal->ShowSpecial1 = UColorCmbBx->Pal->ShowSpecial1 = HiliteCmbBx->Pal->ShowSpecial1 = 1;
  // The second special entry exists for search formats alone, where a highlight of any colour can
  // be asked for. It has no colour of its own, hence the marker for no swatch.
  if (Options & ffoSearch) {
    special(HiliteCmbBx, 1, static_cast<std::uint32_t>(AnyHighlight), NoSwatchMarker, "(Any)");
    HiliteCmbBx->Pal->ShowSpecial2 = 1;
  }
  // The box is disabled rather than hidden, and the record's highlight is still shown in it.
  HiliteCmbBx->WriteEnabled(!(Options & ffoNoHighlight));
  ColorCmbBx->Pal->CommandId = 705;
  HiliteCmbBx->Pal->CommandId = 704;
}

// The order matters: the record and options come first, because the colour boxes and gray states
// depend on them, and the lists are filled before SetDataToControls looks up the current values in
// them.
void TFontFormatForm::Setup(const TCharFormat& AFormat, std::int32_t AOptions) {
  // Nothing is read back while the controls are prepared.
  filling = true;
  Format = AFormat;
  Options = AOptions;
  // The sample stays for the whole run: the selection cannot change meanwhile.
  SampleText = trimmed(FontPreviewSampleText);
  // The caller's text has priority over the selection. If both are blank, SampleText stays empty
  // and the preview follows the font name as it changes.
  if (SampleText.empty()) SampleText = trimmed(selectionSample());
  TFontManager& fonts = *GetFontManager();
  // The record holds a font index, while the edit works with a name that may not be registered
  // yet, so the face name is kept beside it. An unset or unknown font leaves the name empty.
  FontName.clear();
  if (!isUnset(Format.Font))
    if (const TRegFont* f = fonts.GetFont(Format.Font)) GetRegFontFaceName(f, FontName);
  fonts.FillFontNameList(*FontLstBx->Items);
  fillSizeList();
  // Sizes are edited in tenths of a point, so 10 to 10000 means 1 to 1000 points. The kerning edit
  // uses the same unit and range.
  FontSizeEdt->Min = 10;
  FontSizeEdt->Max = 10000;
  CharScaleUpDnEdt->Min = 1;
  CharScaleUpDnEdt->Max = 600;
  // Spacing is edited in hundredths of a point and may be negative for compressed text, so the
  // range is 1000 points either way.
  IntervalValUpDnEdt->Min = -100000;
  IntervalValUpDnEdt->Max = 100000;
  LocatValUpDnEdt->Min = -1000;
  LocatValUpDnEdt->Max = 1000;
  KernEdt->Min = 10;
  KernEdt->Max = 10000;
  setupColorBoxes();
  UStyleCmbBx->Items->BeginUpdate();
  UStyleCmbBx->Items->Clear();
  // The item texts are just the kind numbers, as UStyleCmbBxDrawItem paints the samples. What
  // counts is the order: an item's index is also its index in UnderlineKinds.
  for (std::int32_t kind : UnderlineKinds) UStyleCmbBx->Items->Add(std::to_string(kind));
  UStyleCmbBx->Items->EndUpdate();
  // readKind and SetDataToControls rely on this order: index 0 is zero, 1 a positive value and 2 a
  // negative one.
  for (auto [box, texts] : {std::pair{IntervalTypeCmbBx, "Normal\nExpanded\nCompressed"},
                            std::pair{LocatTypeCmbBx, "Normal\nUpper\nLower"}})
    box->Items->SetTextStr(texts);
  // The gray state is offered where the caller accepts undefined values, and also for a field that
  // arrives unset, so that a box for mixed text can show that. Superscript and subscript both look
  // at cfScript because they share this field.
  const bool undefined = (Options & ffoUndefined) != 0;
  const std::pair<TCheckBox*, std::int32_t> boxes[] = {
      {BChkBx, cfBold},         {IChkBx, cfItalic},          {StrikeChkBx, cfStrike}, {DblStrikeChkBx, cfDoubleStrike},
      {SmallCapsChkBx, cfSmallCaps}, {AllCapsChkBx, cfAllCaps}, {ShadChkBx, cfShadow}, {OutlChkBx, cfOutline},
      {EmbossChkBx, cfEmboss},  {EngraveChkBx, cfEngrave},   {SupChkBx, cfScript},    {SubChkBx, cfScript},
      {KernChkBx, cfKerning}};
  for (auto [box, field] : boxes) box->AllowGrayed = undefined || isUnset(Format.Field(field));
  // The pop-up only where undefined values may be entered.
  if (undefined)
    for (TControl* c : std::initializer_list<TControl*>{
             FontEdt, FontLstBx, FontSizeEdt, FontSizeLstBx, UStyleCmbBx, UColorCmbBx, ColorCmbBx, HiliteCmbBx,
             CharScaleUpDnEdt, IntervalTypeCmbBx, IntervalValUpDnEdt, LocatTypeCmbBx, LocatValUpDnEdt, KernEdt})
      c->WritePopupMenu(UndefPopup);
  // Half-points times five are tenths of a point, so a size of 24 gives 120, or 12 points. Without
  // a size the value is 10 points.
  KernEdt->WriteValue(isUnset(Format.Size) ? 100 : std::clamp(Format.Size * 5, 10, 10000));
  // The edits registered here are the ones that CheckFields validates and PasteBtnClick empties
  // through FormManager->Edits. A new number edit has to be added here too.
  for (TValidationEdit* e : {FontSizeEdt, static_cast<TValidationEdit*>(CharScaleUpDnEdt),
                             static_cast<TValidationEdit*>(IntervalValUpDnEdt),
                             static_cast<TValidationEdit*>(LocatValUpDnEdt), KernEdt})
    FormManager->AddEdit(e);
  filling = false;
  SetDataToControls(nullptr);
}

void TFontFormatForm::ControlChange(TObject* Sender) {
  // Writing to a control can raise the same event as typing in it. Without this test a refill
  // would be read back into the record and start another refill.
  if (filling || !FormManager) return;
  FormManager->ControlChanged(Sender);
}

// ---- control to record ----------------------------------------------------------------

void TFontFormatForm::readCheckBox(TCheckBox* Box) {
  const bool undefined = (Options & ffoUndefined) != 0;
  const TCheckBoxState state = Box->ReadState();
  const std::int32_t value = state == cbGrayed ? FormatUnset : state == cbChecked ? 1 : 0;
  TCharFormat& f = Format;
  // One field holds both positions: 1 for superscript, 2 for subscript and 0 for neither. Ticking
  // one box therefore replaces the other, whose tick goes away at the next refill.
  if (Box == SupChkBx || Box == SubChkBx) {
    f.Script = state == cbGrayed ? FormatUnset : state == cbChecked ? (Box == SupChkBx ? 1 : 2) : 0;
    return;
  }
  if (Box == KernChkBx) {
    // Kerning is stored as a size in half-points, with 0 for off. Ticking the box starts from the
    // text's own size, or from 20, which is 10 points, if the size is unset.
    f.Kerning = state == cbGrayed ? FormatUnset : state == cbChecked ? (isUnset(f.Size) ? 20 : f.Size) : 0;
    // Text in the kerning edit that could not be read would otherwise keep the edit out of the
    // refill, and the new value would not appear.
    if (state == cbChecked) FormManager->RemoveFromSkipList(KernEdt);
    return;
  }
  static constexpr std::pair<int, int> pairs[] = {{cfStrike, cfDoubleStrike}, {cfSmallCaps, cfAllCaps}};
  const std::pair<TCheckBox*, int> fields[] = {{BChkBx, cfBold},           {IChkBx, cfItalic},
                                               {StrikeChkBx, cfStrike},    {DblStrikeChkBx, cfDoubleStrike},
                                               {SmallCapsChkBx, cfSmallCaps}, {AllCapsChkBx, cfAllCaps},
                                               {ShadChkBx, cfShadow},      {OutlChkBx, cfOutline},
                                               {EmbossChkBx, cfEmboss},    {EngraveChkBx, cfEngrave}};
  int field = -1;
  for (auto [b, fl] : fields)
    if (b == Box) field = fl;
  // A check box that is not in the table changes nothing in the record.
  if (field < 0) return;
  f.Field(field) = value;
  for (auto [a, b] : pairs) {
    // A field belongs to at most one pair, so the body runs once or not at all.
    if (field != a && field != b) continue;
    const int other = field == a ? b : a;
    if (field == cfStrike || field == cfDoubleStrike) {
      // The two strike-throughs exclude each other.
      if (value == 1) f.Field(other) = 0;
    } else if (value == 1) {
      // Small capitals and all capitals cannot both be on. Ticking one while the other is 1 leaves
      // the pair at 1 and 0.
      f.Field(other) = 0;
    } else if (undefined) {
      f.Field(other) = value;  // unchecked: both off; grayed: both undefined
    }
  }
  // An undefined value says nothing about the other effects, so their couplings are skipped. Only
  // the white that goes with embossing and engraving is turned back to automatic.
  if (isUnset(value)) {
    if (field == cfEmboss || field == cfEngrave)
      if (f.Color == White) f.Color = AutoColor;
    return;
  }
  if (field == cfShadow || field == cfOutline) {
    // Shadow and outline may be combined with each other but not with embossing or engraving, so
    // both of those are cleared, whether the box was ticked or unticked.
    f.Emboss = f.Engrave = 0;
    if (value == 1 && f.Color == White) f.Color = AutoColor;
  } else if (field == cfEmboss || field == cfEngrave) {
    f.Shadow = f.Outline = 0;
    // Embossing and engraving also exclude each other, so at most one of the two is on after this.
    f.Field(field == cfEmboss ? cfEngrave : cfEmboss) = 0;
    // Raised or sunken text takes white in place of the automatic colour and gives it back when
    // the effect is removed: automatic, white, automatic. A colour other than these two is left
    // alone.
    if (value == 1 && f.Color == AutoColor) f.Color = White;
    else if (value != 1 && f.Color == White) f.Color = AutoColor;
  }
}

void TFontFormatForm::readNumberEdit(TValidationEdit* Edit) {
  const bool empty = Edit->GetText().empty();
  // An empty edit means undefined where that is allowed. Elsewhere it is ignored and the record
  // keeps its last value, so deleting the digits to type new ones does no harm.
  if (empty) {
    if (!(Options & ffoUndefined)) return;
  } else if (!FormManager->IsEditValid(Edit) || !Edit->IsValid()) {
    return;
  }
  // Text that is incomplete or out of range has returned above, so the record takes over valid
  // numbers only.
  const std::int32_t v = Edit->ReadValue();
  TCharFormat& f = Format;
  // Each edit has its own unit. A size of 125 tenths becomes 25 half-points, and a spacing of 100
  // hundredths of a point becomes 20 twentieths, while scale and raise are stored as typed.
  if (Edit == FontSizeEdt) f.Size = empty ? FormatUnset : halfPointsOf(v);
  else if (Edit == CharScaleUpDnEdt) f.Scale = empty ? FormatUnset : v;
  else if (Edit == IntervalValUpDnEdt) f.Spacing = empty ? FormatUnset : MulDiv(v, 20, 100);
  else if (Edit == LocatValUpDnEdt) f.Raise = empty ? FormatUnset : v;
  else if (Edit == KernEdt) f.Kerning = empty ? FormatUnset : halfPointsOf(v);
}

void TFontFormatForm::readKind(TComboBox* Box, std::int32_t Field, std::int32_t DefaultMagnitude) {
  std::int32_t& value = Format.Field(Field);
  // The amount is taken before the switch overwrites value, which refers straight into the record.
  // Going from Expanded at 30 to Compressed thus gives -30, and starting from zero or unset uses
  // the default.
  const std::int32_t magnitude = isUnset(value) || value == 0 ? DefaultMagnitude : std::abs(value);
  switch (Box->GetItemIndex()) {
    case 0: value = 0; break;
    case 1: value = magnitude; break;
    case 2: value = -magnitude; break;
    default:
      // No choice in the box means undefined, but it is stored just where the caller accepts that.
      // Otherwise the old value stays.
      if (Options & ffoUndefined) value = FormatUnset;
      break;
  }
  // The value edit is rewritten from the new value.
  FormManager->RemoveFromSkipList(Field == cfSpacing ? IntervalValUpDnEdt : LocatValUpDnEdt);
}

void TFontFormatForm::GetDataFromControls(TObject* Sender) {
  // Edits with unreadable text are noted first, so that the refill that follows does not overwrite
  // what the user is still typing.
  FormManager->CollectInvalidEdits();
  const bool undefined = (Options & ffoUndefined) != 0;
  TFontManager& fonts = *GetFontManager();
  if (Sender == FontEdt) {
    // A typed name is only remembered here. It may be half finished, so the font index is settled
    // later by CheckFields, and until then the preview keeps the previous font.
    FontName = FontEdt->GetText();
    const std::int32_t match = FindBestPrefixMatch(*FontLstBx->Items, FontName, FontLstBx->Sorted);
    // The list follows the typing without taking the name from it.
    filling = true;
    FontLstBx->WriteItemIndex(FontName.empty() ? -1 : match);
    filling = false;
    if (undefined && FontName.empty()) Format.Font = FormatUnset;
  } else if (Sender == FontLstBx) {
    const std::int32_t i = FontLstBx->ReadItemIndex();
    // A list without a selected row has nothing to read, and the record stays as it is.
    if (i < 0) return;
    FontName = FontLstBx->Items->Get(i);
    if (isUnset(Format.Font)) {
      // With no current font there is no character set to carry over, so a registered font of that
      // name is taken first, and one is added with character set 0 if none exists.
      Format.Font = fonts.IndexOfFont(FontName);
      if (Format.Font < 0) Format.Font = fonts.FindOrAddFont(FontName, 0, false);
    } else {
      const TRegFont* current = fonts.GetFont(Format.Font);
      // Changing the font keeps the character set of the present one, so that the text is still
      // read in the same set.
      Format.Font = fonts.FindOrAddFont(FontName, current ? current->Charset : 0, false);
    }
  } else if (Sender == FontSizeLstBx) {
    const std::int32_t i = FontSizeLstBx->ReadItemIndex();
    if (i < 0) return;
    // This is the integer that fillSizeList stored, already in half-points, so no conversion is
    // needed.
    Format.Size = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(FontSizeLstBx->Items->GetObject(i)));
    // A size picked from the list replaces even invalid text in the size edit, which the refill
    // would otherwise pass over.
    FormManager->RemoveFromSkipList(FontSizeEdt);
  } else if (Sender == ColorCmbBx) {
    // The value is stored as the box gives it, markers such as "Auto" included. The same goes for
    // the highlight and the underline colour.
    Format.Color = static_cast<std::int32_t>(ColorCmbBx->ReadCurrentColor());
  } else if (Sender == HiliteCmbBx) {
    Format.Highlight = static_cast<std::int32_t>(HiliteCmbBx->ReadCurrentColor());
  } else if (Sender == UColorCmbBx) {
    Format.UnderlineColor = static_cast<std::int32_t>(UColorCmbBx->ReadCurrentColor());
  } else if (Sender == UStyleCmbBx) {
    const std::int32_t i = UStyleCmbBx->GetItemIndex();
    if (i >= 0 && i < UnderlineKindCount) Format.Underline = UnderlineKinds[i];
    else if (undefined) Format.Underline = FormatUnset;
  } else if (Sender == IntervalTypeCmbBx) {
    // The default amount of 20 twentieths appears in the spacing edit as 100, which is one point.
    readKind(IntervalTypeCmbBx, cfSpacing, 20);
  } else if (Sender == LocatTypeCmbBx) {
    readKind(LocatTypeCmbBx, cfRaise, 3);
  } else if (auto* box = dynamic_cast<TCheckBox*>(Sender)) {
    readCheckBox(box);
  } else if (auto* edit = dynamic_cast<TValidationEdit*>(Sender)) {
    // TUpDownEdit derives from TValidationEdit, so this branch also receives the scale, spacing
    // and position edits. The combo boxes and lists have been handled by then.
    readNumberEdit(edit);
  }
}

// ---- record to controls ---------------------------------------------------------------

void TFontFormatForm::SetDataToControls(TObject*) {
  // The manager's state is saved because this method is called both by the manager and directly
  // from the buttons and Setup.
  const bool wasActive = FormManager->Active;
  FormManager->Active = false;
  filling = true;
  // The destructor puts both flags back on every way out, exceptions included. Left set, filling
  // would make the dialog ignore all further input.
  struct TDone {
    TFontFormatForm* F;
    bool Active;
    ~TDone() {
      F->filling = false;
      F->FormManager->Active = Active;
    }
  } done{this, wasActive};
  const TCharFormat& f = Format;
  // Controls that the manager holds as invalid are left out of the refill, so their text survives
  // until it is corrected or the skip list is cleared.
  auto may = [&](TControl* C) { return FormManager->IsEditValid(C); };

  // The text is written only if it differs, as setting it again during typing would disturb the
  // caret.
  if (may(FontEdt) && FontEdt->GetText() != FontName) FontEdt->SetText(FontName);
  // While a name is being typed the list keeps the row found by prefix. An exact search for an
  // unfinished name would find nothing and drop that selection.
  if (FormManager->ChangingControl != FontEdt && may(FontLstBx))
    FontLstBx->WriteItemIndex(FontName.empty() ? -1 : FontLstBx->Items->IndexOf(FontName));

  auto number = [&](TValidationEdit* Edit, bool Empty, std::int32_t Value) {
    if (!may(Edit)) return;
    // Undefined values, and zero where the caller says so, are shown as an empty edit. Other
    // values are brought into the edit's range for display, and the record itself is not changed.
    if (Empty) Edit->WriteEmpty(true);
    else Edit->WriteValue(std::clamp(Value, Edit->Min, Edit->Max));
  };
  // Half-points become tenths of a point: 25 is written as 125 and stands for 12.5 points.
  number(FontSizeEdt, isUnset(f.Size), isUnset(f.Size) ? 0 : f.Size * 5);
  if (may(FontSizeLstBx)) {
    // A size that is not in the list leaves no row selected. If the list holds a size twice, the
    // last one is chosen.
    std::int32_t index = -1;
    if (!isUnset(f.Size))
      for (std::int32_t i = 0; i < FontSizeLstBx->Items->GetCount(); ++i)
        if (reinterpret_cast<std::intptr_t>(FontSizeLstBx->Items->GetObject(i)) == f.Size) index = i;
    FontSizeLstBx->WriteItemIndex(index);
  }

  auto color = [&](TColorPalComboBox* Box, std::int32_t Value) {
    if (may(Box)) Box->WriteCurrentColor(static_cast<std::uint32_t>(Value));
  };
  color(ColorCmbBx, f.Color);
  color(HiliteCmbBx, f.Highlight);
  color(UColorCmbBx, f.UnderlineColor);
  // The underline colour's "Auto" shows the font colour.
  const std::int32_t fontColor = isUnset(f.Color) || f.Color == AutoColor ? schemeColor(scAutoText) : f.Color;
  UColorCmbBx->Pal->SpecialItems[0].SwatchColor = static_cast<std::uint32_t>(fontColor & 0xFFFFFF);
  // With the underline off its colour has no use and the box is disabled. An unset underline
  // differs from 0, so the box stays available for it.
  UColorCmbBx->WriteEnabled(f.Underline != 0 || (Options & ffoUndefined));
  // The swatch was changed in the palette item, not through the box, so the box has to be told to
  // repaint.
  UColorCmbBx->Invalidate();
  if (may(UStyleCmbBx)) {
    // A kind that is not in the table, unset included, is shown as no choice.
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < UnderlineKindCount; ++i)
      if (UnderlineKinds[i] == f.Underline) index = i;
    UStyleCmbBx->SetItemIndex(index);
  }

  auto check = [&](TCheckBox* Box, std::int32_t Value, std::int32_t On) {
    if (!may(Box)) return;
    // The On value lets two boxes share one field: a Script of 2 leaves superscript unticked and
    // ticks subscript.
    Box->WriteState(isUnset(Value) ? cbGrayed : Value == On ? cbChecked : cbUnchecked);
  };
  check(BChkBx, f.Bold, 1);
  check(IChkBx, f.Italic, 1);
  check(StrikeChkBx, f.Strike, 1);
  check(DblStrikeChkBx, f.DoubleStrike, 1);
  check(SmallCapsChkBx, f.SmallCaps, 1);
  check(AllCapsChkBx, f.AllCaps, 1);
  check(ShadChkBx, f.Shadow, 1);
  check(OutlChkBx, f.Outline, 1);
  check(EmbossChkBx, f.Emboss, 1);
  check(EngraveChkBx, f.Engrave, 1);
  check(SupChkBx, f.Script, 1);
  check(SubChkBx, f.Script, 2);
  // Any kerning size other than 0 counts as on, so this box cannot use the comparison with a fixed
  // value.
  if (may(KernChkBx)) KernChkBx->WriteState(isUnset(f.Kerning) ? cbGrayed : f.Kerning ? cbChecked : cbUnchecked);

  number(CharScaleUpDnEdt, isUnset(f.Scale), f.Scale);
  auto kind = [&](TComboBox* Box, std::int32_t Value) {
    // The sign picks the entry: 20 gives index 1, -20 gives 2 and 0 gives 0, while unset leaves
    // the box without a choice.
    if (may(Box)) Box->SetItemIndex(isUnset(Value) ? -1 : Value > 0 ? 1 : Value < 0 ? 2 : 0);
  };
  kind(IntervalTypeCmbBx, f.Spacing);
  // Twentieths of a point go back to hundredths, in steps of ten: 20 gives 10 times 10, so 100.
  // Normal spacing shows an empty edit rather than a zero.
  number(IntervalValUpDnEdt, isUnset(f.Spacing) || f.Spacing == 0, isUnset(f.Spacing) ? 0 : MulDiv(f.Spacing, 100, 200) * 10);
  kind(LocatTypeCmbBx, f.Raise);
  number(LocatValUpDnEdt, isUnset(f.Raise) || f.Raise == 0, f.Raise);
  number(KernEdt, isUnset(f.Kerning) || f.Kerning == 0, isUnset(f.Kerning) ? 0 : f.Kerning * 5);

  PasteBtn->WriteEnabled(FontFormatWasCopied());
  // The preview is drawn last and from the record, so it also shows the fields whose edits were
  // left alone.
  DrawPreview();
}

void TFontFormatForm::DrawPreview() {
  if (!PreviewBox || PreviewBox->Width <= 0 || PreviewBox->Height <= 0) return;
  // The bitmap is allocated again only when the box has changed its size, as this runs after each
  // refill.
  if (Preview.Width != PreviewBox->Width || Preview.Height != PreviewBox->Height || !Preview.Bits) {
    Preview.Width = PreviewBox->Width;
    Preview.Height = PreviewBox->Height;
    Preview.AllocateBits();
  }
  std::u16string text = SampleText;
  // FontName is held as UTF-8 and the preview takes UTF-16. If the name is empty as well,
  // DrawFontPreview falls back to its own word.
  if (text.empty()) Utf8ToWide(FontName, text);
  DrawFontPreview(Preview, Format, text);
  PreviewBox->Invalidate();
}

void TFontFormatForm::PreviewBoxPaint(TObject*) {
  // The box may be asked to paint before the first preview exists, and then there is nothing to
  // copy.
  if (!Preview.DC) return;
  TCanvas* canvas = PreviewBox->Canvas.get();
  BitBlt(canvas->DeviceContext(), 0, 0, Preview.Width, Preview.Height, Preview.DC, 0, 0, SRCCOPY);
}

void TFontFormatForm::UStyleCmbBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas* c = UStyleCmbBx->Canvas.get();
  c->Brush->WriteColor((State & odSelected) ? clHighlight : clWindow);
  c->FillRect(Rect);
  // Windows can ask an owner-drawn combo box to draw with index -1 when nothing is chosen. The
  // background is already filled by then, which is all such a state needs.
  if (Index < 0 || Index >= UnderlineKindCount) return;
  c->Pen->WriteColor((State & odSelected) ? clHighlightText : clWindowText);
  c->Brush->WriteColor((State & odSelected) ? clHighlightText : clWindowText);
  RECT sample{Rect.left + 4, Rect.top, Rect.right - 4, Rect.bottom};
  if (UnderlineKinds[Index] == 0) {
    c->Font->WriteColor((State & odSelected) ? clHighlightText : clWindowText);
    // The brush has just been set to the text colour. Left solid, it could fill the background of
    // the words in that same colour and hide them.
    c->Brush->WriteStyle(bsClear);
    const SIZE t = c->MeasureText("(none)");
    c->TextOut(sample.left, Rect.top + (Rect.bottom - Rect.top - t.cy) / 2, "(none)");
    return;
  }
  DrawUnderlineSample(c, sample, UnderlineKinds[Index], true);
}

// ---- commands of the form -------------------------------------------------------------

void TFontFormatForm::SetUndefined(TControl* C) {
  // Where the caller does not accept undefined values, or the menu has no target control, the
  // record must stay as it is.
  if (!(Options & ffoUndefined) || !C) return;
  TCharFormat& f = Format;
  if (C == FontEdt || C == FontLstBx) {
    f.Font = FormatUnset;
    FontName.clear();
  } else if (C == FontSizeEdt || C == FontSizeLstBx) {
    f.Size = FormatUnset;
  } else if (C == UStyleCmbBx) {
    f.Underline = FormatUnset;
  } else if (C == UColorCmbBx) {
    f.UnderlineColor = FormatUnset;
  } else if (C == ColorCmbBx) {
    f.Color = FormatUnset;
  } else if (C == HiliteCmbBx) {
    f.Highlight = FormatUnset;
  } else if (C == CharScaleUpDnEdt) {
    f.Scale = FormatUnset;
  } else if (C == IntervalTypeCmbBx || C == IntervalValUpDnEdt) {
    // The type box and the value edit show two sides of one field, so either of them clears both.
    // The same holds for the vertical position.
    f.Spacing = FormatUnset;
  } else if (C == LocatTypeCmbBx || C == LocatValUpDnEdt) {
    f.Raise = FormatUnset;
  } else if (C == KernEdt) {
    f.Kerning = FormatUnset;
  } else {
    return;
  }
  // With the skip list empty the refill reaches all controls, so invalid text in any edit is
  // replaced by the record's value.
  FormManager->SkipList.clear();
  SetDataToControls(nullptr);
}

// PopupComponent is the control the menu was opened on, which lets one menu serve all the boxes
// and edits.
void TFontFormatForm::UndefMenuClick(TObject*) { SetUndefined(UndefPopup ? UndefPopup->PopupComponent : nullptr); }

bool TFontFormatForm::CheckFields() {
  TFontManager& fonts = *GetFontManager();
  if (FontName.empty()) {
    // An empty name is accepted as long as the font is unset, since both then say that no font is
    // specified. With a font in the record it is an error.
    if (!isUnset(Format.Font)) {
      if (fonts.ShowInformation) fonts.ShowInformation(BlankFontNameMessage);
      if (FontEdt->CanFocus()) FontEdt->SetFocus();
      return false;
    }
  } else {
    // The check works on a copy, so a refused name leaves the record's font index untouched.
    std::int32_t font = Format.Font;
    if (!fonts.CheckFontName(font, FontName)) {
      if (FontEdt->CanFocus()) FontEdt->SetFocus();
      return false;
    }
    Format.Font = font;
  }
  // Empty edits pass, as they stand for undefined or for the value already in the record. The
  // first invalid one is reported and ends the check.
  for (TValidationEdit* e : FormManager->Edits)
    if (!e->GetText().empty() && !e->IsValid()) {
      e->ReportInvalid();
      return false;
    }
  return true;
}

void TFontFormatForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Cancel goes straight to the base class, so wrong input cannot keep the user from leaving the
  // dialog.
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  // The base class sets the result first and a failed check takes it back to 0, which keeps the
  // modal dialog open. In the reverse order the base call would overwrite that 0.
  TStdDlgForm::DlgButtonClick(Sender);
  if (!CheckFields()) ModalResult = 0;
}

// The sender is a list and not a TDlgButton, so the cancel test does not apply and the fields are
// checked as for OK.
void TFontFormatForm::ListDblClick(TObject* Sender) { DlgButtonClick(Sender); }

void TFontFormatForm::DefBtnClick(TObject*) {
  if (!CheckFields()) return;
  FormManager->SkipList.clear();
  // CheckFields may have settled a typed font name, so the controls and the preview are brought up
  // to date before the question appears.
  SetDataToControls(nullptr);
  TCharFormat applied = Format;
  // The template keeps its own language, because an unset field is not applied.
  applied.Language = FormatUnset;
  ChangeDefaultTemplate(DefaultFontQuestion, [&](TDoc& Template) {
    TFragment whole;
    whole.StartPos = TTextPos{0, 0};
    const std::int32_t last = Template.GetParCount() - 1;
    // The end lies after the last character of the last paragraph, so together with the start at
    // 0, 0 the range covers the whole template text.
    whole.EndPos = TTextPos{last, Template.GetPar(last)->GetLength()};
    ApplyCharFormat(Template, nullptr, &whole, applied, 0);
  });
}

void TFontFormatForm::CopyBtnClick(TObject*) {
  if (!CheckFields()) return;
  // The copied format goes into the Format Brush's record, the same place PasteBtnClick reads
  // from.
  SetBrushCharFormat(Format);
  // This has to come before the refill below, which enables the Paste button according to this
  // flag.
  SetFontFormatCopied(true);
  FormManager->SkipList.clear();
  SetDataToControls(nullptr);
  // The palette marks the item equal to the copied formats.
  MarkFormatPaletteRepaint();
  InvalidateInterface();
}

void TFontFormatForm::PasteBtnClick(TObject*) {
  if (!FontFormatWasCopied()) return;
  // The whole record is replaced, including the fields that are unset in the copied one.
  Format = GetBrushCharFormat();
  // The copied record brings only a font index, so the name must be looked up again. Otherwise
  // CheckFields would turn the old name back into the font.
  FontName.clear();
  if (!isUnset(Format.Font))
    if (const TRegFont* f = GetFontManager()->GetFont(Format.Font)) GetRegFontFaceName(f, FontName);
  // Every control, invalid edits included.
  FormManager->SkipList.clear();
  for (TValidationEdit* e : FormManager->Edits) e->WriteEmpty(true);
  SetDataToControls(nullptr);
}

void TFontFormatForm::PageControlChange(TObject*) {
  // The preview stays under the pages; the help topic follows the page.
  if (PageCtrl && PreviewBox) PreviewBox->Invalidate();
}

bool ShowFontFormatDialog(TCharFormat& Format, std::int32_t Options, std::int32_t HelpContext) {
  auto* form = CreateForm<TFontFormatForm>(nullptr);
  bool ok = false;
  try {
    form->SetHelpId(HelpContext);
    form->Setup(Format, Options);
    // The caller's record is touched only if the dialog ends with 1, so Cancel leaves it
    // unchanged.
    ok = form->RunModal() == 1;
    if (ok) {
      Format = form->Format;
      // The dialog has no control for the language, so it is returned as unset and a caller
      // applying the record does not change the language of the text.
      Format.Language = FormatUnset;
    }
  } catch (...) {
    // The form has no owner that would free it, so it is released here as well before the
    // exception goes on.
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
