// The Overused Words window: its controls, the list editors, the owner-drawn
// frequency list with its hint, and the commands that show and step it.
#include "ui/dialogs/overused/OverusedWordsForm.h"

#include <algorithm>
#include <cstring>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "core/utils/Locale.h"
#include "document/history/Operation.h"
#include "ui/shell/passes/Passes.h"
#include "document/model/Doc.h"
#include "document/model/Statistics.h"
#include "operations/WritingStatistics.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "platform/window/WinUser.h"
#include "platform/nls/CodePages.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedRepetitions.h"
#include "proofing/OverusedWords.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/strings/StrListEdit.h"
#include "ui/framework/controls/Buttons.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/ControlHelpers.h"
#include "ui/framework/controls/TabControls.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MethodThunk.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/ToolWindows.h"

// Searches the active document for close repetitions, word frequencies and overlong sentences,
// with a page for each. The switches are bits of Options.OverusedWords.Flags: handlers change a
// bit, and UpdateControls sets the buttons from it again. The frequency page shows Report:
// RefreshFrequencies brings it up to date and refillList copies its items to the list box row for
// row, so a list index is also a report index. AfterLoad must find the controls before other
// methods use them. The window is made on first use, and InstallOverusedWordsWindow connects the
// proofing code to the user interface.
const std::array<TOverusedOptionButton, 6> OverusedOptionButtons = {{
    {1000000015, "Sort in alphabetical order"},
    {1000000016, "Sort by frequency"},
    {1000000029, "Bring unwanted words to top"},
    {1000000030, "Group inflected forms"},
    {1000000031, "Report numerals"},
    {1000000032, "Report phrases"},
}};

namespace {

// The list editors by the tag of their button: 0 ignored pairs, 1 the user's
// inflected forms, 2 the user's homophones, 3 unwanted words.
struct TListEditor {
  // Title of the editor; formatCaption puts the language name in place of %s.
  const char* Caption;
  // A single & marks the access key, and && shows as one ampersand.
  const char* Label;
  // Help text for below the list, with \r between its lines, or null for no text.
  // addListEditorNote turns each \r into \n.
  const char* Note;
};
// The order must follow the tags, because WordlistBtnClick uses the button's tag as an index into
// this table.
const TListEditor listEditors[4] = {
    {"Words to ignore: %s", "Word to &ignore:",
     "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic"},
    {"Inflected forms: %s", "&Inflected forms:",
     "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rclose,closing\rbad,worse,worst"},
    {"Homophones: %s", "&Homophones:",
     "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion"},
    {"Unwanted words: %s", "&Unwanted words && phrases:", nullptr},
};

// The one window, and a watch that tells when it was freed (with the main
// window at shutdown).
TOverusedWordsForm* window = nullptr;
std::unique_ptr<TComponentWatch> windowWatch;
// The raw pointer is not cleared when the form is freed, so it may dangle. Test this before using
// it; the null tests cover the time before the window is first made.
bool windowAlive() { return window && windowWatch && windowWatch->Alive(); }

// Plain text replacement of the first %s, not a printf call, so a percent sign in a language name
// does no harm. Without a language manager the name is empty and the %s just disappears.
std::string formatCaption(const char* Format, std::int32_t Lang) {
  std::string name;
  if (TLangManager* m = GetLangManager()) name = m->GetLanguageName(Lang);
  std::string out = Format;
  const auto at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, name);
  return out;
}

// Strips spaces but not tabs or other white space. A string of spaces gives an empty result, since
// a then reaches b.
std::string trimmed(const std::string& S) {
  std::size_t a = 0, b = S.size();
  while (a < b && S[a] == ' ') ++a;
  while (b > a && S[b - 1] == ' ') --b;
  return S.substr(a, b - a);
}

