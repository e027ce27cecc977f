// The word-completion pop-up and what the document window asks of it.
#include "ui/dialogs/spelling/PowerTypeForm.h"

#include <algorithm>

#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCompletion.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/WordCompletion.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"

namespace {

// Shows the completion candidates in one reusable pop-up form and connects it to the document
// window through hook tables. After a typed character the CharacterTyped hook asks
// SuggestCompletion for candidates, then either refills and places the pop-up or hides it. The
// candidates stay in CompletionState(); a row index in the list box is also an index into that
// vector, so both must keep the same order. The variables below carry the highlight and the
// position from one refill to the next, and hiding resets the highlight and the line.
TPowerTypeForm* popup = nullptr;
bool popupShown = false;
std::string lastSelected;  // the candidate last highlighted
std::int32_t shownLine = -1, shownLeft = 0;  // the caret line it stands at, and its left edge

// Falls back to the whole primary screen when the system gives no work area or an empty one, so
// placement has a usable rectangle either way.
RECT workArea() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT w{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &w, 0) && w.bottom > w.top) r = w;
  return r;
}

// The checker converts a candidate from its own encoding; without a checker the stored bytes are
// used as they are. Measuring, filling, drawing and the comparison with lastSelected go through
// here, so they agree on the same text.
std::string shownText(const TCompletionCandidate& C) {
  const TCompletionState& s = CompletionState();
  return s.Checker ? WideToUtf8(s.Checker->ToWide(C.Text)) : C.Text;
}

}  // namespace

const TClassInfo& TPowerTypeForm::StaticClass() {
  static const TClassInfo info{"TPowerTypeForm", &TShadowedForm::StaticClass(), nullptr, {}};
  return info;
}

TPowerTypeForm::TPowerTypeForm(TComponent* AOwner) : TShadowedForm(AOwner) {
  BorderStyle = bsNone;
  FormStyle = fsStayOnTop;
  ShowNoActivate = true;
  SetColor(clInfoBk);
  Frame = new TBevel(this);
  Frame->SetParent(this);
  Frame->Align = alClient;
  LstBx = new TListBox(this);
  LstBx->SetParent(this);
  LstBx->Style = lbOwnerDrawFixed;
  LstBx->IntegralHeight = true;
  LstBx->Font->WriteName("Arial");
  LstBx->OnDrawItem = [this](TWinControl*, std::int32_t i, RECT r, TOwnerDrawState s) { drawItem(i, r, s); };
  // Enter and Escape in the list, and a double click, act in the document.
  LstBx->OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && ShownFor && ShownFor->Form) {
      // Key is a reference, so its value is copied before it is zeroed to stop the list from
      // handling it. The message is posted, not sent: this handler returns before the document
      // reacts, which may hide this very form.
      const UINT key = Key;
      Key = 0;
      PostMessageW(ShownFor->Form->Handle, WM_KEYDOWN, key, 0);
    }
  };
  LstBx->OnDblClick = [this](TObject*) {
    // A double click travels as Enter, so it takes the candidate by the same route as the
    // keyboard.
    if (ShownFor && ShownFor->Form) PostMessageW(ShownFor->Form->Handle, WM_KEYDOWN, VK_RETURN, 0);
  };
}

void TPowerTypeForm::BeforeDestruction() {
  // The form can be destroyed while the static pointer still refers to it. Clearing both variables
  // makes the next show create a new form and keeps a later hide away from the dead one.
  if (popup == this) {
    popup = nullptr;
    popupShown = false;
  }
  TShadowedForm::BeforeDestruction();
}

void TPowerTypeForm::drawItem(std::int32_t Index, RECT R, std::uint16_t State) {
  TCanvas* c = LstBx->Canvas.get();
  const auto& items = CompletionState().Candidates;
  // The text comes from the live candidates, not from the list box's strings, so a row without a
  // candidate behind it is left unpainted.
  if (!c || Index < 0 || Index >= static_cast<std::int32_t>(items.size())) return;
  const bool highlighted = (State & odSelected) != 0;
  c->Brush->WriteColor(highlighted ? clHighlight : clWindow);
  c->FillRect(R);
  c->Font->WriteColor(highlighted ? clHighlightText : clWindowText);
  SetBkMode(c->DeviceContext(), TRANSPARENT);
  c->TextOut(R.left + 2, R.top, shownText(items[static_cast<std::size_t>(Index)]));
}

