// TEdit, TMemo and TMemoStrings over the system "EDIT" class.
#include "ui/framework/controls/Edits.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/Controls.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"

// ---- TEdit ---------------------------------------------------------------------

namespace {

TComponent* createEdit(TComponent* Owner) { return new TEdit(Owner); }
TComponent* createMemo(TComponent* Owner) { return new TMemo(Owner); }

// An 8-bit string property of a single character (PasswordChar).
TPropInfo charProperty(const char* Name, std::string (TEdit::*Read)() const, void (TEdit::*Write)(char)) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TPropKind::String;
  p.ReadString = [Read](TObject* o) { return (static_cast<TEdit*>(o)->*Read)(); };
  // An empty string writes 0, which turns masking off; of a longer string the first byte is used.
  p.WriteString = [Write](TObject* o, const std::string& v) { (static_cast<TEdit*>(o)->*Write)(v.empty() ? 0 : v[0]); };
  return p;
}

TPropInfo maxLengthProperty() {
  return IntProperty<TEdit, std::uint32_t>("MaxLength", &TEdit::ReadMaxLength, &TEdit::WriteMaxLength);
}

}  // namespace

const TClassInfo& TEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TEdit", &TWinControl::StaticClass(), createEdit, {}};
    i.Properties = {PublishedProperty("Color"),
                    PublishedProperty("Enabled"),
                    PublishedProperty("Font"),
                    maxLengthProperty(),
                    charProperty("PasswordChar", &TEdit::ReadPasswordChar, &TEdit::WritePasswordChar),
                    BoolProperty<TEdit>("ReadOnly", &TEdit::ReadReadOnly, &TEdit::WriteReadOnly),
                    PublishedProperty("TabOrder"),
                    PublishedProperty("TabStop"),
                    PublishedProperty("Text"),
                    PublishedProperty("Visible"),
                    EventProperty("OnChange", &TEdit::OnChange),
                    PublishedProperty("OnEnter"),
                    PublishedProperty("OnExit"),
                    PublishedProperty("OnKeyDown")};
    return i;
  }();
  return info;
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  StyleFlags = sfClickEvents | sfDoubleClicks | sfFixedHeight;
  Width = 121;
  Height = 25;
  TabStop = true;
  ParentColor = false;
  AdjustHeight();
}

// A limit of 0 is the system's request for its largest limit.
void TEdit::SetTextLimit(std::uint32_t N) { PerformMessage(EM_LIMITTEXT, N); }

void TEdit::WriteMaxLength(std::uint32_t Value) {
  MaxLength = Value;
  // Without a window the value is just kept; BuildWindow applies it later.
  if (Handle) SetTextLimit(Value);
}

void TEdit::WritePasswordChar(char Value) {
  if (PasswordChar == Value) return;
  PasswordChar = Value;
  if (!Handle) return;
  // A wide password character: the 8-bit one in the ANSI code page.
  std::u16string wide = AnsiToWide(std::string(1, Value));
  PerformMessage(EM_SETPASSWORDCHAR, Value ? (wide.empty() ? u'*' : wide[0]) : 0);
  std::string text = GetText();
  // The same text is set again so that the window shows it with the new mask.
  PerformMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  PerformMessage(cmTextChanged);
}

void TEdit::WriteReadOnly(bool Value) {
  ReadOnly = Value;
  if (Handle) PerformMessage(EM_SETREADONLY, Value ? 1 : 0);
}

std::int32_t TEdit::GetSelStart() {
  DWORD start = 0;
  // The position is read through the pointer because the packed return value has room for 16-bit
  // positions only.
  PerformMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<std::int32_t>(start);
}

std::int32_t TEdit::GetSelLength() {
  DWORD start = 0, end = 0;
  PerformMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<std::int32_t>(end) - static_cast<std::int32_t>(start);
}

