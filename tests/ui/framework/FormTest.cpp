// Forms: definitions, scaling to the interface text height, showing, the
// modal loop, closing and MDI children.
#include <array>

#include "core/Exceptions.h"
#include "core/ui/Scaling.h"
#include "tests/ui/framework/FrameworkFixture.h"

namespace {

class TScaleForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  // The definition names its handler as text, OnClick = BoxClick, so the name must be registered
  // before the definition is read. The constructor is early enough, and a name nobody registered
  // ends in the error "the form has no method".
  explicit TScaleForm(TComponent* AOwner) : TForm(AOwner) {
    RegisterMethod("BoxClick", TNotifyEvent([this](TObject*) { ++Clicks; }));
  }
  int Clicks = 0;
};

// The name given here is the one a definition must open with, and the second entry links to the
// base class. Being a local static, the record is built once and its address stays the same.
const TClassInfo& TScaleForm::StaticClass() {
  static const TClassInfo info{"TScaleForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

class TOtherForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TForm::TForm;
};

const TClassInfo& TOtherForm::StaticClass() {
  static const TClassInfo info{"TOtherForm", &TForm::StaticClass(), nullptr, {}};
  return info;
}

// A derived level adds to its base's definition.
class TDerivedForm : public TScaleForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TScaleForm::TScaleForm;
};

// The base entry is TScaleForm, not TForm. Through this link a TDerivedForm also gets the controls
// that the TScaleForm definition describes.
const TClassInfo& TDerivedForm::StaticClass() {
  static const TClassInfo info{"TDerivedForm", &TScaleForm::StaticClass(), nullptr, {}};
  return info;
}

// Every length is a multiple of 13, so it scales to whole pixels at any text height: 65 becomes 80
// at height 16 and 100 at 20. Edit is given no Height on purpose, because the test checks that an
// absent value is left unscaled.
std::string ScaleDefinition(int FontHeight) {
  return "# A form designed at text height 13.\n"
         "TScaleForm {\n"
         "  Caption = \"Scaled\"\n"
         "  Font.Name = \"Liberation Sans\"\n"
         "  Font.Height = " +
         std::to_string(FontHeight) +
         "\n"
         "  ClientWidth = 260\n"
         "  ClientHeight = 130\n"
         "  TTestPanel Band {\n"
         "    Align = alTop\n"
         "    Height = 26\n"
         "  }\n"
         "  TTestBox Box {\n"
         "    Left = 13\n"
         "    Top = 39\n"
         "    Width = 65\n"
         "    Height = 26\n"
         "    OnClick = BoxClick\n"
         "  }\n"
         "  TTestEdit Edit {\n"
         "    Left = 91\n"
         "    Top = 39\n"
         "    Width = 104\n"
         "  }\n"
         "}\n";
}

// The font height whose "A" measures Target pixels in the form's font.
int FontHeightFor(int Target) {
  // Tries the font heights from three below Target to six above it and returns the first whose
  // text extent is exactly Target high. For 13 that means 10 to 19. If none fits the result is 0,
  // which callers must check.
  for (int h = Target - 3; h <= Target + 6; ++h) {
    TFont font;
    font.WriteName("Liberation Sans");
    font.WriteHeight(h);
    HDC dc = ScreenDC();
    HGDIOBJ old = SelectObject(dc, font.GetHandle());
    SIZE s{};
    GetTextExtentPoint32W(dc, u"A", 1, &s);
    // The old font goes back into the device context before font is destroyed at the end of the
    // pass, since a GDI font must not be deleted while it is selected.
    SelectObject(dc, old);
    if (s.cy == Target) return h;
  }
  return 0;
}

}  // namespace