// Keeps empty parts, so that callers can detect them: "a,,b" gives "a", "" and "b", and a trailing
// comma gives a last empty part. An empty line gives one empty part, so the result has at least
// one element.
std::vector<std::string> commaParts(const std::string& Line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = Line.find(',', start);
    parts.push_back(Line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Converts text held in the code page of Lang to UTF-16 for the wide drawing calls. A locale that
// reports no code page (0) is read as 1252.
std::u16string wide(const std::string& S, std::int32_t Lang) {
  std::uint32_t cp = GetLocaleCodePage(static_cast<LCID>(Lang));
  if (!cp) cp = 1252;
  std::u16string w;
  AnsiToWideCP(S, cp, w);
  return w;
}

}  // namespace

// Tells whether the editor may accept a line. "problem,problematic" passes for every group list,
// while "bad,worse,worst" passes for tags 1 and 2 but fails for tag 0, which needs exactly two
// words. The empty test must come first, as back() may not be called on an empty string.
bool ValidateGroupLine(std::int32_t ListTag, const std::string& Line) {
  if (Line.empty() || Line.back() == ',') return false;
  const std::vector<std::string> parts = commaParts(Line);
  for (const std::string& p : parts)
    if (trimmed(p).empty()) return false;
  return ListTag == 0 ? parts.size() == 2 : parts.size() >= 2;
}

// Brings edited lines to the plain form "word,word" before they are indexed: " close , closing,, "
// becomes "close,closing". A line left with fewer than two words is deleted. There is no upper
// limit here; that a pair has just two words is up to ValidateGroupLine.
void TidyGroupLines(TStrings& Lines) {
  // Goes from the last line to the first, so that a deletion does not shift the lines still to be
  // visited.
  for (std::int32_t i = Lines.GetCount() - 1; i >= 0; --i) {
    std::string joined;
    std::int32_t words = 0;
    for (const std::string& p : commaParts(trimmed(Lines.Get(i)))) {
      const std::string word = trimmed(p);
      if (word.empty()) continue;
      // The counter is still 0 at the first word kept, so the comma goes before each later word
      // and never leads the line.
      joined += (words++ ? "," : "") + word;
    }
    if (words >= 2) Lines.Put(i, joined);
    else Lines.Delete(i);
  }
}

// Takes characters off the end until the rest fits together with its dots, asking Fits again for
// each length. If not even one character fits, the result is "..." alone, whether or not that
// fits.
std::string ShortenedLabel(const std::string& Label, const std::function<bool(const std::string&)>& Fits) {
  if (Fits(Label)) return Label;
  std::string s = Label;
  while (!s.empty() && !Fits(s + "...")) s.pop_back();
  return s + "...";
}

// ---- the window ----------------------------------------------------------------------

const TClassInfo& TOverusedWordsForm::StaticClass() {
  static const TClassInfo info{"TOverusedWordsForm", &TFloatingNonModalForm::StaticClass(), nullptr, {}};
  return info;
}

// Makes the handlers available under their names. This needs no controls; the pointers to them are
// filled later, in AfterLoad.
TOverusedWordsForm::TOverusedWordsForm(TComponent* AOwner) : TFloatingNonModalForm(AOwner) {
  // Each lambda keeps its own copy of the member pointer, so it stays valid after this temporary
  // list is gone.
  for (auto [name, handler] : std::initializer_list<std::pair<const char*, void (TOverusedWordsForm::*)(TObject*)>>{
           {"FormActivate", &TOverusedWordsForm::FormActivate},
           {"FormDeactivate", &TOverusedWordsForm::FormDeactivate},
           {"PgCtrlChange", &TOverusedWordsForm::PgCtrlChange},
           {"InflectChkBxClick", &TOverusedWordsForm::InflectChkBxClick},
           {"HomophoneChkBxClick", &TOverusedWordsForm::HomophoneChkBxClick},
           {"WordlistBtnClick", &TOverusedWordsForm::WordlistBtnClick},
           {"UnwantedBtnClick", &TOverusedWordsForm::UnwantedBtnClick},
           {"FindWordBtnClick", &TOverusedWordsForm::FindWordBtnClick},
           {"FindSentBtnClick", &TOverusedWordsForm::FindSentBtnClick},
           {"FindWordBtn2Click", &TOverusedWordsForm::FindWordBtn2Click},
           {"SelAllBtnClick", &TOverusedWordsForm::SelAllBtnClick},
           {"IgnoreBtnClick", &TOverusedWordsForm::IgnoreBtnClick},
           {"AddRmvUnwantedBtnClick", &TOverusedWordsForm::AddRmvUnwantedBtnClick},
           {"ResumeBtnClick", &TOverusedWordsForm::ResumeBtnClick},
           {"CloseBtnClick", &TOverusedWordsForm::CloseBtnClick},
           {"WordLstBxClick", &TOverusedWordsForm::WordLstBxClick},
           {"SendToClipboardMenuItemClick", &TOverusedWordsForm::SendToClipboardMenuItemClick}})
    RegisterMethod(name, TNotifyEvent([this, handler](TObject* s) { (this->*handler)(s); }));
  // Registered apart from the others because a draw handler takes four arguments and does not fit
  // the notify signature of the table.
  RegisterMethod("WordLstBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   WordLstBxDrawItem(c, i, r, s);
                 }));
}

// Binds the controls by name, then adds what is built in code. The layout calls below measure and
// move these controls, so they must come after the lookups.
void TOverusedWordsForm::AfterLoad() {
  TFloatingNonModalForm::AfterLoad();
  PgCtrl = FindComponentAs<TPageControl>("PgCtrl");
  TooCloseTabSheet = FindComponentAs<TTabSheet>("TooCloseTabSheet");
  StatsTabSheet = FindComponentAs<TTabSheet>("StatsTabSheet");
  SentTabSheet = FindComponentAs<TTabSheet>("SentTabSheet");
  InflectChkBx = FindComponentAs<TCheckBox>("InflectChkBx");
  HomophoneChkBx = FindComponentAs<TCheckBox>("HomophoneChkBx");
  InflectBtn = FindComponentAs<TButton>("InflectBtn");
  HomophoneBtn = FindComponentAs<TButton>("HomophoneBtn");
  MinDistUpDnEdt = FindComponentAs<TUpDownEdit>("MinDistUpDnEdt");
  PrevBtn = FindComponentAs<TButton>("PrevBtn");
  NextBtn = FindComponentAs<TButton>("NextBtn");
  IgnoreBtn = FindComponentAs<TButton>("IgnoreBtn");
  IgnoredBtn = FindComponentAs<TButton>("IgnoredBtn");
  WordLstBx = FindComponentAs<TListBox>("WordLstBx");
  WordLstBxPopupMenu = FindComponentAs<TPopupMenu>("WordLstBxPopupMenu");
  AbortedPanel = FindComponentAs<TPanel>("AbortedPanel");
  ResumeBtn = FindComponentAs<TButton>("ResumeBtn");
  PrevOccurBtn = FindComponentAs<TButton>("PrevOccurBtn");
  NextOccurBtn = FindComponentAs<TButton>("NextOccurBtn");
  SelAllBtn = FindComponentAs<TButton>("SelAllBtn");
  UnwantedBtn = FindComponentAs<TButton>("UnwantedBtn");
  AddToUnwantedBtn = FindComponentAs<TButton>("AddToUnwantedBtn");
  RmvFromUnwantedBtn = FindComponentAs<TButton>("RmvFromUnwantedBtn");
  SentSizeEdt = FindComponentAs<TUpDownEdit>("SentSizeEdt");
  SentPrevBtn = FindComponentAs<TButton>("SentPrevBtn");
  SentNextBtn = FindComponentAs<TButton>("SentNextBtn");
  AbortedPanel->SetBevelInner(bvRaised);
  AbortedPanel->SetBevelOuter(bvLowered);
  // These tags choose both the row of listEditors and the word list that WordlistBtnClick edits.
  InflectBtn->Tag = 1;
  HomophoneBtn->Tag = 2;
  IgnoredBtn->Tag = 0;
  makeOptionButtons();
  fitRepetitionOptions();
  FitOccurrenceButtons();
  WordLstBx->Font->WriteName("Arial");
  // The canvas has a font of its own, and that one is used to measure and draw the rows, so it is
  // set as well as the list's.
  WordLstBx->Canvas->Font->WriteName("Arial");
  WordLstBx->PopupMenu = WordLstBxPopupMenu;
  WordLstBx->OnHintShow = [this](TMessage& M) { WordLstBxHintShow(M); };
}