std::string TEdit::GetSelText() {
  std::int32_t start = GetSelStart(), length = GetSelLength();
  if (length <= 0) return {};
  // Positions count UTF-16 units: cut the wide text, then convert.
  std::u16string wide = Handle ? GetWindowTextString(Handle) : AnsiToWide(KeptText);
  if (start >= static_cast<std::int32_t>(wide.size())) return {};
  return WideToAnsi(wide.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
}

void TEdit::SetSelStart(std::int32_t N) { PerformMessage(EM_SETSEL, static_cast<WPARAM>(N), N); }

// Keeps the start and moves the end: from a start of 2, an N of 3 selects positions 2 to 5. The
// caret is then scrolled into view.
void TEdit::SetSelLength(std::int32_t N) {
  std::int32_t start = GetSelStart();
  PerformMessage(EM_SETSEL, static_cast<WPARAM>(start), start + N);
  PerformMessage(EM_SCROLLCARET);
}

void TEdit::SelectAll() { PerformMessage(EM_SETSEL, 0, -1); }

void TEdit::ClearText() { SetText(""); }

// The height comes from the current font: a text height of 16 and a border of 1 pixel give 8 * 1 +
// 16 = 24. The DC comes from ScreenDC and is not released here, so its former font is selected
// back.
void TEdit::AdjustHeight() {
  HDC dc = ScreenDC();
  HGDIOBJ old = SelectObject(dc, Font->GetHandle());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  WriteHeight(8 * GetSystemMetrics(SM_CYBORDER) + tm.tmHeight);
}

void TEdit::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

// The base parameters come first, then the system class and the styles that depend on the fields.
// PasswordChar and ReadOnly values set before there is a window reach it here; the plain border is
// replaced by a sunken client edge.
void TEdit::FillWindowParams(TCreateParams& P) {
  TWinControl::FillWindowParams(P);
  CreateSubClass(P, "EDIT");
  P.Style &= ~WS_BORDER;
  P.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (PasswordChar) P.Style |= ES_PASSWORD;
  if (ReadOnly) P.Style |= ES_READONLY;
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::BuildWindow() {
  // While this is set, Dispatch ignores EN_CHANGE, so change notices sent while the window is
  // being made do not raise OnChange.
  Creating = true;
  TWinControl::BuildWindow();
  Creating = false;
  if (!Handle) return;
  SetTextLimit(MaxLength);
  if (PasswordChar) {
    std::u16string wide = AnsiToWide(std::string(1, PasswordChar));
    PerformMessage(EM_SETPASSWORDCHAR, wide.empty() ? u'*' : wide[0]);
  }
  if (AutoHeight) {
    StyleFlags |= sfFixedHeight;
    AdjustHeight();
  } else {
    StyleFlags &= ~sfFixedHeight;
  }
  // A window built again shows the selection the old one had.
  if (KeptSelStart >= 0) {
    PerformMessage(EM_SETSEL, static_cast<WPARAM>(KeptSelStart), KeptSelEnd);
    // Used once; -1 marks that nothing is kept.
    KeptSelStart = KeptSelEnd = -1;
  }
}

// The selection has to be read before the base class tears the window down; BuildWindow puts it
// back into the next one.
void TEdit::TearDownWindow() {
  DWORD start = 0, end = 0;
  PerformMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  KeptSelStart = static_cast<std::int32_t>(start);
  KeptSelEnd = static_cast<std::int32_t>(end);
  TWinControl::TearDownWindow();
}

void TEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case cmFontChanged:
      TWinControl::Dispatch(M);
      if ((StyleFlags & sfFixedHeight) && !(ComponentState & csLoading)) AdjustHeight();
      return;
    case WM_SETFONT:
      TWinControl::Dispatch(M);
      if (Handle && !(GetWindowLongW(Handle, GWL_STYLE) & ES_MULTILINE))
        PerformMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      return;
    case cnCommand:
      if (HIWORD(M.WParam) == EN_CHANGE && !Creating) Change();
      return;
    case cmTextChanged:
      TWinControl::Dispatch(M);
      // A single-line window reports its own changes through EN_CHANGE.
      if (!Handle || (GetWindowLongW(Handle, GWL_STYLE) & ES_MULTILINE)) Change();
      return;
    case cmEnter:
      // With the left button down nothing is selected here, which leaves the caret to the click.
      if (AutoSelect && !(ControlState & stLButtonDown)) SelectAll();
      TWinControl::Dispatch(M);
      return;
    default: TWinControl::Dispatch(M); return;
  }
}