TEST_F(FrameworkTest, FormsScaleToTheInterfaceTextHeight) {
  for (int height : {13, 16, 20}) {
    SCOPED_TRACE(height);
    // Clears the text height kept from the previous pass, so that the next form created is
    // measured anew. Otherwise the ratio of the first pass would hold for all three heights.
    FormTextHeight = 0;
    int fontHeight = FontHeightFor(height);
    ASSERT_NE(fontHeight, 0);
    Define("TScaleForm", ScaleDefinition(fontHeight));
    TScaleForm* form = CreateForm<TScaleForm>(nullptr);
    EXPECT_EQ(FormTextHeight, height);
    EXPECT_EQ(ScaleUI(13), height < 14 ? 13 : height);
    // Computes v * height / 13 rounded to the nearest pixel. Both sides are doubled so that the
    // added 13 is exactly one half. For 260 at height 16 this is (8320 + 13) / 26 = 320.
    auto scaled = [height](int v) { return (v * height * 2 + 13) / 26; };
    EXPECT_EQ(form->GetClientWidth(), scaled(260));
    EXPECT_EQ(form->GetClientHeight(), scaled(130));
    auto* band = form->FindComponentAs<TTestPanel>("Band");
    auto* box = form->FindComponentAs<TTestBox>("Box");
    auto* edit = form->FindComponentAs<TTestEdit>("Edit");
    ASSERT_TRUE(band && box && edit);
    EXPECT_EQ(band->Height, scaled(26));
    EXPECT_EQ(band->Width, form->GetClientWidth());
    EXPECT_EQ(box->Left, scaled(13));
    EXPECT_EQ(box->Top, scaled(39));
    EXPECT_EQ(box->Left + box->Width, scaled(78));  // edges are scaled, not sizes
    EXPECT_EQ(box->Top + box->Height, scaled(65));
    EXPECT_EQ(edit->Width, scaled(195) - scaled(91));
    EXPECT_EQ(edit->Height, 20);  // not given: kept
    EXPECT_EQ(form->Font->ReadHeight(), fontHeight);  // the font keeps its size
    EXPECT_EQ(form->GetText(), "Scaled");
    // Button down and up at a point inside the box make one click. It reaches Clicks only if
    // OnClick was bound to the registered BoxClick while loading.
    box->PerformMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    box->PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(form->Clicks, 1);
    // Loading must be completely finished by now: no scaling flag is left pending and the
    // component no longer counts as loading.
    EXPECT_EQ(box->ScaleFlags, 0);
    EXPECT_FALSE(box->ComponentState & csLoading);
    // A second form is scaled by the ratio measured on the first, whatever its font.
    Define("TOtherForm", "TOtherForm {\n Font.Height = 30\n TTestBox B {\n Left = 26\n Width = 26\n }\n}\n");
    // This form's own font height of 30 would give another ratio if it were measured. At height 20
    // its Left of 26 must still become 40, by the ratio already stored.
    TOtherForm* other = CreateForm<TOtherForm>(nullptr);
    auto* b = other->FindComponentAs<TTestBox>("B");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Left, scaled(26));
    EXPECT_EQ(FormTextHeight, height);
    other->Free();
    form->Free();
  }
}

TEST_F(FrameworkTest, DefinitionLevelsLabelsAndShowing) {
  Define("TScaleForm",
         "TScaleForm {\n  ClientWidth = 200\n  TTestEdit First {\n    Top = 10\n  }\n"
         "  TLabel L1 {\n  }\n  TTestEdit E1 {\n    Top = 40\n  }\n  TLabel L2 {\n  }\n  TLabel L3 {\n  }\n"
         "  TTestEdit E2 {\n    Top = 70\n  }\n}\n");
  // Repeating E1 with its class changes the edit made by the base level instead of adding a second
  // one, and ActiveControl may name a control from that level too.
  Define("TDerivedForm",
         "TDerivedForm {\n  ActiveControl = E1\n  Visible = true\n  TTestEdit E1 {\n    Width = 55\n  }\n"
         "  TTestPanel More {\n    Align = alBottom\n    TTestEdit Inner {\n    }\n  }\n}\n");
  TDerivedForm* form = CreateForm<TDerivedForm>(nullptr);
  auto* e1 = form->FindComponentAs<TTestEdit>("E1");
  auto* e2 = form->FindComponentAs<TTestEdit>("E2");
  ASSERT_TRUE(e1 && e2);
  EXPECT_EQ(e1->Width, 55);  // the derived level changed the base level's edit
  EXPECT_EQ(e1->Top, 40);
  EXPECT_EQ(form->GetClientWidth(), 200);
  // A label is tied to the control that directly follows it in the definition. L1 is followed by
  // E1 and L3 by E2, but L2 is followed by another label and so gets none. The edit First, placed
  // ahead of L1, shows that earlier controls are not considered.
  EXPECT_EQ(form->FindComponentAs<TFakeLabel>("L1")->FocusControl, e1);
  EXPECT_EQ(form->FindComponentAs<TFakeLabel>("L2")->FocusControl, nullptr);
  EXPECT_EQ(form->FindComponentAs<TFakeLabel>("L3")->FocusControl, e2);
  auto* inner = form->FindComponentAs<TTestEdit>("Inner");
  ASSERT_TRUE(inner);
  // Nesting in the text decides the Parent, while the form is the Owner at any depth. That is why
  // FindComponentAs on the form finds Inner by name.
  EXPECT_EQ(inner->Parent, form->FindComponent("More"));
  EXPECT_EQ(inner->Owner, form);
  EXPECT_EQ(form->ActiveControl, e1);
  // Visible = true in a definition shows the form once it is made.
  EXPECT_TRUE(form->Visible);
  EXPECT_TRUE(IsWindowVisible(form->Handle));
  form->Free();
}

