// The AutoCorrect options dialog of a language.
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/model/TextAccess.h"
#include "platform/keyboard/VirtualKeys.h"
#include "platform/nls/CodePages.h"
#include "proofing/SpellcheckSession.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/WordCase.h"
#include "ui/dialogs/autocorrect/AutocorrectRules.h"
#include "ui/dialogs/autocorrect/CharMapButton.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/dialogs/autocorrect/EditLangSpecificFlags.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "core/graphics/Graphics.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/shell/CommandBar.h"

namespace {

// The check boxes and the flag each shows.
const struct {
  // AfterLoad uses the component found under this name without a null test, so the form must
  // contain it.
  const char* Name;
  // Exactly one bit, because its position is also the slot of the box in FlagBoxes.
  std::uint16_t Bit;
} flagBoxes[] = {{"AsYouTypeChkBx", acfWhileTyping},  {"InitCapsChkBx", acfTwoInitialCaps},
                 {"CapSentChkBx", acfSentenceCaps},   {"CapsLockChkBx", acfCapsLock},
                 {"RmvSpacesChkBx", acfSmartSpacing}, {"RplcChkBx", acfReplaceText},
                 {"OrdinalChkBx", acfOrdinals},       {"FractChkBx", acfFractions},
                 {"FmtUrlChkBx", acfHyperlinks},      {"NumberingChkBx", acfAutoLists},
                 {"SplchkChkBx", acfChangeAllAddsPair}, {"HRChkBx", acfHorizontalLine}};
// Bits the dialog keeps as they were.
constexpr std::uint16_t keptFlags = 0x0800 | 0x2000 | 0x4000 | 0x8000;

// Counts the shifts until only 1 is left, so 0x0020 gives 5. Zero gives 0 as well, the same as bit
// 0, so callers must pass a real flag.
std::int32_t bitIndex(std::uint16_t Bit) {
  std::int32_t i = 0;
  while (Bit > 1) {
    Bit >>= 1;
    ++i;
  }
  return i;
}

}  // namespace