// ---- TMemoStrings -------------------------------------------------------------------

std::int32_t TMemoStrings::GetCount() const {
  if (!Memo->Handle) return 0;
  auto n = static_cast<std::int32_t>(Memo->PerformMessage(EM_GETLINECOUNT));
  LRESULT last = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(n - 1));
  // The system reports at least one line and counts an empty one after a final break. Such a line
  // is left out here: "a\r\nb\r\n" gives 2 and an empty memo gives 0.
  if (n > 0 && Memo->PerformMessage(EM_LINELENGTH, static_cast<WPARAM>(last)) == 0) --n;
  return n;
}

std::string TMemoStrings::Get(std::int32_t Index) const {
  LRESULT start = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index));
  if (start < 0) return {};
  // The line at its real length (two bytes a character at most).
  auto length = static_cast<std::size_t>(Memo->PerformMessage(EM_LINELENGTH, static_cast<WPARAM>(start)));
  // EM_LINELENGTH above takes a character position, not a line number. A line of 10 characters
  // gets 22 bytes; the cap is there because the capacity is passed in a WORD.
  std::size_t size = std::min<std::size_t>(2 * length + 2, 0xFFFF);
  std::string buf(std::max<std::size_t>(size, sizeof(WORD)), '\0');
  const WORD words = static_cast<WORD>(size);
  // EM_GETLINE reads the buffer's capacity from its first two bytes and then overwrites them with
  // text.
  std::memcpy(buf.data(), &words, sizeof words);
  LRESULT got = Memo->PerformMessage(EM_GETLINE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(buf.data()));
  // The copied line has no terminating zero, so its length is taken from the result, kept within
  // the buffer.
  buf.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(buf.size()))));
  return buf;
}

// Replaces the characters of the line and leaves its break in place. The 0 passed to EM_REPLACESEL
// means that the change cannot be undone. A missing line is ignored.
void TMemoStrings::Put(std::int32_t Index, const std::string& S) {
  LRESULT start = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index));
  if (start < 0) return;
  LRESULT length = Memo->PerformMessage(EM_LINELENGTH, static_cast<WPARAM>(start));
  Memo->PerformMessage(EM_SETSEL, static_cast<WPARAM>(start), start + length);
  Memo->PerformMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
}

void TMemoStrings::Insert(std::int32_t Index, const std::string& S) {
  if (Index < 0) return;
  LRESULT start = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index));
  std::string text;
  if (start >= 0) {
    text = S + "\r\n";
  } else {
    start = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index - 1));
    if (start < 0) return;
    LRESULT length = Memo->PerformMessage(EM_LINELENGTH, static_cast<WPARAM>(start));
    if (length == 0) return;
    start += length;
    text = "\r\n" + S;
  }
  Memo->PerformMessage(EM_SETSEL, static_cast<WPARAM>(start), start);
  Memo->PerformMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Deletes the line with its break by selecting up to the next line's start: for "a\r\nb", Index 0
// selects 0 to 3 and leaves "b". The last line has no next one, so its characters go and the break
// before it stays; GetCount leaves out the empty line that remains.
void TMemoStrings::Delete(std::int32_t Index) {
  LRESULT start = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index));
  if (start < 0) return;
  LRESULT end = Memo->PerformMessage(EM_LINEINDEX, static_cast<WPARAM>(Index + 1));
  if (end < 0) end = start + Memo->PerformMessage(EM_LINELENGTH, static_cast<WPARAM>(start));
  Memo->PerformMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
  Memo->PerformMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

void TMemoStrings::Clear() { Memo->ClearText(); }

void TMemoStrings::SetUpdateState(bool Updating) {
  if (!Memo->Handle) return;
  Memo->PerformMessage(WM_SETREDRAW, Updating ? 0 : 1);
  if (!Updating) {
    Memo->PerformMessage(cmShowingChanged);
    Memo->Invalidate();
  }
}

std::string TMemoStrings::GetTextStr() const { return Memo->GetText(); }

