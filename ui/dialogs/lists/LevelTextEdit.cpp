// The list level number-text editor (see LevelTextEdit.h).
#include "ui/dialogs/lists/LevelTextEdit.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/graphics/Graphics.h"
#include "platform/nls/CodePages.h"
#include "platform/sound/Sound.h"
#include "platform/window/GlobalMemory.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/shell/clipboard/ClipboardManager.h"

namespace {

// A one-line editor for text that mixes ordinary characters with tokens, which are single units
// below 32 shown as coloured text supplied by OnGetToken. TLevelTextPieces holds the text as a
// list of pieces, each one caret step, with Caret as an index between them. The control turns
// keys, characters, pastes and clicks into calls on it. After a change of the text, Layout must
// run before anything uses Widths, which runs parallel to the pieces; it also scrolls, repaints
// and moves the caret. OnTextChange is called after that.
bool isHigh(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool isLow(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

}  // namespace

// ---- The pieces

std::int32_t TLevelTextPieces::Units() const {
  std::int32_t n = 0;
  for (const auto& p : Pieces) n += static_cast<std::int32_t>(p.size());
  return n;
}

std::u16string TLevelTextPieces::Text() const {
  std::u16string t;
  for (const auto& p : Pieces) t += p;
  return t;
}

void TLevelTextPieces::Load(std::u16string_view Text, char16_t Own) {
  Pieces.clear();
  Caret = -1;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // A surrogate pair becomes one piece, so the caret cannot stop between its halves and one
    // Backspace removes both.
    if (isHigh(Text[i]) && i + 1 < Text.size() && isLow(Text[i + 1])) {
      Pieces.emplace_back(Text.substr(i, 2));
      ++i;
      continue;
    }
    // Count is read before the piece is added, so the caret lands just in front of the first Own:
    // in "a", Own, "b" it becomes 1.
    if (Text[i] == Own && Caret < 0) Caret = Count();
    Pieces.emplace_back(1, Text[i]);
  }
  if (Caret < 0) Caret = 0;
}

bool TLevelTextPieces::Backspace() {
  if (Caret <= 0 || Pieces.empty()) return false;
  --Caret;
  Pieces.erase(Pieces.begin() + Caret);
  return true;
}

bool TLevelTextPieces::Delete() {
  if (Caret >= Count()) return false;
  Pieces.erase(Pieces.begin() + Caret);
  return true;
}

bool TLevelTextPieces::Home() {
  if (Caret == 0) return false;
  Caret = 0;
  return true;
}

bool TLevelTextPieces::End() {
  if (Caret == Count()) return false;
  Caret = Count();
  return true;
}

bool TLevelTextPieces::Left() {
  if (Caret == 0) return false;
  --Caret;
  return true;
}

bool TLevelTextPieces::Right() {
  if (Caret >= Count()) return false;
  ++Caret;
  return true;
}

bool TLevelTextPieces::Insert(std::u16string_view Char) {
  // The limit counts UTF-16 units and not pieces, so a surrogate pair uses up two. A refused
  // character leaves text and caret as they were.
  if (Char.empty() || Units() + static_cast<std::int32_t>(Char.size()) > MaxUnits) return false;
  Pieces.insert(Pieces.begin() + Caret, std::u16string(Char));
  ++Caret;
  return true;
}

bool TLevelTextPieces::Paste(std::u16string_view Text) {
  bool any = false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    // Stops at a terminating zero or a line break, and keeps control characters in pasted text
    // from turning into tokens.
    if (c < 32) break;
    std::size_t n = isHigh(c) && i + 1 < Text.size() && isLow(Text[i + 1]) ? 2 : 1;
    if (!Insert(Text.substr(i, n))) break;
    any = true;
    i += n - 1;
  }
  return any;
}

// Moves the token to the caret, or adds it if it is new. With pieces T, ".", ")" and the caret at
// 3, removing T shifts the caret to 2, and inserting there gives ".", ")", T with the caret at 3
// again.
void TLevelTextPieces::PutToken(char16_t Token) {
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (Pieces[static_cast<std::size_t>(i)] != std::u16string(1, Token)) continue;
    Pieces.erase(Pieces.begin() + i);
    if (Caret > i) --Caret;
    break;
  }
  // A token taken out above has freed its own unit, so it can still be moved in a text that was
  // exactly full; a new token is dropped there.
  if (Units() >= MaxUnits) return;
  Pieces.insert(Pieces.begin() + Caret, std::u16string(1, Token));
  ++Caret;
}