const TClassInfo& TAutocorrectOptionsForm::StaticClass() {
  static const TClassInfo info{"TAutocorrectOptionsForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

void TAutocorrectOptionsForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  for (const auto& f : flagBoxes) {
    TCheckBox* box = FindComponentAs<TCheckBox>(f.Name);
    FlagBoxes[bitIndex(f.Bit)] = box;
    // A click rebuilds the whole flag word from the boxes instead of flipping one bit, so the
    // handler needs no knowledge of which box was clicked.
    box->OnClick = [this](TObject*) { flagsFromBoxes(); };
  }
  RplcQuotesChkBx = FindComponentAs<TCheckBox>("RplcQuotesChkBx");
  RplcQuotesChkBx->OnClick = [this](TObject*) { flagsFromBoxes(); };
  const char* radios[4] = {"SmartQuotesRadBtn", "FrQuotesRadBtn", "GerQuotesRadBtn", "GerGuillQuotesRadBtn"};
  for (int i = 0; i < 4; ++i) {
    QuoteRadios[i] = FindComponentAs<TRadioButton>(radios[i]);
    QuoteRadios[i]->OnClick = [this](TObject*) { flagsFromBoxes(); };
  }
  RplcEdt = FindComponentAs<TEditW>("RplcEdt");
  WithEdt = FindComponentAs<TEditW>("WithEdt");
  RplcEdt->WriteMaxLength(32);
  RplcEdt->OnChange = [this](TObject*) { Sync(); };
  WithEdt->OnChange = [this](TObject*) { Sync(); };
  // The list keys in the Replace box go to the pair it names first.
  RplcEdt->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
    if (Key != VK_UP && Key != VK_DOWN && Key != VK_PRIOR && Key != VK_NEXT) return;
    const std::int32_t i = Lang ? FindPair(*Lang, this->Key()) : -1;
    // Only the first press jumps to the named pair. When that pair is already selected, or the
    // text names none, the key is left untouched for its usual handling.
    if (i < 0 || i == RplcLstBx->ReadItemIndex()) return;
    RplcLstBx->WriteItemIndex(i);
    // Sync is called and not listClick, so the text already typed in the With box is kept.
    Sync();
    Key = 0;
  };
  RplcLstBx = FindComponentAs<TListBox>("RplcLstBx");
  RplcLstBx->OnClick = [this](TObject*) { listClick(); };
  RplcLstBx->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { drawPair(i, r, s); };
  RplcLstBx->OnKeyPress = [this](TObject*, char& Key) { listKeyPress(Key); };
  AddBtn = FindComponentAs<TButton>("AddBtn");
  AddBtn->OnClick = [this](TObject*) { add(); };
  RplcBtn = FindComponentAs<TButton>("RplcBtn");
  RplcBtn->OnClick = [this](TObject*) { replace(); };
  DelBtn = FindComponentAs<TButton>("DelBtn");
  DelBtn->OnClick = [this](TObject*) { remove(); };
  FindComponentAs<TButton>("LoadBtn")->OnClick = [this](TObject*) { load(); };
  FindComponentAs<TButton>("SaveBtn")->OnClick = [this](TObject*) { save(); };
  FindComponentAs<TButton>("DefaultBtn")->OnClick = [this](TObject*) { restoreDefault(); };
  RulesBtn = FindComponentAs<TButton>("RulesBtn");
  RulesBtn->OnClick = [this](TObject*) {
    ShowSpaceRulesDialog(*Lang);
    Sync();
  };
  MoreOptBtn = FindComponentAs<TButton>("MoreOptBtn");
  MoreOptBtn->OnClick = [this](TObject*) {
    // A negative index means the language has no additional options. Sync hides the button then,
    // and this test also keeps the index from being used on the table.
    if (Lang->LangFlagsIndex >= 0)
      ShowLangSpecificFlagsDialog("AutoCorrect - Additional Options", LangSpecificFlags[Lang->LangFlagsIndex], Lang->Flags);
  };
  OrdinalBtn = FindComponentAs<TButton>("OrdinalBtn");
  OrdinalBtn->OnClick = [this](TObject*) { editOrdinals(); };
  CapSentExceptBtn = FindComponentAs<TButton>("CapSentExceptBtn");
  CapSentExceptBtn->OnClick = [this](TObject*) { editCapSentExceptions(); };
  OtherExBtn = FindComponentAs<TButton>("OtherExBtn");
  OtherExBtn->OnClick = [this](TObject*) { editOtherExceptions(); };
  FileExtsBtn = FindComponentAs<TButton>("FileExtsBtn");
  FileExtsBtn->OnClick = [this](TObject*) { editFileExtensions(); };
  // Needs the boxes, radios and list found above, and must come before the With row is divided,
  // because the character map button takes its place from the widened list.
  FitCaptions();
  // The character map at the right end of the With row, as far right as the
  // list; the With box ends 3 pixels before it.
  CharMapBtn = MakeCharMapButton(this);
  const std::int32_t size = WithEdt->Height;
  const std::int32_t right = RplcLstBx->Left + RplcLstBx->Width;
  CharMapBtn->SetBounds(right - size, WithEdt->Top, size, size);
  // Unscaled, with the list ending at 300 and a With box 20 high, the button starts at 280 and the
  // box ends at 277.
  WithEdt->SetBounds(WithEdt->Left, WithEdt->Top, right - size - ScaleUI(3) - WithEdt->Left, WithEdt->Height);
  CharMapBtn->OnClick = [this](TObject*) { chooseCharacter(); };
}

std::int32_t TAutocorrectOptionsForm::CaptionWidth(TControl& Control) {
  return MeasureCaptionWidth(GetCanvas(), Control, true);
}