void TMemoStrings::SetTextStr(std::string_view Text) {
  // Every lone CR or LF becomes CR LF.
  std::string s;
  s.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      s += "\r\n";
      // The LF of a CR LF pair is skipped, so "a\nb\r\nc" becomes "a\r\nb\r\nc" with no doubled
      // break.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    } else {
      s += c;
    }
  }
  if (s == Memo->GetText()) return;
  Memo->PerformMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.c_str()));
  // A multi-line window sends no EN_CHANGE for WM_SETTEXT; this message is what leads
  // TEdit::Dispatch to call Change.
  Memo->PerformMessage(cmTextChanged);
}

// ---- TMemo --------------------------------------------------------------------------------

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TMemo", &TEdit::StaticClass(), createMemo, {}};
    TPropInfo lines;
    lines.Name = "Lines";
    lines.Kind = TPropKind::String;
    lines.ReadString = [](TObject* o) { return static_cast<TMemo*>(o)->Lines->GetTextStr(); };
    lines.WriteString = [](TObject* o, const std::string& v) { static_cast<TMemo*>(o)->Lines->SetTextStr(v); };
    i.Properties = {PublishedProperty("Align"),
                    PublishedProperty("Color"),
                    PublishedProperty("Enabled"),
                    PublishedProperty("Font"),
                    lines,
                    maxLengthProperty(),
                    BoolProperty<TEdit>("ReadOnly", &TEdit::ReadReadOnly, &TEdit::WriteReadOnly),
                    EnumProperty<TMemo, TScrollStyle>("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"},
                                                      &TMemo::ReadScrollBars, &TMemo::WriteScrollBars),
                    PublishedProperty("TabOrder"),
                    PublishedProperty("TabStop"),
                    PublishedProperty("Visible"),
                    EventProperty("OnChange", &TEdit::OnChange),
                    HiddenProperty("PasswordChar"),
                    HiddenProperty("Text"),
                    HiddenProperty("OnEnter"),
                    HiddenProperty("OnExit"),
                    HiddenProperty("OnKeyDown")};
    return i;
  }();
  return info;
}

TMemo::TMemo(TComponent* AOwner) : TEdit(AOwner) {
  // The TEdit constructor has already set the fixed-height flag and adjusted the height. Both
  // settings are changed: the flag for now, and AutoHeight because BuildWindow derives the flag
  // from it.
  AutoHeight = false;
  StyleFlags &= ~sfFixedHeight;
  Width = 185;
  Height = 89;
  Lines = std::make_unique<TMemoStrings>(this);
}

TMemo::~TMemo() = default;

void TMemo::WriteScrollBars(TScrollStyle Value) {
  if (ScrollBars == Value) return;
  ScrollBars = Value;
  RecreateWindow();
}

void TMemo::FillWindowParams(TCreateParams& P) {
  TEdit::FillWindowParams(P);
  // TEdit has just added this style; without it a memo that has no horizontal scroll bar wraps
  // lines at its width.
  P.Style &= ~ES_AUTOHSCROLL;
  P.Style |= ES_MULTILINE;
  if (ScrollBars == ssHorizontal || ScrollBars == ssBoth) P.Style |= WS_HSCROLL;
  if (ScrollBars == ssVertical || ScrollBars == ssBoth) P.Style |= WS_VSCROLL;
}

void TMemo::CreateWindowHandle(const TCreateParams& P) {
  // Created empty; the text follows as WM_SETTEXT.
  TCreateParams empty = P;
  empty.Caption = "";
  TEdit::CreateWindowHandle(empty);
  if (Handle && P.Caption && *P.Caption) PerformMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(P.Caption));
}

void TMemo::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_GETDLGCODE:
      TEdit::Dispatch(M);
      // Tab is not claimed, so it can move the focus; a read-only memo also leaves keys such as
      // Enter and Escape to the dialog handling.
      M.Result &= ~DLGC_WANTTAB;
      if (ReadOnly) M.Result &= ~DLGC_WANTALLKEYS;
      return;
    case WM_CHAR:
      if (ReadOnly && (M.WParam & 0xFFFF) == VK_RETURN) return;
      TEdit::Dispatch(M);
      return;
    default: TEdit::Dispatch(M); return;
  }
}

