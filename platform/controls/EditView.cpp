// The edit control's geometry and drawing: where each character stands,
// scrolling, the caret, the scroll bars and the classic look.
#include <algorithm>

#include "platform/controls/Controls.h"
#include "platform/controls/EditControl.h"

namespace {
// Maps between text positions and pixels, and scrolls and paints by that map. MeasureUnits gives
// the offset of each unit boundary in a line, LineOffsets caches them for one line, and
// PosFromChar, CharFromPoint, ScrollCaretIntoView and Paint read them. FirstLine, counted in
// lines, and XOffset, in pixels, hold the scroll position that these share. Whatever changes the
// font, the width or the style has to drop the cache and wrap again before asking for positions.
constexpr int kTabColumns = 8;

// Rounds down below zero too, where plain division rounds towards zero: -1 by 16 gives -1, so a
// point just above the text belongs to the line above and not to the first visible one.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

TEditControl::~TEditControl() {
  if (Measure) DeleteDC(Measure);
}

RECT TEditControl::FormatRect() {
  RECT cr{};
  GetClientRect(Wnd, &cr);
  // At least one pixel wide, even when the margins take up the whole window.
  RECT r{LeftMargin, 0, std::max<int>(LeftMargin + 1, cr.right - RightMargin), cr.bottom};
  if (!Multiline()) {
    // Centres the one line: 24 pixels of height and a line of 16 give 4 to 20.
    r.top = std::max<int>(0, (cr.bottom - LineHeight) / 2);
    r.bottom = r.top + LineHeight;
  }
  return r;
}

int TEditControl::VisibleLines() {
  RECT fr = FormatRect();
  // Counts whole lines, so 100 pixels at 16 a line give 6; at least 1 keeps paging and scrolling
  // moving.
  return std::max(1, static_cast<int>(fr.bottom - fr.top) / LineHeight);
}

std::u16string TEditControl::ShownLine(int Line) {
  const int start = LineStart(Line);
  std::u16string s = Text.Range(start, LineEnd(Line) - start);
  // One sign for each unit, so that offsets into the shown line still match positions in the text.
  if (Password()) std::fill(s.begin(), s.end(), PasswordChar);
  return s;
}

HDC TEditControl::MeasureDC() {
  if (!Measure) {
    Measure = CreateCompatibleDC(nullptr);
    SelectObject(Measure, FontHandle ? static_cast<HGDIOBJ>(FontHandle) : GetStockObject(DEFAULT_GUI_FONT));
  }
  return Measure;
}

// Out gets one entry more than S has units, starting with 0. Runs between tabs are measured as a
// whole, and x carries the width reached so far.
void TEditControl::MeasureUnits(const std::u16string& S, std::vector<int>& Out) {
  const int n = static_cast<int>(S.size());
  Out.assign(static_cast<std::size_t>(n) + 1, 0);
  HDC dc = MeasureDC();
  const int tab = std::max(1, kTabColumns * AveCharWidth);
  std::vector<int> dx;
  int x = 0;
  for (int i = 0; i < n;) {
    if (S[static_cast<std::size_t>(i)] == u'\t') {
      // Goes to the next stop even from a stop: with stops 56 apart, both 56 and 60 lead to 112.
      x = (x / tab + 1) * tab;
      Out[static_cast<std::size_t>(++i)] = x;
      continue;
    }
    int j = i;
    while (j < n && S[static_cast<std::size_t>(j)] != u'\t') ++j;
    dx.assign(static_cast<std::size_t>(j - i), 0);
    SIZE size{};
    GetTextExtentExPointW(dc, S.data() + i, j - i, -1, nullptr, dx.data(), &size);
    // The widths in dx count from the start of the run: after a tab to 56, widths of 7 and 14
    // become 63 and 70.
    for (int k = 0; k < j - i; ++k) Out[static_cast<std::size_t>(i + k + 1)] = x + dx[static_cast<std::size_t>(k)];
    x += size.cx;
    i = j;
  }
}

void TEditControl::Rewrap() {
  // Leaves the cache alone when nothing wraps, so callers that change the font or style clear
  // CachedLine themselves.
  if (!WordWrap()) return;
  const RECT fr = FormatRect();
  Wrap.Rebuild(Text, static_cast<int>(fr.right - fr.left),
               [this](const std::u16string& S, std::vector<int>& Out) { MeasureUnits(S, Out); });
  CachedLine = -1;
}

// The reference is to the shared Offsets, which the next call for another line overwrites; copy it
// to keep it longer.
const std::vector<int>& TEditControl::LineOffsets(int Line) {
  const int start = LineStart(Line), length = LineEnd(Line) - start;
  if (CachedLine == Line && CachedVersion == Version && CachedStart == start && CachedLength == length) return Offsets;
  MeasureUnits(ShownLine(Line), Offsets);
  // Grows as lines are measured, so the sideways scroll range covers the widest line met so far,
  // not the whole text.
  WidestSeen = std::max(WidestSeen, Offsets.back());
  CachedLine = Line;
  CachedStart = start;
  CachedLength = length;
  CachedVersion = Version;
  return Offsets;
}

POINT TEditControl::PosFromChar(int Pos) {
  Pos = std::clamp(Pos, 0, Text.Length());
  const int line = LineOf(Pos);
  // A position inside the line break is placed at the end of the line's text, which also keeps the
  // index within the offsets.
  const int column = std::min(Pos, LineEnd(line)) - LineStart(line);
  const RECT fr = FormatRect();
  const int x = LineOffsets(line)[static_cast<std::size_t>(column)];
  return POINT{fr.left + x - XOffset, fr.top + (line - FirstLine) * LineHeight};
}

int TEditControl::CharFromPoint(POINT Pt, int* LineOut) {
  const RECT fr = FormatRect();
  int line = 0;
  // Points above or below the text fall on its first or last line, so a drag outside the window
  // still yields a position.
  if (Multiline()) line = std::clamp(FirstLine + FloorDiv(Pt.y - fr.top, LineHeight), 0, LineCount() - 1);
  if (LineOut) *LineOut = line;
  const std::vector<int>& offs = LineOffsets(line);
  const int x = Pt.x - fr.left + XOffset;
  // The nearest boundary between characters.
  auto it = std::lower_bound(offs.begin(), offs.end(), x);
  std::size_t k = static_cast<std::size_t>(it - offs.begin());
  // With offsets 0, 7 and 14, x = 10 finds 14 first, but 7 is nearer (3 against 4) and k steps
  // back. A tie goes to the right.
  if (k >= offs.size()) k = offs.size() - 1;
  else if (k > 0 && x - offs[k - 1] < offs[k] - x) --k;
  return LineStart(line) + static_cast<int>(k);
}

void TEditControl::ScrollCaretIntoView() {
  bool moved = false;
  const RECT fr = FormatRect();
  const int line = LineOf(Caret);
  if (Multiline()) {
    const int visible = VisibleLines();
    if (line < FirstLine) {
      FirstLine = line;
      moved = true;
    } else if (line >= FirstLine + visible) {
      FirstLine = line - visible + 1;
      moved = true;
    }
  }
  const std::vector<int>& offs = LineOffsets(line);
  const int x = offs[static_cast<std::size_t>(std::min(Caret, LineEnd(line)) - LineStart(line))];
  const int width = std::max(1, static_cast<int>(fr.right - fr.left));
  if (WordWrap()) {
    // Wrapped lines never scroll sideways (blanks at a break may hang past the edge).
  } else if (x < XOffset) {
    // Jumps a third of the width further than needed, so that moving on to the left does not
    // scroll at each character. With a width of 300, x = 500 gives 400.
    XOffset = std::max(0, x - width / 3);
    moved = true;
  } else if (x >= XOffset + width) {
    // Leaves the caret two thirds across: x = 350 and a width of 300 give 150, which puts it at
    // 200.
    XOffset = x - width * 2 / 3;
    moved = true;
  } else if (!Multiline() && XOffset > 0 && offs.back() - XOffset < width - 1) {
    // Text went away at the end: show as much of it as fits.
    XOffset = std::max(0, offs.back() - width + 1);
    moved = true;
  }
  if (moved) {
    InvalidateRect(Wnd, nullptr, FALSE);
    UpdateScrollBars();
  }
}

void TEditControl::UpdateCaret() {
  // A thread's windows share one caret, so it is moved only while this control has made it.
  if (!HasFocus || !CaretMade) return;
  POINT p = PosFromChar(Caret);
  SetCaretPos(p.x, p.y);
}

void TEditControl::InvalidateLines(int First, int Last) {
  RECT cr{};
  GetClientRect(Wnd, &cr);
  if (!Multiline()) {
    InvalidateRect(Wnd, nullptr, FALSE);
    return;
  }
  const RECT fr = FormatRect();
  RECT r{0, fr.top + (First - FirstLine) * LineHeight, cr.right, fr.top + (Last - FirstLine + 1) * LineHeight};
  r.top = std::max(r.top, cr.top);
  r.bottom = std::min(r.bottom, cr.bottom);
  if (r.bottom > r.top) InvalidateRect(Wnd, &r, FALSE);
}

// Called after Anchor and Caret have their new values. An empty old or new selection is left out,
// so going from a caret at 2 to a selection of 10 to 14 repaints the lines of 10 to 14 and not
// those between.
void TEditControl::InvalidateSelectionChange(int OldStart, int OldEnd) {
  if (!CanSeeSelection()) return;
  if (OldStart == OldEnd && Anchor == Caret) return;
  int from = OldStart == OldEnd ? SelStart() : (Anchor == Caret ? OldStart : std::min(OldStart, SelStart()));
  int to = OldStart == OldEnd ? SelEnd() : (Anchor == Caret ? OldEnd : std::max(OldEnd, SelEnd()));
  InvalidateLines(LineOf(from), LineOf(to));
}

void TEditControl::UpdateScrollBars() {
  const DWORD style = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE));
  if (style & WS_VSCROLL) {
    // The bar stays, greyed, while everything fits.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, std::max(0, LineCount() - 1),
                  static_cast<UINT>(VisibleLines()), FirstLine, 0};
    // Skips the call when nothing differs, which spares the bar a redraw at each keystroke.
    if (si.nMax != ShownV.nMax || si.nPage != ShownV.nPage || si.nPos != ShownV.nPos) {
      ShownV = si;
      SetScrollInfo(Wnd, SB_VERT, &si, TRUE);
    }
  }
  if (style & WS_HSCROLL) {
    const RECT fr = FormatRect();
    const int width = std::max(1, static_cast<int>(fr.right - fr.left));
    // The range reaches at least to the right edge of the view, so the current offset fits in it
    // even when the text is narrower.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL, 0, std::max(WidestSeen, XOffset + width),
                  static_cast<UINT>(width), XOffset, 0};
    if (si.nMax != ShownH.nMax || si.nPage != ShownH.nPage || si.nPos != ShownH.nPos) {
      ShownH = si;
      SetScrollInfo(Wnd, SB_HORZ, &si, TRUE);
    }
  }
}