// Makes room for captions wider than their controls. It first measures how much each of the two
// columns must grow, then moves and widens the switches, lays out the quote radios, and finally
// hands the total growth to the controls below and to the window.
void TAutocorrectOptionsForm::FitCaptions() {
  // The switches sit in two columns above the Replace row; the right column
  // starts at the first switch of the right column.
  auto* replaceLbl = FindComponentAs<TLabel>("RplcLbl");
  auto* urlBox = FindComponentAs<TCheckBox>("FmtUrlChkBx");
  if (!replaceLbl || !urlBox) return;
  const std::int32_t split = urlBox->Left, switchesEnd = replaceLbl->Top;
  // The room taken by the box or circle beside a caption, estimated from the system's menu check
  // mark plus a gap.
  const std::int32_t glyph = GetSystemMetrics(SM_CXMENUCHECK) + ScaleUI(6);
  auto isQuoteRadio = [this](const TControl* c) {
    return std::find(std::begin(QuoteRadios), std::end(QuoteRadios), c) != std::end(QuoteRadios);
  };
  std::int32_t growLeft = 0, growRight = 0, columnRight = 0, leftRight = 0;
  std::vector<TControl*> top, bottom;
  for (std::int32_t i = 0; i < GetControlCount(); ++i) {
    TControl* c = GetControl(i);
    (c->Top < switchesEnd ? top : bottom).push_back(c);
    if (c->Top < switchesEnd) columnRight = std::max(columnRight, c->Left + c->Width);
    if (c->Top < switchesEnd && c->Left < split) leftRight = std::max(leftRight, c->Left + c->Width);
    auto* box = dynamic_cast<TCheckBox*>(c);
    if (!box || c->Top >= switchesEnd) continue;
    std::int32_t& grow = c->Left < split ? growLeft : growRight;
    // Keeps the largest shortfall of the column: a glyph of 22 and a caption of 130 in a box 140
    // wide need 12 more pixels. The value is negative where the caption fits easily.
    grow = std::max(grow, glyph + CaptionWidth(*box) - box->Width);
  }
  // The quote styles follow their switch, after a gap, in a row that ends at
  // the left column's edge, each as wide as its circle, its sign and a gap
  // before the next circle.
  const std::int32_t radioGap = ScaleUI(6);
  std::int32_t radioWidths[4] = {};
  std::int32_t quoteRow = RplcQuotesChkBx->Left + glyph + CaptionWidth(*RplcQuotesChkBx) + radioGap;
  for (int i = 0; i < 4; ++i) quoteRow += radioWidths[i] = glyph + CaptionWidth(*QuoteRadios[i]) + radioGap;
  // If the quote row would end at 330 and the left column ends at 300, the column grows by at
  // least 30. The zero keeps a column with room to spare from shrinking.
  growLeft = std::max({growLeft, quoteRow - leftRight, 0});
  growRight = std::max(growRight, 0);
  const std::int32_t grow = growLeft + growRight;
  for (TControl* c : top) {
    if (isQuoteRadio(c)) continue;
    const bool right = c->Left >= split;
    const bool box = dynamic_cast<TCheckBox*>(c) != nullptr;
    // With growLeft 12 and growRight 8, a switch on the right moves 12 and widens by 8, while
    // another control flush with the column's right edge moves 20 and so stays flush.
    const std::int32_t move = right ? growLeft + (!box && c->Left + c->Width == columnRight ? growRight : 0) : 0;
    const std::int32_t widen = box ? (right ? growRight : growLeft) : 0;
    // A left-column control at the right of a switch moves with the switch's edge.
    const std::int32_t shift = !right && !box && c->Left > ScaleUI(10) + glyph ? growLeft : 0;
    if (move || widen || shift) c->SetBounds(c->Left + move + shift, c->Top, c->Width + widen, c->Height);
  }
  // The radios are placed from the last to the first, backwards from the column's new right edge,
  // so spare room gathers before the row and not after it.
  std::int32_t x = leftRight + growLeft;
  for (int i = 3; i >= 0; --i) {
    x -= radioWidths[i];
    QuoteRadios[i]->SetBounds(x, QuoteRadios[i]->Top, radioWidths[i], QuoteRadios[i]->Height);
  }
  // The loop above widened this switch like the others. It is cut back here to end where the first
  // radio begins, so that the two do not overlap.
  RplcQuotesChkBx->SetBounds(RplcQuotesChkBx->Left, RplcQuotesChkBx->Top, x - RplcQuotesChkBx->Left,
                             RplcQuotesChkBx->Height);
  if (grow == 0) return;
  // Below: what spans the width widens, what stands at the right moves.
  const std::int32_t listRight = RplcLstBx->Left + RplcLstBx->Width;
  for (TControl* c : bottom) {
    if (c->Left >= listRight || c == CharMapBtn)
      c->SetPos(c->Left + grow, c->Top);
    else if (c->Left + c->Width >= listRight)
      c->SetBounds(c->Left, c->Top, c->Width + grow, c->Height);
  }
  WriteClientWidth(ReadClientWidth() + grow);
}

