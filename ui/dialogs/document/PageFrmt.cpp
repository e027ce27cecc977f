// The Page Settings dialog (see PageFrmt.h).
#include "ui/dialogs/document/PageFrmt.h"

#include <algorithm>
#include <string>

#include "core/Exceptions.h"
#include "core/containers/PooledList.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Box.h"
#include "document/layout/ViewServices.h"
#include "document/model/ApplyToChoices.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/Templates.h"

namespace {

// Runs the modal dialog for page size, margins, orientation and the section choices, working on a
// copy of the page record. Setup fills the controls from that copy; afterwards the form manager
// and the handlers move values between the two, with the manager's Active flag off during each
// fill. Special handlers deal with paper size, orientation and pasting, where several fields
// change together. OK passes through three checks in DlgButtonClick, and the last may widen the
// target range. ShowPageSettingsDialog hands the results back to the caller, while the active tab
// and the copied settings are kept for the run.
constexpr std::int32_t PageSettingsHelpId = 4000;
// Both question numbers serve twice: as the index of the text in OptionalMessages and as the
// number handed to ShowOptionalMessage.
constexpr std::uint8_t MarginsQuestion = 23;
constexpr std::uint8_t ContinuousSectionsQuestion = 7;
const char* const DefaultPageQuestion =
    "Do you want the current page settings to become the default page settings?";
const char* const WidthTooSmall = "The left/right margins are too large for the page width.";
const char* const HeightTooSmall = "The top/bottom margins are too large for the page height.";

// A start paragraph of NoIndex marks a range that was never set. Setup and askContinuousSections
// write it after clearing Range, because a cleared fragment alone is not the agreed mark.
bool emptyRange(const TFragment& R) { return R.StartPos.Par == NoIndex; }

// Whether any laid-out page shows a header or a footer (the last page first).
bool hasHeadersOrFooters(TDoc& Doc) {
  // Without laid-out pages the answer is no, and checkMargins then leaves the header and footer
  // distances out of its comparison.
  if (!Doc.Pages) return false;
  for (std::int32_t i = Doc.Pages->Count - 1; i >= 0; --i) {
    const TPage* page = Doc.Pages->Get<TPage>(i);
    if (page && (page->HeaderField || page->FooterField)) return true;
  }
  return false;
}

// The paragraphs from the first of First's section to the last of Last's.
bool sectionsRange(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar, TFragment& Range) {
  // The section bounds are read just below, so they are brought up to date first.
  Doc.UpdateSectionBounds();
  const TSection* first = Doc.GetSectionOfPar(FirstPar);
  const TSection* last = Doc.GetSectionOfPar(LastPar);
  if (!first || !last) return false;
  // Keeps the index inside the document: with 10 paragraphs and a LastPar of 10 the range ends at
  // paragraph 9, at the end of its text.
  const std::int32_t lastPar = std::min(last->LastPar, Doc.GetParCount() - 1);
  MakeFragment(first->FirstPar, 0, lastPar, Doc.GetPar(lastPar)->GetLength(), Range);
  return true;
}

}  // namespace

// The tab shown when the dialog was last closed. Setup clamps it to the existing tabs before using
// it.
std::int32_t& PageSettingsTabIndex() {
  static std::int32_t index = 0;
  return index;
}

// One clipboard for the run, shared by each opening of the dialog, so settings copied in one
// document can be pasted in another. Params has a meaning only while Full is set.
TPageSettingsClipboard& PageSettingsClipboard() {
  static TPageSettingsClipboard clipboard;
  return clipboard;
}

