// The edit control's behaviour: changes with undo and notifications,
// selection by keys and mouse, and the clipboard.
#include "platform/controls/EditControl.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "platform/controls/Controls.h"
#include "platform/sound/Sound.h"
#include "platform/window/Clipboard.h"
#include "platform/window/GlobalMemory.h"
#include "platform/window/WindowExtras.h"

namespace {

// Turns keys, mouse, focus and clipboard calls into changes of one text, one selection and one
// undo history. User edits go through ReplaceSelection, which normalises and cuts the new text,
// has ApplyStep change the buffer and the wrapping, records the step, then scrolls, places the
// caret and notifies the parent. Undo and Redo run the same ApplyStep with the texts of a recorded
// step. Selection changes by keys and mouse end in SetSelection, which also closes the current
// undo group.
constexpr UINT_PTR kAutoScrollTimer = 1;
// In milliseconds: a held button scrolls about ten steps a second, however far out the pointer is.
constexpr UINT kAutoScrollInterval = 100;

// GetKeyState answers for the moment of the message being handled, not for the keyboard as it is
// now; the high bit means held down.
bool IsDown(int Vk) { return GetKeyState(Vk) & 0x8000; }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Line breaks of the text as the control keeps them: CR LF in a multi-line
// edit (lone CR or LF become pairs); a single-line edit keeps what comes
// before the first break.
std::u16string Normalise(std::u16string_view In, bool Multiline) {
  std::u16string out;
  out.reserve(In.size());
  for (std::size_t i = 0; i < In.size(); ++i) {
    char16_t c = In[i];
    if (c == u'\r' || c == u'\n') {
      if (!Multiline) break;
      out += u"\r\n";
      // The LF of a pair is stepped over, or "\r\n" would give two breaks; "\r\r\n" does give two,
      // one for the lone CR.
      if (c == u'\r' && i + 1 < In.size() && In[i + 1] == u'\n') ++i;
      continue;
    }
    // A NUL ends the text as in a C string, whatever follows it.
    if (c == 0) break;
    out += c;
  }
  return out;
}

}  // namespace

TEditControl::TEditControl(HWND W, DWORD S) : Style(S), Wnd(W) {
  if (Multiline()) Limit = 0xFFFFFFFF;
}

// SendMessageW returns after the parent has handled the code, and its handler may call back into
// this control, so callers bring text and selection up to date before they notify.
void TEditControl::Notify(WORD Code) {
  HWND parent = GetParent(Wnd);
  if (!parent) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Wnd), Code), reinterpret_cast<LPARAM>(Wnd));
}

// History, selection and scrolling are dropped because their positions belong to the old text.
// Limit is not applied here, so the text may end up longer than it.
void TEditControl::SetText(std::u16string_view NewText, bool Report) {
  Text.SetText(NewText);
  UndoHistory.Clear();
  Anchor = Caret = 0;
  FirstLine = 0;
  XOffset = 0;
  WidestSeen = 0;
  Modified = false;
  // The new Version makes cached line offsets stale. Wrapping comes next because the scroll bars
  // and the caret ask it for lines.
  ++Version;
  Rewrap();
  InvalidateRect(Wnd, nullptr, TRUE);
  UpdateScrollBars();
  UpdateCaret();
  // A single-line edit reports the change; a multi-line one does not.
  if (Report && !Multiline()) {
    Notify(EN_UPDATE);
    Notify(EN_CHANGE);
  }
}

// Serves new edits as well as undo and redo, so an undo sets Modified too. Selection, caret and
// notifications are left to the caller.
void TEditControl::ApplyStep(int Pos, int RemoveCount, std::u16string_view Insert) {
  // These line numbers have to be taken before the buffer changes: afterwards the removed breaks
  // are gone and the wrapping no longer matches the text.
  const int line = LineOf(Pos);
  const int linesBefore = LineCount();
  const int firstTextLine = Text.LineOf(Pos), oldLastTextLine = Text.LineOf(Pos + RemoveCount);
  Text.Delete(Pos, RemoveCount);
  Text.Insert(Pos, Insert);
  ++Version;
  Modified = true;
  if (WordWrap()) {
    // Only the text lines the step touched are wrapped again; a change can
    // move words to the lines after it, so those are painted again too.
    const RECT fr = FormatRect();
    Wrap.Replace(Text, firstTextLine, oldLastTextLine, Text.LineOf(Pos + static_cast<int>(Insert.size())),
                 static_cast<int>(fr.right - fr.left),
                 [this](const std::u16string& S, std::vector<int>& Out) { MeasureUnits(S, Out); });
    CachedLine = -1;
    Changed(line, true);
    return;
  }
  Changed(line, LineCount() != linesBefore);
}