// The pair functions take keys as bytes in the language's code page, so the typed text is
// converted here. Lang must already be set.
std::string TAutocorrectOptionsForm::Key() const {
  return WideToAnsi(RplcEdt->GetTextW(), AutocorrectCodePage(Lang->Lang));
}

// Must run before the form is shown, since most handlers use Lang without a test. The list is
// filled before the preset key is entered, because a text change can call Sync, which may scroll
// the list to that key.
void TAutocorrectOptionsForm::Setup(TAutocorrectLangOptions& Options, const std::u16string& PresetKey) {
  Lang = &Options;
  std::string name;
  if (TLangManager* m = GetLangManager()) name = m->GetLanguageName(Options.Lang | 0x400);
  std::string caption = GetText();
  // Only the first placeholder is replaced. A caption without one stays as it is, and without a
  // language manager the placeholder gives way to nothing.
  const std::size_t p = caption.find("%s");
  if (p != std::string::npos) caption.replace(p, 2, name);
  SetText(caption);
  FillList();
  if (!PresetKey.empty()) {
    RplcEdt->SetTextW(PresetKey);
    ActiveControl = WithEdt;
  }
  Sync();
}

void TAutocorrectOptionsForm::FillList() {
  // The list keeps only the number of pairs (tens of thousands): drawPair
  // reads each row's pair from the language's list.
  RplcLstBx->Items->Clear();
  RplcLstBx->SetCount(Lang->RplcTxt.GetCount());
  // A refill leaves no row selected, so add, replace and remove select their row again afterwards.
  RplcLstBx->WriteItemIndex(-1);
}

