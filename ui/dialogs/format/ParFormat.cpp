// The Paragraph Format dialog (see ParFormat.h).
#include "ui/dialogs/format/ParFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "operations/Formatting.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/dialogs/format/EditTabFrm.h"
#include "ui/dialogs/format/FormatPalManager.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/DlgFormManager.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Templates.h"

namespace {

// Written to the record for whatever negative spacing is typed and compared for equality when the
// controls are filled, so automatic spacing has to be stored as exactly this value to show as
// "Auto".
constexpr std::int32_t AutoSpace = -20;  // twips: automatic spacing before or after
// In twips, half an inch: the size used when "Indent" or "Outdent" is picked while the size box is
// empty, invalid or zero.
constexpr std::int32_t DefaultFirstLine = 720;
const char* const DefaultParagraphQuestion =
    "Do you want the current paragraph settings to become the default paragraph settings?";

bool isFormatUnset(std::int32_t V) { return V == FormatUnset; }

// Lowers A but not B, so B has to be passed in lower case. The cast to unsigned char is needed
// because tolower is undefined for negative char values.
bool sameText(const std::string& A, const char* B) {
  std::string a = A;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == B;
}

// The fields 14, 15, 17, 18 and 19 belong to the paragraph, not to a pasted format.
constexpr int OwnFields[] = {pfStyleIndex, pfOutlineLevel, pfList, pfListLevel, pfInTable};

}  // namespace