const TClassInfo& TPageFormatForm::StaticClass() {
  static const TClassInfo info{"TPageFormatForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TPageFormatForm::TPageFormatForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Wraps a member function in an event that calls it on this form, so that each handler below
  // takes one line.
  auto notify = [this](const char* Name, void (TPageFormatForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("DlgFormManagerSetDataToControls", &TPageFormatForm::DlgFormManagerSetDataToControls);
  notify("DlgFormManagerGetDataFromControls", &TPageFormatForm::DlgFormManagerGetDataFromControls);
  notify("ControlChange", &TPageFormatForm::ControlChange);
  notify("PredefPageInfoCmbBxChange", &TPageFormatForm::PredefPageInfoCmbBxChange);
  notify("OrientRadBtnsClick", &TPageFormatForm::OrientRadBtnsClick);
  notify("PageControlChange", &TPageFormatForm::PageControlChange);
  notify("DefBtnClick", &TPageFormatForm::DefBtnClick);
  notify("CopyBtnClick", &TPageFormatForm::CopyBtnClick);
  notify("PasteBtnClick", &TPageFormatForm::PasteBtnClick);
  // The form starts without a widened range; HasRange answers false until askContinuousSections
  // sets one.
  Range.StartPos.Par = NoIndex;
}

void TPageFormatForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  FormManager = FindComponentAs<TDlgFormManager>("FormManager");
  PageCtrl = FindComponentAs<TPageControl>("PageCtrl");
  PageWidthUpDnEdt = FindComponentAs<TUpDownEdit>("PageWidthUpDnEdt");
  PageHeightUpDnEdt = FindComponentAs<TUpDownEdit>("PageHeightUpDnEdt");
  TopMarginUpDnEdt = FindComponentAs<TUpDownEdit>("TopMarginUpDnEdt");
  BottomMarginUpDnEdt = FindComponentAs<TUpDownEdit>("BottomMarginUpDnEdt");
  LeftMarginUpDnEdt = FindComponentAs<TUpDownEdit>("LeftMarginUpDnEdt");
  RightMarginUpDnEdt = FindComponentAs<TUpDownEdit>("RightMarginUpDnEdt");
  HeadMargUpDnEdt = FindComponentAs<TUpDownEdit>("HeadMargUpDnEdt");
  FootMargUpDnEdt = FindComponentAs<TUpDownEdit>("FootMargUpDnEdt");
  MirrorMarginChkBx = FindComponentAs<TCheckBox>("MirrorMarginChkBx");
  LeftMarginLbl = FindComponentAs<TLabel>("LeftMarginLbl");
  RightMarginLbl = FindComponentAs<TLabel>("RightMarginLbl");
  InsideMarginLbl = FindComponentAs<TLabel>("InsideMarginLbl");
  OutsideMarginLbl = FindComponentAs<TLabel>("OutsideMarginLbl");
  PredefPageInfoCmbBx = FindComponentAs<TComboBox>("PredefPageInfoCmbBx");
  PortraitRadBtn = FindComponentAs<TRadioButton>("PortraitRadBtn");
  LandscapeRadBtn = FindComponentAs<TRadioButton>("LandscapeRadBtn");
  PortraitImg = FindComponentAs<TPaintBox>("PortraitImg");
  LandscapeImg = FindComponentAs<TPaintBox>("LandscapeImg");
  DifferHeadFootChkBx = FindComponentAs<TCheckBox>("DifferHeadFootChkBx");
  DifferFirstPageChkBx = FindComponentAs<TCheckBox>("DifferFirstPageChkBx");
  SuppressEndnotesChkBx = FindComponentAs<TCheckBox>("SuppressEndnotesChkBx");
  PreviewImg = FindComponentAs<TPaintBox>("PreviewImg");
  ApplyToCmbBx = FindComponentAs<TComboBox>("ApplyToCmbBx");
  PasteBtn = FindComponentAs<TButton>("PasteBtn");
  PreviewImg->OnPaint = [this](TObject*) { paintPreview(); };
  PortraitImg->OnPaint = [this](TObject*) { paintOrientation(PortraitImg, false); };
  LandscapeImg->OnPaint = [this](TObject*) { paintOrientation(LandscapeImg, true); };
  // The named sizes; "custom" joins as the last item while the page matches none.
  for (std::int32_t i = 0; i < CustomPaperSize; ++i) {
    std::string name;
    GetPaperSizeName(i, false, name);
    PredefPageInfoCmbBx->Items->Add(name);
  }
}

// The edits hold hundredths of the unit, the page record twips. With inches as the unit, an edit
// value of 100 stands for 1440 twips.
std::int32_t TPageFormatForm::toTwips(TUpDownEdit* Edit) const { return Units100ToTwips(Edit->ReadValue(), unit); }

// A maximum below the minimum is raised to it, so the edit never gets a reversed range. This
// happens when a page is smaller than MinPageRoom and the margin limit turns negative: the range
// is then 0 to 0.
void TPageFormatForm::setLimits(TUpDownEdit* Edit, std::int32_t MinTwips, std::int32_t MaxTwips) {
  Edit->WriteMin(TwipsToUnits100(MinTwips, unit));
  Edit->WriteMax(TwipsToUnits100(std::max(MinTwips, MaxTwips), unit));
}

// Prepares the form once before it is shown. The unit and its suffix come first, since the limits
// are converted with them; the fill from Params comes last and switches the manager on.
void TPageFormatForm::Setup(TDoc& ADoc, const TPageParams& AParams) {
  Doc = &ADoc;
  Params = AParams;
  // The controls are filled at the end; until then changes read nothing.
  FormManager->Active = false;
  // Kept for the life of the dialog, so that limits, shown values and values read back are
  // converted with one and the same unit.
  unit = Options.General.Measurements;
  const std::string suffix = GetUnitSuffix(unit);
  for (TUpDownEdit* e : {PageWidthUpDnEdt, PageHeightUpDnEdt, TopMarginUpDnEdt, BottomMarginUpDnEdt,
                         LeftMarginUpDnEdt, RightMarginUpDnEdt, HeadMargUpDnEdt, FootMargUpDnEdt})
    e->WriteTailString(suffix);
  // The page size limits are fixed, so they are set once here. Those of the margins depend on the
  // page and are set again at each fill.
  setLimits(PageWidthUpDnEdt, MinPageSize, MaxPageSize);
  setLimits(PageHeightUpDnEdt, MinPageSize, MaxPageSize);
  // The endnote switch belongs to the sections, not to the page record the
  // dialog hands back: it shows the caret section's state.
  const TSection* section = ADoc.GetSectionOfPar(ADoc.Caret.Par);
  ShowNoEndnotes(section && section->NoEndnotesHere ? 1 : 0);

  TStrings& items = *ApplyToCmbBx->Items;
  items.Clear();
  std::uint8_t value = atThisSection;
  // With this flag the caller wants the current section alone. The list is filled as for a
  // document of two sections and only that one choice is taken over, with its object as well as
  // its text, into a box that is then disabled.
  if (CommandManagerFlags & cmfSingleSection) {
    TStringList all;
    std::uint8_t def = 255;
    TApplyToState state;
    state.SectionCount = 2;
    FillApplyToChoices(akPageSetup, state, all, def);
    for (std::int32_t i = 0; i < all.GetCount(); ++i)
      if (ApplyToChoiceCode(all, i) == atThisSection) items.AddObject(all.Get(i), all.GetObject(i));
    ApplyToCmbBx->WriteEnabled(false);
  } else {
    value = 255;
    FillApplyToChoices(ADoc, akPageSetup, items, value);
    // Selected text is not kept as the preselected target; the whole document takes its place.
    if (value == atSelectedText) value = atWholeDocument;
  }
  // The first item is selected when none has the wanted code, and none at all when the list is
  // empty.
  std::int32_t chosen = 0;
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (ApplyToChoiceCode(items, i) == value) {
      chosen = i;
      break;
    }
  ApplyToCmbBx->SetItemIndex(items.GetCount() > 0 ? chosen : -1);

  Range = TFragment{};
  Range.StartPos.Par = NoIndex;
  for (TUpDownEdit* e : {PageWidthUpDnEdt, PageHeightUpDnEdt, TopMarginUpDnEdt, BottomMarginUpDnEdt,
                         LeftMarginUpDnEdt, RightMarginUpDnEdt, HeadMargUpDnEdt, FootMargUpDnEdt})
    FormManager->AddEdit(e);
  // The clamp guards against a remembered index that this page control does not have.
  const std::int32_t tab = std::clamp(PageSettingsTabIndex(), 0, PageCtrl->PageCount() - 1);
  PageCtrl->WriteActivePage(PageCtrl->GetPage(tab));
  // Each tab has its own help page, counted up from the base: tab 0 gives 4000 and tab 2 gives
  // 4002.
  SetHelpId(PageSettingsHelpId + tab);
  DlgFormManagerSetDataToControls(this);
}

std::uint8_t TPageFormatForm::ApplyTo() const {
  const std::int32_t i = ApplyToCmbBx->GetItemIndex();
  // With nothing selected the whole document is the target.
  return i >= 0 ? ApplyToChoiceCode(*ApplyToCmbBx->Items, i) : atWholeDocument;
}

bool TPageFormatForm::HasRange() const { return !emptyRange(Range); }

// Remembers the state shown as well as setting the box, because ChosenNoEndnotes reports a change
// against it.
void TPageFormatForm::ShowNoEndnotes(std::uint8_t Value) {
  ShownNoEndnotes = Value ? 1 : 0;
  SuppressEndnotesChkBx->WriteChecked(ShownNoEndnotes != 0);
}

// Reports a value only if the user changed the box. Shown as 1 and then cleared it returns 0;
// still checked it returns KeepSectionEndnotes, so sections whose state differs from the caret's
// are not overwritten by a box nobody touched.
std::uint8_t TPageFormatForm::ChosenNoEndnotes() const {
  const std::uint8_t chosen = SuppressEndnotesChkBx->ReadChecked() ? 1 : 0;
  return chosen == ShownNoEndnotes ? KeepSectionEndnotes : chosen;
}

// Shows Params in the controls. Active is off for the duration, as writing a control may raise its
// change event, and the handlers that test the flag then return at once.
void TPageFormatForm::DlgFormManagerSetDataToControls(TObject*) {
  FormManager->Active = false;
  // One margin may take the page up to MinPageRoom. Two margins that are each within the limit can
  // still be too large together, which checkMargins tests on OK.
  const std::int32_t vertical = Params.PageHeight - MinPageRoom;
  const std::int32_t horizontal = Params.PageWidth - MinPageRoom;
  setLimits(TopMarginUpDnEdt, 0, vertical);
  setLimits(BottomMarginUpDnEdt, 0, vertical);
  setLimits(HeadMargUpDnEdt, 0, vertical);
  setLimits(FootMargUpDnEdt, 0, vertical);
  setLimits(LeftMarginUpDnEdt, 0, horizontal);
  setLimits(RightMarginUpDnEdt, 0, horizontal);

  // With mirrored margins the same two edits mean inside and outside instead of left and right, so
  // only the labels are exchanged.
  const bool mirror = Params.MirrorMargins != 0;
  MirrorMarginChkBx->WriteChecked(mirror);
  LeftMarginLbl->WriteVisible(!mirror);
  RightMarginLbl->WriteVisible(!mirror);
  InsideMarginLbl->WriteVisible(mirror);
  OutsideMarginLbl->WriteVisible(mirror);

  const std::pair<TUpDownEdit*, std::int32_t> values[] = {
      {PageWidthUpDnEdt, Params.PageWidth},     {PageHeightUpDnEdt, Params.PageHeight},
      {TopMarginUpDnEdt, Params.TopMargin},     {BottomMarginUpDnEdt, Params.BottomMargin},
      {LeftMarginUpDnEdt, Params.LeftMargin},   {RightMarginUpDnEdt, Params.RightMargin},
      {HeadMargUpDnEdt, Params.HeaderDistance}, {FootMargUpDnEdt, Params.FooterDistance}};
  // An edit listed as invalid keeps the user's text. A handler that has to replace it must first
  // take the edit off the manager's skip list, as the paper size and orientation handlers do.
  for (const auto& [edit, twips] : values)
    if (FormManager->IsEditValid(edit)) edit->WriteValue(TwipsToUnits100(twips, unit));

  const bool landscape = Params.Landscape != 0;
  PortraitRadBtn->WriteChecked(!landscape);
  LandscapeRadBtn->WriteChecked(landscape);
  PortraitImg->WriteVisible(!landscape);
  LandscapeImg->WriteVisible(landscape);

  // The paper name is derived from the size, not stored. The "custom" item exists just while no
  // named size matches: it is added if missing and deleted once a size matches again, so index
  // CustomPaperSize is valid whenever it is selected.
  const std::int32_t paper = FindPaperSize(Params.PageWidth, Params.PageHeight);
  TStrings& papers = *PredefPageInfoCmbBx->Items;
  if (paper == CustomPaperSize && papers.GetCount() <= CustomPaperSize) {
    std::string name;
    GetPaperSizeName(CustomPaperSize, false, name);
    papers.Add(name);
  } else if (paper != CustomPaperSize && papers.GetCount() > CustomPaperSize) {
    papers.Delete(CustomPaperSize);
  }
  PredefPageInfoCmbBx->SetItemIndex(paper);

  DifferHeadFootChkBx->WriteChecked(Params.FacingPages != 0);
  DifferFirstPageChkBx->WriteChecked(Params.TitlePage != 0);
  // Refreshed with each fill, which is how CopyBtnClick makes the button available right after
  // copying.
  PasteBtn->WriteEnabled(PageSettingsClipboard().Full);
  PreviewImg->Invalidate();
  FormManager->Active = true;
}

// Reads the controls into Params. Orientation is not read here because its handler stores it
// itself, together with the exchanged page size.
void TPageFormatForm::DlgFormManagerGetDataFromControls(TObject*) {
  // Comes first, as the loop below skips edits without a usable value; their fields in Params keep
  // the last good number.
  FormManager->CollectInvalidEdits();
  const std::pair<TUpDownEdit*, std::int32_t*> fields[] = {
      {PageWidthUpDnEdt, &Params.PageWidth},     {PageHeightUpDnEdt, &Params.PageHeight},
      {TopMarginUpDnEdt, &Params.TopMargin},     {BottomMarginUpDnEdt, &Params.BottomMargin},
      {LeftMarginUpDnEdt, &Params.LeftMargin},   {RightMarginUpDnEdt, &Params.RightMargin},
      {HeadMargUpDnEdt, &Params.HeaderDistance}, {FootMargUpDnEdt, &Params.FooterDistance}};
  for (const auto& [edit, field] : fields)
    if (FormManager->EditHasValue(edit)) *field = toTwips(edit);
  Params.MirrorMargins = MirrorMarginChkBx->ReadChecked() ? 1 : 0;
  Params.FacingPages = DifferHeadFootChkBx->ReadChecked() ? 1 : 0;
  Params.TitlePage = DifferFirstPageChkBx->ReadChecked() ? 1 : 0;
}

void TPageFormatForm::ControlChange(TObject* Sender) {
  // The target is not part of Params, so there is nothing to read back, but the preview is drawn
  // with it and must be painted again.
  if (Sender == ApplyToCmbBx) {
    PreviewImg->Invalidate();
    return;
  }
  FormManager->ControlChanged(Sender);
}

void TPageFormatForm::PredefPageInfoCmbBxChange(TObject*) {
  if (!FormManager->Active) return;
  const std::int32_t index = PredefPageInfoCmbBx->GetItemIndex();
  // The "custom" item falls outside this test: it changes no size, and the fill below selects
  // whatever entry matches the page.
  if (index >= 0 && index < CustomPaperSize) {
    const TPageFormat& size = PaperSizes[static_cast<std::size_t>(index)];
    // The width and height of a named size are exchanged for a landscape page, so choosing a paper
    // keeps the orientation.
    Params.PageWidth = Params.Landscape ? size.Height : size.Width;
    Params.PageHeight = Params.Landscape ? size.Width : size.Height;
  }
  // The new size must appear even where the user had left an invalid number, so both edits come
  // off the skip list before the fill.
  FormManager->RemoveFromSkipList(PageWidthUpDnEdt);
  FormManager->RemoveFromSkipList(PageHeightUpDnEdt);
  DlgFormManagerSetDataToControls(this);
}

// Changes the orientation and, if needed, the page shape. A portrait page of 12240 by 15840
// becomes 15840 by 12240; one flagged portrait but already 15840 by 12240 only gets the new flag.
void TPageFormatForm::OrientRadBtnsClick(TObject*) {
  if (!FormManager->Active) return;
  const bool landscape = LandscapeRadBtn->ReadChecked();
  // Ends here if the orientation is already the stored one, so a second click on the same button
  // doesn't turn the page back.
  if (landscape == (Params.Landscape != 0)) return;
  // A page that already has the new shape keeps its size.
  if ((!Params.Landscape && Params.PageWidth < Params.PageHeight) ||
      (Params.Landscape && Params.PageHeight < Params.PageWidth))
    std::swap(Params.PageWidth, Params.PageHeight);
  Params.Landscape = landscape ? 1 : 0;
  FormManager->RemoveFromSkipList(PageWidthUpDnEdt);
  FormManager->RemoveFromSkipList(PageHeightUpDnEdt);
  DlgFormManagerSetDataToControls(this);
}

void TPageFormatForm::PageControlChange(TObject*) {
  if (const TTabSheet* sheet = PageCtrl->ReadActivePage())
    SetHelpId(PageSettingsHelpId + std::max(0, sheet->ReadPageIndex()));
}

// Applies the current page record to the whole template document through the callback. The
// document being edited is not touched, and sskPage limits the change to the page part of the
// settings.
void TPageFormatForm::DefBtnClick(TObject*) {
  if (!FormManager->ValidateEdits()) return;
  TSectionSettings settings;
  settings.Page = Params;
  ChangeDefaultTemplate(DefaultPageQuestion, [&](TDoc& Template) {
    Template.ApplySectionSettings(atWholeDocument, nullptr, settings, sskPage);
  });
}

void TPageFormatForm::CopyBtnClick(TObject*) {
  // An invalid edit stops the copy, since its field in Params would still hold an older number
  // than the one on screen.
  if (!FormManager->ValidateEdits()) return;
  PageSettingsClipboard().Params = Params;
  PageSettingsClipboard().Full = true;
  DlgFormManagerSetDataToControls(this);
}

void TPageFormatForm::PasteBtnClick(TObject*) {
  if (!PageSettingsClipboard().Full) return;
  Params = PageSettingsClipboard().Params;
  // The whole record is replaced, so edits with invalid text must take the pasted values too;
  // clearing the list lets the fill write them.
  FormManager->SkipList.clear();
  DlgFormManagerSetDataToControls(this);
}

// Returns whether the dialog may close. Margins that leave less than MinPageRoom are refused
// outright; those below the printer's minimum only lead to a question.
bool TPageFormatForm::checkMargins() {
  // The room left must reach MinPageRoom. A width of 12240 with margins of 6000 on both sides
  // leaves 240 twips, which fails if MinPageRoom is larger.
  if (Params.PageWidth < Params.LeftMargin + Params.RightMargin + MinPageRoom) {
    ShowInformation(WidthTooSmall);
    return false;
  }
  if (Params.PageHeight < Params.TopMargin + Params.BottomMargin + MinPageRoom) {
    ShowInformation(HeightTooSmall);
    return false;
  }
  // If there is no printer query, or it fails, the minimums are zero. Margins of zero or more then
  // pass without a question.
  RECT least{0, 0, 0, 0};
  const auto query = ViewServices().PrinterMinMargins;
  if (!query || !query(Params, least)) least = RECT{0, 0, 0, 0};
  // Header and footer distances count only if some page shows a header or footer; otherwise a
  // small distance has no visible effect.
  const bool distances = Doc && hasHeadersOrFooters(*Doc);
  const bool outside = Params.LeftMargin < least.left || Params.TopMargin < least.top ||
                       Params.RightMargin < least.right || Params.BottomMargin < least.bottom ||
                       (distances && (Params.HeaderDistance < least.top || Params.FooterDistance < least.bottom));
  if (!outside) return true;
  // Brings the first tab forward before the question is asked. The handler is called directly so
  // that the help number follows the tab.
  PageCtrl->WriteActivePage(PageCtrl->GetPage(0));
  PageControlChange(PageCtrl);
  const TModalResult answer = ShowOptionalMessage(std::string(OptionalMessages[MarginsQuestion].Text), mkConfirmation,
                                                  MarginsQuestion);
  // No accepts the margins as they are and lets the dialog close.
  if (answer == mrNo) return true;
  if (answer == mrYes) {
    // Yes raises only the margins that are too small: with a minimum of 360, a margin of 200
    // becomes 360 and one of 720 stays. The function still returns false, so the dialog remains
    // open and shows the corrected values until OK is pressed again.
    Params.LeftMargin = std::max(Params.LeftMargin, static_cast<std::int32_t>(least.left));
    Params.TopMargin = std::max(Params.TopMargin, static_cast<std::int32_t>(least.top));
    Params.RightMargin = std::max(Params.RightMargin, static_cast<std::int32_t>(least.right));
    Params.BottomMargin = std::max(Params.BottomMargin, static_cast<std::int32_t>(least.bottom));
    if (distances) {
      Params.HeaderDistance = std::max(Params.HeaderDistance, static_cast<std::int32_t>(least.top));
      Params.FooterDistance = std::max(Params.FooterDistance, static_cast<std::int32_t>(least.bottom));
    }
    FormManager->SkipList.clear();
    DlgFormManagerSetDataToControls(this);
  }
  return false;
}

// Asks whether neighbouring sections should be changed too when the target is this section or the
// selected ones. Returns false only if the question is dismissed without Yes or No, which keeps
// the dialog open.
bool TPageFormatForm::askContinuousSections() {
  // Clears the answer of an earlier OK that did not close the dialog; the target may have changed
  // since.
  Range = TFragment{};
  Range.StartPos.Par = NoIndex;
  if (CommandManagerFlags & cmfSkipSequence) return true;
  const std::uint8_t target = ApplyTo();
  if (!Doc || (target != atThisSection && target != atSelectedSections)) return true;
  TFragment chosen;
  // The caret's section is the range for one section; for several it runs from the section where
  // the selection starts to the one where it ends.
  if (target == atThisSection) {
    if (!sectionsRange(*Doc, Doc->Caret.Par, Doc->Caret.Par, chosen)) return true;
  } else {
    TFragment bounds;
    Doc->Selection->GetBounds(bounds);
    if (!sectionsRange(*Doc, bounds.StartPos.Par, bounds.EndPos.Par, chosen)) return true;
  }
  TFragment widened;
  ExpandToSections(*Doc, chosen, widened);
  // Nothing was added by widening, so the target stands as chosen and there is nothing to ask.
  if (TextPosEqual(widened.StartPos, chosen.StartPos) && TextPosEqual(widened.EndPos, chosen.EndPos)) return true;
  const TPooledList sections(Doc->GetSectionsOfRange(widened));
  // The number shown in the question counts the sections of the widened range, including those
  // originally chosen.
  const std::int32_t count = sections ? sections->Count : 0;
  const TModalResult answer =
      ShowOptionalMessage(FormatMessage(std::string(OptionalMessages[ContinuousSectionsQuestion].Text), count),
                          mkConfirmation, ContinuousSectionsQuestion);
  // Only Yes sets Range, and with it HasRange. After No the dialog closes without a range and the
  // caller has just the "Apply to" code.
  if (answer == mrYes) Range = widened;
  return answer == mrYes || answer == mrNo;
}

void TPageFormatForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  // The inherited handler runs first because it deals with the click as such; the checks below can
  // then take the closing back.
  TStdDlgForm::DlgButtonClick(Sender);
  if (!button || button->Kind != dbOK) return;
  // Setting ModalResult to 0 keeps the dialog open. The order matters: the margins are compared
  // only once the edits are valid, and the question about sections comes only after the margins
  // are accepted.
  if (!FormManager->ValidateEdits() || !checkMargins() || !askContinuousSections()) ModalResult = 0;
}

void TPageFormatForm::paintPreview() {
  TCanvas& canvas = *PreviewImg->Canvas;
  const RECT r{0, 0, PreviewImg->Width, PreviewImg->Height};
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clBtnFace);
  canvas.FillRect(r);
  // The dialog does not edit columns, so the preview is drawn with a default column format.
  TSectFormat oneColumn;
  PaintPagePreview(canvas, r, Params, &oneColumn, nullptr, ApplyTo(), 0);
}