void TEditControl::ScrollLines(int Chars, int Lines) {
  const int oldFirst = FirstLine, oldX = XOffset;
  // The last line may scroll up to the top row, but not beyond it.
  if (Multiline()) FirstLine = std::clamp(FirstLine + Lines, 0, std::max(0, LineCount() - 1));
  XOffset = std::max(0, XOffset + Chars * AveCharWidth);
  if (FirstLine == oldFirst && XOffset == oldX) return;
  InvalidateRect(Wnd, nullptr, FALSE);
  UpdateScrollBars();
  UpdateCaret();
  if (FirstLine != oldFirst) Notify(EN_VSCROLL);
  if (XOffset != oldX) Notify(EN_HSCROLL);
}

void TEditControl::Scroll(int Bar, WORD Code) {
  const bool vertical = Bar == SB_VERT;
  const int page = vertical ? std::max(1, VisibleLines() - 1) : std::max(1, static_cast<int>(FormatRect().right) / std::max(1, AveCharWidth) / 2);
  int delta = 0;
  switch (Code) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    // The division rounds towards zero, so one more character is added: offset 100 at 7 a
    // character gives -15, and ScrollLines stops at 0.
    case SB_TOP: delta = vertical ? -FirstLine : -XOffset / std::max(1, AveCharWidth) - 1; break;
    case SB_BOTTOM: delta = vertical ? LineCount() : WidestSeen / std::max(1, AveCharWidth); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The position is asked for because the scroll message carries just 16 bits of it, too few
      // for long texts.
      SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(Wnd, Bar, &si);
      if (vertical) {
        ScrollLines(0, si.nTrackPos - FirstLine);
      } else {
        // The bar counts pixels here, while ScrollLines moves by whole characters, so the offset
        // is set directly.
        XOffset = std::max(0, si.nTrackPos);
        InvalidateRect(Wnd, nullptr, FALSE);
        UpdateScrollBars();
        UpdateCaret();
      }
      return;
    }
    default: return;
  }
  if (vertical) ScrollLines(0, delta);
  else ScrollLines(delta, 0);
}