std::int32_t TOverusedWordsForm::captionWidth(TControl& Control) {
  return MeasureCaptionWidth(GetCanvas(), Control, false);
}

// The option boxes and the distance label of the Repetitions page grow to
// their captions in the font in use, the controls to their right moving
// along, as far as the gap before the search buttons allows.
void TOverusedWordsForm::fitRepetitionOptions() {
  auto* minDistLbl = FindComponentAs<TLabel>("MinDistLbl");
  auto* wordsLbl = FindComponentAs<TLabel>("WordsLbl");
  if (!minDistLbl || !wordsLbl) return;
  // A check box needs room for its mark and a small space besides the caption.
  const std::int32_t box = GetSystemMetrics(SM_CXMENUCHECK) + ScaleUI(6);
  // The largest shortage among the two boxes and the label. All three then grow by this same
  // amount, which keeps the controls to their right in one column.
  std::int32_t grow = 0;
  for (TCheckBox* c : {InflectChkBx, HomophoneChkBx}) grow = std::max(grow, box + captionWidth(*c) - c->Width);
  grow = std::max(grow, captionWidth(*minDistLbl) + ScaleUI(2) - minDistLbl->Width);
  const std::int32_t room = PrevBtn->Left - ScaleUI(12) - (InflectBtn->Left + InflectBtn->Width);
  // When the gap is too small the growth is cut to it and a caption may stay clipped. With no gap
  // left, room is zero or negative and nothing moves.
  grow = std::min(grow, room);
  if (grow <= 0) return;
  for (TControl* c : std::initializer_list<TControl*>{InflectChkBx, HomophoneChkBx, minDistLbl})
    c->SetBounds(c->Left, c->Top, c->Width + grow, c->Height);
  for (TControl* c : std::initializer_list<TControl*>{InflectBtn, HomophoneBtn, MinDistUpDnEdt, wordsLbl})
    c->SetPos(c->Left + grow, c->Top);
}

// The Previous and Next Occurrence buttons of the Frequencies page share
// their row: one whose caption does not fit takes width from the other as
// far as the other's caption allows, then the buttons' column moves left
// into the gap after the list (keeping 6 pixels from it); Select All
// Occurrences spans both and the Unwanted button keeps to the column.
void TOverusedWordsForm::FitOccurrenceButtons() {
  const std::int32_t padding = 2 * OccurrenceCaptionInset;
  // Pixels left over beside the caption; a negative value is the width the button lacks.
  auto spare = [&](TButton* b) { return b->Width - padding - captionWidth(*b); };
  std::int32_t prevSpare = spare(PrevOccurBtn), nextSpare = spare(NextOccurBtn);
  if (prevSpare >= 0 && nextSpare >= 0) return;
  const std::int32_t gap = NextOccurBtn->Left - (PrevOccurBtn->Left + PrevOccurBtn->Width);
  const std::int32_t right = NextOccurBtn->Left + NextOccurBtn->Width;
  std::int32_t prevWidth = PrevOccurBtn->Width, nextWidth = NextOccurBtn->Width;
  if (prevSpare < 0 && nextSpare > 0) {
    // If Previous lacks 10 pixels and Next can spare 6, then 6 change sides and Previous still
    // lacks 4. The giver's own spare value is not lowered, which does not matter: it was positive,
    // and from here on only shortages count.
    const std::int32_t d = std::min(-prevSpare, nextSpare);
    prevWidth += d;
    nextWidth -= d;
    prevSpare += d;
  } else if (nextSpare < 0 && prevSpare > 0) {
    const std::int32_t d = std::min(-nextSpare, prevSpare);
    nextWidth += d;
    prevWidth -= d;
    nextSpare += d;
  }
  // What the buttons could not give each other is taken from the gap after the list. A gap already
  // under 6 scaled pixels counts as no room.
  std::int32_t room = std::max(0, PrevOccurBtn->Left - ScaleUI(6) - (WordLstBx->Left + WordLstBx->Width));
  for (std::int32_t* width : {&prevWidth, &nextWidth}) {
    // The address tells which of the two widths is in hand. Previous is served first, and Next
    // gets what remains of the room.
    const std::int32_t missing = width == &prevWidth ? prevSpare : nextSpare;
    const std::int32_t d = std::min(std::max(0, -missing), room);
    *width += d;
    room -= d;
  }
  // The right edge stays fixed and so does the gap between the buttons, so all gained width moves
  // the left edge.
  const std::int32_t left = right - nextWidth - gap - prevWidth;
  const std::int32_t shift = PrevOccurBtn->Left - left;
  PrevOccurBtn->SetBounds(left, PrevOccurBtn->Top, prevWidth, PrevOccurBtn->Height);
  NextOccurBtn->SetBounds(right - nextWidth, NextOccurBtn->Top, nextWidth, NextOccurBtn->Height);
  SelAllBtn->SetBounds(left, SelAllBtn->Top, right - left, SelAllBtn->Height);
  // Moving left and widening by the same shift keeps this button's right edge in place.
  if (shift > 0) UnwantedBtn->SetBounds(UnwantedBtn->Left - shift, UnwantedBtn->Top, UnwantedBtn->Width + shift, UnwantedBtn->Height);
}

