// The spotlight settings dialog (see Spotlight.h).
#include "ui/dialogs/spotlight/Spotlight.h"

#include <algorithm>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/paint/DocPaint.h"
#include "files/LoadDriver.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Edits the spotlight options on a working copy and shows their effect on a small sample document.
// ShowSpotlightDialog copies the options into the form, and a change to a control goes through
// ControlChange into WorkFlags or WorkMinHeight. LoadControls then sets the controls from those
// values again and calls RenderPreview. The sample is painted by the normal document code, which
// reads the global options, so RenderPreview swaps the working values in and puts the live ones
// back. A timer calls Blink to show and hide the imitated cursor. The caller's values change on
// OK, apart from the never-chosen bit.
constexpr std::uint32_t specialSymbols = 0x40;
// The first four are scaled with ScaleUI when the preview is placed. pageInset is used unscaled,
// both for sizing the page in RenderPreview and for drawing it in Paint, and the two have to
// agree.
constexpr std::int32_t previewLeft = 15, previewTop = 35, previewWidth = 300, previewHeight = 350, pageInset = 7;

std::int32_t defaultHeight() { return ScaleUI(72); }

// Lays out and repaints every document window (the spotlight shows or goes).
void refreshWindows() {
  TViewCommandHooks& h = ViewCommandHooks();
  // The hooks are optional; without a list of documents there is nothing to refresh.
  if (!h.OpenDocuments) return;
  for (TDoc* doc : h.OpenDocuments()) {
    // Layout comes before painting, so that the window is drawn from the new layout.
    if (h.RelayoutView) h.RelayoutView(doc);
    if (h.RepaintDocument) h.RepaintDocument(doc);
  }
}

// The sample: three previous paragraphs, the current paragraph of three
// lines (the middle one with the imitated cursor), three next paragraphs,
// 11 points on a page as wide as the preview.
std::string sampleRtf(const std::u16string& Caret, std::int32_t WidthTwips, std::int32_t HeightTwips) {
  const std::string previous = "This is the previous paragraph. ", current = "This is the current paragraph.",
                    line = "This is the current paragraph line.", next = "This is the next paragraph. ";
  std::string caret;
  // Narrows the characters one by one, which is exact for the two values the dialog uses, "|" and
  // nothing.
  for (char16_t c : Caret) caret += static_cast<char>(c);
  // The double \par leaves an empty paragraph between the blocks, so counted from 0 the current
  // paragraph is number 2. The \line breaks keep its three lines in one paragraph, which lets line
  // and paragraph spotlight look different. RenderPreview relies on both.
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw" + std::to_string(WidthTwips) + "\\paperh" +
         std::to_string(HeightTwips) + "\\margl0\\margr0\\margt0\\margb0\\pard\\plain\\fs22 " + previous + previous +
         previous + "\\par\\par " + current + "\\line " + line + caret + "\\line " + current + "\\par\\par " + next +
         next + next + "\\par}";
}

}  // namespace

// ---- the preview picture ----------------------------------------------------------

