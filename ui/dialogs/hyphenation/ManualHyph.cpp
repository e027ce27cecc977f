// The "Manual Hyphenation" dialog and its box: the word in large letters,
// where the user clicks the gap for the hyphen.
#include <algorithm>

#include "core/Exceptions.h"
#include "core/graphics/DrawingUtils.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/ui/Scaling.h"
#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"
#include "proofing/Hyphenation.h"
#include "proofing/WordCase.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/hyphenation/HyphenationText.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/FormBases.h"

namespace {
// Shows one word in large letters and returns the gap chosen for its hyphen. The form hands the
// word, the suggested gaps and the two limits to the box, which measures the letters, turns clicks
// into gap numbers and reports a changed gap through OnSelect, so that the buttons follow. Gap k
// lies just before the letter with index k. Boundaries must be filled after the word and font are
// set and before hit testing, layout or painting use them. The dialog's position outlives the form
// in two variables here.
constexpr std::int32_t helpManual = 37520;
constexpr TColor silver = 0xC0C0C0, gray = 0x808080, darkGray = 0x404040, white = 0xFFFFFF, red = 0x0000FF,
                 blue = 0xFF0000, black = 0;
// Where the dialog stood when it was last closed; unset until then.
std::int32_t rememberedLeft = THyphenationBox::NoSelection, rememberedBottom = THyphenationBox::NoSelection;
}  // namespace

// ---- THyphenationBox --------------------------------------------------------------

const TClassInfo& THyphenationBox::StaticClass() {
  static const TClassInfo info{"THyphenationBox", &TCustomControl::StaticClass(), nullptr, {}};
  return info;
}

THyphenationBox::THyphenationBox(TComponent* AOwner) : TCustomControl(AOwner) {
  Font->WriteName("Arial");
  Font->WriteSize(12);
  Font->WriteStyle(fsBold);
}

void THyphenationBox::FillWindowParams(TCreateParams& Params) {
  TCustomControl::FillWindowParams(Params);
  Params.WindowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
}

// Entry k is the left edge of letter k and the last entry is the end of the word, so there is one
// entry more than letters. Each letter is measured alone and followed by one free pixel: widths 10
// and 8 give 0, 11, 20.
void THyphenationBox::FillBoundaries() {
  Canvas->WriteFont(Font.get());
  Boundaries.assign(1, 0);
  for (char16_t c : Word) Boundaries.push_back(Boundaries.back() + Canvas->TextWidthW(std::u16string(1, c)) + 1);
}

std::int32_t THyphenationBox::TextHeight() {
  Canvas->WriteFont(Font.get());
  return Canvas->MeasureText("Ag").cy;
}

std::int32_t THyphenationBox::GapAt(std::int32_t X) const {
  // Paint draws the letters 4 pixels in from the boundaries, so the same shift is taken off here.
  const std::int32_t x = X - 4;
  // Starting at the last letter but one keeps the result below Length(): a click far to the right
  // gives the gap before the last letter, not the end of the word.
  for (std::int32_t k = Length() - 2; k >= 0; --k) {
    const std::int32_t left = Boundaries[static_cast<std::size_t>(k)];
    if (left > x) continue;
    const std::int32_t right = Boundaries[static_cast<std::size_t>(k + 1)];
    // The nearer edge wins and a tie goes to the left. With boundaries 0, 11, 20, 31 and X = 20, x
    // is 16, which is 4 from 20 and 5 from 11, so the gap is 2.
    return right - x < x - left ? k + 1 : k;
  }
  return -1;
}

// A Gap of -1 clears the selection; other values are pulled into Before + 1 to Length() - After.
// For 8 letters with Before 1 and After 2, gap 0 becomes 2 and gap 7 becomes 6.
void THyphenationBox::Select(std::int32_t Gap) {
  if (Gap != -1) {
    if (Gap < Before + 1) Gap = Before + 1;
    else if (Gap > Length() - After) Gap = Length() - After;
  }
  if (Gap == Selected) return;
  Selected = Gap;
  Invalidate();
  if (OnSelect) OnSelect();
}

// Suggestions outside the limits are skipped, not pulled in. Each usable one is selected in turn,
// so the last in the list stays selected.
void THyphenationBox::SelectSuggestions(bool NoneClearsSelection) {
  bool any = false;
  for (std::int32_t p : Suggestions)
    if (p >= Before + 1 && p <= Length() - After) {
      Select(p);
      any = true;
    }
  if (!any && NoneClearsSelection) Select(-1);
}

void THyphenationBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const std::int32_t gap = GapAt(X);
  // A click left of the first letter gives -1, which would clear the selection if it were passed
  // on.
  if (gap >= 0) Select(gap);
}