void HidePowerTypePopup() {
  // The highlight and line are forgotten even when nothing is shown, so the next word starts
  // without a remembered choice. The form itself is kept for reuse.
  lastSelected.clear();
  shownLine = -1;
  if (!popupShown) return;
  popupShown = false;
  if (popup) {
    popup->Hide();
    popup->ShownFor = nullptr;
  }
}

void ShowPowerTypePopup(TDoc& Doc) {
  TCompletionState& state = CompletionState();
  if (state.Candidates.empty()) {
    HidePowerTypePopup();
    return;
  }
  if (!popup) popup = new TPowerTypeForm(App ? static_cast<TComponent*>(App->MainForm) : nullptr);
  TListBox* list = popup->LstBx;
  // Read before popupShown is set below: it decides whether the left edge may move right and
  // whether the sound plays.
  const bool wasShown = popupShown;
  // The list in the font of the text at the caret, zoomed, at least 8 points.
  const TCharFormat& format = Doc.CurrentCharFormat;
  const TFontManager* fonts = GetFontManager();
  const TRegFont* face = fonts ? fonts->GetFont(format.Font) : nullptr;
  list->Font->WriteName(face && !face->Name.empty() ? face->Name : "Arial");
  if (face) list->Font->WriteCharset(static_cast<std::uint8_t>(face->Charset));
  list->Font->WriteHeight(Doc.FontSizeToPixelHeight(std::max(format.Size, 16)));
  list->Font->WriteStyle(static_cast<TFontStyles>((format.Bold ? fsBold : 0) | (format.Italic ? fsItalic : 0)));
  // The list: the widest candidate, as many rows as two fifths of the screen hold.
  TCanvas* canvas = list->Canvas.get();
  // Measuring uses the canvas font, so it must match the list font before the first MeasureText.
  if (canvas) canvas->Font->Assign(list->Font.get());
  std::int32_t width = 0, height = 0;
  for (const auto& c : state.Candidates) {
    // Without a canvas the size is estimated at 8 pixels per byte, so a 10-byte candidate counts
    // as 80 wide. The row height comes from the first candidate, as the rows share one font.
    const SIZE s = canvas ? canvas->MeasureText(shownText(c)) : SIZE{8 * static_cast<LONG>(c.Text.size()), 16};
    width = std::max<std::int32_t>(width, s.cx);
    if (!height) height = s.cy + 2;
  }
  height = std::max(height, 12);
  const auto count = static_cast<std::int32_t>(state.Candidates.size());
  const std::int32_t screen = GetSystemMetrics(SM_CYSCREEN);
  std::int32_t listWidth = width + 8;
  if (count > screen / 4 / height) listWidth += GetSystemMetrics(SM_CXVSCROLL);
  // With a screen 1080 high and rows of 18, at most 1080 * 2 / 5 / 18 = 24 rows show, so 30
  // candidates scroll. At least one row shows, however tall the font.
  const std::int32_t rows = std::max(1, std::min(count, screen * 2 / 5 / height));
  list->Items->SetUpdateState(true);
  list->Items->Clear();
  for (const auto& c : state.Candidates) list->Items->Add(shownText(c));
  list->Items->SetUpdateState(false);
  list->WriteItemHeight(height);
  list->SetBounds(2, 2, listWidth, rows * height);
  // A candidate the user highlighted stays highlighted after a refill if it is still offered;
  // otherwise the first row is chosen.
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < count; ++i)
    if (shownText(state.Candidates[static_cast<std::size_t>(i)]) == lastSelected) selected = i;
  list->WriteItemIndex(selected);
  const std::int32_t formWidth = listWidth + 4, formHeight = rows * height + 4;
  // Below the caret's line, or above it near the work area's bottom; from
  // 5 pixels left of the typed text, moving only left on the same line.
  const TDocLayout& l = GetDocLayout(Doc);
  // The caret is in layout coordinates: subtracting the view origin gives window coordinates,
  // which the form then turns into screen ones.
  POINT top{l.CaretX - Doc.ViewOrigin.X, l.CaretY - Doc.ViewOrigin.Y};
  if (Doc.Form) top = Doc.Form->ClientToScreenPoint(top);
  const std::int32_t lineBottom = top.y + std::max(l.CaretHeight, 1);
  std::int32_t typedWidth = 0;
  if (canvas) {
    std::u16string typed;
    // The typed part is measured in the list's font, so that the candidates start roughly under
    // the word's beginning.
    GetFragmentText(Doc, TFragment{state.Span.Pos, TTextPos{state.Span.Pos.Par, state.Span.Pos.Offset + state.Span.Length, 0, 0}}, 0, typed);
    typedWidth = canvas->MeasureText(WideToUtf8(typed)).cx;
  }
  const RECT work = workArea();
  // With the caret at 400 and 60 pixels typed, the left edge is 335, or less if the form would
  // pass the right edge of the work area.
  std::int32_t x = std::min<std::int32_t>(top.x - typedWidth - 5, work.right - formWidth);
  if (wasShown && shownLine == top.y) x = std::min(x, shownLeft);
  std::int32_t y = lineBottom;
  if (y + formHeight > work.bottom) {
    y = top.y - formHeight;
    // Above the line the best candidate comes last, next to the text, until
    // the user has picked one.
    if (lastSelected.empty()) {
      // The candidates themselves are reversed, not just the rows, because drawing, Highlight and
      // Take use the row index to look them up.
      std::reverse(state.Candidates.begin(), state.Candidates.end());
      list->Items->SetUpdateState(true);
      list->Items->Clear();
      for (const auto& c : state.Candidates) list->Items->Add(shownText(c));
      list->Items->SetUpdateState(false);
      list->WriteItemIndex(count - 1);
    }
  }
  popup->SetBounds(x, y, formWidth, formHeight);
  shownLine = top.y;
  shownLeft = x;
  popup->ShownFor = &Doc;
  // The sound marks the pop-up's appearance; refills while it stays open are silent.
  if (!wasShown && DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(2190);
  popup->Show();
  popupShown = true;
}