// Creates the six toggle buttons above the frequency list. Whether they are down is not set here
// but in UpdateControls, from the option flags.
void TOverusedWordsForm::makeOptionButtons() {
  const std::int32_t s = ScaleUI(3);
  const std::int32_t glyph = ScaleByScreenDpi(16);
  std::int32_t width = ScaleByScreenDpi(22);
  // Width and glyph must both be even or both be odd, so that the glyph can sit exactly in the
  // middle. A width of 27 with a glyph of 20 becomes 28.
  if ((width & 1) != (glyph & 1)) ++width;
  for (std::size_t i = 0; i < OverusedOptionButtons.size(); ++i) {
    auto* b = new TSpeedButton(this);
    b->SetParent(StatsTabSheet);
    b->Tag = OverusedOptionButtons[i].Tag;
    b->Hint = OverusedOptionButtons[i].Hint;
    // Each button goes up and down by itself. The two sort buttons exclude each other through the
    // flags in UpdateControls, not through a button group.
    b->AllowToggle = true;
    b->Independent = true;
    b->ButtonGlyph->Glyph = std::make_unique<TBitmap>();
    DrawCommandGlyph(OverusedOptionButtons[i].Tag, *b->ButtonGlyph->Glyph);
    // A toolbar style with larger images: the image made small enough for
    // the button, as the row has room for buttons of this size only.
    if (b->ButtonGlyph->Glyph->GetWidth() > glyph) {
      const TRaster small = ScaledCommandGlyph(OverusedOptionButtons[i].Tag, glyph);
      TRaster face;
      face.Reset(glyph, glyph, 32, PictureMemoryLimit());
      // Starts from opaque white. The loop below copies three colour bytes of each pixel into a
      // four-byte pixel, so the fourth byte keeps its 0xFF, and a scaled image smaller than the
      // face leaves a white margin.
      std::fill(face.Pixels.begin(), face.Pixels.end(), 0xFF);
      for (std::int32_t y = 0; y < small.Height && y < glyph; ++y)
        for (std::int32_t x = 0; x < small.Width && x < glyph; ++x) std::memcpy(face.Row(y) + 4 * x, small.Row(y) + 3 * x, 3);
      b->ButtonGlyph->Glyph->AssignRaster(face);
    }
    b->ButtonGlyph->Invalidate();
    // The left position of 0 is provisional; PlaceOptionButtons sets it once all the buttons
    // exist.
    b->SetBounds(0, WordLstBx->Top - width - s, width, width);
    b->OnClick = [this](TObject* Sender) { OptionButtonClick(Sender); };
    OptionButtons[i] = b;
  }
  PlaceOptionButtons();
}

// Lines the buttons up against the right edge of the list, narrowing the gaps when the list's
// label needs the space. Their tops are kept.
void TOverusedWordsForm::PlaceOptionButtons() {
  // Nothing to place before makeOptionButtons has run.
  if (!OptionButtons[0]) return;
  const auto n = static_cast<std::int32_t>(OptionButtons.size());
  const std::int32_t width = OptionButtons[0]->Width;
  const std::int32_t listRight = WordLstBx->Left + WordLstBx->Width;
  std::int32_t gap = ScaleUI(3);
  if (auto* label = FindComponentAs<TLabel>("WordLstLbl")) {
    const std::int32_t labelRight = label->Left + captionWidth(*label) + ScaleUI(4);
    // The space left for the gaps between label and buttons. With the list ending at 300, six
    // buttons of 22 and the label ending at 160 this is 8; five gaps of 3 would need 15, so each
    // becomes 8 / 5 = 1. A negative room gives gaps of 0.
    const std::int32_t room = listRight - n * width - labelRight;
    if (room < (n - 1) * gap) gap = std::max(0, room / (n - 1));
  }
  // Counts from the right: the last button ends at the list's edge, and each one before it lies a
  // width and a gap further left.
  for (std::int32_t k = 0; k < n; ++k)
    OptionButtons[static_cast<std::size_t>(k)]->SetPos(listRight - (n - k) * width - (n - 1 - k) * gap,
                                                       OptionButtons[static_cast<std::size_t>(k)]->Top);
}

// May be null, so callers test the result before using the document.
TDoc* TOverusedWordsForm::ActiveDoc() const { return CommandManager().GetTargetDoc(); }

std::int32_t TOverusedWordsForm::SelectedItem() const {
  const std::int32_t i = WordLstBx->ReadItemIndex();
  // An index beyond the report also counts as no selection, so a result of 0 or more can be used
  // in Report.Items without a further check.
  return i >= 0 && i < Report.Items.Count ? i : -1;
}

// Sets every control from the options, the report and the document, and changes none of these.
// Handlers call it after a change to bring the display back in step.
void TOverusedWordsForm::UpdateControls() {
  // Setting a check box can raise its click event. While this is false the click handlers return
  // at once, so a half-updated window cannot write its state back into the options.
  ControlsReady = false;
  // Bits: 1 inflected forms, 2 homophones, 4 alphabetical order, 8 unwanted words on top, 16
  // grouped forms, 32 numerals, 64 phrases.
  const std::uint8_t flags = Options.OverusedWords.Flags;
  InflectChkBx->WriteChecked((flags & 1) != 0);
  InflectBtn->WriteEnabled((flags & 1) != 0);
  HomophoneChkBx->WriteChecked((flags & 2) != 0);
  HomophoneBtn->WriteEnabled((flags & 2) != 0);
  TDoc* doc = ActiveDoc();
  IgnoreBtn->WriteEnabled(doc && doc->RepetitionShown);
  // In the order of OverusedOptionButtons. The first two read the same bit from opposite sides, so
  // exactly one sort button is down.
  const bool pressed[6] = {(flags & 4) != 0, (flags & 4) == 0, (flags & 8) != 0,
                           (flags & 16) != 0, (flags & 32) != 0, (flags & 64) != 0};
  for (std::size_t i = 0; i < OptionButtons.size(); ++i) {
    OptionButtons[i]->SetDown(pressed[i]);
    OptionButtons[i]->Invalidate();
  }
  AbortedPanel->Height = WordLstBx->Height;
  // The panel and the list share a place on the page, and bringing one to the front decides which
  // is seen. After an aborted count there is no usable list, so the buttons that work on it are
  // disabled.
  if (Report.Aborted) {
    AbortedPanel->BringToFront();
    for (TButton* b : {PrevOccurBtn, NextOccurBtn, SelAllBtn, UnwantedBtn, AddToUnwantedBtn, RmvFromUnwantedBtn})
      b->WriteEnabled(false);
  } else {
    WordLstBx->BringToFront();
    const bool items = Report.Items.Count > 0;
    PrevOccurBtn->WriteEnabled(items);
    NextOccurBtn->WriteEnabled(items);
    SelAllBtn->WriteEnabled(items);
    UnwantedBtn->WriteEnabled(true);
    // A grouped row holds several forms, and one of them on the unwanted list is enough to count
    // the whole row as listed. The row then offers Remove instead of Add.
    bool listed = false;
    const std::int32_t sel = SelectedItem();
    if (items && sel >= 0 && Report.Data) {
      std::string label = Report.Items.Ref(sel);
      std::size_t start = 0;
      for (;;) {
        const std::size_t at = label.find(GroupSeparator, start);
        std::int32_t found = 0;
        // For the last form at is npos, and the huge count that results is cut by substr to the
        // end of the label.
        listed = listed || Report.Data->UnwantedWords.Find(label.substr(start, at - start), found);
        if (at == std::string::npos) break;
        start = at + std::strlen(GroupSeparator);
      }
    }
    RmvFromUnwantedBtn->WriteEnabled(items && listed);
    AddToUnwantedBtn->WriteEnabled(items && !listed);
  }
  ControlsReady = true;
}