void TEditControl::Changed(int FirstLineTouched, bool LinesMoved) {
  InvalidateLines(FirstLineTouched, LinesMoved ? std::max(LineCount(), FirstLine + VisibleLines() + 1) : FirstLineTouched);
  if (LinesMoved) UpdateScrollBars();
}

bool TEditControl::ReplaceSelection(std::u16string_view InsertIn, TEditUndo::TKind Kind, bool CanUndo) {
  std::u16string insert = Normalise(InsertIn, Multiline());
  const int start = SelStart(), end = SelEnd();
  // The limit counts what the text keeps of itself plus what comes in.
  const long long room = static_cast<long long>(Limit) - (Text.Length() - (end - start));
  bool cut = false;
  if (room < static_cast<long long>(insert.size())) {
    // With Limit 10, 8 units of text and 2 of them selected, room is 10 - 6 = 4. It is negative
    // when the text is already over the limit, and then nothing comes in.
    std::size_t keep = room > 0 ? static_cast<std::size_t>(room) : 0;
    // Never split a surrogate pair or a CR LF.
    if (keep > 0 && keep < insert.size() && (IsLow(insert[keep]) || (insert[keep] == u'\n' && insert[keep - 1] == u'\r')))
      --keep;
    // If 3 units of "ab\r\nc" would fit, the cut would fall between CR and LF, so keep has dropped
    // to 2.
    insert.resize(keep);
    cut = true;
  }
  // An insertion cut to nothing still removes a selection; without a selection there is nothing
  // left to do.
  if (insert.empty() && start == end) {
    if (cut) Notify(EN_MAXTEXT);
    return false;
  }
  TEditUndo::TStep step;
  step.Pos = start;
  // Read before ApplyStep takes these units out of the buffer.
  step.Removed = Text.Range(start, end - start);
  step.Inserted = insert;
  step.Kind = Kind;
  ApplyStep(start, end - start, insert);
  // A change that is not recorded shifts the text under the recorded positions, so the older steps
  // have to go as well.
  if (CanUndo) UndoHistory.Record(std::move(step));
  else UndoHistory.Clear();
  Anchor = Caret = start + static_cast<int>(insert.size());
  // -1 makes the next Up or Down take its column from the new caret position.
  DesiredX = -1;
  ScrollCaretIntoView();
  UpdateCaret();
  if (cut) Notify(EN_MAXTEXT);
  Notify(EN_UPDATE);
  Notify(EN_CHANGE);
  return true;
}

// Puts Removed back in place of Inserted. If "ab" was typed over "xyz" at 5, two units go at 5,
// "xyz" returns and 5 to 8 is selected. Undid then makes the step available to Redo.
bool TEditControl::Undo() {
  if (!UndoHistory.CanUndo()) return false;
  TEditUndo::TStep s = UndoHistory.TakeUndo();
  const int oldStart = SelStart(), oldEnd = SelEnd();
  ApplyStep(s.Pos, static_cast<int>(s.Inserted.size()), s.Removed);
  // What came back is selected, as the user left it before the change.
  Anchor = s.Pos;
  Caret = s.Pos + static_cast<int>(s.Removed.size());
  InvalidateSelectionChange(oldStart, oldEnd);
  UndoHistory.Undid(std::move(s));
  DesiredX = -1;
  ScrollCaretIntoView();
  UpdateCaret();
  Notify(EN_UPDATE);
  Notify(EN_CHANGE);
  return true;
}