// ---- The control

const TClassInfo& TLevelTextEdit::StaticClass() {
  static const TClassInfo info{"TLevelTextEdit", &TCustomControl::StaticClass(),
                               [](TComponent* Owner) -> TComponent* { return new TLevelTextEdit(Owner); },
                               {PublishedProperty("TabOrder"), PublishedProperty("Visible")}};
  return info;
}

TLevelTextEdit::TLevelTextEdit(TComponent* AOwner)
    : TCustomControl(AOwner), Trap(std::make_unique<TWinControlTrap>(this)) {
  TabStop = true;
  Canvas->Font->WriteName("Arial");
  Canvas->Font->WriteSize(9);
  SetBounds(Left, Top, 150, 21);
}

TLevelTextEdit::~TLevelTextEdit() = default;

void TLevelTextEdit::CreateWindowHandle(const TCreateParams& Params) {
  TCustomControl::CreateWindowHandle(Params);
  Trap->Install();
}

void TLevelTextEdit::HandleMessage(TMessage& M) {
  if (!Trap->Intercept(M)) TCustomControl::HandleMessage(M);
}

void TLevelTextEdit::DefaultHandler(TMessage& M) {
  // Once the trap is installed, default processing has to go through it; before that the base
  // class does it.
  if (Trap->Installed()) {
    Trap->CallDefault(M);
  } else {
    TCustomControl::DefaultHandler(M);
  }
}

std::u16string TLevelTextEdit::shown(std::int32_t Index) const {
  const std::u16string& p = Text.Pieces[static_cast<std::size_t>(Index)];
  if (p.size() != 1 || p[0] >= 32) return p;
  std::u16string text;
  std::uint32_t color = 0;
  // Without a handler a token has no text, and Layout gives it the width 0.
  if (OnGetToken) OnGetToken(p[0], color, text);
  return text;
}

void TLevelTextEdit::Layout(std::int32_t FirstVisibleWish) {
  Widths.assign(Text.Pieces.size(), 0);
  for (std::int32_t i = Text.Count(); i-- > 0;) {
    const std::u16string s = shown(i);
    Widths[static_cast<std::size_t>(i)] = s.empty() ? 0 : Canvas->TextWidthW(s);
  }
  // The first loop pulls back a start that lies past the last piece, the second reveals a caret
  // left of the view, the third one right of it. With pieces of equal width, three of them
  // visible, a start of 0 and the caret at 5, the third loop moves the start to 2.
  FirstVisible = std::max(0, FirstVisibleWish);
  while (FirstVisible > 0 && VisibleCount() + FirstVisible > Text.Count()) --FirstVisible;
  while (Text.Caret < FirstVisible) --FirstVisible;
  while (VisibleCount() + FirstVisible < Text.Caret) ++FirstVisible;
  Invalidate();
  placeCaret();
}

std::int32_t TLevelTextEdit::VisibleCount() const {
  if (Text.Pieces.empty()) return 0;
  // Three pixels stay free on each side; HitTest, placeCaret and Paint start at x = 3 to match.
  const std::int32_t room = Width - 6;
  std::int32_t sum = 0, n = 0;
  for (std::int32_t i = FirstVisible; i < Text.Count() && i < static_cast<std::int32_t>(Widths.size()); ++i) {
    sum += Widths[static_cast<std::size_t>(i)];
    if (sum > room) break;
    ++n;
  }
  // At least one piece counts as visible, even one wider than the control.
  return std::max(1, n);
}

std::int32_t TLevelTextEdit::HitTest(std::int32_t X) const {
  std::int32_t x = 3;
  const std::int32_t last = std::min(Text.Count(), FirstVisible + VisibleCount());
  for (std::int32_t i = FirstVisible; i < last; ++i) {
    const std::int32_t w = Widths[static_cast<std::size_t>(i)];
    // The middle of a piece decides the side: a first piece 10 wide puts the caret before it for X
    // up to 7 and after it from 8 on. Pieces without width cannot be hit.
    if (w > 0 && x + w / 2 > X) return i;
    x += w;
  }
  return last;
}