// Existing handlers are captured and still called. Run this once: a second call would wrap its own
// handlers, and a typed character would then be processed twice.
void InstallPowerTypePopup() {
  TWordCompletion& w = WordCompletion();
  w.Shown = [](TDoc& Doc) { return popupShown && popup && popup->ShownFor == &Doc; };
  w.ListState = [](std::int32_t& Index, std::int32_t& Count, std::int32_t& PerPage) {
    Index = popup ? popup->LstBx->ReadItemIndex() : -1;
    Count = static_cast<std::int32_t>(CompletionState().Candidates.size());
    // A list 432 high with rows of 18 gives 24 per page. The inner max prevents a division by
    // zero, and the outer one keeps a page at one row or more.
    PerPage = popup ? std::max(1, popup->LstBx->Height / std::max(1, popup->LstBx->ReadItemHeight())) : 1;
  };
  w.Highlight = [](std::int32_t Index) {
    if (!popup) return;
    popup->LstBx->WriteItemIndex(Index);
    const auto& c = CompletionState().Candidates;
    // The text is remembered, not the index, because the next refill may put the same candidate in
    // another row.
    if (Index >= 0 && Index < static_cast<std::int32_t>(c.size())) lastSelected = shownText(c[static_cast<std::size_t>(Index)]);
  };
  w.Take = [](TDoc&, TWordCompletionPick& Pick) {
    const std::int32_t index = popup ? popup->LstBx->ReadItemIndex() : -1;
    // With no row highlighted the first candidate is taken.
    return AcceptCompletion(index < 0 ? 0 : index, Pick.Text, Pick.WordStart);
  };
  w.CollectWord = [](TDoc& Doc, const TFragment& Word) {
    TSpellchecker* checker = CompletionState().Checker;
    // A span holds a start and a length within one paragraph, so a word that crosses paragraphs is
    // not collected.
    if (checker && Word.StartPos.Par == Word.EndPos.Par)
      CollectWord(Doc, TTextSpan{Word.StartPos, Word.EndPos.Offset - Word.StartPos.Offset}, *checker);
  };
  w.Hide = HidePowerTypePopup;
  TDocFormHooks& form = DocFormHooks();
  form.CharacterTyped = [previous = form.CharacterTyped](TDoc* Doc, char16_t Char, bool Corrected) {
    if (previous) previous(Doc, Char, Corrected);
    if (!Doc) return;
    const bool overwrite = DocFormHooks().OverwriteMode && DocFormHooks().OverwriteMode();
    // A corrected character hides the pop-up without asking for candidates, since
    // SuggestCompletion is then skipped.
    if (!Corrected && SuggestCompletion(*Doc, overwrite))
      ShowPowerTypePopup(*Doc);
    else
      HidePowerTypePopup();
  };
  form.HideTransientPopups = [previous = form.HideTransientPopups] {
    HidePowerTypePopup();
    if (previous) previous();
  };
  CommandHooks().HideTransientPopups = [previous = CommandHooks().HideTransientPopups] {
    HidePowerTypePopup();
    if (previous) previous();
  };
  CommandRunners().AddToPowerType = [](std::int32_t Lang, const std::u16string& Text) { AddCompletionText(Lang, Text); };
}