bool TEditControl::Redo() {
  if (!UndoHistory.CanRedo()) return false;
  TEditUndo::TStep s = UndoHistory.TakeRedo();
  const int oldStart = SelStart(), oldEnd = SelEnd();
  ApplyStep(s.Pos, static_cast<int>(s.Removed.size()), s.Inserted);
  Anchor = Caret = s.Pos + static_cast<int>(s.Inserted.size());
  InvalidateSelectionChange(oldStart, oldEnd);
  UndoHistory.Redid(std::move(s));
  DesiredX = -1;
  ScrollCaretIntoView();
  UpdateCaret();
  Notify(EN_UPDATE);
  Notify(EN_CHANGE);
  return true;
}

// Positions outside the text are clamped, and one inside a pair moves to its front: in "a\r\nb", 2
// becomes 1.
void TEditControl::SetSelection(int NewAnchor, int NewCaret, bool Scroll) {
  const int len = Text.Length();
  NewAnchor = std::clamp(NewAnchor, 0, len);
  NewCaret = std::clamp(NewCaret, 0, len);
  // Never inside a CR LF or a surrogate pair.
  auto settle = [&](int p) {
    if (p > 0 && p < len && ((Text.At(p - 1) == u'\r' && Text.At(p) == u'\n') || (IsHigh(Text.At(p - 1)) && IsLow(Text.At(p)))))
      return p - 1;
    return p;
  };
  NewAnchor = settle(NewAnchor);
  NewCaret = settle(NewCaret);
  // An unchanged selection returns before Seal, so it does not split a run of typing into two undo
  // steps.
  if (NewAnchor == Anchor && NewCaret == Caret) {
    if (Scroll) ScrollCaretIntoView();
    return;
  }
  const int oldStart = SelStart(), oldEnd = SelEnd();
  Anchor = NewAnchor;
  Caret = NewCaret;
  UndoHistory.Seal();
  InvalidateSelectionChange(oldStart, oldEnd);
  if (Scroll) ScrollCaretIntoView();
  UpdateCaret();
}

void TEditControl::MoveCaret(int Pos, bool Extend) { SetSelection(Extend ? Anchor : Pos, Pos); }

// CR LF and a surrogate pair are passed as one, 2 units at a time; half a pair standing alone
// counts as 1.
int TEditControl::NextPos(int Pos) const {
  const int len = Text.Length();
  if (Pos >= len) return len;
  if (Text.At(Pos) == u'\r' && Pos + 1 < len && Text.At(Pos + 1) == u'\n') return Pos + 2;
  if (IsHigh(Text.At(Pos)) && Pos + 1 < len && IsLow(Text.At(Pos + 1))) return Pos + 2;
  return Pos + 1;
}

int TEditControl::PrevPos(int Pos) const {
  if (Pos <= 0) return 0;
  if (Pos >= 2 && Text.At(Pos - 1) == u'\n' && Text.At(Pos - 2) == u'\r') return Pos - 2;
  if (Pos >= 2 && IsLow(Text.At(Pos - 1)) && IsHigh(Text.At(Pos - 2))) return Pos - 2;
  return Pos - 1;
}

// 0 blanks and line breaks, 1 letters and digits, 2 punctuation; a password
// edit is one word.
int TEditControl::WordClass(int Pos) const {
  // Pos has to be below the length of the text, which the callers check first.
  char16_t c = Text.At(Pos);
  if (Password()) return 1;
  if (u_isUWhiteSpace(c) || c == u'\r' || c == u'\n' || c == u'\t') return 0;
  // Underscore and apostrophe count as letters, which keeps "don't" whole. Halves of surrogate
  // pairs also end up as 1, so a word does not break inside one.
  if (u_ispunct(c) && c != u'_' && c != u'\'') return 2;
  return 1;
}

// In "foo  bar", 0 leads to 5, past the word and its blanks. In "foo\r\nbar", 0 leads to 3, the
// end of the line, and 3 leads to 5, the start of the next.
int TEditControl::NextWord(int Pos) const {
  const int len = Text.Length();
  if (Pos >= len) return len;
  int c = WordClass(Pos);
  if (c != 0)
    while (Pos < len && WordClass(Pos) == c) ++Pos;
  // Blanks after the word, up to a line break (which is a stop of its own).
  while (Pos < len && WordClass(Pos) == 0 && Text.At(Pos) != u'\r' && Text.At(Pos) != u'\n') ++Pos;
  if (Pos < len && c == 0 && (Text.At(Pos) == u'\r' || Text.At(Pos) == u'\n') && Pos == NextPos(Pos) - 2) {
    // A word movement from the end of a line goes to the next line.
    Pos = NextPos(Pos);
  }
  return Pos;
}