// Works from back to front: areas, frames, suggestion lines, letters, and the marker last, so that
// it stays visible over the rest.
void THyphenationBox::Paint() {
  TCanvas* c = Canvas.get();
  const std::int32_t w = Width, h = Height;
  // The clamp keeps lookups inside Boundaries even when a limit or suggestion lies beyond the
  // word.
  const auto b = [this](std::int32_t k) { return Boundaries[static_cast<std::size_t>(std::clamp(k, 0, Length()))]; };
  const auto fill = [c](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t bt, TColor colour) {
    c->Brush->WriteColor(colour);
    c->FillRect(RECT{l, t, r, bt});
  };
  std::int32_t whiteLeft = 3, whiteRight = w - 4;
  if (Before > 0) {
    whiteLeft = b(Before + 1) + 4;
    fill(4, 3, whiteLeft, h - 3, silver);
  }
  if (After > 0) {
    whiteRight = b(Length() - After) + 4;
    fill(whiteRight, 3, w - 4, h - 3, silver);
  }
  fill(whiteLeft, 3, whiteRight, h - 3, white);
  DrawFrame3D(c, RECT{1, 1, w - 1, h - 1}, gray, white);
  DrawFrame3D(c, RECT{2, 2, w - 2, h - 2}, darkGray, silver);
  c->Brush->WriteColor(clBtnFace);
  c->FrameRect(RECT{0, 0, w, h});
  // The line fills the free pixel that FillBoundaries leaves between two letters: the next letter
  // starts at b(p) + 4.
  for (std::int32_t p : Suggestions) fill(b(p) + 3, 3, b(p) + 4, h - 3, red);
  c->WriteFont(Font.get());
  c->Font->WriteColor(black);
  // Without this the text background would cover the areas and red lines already drawn.
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  const std::int32_t y = (h - TextHeight()) / 2;
  for (std::int32_t k = 1; k <= Length(); ++k)
    c->TextOutW(b(k - 1) + 4, y, std::u16string(1, Word[static_cast<std::size_t>(k - 1)]));
  if (Selected >= 0 && Selected != NoSelection) {
    const std::int32_t x = b(Selected) + 3;
    // Row widths of the arrowheads at the top and bottom edge. They are odd so that each row
    // centres on x: 9 runs from x - 4 to x + 5, the right end excluded.
    static constexpr std::int32_t bars[4] = {9, 7, 5, 3};
    for (std::int32_t row = 0; row < 4; ++row) {
      fill(x - bars[row] / 2, row, x + bars[row] / 2 + 1, row + 1, blue);
      fill(x - bars[row] / 2, h - 1 - row, x + bars[row] / 2 + 1, h - row, blue);
    }
    fill(x, 4, x + 1, 7, blue);
    fill(x, h - 7, x + 1, h - 4, blue);
    const bool suggested = std::find(Suggestions.begin(), Suggestions.end(), Selected) != Suggestions.end();
    fill(x, 7, x + 1, h - 7, suggested ? red : blue);
  }
}

// ---- TManualHyphForm --------------------------------------------------------------

