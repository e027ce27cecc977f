// TEdit, TMemo with its lines, and the wide twins TEditW and TMemoW: form
// definitions, change events, selection, lines, re-created windows, and
// wide characters behind 8-bit key events.
#include <xkbcommon/xkbcommon-keysyms.h>

#include "platform/controls/Controls.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/controls/UnicodeEdits.h"

namespace {

// Loads a form from a text definition and tries its edits and memos through three routes: their
// own methods, window messages, and keys posted to the back end. The fixture builds and shows a
// new form for each test, and the tests look the controls up by name. Posted keys reach the
// control that has the focus, and only once the messages have been pumped. The form counts the
// change events of its Name edit. Text is compared in 8-bit and wide form, since the wide controls
// must keep characters that the 8-bit view shows as question marks.
class TEditsForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEditsForm(TComponent* AOwner) : TForm(AOwner) {
    // The definition names its handler as text, OnChange = NameChange, so the method has to be
    // registered before the definition is read.
    RegisterMethod("NameChange", TNotifyEvent([this](TObject*) { ++Changes; }));
  }
  int Changes = 0;
};

const TClassInfo& TEditsForm::StaticClass() {
  // Built once, on the first call, so the returned reference stays valid. The class name is the
  // one SetUp gives to Define.
  static const TClassInfo info{"TEditsForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

class EditsTest : public FrameworkTest {
 protected:
  TEditsForm* Form = nullptr;
  void SetUp() override {
    FrameworkTest::SetUp();
    // The definition is UTF-8, so the é of Name takes two bytes here and comes back from GetText
    // as the single byte E9. The doubled backslash in Lines leaves the escape for the definition's
    // reader to turn into a line break.
    Define("TEditsForm",
           "TEditsForm {\n"
           "  ClientWidth = 300\n  ClientHeight = 200\n"
           "  TEdit Name {\n    Left = 10\n    Top = 10\n    Width = 150\n    Text = \"Caf\xC3\xA9\"\n"
           "    MaxLength = 20\n    OnChange = NameChange\n  }\n"
           "  TEdit Secret {\n    Left = 10\n    Top = 40\n    PasswordChar = \"#\"\n  }\n"
           "  TMemo Notes {\n    Left = 10\n    Top = 70\n    Width = 200\n    Height = 80\n"
           "    Lines = \"one\\ntwo\"\n    ScrollBars = ssVertical\n  }\n"
           "  TEditW Wide {\n    Left = 170\n    Top = 10\n    Width = 120\n  }\n"
           "}\n");
    Form = CreateForm<TEditsForm>(nullptr);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    // The form goes first, while the fixture its windows depend on is still up; it is null if
    // SetUp failed before creating it.
    if (Form) Form->Free();
    FrameworkTest::TearDown();
  }
  template <class T>
  T* Find(const char* Name) {
    auto* c = Form->FindComponentAs<T>(Name);
    // ASSERT cannot be used in a function that returns a value. A missing control is reported here
    // and null is returned, so the caller may still run into it.
    EXPECT_TRUE(c) << Name;
    return c;
  }
  // Shift goes down before Tab and up after it, as on a real keyboard, and both Tab events carry
  // the shift state.
  void PressTab(bool Back) {
    auto s = SurfaceOfWindow(Form->Handle);
    if (Back) Backend().PostKey(s, XKB_KEY_Shift_L, true, MOD_SHIFT_DOWN);
    Backend().PostKey(s, XKB_KEY_Tab, true, Back ? MOD_SHIFT_DOWN : 0);
    Backend().PostKey(s, XKB_KEY_Tab, false, Back ? MOD_SHIFT_DOWN : 0);
    if (Back) Backend().PostKey(s, XKB_KEY_Shift_L, false, 0);
    // The program's loop: a dialog key is not translated into a character.
    while (App->ProcessMessage()) {
    }
    Pump();
  }
  // The text goes to the form's surface and from there to the focused control, so set the focus
  // first.
  void Type(const std::u16string& Text) {
    Backend().PostText(SurfaceOfWindow(Form->Handle), Text);
    Pump();
  }
};

TEST_F(EditsTest, DefinitionsSetPublishedProperties) {
  auto* name = Find<TEdit>("Name");
  auto* secret = Find<TEdit>("Secret");
  auto* notes = Find<TMemo>("Notes");
  ASSERT_TRUE(name && secret && notes);
  EXPECT_EQ(name->GetText(), "Caf\xE9");
  EXPECT_EQ(GetWindowTextString(name->Handle), u"Café");
  EXPECT_EQ(SendMessageW(name->Handle, EM_GETLIMITTEXT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(secret->Handle, EM_GETPASSWORDCHAR, 0, 0), u'#');
  EXPECT_EQ(notes->Lines->GetCount(), 2);
  EXPECT_EQ(notes->GetText(), "one\r\ntwo");
  EXPECT_TRUE(GetWindowLongW(notes->Handle, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongW(notes->Handle, GWL_STYLE) & ES_MULTILINE);
  // The height of a one-line edit follows its font.
  TEXTMETRICW tm{};
  HDC dc = GetDC(name->Handle);
  // Without the control's own font selected, the metrics would be those of the context's default
  // font.
  SelectObject(dc, name->Font->GetHandle());
  GetTextMetricsW(dc, &tm);
  ReleaseDC(name->Handle, dc);
  EXPECT_EQ(name->Height, 8 * GetSystemMetrics(SM_CYBORDER) + tm.tmHeight);
}

TEST_F(EditsTest, ChangeEventsOncePerChange) {
  auto* name = Find<TEdit>("Name");
  auto* notes = Find<TMemo>("Notes");
  int memoChanges = 0;
  // Name has its handler from the definition; Notes gets one here, after its window was built.
  notes->OnChange = [&](TObject*) { ++memoChanges; };
  EXPECT_EQ(Form->Changes, 0) << "building the window reports nothing";
  name->SetText("Tea");
  EXPECT_EQ(Form->Changes, 1);
  name->SetFocus();
  Type(u"s");
  EXPECT_EQ(Form->Changes, 2);
  notes->SetText("x");
  EXPECT_EQ(memoChanges, 1) << "a multi-line window reports a new text through cmTextChanged";
  // Adding a line edits the window's text, and that must still count as one change, not two.
  notes->Lines->Add("y");
  EXPECT_EQ(memoChanges, 2);
}

TEST_F(EditsTest, SelectionAndAutoSelect) {
  auto* name = Find<TEdit>("Name");
  auto* secret = Find<TEdit>("Secret");
  // Positions count from 0, so start 1 and length 2 pick "af" out of "Café".
  name->SetSelStart(1);
  name->SetSelLength(2);
  EXPECT_EQ(name->GetSelStart(), 1);
  EXPECT_EQ(name->GetSelLength(), 2);
  EXPECT_EQ(name->GetSelText(), "af");
  // Entered by the keyboard, the whole text is selected.
  secret->SetFocus();
  secret->SetText("pw");
  // This drops the selection made above, so that the full one found at the end can only come from
  // entering by keyboard.
  name->SetSelStart(0);
  // Tab follows the order of the definition: from Secret forward to Notes, then back over Secret
  // to Name.
  PressTab(false);
  ASSERT_EQ(GetFocus(), Find<TMemo>("Notes")->Handle);
  PressTab(true);
  EXPECT_EQ(GetFocus(), secret->Handle);
  PressTab(true);
  ASSERT_EQ(GetFocus(), name->Handle);
  EXPECT_EQ(name->GetSelStart(), 0);
  EXPECT_EQ(name->GetSelLength(), 4);
  name->ClearText();
  EXPECT_EQ(name->GetText(), "");
}

TEST_F(EditsTest, MemoLines) {
  auto* notes = Find<TMemo>("Notes");
  TMemoStrings& lines = *notes->Lines;
  // Each step works on the text the one before it left, so the order matters. Deleting the last
  // line keeps the break before it, which leaves a closing empty line; the next Add puts its text
  // ahead of that line, and the break stays at the end. Inserting at 9, past the end, changes
  // nothing.
  struct Step {
    const char* What;
    std::function<void()> Do;
    const char* Text;
  } steps[] = {
      {"add after the last line", [&] { lines.Add("three"); }, "one\r\ntwo\r\nthree"},
      {"insert at the top", [&] { lines.Insert(0, "zero"); }, "zero\r\none\r\ntwo\r\nthree"},
      {"put", [&] { lines.Put(2, "TWO"); }, "zero\r\none\r\nTWO\r\nthree"},
      {"delete a middle line", [&] { lines.Delete(1); }, "zero\r\nTWO\r\nthree"},
      {"delete the last line", [&] { lines.Delete(2); }, "zero\r\nTWO\r\n"},
      {"add before a closing empty line", [&] { lines.Add("end"); }, "zero\r\nTWO\r\nend\r\n"},
      {"insert beyond the end", [&] { lines.Insert(9, "far"); }, "zero\r\nTWO\r\nend\r\n"},
      {"a negative index does nothing", [&] { lines.Insert(-1, "neg"); }, "zero\r\nTWO\r\nend\r\n"},
      {"text with lone breaks", [&] { lines.SetTextStr("a\nb\rc"); }, "a\r\nb\r\nc"},
      {"clear", [&] { lines.Clear(); }, ""},
  };
  for (const auto& s : steps) {
    s.Do();
    EXPECT_EQ(notes->GetText(), s.Text) << s.What;
  }
  lines.SetTextStr("x\r\ny\r\n");
  EXPECT_EQ(lines.GetCount(), 2) << "a closing empty line is not counted";
  // Lines are read at their real length (the 4,096-byte cut is gone); a
  // memo that scrolls sideways keeps a long line on one line.
  notes->WriteScrollBars(ssBoth);
  std::string longLine(5000, 'L');
  lines.SetTextStr("short\r\n" + longLine);
  EXPECT_EQ(lines.Get(1), longLine);
  EXPECT_EQ(lines.Get(0), "short");
}

TEST_F(EditsTest, RecreatedWindowsKeepTextAndSelection) {
  auto* notes = Find<TMemo>("Notes");
  auto* wide = Find<TEditW>("Wide");
  wide->SetTextW(u"\u0416uk");
  SendMessageW(wide->Handle, EM_SETSEL, 1, 3);
  // From 2 to 6 is a length of 4: the "e", both characters of the line break, and the "t".
  SendMessageW(notes->Handle, EM_SETSEL, 2, 6);
  // The old handles are kept to prove below that the windows really were replaced.
  HWND oldMemo = notes->Handle, oldWide = wide->Handle;
  notes->WriteScrollBars(ssBoth);
  wide->RecreateWindow();
  // Called for its effect: it makes sure a window exists, while the Handle fields read below would
  // not create one.
  notes->GetHandle();
  wide->GetHandle();
  Pump();
  EXPECT_NE(notes->Handle, oldMemo);
  EXPECT_NE(wide->Handle, oldWide);
  EXPECT_EQ(notes->GetText(), "one\r\ntwo");
  EXPECT_EQ(notes->GetSelStart(), 2);
  EXPECT_EQ(notes->GetSelLength(), 4);
  EXPECT_EQ(wide->GetTextW(), u"\u0416uk") << "the wide text survives; the 8-bit one would not";
  EXPECT_EQ(wide->GetSelStart(), 1);
  EXPECT_EQ(wide->GetSelLength(), 2);
  // The new window is wide again, through the same trap.
  wide->SetFocus();
  // Puts the caret behind the three characters, so the typed one is appended and replaces nothing.
  wide->SetSelStart(3);
  Type(u"\u0417");
  EXPECT_EQ(wide->GetTextW(), u"\u0416uk\u0417");
}

TEST_F(EditsTest, WideTwinTakesCharactersBeyondTheCodePage) {
  auto* wide = Find<TEditW>("Wide");
  auto* name = Find<TEdit>("Name");
  std::vector<unsigned> seen;
  wide->OnKeyPress = [&](TObject*, char& Key) {
    // Where char is signed, 255 would be stored as -1, hence the cast.
    seen.push_back(static_cast<unsigned char>(Key));
    if (Key == 'x') Key = 0;      // suppressed
    if (Key == 'y') Key = 'Y';    // replaced
  };
  wide->SetFocus();
  // The handler sees four keys: "a" passes, the wide letter arrives as 255 and goes in whole
  // because 255 is left alone, "x" is cleared and "y" becomes "Y".
  Type(u"a\u0416xy");
  EXPECT_EQ(seen, (std::vector<unsigned>{'a', 255, 'x', 'y'})) << "8-bit key events see 255";
  EXPECT_EQ(wide->GetTextW(), u"a\u0416Y");
  EXPECT_EQ(wide->GetText(), "a?Y") << "the 8-bit text, converted";
  wide->ReplaceSelW(u"\u00E9\u4E2D");
  EXPECT_EQ(wide->GetTextW(), u"a\u0416Y\u00E9\u4E2D");
  // A key event that clears a wide character suppresses it as well.
  wide->OnKeyPress = [](TObject*, char& Key) { Key = 0; };
  Type(u"\u0416");
  EXPECT_EQ(wide->GetTextW(), u"a\u0416Y\u00E9\u4E2D");
  // One that changes it to an 8-bit character puts that one in its place.
  wide->OnKeyPress = [](TObject*, char& Key) {
    if (static_cast<unsigned char>(Key) == 255) Key = 'Z';
  };
  Type(u"\u0416");
  EXPECT_EQ(wide->GetTextW(), u"a\u0416Y\u00E9\u4E2DZ");
  // An ANSI edit gets the code page's stand-in.
  name->SetText("");
  name->SetFocus();
  Type(u"\u0416");
  EXPECT_EQ(GetWindowTextString(name->Handle), u"?");
}

TEST_F(EditsTest, WideMemoLinesAreEightBitViewsOfTheWideText) {
  // The form owns the memo and frees it in TearDown.
  auto* memo = new TMemoW(Form);
  memo->SetBounds(10, 160, 200, 40);
  memo->SetParent(Form);
  memo->SetTextW(u"\u0416\u0417\r\nplain");
  EXPECT_EQ(memo->Lines->GetCount(), 2);
  // One question mark for each character the code page lacks.
  EXPECT_EQ(memo->Lines->Get(0), "??");
  // Put must change the wide text in place. Rebuilding it from the 8-bit lines would turn the
  // first line into real question marks.
  memo->Lines->Put(1, "caf\xE9");
  EXPECT_EQ(memo->GetTextW(), u"\u0416\u0417\r\ncafé") << "the other line keeps its wide characters";
  memo->Lines->Insert(0, "top");
  EXPECT_EQ(memo->GetTextW(), u"top\r\n\u0416\u0417\r\ncafé");
  EXPECT_EQ(memo->GetText(), "top\r\n??\r\ncaf\xE9");
}

TEST_F(EditsTest, ReadOnlyMemoDropsEnterAndTabsOut) {
  auto* notes = Find<TMemo>("Notes");
  notes->WriteReadOnly(true);
  // The answer tells the dialog key handling which keys the control wants for itself; without
  // DLGC_WANTALLKEYS, Enter is not kept for the memo.
  LRESULT code = SendMessageW(notes->Handle, WM_GETDLGCODE, 0, 0);
  EXPECT_FALSE(code & DLGC_WANTTAB);
  EXPECT_FALSE(code & DLGC_WANTALLKEYS);
  // A nonzero answer means the window took the message; the 0 passed along also ends its read-only
  // state.
  EXPECT_TRUE(SendMessageW(notes->Handle, EM_SETREADONLY, 0, 0));
  notes->WriteReadOnly(false);
  code = SendMessageW(notes->Handle, WM_GETDLGCODE, 0, 0);
  EXPECT_TRUE(code & DLGC_WANTALLKEYS);
  // Tab still leaves a writable memo, as nothing here asked it to take tabs.
  EXPECT_FALSE(code & DLGC_WANTTAB);
}

}  // namespace