// Skips blanks backwards, then the run of one class before them, within the shown line: in "foo
// bar", 5 goes back to 3 and then to 0.
int TEditControl::PrevWord(int Pos) const {
  if (Pos <= 0) return 0;
  const int lineStart = LineStart(LineOf(Pos));
  if (Pos == lineStart) return PrevPos(Pos);  // to the end of the line above
  while (Pos > lineStart && WordClass(Pos - 1) == 0) --Pos;
  if (Pos == lineStart) return Pos;
  int c = WordClass(Pos - 1);
  while (Pos > lineStart && WordClass(Pos - 1) == c) --Pos;
  return Pos;
}

void TEditControl::SelectWordAt(int Pos) {
  const int len = Text.Length();
  if (len == 0) return;
  if (Password()) {
    SetSelection(0, len);
    return;
  }
  const int line = LineOf(Pos);
  const int ls = LineStart(line), le = LineEnd(line);
  if (ls == le) {
    SetSelection(ls, ls);
    return;
  }
  // A click behind the last character takes that character: in "foo bar", 7 becomes 6 and "bar" is
  // selected. The range is valid because empty lines have returned above.
  const int at = std::clamp(Pos, ls, le - 1);
  int c = WordClass(at);
  int s = at, e = at + 1;
  while (s > ls && WordClass(s - 1) == c) --s;
  while (e < le && WordClass(e) == c) ++e;
  SetSelection(s, e);
}

void TEditControl::KeyDown(WPARAM Key) {
  const bool shift = IsDown(VK_SHIFT), ctrl = IsDown(VK_CONTROL);
  const int len = Text.Length();
  const int line = LineOf(Caret);
  // Moves to another line through a point, not a column number, so the caret keeps its place in
  // pixels. DesiredX holds that place across short lines until a sideways move or an edit resets
  // it.
  auto vertical = [&](int target) {
    if (!Multiline()) return;
    const POINT at = PosFromChar(Caret);
    if (DesiredX < 0) DesiredX = at.x;
    target = std::clamp(target, 0, LineCount() - 1);
    const RECT fr = FormatRect();
    POINT p{DesiredX, fr.top + (target - FirstLine) * LineHeight};
    const int keepX = DesiredX;
    MoveCaret(CharFromPoint(p), shift);
    DesiredX = keepX;
  };
  switch (Key) {
    case VK_LEFT:
      DesiredX = -1;
      if (ctrl) MoveCaret(PrevWord(Caret), shift);
      else if (!shift && Anchor != Caret) MoveCaret(SelStart(), false);
      else MoveCaret(PrevPos(Caret), shift);
      return;
    case VK_RIGHT:
      DesiredX = -1;
      if (ctrl) MoveCaret(NextWord(Caret), shift);
      else if (!shift && Anchor != Caret) MoveCaret(SelEnd(), false);
      else MoveCaret(NextPos(Caret), shift);
      return;
    case VK_UP:
      if (!Multiline()) {
        MoveCaret(PrevPos(Caret), shift);
        return;
      }
      vertical(line - 1);
      return;
    case VK_DOWN:
      if (!Multiline()) {
        MoveCaret(NextPos(Caret), shift);
        return;
      }
      vertical(line + 1);
      return;
    // A page is one line less than fits, so ten visible lines move the caret by nine.
    case VK_PRIOR: vertical(line - std::max(1, VisibleLines() - 1)); return;
    case VK_NEXT: vertical(line + std::max(1, VisibleLines() - 1)); return;
    case VK_HOME:
      DesiredX = -1;
      MoveCaret(ctrl ? 0 : LineStart(line), shift);
      return;
    case VK_END:
      DesiredX = -1;
      MoveCaret(ctrl ? len : LineEnd(line), shift);
      return;
    case VK_DELETE:
      if (shift && !ctrl) {
        Cut();
        return;
      }
      if (ReadOnly()) return;
      if (Anchor == Caret) {
        int to = ctrl ? NextWord(Caret) : NextPos(Caret);
        if (to == Caret) return;
        // Set directly because MoveCaret would seal the history, and Deletes in a row could not
        // join into one undo step.
        Caret = to;  // the range goes at once: no selection is shown
        ReplaceSelection(u"", TEditUndo::TKind::DeleteForward);
      } else {
        ReplaceSelection(u"", TEditUndo::TKind::Other);
      }
      return;
    case VK_INSERT:
      if (ctrl && !shift) Copy();
      else if (shift && !ctrl) Paste();
      return;
    default: break;
  }
  // Ctrl with Alt is what AltGr sends, and many keyboards type characters with it, so it is not
  // taken as a shortcut.
  if (!ctrl || IsDown(VK_MENU)) return;
  switch (Key) {
    case 'A': SetSelection(0, len); return;
    case 'C': Copy(); return;
    case 'X': Cut(); return;
    case 'V': Paste(); return;
    case 'Z':
      // Undo and Redo do not look at ReadOnly themselves, unlike Cut and Paste, so the check
      // stands here.
      if (!ReadOnly()) shift ? Redo() : Undo();
      return;
    case 'Y':
      if (!ReadOnly()) Redo();
      return;
    default: return;
  }
}