TEST_F(FrameworkTest, BadDefinitionsAreReportedWithTheirLine) {
  struct TCase {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"TScaleForm {\n  Nonsense = 1\n}\n", "line 2: unknown property Nonsense"},
      {"TScaleForm {\n  TNoSuchControl X {\n  }\n}\n", "line 2: unknown component class TNoSuchControl"},
      {"TScaleForm {\n  Caption = 12\n}\n", "line 2: Caption takes a string"},
      {"TScaleForm {\n  BorderStyle = bsRound\n}\n", "line 2: unknown value of BorderStyle"},
      {"TScaleForm {\n  BorderIcons = [biHelp, biNone]\n}\n", "line 2: unknown member biNone"},
      {"TScaleForm {\n  Caption = \"open\n}\n", "line 2: unterminated string"},
      {"TScaleForm {\n  TTestBox B {\n    OnClick = Missing\n  }\n}\n", "line 3: the form has no method Missing"},
      {"TScaleForm {\n  ActiveControl = Nobody\n}\n", "line 2: no component named Nobody"},
      {"TScaleForm {\n  Width = 99999999999\n}\n", "line 2: number out of range"},
      {"TScaleForm {\n", "'}' is missing"},
      {"TOtherForm {\n}\n", "TOtherForm is not the class of the form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // Define stands outside the try block, so the error has to come from CreateForm. Each pass
    // replaces the text stored for TScaleForm.
    Define("TScaleForm", c.Text);
    try {
      TScaleForm* form = CreateForm<TScaleForm>(nullptr);
      form->Free();
      ADD_FAILURE() << "no error";
    } catch (const EFormatError& e) {
      // Only a part of the message is compared, so the exception may carry more text around it.
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // A form whose loading fails halfway must not stay behind in the application's list.
    EXPECT_TRUE(App->Forms.empty());
  }
  // Nesting has a limit.
  std::string deep = "TScaleForm {\n";
  for (int i = 0; i < 40; ++i) deep += "TTestPanel P" + std::to_string(i) + " {\n";
  EXPECT_THROW(ParseFormDefinition(deep, "deep"), EFormatError);
}

TEST_F(FrameworkTest, ScreenCentredAtTheFirstShowingOnly) {
  TForm* form = MakeForm(200, 100, false);
  form->WritePosition(poScreenCenter);
  form->Show();
  Pump();
  EXPECT_EQ(form->Left, (ScreenWidth - form->Width) / 2 + ScreenLeft);
  EXPECT_EQ(form->Top, (ScreenHeight - form->Height) / 2 + ScreenTop);
  // Showing the form uses up the centring and turns Position back to poDesigned, so the second
  // Show leaves the form at 10, 20.
  EXPECT_EQ(form->Position, poDesigned);
  form->Hide();
  form->SetBounds(10, 20, form->Width, form->Height);
  form->Show();
  Pump();
  EXPECT_EQ(form->Left, 10);
  EXPECT_EQ(form->Top, 20);
}

// Each tick sets the result and so makes one attempt to close. Tick 1 is refused by the query,
// tick 2 passes the query but gets caNone from OnClose, and tick 3 passes both. That gives 3
// ticks, 3 queries and 2 closes.
TEST_F(FrameworkTest, ModalLoopEndsOnlyWhenTheFormMayClose) {
  TForm* owner = MakeForm();
  TForm* dialog = MakeForm(150, 80, false);
  int queries = 0, closes = 0, ticks = 0;
  dialog->OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  dialog->OnClose = [&](TObject*, TCloseAction& a) {
    if (++closes == 1) a = caNone;
  };
  // The capture copies the previous window procedure before the assignment replaces it, so other
  // messages still get their normal handling. The tests below hook in the same way.
  dialog->WindowProc = [dialog, &ticks, old = dialog->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      ++ticks;
      dialog->ModalResult = 6;
      return;
    }
    old(m);
  };
  dialog->StartTimer(1, 100);
  std::int32_t counter = FocusChangeCounter;
  TForm* activeBefore = App->ActiveForm;
  DWORD start = GetTickCount();
  TModalResultValue result = dialog->RunModal();
  EXPECT_EQ(result, 6);
  // A refusal must also clear ModalResult. If it stayed at 6, the loop would ask again without
  // waiting for the next tick, and fewer ticks would be counted.
  EXPECT_EQ(ticks, 3);  // refused by the close query, then by the close action
  EXPECT_EQ(queries, 3);
  EXPECT_EQ(closes, 2);
  // Three ticks of 100 ms each. The comparison is exact and leaves no allowance for running time.
  EXPECT_EQ(GetTickCount() - start, 300u);
  EXPECT_FALSE(dialog->Visible);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle));
  EXPECT_EQ(App->ActiveForm, activeBefore);
  EXPECT_TRUE(App->ActiveFormStack.empty());
  // RunModal has to put back what it found: the active form, the stack, the owner's enabled state
  // and this counter.
  EXPECT_EQ(FocusChangeCounter, counter);
  EXPECT_FALSE(dialog->FormState & fsModal);
}