void TEditControl::SetFont(HFONT Font, bool Redraw) {
  FontHandle = Font;
  HDC dc = MeasureDC();
  // MeasureDC selects a font only when it creates the DC; a later font has to be selected here.
  SelectObject(dc, Font ? static_cast<HGDIOBJ>(Font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // At least 1, since heights and widths are divided by these.
  LineHeight = std::max(1, static_cast<int>(tm.tmHeight));
  AveCharWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  CachedLine = -1;
  WidestSeen = 0;
  Rewrap();
  if (CaretMade) {
    // A caret's height is fixed when it is made, so a new one replaces it; it starts hidden and
    // has to be shown.
    CreateCaret(Wnd, nullptr, 1, LineHeight);
    UpdateCaret();
    ShowCaret(Wnd);
  }
  if (Redraw) InvalidateRect(Wnd, nullptr, TRUE);
}

void TEditControl::Resized() {
  CachedLine = -1;
  // Wrapping comes before scrolling, since a new width can change which line holds the caret.
  Rewrap();
  ScrollCaretIntoView();
  UpdateScrollBars();
  UpdateCaret();
  InvalidateRect(Wnd, nullptr, FALSE);
}

void TEditControl::Paint(HDC Dc, const RECT& Update) {
  const bool disabled = !IsWindowEnabled(Wnd);
  const UINT colourMsg = (ReadOnly() || disabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
  const int ground = colourMsg == WM_CTLCOLORSTATIC ? COLOR_BTNFACE : COLOR_WINDOW;
  // Set before the parent is asked, so that its handler may leave either colour as it is.
  SetTextColor(Dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(Dc, GetSysColor(ground));
  // The parent chooses the colours; without an answer, the system's.
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(Wnd))
    brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, colourMsg, reinterpret_cast<WPARAM>(Dc), reinterpret_cast<LPARAM>(Wnd)));
  if (!brush) brush = GetSysColorBrush(ground);
  // Read back after the parent's answer, as it may have set another colour; a disabled control is
  // grey regardless.
  const COLORREF textColour = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(Dc);
  FillRect(Dc, &Update, brush);

  HGDIOBJ oldFont = SelectObject(Dc, FontHandle ? static_cast<HGDIOBJ>(FontHandle) : GetStockObject(DEFAULT_GUI_FONT));
  const int oldMode = SetBkMode(Dc, TRANSPARENT);
  const RECT fr = FormatRect();
  RECT cr{};
  GetClientRect(Wnd, &cr);
  const int saved = SaveDC(Dc);
  // Keeps text scrolled sideways out of the margins; RestoreDC lifts the clip again.
  IntersectClipRect(Dc, fr.left, cr.top, fr.right, cr.bottom);
  int first = 0, last = 0;
  if (Multiline()) {
    first = std::max(FirstLine, FirstLine + FloorDiv(Update.top - fr.top, LineHeight));
    last = std::min(LineCount() - 1, FirstLine + FloorDiv(Update.bottom - fr.top - 1, LineHeight));
  }
  HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
  const bool showSelection = CanSeeSelection() && !disabled && Anchor != Caret;
  for (int line = first; line <= last; ++line) {
    const int y = fr.top + (line - FirstLine) * LineHeight;
    const std::u16string s = ShownLine(line);
    const std::vector<int> offs = LineOffsets(line);
    const int x0 = fr.left - XOffset;
    // Runs of text between tabs within [From, To).
    auto drawRuns = [&](int From, int To) {
      for (int i = From; i < To;) {
        if (s[static_cast<std::size_t>(i)] == u'\t') {
          ++i;
          continue;
        }
        int j = i;
        while (j < To && s[static_cast<std::size_t>(j)] != u'\t') ++j;
        const int left = x0 + offs[static_cast<std::size_t>(i)], right = x0 + offs[static_cast<std::size_t>(j)];
        if (right >= Update.left && left <= Update.right)
          ExtTextOutW(Dc, left, y, 0, nullptr, reinterpret_cast<const WCHAR*>(s.data() + i), static_cast<UINT>(j - i),
                      nullptr);
        i = j;
      }
    };
    SetTextColor(Dc, textColour);
    drawRuns(0, static_cast<int>(s.size()));
    if (showSelection) {
      const int ls = LineStart(line);
      // Cuts the selection to this line: 5 to 14 on a line from 10 to 20 gives 0 to 4. A line
      // outside the selection ends with a not below b.
      const int a = std::max(SelStart(), ls) - ls, b = std::min(SelEnd(), LineEnd(line)) - ls;
      if (a < b) {
        RECT box{x0 + offs[static_cast<std::size_t>(a)], y, x0 + offs[static_cast<std::size_t>(b)], y + LineHeight};
        // The highlight covers the normal text drawn before, and the selected part is drawn again
        // from the offsets of the whole line, so characters do not shift when selected.
        FillRect(Dc, &box, highlight);
        SetTextColor(Dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        drawRuns(a, b);
      }
    }
  }
  RestoreDC(Dc, saved);
  SetBkMode(Dc, oldMode);
  SelectObject(Dc, oldFont);
}