// Fills the list box from the report and selects the remembered word again. Row is how far below
// the top of the view the selected row stood before, so that the list does not seem to jump.
void TOverusedWordsForm::refillList(const std::string& Remembered, std::int32_t Row) {
  TStrings& list = *WordLstBx->Items;
  list.BeginUpdate();
  list.Clear();
  for (std::int32_t i = 0; i < Report.Items.Count; ++i) list.Add(Report.Items.Ref(i));
  list.EndUpdate();
  // The first row is selected if the word is gone, and none if the report is empty.
  std::int32_t sel = Report.Items.Count ? 0 : -1;
  for (std::int32_t i = 0; i < Report.Items.Count; ++i)
    if (Report.Items.Ref(i) == Remembered) {
      sel = i;
      break;
    }
  // No row equals the word, but with grouping on it may now be one form inside a longer row.
  if (sel >= 0 && Report.Items.Ref(sel) != Remembered && !Remembered.empty() &&
      (Options.OverusedWords.Flags & 16)) {
    for (std::int32_t i = 0; i < Report.Items.Count; ++i) {
      // Separators around both texts make sure that whole forms are compared: "close" is found in
      // "closed / close" but not in "closed". If several rows match, the last one is taken.
      const std::string l = " / " + Report.Items.Ref(i) + " / ";
      if (l.find(" / " + Remembered + " / ") != std::string::npos) sel = i;
    }
  }
  WordLstBx->WriteItemIndex(sel);
  if (sel >= 0) {
    const std::int32_t visible = std::max(1, WordLstBx->GetClientHeight() / std::max(1, WordLstBx->ItemHeight));
    // Keeps the old distance from the top where it can. For row 20, Row 5 and 10 visible rows, the
    // top becomes 15. With Row 12 it becomes 11, so that row 20 is still in view. A negative Row,
    // from a selection scrolled out above, is held at row 20 itself.
    WordLstBx->SetTopIndex(std::min(sel, std::max({0, sel - Row, sel - visible + 1})));
  }
}

// Brings the frequency page up to date, and does the work only while that page is shown, a
// document is active and the last count was not aborted. Every way out passes through
// UpdateControls.
void TOverusedWordsForm::RefreshFrequencies(bool SortOnly) {
  TDoc* doc = ActiveDoc();
  if (PgCtrl->ActivePage != StatsTabSheet || !doc || Report.Aborted) {
    UpdateControls();
    return;
  }
  // A report that is still current needs no new count. A change of order skips this test, because
  // the report can be current and still be sorted the old way.
  if (!SortOnly && Report.IsCurrent(*doc)) {
    UpdateControls();
    return;
  }
  std::string remembered;
  std::int32_t row = 0;
  if (const std::int32_t sel = SelectedItem(); sel >= 0) {
    remembered = Report.Items.Ref(sel);
    // Only the first form of a grouped row is remembered, because the grouping may differ after
    // the refresh.
    remembered = remembered.substr(0, remembered.find(GroupSeparator));
    row = sel - WordLstBx->GetTopIndex();
  }
  if (!SortOnly) WordLstBx->BringToFront();
  Report.Refresh(*doc, SortOnly);
  // The refresh itself may end aborted. The rows are then cleared, and UpdateControls shows the
  // panel until ResumeBtnClick resets the flag.
  if (!Report.Aborted) refillList(remembered, row);
  else WordLstBx->Items->Clear();
  UpdateControls();
}

std::int32_t TOverusedWordsForm::GetCurrentLanguage() {
  TDoc* doc = ActiveDoc();
  // Falls back to 1033 without a document, as UnwantedBtnClick does, so the list editors can be
  // opened at any time.
  return doc ? OverusedCurrentLanguage(*doc) : 1033;
}

// Runs at intervals during a long count. Registering Escape anew before the messages are handled
// lets a waiting key press get through, and the wait cursor is set last because handling messages
// may have changed it.
void TOverusedWordsForm::RestoreKeyHandling() {
  UnregisterEscapeHotKey();
  RegisterEscapeHotKey();
  if (App) App->ProcessPendingMessages();
  SetWaitCursor();
}

// ---- events -----------------------------------------------------------------------------

void TOverusedWordsForm::FormActivate(TObject*) { RefreshFrequencies(false); }
// On the other two pages this just updates the controls, as RefreshFrequencies stops when the
// frequency page is not active.
void TOverusedWordsForm::PgCtrlChange(TObject*) { RefreshFrequencies(false); }

void TOverusedWordsForm::FormDeactivate(TObject*) {
  // The search messages in the status bar go away when the user leaves the window.
  if (TStatusBar* bar = GetStatusBar()) bar->SetMessage(0, "");
}

void TOverusedWordsForm::InflectChkBxClick(TObject*) {
  if (!ControlsReady) return;
  // Replaces bit 1 and keeps the other switches. UpdateControls then enables or disables the
  // button that edits the inflected forms.
  Options.OverusedWords.Flags = static_cast<std::uint8_t>((Options.OverusedWords.Flags & ~1) | (InflectChkBx->ReadChecked() ? 1 : 0));
  UpdateControls();
}

void TOverusedWordsForm::HomophoneChkBxClick(TObject*) {
  if (!ControlsReady) return;
  Options.OverusedWords.Flags = static_cast<std::uint8_t>((Options.OverusedWords.Flags & ~2) | (HomophoneChkBx->ReadChecked() ? 2 : 0));
  UpdateControls();
}