void TLevelTextEdit::placeCaret() {
  // The system caret exists only between WM_SETFOCUS and WM_KILLFOCUS, so without the focus there
  // is nothing to move.
  if (!focused_ || !Handle) return;
  std::int32_t x = 3;
  for (std::int32_t i = FirstVisible; i < Text.Caret && i < static_cast<std::int32_t>(Widths.size()); ++i)
    x += Widths[static_cast<std::size_t>(i)];
  SetCaretPos(x, (Height - Canvas->LineHeight()) / 2);
}

void TLevelTextEdit::edited() {
  if (OnTextChange) OnTextChange();
}

// False comes back only when Backspace or Delete finds nothing to remove, and KeyDown then beeps.
// Caret keys at either end of the text do nothing and still count as handled.
bool TLevelTextEdit::HandleKey(WORD Key, TShiftState Shift) {
  // The modifiers must match exactly, so Ctrl+Shift+V does not paste.
  const TShiftState mods = Shift & (ssShift | ssCtrl | ssAlt);
  switch (Key) {
    case VK_BACK:
      if (!Text.Backspace()) return false;
      Layout(FirstVisible);
      edited();
      return true;
    case VK_DELETE:
      if (!Text.Delete()) return false;
      Layout(FirstVisible);
      edited();
      return true;
    case VK_HOME:
      if (Text.Home()) Layout(FirstVisible);
      return true;
    case VK_END:
      if (Text.End()) Layout(FirstVisible);
      return true;
    case VK_LEFT:
      if (Text.Left()) Layout(FirstVisible);
      return true;
    case VK_RIGHT:
      if (Text.Right()) Layout(FirstVisible);
      return true;
    case VK_INSERT:
      if (mods == ssShift) PasteClipboard();
      return true;
    case 'V':
      if (mods == ssCtrl) PasteClipboard();
      return true;
    default: return true;
  }
}

void TLevelTextEdit::TypeUnit(char16_t Unit) {
  if (isHigh(Unit)) {
    // The two halves of a surrogate pair come as separate characters, so the first is held back
    // until the second completes it.
    pendingHigh_ = Unit;
    return;
  }
  std::u16string c;
  if (isLow(Unit)) {
    // A low half with no high half before it is dropped.
    if (!pendingHigh_) return;
    c = {pendingHigh_, Unit};
  } else if (Unit >= 32) {
    c = {Unit};
  }
  // Control characters arrive here with c still empty and end below, so typing cannot create a
  // token, and the characters that accompany Backspace or Ctrl+V are not inserted a second time.
  pendingHigh_ = 0;
  if (c.empty()) return;
  if (!Text.Insert(c)) {
    MessageBeep(0xFFFFFFFF);
    return;
  }
  Layout(FirstVisible);
  edited();
}

void TLevelTextEdit::PasteClipboard() {
  TClipboardManager* clipboard = GetClipboardManager();
  if (!clipboard || !clipboard->Open(1000)) return;
  std::u16string text;
  UINT format = CF_UNICODETEXT;
  if (HGLOBAL data = clipboard->GetDataWithFallback(format)) {
    const void* p = GlobalLock(data);
    const std::size_t size = GlobalSize(data);
    // The format is tested again because the call may have delivered CF_TEXT instead.
    if (p && format == CF_UNICODETEXT) {
      // GlobalSize counts bytes, two to a unit, and the block may be longer than its text; Paste
      // stops at the terminating zero.
      text.assign(static_cast<const char16_t*>(p), size / 2);
    } else if (p && format == CF_TEXT) {
      text = AnsiToWide(std::string_view(static_cast<const char*>(p), size));
    }
    if (p) GlobalUnlock(data);
  }
  if (text.size() > static_cast<std::size_t>(TLevelTextPieces::MaxUnits))
    text.resize(static_cast<std::size_t>(TLevelTextPieces::MaxUnits));
  Text.Paste(text);
  Layout(FirstVisible);
  edited();
  clipboard->Close();
}