const TClassInfo& TManualHyphForm::StaticClass() {
  static const TClassInfo info{"TManualHyphForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TManualHyphForm::TManualHyphForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("CustomizeBtnClick", TNotifyEvent([this](TObject*) { Customize(); }));
}

void TManualHyphForm::AfterLoad() {
  TFormEx::AfterLoad();
  Lbl1 = FindComponentAs<TLabel>("Lbl1");
  Lbl2 = FindComponentAs<TLabel>("Lbl2");
  HyphenateBtn = FindComponentAs<TButton>("HyphenateBtn");
  DontHyphenateBtn = FindComponentAs<TButton>("DontHyphenateBtn");
  CustomizeBtn = FindComponentAs<TButton>("CustomizeBtn");
  CancelBtn = FindComponentAs<TButton>("CancelBtn");
  Box = new THyphenationBox(this);
  Box->SetParent(this);
  Box->OnSelect = [this] { ButtonsFollowSelection(); };
}

// The default button answers Enter, so Enter means "hyphenate" once a gap is chosen and "don't
// hyphenate" otherwise.
void TManualHyphForm::ButtonsFollowSelection() {
  const bool chosen = Box->Selected >= 0 && Box->Selected != THyphenationBox::NoSelection;
  HyphenateBtn->WriteEnabled(chosen);
  HyphenateBtn->WriteDefault(chosen);
  DontHyphenateBtn->WriteDefault(!chosen);
}

void TManualHyphForm::Setup(const std::u16string& Word, const std::vector<std::int32_t>& Suggestions,
                            std::int32_t Before, std::int32_t After) {
  Box->Word = Word;
  Box->Suggestions = Suggestions;
  Box->Before = Before;
  Box->After = After;
  // The charset can change letter widths, so it is set before FillBoundaries measures; Language
  // must be set before Setup is called.
  SetFontCharsetForLocale(*Box->Font, static_cast<LCID>(Language));
  Box->FillBoundaries();
  Box->SelectSuggestions(true);
  // Needed because Select does not call OnSelect when the gap stays the same.
  ButtonsFollowSelection();
  Arrange();
}

void TManualHyphForm::Arrange() {
  const std::int32_t gap10 = ScaleUI(10), last = Box->Boundaries.back();
  std::int32_t clientWidth = GetClientWidth();
  // The box is centred but never starts left of Lbl1. With a client width of 300, last = 400 and
  // Lbl1 at 10, left is 10, and the form then widens to 2 * 10 + 408 = 428.
  const std::int32_t left = std::max(Lbl1->Left, (clientWidth - (last + 6)) / 2);
  Box->SetBounds(left, Lbl1->Top + Lbl1->Height + gap10, last + 8, Box->TextHeight() + 8);
  clientWidth = std::max(clientWidth, 2 * Box->Left + Box->Width);
  Lbl2->WriteVisible(!Box->Suggestions.empty());
  Lbl2->SetPos(Lbl2->Left, Box->Top + Box->Height + gap10);
  const std::int32_t above = Lbl2->ReadVisible() ? Lbl2->Top + Lbl2->Height : Box->Top + Box->Height;
  const std::int32_t row = above + ScaleUI(20);
  std::int32_t right = clientWidth - gap10;
  // Placed from the right edge leftwards, so the list runs from the rightmost button to the
  // leftmost.
  for (TButton* b : {CancelBtn, CustomizeBtn, DontHyphenateBtn, HyphenateBtn}) {
    b->SetPos(right - b->Width, row);
    right -= b->Width + ScaleUI(5);
  }
  SetClientSize(clientWidth, row + CancelBtn->Height + gap10);
}

void TManualHyphForm::Customize() {
  // The word in lower case with a hyphen at each suggestion.
  const std::string word8 = LowerCase8(HyphToAnsi(WideToUtf8(Box->Word), Language));
  std::string pattern;
  // "Table" with a suggestion at 2 becomes "ta-ble".
  for (std::size_t i = 0; i < word8.size(); ++i) {
    if (i > 0 && std::find(Box->Suggestions.begin(), Box->Suggestions.end(), static_cast<std::int32_t>(i)) !=
                     Box->Suggestions.end())
      pattern += '-';
    pattern += word8[i];
  }
  TLangHyphData* data = GetHyphManager().GetLangData(Language);
  if (!ShowCustomizeHyphenationDialog(data->UserHyphKeys, data->UserHyphForms, Language,
                                      HyphToUtf8(pattern, Language)))
    return;
  data->UserWordsModified = true;
  data->Hyphenate(HyphToAnsi(WideToUtf8(Box->Word), Language), Box->Suggestions);
  Box->SelectSuggestions(false);
  // Select redraws only when the gap changes, but the red lines may have moved without that.
  Box->Invalidate();
}

// Returns true with the gap in Choice, or with -1 when the user wants no hyphen. For other answers
// it returns false and leaves Choice as it was.
bool ShowManualHyphenationDialog(const std::u16string& Word, std::int32_t Language,
                                 const std::vector<std::int32_t>& Suggestions, std::int32_t Before,
                                 std::int32_t After, std::int32_t& Choice) {
  auto* form = CreateForm<TManualHyphForm>(nullptr);
  bool ok = false;
  try {
    form->SetHelpId(helpManual);
    form->SetText(FormatMessage("Manual Hyphenation: %s", GetLangManager()->GetLanguageName(Language).c_str()));
    form->Language = Language;
    form->Setup(Word, Suggestions, Before, After);
    if (rememberedLeft == THyphenationBox::NoSelection) {
      if (FrameworkHooks().PlaceFormAtBottom) FrameworkHooks().PlaceFormAtBottom(form, 1);
      if (App && App->MainForm)
        form->SetPos(form->Left, form->Top - PercentOf(App->MainForm->GetClientHeight(), 15));
    } else {
      // The bottom edge is remembered because the height varies with the word and its suggestions:
      // a bottom of 700 and a height of 200 put the top at 500.
      form->SetPos(rememberedLeft, rememberedBottom - form->Height);
    }
    const TModalResult answer = form->RunModal();
    rememberedLeft = form->Left;
    rememberedBottom = form->Top + form->Height;
    if (answer == mrYes && form->Box->Selected >= 0 && form->Box->Selected != THyphenationBox::NoSelection) {
      Choice = form->Box->Selected;
      ok = true;
    } else if (answer == mrNo) {
      Choice = -1;
      ok = true;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