// The newly selected word may or may not be on the unwanted list, which decides between the Add
// and Remove buttons.
void TOverusedWordsForm::WordLstBxClick(TObject*) { UpdateControls(); }

void TOverusedWordsForm::ResumeBtnClick(TObject*) {
  // Must be reset first, since RefreshFrequencies refuses to count while it is set.
  Report.Aborted = false;
  RefreshFrequencies(false);
}

void TOverusedWordsForm::CloseBtnClick(TObject*) { Close(); }

// Turns a click into a change of the flags. The button may have toggled by itself already, so the
// closing UpdateControls puts it back to what the flags say.
void TOverusedWordsForm::OptionButtonClick(TObject* Sender) {
  if (!ControlsReady) return;
  auto* b = dynamic_cast<TControl*>(Sender);
  if (!b) return;
  std::uint8_t& flags = Options.OverusedWords.Flags;
  switch (b->Tag) {
    case 1000000015:
      // Clicking the order already in use changes no flag and sorts nothing; the button just goes
      // down again.
      if (!(flags & 4)) {
        flags |= 4;
        RefreshFrequencies(true);
      }
      break;
    case 1000000016:
      if (flags & 4) {
        flags &= static_cast<std::uint8_t>(~4);
        RefreshFrequencies(true);
      }
      break;
    case 1000000029: case 1000000030: case 1000000031: case 1000000032:
      // The four tags follow one another, as do the bits from 8 to 64: tag 1000000031 gives 8 << 2
      // = 32, the numerals. Renumbering the commands would break this.
      flags ^= static_cast<std::uint8_t>(8 << (b->Tag - 1000000029));
      RefreshFrequencies(false);
      break;
    default:
      break;
  }
  UpdateControls();
}

// Adds the help text below the list while the editor is being set up, and makes the form taller
// for it. Which text is used depends on EditedListButton, so that must be set before the editor
// opens.
void TOverusedWordsForm::addListEditorNote(TStrLstEditForm& Editor) {
  const std::int32_t tag = EditedListButton ? EditedListButton->Tag : 3;
  const char* note = tag >= 0 && tag < 3 ? listEditors[tag].Note : nullptr;
  if (!note || !Editor.LstBx) return;
  TControl* list = Editor.LstBx;
  auto* label = new TLabel(&Editor);
  label->SetParent(list->Parent);
  label->AutoSize = false;
  std::string text = note;
  // Starts at 1 because n line breaks make n + 1 lines; the note for ignored pairs has three
  // breaks and so takes four lines.
  std::int32_t lines = 1;
  for (char& c : text)
    if (c == '\r') {
      c = '\n';
      ++lines;
    }
  label->SetText(text);
  const std::int32_t lineHeight = Editor.Canvas->MeasureTextHeight("Wg");
  const std::int32_t height = lineHeight * lines + 5;
  label->SetBounds(list->Left, list->Top + list->Height + 10, Editor.Width - 2 * list->Left, height);
  Editor.WriteClientHeight(Editor.GetClientHeight() + height + ScaleUI(5));
  // The buttons are laid out again after the form has its new height.
  if (Editor.Buttons) Editor.Buttons->RebuildButtons();
}

void TOverusedWordsForm::WordlistBtnClick(TObject* Sender) {
  auto* button = dynamic_cast<TButton*>(Sender);
  if (!button) return;
  // Read by addListEditorNote, which runs while the dialog is opened below.
  EditedListButton = button;
  const std::int32_t tag = button->Tag;
  const std::int32_t lang = GetCurrentLanguage();
  // A reference to the stored data of this language, so the dialog edits the real list and not a
  // copy.
  TOverusedWords_LangData& data = GetOverusedWordsData(lang);
  TStringList* list = tag == 1 ? &data.CustomInflected : tag == 2 ? &data.CustomHomophones : &data.IgnoredPairs;
  const TListEditor& e = listEditors[tag];
  if (!ShowStrLstEditDialog(*list, nullptr, formatCaption(e.Caption, lang),
                            [this](TStrLstEditForm& f) { addListEditorNote(f); }, nullptr,
                            [tag](const std::string& Line) { return ValidateGroupLine(tag, Line); }, true, 0, lang,
                            e.Label))
    return;
  // Tidying comes before indexing because it rewrites and deletes lines; an index made earlier
  // would be built from the untidy ones.
  TidyGroupLines(*list);
  data.IndexUserGroups();
}

void TOverusedWordsForm::UnwantedBtnClick(TObject*) {
  TDoc* doc = ActiveDoc();
  // The report's language comes first, so that the list edited is the one that marks the words on
  // screen, even if the active document has another language.
  const std::int32_t lang = Report.Data ? Report.Language : (doc ? doc->WordListLanguage : 1033);
  TOverusedWords_LangData& data = GetOverusedWordsData(lang);
  EditedListButton = nullptr;
  // There is no line check here, since an entry may be a single word or a phrase and need not form
  // a group.
  if (!ShowStrLstEditDialog(data.UnwantedWords, nullptr, formatCaption(listEditors[3].Caption, lang), nullptr,
                            nullptr, nullptr, true, 0, lang, listEditors[3].Label))
    return;
  // Must come before the refresh, which returns early for a report that is still current.
  InvalidateFrequencyIndexes();
  RefreshFrequencies(false);
}

void TOverusedWordsForm::FindWordBtnClick(TObject* Sender) {
  TDoc* doc = ActiveDoc();
  if (!MinDistUpDnEdt->IsValid()) {
    // The search can also be started by StepOverusedWords while the window is hidden. It has to be
    // visible before the wrong entry can be pointed out.
    if (!Visible) ShowFloating();
    BringToFront();
    MinDistUpDnEdt->ReportInvalid();
    return;
  }
  Options.OverusedWords.MinDistance = MinDistUpDnEdt->ReadValue();
  Options.OverusedWords.Flags =
      static_cast<std::uint8_t>((Options.OverusedWords.Flags & ~1) | (InflectChkBx->ReadChecked() ? 1 : 0));
  // Any sender other than the Previous button means forward.
  if (doc) FindRepetition(*doc, Sender == PrevBtn);
  // The search may have changed whether a repetition is shown, and the Ignore button depends on
  // that.
  UpdateControls();
}