// Brings the controls in line with the options: check marks first, then which buttons can be used,
// then the list's scroll position. Syncing guards against re-entry, because setting a check mark
// can raise the click handler, and flagsFromBoxes would then read half-updated boxes back into the
// options.
void TAutocorrectOptionsForm::Sync() {
  if (Syncing || !Lang) return;
  Syncing = true;
  const std::uint16_t flags = Options.Autocorrect.Flags;
  for (std::int32_t i = 0; i < 16; ++i)
    if (FlagBoxes[i]) FlagBoxes[i]->WriteChecked((flags >> i) & 1);
  RplcQuotesChkBx->WriteChecked(Lang->AllowQuotes);
  for (int i = 0; i < 4; ++i) {
    // Quotes is the index of the radio, 0 to 3, so 2 checks GerQuotesRadBtn.
    QuoteRadios[i]->WriteChecked(Lang->Quotes == i);
    QuoteRadios[i]->WriteEnabled(Lang->AllowQuotes);
  }
  CapSentExceptBtn->WriteEnabled((flags & acfSentenceCaps) != 0);
  RulesBtn->WriteEnabled((flags & acfSmartSpacing) != 0);
  FlagBoxes[bitIndex(acfOrdinals)]->WriteEnabled(Lang->Ordinals.GetCount() > 0);
  OrdinalBtn->WriteVisible(Lang->OrdinalsFromSettings != 0);
  MoreOptBtn->WriteVisible(Lang->LangFlagsIndex >= 0);
  const std::string key = Key();
  AddBtn->WriteEnabled(CanAddPair(*Lang, key));
  RplcBtn->WriteEnabled(CanReplacePair(*Lang, key, WithEdt->GetTextW()));
  DelBtn->WriteEnabled(RplcLstBx->ReadItemIndex() >= 0);
  // listClick fills the two boxes one after the other, and scrolling after the first would act on
  // a mixed pair. ListClicking holds that back until its closing Sync, when both boxes are filled.
  if (!ListClicking && key.empty() && !WithEdt->GetTextW().empty()) {
    // Typing a replacement: the pair whose replacement starts most like it.
    const std::u16string with = WithEdt->GetTextW();
    std::int32_t best = -1;
    std::size_t bestLength = 0;
    TReplaceTextPair pair;
    for (std::int32_t i = 0; i < Lang->RplcTxt.GetCount(); ++i) {
      GetPair(*Lang, i, pair);
      std::size_t n = 0;
      while (n < with.size() && n < pair.Replacement.size() && with[n] == pair.Replacement[n]) ++n;
      // Strictly longer, so the earliest of equal matches wins: for \"thex\", \"them\" in row 4
      // beats \"then\" in row 9. A pair that shares no first character never counts, and if none
      // does, the list is not scrolled.
      if (n > bestLength) {
        best = i;
        bestLength = n;
      }
    }
    if (best >= 0 && best < RplcLstBx->Items->GetCount()) RplcLstBx->SetTopIndex(best);
  } else if (!ListClicking && !key.empty()) {
    std::int32_t i = FindPair(*Lang, key);
    if (i < 0) {
      // The nearest key: the first one that the typed text would sort before.
      TCompareLocaleScope scope(Lang->Lang);
      // Relies on the pairs being sorted in the language's order, which the scope sets for the
      // comparison. With keys \"abd\" and \"acn\", typing \"abz\" stops at \"acn\", row 1.
      i = 0;
      while (i < Lang->RplcTxt.GetCount() && LocaleCompareText(PairKey(Lang->RplcTxt.Ref(i)), key) < 0) ++i;
    }
    // A text that sorts after the last key leaves i equal to the count, and the list then stays
    // where it is.
    if (i >= 0 && i < RplcLstBx->Items->GetCount()) RplcLstBx->SetTopIndex(i);
  }
  Syncing = false;
}

void TAutocorrectOptionsForm::flagsFromBoxes() {
  if (Syncing) return;
  // Starts from the kept bits alone, so an unchecked box clears its flag while bits without a box
  // survive: 0x2001 with no box checked becomes 0x2000.
  std::uint16_t flags = Options.Autocorrect.Flags & keptFlags;
  for (std::int32_t i = 0; i < 16; ++i)
    if (FlagBoxes[i] && FlagBoxes[i]->ReadChecked()) flags |= static_cast<std::uint16_t>(1u << i);
  Options.Autocorrect.Flags = flags;
  Lang->AllowQuotes = RplcQuotesChkBx->ReadChecked();
  for (int i = 0; i < 4; ++i)
    if (QuoteRadios[i]->ReadChecked()) Lang->Quotes = static_cast<std::uint8_t>(i);
  // The new switches decide which buttons and radios are enabled, so the controls are refreshed at
  // once.
  Sync();
}