void TEditControl::Char(WCHAR C) {
  switch (C) {
    case 0x08:  // Backspace
    case 0x7F:  // Ctrl+Backspace
      if (ReadOnly()) return;
      if (Anchor == Caret) {
        int from = C == 0x7F ? PrevWord(Caret) : PrevPos(Caret);
        if (from == Caret) return;
        // Set directly, as for Delete, so that Backspaces in a row can join.
        Anchor = from;
        ReplaceSelection(u"", TEditUndo::TKind::Backspace);
      } else {
        ReplaceSelection(u"", TEditUndo::TKind::Other);
      }
      return;
    case u'\r':
    case u'\n':
      if (!Multiline() || ReadOnly()) return;
      ReplaceSelection(u"\r\n", TEditUndo::TKind::Typing);
      return;
    case u'\t':
      if (!Multiline() || ReadOnly()) return;
      ReplaceSelection(u"\t", TEditUndo::TKind::Typing);
      return;
    default:
      // Other control characters are the clipboard and undo keys, handled
      // as key presses.
      if (C < 0x20 || ReadOnly()) return;
      // This filter sees typed characters; pasted text does not pass through it.
      if (Style & ES_NUMBER && (C < u'0' || C > u'9')) {
        MessageBeep(0);
        return;
      }
      ReplaceSelection(std::u16string_view(&C, 1), TEditUndo::TKind::Typing);
      return;
  }
}

void TEditControl::MouseDown(POINT Pt, bool Shift, bool Double) {
  if (GetFocus() != Wnd) SetFocus(Wnd);
  // The parent is told of the new focus while SetFocus runs and may move it elsewhere; then no
  // drag is started.
  if (GetFocus() != Wnd) return;
  DesiredX = -1;
  int pos = CharFromPoint(Pt);
  if (Double) {
    SelectWordAt(pos);
    return;
  }
  SetSelection(Shift ? Anchor : pos, pos);
  Selecting = true;
  LastMouse = Pt;
  // With the capture, moves and the release still arrive when the pointer leaves the window. The
  // timer covers a pointer that is held still outside.
  SetCapture(Wnd);
  SetTimer(Wnd, kAutoScrollTimer, kAutoScrollInterval, nullptr);
}

void TEditControl::MouseMove(POINT Pt) {
  if (!Selecting) return;
  LastMouse = Pt;
  SetSelection(Anchor, CharFromPoint(Pt));
}

void TEditControl::MouseUp() {
  if (!Selecting) return;
  // Cleared before ReleaseCapture, which sends a message to the window at once; a call of MouseUp
  // from there returns at the top.
  Selecting = false;
  KillTimer(Wnd, kAutoScrollTimer);
  if (GetCapture() == Wnd) ReleaseCapture();
}