const TClassInfo& TParFormatForm::StaticClass() {
  static const TClassInfo info{"TParFormatForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

// Registers the handlers under their method names as text. The wrappers capture this form, so they
// may not be called after it is gone.
TParFormatForm::TParFormatForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  auto notify = [this](const char* Name, void (TParFormatForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("ControlChange", &TParFormatForm::ControlChange);
  notify("DlgFormManagerGetDataFromControls", &TParFormatForm::DlgFormManagerGetDataFromControls);
  notify("DlgFormManagerSetDataToControls", &TParFormatForm::DlgFormManagerSetDataToControls);
  notify("SetUndefValMenuItemClick", &TParFormatForm::SetUndefValMenuItemClick);
  notify("DefBtnClick", &TParFormatForm::DefBtnClick);
  notify("TabBtnClick", &TParFormatForm::TabBtnClick);
  notify("CopyBtnClick", &TParFormatForm::CopyBtnClick);
  notify("PasteBtnClick", &TParFormatForm::PasteBtnClick);
}

void TParFormatForm::AfterLoad() {
  // The OK and Cancel row is three quarters of the usual width.
  Buttons->ButtonWidth = Buttons->ButtonWidth * 3 / 4;
  TStdDlgForm::AfterLoad();
  // The pointers found here are used by all the filling and reading code, so Setup must not run
  // before AfterLoad. The loops below use the edits without a null check, so the names have to
  // exist in the loaded form.
  AlignCmbBx = FindComponentAs<TComboBox>("AlignCmbBx");
  OutlineLvlCmbBx = FindComponentAs<TComboBox>("OutlineLvlCmbBx");
  FICmbBx = FindComponentAs<TComboBox>("FICmbBx");
  LineSpacingCmbBx = FindComponentAs<TComboBox>("LineSpacingCmbBx");
  LIUpDnEdt = FindComponentAs<TUpDownEdit>("LIUpDnEdt");
  RIUpDnEdt = FindComponentAs<TUpDownEdit>("RIUpDnEdt");
  FIUpDnEdt = FindComponentAs<TUpDownEdit>("FIUpDnEdt");
  SpaceBeforeUpDnEdt = FindComponentAs<TUpDownEdit>("SpaceBeforeUpDnEdt");
  SpaceAfterUpDnEdt = FindComponentAs<TUpDownEdit>("SpaceAfterUpDnEdt");
  LineSpacingValUpDnEdt = FindComponentAs<TUpDownEdit>("LineSpacingValUpDnEdt");
  KeepWithNextChkBx = FindComponentAs<TCheckBox>("KeepWithNextChkBx");
  KeepIntactChkBx = FindComponentAs<TCheckBox>("KeepIntactChkBx");
  PageBreakChkBx = FindComponentAs<TCheckBox>("PageBreakChkBx");
  WidowOrphanChkBx = FindComponentAs<TCheckBox>("WidowOrphanChkBx");
  DontHyphChkBx = FindComponentAs<TCheckBox>("DontHyphChkBx");
  ContextSpaceChkBx = FindComponentAs<TCheckBox>("ContextSpaceChkBx");
  DefBtn = FindComponentAs<TButton>("DefBtn");
  TabBtn = FindComponentAs<TButton>("TabBtn");
  CopyBtn = FindComponentAs<TButton>("CopyBtn");
  PasteBtn = FindComponentAs<TButton>("PasteBtn");
  FormManager = FindComponentAs<TDlgFormManager>("FormManager");
  SetUndefValPopupMenu = FindComponentAs<TPopupMenu>("SetUndefValPopupMenu");
  for (TUpDownEdit* e : {LIUpDnEdt, RIUpDnEdt, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt, LineSpacingValUpDnEdt})
    e->OnValueChanged = [this](TObject* s) { ControlChange(s); };
  // The first line box has a handler of its own because typing there can also change the left
  // indent and the kind in FICmbBx. The other edits go through ControlChange to the form manager.
  FIUpDnEdt->OnValueChanged = [this](TObject* s) { FIChanged(s); };
  // "Auto" is the automatic spacing.
  for (TUpDownEdit* e : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt})
    e->OnParseText = [](const std::string& Text, std::int32_t& Value) {
      if (!sameText(Text, "auto")) return false;
      // The edit works in hundredths of a point, so the -20 twips become -100. Setup sets the
      // minimum of both spacing edits to the same value, which keeps "Auto" within their range.
      Value = TwipsToPt100(AutoSpace);
      return true;
    };
}

// Switches the value box between a number of lines and a size in points. Both are held in
// hundredths: 10 to 2000 means 0.1 to 20 lines, or the upper limit is the page height in points.
// An unchanged mode returns at once, so a new page height does not reach Max unless the mode
// flips.
void TParFormatForm::setLineSpacingMode(bool Multiple) {
  if (Multiple == multipleMode) return;
  multipleMode = Multiple;
  TUpDownEdit* e = LineSpacingValUpDnEdt;
  e->Min = 10;
  e->Max = Multiple ? 2000 : std::max(10, TwipsToPt100(Page.PageHeight));
  e->WriteTailString(Multiple ? "" : " pt");
}

// Prepares the form for one run: copies the record and the page, sets units, ranges and lists,
// then fills the controls through refill. While filling is set, the change events of the controls
// are ignored, so setting them up cannot write back into Format. The edits are added to the form
// manager here, so it is meant to be called once per form.
void TParFormatForm::Setup(const TParFormat& AFormat, const TPageParams& APage, std::int32_t AOptions) {
  filling = true;
  Format = AFormat;
  Page = APage;
  Options = AOptions;
  // The global program options, not the member of the same name, which holds the pfo flags of this
  // call.
  unit = ::Options.General.Measurements;
  if (TDoc* doc = GetActiveDoc()) DefaultTab = doc->DefaultTabWidth > 0 ? doc->DefaultTabWidth : 720;
  std::int32_t width = Page.TextWidth;
  // A missing text width is worked out from the page: 12240 wide with margins of 1800 gives 8640
  // twips. If that is not positive either, 22 inches (31680 twips) keep the indent ranges usable.
  if (width <= 0) width = Page.PageWidth - Page.LeftMargin - Page.RightMargin;
  if (width <= 0) width = 31680;
  const std::int32_t w = TwipsToUnits100(width, unit);
  const std::string suffix = GetUnitSuffix(unit);
  for (TUpDownEdit* e : {LIUpDnEdt, RIUpDnEdt, FIUpDnEdt}) {
    e->WriteTailString(suffix);
    // The first line box holds a size without a sign, because FICmbBx tells indent from outdent.
    // Left and right indents may be negative and reach into the margins.
    e->Min = e == FIUpDnEdt ? 0 : -w;
    e->Max = w;
  }
  for (TUpDownEdit* e : {SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt}) {
    e->Min = TwipsToPt100(AutoSpace);
    e->Max = std::max(100, TwipsToPt100(Page.PageHeight));
  }
  // Set to the opposite mode first, as the next call would otherwise return early and leave the
  // range and the suffix unset.
  multipleMode = false;
  setLineSpacingMode(true);
  // Three lines, the same amount that picking "Multiple" stores (720 / 240). The refill at the end
  // replaces it with the record's own value or empties the box.
  LineSpacingValUpDnEdt->WriteValue(300);

  AlignCmbBx->Items->SetTextStr("Left\nCentered\nRight\nJustified");
  // Body text comes first in the list but is stored as outline level 9, while "Level 1" to "Level
  // 9" are stored as 0 to 8.
  std::string levels = "Body text";
  for (int i = 1; i <= 9; ++i) levels += "\nLevel " + std::to_string(i);
  OutlineLvlCmbBx->Items->SetTextStr(levels);
  OutlineLvlCmbBx->WriteDropDownCount(10);
  FICmbBx->Items->SetTextStr("(none)\nIndent\nOutdent");
  // The positions are used as the ls constants and as the index into the table of
  // LineSpacingCmbBxChange, so the order must agree with both.
  LineSpacingCmbBx->Items->SetTextStr("Single\n1.5 lines\nDouble\nAt least\nExactly\nMultiple");
  OutlineLvlCmbBx->WriteEnabled(!(Options & pfoFixedOutline));

  const bool undefined = (Options & pfoUndefined) != 0;
  const std::pair<TCheckBox*, int> boxes[] = {
      {KeepWithNextChkBx, pfKeepWithNext}, {KeepIntactChkBx, pfKeepTogether}, {PageBreakChkBx, pfPageBreakBefore},
      {WidowOrphanChkBx, pfWidowControl},  {DontHyphChkBx, pfNoHyphenation},  {ContextSpaceChkBx, pfContextualSpacing}};
  // A box gets its grey third state where undefined fields are allowed, or where its own field
  // came in unset. In the second case the user can still return to the unset state after clicking.
  for (auto [box, field] : boxes) box->AllowGrayed = undefined || isFormatUnset(Format.Field(field));
  if (undefined)
    for (TControl* c : std::initializer_list<TControl*>{AlignCmbBx, OutlineLvlCmbBx, LIUpDnEdt, RIUpDnEdt, FIUpDnEdt,
                                                        FICmbBx, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt,
                                                        LineSpacingCmbBx, LineSpacingValUpDnEdt})
      c->WritePopupMenu(SetUndefValPopupMenu);
  // EditsValid walks the manager's list, so an edit left out here would not be checked before OK,
  // Copy or Set as Default.
  for (TUpDownEdit* e :
       {LIUpDnEdt, RIUpDnEdt, FIUpDnEdt, SpaceBeforeUpDnEdt, SpaceAfterUpDnEdt, LineSpacingValUpDnEdt})
    FormManager->AddEdit(e);
  filling = false;
  refill();
}

// The left indent as the dialog shows it: for an outdent, the place where the first line starts. A
// record with LeftIndent 1440 and FirstIndent -720 shows 720. readIndent does the reverse.
std::int32_t TParFormatForm::shownLeft() const {
  const TParFormat& f = Format;
  if (isFormatUnset(f.LeftIndent)) return FormatUnset;
  return !isFormatUnset(f.FirstIndent) && f.FirstIndent < 0 ? f.LeftIndent + f.FirstIndent : f.LeftIndent;
}

void TParFormatForm::ControlChange(TObject* Sender) {
  if (filling || !FormManager) return;
  FormManager->ControlChanged(Sender);
}

// Clearing the skip list first makes the fill reach all controls, including edits whose invalid
// text would otherwise be kept.
void TParFormatForm::refill() {
  FormManager->SkipList.clear();
  DlgFormManagerSetDataToControls(nullptr);
}

// ---- control to record ----------------------------------------------------------------

void TParFormatForm::readIndent(TUpDownEdit* Edit) {
  TParFormat& f = Format;
  std::int32_t& field = Edit == RIUpDnEdt ? f.RightIndent : f.LeftIndent;
  // An empty box unsets the field if undefined values are allowed; otherwise the record keeps its
  // last value. Invalid text leaves the record alone as well.
  if (Edit->GetText().empty()) {
    if (Options & pfoUndefined) field = FormatUnset;
    return;
  }
  if (!FormManager->IsEditValid(Edit) || !Edit->IsValid()) return;
  const std::int32_t twips = Units100ToTwips(Edit->ReadValue(), unit);
  // Turns the shown position back into the stored indent: 720 typed with a first line of -720 is
  // stored as 1440, so the first line starts where the user asked.
  if (Edit == LIUpDnEdt && !isFormatUnset(f.FirstIndent) && f.FirstIndent < 0) field = twips - f.FirstIndent;
  else field = twips;
}

void TParFormatForm::readSpace(TUpDownEdit* Edit) {
  std::int32_t& field = Edit == SpaceBeforeUpDnEdt ? Format.SpaceBefore : Format.SpaceAfter;
  if (Edit->GetText().empty()) {
    if (Options & pfoUndefined) field = FormatUnset;
    return;
  }
  if (!FormManager->IsEditValid(Edit) || !Edit->IsValid()) return;
  std::int32_t twips = Pt100ToTwips(Edit->ReadValue());
  // All negative entries collapse into the one automatic value, so -0.5 pt, which is -10 twips, is
  // stored as -20.
  if (twips < 0) twips = AutoSpace;
  field = twips;
}

// Stores the value in the form its kind needs. "Exactly" is marked by a negative sign, so 12 pt
// becomes -240, while "At least" stores +240; both have LineMultiple 0. Multiples are counted in
// 240ths of a line: 1.5 lines are read as 150 and stored as 360 with LineMultiple 1.
void TParFormatForm::readLineSpacingValue() {
  TUpDownEdit* e = LineSpacingValUpDnEdt;
  TParFormat& f = Format;
  if (e->GetText().empty()) {
    if (Options & pfoUndefined) f.LineSpacing = FormatUnset;
    return;
  }
  if (!FormManager->IsEditValid(e) || !e->IsValid()) return;
  const std::int32_t kind = LineSpacingCmbBx->GetItemIndex();
  if (!multipleMode) {
    const std::int32_t twips = Pt100ToTwips(e->ReadValue());
    f.LineMultiple = 0;
    f.LineSpacing = kind == lsExactly ? -twips : twips;
  } else {
    f.LineMultiple = 1;
    f.LineSpacing = MulDiv(e->ReadValue(), 240, 100);
  }
}

// Moves the one changed control into the record. Fields of other controls stay untouched, apart
// from indents and line spacing that depend on each other, so unset fields survive edits made
// elsewhere.
void TParFormatForm::DlgFormManagerGetDataFromControls(TObject* Sender) {
  // The read methods below ask IsEditValid, so the list of invalid edits has to be brought up to
  // date first.
  FormManager->CollectInvalidEdits();
  TParFormat& f = Format;
  const bool undefined = (Options & pfoUndefined) != 0;
  if (Sender == AlignCmbBx) {
    const std::int32_t i = AlignCmbBx->GetItemIndex();
    if (i >= 0) f.Alignment = i;
    else if (undefined) f.Alignment = FormatUnset;
  } else if (Sender == OutlineLvlCmbBx) {
    if (Options & pfoFixedOutline) return;
    const std::int32_t i = OutlineLvlCmbBx->GetItemIndex();
    // Index 0, body text, becomes 9; index 1, "Level 1", becomes 0.
    if (i >= 0) f.OutlineLevel = i == 0 ? 9 : i - 1;
    else if (undefined) f.OutlineLevel = FormatUnset;
  } else if (Sender == FICmbBx) {
    FICmbBxChange(Sender);
  } else if (Sender == LineSpacingCmbBx) {
    LineSpacingCmbBxChange(Sender);
  } else if (Sender == LIUpDnEdt || Sender == RIUpDnEdt) {
    readIndent(static_cast<TUpDownEdit*>(Sender));
  } else if (Sender == SpaceBeforeUpDnEdt || Sender == SpaceAfterUpDnEdt) {
    readSpace(static_cast<TUpDownEdit*>(Sender));
  } else if (Sender == LineSpacingValUpDnEdt) {
    readLineSpacingValue();
  } else if (auto* box = dynamic_cast<TCheckBox*>(Sender)) {
    // The same pairs of box and field as in Setup; a new check box has to be added to both and to
    // the fill method.
    const std::pair<TCheckBox*, int> boxes[] = {
        {KeepWithNextChkBx, pfKeepWithNext}, {KeepIntactChkBx, pfKeepTogether}, {PageBreakChkBx, pfPageBreakBefore},
        {WidowOrphanChkBx, pfWidowControl},  {DontHyphChkBx, pfNoHyphenation},  {ContextSpaceChkBx, pfContextualSpacing}};
    for (auto [b, field] : boxes)
      if (b == box)
        f.Field(field) = box->ReadState() == cbGrayed ? FormatUnset : box->ReadState() == cbChecked ? 1 : 0;
  }
}

// Changes the kind of first line indent while the first line's starting point stays put. From
// LeftIndent 1440 and FirstIndent -720, picking "Indent" gives 720 and +720; picking "Outdent"
// again gives 1440 and -720. It does nothing while the controls are being filled, unless the
// manager is handling a control change.
void TParFormatForm::FICmbBxChange(TObject*) {
  if (!FormManager->Active && !FormManager->ChangingControl) return;
  TParFormat& f = Format;
  // The first line starts from where "Left" shows it.
  if (!isFormatUnset(f.FirstIndent) && !isFormatUnset(f.LeftIndent) && f.FirstIndent < 0) f.LeftIndent += f.FirstIndent;
  std::int32_t magnitude = DefaultFirstLine;
  if (!FIUpDnEdt->GetText().empty() && FIUpDnEdt->IsValid() && FIUpDnEdt->ReadValue() != 0)
    magnitude = std::abs(Units100ToTwips(FIUpDnEdt->ReadValue(), unit));
  switch (FICmbBx->GetItemIndex()) {
    case 0: f.FirstIndent = 0; break;
    case 1: f.FirstIndent = magnitude; break;
    case 2:
      f.FirstIndent = -magnitude;
      // FirstIndent is negative here, so this raises the left indent by the outdent and the first
      // line stays where it was.
      if (!isFormatUnset(f.LeftIndent)) f.LeftIndent -= f.FirstIndent;
      break;
    default:
      if (Options & pfoUndefined) f.FirstIndent = FormatUnset;
      break;
  }
  // Lets the next fill write the new size into the box even if its text was invalid before.
  FormManager->RemoveFromSkipList(FIUpDnEdt);
}

// Takes the typed first line size straight into the record and then refreshes the rest of the
// form. Active is switched off meanwhile, so that setting FICmbBx from here does not run
// FICmbBxChange on a half-changed record.
void TParFormatForm::FIChanged(TObject*) {
  if (filling || !FormManager->Active) return;
  FormManager->Active = false;
  TParFormat& f = Format;
  const std::int32_t kind = FICmbBx->GetItemIndex();
  // Takes the old outdent out of LeftIndent again. It must run before FirstIndent is overwritten,
  // since it needs the old value.
  auto restoreLeft = [&] {
    if (!isFormatUnset(f.FirstIndent) && f.FirstIndent < 0 && !isFormatUnset(f.LeftIndent))
      f.LeftIndent += f.FirstIndent;
  };
  bool changed = false;
  if (FIUpDnEdt->GetText().empty()) {
    restoreLeft();
    f.FirstIndent = 0;
    FICmbBx->SetItemIndex(0);
    changed = true;
  } else if (FIUpDnEdt->IsValid()) {
    const std::int32_t twips = Units100ToTwips(FIUpDnEdt->ReadValue(), unit);
    // With LeftIndent 1440 and FirstIndent -720, typing 360 twips first brings the left indent
    // back to 720, then stores -360 and 1080. The shown left position remains 720.
    if (kind == 2) {
      restoreLeft();
      f.FirstIndent = -twips;
      if (!isFormatUnset(f.LeftIndent)) f.LeftIndent += twips;
    } else {
      f.FirstIndent = twips;
    }
    // A size of zero selects "(none)", and a size typed while "(none)" or nothing is selected
    // turns into "Indent".
    if (f.FirstIndent == 0) FICmbBx->SetItemIndex(0);
    else if (kind <= 0) FICmbBx->SetItemIndex(1);
    changed = true;
  }
  FormManager->Active = true;
  // Invalid text, such as a half-typed number, changes neither the record nor the other controls.
  if (!changed) return;
  // Everything else follows; the edit being typed into keeps its text.
  FormManager->CollectInvalidEdits();
  FormManager->SkipList.push_back(FIUpDnEdt);
  FormManager->ChangingControl = FIUpDnEdt;
  DlgFormManagerSetDataToControls(nullptr);
  FormManager->ChangingControl = nullptr;
  FormManager->SkipList.clear();
}

void TParFormatForm::LineSpacingCmbBxChange(TObject*) {
  TParFormat& f = Format;
  // LineSpacing and LineMultiple for the list entries in order: 1, 1.5 and 2 lines in 240ths, at
  // least 12 pt, exactly 12 pt (negative), and 3 lines for "Multiple".
  static constexpr std::pair<std::int32_t, std::int32_t> kinds[] = {{240, 1}, {360, 1}, {480, 1},
                                                                    {240, 0}, {-240, 0}, {720, 1}};
  const std::int32_t i = LineSpacingCmbBx->GetItemIndex();
  if (i >= 0 && i < 6) {
    f.LineSpacing = kinds[i].first;
    f.LineMultiple = kinds[i].second;
  } else if (Options & pfoUndefined) {
    f.LineSpacing = f.LineMultiple = FormatUnset;
  }
  // The value box has to be rewritten for the new kind, even if it held invalid text.
  FormManager->RemoveFromSkipList(LineSpacingValUpDnEdt);
}

// ---- record to controls ---------------------------------------------------------------

void TParFormatForm::DlgFormManagerSetDataToControls(TObject*) {
  const bool wasActive = FormManager->Active;
  FormManager->Active = false;
  filling = true;
  // The destructor ends the fill on return and on an exception alike. Active goes back to its
  // earlier value, but filling is simply cleared, so an outer filling state would not survive a
  // call.
  struct TDone {
    TParFormatForm* F;
    bool Active;
    ~TDone() {
      F->filling = false;
      F->FormManager->Active = Active;
    }
  } done{this, wasActive};
  const TParFormat& f = Format;
  auto may = [&](TControl* C) { return FormManager->IsEditValid(C); };
  auto number = [&](TValidationEdit* Edit, bool Empty, std::int32_t Value) {
    if (!may(Edit)) return;
    if (Empty) {
      Edit->WriteEmpty(true);
      return;
    }
    const bool range = Edit->CheckRange;
    Edit->CheckRange = false;  // a record beyond the page still shows its value
    Edit->WriteValue(Value);
    Edit->CheckRange = range;
  };

  // The list has four alignments; an unset or higher value shows as no selection and stays as it
  // is in the record.
  if (may(AlignCmbBx)) AlignCmbBx->SetItemIndex(isFormatUnset(f.Alignment) || f.Alignment > 3 ? -1 : f.Alignment);
  if (may(OutlineLvlCmbBx))
    OutlineLvlCmbBx->SetItemIndex(f.OutlineLevel == 9 ? 0
                                  : f.OutlineLevel >= 0 && f.OutlineLevel <= 8 ? f.OutlineLevel + 1
                                                                                : -1);
  const std::int32_t left = shownLeft();
  number(LIUpDnEdt, isFormatUnset(left), isFormatUnset(left) ? 0 : TwipsToUnits100(left, unit));
  number(RIUpDnEdt, isFormatUnset(f.RightIndent),
         isFormatUnset(f.RightIndent) ? 0 : TwipsToUnits100(f.RightIndent, unit));
  if (may(FICmbBx))
    FICmbBx->SetItemIndex(isFormatUnset(f.FirstIndent) ? -1 : f.FirstIndent == 0 ? 0 : f.FirstIndent > 0 ? 1 : 2);
  // A first line indent of zero is shown as an empty box beside "(none)". Otherwise the size
  // appears without its sign.
  number(FIUpDnEdt, isFormatUnset(f.FirstIndent) || f.FirstIndent == 0,
         isFormatUnset(f.FirstIndent) ? 0 : TwipsToUnits100(std::abs(f.FirstIndent), unit));

  for (auto [edit, value] : {std::pair{SpaceBeforeUpDnEdt, f.SpaceBefore}, std::pair{SpaceAfterUpDnEdt, f.SpaceAfter}}) {
    if (!may(edit)) continue;
    if (value == AutoSpace) {
      // Text that already reads "auto" in any letter case is left as typed.
      if (!sameText(edit->GetText(), "auto")) edit->SetText("Auto");
    } else {
      number(edit, isFormatUnset(value), isFormatUnset(value) ? 0 : TwipsToPt100(value));
    }
  }

  // Line spacing: the kind and, where it needs one, the value.
  if (isFormatUnset(f.LineSpacing) || isFormatUnset(f.LineMultiple)) {
    if (may(LineSpacingCmbBx)) LineSpacingCmbBx->SetItemIndex(-1);
    setLineSpacingMode(true);
    number(LineSpacingValUpDnEdt, true, 0);
  } else if (f.LineMultiple) {
    std::int32_t kind = lsMultiple;
    // Read before the selection is changed below. If the user is on "Multiple", a value of 240,
    // 360 or 480 stays there; otherwise typing 1 on the way to 1.15 would move the list to
    // "Single" and empty the box.
    const bool multipleChosen = LineSpacingCmbBx->GetItemIndex() == lsMultiple;
    if (!multipleChosen) {
      if (f.LineSpacing == 240) kind = lsSingle;
      else if (f.LineSpacing == 360) kind = lsOneAndHalf;
      else if (f.LineSpacing == 480) kind = lsDouble;
    }
    if (may(LineSpacingCmbBx)) LineSpacingCmbBx->SetItemIndex(kind);
    setLineSpacingMode(true);
    // The named kinds need no number, so the box is emptied for them. For a multiple, 276 is shown
    // as 115 hundredths, that is 1.15 lines.
    number(LineSpacingValUpDnEdt, kind != lsMultiple, MulDiv(f.LineSpacing, 100, 240));
  } else {
    if (may(LineSpacingCmbBx)) LineSpacingCmbBx->SetItemIndex(f.LineSpacing > 0 ? lsAtLeast : lsExactly);
    // The mode is switched before the value is written, so that the suffix and range already
    // belong to points. The sign has been shown by the kind, and -240 appears as 12 pt.
    setLineSpacingMode(false);
    number(LineSpacingValUpDnEdt, false, TwipsToPt100(std::abs(f.LineSpacing)));
  }

  auto check = [&](TCheckBox* Box, std::int32_t Value) {
    if (may(Box)) Box->WriteState(isFormatUnset(Value) ? cbGrayed : Value == 1 ? cbChecked : cbUnchecked);
  };
  check(KeepWithNextChkBx, f.KeepWithNext);
  check(KeepIntactChkBx, f.KeepTogether);
  check(PageBreakChkBx, f.PageBreakBefore);
  check(WidowOrphanChkBx, f.WidowControl);
  check(DontHyphChkBx, f.NoHyphenation);
  check(ContextSpaceChkBx, f.ContextualSpacing);
  // Brought up to date on each fill, which is how Paste becomes available after Copy in the same
  // dialog.
  PasteBtn->WriteEnabled(ParFormatClipboard.Valid != 0);
}

// ---- commands of the form -------------------------------------------------------------

void TParFormatForm::SetUndefined(TControl* C) {
  if (!(Options & pfoUndefined) || !C) return;
  TParFormat& f = Format;
  int field = -1;
  if (C == AlignCmbBx) field = pfAlignment;
  else if (C == OutlineLvlCmbBx) field = (Options & pfoFixedOutline) ? -1 : pfOutlineLevel;
  else if (C == LIUpDnEdt) field = pfLeftIndent;
  else if (C == RIUpDnEdt) field = pfRightIndent;
  else if (C == FICmbBx || C == FIUpDnEdt) field = pfFirstIndent;
  else if (C == SpaceBeforeUpDnEdt) field = pfSpaceBefore;
  else if (C == SpaceAfterUpDnEdt) field = pfSpaceAfter;
  else if (C == LineSpacingCmbBx) field = pfLineMultiple;
  else if (C == LineSpacingValUpDnEdt) field = pfLineSpacing;
  if (field < 0) return;
  // An outdent is part of LeftIndent, so it is taken out before the first line is unset: 1440 with
  // -720 becomes 720, and the shown left position does not jump.
  if (field == pfFirstIndent && FICmbBx->GetItemIndex() == 2 && !isFormatUnset(f.LeftIndent) &&
      !isFormatUnset(f.FirstIndent))
    f.LeftIndent += f.FirstIndent;
  // A spacing value means nothing without its kind, so both are unset together. Unsetting the
  // value alone keeps LineMultiple, though the fill then shows both controls blank.
  if (field == pfLineMultiple) f.LineSpacing = FormatUnset;
  f.Field(field) = FormatUnset;
  refill();
}

void TParFormatForm::SetUndefValMenuItemClick(TObject*) {
  SetUndefined(SetUndefValPopupMenu ? SetUndefValPopupMenu->PopupComponent : nullptr);
}

// Reports the first visible edit with invalid text and stops there. Empty edits pass, because they
// stand for an undefined or unchanged value.
bool TParFormatForm::EditsValid() {
  for (TValidationEdit* e : FormManager->Edits)
    if (e->Visible && !e->GetText().empty() && !e->IsValid()) {
      e->ReportInvalid();
      return false;
    }
  return true;
}

void TParFormatForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  TStdDlgForm::DlgButtonClick(Sender);
  if (button && button->Kind == dbCancel) return;
  // Must follow the base call, which handles the button; a result of 0 then keeps the dialog open
  // so the entry can be corrected. Cancel has already returned, so bad text does not stop the user
  // from leaving.
  if (!EditsValid()) ModalResult = 0;
}

void TParFormatForm::DefBtnClick(TObject*) {
  if (!EditsValid()) return;
  TParFormat applied = Format;
  // Unset in a copy, so the paragraph style is not among the settings applied to the template and
  // the dialog's own record keeps its style.
  applied.StyleIndex = FormatUnset;
  ChangeDefaultTemplate(DefaultParagraphQuestion, [&](TDoc& Template) {
    TFragment whole;
    whole.StartPos = TTextPos{0, 0};
    // Paragraphs count from 0, so a template with three paragraphs is covered from 0 to 2.
    const std::int32_t last = Template.GetParCount() - 1;
    whole.EndPos = TTextPos{last, 0};
    ApplyParFormat(Template, nullptr, &whole, applied);
  });
}

void TParFormatForm::TabBtnClick(TObject*) {
  TTabSettings settings;
  settings.DefaultTab = DefaultTab;
  // -1 stands for no tab table in the tabs dialog. The record is written back after OK there, so
  // cancelling leaves an unset table unset.
  settings.TabTable = isFormatUnset(Format.TabTable) ? -1 : Format.TabTable;
  if (!ShowTabsDialog(settings, ProgramTabManager(), FormatUnset, tdoNoDefaultTab)) return;
  Format.TabTable = settings.TabTable;
}

void TParFormatForm::CopyBtnClick(TObject*) {
  // The record, not the text on screen, is what gets copied. Invalid text has not reached the
  // record, so copying stops until it is corrected.
  if (!EditsValid()) return;
  SetParFormatClipboard(Format, std::string());
  refill();
  MarkFormatPaletteRepaint();
  InvalidateInterface();
}

void TParFormatForm::PasteBtnClick(TObject*) {
  if (!ParFormatClipboard.Valid) return;
  TParFormat pasted = ParFormatClipboard.ParFormat;
  // The current paragraph's style, outline level, list, list level and table state replace the
  // pasted ones before the record is taken over.
  for (int field : OwnFields) pasted.Field(field) = Format.Field(field);
  Format = pasted;
  for (TValidationEdit* e : FormManager->Edits) e->WriteEmpty(true);
  refill();
}

// Runs the dialog on a copy of Format and returns true on OK; after Cancel the caller's record is
// unchanged. The result has to be copied out before Free, and the form is freed on an exception
// too.
bool ShowParFormatDialog(TParFormat& Format, const TPageParams& Page, std::int32_t Options, std::int32_t HelpContext) {
  auto* form = CreateForm<TParFormatForm>(nullptr);
  bool ok = false;
  try {
    form->SetHelpId(HelpContext);
    form->Setup(Format, Page, Options);
    ok = form->RunModal() == 1;
    if (ok) Format = form->Format;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
