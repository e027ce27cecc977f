// The "Envelopes" dialog.
#include "printing/EnvelopeForm.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "operations/Envelope.h"
#include "operations/Hyperlinks.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "printing/EditAddrBook.h"
#include "printing/ManageAddrBooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/PreviewWindows.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/model/ModeFlags.h"
#include "document/paint/DocPaint.h"

namespace {

// Compared with a style's BuiltInId, not with its index in a document's style table, which
// IndexOfBuiltIn has to look up.
constexpr std::int32_t EnvelopeAddressStyle = 36, EnvelopeReturnStyle = 37;
constexpr TCommandId CmdNewDocument = 100;

// A reference into the global options, so an assignment through env() changes the settings at
// once, without waiting for Print or Add.
TEnvelopeOptions& env() { return Options.Internal.Envelopes; }
std::uint8_t unit() { return Options.General.Measurements; }

// The envelope styles in the paragraphs of the selection, or, without one,
// on the lines of the caret's page.
bool envelopesSelected(TDoc& Doc) {
  if (!HasSelection(Doc)) {
    // LocatePos works on a copy, and Page is read from that copy, so the document's own caret is
    // not written here.
    TTextPos caret = Doc.Caret;
    LocatePos(Doc, caret, false);
    return PageHoldsEnvelope(Doc, caret.Page);
  }
  TFragment bounds;
  Doc.Selection->GetBounds(bounds);
  // Both ends are clamped to the existing paragraphs: bounds from -1 to 2 visit 0, 1 and 2. One
  // paragraph in either envelope style is enough, so a selection that mixes envelopes with other
  // text counts too.
  for (std::int32_t p = std::max(0, bounds.StartPos.Par); p <= bounds.EndPos.Par && p < Doc.GetParCount(); ++p) {
    const TStyle* style = Doc.Styles->GetStyle(Doc.GetPar(p)->ParFormat().StyleIndex);
    if (style && (style->BuiltInId == EnvelopeAddressStyle || style->BuiltInId == EnvelopeReturnStyle)) return true;
  }
  return false;
}

// The target is the last character position of the last main-story paragraph: a length of 12 gives
// 11, and a length of 0 is held at 0 instead of -1. Setup uses this to look for envelopes at the
// end, AddClick to append there.
void caretToEndOfMainText(TDoc& Doc) {
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  MoveCaretTo(Doc, last, std::max(0, Doc.GetPar(last)->GetLength() - 1), PlaceCaretCollapse, 0);
}

}  // namespace