void TAutocorrectOptionsForm::listClick() {
  ListClicking = true;
  const std::int32_t i = RplcLstBx->ReadItemIndex();
  // No selection, or a row beyond the pairs, empties both boxes instead of leaving the previous
  // pair in them.
  if (i >= 0 && i < Lang->RplcTxt.GetCount()) {
    TReplaceTextPair pair;
    GetPair(*Lang, i, pair);
    RplcEdt->SetTextW(AnsiToWide(pair.Key, AutocorrectCodePage(Lang->Lang)));
    WithEdt->SetTextW(pair.Replacement);
  } else {
    RplcEdt->SetTextW(u"");
    WithEdt->SetTextW(u"");
  }
  if (RplcEdt->CanFocus()) RplcEdt->SetFocus();
  ListClicking = false;
  Sync();
}

void TAutocorrectOptionsForm::listKeyPress(char& Key) {
  const auto typed = static_cast<std::uint8_t>(Key);
  const std::int32_t n = Lang ? Lang->RplcTxt.GetCount() : 0;
  // Control characters keep their usual handling. The test for an empty list also protects the
  // remainder below from a division by zero.
  if (typed < 0x20 || n == 0) return;
  Key = 0;
  // The next pair after the current one whose key starts with the letter.
  const std::uint8_t letter = LowerChar8(typed);
  const std::int32_t current = RplcLstBx->ReadItemIndex();
  for (std::int32_t k = 1; k <= n; ++k) {
    // Wraps around and tries the current row last: with 5 rows and row 3 selected the order is 4,
    // 0, 1, 2, 3. With nothing selected, current is -1 and the search starts at row 0.
    const std::int32_t i = (current + k) % n;
    const std::string& line = Lang->RplcTxt.Ref(i);
    if (line.empty() || LowerChar8(static_cast<std::uint8_t>(line[0])) != letter) continue;
    RplcLstBx->WriteItemIndex(i);
    listClick();
    return;
  }
}

void TAutocorrectOptionsForm::add() {
  const std::string key = Key();
  // Repeats the test by which Sync enables the button, so the pair is checked against the text as
  // it is now.
  if (!CanAddPair(*Lang, key)) return;
  SetPair(*Lang, key, WithEdt->GetTextW());
  FillList();
  // The row is looked up by key because the refill dropped the selection and a new pair need not
  // stand at the end.
  RplcLstBx->WriteItemIndex(FindPair(*Lang, key));
  Sync();
}

void TAutocorrectOptionsForm::replace() {
  const std::string key = Key();
  if (!CanReplacePair(*Lang, key, WithEdt->GetTextW())) return;
  SetPair(*Lang, key, WithEdt->GetTextW());
  FillList();
  RplcLstBx->WriteItemIndex(FindPair(*Lang, key));
  Sync();
}

void TAutocorrectOptionsForm::remove() {
  const std::int32_t i = RplcLstBx->ReadItemIndex();
  if (i < 0 || i >= Lang->RplcTxt.GetCount()) return;
  Lang->RplcTxt.Delete(i);
  // Rows after the deleted one have moved up by one, so the index is rebuilt before Sync looks up
  // pairs again.
  RebuildPairIndex(*Lang);
  FillList();
  // Selects the pair that moved into the gap, or the new last one: deleting row 4 of 5 selects row
  // 3, and deleting the only pair gives -1, no selection. The boxes keep the removed pair's text.
  RplcLstBx->WriteItemIndex(std::min(i, Lang->RplcTxt.GetCount() - 1));
  Sync();
}

void TAutocorrectOptionsForm::load() {
  TOwned<TOpenDialog> d(new TOpenDialog(nullptr));
  d->Title = "Load From File";
  d->Filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
  d->DefaultExt = "txt";
  d->WriteInitialDir(GetInitialDocFolder());
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofFileMustExist) | OpenOption(ofPathMustExist);
  if (!d->Execute()) return;
  if (!LoadPairsFromFile(*Lang, d->FileName)) {
    ShowMessageBox("The file " + d->FileName + " cannot be read.", mkError, MsgButton(mbOK));
    return;
  }
  FillList();
  Sync();
}