void TPageFormatForm::paintOrientation(TPaintBox* Box, bool Landscape) {
  // A sheet with a folded corner and a few text lines, upright or on its side.
  TCanvas& canvas = *Box->Canvas;
  // The sheet is 32 by 44 pixels upright and 44 by 32 on its side, centred in the box by the next
  // line.
  const std::int32_t w = Landscape ? 44 : 32, h = Landscape ? 32 : 44;
  const std::int32_t x = (Box->Width - w) / 2, y = (Box->Height - h) / 2;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(clWindow);
  canvas.FillRect(RECT{x, y, x + w, y + h});
  canvas.Brush->WriteColor(clWindowText);
  canvas.FrameRect(RECT{x, y, x + w, y + h});
  canvas.Brush->WriteColor(clBtnShadow);
  // Lines start 8 pixels below the top edge, every 6 pixels, and stop short of the last 6. That
  // makes five lines on the upright sheet, at 8, 14, 20, 26 and 32, and three on the other.
  for (std::int32_t line = y + 8; line < y + h - 6; line += 6) canvas.FillRect(RECT{x + 6, line, x + w - 6, line + 2});
}

// Owns the form and frees it on both ways out. The caller's parameters are written only after OK,
// so a cancelled dialog leaves them as they were.
bool ShowPageSettingsDialog(TDoc& Doc, TPageParams& Params, std::uint8_t& ApplyTo, TFragment& Range, bool& HasRange,
                            std::uint8_t& NoEndnotes) {
  auto* form = CreateForm<TPageFormatForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Params);
    // Has to follow Setup, which shows the state of the caret's section; a value from the caller
    // replaces that one.
    if (NoEndnotes != KeepSectionEndnotes) form->ShowNoEndnotes(NoEndnotes);
    ok = form->RunModal() == 1;
    // Remembered after Cancel as well as after OK, and read before the form is freed.
    if (const TTabSheet* sheet = form->PageCtrl->ReadActivePage())
      PageSettingsTabIndex() = std::max(0, sheet->ReadPageIndex());
    if (ok) {
      Params = form->Params;
      ApplyTo = form->ApplyTo();
      HasRange = form->HasRange();
      // Without a widened range the caller's Range is left alone, so HasRange has to be tested
      // before it is used.
      if (HasRange) Range = form->Range;
      NoEndnotes = form->ChosenNoEndnotes();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