const TClassInfo& TEnvelopeForm::StaticClass() {
  static const TClassInfo info{"TEnvelopeForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

// Binds handler names to lambdas that capture this, so the registered events must not be called
// after the form is gone. Most of them end in controlChanged, which tells the controls apart by
// Sender.
TEnvelopeForm::TEnvelopeForm(TComponent* AOwner) : TFormEx(AOwner) {
  const auto method = [this](const char* Name, std::function<void(TObject*)> F) {
    RegisterMethod(Name, TNotifyEvent(std::move(F)));
  };
  method("ModeClick", [this](TObject* s) {
    // Set before controlChanged, because the RefreshForm it runs consumes the flag to centre the
    // form again. If Ready is false, the flag simply waits for the next refresh.
    ModeChanged = true;
    controlChanged(s);
  });
  method("ControlChanged", [this](TObject* s) { controlChanged(s); });
  method("SizeCmbBxChange", [this](TObject* s) { controlChanged(s); });
  method("DelivAddrBtnClick", [this](TObject*) { chooseAddress(false); });
  method("RetAddrBtnClick", [this](TObject*) { chooseAddress(true); });
  method("MailListBtnClick", [this](TObject*) { chooseAddresses(); });
  method("DAFontBtnClick", [this](TObject*) { editFont(EnvelopeAddressStyle); });
  method("RAFontBtnClick", [this](TObject*) { editFont(EnvelopeReturnStyle); });
  method("PreviewBtnClick", [this](TObject*) { ShowFullPreview(); });
  method("FeedBoxClick", [this](TObject* s) { controlChanged(s); });
  method("PrintBtnClick", [this](TObject*) { PrintClick(); });
  method("AddBtnClick", [this](TObject*) { AddClick(); });
}

TEnvelopeForm::~TEnvelopeForm() = default;

// Resolves the control pointers that the other methods use unchecked, so it has to run before
// Setup.
void TEnvelopeForm::AfterLoad() {
  TFormEx::AfterLoad();
  SingleRadBtn = FindComponentAs<TRadioButton>("SingleRadBtn");
  MultipleRadBtn = FindComponentAs<TRadioButton>("MultipleRadBtn");
  SelectedRadBtn = FindComponentAs<TRadioButton>("SelectedRadBtn");
  DelivAddrMemo = FindComponentAs<TMemoW>("DelivAddrMemo");
  RetAddrMemo = FindComponentAs<TMemoW>("RetAddrMemo");
  MailListEdt = FindComponentAs<TEdit>("MailListEdt");
  OmitChkBx = FindComponentAs<TCheckBox>("OmitChkBx");
  SizeCmbBx = FindComponentAs<TComboBox>("SizeCmbBx");
  // The order is a contract: controlChanged, RefreshForm and Validate address these by index, 0
  // and 1 for the size, 2 to 5 for the positions.
  const char* edits[] = {"WidthEdt", "HeightEdt", "DALeftEdt", "DATopEdt", "RALeftEdt", "RATopEdt"};
  for (std::size_t i = 0; i < 6; ++i) Edits[i] = FindComponentAs<TUpDownEdit>(edits[i]);
  const char* units[] = {"DALeftUnitLbl", "DATopUnitLbl", "RALeftUnitLbl", "RATopUnitLbl"};
  for (std::size_t i = 0; i < 4; ++i) UnitLabels[i] = FindComponentAs<TLabel>(units[i]);
  for (std::size_t i = 0; i < 6; ++i) {
    FeedBoxes[i] = FindComponentAs<TPaintBox>(("Feed" + std::to_string(i) + "Box").c_str());
    // The tag is the feed method's number; paintFeed picks the picture by it and controlChanged
    // stores it as FeedMethod.
    FeedBoxes[i]->Tag = static_cast<std::int32_t>(i);
  }
  FaceUpRadBtn = FindComponentAs<TRadioButton>("FaceUpRadBtn");
  FaceDownRadBtn = FindComponentAs<TRadioButton>("FaceDownRadBtn");
  PreviewBox = FindComponentAs<TPaintBox>("PreviewBox");
  PreviewBox->OnPaint = [this](TObject*) { paintPreview(); };
  for (TPaintBox* box : FeedBoxes) box->OnPaint = [this](TObject* s) { paintFeed(dynamic_cast<TPaintBox*>(s)); };
  PrintBtn = FindComponentAs<TButton>("PrintBtn");
  AddBtn = FindComponentAs<TButton>("AddBtn");
  // The pictures: the feed strip, and the glyphs of the small buttons.
  try {
    // Loaded into a local first and moved to FeedStrip only on success, so paintFeed sees either a
    // whole picture or null.
    auto strip = std::make_unique<TPNGImage>();
    LoadPngResource("ENVFEED", *strip);
    FeedStrip = std::move(strip);
  } catch (...) {
    FeedStrip.reset();  // the methods are still chosen by clicking their places
  }
  try {
    TPNGImage buttons;
    LoadPngResource("ENVBTNS", buttons);
    // Copies one 16 by 16 cell out of a horizontal strip: cell 0 starts at x = 0, cell 1 at x =
    // 16. If loading the strip throws, the empty handler below lets the dialog open without these
    // glyphs.
    const auto glyph = [&](const char* Name, std::int32_t Cell) {
      auto* b = FindComponentAs<TSpeedButton>(Name);
      TBitmap* g = b->ButtonGlyph->Glyph.get();
      g->SetPixelFormat(pf24bit);
      g->SetSize(16, 16);
      BitBlt(g->GetCanvas()->DeviceContext(), 0, 0, 16, 16, buttons.GetCanvas()->DeviceContext(), 16 * Cell, 0, SRCCOPY);
      // The pixels were drawn straight through the device context, so the button is told of the
      // change explicitly.
      b->ButtonGlyph->GlyphChanged(nullptr);
    };
    for (const char* name : {"DelivAddrBtn", "MailListBtn", "RetAddrBtn"}) glyph(name, 0);
    glyph("PreviewBtn", 1);
  } catch (...) {
  }
}

// Picks the starting mode, fills the controls and records the full layout. ActiveDoc may be null;
// the Selected mode is then disabled. Call it once per form, since FullLayout is appended to and
// must hold the bounds from before any compact layout.
void TEnvelopeForm::Setup(TDoc* ActiveDoc) {
  Doc = ActiveDoc;
  // Keeps controlChanged from writing half-initialised controls back into the settings;
  // RefreshForm sets it to true at its end.
  Ready = false;
  // 1.-2.
  bool found = false;
  // Envelopes are only looked for when the caret is in the main text; with the caret in another
  // story the dialog starts in Single mode.
  if (Doc && Doc->GetStoryOfPar(Doc->Caret.Par) == StoryMain) {
    found = envelopesSelected(*Doc);
    if (!found && !HasSelection(*Doc)) {
      // The envelope count is by page, so the page breaks must be up to date first. If there are
      // envelopes elsewhere, the document's real caret is moved to the end of the text and the
      // test is repeated there.
      PaginateIfNeeded(*Doc);
      if (CountEnvelopePages(*Doc) > 0) {
        caretToEndOfMainText(*Doc);
        found = envelopesSelected(*Doc);
      }
    }
  }
  if (found) {
    SelectedRadBtn->WriteChecked(true);
  } else {
    // With this button disabled the user can only switch between Single and Multiple.
    SelectedRadBtn->WriteEnabled(false);
    SingleRadBtn->WriteChecked(true);
  }
  // 3.
  RetAddrMemo->SetTextW(Utf8ToWide(DecodeLineBreaks(env().RetAddr)));
  const std::uint8_t u = unit();
  // Only width and height get limits and a unit suffix here. The limits are converted because
  // these fields show the user's measurement unit while the settings keep twips.
  for (std::size_t i = 0; i < 2; ++i) {
    Edits[i]->WriteMin(TwipsToUnits100(MinEnvelopeSide, u));
    Edits[i]->WriteMax(TwipsToUnits100(MaxEnvelopeSide, u));
    Edits[i]->WriteTailString(" " + GetUnitSuffix(u));
  }
  // The full layout, remembered for leaving the compact one.
  for (const char* name : {"ModePanel", "OptionsGrpBx", "OptionsPanel", "FeedPanel", "PrintBtn", "AddBtn", "CloseBtn"})
    if (auto* c = FindComponentAs<TControl>(name)) FullLayout.push_back({c, c->GetBoundsRect()});
  // Taken before RefreshForm, which may switch to the compact layout straight away; afterwards the
  // full size could no longer be read from the form.
  FullClient = SIZE{ReadClientWidth(), ReadClientHeight()};
  RefreshForm();
  centre();
  // When envelopes were found the form starts in Selected mode, where this memo is hidden and
  // cannot take the focus.
  if (!found && DelivAddrMemo->CanFocus()) DelivAddrMemo->SetFocus();
}

// Whatever is neither Selected nor Multiple counts as Single, even if no button is checked.
TEnvelopeMode TEnvelopeForm::Mode() const {
  if (SelectedRadBtn->ReadChecked()) return TEnvelopeMode::Selected;
  if (MultipleRadBtn->ReadChecked()) return TEnvelopeMode::Multiple;
  return TEnvelopeMode::Single;
}

// A snapshot by value, unaffected by later changes in the dialog. Delivery and Addresses are
// filled in whatever the mode, so the receiver must go by Mode. The return address is not part of
// it; that travels through the settings.
TEnvelopeChoice TEnvelopeForm::Choice() const {
  TEnvelopeChoice c;
  c.Mode = Mode();
  c.Delivery = DelivAddrMemo->GetTextW();
  c.Addresses = Addresses;
  return c;
}

// Switches between the full layout and the compact one of the Selected mode, and does nothing if
// the form already has the wanted one.
void TEnvelopeForm::applyLayout(bool CompactForm) {
  if (CompactForm == Compact) return;
  Compact = CompactForm;
  // The full bounds are restored first in both directions. The compact positions below are
  // computed from them, so switching back and forth does not add up offsets.
  for (const TPlace& p : FullLayout) p.Control->SetBoundsRect(p.Bounds);
  auto* options = FindComponentAs<TControl>("OptionsPanel");
  auto* feed = FindComponentAs<TControl>("FeedPanel");
  auto* group = FindComponentAs<TControl>("OptionsGrpBx");
  auto* modes = FindComponentAs<TControl>("ModePanel");
  auto* close = FindComponentAs<TControl>("CloseBtn");
  options->WriteVisible(!Compact);
  if (!Compact) {
    WriteClientWidth(FullClient.cx);
    WriteClientHeight(FullClient.cy);
    return;
  }
  modes->SetBounds(ScaleUI(15), ScaleUI(25), modes->ReadWidth(), modes->ReadHeight());
  // The feed panel takes the place of the options panel, which was just hidden.
  feed->SetBounds(options->ReadLeft(), options->ReadTop(), feed->ReadWidth(), feed->ReadHeight());
  const std::int32_t groupTop = modes->ReadTop() + modes->ReadHeight() + ScaleUI(10);
  // Unscaled example: a mode panel 80 high puts the group at 25 + 80 + 10 = 115. A feed panel of
  // 300 by 100 at top 15 makes the group 310 wide and 100 + 20 + 15 = 135 high, so its bottom is
  // at 250 and "Print" lands at 260.
  group->SetBounds(ScaleUI(15), groupTop, feed->ReadWidth() + ScaleUI(10), feed->ReadHeight() + ScaleUI(20) + feed->ReadTop());
  const std::int32_t bottom = group->ReadTop() + group->ReadHeight();
  const std::int32_t right = group->ReadLeft() + group->ReadWidth();
  // "Print" 50 from the left and "Close" 10 to its right, in a row below the group.
  PrintBtn->SetBounds(ScaleUI(50), bottom + ScaleUI(10), PrintBtn->ReadWidth(), PrintBtn->ReadHeight());
  close->SetBounds(PrintBtn->ReadLeft() + PrintBtn->ReadWidth() + ScaleUI(10), PrintBtn->ReadTop(), close->ReadWidth(),
                   close->ReadHeight());
  // The wider of the group and the button row decides. With the group ending at 325 and two
  // buttons 75 wide, "Close" ends at 50 + 75 + 10 + 75 = 210, so the client width is 325 + 15 =
  // 340.
  WriteClientWidth(std::max(right, static_cast<std::int32_t>(close->ReadLeft() + close->ReadWidth())) + ScaleUI(15));
  WriteClientHeight(PrintBtn->ReadTop() + PrintBtn->ReadHeight() + ScaleUI(10));
}

// Rewrites the controls from the settings and the mode; controlChanged calls it after each
// accepted change. Ready is false meanwhile, so change events raised by these writes return at
// once instead of changing settings or recursing.
void TEnvelopeForm::RefreshForm() {
  Ready = false;
  const TEnvelopeMode mode = Mode();
  const bool single = mode == TEnvelopeMode::Single, multiple = mode == TEnvelopeMode::Multiple,
             selected = mode == TEnvelopeMode::Selected;
  for (const char* name : {"DelivAddrLbl", "DelivAddrBtn"}) FindComponentAs<TControl>(name)->WriteVisible(single);
  DelivAddrMemo->WriteVisible(single);
  for (const char* name : {"MailListLbl", "MailListBtn", "MailListNoteLbl"})
    FindComponentAs<TControl>(name)->WriteVisible(multiple);
  MailListEdt->WriteVisible(multiple);
  for (const char* name : {"RetAddrLbl", "RetAddrBtn"}) FindComponentAs<TControl>(name)->WriteVisible(!selected);
  RetAddrMemo->WriteVisible(!selected);
  OmitChkBx->WriteVisible(!selected);
  OmitChkBx->WriteChecked(env().OmitRetAddr != 0);
  // Omitting the return address only locks and greys the memo; its text stays and is back in use
  // when the box is cleared.
  RetAddrMemo->WriteReadOnly(env().OmitRetAddr != 0);
  RetAddrMemo->SetColor(env().OmitRetAddr ? clBtnFace : clWindow);
  applyLayout(selected);
  if (!selected) {
    MailListEdt->SetText(FormatMessage("%d address(es) selected", static_cast<int>(Addresses.size())));
    std::int32_t item = 0;
    // Besides the list this yields, through item, the entry to select for the current width and
    // height.
    const std::vector<std::string> sizes = EnvelopeSizeItems(env().Width, env().Height, item);
    // The combo box is refilled only if its entries differ from the wanted ones, so an ordinary
    // refresh does not clear it.
    bool same = SizeCmbBx->Items->GetCount() == static_cast<std::int32_t>(sizes.size());
    for (std::size_t i = 0; same && i < sizes.size(); ++i) same = SizeCmbBx->Items->Get(static_cast<std::int32_t>(i)) == sizes[i];
    if (!same) {
      SizeCmbBx->Items->Clear();
      for (const std::string& s : sizes) SizeCmbBx->Items->Add(s);
    }
    SizeCmbBx->SetItemIndex(item);
    const std::uint8_t u = unit();
    // In the order of Edits. Positions are stored in hundredths of a percent and shown in whole
    // percent, so 4000 appears as 40.
    const std::int32_t values[6] = {TwipsToUnits100(env().Width, u), TwipsToUnits100(env().Height, u),
                                    env().DA_Left / 100,              env().DA_Top / 100,
                                    env().RA_Left / 100,              env().RA_Top / 100};
    // A focused field with invalid content is left alone, so that a half-typed number is not
    // overwritten by the last valid value.
    for (std::size_t i = 0; i < 6; ++i)
      if (Edits[i]->IsValid() || !Edits[i]->IsFocused()) Edits[i]->WriteValue(values[i]);
    // Position as a length: 13680 twips of width at 4000 give 13680 * 4000 / 10000 = 5472 twips,
    // or 3.8 inches. Multiplying before the integer division keeps the fraction from being lost.
    UnitLabels[0]->SetText(FormatMessage("of width (%s)", FormatTwips(env().Width * env().DA_Left / 10000, u).c_str()));
    UnitLabels[1]->SetText(FormatMessage("of height (%s)", FormatTwips(env().Height * env().DA_Top / 10000, u).c_str()));
    UnitLabels[2]->SetText(FormatMessage("of width (%s)", FormatTwips(env().Width * env().RA_Left / 10000, u).c_str()));
    UnitLabels[3]->SetText(FormatMessage("of height (%s)", FormatTwips(env().Height * env().RA_Top / 10000, u).c_str()));
    PreviewBox->Invalidate();
  }
  // Outside the mode test, because the feed choice is offered for selected envelopes as well.
  for (TPaintBox* b : FeedBoxes) b->Invalidate();
  FaceUpRadBtn->WriteChecked(env().FeedFace != 0);
  FaceDownRadBtn->WriteChecked(env().FeedFace == 0);
  FindComponentAs<TControl>("PreviewBtn")->WriteVisible(!selected);
  AddBtn->WriteVisible(!selected);
  // Centred only after a click on a mode, when the form's size may have changed; other refreshes
  // leave the window where the user put it.
  if (ModeChanged) {
    ModeChanged = false;
    centre();
  }
  Ready = true;
}

// Centres within the work area, keeping the size: a form 600 wide in an area from 0 to 1920 gets
// its left edge at (1920 - 600) / 2 = 660.
void TEnvelopeForm::centre() {
  RECT area{};
  GetWorkArea(area);
  SetBounds(area.left + (area.right - area.left - ReadWidth()) / 2, area.top + (area.bottom - area.top - ReadHeight()) / 2,
            ReadWidth(), ReadHeight());
}

// Stores the one setting that belongs to Sender, then refreshes everything that depends on it. A
// sender without a branch, such as a mode button, only causes the refresh.
void TEnvelopeForm::controlChanged(TObject* Sender) {
  if (!Ready) return;
  auto* edit = dynamic_cast<TUpDownEdit*>(Sender);
  // While a field is invalid, its setting keeps the last valid value.
  if (edit && !edit->IsValid()) return;
  TEnvelopeOptions& e = env();
  const std::uint8_t u = unit();
  if (Sender == OmitChkBx) e.OmitRetAddr = OmitChkBx->ReadChecked() ? 1 : 0;
  else if (Sender == SizeCmbBx) ChooseEnvelopeSize(e, SizeCmbBx->GetItemIndex());
  else if (Sender == Edits[0]) e.Width = Units100ToTwips(Edits[0]->ReadValue(), u);
  else if (Sender == Edits[1]) e.Height = Units100ToTwips(Edits[1]->ReadValue(), u);
  else if (Sender == Edits[2]) e.DA_Left = Edits[2]->ReadValue() * 100;
  else if (Sender == Edits[3]) e.DA_Top = Edits[3]->ReadValue() * 100;
  else if (Sender == Edits[4]) e.RA_Left = Edits[4]->ReadValue() * 100;
  else if (Sender == Edits[5]) e.RA_Top = Edits[5]->ReadValue() * 100;
  else if (Sender == FaceUpRadBtn || Sender == FaceDownRadBtn) e.FeedFace = FaceUpRadBtn->ReadChecked() ? 1 : 0;
  else if (auto* box = dynamic_cast<TPaintBox*>(Sender); box && std::find(FeedBoxes.begin(), FeedBoxes.end(), box) != FeedBoxes.end())
    e.FeedMethod = static_cast<std::uint8_t>(box->Tag);
  // One change can affect several controls: a new width alters the selected size entry, the
  // lengths in the labels and the preview.
  RefreshForm();
}

void TEnvelopeForm::paintPreview() {
  TCanvas* c = PreviewBox->Canvas.get();
  const RECT r{0, 0, PreviewBox->ReadWidth(), PreviewBox->ReadHeight()};
  c->Brush->WriteColor(clBtnFace);
  c->FillRect(r);
  // A throwaway page built from the settings, so painting needs no document and works when none is
  // open. The margins are zero.
  TPageParams page;
  InitPageParams(page);
  page.PageWidth = env().Width;
  page.PageHeight = env().Height;
  page.Landscape = 1;
  page.LeftMargin = page.RightMargin = page.TopMargin = page.BottomMargin = 0;
  PaintPagePreview(*c, r, page, nullptr, nullptr, 3, ppEnvelope);
}

void TEnvelopeForm::paintFeed(TPaintBox* Box) {
  // The caller passes the result of a dynamic_cast, which is null for any other kind of sender.
  if (!Box) return;
  TCanvas* c = Box->Canvas.get();
  const std::int32_t w = Box->ReadWidth(), h = Box->ReadHeight();
  c->Brush->WriteColor(clWindow);
  c->FillRect(RECT{0, 0, w, h});
  const std::int32_t method = Box->Tag;
  if (FeedStrip) {
    // The cells are square, so the strip's height is also the width of a cell. The first six cells
    // are for face up, the next six for face down: method 2 face down is cell 8, which starts at x
    // = 192 if the strip is 24 high.
    const std::int32_t cell = FeedStrip->GetHeight();
    const std::int32_t index = (env().FeedFace ? 0 : 6) + method;
    BitBlt(c->DeviceContext(), (w - cell) / 2, (h - cell) / 2, cell, cell, FeedStrip->GetCanvas()->DeviceContext(), index * cell, 0,
           SRCCOPY);
  }
  // Two nested frames make a thicker border. They are drawn after the picture so that it cannot
  // cover them, and they mark the choice even if the strip failed to load.
  if (method == env().FeedMethod) {
    c->Brush->WriteColor(clHighlight);
    c->FrameRect(RECT{1, 1, w - 1, h - 1});
    c->FrameRect(RECT{2, 2, w - 2, h - 2});
  }
}

void TEnvelopeForm::chooseAddress(bool Return) {
  if (!EnsureAddressBooks()) return;
  TEnvAddressList chosen;
  // Cancelling or choosing nothing leaves the memo as it was. A chosen return address goes into
  // the memo only; storeReturnAddress later carries it to the settings.
  if (!ShowEditAddressBookDialog(std::string(), chosen, false) || chosen.empty()) return;
  (Return ? RetAddrMemo : DelivAddrMemo)->SetTextW(chosen.front().Address);
  RefreshForm();
}

void TEnvelopeForm::chooseAddresses() {
  if (!EnsureAddressBooks()) return;
  TEnvAddressList chosen;
  // Unlike in chooseAddress, OK with an empty list is accepted and replaces the earlier choice;
  // only cancelling keeps it.
  if (!ShowEditAddressBookDialog(std::string(), chosen, true)) return;
  Addresses = std::move(chosen);
  RefreshForm();
}

// The envelope fonts are kept in the settings as the text of an RTF document that holds both
// envelope styles. This loads it into a temporary document, changes the character format of one
// style and saves the whole document back.
void TEnvelopeForm::editFont(std::int32_t BuiltIn) {
  auto& dialog = CommandRunners().FontFormatDialog;
  if (!dialog) return;
  TDoc fonts(true);
  const auto load = [&fonts](const std::string& Text) {
    if (Text.empty()) return false;
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // Points into Text without copying, so Text has to live until LoadDocument returns; the
    // temporary passed for the template below does.
    o.Data = Text.data();
    o.Size = static_cast<std::int32_t>(Text.size());
    const bool ok = LoadDocument(fonts, o);
    CloseDocumentFile(fonts);
    // Both styles are required even though one is edited, because the saved text replaces the
    // fonts of both.
    return ok && fonts.Styles->IndexOfBuiltIn(EnvelopeAddressStyle) >= 0 &&
           fonts.Styles->IndexOfBuiltIn(EnvelopeReturnStyle) >= 0;
  };
  // Falls back to the built-in template when the setting is empty, cannot be loaded or lacks one
  // of the styles.
  if (!load(env().AddrFont)) {
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData("ENVADDRFNT", "DOCTEMPLATE", data, size);
    if (!data || !load(std::string(static_cast<const char*>(data), size))) return;
  }
  TStyle* style = fonts.Styles->GetStyle(fonts.Styles->IndexOfBuiltIn(BuiltIn));
  if (!style) return;
  // The dialog edits a copy, so cancelling returns with style and setting unchanged.
  TCharFormat format = style->CharFormat;
  if (!dialog(format, 1, 9000)) return;
  style->CharFormat = format;
  TMemory out;
  TDocSavingOptions s;
  s.ToMemory = 1;
  s.Format = dfRtf;
  s.Target = &out;
  // The lowest flag is turned off for this save alone; the previous flags are put back once
  // SaveDocument returns.
  const std::uint16_t flags = Options.LoadSave.Flags;
  Options.LoadSave.Flags &= static_cast<std::uint16_t>(~0x0001);
  SaveDocument(fonts, s);
  Options.LoadSave.Flags = flags;
  std::string text(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
  // Raw line breaks carry no meaning in RTF, so they can be dropped and the setting becomes a
  // single line.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
  env().AddrFont = text;
}

void TEnvelopeForm::ShowFullPreview() {
  if (Mode() == TEnvelopeMode::Selected) return;
  // Choice does not carry the return address, so it must be in the settings before the envelope is
  // built. PrintClick and AddClick do the same.
  storeReturnAddress();
  if (!Validate()) return;
  // One envelope (the typed address, or the first one chosen) in a hidden document.
  TEnvelopeChoice one = Choice();
  // Needs a non-empty list, so it must stay after Validate. Turning the choice into a Single one
  // limits the preview to one envelope, however many addresses were chosen.
  if (one.Mode == TEnvelopeMode::Multiple) one.Delivery = one.Addresses.front().Address;
  one.Mode = TEnvelopeMode::Single;
  TDoc doc(true);
  doc.EnsureFinalMark = 1;
  AddEnvelopes(doc, one, true);
  doc.SetViewMode(vmPrintLayout);
  TServiceBitmap surface;
  // The flag is set only around the rendering and has to be popped before the early return below.
  doc.PushFlag(mfRenderingPreview);
  const bool rendered = RenderPage(doc, 0, 100, surface);
  doc.PopFlag();
  if (!rendered || surface.Width <= 0 || surface.Height <= 0) return;
  // GDI may batch drawing calls; this completes them before the surface is copied.
  GdiFlush();
  TBitmap picture;
  picture.SetPixelFormat(pf24bit);
  picture.SetSize(surface.Width, surface.Height);
  BitBlt(picture.GetCanvas()->DeviceContext(), 0, 0, surface.Width, surface.Height, surface.DC, 0, 0, SRCCOPY);
  LastPreview = {surface.Width, surface.Height};
  // A hook, when set, receives the picture instead of the preview window. The bitmap is a local,
  // so the hook must not keep a reference to it.
  if (PreviewHook) PreviewHook(picture);
  else ShowImagePreview(picture, std::string(), true);
}

void TEnvelopeForm::storeReturnAddress() { env().RetAddr = EncodeLineBreaks(WideToUtf8(RetAddrMemo->GetTextW())); }

// Reports the first problem found and returns false, or returns true without showing anything.
// Callers stop on false, which leaves the dialog open.
bool TEnvelopeForm::Validate() {
  bool valid[6];
  for (std::size_t i = 0; i < 6; ++i) valid[i] = Edits[i]->IsValid();
  const TEnvelopeProblem p = CheckEnvelopeChoice(Choice(), env().OmitRetAddr != 0, RetAddrMemo->GetTextW(), valid);
  if (p.Field == TEnvelopeField::None) return true;
  TWinControl* focus = nullptr;
  switch (p.Field) {
    case TEnvelopeField::Delivery: focus = DelivAddrMemo; break;
    case TEnvelopeField::Addresses: focus = MailListEdt; break;
    case TEnvelopeField::Return: focus = RetAddrMemo; break;
    default: {
      // Relies on the fields of the enumeration following Width in the order of Edits: Width gives
      // index 0, and the field two after it gives 2, the left position of the delivery address.
      TUpDownEdit* edit = Edits[static_cast<std::size_t>(static_cast<int>(p.Field) - static_cast<int>(TEnvelopeField::Width))];
      edit->ReportInvalid();
      return false;
    }
  }
  ShowInformation(p.Message);
  if (focus && focus->CanFocus()) focus->SetFocus();
  return false;
}

void TEnvelopeForm::PrintClick() {
  storeReturnAddress();
  const TEnvelopeMode mode = Mode();
  // In Selected mode the addresses and sizes are hidden and the envelopes already exist in the
  // document, so the fields are not checked.
  if (mode != TEnvelopeMode::Selected && !Validate()) return;
  const TEnvelopeChoice choice = Choice();
  ModalResult = mrOk;
  PrintEnvelopes(choice, Doc);
  // Only a typed address may be new to the books; those of Multiple mode were picked from them.
  if (mode == TEnvelopeMode::Single) OfferToAddAddress(KeepBlankAddressLines(choice.Delivery));
}

void TEnvelopeForm::AddClick() {
  storeReturnAddress();
  if (!Validate()) return;
  const TEnvelopeChoice choice = Choice();
  ModalResult = mrOk;
  // The active document is asked for again rather than taken from Doc. If none is open one is
  // created by command, and the result is checked because that may still yield none.
  TDoc* target = GetActiveDoc();
  if (!target) {
    CommandManager().Execute(CmdNewDocument);
    target = GetActiveDoc();
  }
  if (!target) return;
  // Header or footer editing has to end first, as the caret is about to move into the main text
  // and the envelopes are added there.
  if (target->EditedHeaderFooter && LinkServices().EndHeaderFooterEditing) LinkServices().EndHeaderFooterEditing(*target);
  caretToEndOfMainText(*target);
  AddEnvelopes(*target, choice, false);
  if (choice.Mode == TEnvelopeMode::Single) OfferToAddAddress(KeepBlankAddressLines(choice.Delivery));
}

// The form has no owner, so it is freed here on both paths; an exception is passed on after the
// cleanup.
void ShowEnvelopesDialog() {
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  try {
    form->Setup(GetActiveDoc());
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}

// Hooks the dialog into the command runners, so commands can open it without knowing the form, and
// installs the address books it depends on.
void InstallEnvelopes() {
  CommandRunners().ShowEnvelopesDialog = [] { ShowEnvelopesDialog(); };
  InstallAddressBooks();
}