void TAutocorrectOptionsForm::save() {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = "Save To File";
  d->Filter = "Text files (*.txt)|*.txt";
  d->DefaultExt = "txt";
  d->WriteInitialDir(GetInitialDocFolder());
  std::string name;
  // The suggested name is the caption without the characters Windows forbids in file names, so
  // \"a: b/c\" becomes \"a bc.txt\".
  for (const char c : GetText())
    if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) name += c;
  d->FileName = name + ".txt";
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt);
  if (!d->Execute()) return;
  const std::string text = PairsFileText(*Lang);
  // Binary mode writes the bytes exactly as PairsFileText made them, with no translation of line
  // ends.
  std::FILE* f = std::fopen(d->FileName.c_str(), "wb");
  const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write;
  // clearing f carries that to the test below. The file is closed after a short write too.
  if (f && std::fclose(f) != 0) f = nullptr;
  if (!ok || !f) ShowMessageBox("The file " + d->FileName + " cannot be written.", mkError, MsgButton(mbOK));
}

void TAutocorrectOptionsForm::restoreDefault() {
  if (ShowMessageBox("Do you want to restore the default \"Replace With\" pairs?", mkConfirmation, mbYesNo) != mrYes)
    return;
  RestoreDefaultPairs(*Lang);
  FillList();
  Sync();
}

void TAutocorrectOptionsForm::drawPair(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = RplcLstBx->Canvas.get();
  if (!c || !Lang || Index < 0 || Index >= Lang->RplcTxt.GetCount()) return;
  TReplaceTextPair pair;
  GetPair(*Lang, Index, pair);
  const bool highlighted = (State & odSelected) != 0;
  c->Brush->WriteColor(highlighted ? clHighlight : clWindow);
  c->FillRect(R);
  c->Font->WriteColor(highlighted ? clHighlightText : clWindowText);
  // The background is already filled, so the text is drawn without painting its own behind it.
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  c->TextOutW(R.left + 2, R.top, AnsiToWide(pair.Key, AutocorrectCodePage(Lang->Lang)));
  // A nonbreaking space shows as the degree sign.
  std::u16string shown;
  const std::u16string& replacement = pair.Replacement;
  for (std::size_t i = 0; i < replacement.size();) {
    if (replacement.compare(i, 3, u"^s^") == 0) {
      shown += u'\u00B0';
      i += 3;
    } else {
      shown += replacement[i++];
    }
  }
  // Text after the first mark is drawn raised: \"m^^2\" shows m with a small 2 above the line, and
  // the mark itself is skipped.
  const std::size_t mark = shown.find(u"^^");
  const std::int32_t x = R.left + (R.right - R.left) / 2;
  if (mark == std::u16string::npos) {
    c->TextOutW(x, R.top, shown);
    return;
  }
  const std::u16string before = shown.substr(0, mark), after = shown.substr(mark + 2);
  c->TextOutW(x, R.top, before);
  // Measured before the font shrinks, because the raised part must start where the full-size part
  // ended.
  const std::int32_t width = c->TextWidthW(before);
  const std::int32_t size = c->Font->ReadSize();
  c->Font->WriteSize(size - 1);
  c->TextOutW(x + width, R.top - 2, after);
  // The same canvas draws the other rows, so the size must be put back or each such row would
  // leave the font one step smaller.
  c->Font->WriteSize(size);
}

void TAutocorrectOptionsForm::chooseCharacter() {
  std::string font = SymbolChooserFont();
  const std::int32_t code = ChooseSymbol(font, 0, nullptr, 2);
  if (code <= 0) return;
  // Replaces the selection in the With box, or inserts at the caret if there is none. The code is
  // cut to a single UTF-16 unit.
  WithEdt->ReplaceSelW(std::u16string(1, static_cast<char16_t>(code)));
  if (WithEdt->CanFocus()) WithEdt->SetFocus();
  Sync();
}