TEST_F(FrameworkTest, ModalLoopsNestAndEndWithQuit) {
  TForm* main = MakeForm();
  App->MainForm = main;
  TForm* outer = MakeForm(150, 80, false);
  TForm* inner = MakeForm(100, 60, false);
  bool innerRan = false;
  TForm* activeInside = nullptr;
  // Each form shown stays above the one it was shown from.
  HWND outerOwner = nullptr, innerOwner = nullptr;
  outer->WindowProc = [&, old = outer->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER && !innerRan) {
      outerOwner = GetWindow(outer->Handle, GW_OWNER);
      // Set before the inner loop starts, because that loop dispatches messages for outer as well
      // and another timer message would enter this branch again.
      innerRan = true;
      outer->StopTimer(1);
      inner->StartTimer(2, 50);
      inner->RunModal();
      // RunModal returns only after inner has closed, so this records that outer has become the
      // active form again. The quit message posted next then ends outer's own loop.
      activeInside = App->ActiveForm;
      PostQuitMessage(0);
      return;
    }
    old(m);
  };
  inner->WindowProc = [&, old = inner->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      innerOwner = GetWindow(inner->Handle, GW_OWNER);
      EXPECT_EQ(App->ActiveForm, inner);
      // Each running modal loop holds one entry on the stack, here one for outer and one for
      // inner.
      EXPECT_EQ(App->ActiveFormStack.size(), 2u);
      inner->StopTimer(2);
      inner->Close();  // a modal form closes with Cancel
      return;
    }
    old(m);
  };
  outer->StartTimer(1, 50);
  EXPECT_EQ(outer->RunModal(), mrCancelResult);  // ended by WM_QUIT
  EXPECT_TRUE(innerRan);
  EXPECT_EQ(outerOwner, main->Handle);
  EXPECT_EQ(innerOwner, outer->Handle);
  // Hidden again, they belong to the application window.
  EXPECT_EQ(GetWindow(inner->Handle, GW_OWNER), App->Handle);
  EXPECT_EQ(GetWindow(outer->Handle, GW_OWNER), App->Handle);
  App->MainForm = nullptr;
  EXPECT_EQ(activeInside, outer);
  EXPECT_EQ(inner->ModalResult, mrCancelResult);
  EXPECT_TRUE(App->Terminated);
}

TEST_F(FrameworkTest, AnExceptionInTheModalCloseCheckIsReported) {
  TForm* dialog = MakeForm(150, 80, false);
  int queries = 0;
  dialog->OnCloseQuery = [&](TObject*, bool& can) {
    // The exception counts as a refusal: it is reported once and the loop goes on. The next tick
    // sets the result again, and the second query allows the close.
    if (++queries == 1) throw EQuilloraError("Cannot close yet.");
    can = true;
  };
  dialog->WindowProc = [dialog, old = dialog->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      dialog->ModalResult = 1;
      return;
    }
    old(m);
  };
  dialog->StartTimer(1, 10);
  EXPECT_EQ(dialog->RunModal(), 1);
  EXPECT_EQ(Errors, (std::vector<std::string>{"Cannot close yet."}));
}