void TOverusedWordsForm::FindSentBtnClick(TObject* Sender) {
  TDoc* doc = ActiveDoc();
  if (!SentSizeEdt->IsValid()) {
    if (!Visible) ShowFloating();
    BringToFront();
    SentSizeEdt->ReportInvalid();
    return;
  }
  // Stored only after the check, so an invalid entry never reaches the options.
  Options.OverusedWords.SentSize = SentSizeEdt->ReadValue();
  if (doc) FindOverlongSentence(*doc, Sender == SentPrevBtn);
}

void TOverusedWordsForm::FindWordBtn2Click(TObject* Sender) {
  TDoc* doc = ActiveDoc();
  const std::int32_t sel = SelectedItem();
  if (doc && sel >= 0) Report.GoToOccurrence(*doc, sel, Sender == NextOccurBtn);
}

void TOverusedWordsForm::SelAllBtnClick(TObject*) {
  TDoc* doc = ActiveDoc();
  const std::int32_t sel = SelectedItem();
  if (doc && sel >= 0) Report.SelectAll(*doc, sel);
}

void TOverusedWordsForm::IgnoreBtnClick(TObject*) {
  if (TDoc* doc = ActiveDoc()) AlwaysIgnoreShownRepetition(*doc);
  UpdateControls();
}

void TOverusedWordsForm::AddRmvUnwantedBtnClick(TObject* Sender) {
  const std::int32_t sel = SelectedItem();
  if (sel < 0) return;
  // True puts the row's words on the unwanted list, false takes them off; both buttons share this
  // handler.
  Report.SetUnwanted(sel, Sender == AddToUnwantedBtn);
  // The counts stay as they are, but unwanted words may belong at the top, so the list is sorted
  // again. The same word stays selected and the Add and Remove buttons trade places.
  RefreshFrequencies(true);
}

// Puts the frequency list on the clipboard as Unicode and as narrow text. If the clipboard cannot
// be opened, nothing is changed.
void TOverusedWordsForm::SendToClipboardMenuItemClick(TObject*) {
  TClipboardManager* manager = GetClipboardManager();
  if (!manager || !manager->Open(0)) return;
  const auto block = [](const void* Data, std::size_t Size) {
    // The clipboard requires movable global memory, hence the lock around the copy. A failed
    // allocation returns null, and the caller then leaves out that format.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, Size);
    if (h) {
      std::memcpy(GlobalLock(h), Data, Size);
      GlobalUnlock(h);
    }
    return h;
  };
  // Has to follow the opening and precede both formats, as it would otherwise remove what was just
  // set.
  EmptyClipboard();
  const std::u16string text = Report.ClipboardTextWide();
  // The size counts the closing zero, two bytes per character. Once the call succeeds the system
  // owns the block, so it is not freed here.
  if (HGLOBAL h = block(text.c_str(), (text.size() + 1) * sizeof(char16_t))) SetClipboardData(CF_UNICODETEXT, h);
  const std::string narrow = Report.ClipboardText();
  if (HGLOBAL h = block(narrow.c_str(), narrow.size() + 1)) SetClipboardData(CF_TEXT, h);
  manager->Close();
}

// The 15 pixels cover the 4 before the label, the 4 after the count and 7 between them.
// WordLstBxHintShow uses the same number, and the two must agree or hints would appear for labels
// that are not cut.
bool TOverusedWordsForm::labelFits(const std::string& Label, std::int32_t CountWidth, std::int32_t Width) {
  TCanvas* c = WordLstBx->Canvas.get();
  return c->TextWidthW(wide(Label, Report.Language)) <= Width - CountWidth - 15;
}

void TOverusedWordsForm::WordLstBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState) {
  // A repaint can arrive while the report is being built or after it was aborted, when the rows of
  // the list need not match its items.
  if (Report.Building || Report.Aborted || Index < 0 || Index >= Report.Items.Count) return;
  TCanvas* c = WordLstBx->Canvas.get();
  c->FillRect(Rect);
  if (Report.IsUnwanted(Index)) c->Font->WriteColor(static_cast<TColor>(0x0000FF));  // red
  const std::string count = FormatCountWithSpaces(Report.Count(Index));
  const std::int32_t lineHeight = c->MeasureTextHeight("Wg");
  // Centres the line in the row: with a row of 20 and text of 14 pixels it starts 3 below the top.
  const std::int32_t top = Rect.top + (Rect.bottom - Rect.top - lineHeight) / 2;
  // The count is drawn in bold and is wider that way, so it must be measured in bold. The font
  // goes back to plain before the label is measured.
  c->Font->WriteStyle(fsBold);
  const std::int32_t countWidth = c->MeasureTextWidth(count);
  c->TextOut(Rect.right - countWidth - 4, top, count);
  c->Font->WriteStyle(0);
  const std::int32_t width = Rect.right - Rect.left;
  const std::string label = ShortenedLabel(Report.Items.Ref(Index), [&](const std::string& s) {
    return labelFits(s, countWidth, width);
  });
  c->TextOutW(Rect.left + 4, top, wide(label, Report.Language));
}

// Offers the full label as a hint when the row had to shorten it. Result 1 suppresses the hint and
// 0 lets it show.
void TOverusedWordsForm::WordLstBxHintShow(TMessage& Message) {
  Message.Result = 1;  // no hint unless a label is cut
  auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
  if (!info) return;
  const std::int32_t itemHeight = std::max(1, WordLstBx->ItemHeight);
  // With rows of 16 pixels and row 10 at the top, a cursor at y = 50 is over row 50 / 16 + 10 =
  // 13.
  const std::int32_t item = info->CursorPos.y / itemHeight + WordLstBx->GetTopIndex();
  if (item < 0 || item >= Report.Items.Count) return;
  TCanvas* c = WordLstBx->Canvas.get();
  // Measures as the drawing does, count in bold and label in plain, to reach the same verdict
  // about the fit.
  c->Font->WriteStyle(fsBold);
  const std::int32_t countWidth = c->MeasureTextWidth(FormatCountWithSpaces(Report.Count(item)));
  c->Font->WriteStyle(0);
  const std::u16string label = wide(Report.Items.Ref(item), Report.Language);
  if (c->TextWidthW(label) + countWidth + 15 <= WordLstBx->GetClientWidth()) return;
  POINT origin = WordLstBx->ClientToScreenPoint(POINT{0, 0});
  info->HintStr = label;
  // Lays the hint over the row itself, a little up and to the left, so the full text covers the
  // cut one.
  info->HintPos = POINT{origin.x - 2, origin.y + (item - WordLstBx->GetTopIndex()) * itemHeight - 1};
  info->ReshowTimeout = 100;
  Message.Result = 0;
}