const TClassInfo& TSpotlightPreview::StaticClass() {
  static const TClassInfo info{"TSpotlightPreview", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

// Paint fills the whole client area itself, so erasing the background first would merely add
// flicker.
TSpotlightPreview::TSpotlightPreview(TComponent* AOwner) : TCustomControl(AOwner) { NoErase = true; }

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// TServiceBitmap type.
TSpotlightPreview::~TSpotlightPreview() = default;

void TSpotlightPreview::Paint() {
  TCanvas* c = Canvas.get();
  const RECT r = GetClientRect();
  c->Brush->WriteStyle(bsSolid);
  c->Brush->WriteColor(clWindow);
  c->FillRect(r);
  // There is no surface before the first rendering. The size is cut to the inset area so that the
  // picture cannot run over the frame.
  if (Surface && Surface->DC)
    BitBlt(c->DeviceContext(), pageInset, pageInset, std::min(Surface->Width, r.right - 2 * pageInset),
           std::min(Surface->Height, r.bottom - 2 * pageInset), Surface->DC, 0, 0, SRCCOPY);
  c->Brush->WriteColor(static_cast<TColor>(0x80000011));  // grey text
  c->FrameRect(r);
}

// ---- the form ---------------------------------------------------------------------

const TClassInfo& TSpotlightForm::StaticClass() {
  static const TClassInfo info{"TSpotlightForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TSpotlightForm::TSpotlightForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); }));
}

void TSpotlightForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LineBtn = FindComponentAs<TRadioButton>("LineBtn");
  ParBtn = FindComponentAs<TRadioButton>("ParBtn");
  BlurBox = FindComponentAs<TCheckBox>("BlurBox");
  DimBox = FindComponentAs<TCheckBox>("DimBox");
  DimBox2 = FindComponentAs<TComboBox>("DimBox2");
  CenterBox = FindComponentAs<TCheckBox>("CenterBox");
  HBox = FindComponentAs<TCheckBox>("HBox");
  HEdit = FindComponentAs<TUpDownEdit>("HEdit");
  CursorBox = FindComponentAs<TCheckBox>("CursorBox");
  // The preview is made in code, with the form as its owner and parent.
  PreviewImg = new TSpotlightPreview(this);
  PreviewImg->SetParent(this);
  PreviewImg->SetBounds(ScaleUI(previewLeft), ScaleUI(previewTop), ScaleUI(previewWidth), ScaleUI(previewHeight));
}

// Sets the controls from WorkFlags and WorkMinHeight and redraws the preview. ControlsLoaded is
// false meanwhile, so change events caused by these writes are ignored by ControlChange and do not
// lead back here.
void TSpotlightForm::LoadControls() {
  ControlsLoaded = false;
  ParBtn->WriteChecked((WorkFlags & slParagraphSpot) != 0);
  LineBtn->WriteChecked((WorkFlags & slParagraphSpot) == 0);
  BlurBox->WriteChecked((WorkFlags & slBlur) != 0);
  const bool dimming = (WorkFlags & slDimming) != 0;
  DimBox->WriteChecked(dimming);
  // The strongest bit wins if several are set. With none set the list keeps its item, so unticking
  // DimBox and ticking it again brings back the strength chosen before.
  if (WorkFlags & slDimHeavy) DimBox2->SetItemIndex(3);
  else if (WorkFlags & slDimStrong) DimBox2->SetItemIndex(2);
  else if (WorkFlags & slDimModerate) DimBox2->SetItemIndex(1);
  else if (WorkFlags & slDimLight) DimBox2->SetItemIndex(0);
  DimBox2->WriteEnabled(dimming);
  CenterBox->WriteChecked((WorkFlags & slCentre) != 0);
  HBox->WriteChecked(WorkMinHeight > 0);
  HEdit->WriteEnabled(WorkMinHeight > 0);
  // An entry that is invalid at the moment is left alone, so that it is not overwritten while the
  // user is still typing.
  if (WorkMinHeight > 0 && HEdit->IsValid()) HEdit->WriteValue(WorkMinHeight);
  CursorBox->WriteChecked((WorkFlags & slHideCursor) != 0);
  if (WorkFlags & slHideCursor) CaretText.clear();
  RenderPreview();
  ControlsLoaded = true;
}

void TSpotlightForm::ControlChange(TObject* Sender) {
  if (!ControlsLoaded) return;
  // Sets or clears the given bits and leaves the others as they are.
  const auto setBit = [&](std::uint16_t Bit, bool On) {
    WorkFlags = static_cast<std::uint16_t>(On ? WorkFlags | Bit : WorkFlags & ~Bit);
  };
  // A radio button that has just been switched off falls through without changing a flag; the one
  // switched on does the work.
  if (Sender == LineBtn && LineBtn->ReadChecked()) {
    setBit(slParagraphSpot, false);
  } else if (Sender == ParBtn && ParBtn->ReadChecked()) {
    setBit(slParagraphSpot, true);
  } else if (Sender == BlurBox) {
    setBit(slBlur, BlurBox->ReadChecked());
  } else if (Sender == DimBox || Sender == DimBox2) {
    // slDimming covers the four strength bits, so the old strength goes before the new one is set
    // and at most one remains. With DimBox unticked none does.
    setBit(slDimming, false);
    if (DimBox->ReadChecked()) {
      const std::int32_t item = DimBox2->GetItemIndex();
      setBit(item == 1 ? slDimModerate : item == 2 ? slDimStrong : item == 3 ? slDimHeavy : slDimLight, true);
    }
  } else if (Sender == CenterBox) {
    setBit(slCentre, CenterBox->ReadChecked());
  } else if (Sender == HBox) {
    // Zero stands for no least height. When the box is ticked, the entry is taken if valid,
    // otherwise the default.
    WorkMinHeight = !HBox->ReadChecked() ? 0 : HEdit->IsValid() ? HEdit->ReadValue() : defaultHeight();
  } else if (Sender == HEdit) {
    // Returns without LoadControls, so the unfinished entry and the last good height both stay.
    if (!HEdit->IsValid()) return;
    WorkMinHeight = HEdit->ReadValue();
  } else if (Sender == CursorBox) {
    setBit(slHideCursor, CursorBox->ReadChecked());
    // Shows the cursor at once instead of at the next tick of the timer.
    if (!CursorBox->ReadChecked() && CaretText.empty()) CaretText = u"|";
  }
  LoadControls();
}

void TSpotlightForm::FormActivate(TObject*) {
  // The bit is cleared before the message is shown, so activating the form again after the message
  // does not repeat it.
  if (!(WorkFlags & slNeverChosen)) return;
  WorkFlags = static_cast<std::uint16_t>(WorkFlags & ~slNeverChosen);
  ShowInformation("Before using it for the first time, please choose your desired settings for the Spotlight mode.");
}

void TSpotlightForm::Blink() {
  CaretText = CaretText.empty() ? u"|" : u"";
  // The text flips even while the cursor is hidden, but a new rendering is then not worth its
  // cost.
  if (!(WorkFlags & slHideCursor)) RenderPreview();
}

// Builds the sample document anew and paints it into the preview's surface. The global options
// hold the working values for that time, so nothing may leave this method without restore().
void TSpotlightForm::RenderPreview() {
  if (!PreviewImg) return;
  ++Renders;
  // While this bit is set, document windows draw no spotlight, and the sample would have none
  // either. Its former state is kept, so that restore() sets it again just when it was set.
  const std::uint32_t suspended = CommandManagerFlags & cmfSpotlightSettingsOpen;
  CommandManagerFlags &= ~cmfSpotlightSettingsOpen;
  const std::uint16_t liveFlags = Options.View.Spotlight;
  const std::int32_t liveHeight = Options.View.SpotlightH;
  const std::uint32_t liveView = Options.View.Flags;
  const auto restore = [&] {
    Options.View.Spotlight = liveFlags;
    Options.View.SpotlightH = liveHeight;
    Options.View.Flags = liveView;
    CommandManagerFlags |= suspended;
  };
  try {
    const std::int32_t width = std::max(1, PreviewImg->Width - 2 * pageInset);
    const std::int32_t height = std::max(1, PreviewImg->Height - 2 * pageInset);
    TDoc doc(false);
    doc.NoBackgroundSpellcheck = 1;
    const std::string rtf = sampleRtf(CaretText, doc.Pixels96ToTwips(width), doc.Pixels96ToTwips(height));
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    // The options point into rtf without owning it, so rtf has to live until LoadDocument returns.
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    // If loading fails, the preview keeps its previous picture.
    if (LoadDocument(doc, o)) {
      doc.SpotlightOn = 1;
      Options.View.Spotlight = WorkFlags;
      Options.View.SpotlightH = WorkMinHeight;
      Options.View.Flags &= ~specialSymbols;
      if (!PreviewImg->Surface) PreviewImg->Surface = std::make_unique<TServiceBitmap>();
      PaginateIfNeeded(doc);
      // Paragraph 2 is the current one, as sampleRtf builds it. Its first line has 30 characters
      // and a break, so the second runs from 31 to 66 and position 65 lies in it. The std::min
      // guards against a document with fewer paragraphs.
      MoveCaretTo(doc, std::min(2, doc.GetParCount() - 1), 65, PlaceCaretCollapse, 0);
      RenderPage(doc, 0, 100, *PreviewImg->Surface);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  PreviewImg->Invalidate();
}

void TSpotlightForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // OK is refused while a least height is asked for but the entry is empty or invalid. ModalResult
  // 0 keeps the dialog open; other buttons go on to the base class.
  if (button && button->Kind == dbOK && HBox->ReadChecked() && (HEdit->ReadEmpty() || !HEdit->IsValid())) {
    ModalResult = 0;
    HEdit->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void TSpotlightForm::Dispatch(TMessage& M) {
  if (M.Msg == WM_TIMER && M.WParam == SpotlightBlinkTimer) {
    Blink();
    return;
  }
  TStdDlgForm::Dispatch(M);
}

bool ShowSpotlightDialog(std::uint16_t& Flags, std::int32_t& MinHeight) {
  // 1.
  CommandManagerFlags |= cmfSpotlightSettingsOpen;
  // With the bit set above, this takes the spotlight out of the open windows before the dialog
  // appears.
  refreshWindows();
  bool ok = false;
  TSpotlightForm* form = nullptr;
  try {
    // 2.
    form = CreateForm<TSpotlightForm>(nullptr);
    form->WorkFlags = Flags;
    form->WorkMinHeight = MinHeight;
    // The strength to start from when no dimming bit is set; LoadControls replaces it when one is.
    form->DimBox2->SetItemIndex(2);
    form->HEdit->WriteMax(std::max(16, GetSystemMetrics(SM_CYSCREEN)));
    // Gives the box a valid value even if MinHeight is 0, so ticking HBox later has a height to
    // take. LoadControls overwrites it when MinHeight is above 0.
    form->HEdit->WriteValue(defaultHeight());
    // 3.
    form->LoadControls();
    // 4.
    const UINT blink = GetCaretBlinkTime();
    // A blink time of 0 signals failure, and half a second is used instead.
    SetTimer(form->GetHandle(), SpotlightBlinkTimer, blink == 0 ? 500 : blink, nullptr);
    ok = form->RunModal() == 1;
    KillTimer(form->GetHandle(), SpotlightBlinkTimer);
    // 5.
    if (ok) {
      Flags = form->WorkFlags;
      MinHeight = form->WorkMinHeight;
    }
  } catch (...) {
    // The form is still null if making it was what failed.
    if (form) form->Free();
    CommandManagerFlags &= ~cmfSpotlightSettingsOpen;
    refreshWindows();
    throw;
  }
  // 6.
  Flags = static_cast<std::uint16_t>(Flags & ~slNeverChosen);
  Options.View.Spotlight = static_cast<std::uint16_t>(Options.View.Spotlight & ~slNeverChosen);
  // 7.
  form->Free();
  CommandManagerFlags &= ~cmfSpotlightSettingsOpen;
  // The bit has to be cleared first, or the windows would be laid out without the spotlight once
  // more.
  refreshWindows();
  return ok;
}

void InstallSpotlightDialog() {
  CommandRunners().ShowSpotlightDialog = [] {
    // The dialog works on copies, and the options receive them after OK.
    std::uint16_t flags = Options.View.Spotlight;
    std::int32_t height = Options.View.SpotlightH;
    const bool ok = ShowSpotlightDialog(flags, height);
    if (ok) {
      Options.View.Spotlight = flags;
      Options.View.SpotlightH = height;
    }
    return ok;
  };
}