TEST_F(FrameworkTest, ClosingTheMainFormQuitsWhateverTheAction) {
  TForm* main = MakeForm();
  App->MainForm = main;
  for (TCloseAction action : {caHide, caFree, caMinimize, caNone}) {
    main->OnClose = [action](TObject*, TCloseAction& a) { a = action; };
    main->Close();
    MSG m;
    // PM_REMOVE takes the quit message out of the queue. Left there, it would be found in the next
    // pass, and caNone, which comes last, would seem to quit as well.
    bool quit = PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT;
    EXPECT_EQ(quit, action != caNone) << int(action);
    EXPECT_TRUE(main->Visible);
  }
  // Another form hides, or frees itself after the current message.
  TForm* other = MakeForm();
  other->Close();
  EXPECT_FALSE(other->Visible);
  other->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  other->Show();
  other->Close();
  // Close with caFree only schedules the freeing, so both forms are still listed until Pump runs
  // the pending messages.
  EXPECT_EQ(App->Forms.size(), 2u);
  Pump();
  EXPECT_EQ(App->Forms.size(), 1u);
}

TEST_F(FrameworkTest, MDIChildrenCloseByTheirMinimiseBox) {
  auto* frame = new TForm(nullptr);
  frame->WriteFormStyle(fsMDIForm);
  frame->SetBounds(0, 0, 600, 400);
  App->MainForm = frame;
  frame->Show();
  Pump();
  ASSERT_NE(frame->ClientWindow, nullptr);
  auto* child = new TForm(nullptr);
  child->SetBounds(10, 10, 200, 150);
  child->WriteFormStyle(fsMDIChild);
  Pump();
  ASSERT_TRUE(child->HandleAllocated());
  EXPECT_EQ(GetParent(child->Handle), frame->ClientWindow);
  EXPECT_EQ(frame->GetMDIChildCount(), 1);
  EXPECT_EQ(frame->GetActiveMDIChild(), child);
  // The default close action of an MDI child depends on its border icons. Without biMinimize,
  // Close does nothing, and with it the child is minimised, which is WindowState 1. An OnClose
  // that sets caFree overrides both.
  child->WriteBorderIcons(biSystemMenu | biMaximize);
  child->Close();
  EXPECT_TRUE(child->Visible);
  EXPECT_EQ(child->WindowState, 0);
  child->WriteBorderIcons(biSystemMenu | biMinimize);
  child->Close();
  Pump();
  EXPECT_EQ(child->WindowState, 1);
  child->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
  child->Close();
  Pump();
  EXPECT_EQ(frame->GetMDIChildCount(), 0);
}

TEST_F(FrameworkTest, CtrlShiftTabIsNotAnMDIAccelerator) {
  auto* frame = new TForm(nullptr);
  frame->WriteFormStyle(fsMDIForm);
  frame->SetBounds(0, 0, 600, 400);
  App->MainForm = frame;
  frame->Show();
  Pump();
  TForm* children[2];
  for (auto*& child : children) {
    child = new TForm(nullptr);
    child->SetBounds(10, 10, 200, 150);
    child->WriteFormStyle(fsMDIChild);
    Pump();
  }
  TForm* active = frame->GetActiveMDIChild();
  ASSERT_NE(active, nullptr);
  active->SetFocus();
  Pump();
  ASSERT_EQ(App->FocusedForm, active);
  auto press = [&](std::initializer_list<int> held) {
    BYTE keys[256] = {};
    for (int k : held) keys[k] = 0x80;
    // The held keys must be set until the posted Tab has been processed. Clearing them afterwards
    // keeps Shift from the first press out of the second, which is meant to be Ctrl+Tab alone.
    SetKeyboardState(keys);
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    App->ProcessPendingMessages();
    SetKeyboardState(std::array<BYTE, 256>{}.data());
  };
  press({VK_CONTROL, VK_SHIFT});
  EXPECT_EQ(frame->GetActiveMDIChild(), active);
  press({VK_CONTROL});
  EXPECT_NE(frame->GetActiveMDIChild(), active);
}

TEST_F(FrameworkTest, ClosingAModalFormAsksItsCloseQueryOnce) {
  TForm* dialog = MakeForm(150, 80, false);
  int queries = 0;
  dialog->OnCloseQuery = [&](TObject*, bool& can) { can = ++queries > 1; };
  dialog->WindowProc = [dialog, old = dialog->WindowProc](TMessage& m) {
    if (m.Msg == WM_TIMER) {
      dialog->Close();
      return;
    }
    old(m);
  };
  dialog->StartTimer(1, 10);
  EXPECT_EQ(dialog->RunModal(), mrCancelResult);
  // Close asks the query itself, and the modal loop must not repeat it for the same close. A
  // repeated question would bring the count to 3.
  EXPECT_EQ(queries, 2);  // refused once, then allowed: one question per close
}