// The editors take the language's 8-bit lists in its code page.
void TAutocorrectOptionsForm::editCapSentExceptions() {
  if (ShowStrLstEditDialog(Lang->CapSentEx, nullptr, "AutoCorrect Exceptions", nullptr, nullptr,
                           IsValidCapSentException, true, 0, Lang->Lang | 0x400, "Do&n't capitalize after:"))
    WordRulesChanged();  // sentence starts read these exceptions
  Sync();
}

void TAutocorrectOptionsForm::editOtherExceptions() {
  ShowStrLstEditDialog(Lang->OtherEx, nullptr, "AutoCorrect Exceptions", nullptr, nullptr, nullptr, true, 0,
                       Lang->Lang | 0x400, "Do&n't correct:");
  Sync();
}

void TAutocorrectOptionsForm::editOrdinals() {
  // An accepted edit can change the order of the endings, so the sorted mark is cleared. If the
  // list ends up empty, Sync disables the ordinals switch.
  if (ShowStrLstEditDialog(Lang->Ordinals, nullptr, "AutoCorrect Ordinals", nullptr, nullptr, nullptr, true, 20200,
                           Lang->Lang | 0x400, "&Superscript ordinals terminated with:"))
    Lang->OrdinalsSorted = 0;
  Sync();
}

void TAutocorrectOptionsForm::editFileExtensions() {
  // Extensions are entered without their dot: \"txt\" is accepted, \".txt\" and an empty text are
  // refused.
  const auto valid = [](const std::string& Text) { return !Text.empty() && Text[0] != '.'; };
  if (ShowStrLstEditDialog(Options.Autocorrect.FileExts, nullptr, "Supported File Extensions", nullptr, nullptr, valid,
                           true, 0, 0, "File e&xtensions:"))
    WordRulesChanged();  // file names are told from addresses by their extension
  Sync();
}

void TAutocorrectOptionsForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  // An enabled Add button means the boxes hold a pair that could still be added, so OK asks before
  // that text is lost. Other buttons close without the question.
  if (button && button->Kind == dbOK && AddBtn->ReadEnabled()) {
    std::string replace = WideToUtf8(RplcEdt->GetTextW());
    const TModalResult answer = ShowOptionalMessage(
        "Are you sure that you want close this dialog without adding \"" + replace + "\" to the list?",
        mkConfirmation, 42);
    if (answer == mrNo) {
      // Clearing the result and skipping the base handler keeps the dialog open with the typed
      // text in place.
      ModalResult = 0;
      return;
    }
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// The form edits the live options directly, so copies are taken first and put back unless the
// dialog ends with OK. An exception restores them too, before it travels on.
void ShowAutocorrectOptionsDialog(std::int32_t Language, const std::u16string& PresetKey) {
  TAutocorrectLangOptions& options = AutocorrectLangOptions(Language);
  // What Cancel puts back.
  const TAutocorrectLangOptions saved = options;
  const std::uint16_t savedFlags = Options.Autocorrect.Flags;
  const TStringList savedExts = Options.Autocorrect.FileExts;
  auto restore = [&] {
    AssignLangOptions(options, saved);
    Options.Autocorrect.Flags = savedFlags;
    // The extensions are compared entry by entry, order included, so that the word rules are
    // announced as changed only when the list really differs from the saved one.
    bool same = Options.Autocorrect.FileExts.GetCount() == savedExts.GetCount();
    for (std::int32_t i = 0; same && i < savedExts.GetCount(); ++i)
      same = savedExts.Ref(i) == Options.Autocorrect.FileExts.Ref(i);
    if (!same) {
      Options.Autocorrect.FileExts = savedExts;
      WordRulesChanged();
    }
  };
  auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(options, PresetKey);
    ok = form->RunModal() == mrOk;
  } catch (...) {
    // The form keeps a pointer to these options, so it is freed before they are rewritten.
    form->Free();
    restore();
    throw;
  }
  form->Free();
  if (!ok) {
    restore();
    return;
  }
  // Pairs and exceptions take part in spelling: the checkers take them now.
  ReloadLexicons();
}