void TLevelTextEdit::Paint() {
  const std::int32_t w = Width, h = Height;
  if (w <= 0 || h <= 0) return;
  // Everything is drawn into a bitmap and copied in one step, which avoids flicker together with
  // the suppressed WM_ERASEBKGND.
  TBitmap bitmap;
  bitmap.SetSize(w, h);
  TCanvas& c = *bitmap.GetCanvas();
  c.Font->Assign(Canvas->Font.get());
  const TColor window = static_cast<TColor>(ResolveColorToRGB(clWindow));
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(window);
  c.FillRect(RECT{0, 0, w, h});
  c.Pen->WriteColor(static_cast<TColor>(0x808080));
  c.MoveTo(0, h - 1);
  c.LineTo(0, 0);
  c.LineTo(w - 1, 0);
  c.Pen->WriteColor(static_cast<TColor>(0x404040));
  c.MoveTo(1, h - 2);
  c.LineTo(1, 1);
  c.LineTo(w - 2, 1);
  c.Pen->WriteColor(static_cast<TColor>(0xC0C0C0));
  c.MoveTo(1, h - 2);
  c.LineTo(w - 2, h - 2);
  c.LineTo(w - 2, 0);
  const std::int32_t lineH = c.LineHeight();
  std::int32_t x = 3;
  for (std::int32_t i = FirstVisible; i < Text.Count() && i < static_cast<std::int32_t>(Widths.size()); ++i) {
    const std::int32_t pw = Widths[static_cast<std::size_t>(i)];
    if (x + pw > w - 3) break;
    const std::u16string& p = Text.Pieces[static_cast<std::size_t>(i)];
    std::u16string s = p;
    TColor back = window;
    if (p.size() == 1 && p[0] < 32) {
      // Grey is the background of a token when no handler sets another colour.
      std::uint32_t color = 0xC0C0C0;
      s.clear();
      if (OnGetToken) OnGetToken(p[0], color, s);
      back = static_cast<TColor>(AdaptColorToBackground(color, static_cast<COLORREF>(window)));
    }
    c.Brush->WriteColor(back);
    c.Font->WriteColor(clWindowText);
    const std::int32_t top = (h - lineH) / 2;
    if (pw > 0) c.FillRect(RECT{x, top, x + pw, top + lineH});
    // The background is already filled, so the text is drawn over it transparently; the brush must
    // be solid again before the next piece is filled.
    c.Brush->WriteStyle(bsClear);
    c.TextOutW(x, top, s);
    c.Brush->WriteStyle(bsSolid);
    x += pw;
  }
  // Copying over a visible caret would leave traces of it when it next blinks, so it is hidden
  // during the copy.
  if (focused_ && Handle) HideCaret(Handle);
  Canvas->CopyRect(RECT{0, 0, w, h}, &c, RECT{0, 0, w, h});
  if (focused_ && Handle) ShowCaret(Handle);
}

void TLevelTextEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // The base class may have used up the key by setting it to 0.
  if (Key == 0) return;
  if (Key == VK_BACK || Key == VK_DELETE || Key == VK_HOME || Key == VK_END || Key == VK_LEFT || Key == VK_RIGHT ||
      Key == VK_INSERT || Key == 'V') {
    if (!HandleKey(Key, Shift)) MessageBeep(0xFFFFFFFF);
    // These keys go no further, V included; a plain V still types its letter, which comes
    // separately as WM_CHAR.
    Key = 0;
  }
}

void TLevelTextEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The caret index is set before the focus, because gaining the focus already places the caret.
  // The call after it serves a control that had the focus before.
  Text.Caret = HitTest(X);
  if (CanFocus()) SetFocus();
  placeCaret();
}

void TLevelTextEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    // Without these flags the dialog would use the arrow keys to move between controls.
    case WM_GETDLGCODE: M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_ERASEBKGND: M.Result = 1; return;
    case WM_CHAR: {
      WPARAM w = M.WParam;
      // With 0xFF in the low word and a nonzero high word, the character is taken from the high
      // word: 0x00E900FF types 0xE9.
      if ((w & 0xFFFF) == 0xFF && (w >> 16) != 0) w >>= 16;
      TypeUnit(static_cast<char16_t>(w & 0xFFFF));
      M.Result = 0;
      return;
    }
    case WM_SETCURSOR:
      if (LOWORD(M.LParam) == HTCLIENT) {
        ::SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
        M.Result = 1;
        return;
      }
      break;
    case WM_SETFOCUS:
      TCustomControl::Dispatch(M);
      focused_ = true;
      if (Handle) {
        // The caret has to be created before it can be placed or shown, and it is made one pixel
        // wide and one text line high.
        CreateCaret(Handle, nullptr, 1, Canvas->LineHeight());
        placeCaret();
        ShowCaret(Handle);
      }
      return;
    case WM_KILLFOCUS:
      if (focused_) DestroyCaret();
      focused_ = false;
      TCustomControl::Dispatch(M);
      return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}
