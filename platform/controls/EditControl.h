#pragma once
// The state and behaviour of one "EDIT" window: its text, selection, undo
// history, scrolling and drawing. The class's window procedure (Edit.cpp)
// turns messages into calls of this object; nothing else touches it.
#include <string>
#include <vector>

#include "platform/controls/EditBuffer.h"
#include "platform/controls/EditUndo.h"
#include "platform/controls/EditWrap.h"
#include "platform/controls/Controls.h"
#include "platform/gdi/Gdi.h"

class TEditControl {
 public:
  TEditControl(HWND Wnd, DWORD Style);
  ~TEditControl();
  TEditControl(const TEditControl&) = delete;
  TEditControl& operator=(const TEditControl&) = delete;

  // Text.
  // Report: a single-line edit sends EN_UPDATE and EN_CHANGE (a multi-line
  // one never does for a new text).
  void SetText(std::u16string_view Text, bool Report = true);
  const TEditBuffer& Buffer() const { return Text; }
  // Replaces the selection as a user would (limit, notifications, undo);
  // false when nothing could be inserted or removed.
  bool ReplaceSelection(std::u16string_view Insert, TEditUndo::TKind Kind, bool CanUndo = true);
  bool Undo();
  bool Redo();
  TEditUndo& History() { return UndoHistory; }

  // Selection: Anchor stays, Caret moves; both are unit positions.
  int SelStart() const { return std::min(Anchor, Caret); }
  int SelEnd() const { return std::max(Anchor, Caret); }
  int CaretPos() const { return Caret; }
  void SetSelection(int NewAnchor, int NewCaret, bool Scroll = true);

  // Lines as the control shows them: a single-line edit has one; a
  // multi-line edit that scrolls neither by itself nor by a bar sideways
  // wraps its text lines at blanks to the width of its format rectangle.
  bool Multiline() const { return Style & ES_MULTILINE; }
  bool WordWrap() const { return Multiline() && !(Style & (ES_AUTOHSCROLL | WS_HSCROLL)); }
  int LineCount() const {
    return !Multiline() ? 1 : WordWrap() ? Wrap.Count() : Text.LineCount();
  }
  int LineStart(int Line) const {
    return !Multiline() ? 0 : WordWrap() ? Wrap.Start(Text, Line) : Text.LineStart(Line);
  }
  int LineEnd(int Line) const {
    return !Multiline() ? Text.Length() : WordWrap() ? Wrap.End(Text, Line) : Text.LineEnd(Line);
  }
  int LineOf(int Pos) const { return !Multiline() ? 0 : WordWrap() ? Wrap.LineOf(Text, Pos) : Text.LineOf(Pos); }

  // Messages.
  void KeyDown(WPARAM Key);
  void Char(WCHAR C);
  void MouseDown(POINT Pt, bool Shift, bool Double);
  void MouseMove(POINT Pt);
  void MouseUp();
  void AutoScrollTick();
  void FocusChanged(bool Focused);
  // The window goes while it has the focus: input methods come back on.
  void Destroying();
  void Paint(HDC Dc, const RECT& Update);
  void SetFont(HFONT Font, bool Redraw);
  HFONT Font() const { return FontHandle; }
  void Resized();
  void Scroll(int Bar, WORD Code);
  void ScrollLines(int Chars, int Lines);
  void StyleChanged(DWORD NewStyle);
  void Copy();
  void Cut();
  void Paste();
  void Clear();

  POINT PosFromChar(int Pos);
  int CharFromPoint(POINT Pt, int* Line = nullptr);
  int FirstVisibleLine() const { return FirstLine; }
  void ScrollCaretIntoView();

  // Settings.
  UINT Limit = 30000;
  WCHAR PasswordChar = u'*';
  int LeftMargin = 1, RightMargin = 1;
  bool Modified = false;
  DWORD Style;

 private:
  bool Password() const { return (Style & ES_PASSWORD) && PasswordChar && !Multiline(); }
  bool ReadOnly() const { return Style & ES_READONLY; }
  void Notify(WORD Code);
  void Changed(int FirstLineTouched, bool LinesMoved);
  void ApplyStep(int Pos, int RemoveCount, std::u16string_view Insert);
  void MoveCaret(int Pos, bool Extend);
  void UpdateCaret();
  void InvalidateLines(int First, int Last);
  void InvalidateSelectionChange(int OldStart, int OldEnd);
  void UpdateScrollBars();
  RECT FormatRect();
  int VisibleLines();
  // X offsets of every unit boundary of a line (size = length + 1).
  const std::vector<int>& LineOffsets(int Line);
  // X offsets of every unit boundary of a text in the control's font.
  void MeasureUnits(const std::u16string& S, std::vector<int>& Out);
  // Wraps the whole text again (after the width, the font or the style changed).
  void Rewrap();
  std::u16string ShownLine(int Line);
  HDC MeasureDC();
  int NextPos(int Pos) const;
  int PrevPos(int Pos) const;
  int WordClass(int Pos) const;
  int NextWord(int Pos) const;
  int PrevWord(int Pos) const;
  void SelectWordAt(int Pos);
  bool CanSeeSelection() const { return HasFocus || (Style & ES_NOHIDESEL); }

  HWND Wnd;
  TEditBuffer Text;
  TEditUndo UndoHistory;
  int Anchor = 0, Caret = 0;
  int DesiredX = -1;  // the column Up and Down keep
  HFONT FontHandle = nullptr;
  HDC Measure = nullptr;  // a memory DC with the font, for widths
  int LineHeight = 16, AveCharWidth = 7;
  int FirstLine = 0, XOffset = 0;
  int WidestSeen = 0;
  bool HasFocus = false;
  bool CaretMade = false;
  bool Selecting = false;
  POINT LastMouse{};
  // One line's offsets, kept while the line and the font stay.
  int CachedLine = -1;
  int CachedStart = -1;
  int CachedLength = -1;
  std::uint64_t CachedVersion = 0;
  std::uint64_t Version = 0;
  std::vector<int> Offsets;
  SCROLLINFO ShownV{}, ShownH{};
  TEditWrap Wrap;  // kept while WordWrap()
};

// The control of an "EDIT" window, or nullptr.
TEditControl* EditControlOf(HWND Wnd);