// While the button is held outside the text, the text scrolls towards the
// pointer and the selection follows it.
void TEditControl::AutoScrollTick() {
  if (!Selecting) {
    KillTimer(Wnd, kAutoScrollTimer);
    return;
  }
  const RECT fr = FormatRect();
  // The last known point is used because a pointer at rest sends no moves, while the text under it
  // changes with each scroll.
  POINT p = LastMouse;
  if (Multiline()) {
    if (p.y < fr.top) ScrollLines(0, -1);
    else if (p.y >= fr.bottom) ScrollLines(0, 1);
  }
  if (p.x < fr.left) ScrollLines(-1, 0);
  else if (p.x >= fr.right) ScrollLines(1, 0);
  // Does not scroll to the caret: the view has just moved by one step, and ScrollCaretIntoView
  // could make it jump further.
  SetSelection(Anchor, CharFromPoint(p), false);
}

void TEditControl::FocusChanged(bool Focused) {
  // Set first, since UpdateCaret does nothing without the focus.
  HasFocus = Focused;
  if (Focused) {
    CreateCaret(Wnd, nullptr, 1, LineHeight);
    CaretMade = true;
    UpdateCaret();
    ShowCaret(Wnd);
    if (Style & ES_PASSWORD) SetImeEnabled(Wnd, false);
  } else {
    // Losing the focus ends a drag in progress, with its timer and capture.
    MouseUp();
    if (CaretMade) DestroyCaret();
    CaretMade = false;
    UndoHistory.Seal();
    if (Style & ES_PASSWORD) SetImeEnabled(Wnd, true);
  }
  // Without ES_NOHIDESEL a selection shows only with the focus, so its lines are painted again on
  // both changes.
  if (Anchor != Caret && !(Style & ES_NOHIDESEL)) InvalidateLines(LineOf(SelStart()), LineOf(SelEnd()));
  Notify(Focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

void TEditControl::Destroying() {
  if (HasFocus && (Style & ES_PASSWORD)) SetImeEnabled(Wnd, true);
  HasFocus = false;
}

void TEditControl::Copy() {
  // What a password edit hides is never copied.
  if (Password() || Anchor == Caret) return;
  std::u16string s = Text.Range(SelStart(), SelEnd() - SelStart());
  if (!OpenClipboard(Wnd)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (s.size() + 1) * sizeof(char16_t));
  if (mem) {
    if (void* p = GlobalLock(mem)) {
      std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(char16_t));
      GlobalUnlock(mem);
      // On success the system owns the memory and it must not be freed here; on failure it is
      // still ours.
      if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void TEditControl::Cut() {
  if (Password() || ReadOnly() || Anchor == Caret) return;
  Copy();
  ReplaceSelection(u"", TEditUndo::TKind::Other);
}

void TEditControl::Clear() {
  if (ReadOnly() || Anchor == Caret) return;
  ReplaceSelection(u"", TEditUndo::TKind::Other);
}

void TEditControl::Paste() {
  if (ReadOnly()) return;
  if (!OpenClipboard(Wnd)) return;
  std::u16string s;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    auto mem = static_cast<HGLOBAL>(h);
    if (const auto* p = static_cast<const char16_t*>(GlobalLock(mem))) {
      // The scan for the closing NUL stops at the size of the block, in case the data has none.
      std::size_t max = GlobalSize(mem) / sizeof(char16_t), n = 0;
      while (n < max && p[n]) ++n;
      s.assign(p, n);
      GlobalUnlock(mem);
    }
  }
  // Closed before the text goes in, because the notifications run the parent's code, which may
  // want the clipboard itself.
  CloseClipboard();
  if (!s.empty()) ReplaceSelection(s, TEditUndo::TKind::Other);
}

void TEditControl::StyleChanged(DWORD NewStyle) {
  const bool wasPassword = Style & ES_PASSWORD;
  Style = (Style & ES_MULTILINE) | (NewStyle & ~ES_MULTILINE);  // a window keeps its kind
  // Input methods follow the password style only while the focus is here; otherwise FocusChanged
  // sets them when it comes.
  if (HasFocus && wasPassword != static_cast<bool>(Style & ES_PASSWORD)) SetImeEnabled(Wnd, !(Style & ES_PASSWORD));
  // The password style changes the characters shown but not Version, so the cached offsets have to
  // be dropped by hand.
  CachedLine = -1;
  if (WordWrap()) XOffset = 0;
  Rewrap();
  InvalidateRect(Wnd, nullptr, TRUE);
}