void RegisterEditClasses() {
  for (const TClassInfo* info : {&TEdit::StaticClass(), &TMemo::StaticClass(), &TEditW::StaticClass(),
                                 &TMemoW::StaticClass()})
    RegisterComponentClass(*info);
}

// ---- the attached list -------------------------------------------------------------------

void TEdit::WriteAttachedList(TListBox* Value) {
  if (AttachedList == Value) return;
  // The notification moves along with the pointer: it lets ComponentNotify clear AttachedList when
  // the list is removed. Without it the edit could keep a pointer to a freed list.
  if (AttachedList) AttachedList->RemoveFreeNotification(this);
  AttachedList = Value;
  if (Value) Value->FreeNotification(this);
}

void TEdit::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TWinControl::ComponentNotify(Component, Operation);
  if (Operation == TComponentOperation::Remove && Component == AttachedList) AttachedList = nullptr;
}

namespace {
// Texts equal as the list compares them: exactly, or after upper-casing both.
bool sameItemText(const TStrings& Items, const std::string& A, const std::string& B) {
  if (Items.CaseSensitive) return A == B;
  std::u16string a = AnsiToWide(A), b = AnsiToWide(B);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (CharUpperW(a[i]) != CharUpperW(b[i])) return false;
  return true;
}
}  // namespace

void TEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  TListBox* list = AttachedList;
  // A Key of 0 means that the base handling has consumed it.
  if (!list || Key == 0) return;
  const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  const bool plainKey = mods == 0 && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN);
  const bool ctrlKey = mods == ssCtrl && (Key == VK_HOME || Key == VK_END);
  // Home and End act on the list with Ctrl; alone they stay with the edit for its caret.
  if (!plainKey && !ctrlKey) return;
  const std::int32_t count = list->Items->GetCount();
  const std::int32_t index = list->ReadItemIndex();
  const std::int32_t top = list->GetTopIndex();
  // A client height of 100 and items of 16 give 6 whole rows. The inner max avoids a division by
  // zero, the outer one keeps at least one row.
  const std::int32_t rows = std::max(1, list->GetClientRect().bottom / std::max(1, list->ReadItemHeight()));
  if (count > 0) {
    // The first case that fits is used: selection out of view, edit text naming a different item,
    // plain movement. The sameItemText test matters for duplicates: IndexOf may return an earlier
    // twin, but the selection stays when its own text matches too.
    if (index < 0 || index < top || index >= top + rows) {
      // Nothing selected in view: the top visible item, and nothing else moves.
      list->WriteItemIndex(top);
      SetText(list->Items->Get(top));
    } else if (const std::int32_t match = list->Items->IndexOf(GetText());
               match >= 0 && !sameItemText(*list->Items, list->Items->Get(index), GetText())) {
      // The typed text names another item: that one first.
      list->WriteItemIndex(match);
    } else {
      // A page keeps one row in common: with 6 rows and index 10, Page Down goes to 15 and Page Up
      // to 5.
      const std::int32_t page = rows - 1;
      // Stays -1 when the selection is already at the end the key points to; then the selection
      // does not move and Click does not run.
      std::int32_t to = -1;
      bool toTop = false;
      switch (Key) {
        case VK_PRIOR:
          if (index > 0) to = std::max(0, index - page), toTop = true;
          break;
        case VK_NEXT:
          if (index < count - 1) to = std::min(count - 1, index + page), toTop = true;
          break;
        case VK_HOME:
          if (index > 0) to = 0, toTop = true;
          break;
        case VK_END:
          if (index < count - 1) to = count - 1, toTop = true;
          break;
        case VK_UP:
          if (index > 0) to = index - 1;
          break;
        case VK_DOWN:
          if (index < count - 1) to = index + 1;
          break;
        default: break;
      }
      if (to >= 0) {
        list->WriteItemIndex(to);
        // Paging and jumps ask for the new item at the top; the arrow keys do not set the top
        // index.
        if (toTop) list->SetTopIndex(to);
        list->Click();
      }
    }
  }
  // Cleared even for an empty list, so that the edit does not also act on the key.
  Key = 0;
  // Posted rather than sent, so the text is selected after the current key message and the text
  // changes made during it.
  if (Handle) PostMessageA(Handle, EM_SETSEL, 0, -1);
}