// ---- the one window and its commands -----------------------------------------------------

TOverusedWordsForm* OverusedWordsWindow() { return windowAlive() ? window : nullptr; }

// Returns the existing window, or makes one without showing it, which lets the step commands use
// its settings while it stays hidden.
TOverusedWordsForm& CreateOverusedWordsWindow() {
  if (windowAlive()) return *window;
  window = CreateForm<TOverusedWordsForm>(nullptr);
  // Must be renewed with every new window, since windowAlive trusts this watch.
  windowWatch = std::make_unique<TComponentWatch>(window);
  window->BottomLines = 1;
  const TOverusedWordsOptions& o = Options.OverusedWords;
  // Without a saved position both are NoValue and the form keeps its own placement.
  if (o.x != NoValue && o.y != NoValue) {
    window->SavedLeft = o.x;
    window->SavedTop = o.y;
  }
  // Stored options may lie outside the limits of the edit; a distance of 0 becomes 1, and 900
  // becomes 500.
  window->MinDistUpDnEdt->WriteValue(std::clamp(o.MinDistance, 1, 500));
  window->SentSizeEdt->WriteValue(std::clamp(o.SentSize, 2, 500));
  window->UpdateControls();
  return *window;
}

void ShowOverusedWordsWindow() {
  TOverusedWordsForm& w = CreateOverusedWordsWindow();
  w.ShowFloating();
  w.BringToFront();
}

// Runs a search as if its button had been clicked, passing that button as sender to give the
// direction. Page 0 means repetitions, any other value sentences. The window is shown only if its
// entry is invalid.
void StepOverusedWords(std::int32_t Page, bool Backward) {
  TOverusedWordsForm& w = CreateOverusedWordsWindow();
  if (Page == 0) {
    w.PgCtrl->WriteActivePage(w.TooCloseTabSheet);
    w.FindWordBtnClick(Backward ? w.PrevBtn : w.NextBtn);
  } else {
    w.PgCtrl->WriteActivePage(w.SentTabSheet);
    w.FindSentBtnClick(Backward ? w.SentPrevBtn : w.SentNextBtn);
  }
}

void InstallOverusedWordsWindow() {
  // Gives null while there is no window; asking for it here does not create one.
  RegisterFloatingToolWindow("OverusedWords", [] { return static_cast<TForm*>(OverusedWordsWindow()); });
  CommandRunners().ShowOverusedWordsWindow = ShowOverusedWordsWindow;
  CommandRunners().StepOverusedWords = StepOverusedWords;
  TOverusedWordsHooks& h = OverusedWordsHooks();
  h.LeaveHeaderFooter = [](TDoc&) { CommandManager().Execute(7200); };
  h.ShowInformation = [](const std::string& Text) { ShowInformation(Text); };
  h.StatusMessage = [](std::int32_t Kind, const std::string& Text) {
    if (TStatusBar* bar = GetStatusBar()) bar->SetMessage(static_cast<std::uint8_t>(Kind), Text);
  };
  h.UpdateUI = [] {
    if (TMainForm* m = GetMainForm()) m->UpdateUI();
  };
  h.InvalidateUI = [] {
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  };
  h.OpenDocuments = [] {
    // Stays empty when there is no dispatcher.
    std::vector<TDoc*> docs;
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
    return docs;
  };
  // Shared by the two callbacks below: what the first disables is kept here until the second
  // enables it again. Being static, it outlives this function.
  static std::unique_ptr<TDisabledWindows> disabled;
  h.BeginLongOperation = [] {
    disabled = DisableThreadWindows(windowAlive() && window->Visible ? window->Handle : nullptr);
    CommandManagerFlags |= cmfLongOperation;
    RegisterEscapeHotKey();
  };
  // Undoes the steps of the start in reverse order, so input comes back last.
  h.EndLongOperation = [] {
    UnregisterEscapeHotKey();
    CommandManagerFlags &= ~cmfLongOperation;
    EnableThreadWindows(std::move(disabled));
  };
  h.TakeCancelRequest = [] {
    // Reads the request and clears it, so one press of Escape cancels one operation. The Cancelled
    // service below only looks and leaves the bit for this call.
    const bool cancelled = (CommandManagerFlags & cmfCancelRequested) != 0;
    CommandManagerFlags &= ~cmfCancelRequested;
    return cancelled;
  };
  WritingStatisticsServices().ProcessMessages = [] {
    // Without a window no messages are handled here.
    if (windowAlive()) window->RestoreKeyHandling();
  };
  WritingStatisticsServices().Cancelled = [] { return (CommandManagerFlags & cmfCancelRequested) != 0; };
  // Browsing to the next repetition says nothing when there is none.
  h.Quiet = [] { return (CommandManagerFlags & cmfBrowsing) != 0; };
  // The grouping after the retrieval ends the status bar's progress.
  h.EndProgress = [] {
    if (HistoryProgress().EndProgress) HistoryProgress().EndProgress();
  };
  // The settings writer stores where the window was once it has been shown.
  OptionsHooks().SaveOverusedWordsPosition = [](std::int32_t& X, std::int32_t& Y) {
    // If the window was never shown, X and Y are left as they came in, so a position saved earlier
    // is not overwritten.
    if (windowAlive() && window->ShowCount > 0) {
      X = window->Left;
      Y = window->Top;
    }
  };
}
