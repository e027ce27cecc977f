/*
 * Supplies the controls and the per-test environment that the framework's tests run in. Each
 * control class describes itself once through StaticClass, and SetUp registers those descriptions
 * after it has installed a headless back end and started the controls module. Tests then build
 * forms, post pointer and key events to a form's surface, and run the message loop so that the
 * controls react. What happened is read back from paint counters, key logs, collected exception
 * messages and pixels. The back end, the application object and the definition lookup are global,
 * so TearDown undoes them before the next test starts.
 */
#include "tests/ui/framework/FrameworkFixture.h"

#include <cairo.h>

#include "core/ui/Scaling.h"
#include "platform/window/WindowDC.h"

namespace {
TComponent* createPanel(TComponent* Owner) { return new TTestPanel(Owner); }
TComponent* createBox(TComponent* Owner) { return new TTestBox(Owner); }
TComponent* createEdit(TComponent* Owner) { return new TTestEdit(Owner); }
TComponent* createLabel(TComponent* Owner) { return new TFakeLabel(Owner); }

std::vector<TPropInfo> commonProperties() {
  // Returned by value, so a class can append its own properties without changing another's list.
  return {PublishedProperty("Align"),   PublishedProperty("Caption"), PublishedProperty("Color"),
          PublishedProperty("Enabled"), PublishedProperty("Font"),    PublishedProperty("Visible"),
          PublishedProperty("OnClick")};
}
}  // namespace

const TClassInfo& TTestPanel::StaticClass() {
  // Built by a lambda because two properties are appended to the shared list; as a function-local
  // static it is made once, on first use.
  static const TClassInfo info = [] {
    TClassInfo i{"TTestPanel", &TCustomControl::StaticClass(), createPanel, commonProperties()};
    i.Properties.push_back(PublishedProperty("TabStop"));
    i.Properties.push_back(PublishedProperty("TabOrder"));
    return i;
  }();
  return info;
}

TTestPanel::TTestPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  StyleFlags |= sfAcceptsChildren | sfOpaque;
  Width = 100;
  Height = 40;
}

void TTestPanel::Paint() {
  ++Paints;
  RECT r = GetClientRect();
  Canvas->Brush->WriteColor(Color);
  Canvas->FillRect(r);
}

void TTestPanel::Dispatch(TMessage& M) {
  // Logged before the inherited handling, so the entry precedes whatever that handling sets off. A
  // null Log turns recording off.
  if (Log && (M.Msg == cmEnter || M.Msg == cmExit))
    Log->push_back((M.Msg == cmEnter ? "enter:" : "exit:") + Name);
  TCustomControl::Dispatch(M);
}

const TClassInfo& TTestBox::StaticClass() {
  static const TClassInfo info{"TTestBox", &TGraphicControl::StaticClass(), createBox, commonProperties()};
  return info;
}

TTestBox::TTestBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  StyleFlags |= sfOpaque;
  Width = 20;
  Height = 20;
}

void TTestBox::Paint() {
  ++Paints;
  // At the default 20 by 20, black covers 0 to 20 and the colour then covers 2 to 18, leaving a
  // frame two pixels wide.
  RECT r{0, 0, Width, Height};
  Canvas->Brush->WriteColor(clBlack);
  Canvas->FillRect(r);
  InflateRect(&r, -2, -2);
  Canvas->Brush->WriteColor(Color);
  Canvas->FillRect(r);
}

const TClassInfo& TTestEdit::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TTestEdit", &TWinControl::StaticClass(), createEdit, commonProperties()};
    i.Properties.push_back(PublishedProperty("TabStop"));
    i.Properties.push_back(PublishedProperty("TabOrder"));
    return i;
  }();
  return info;
}

TTestEdit::TTestEdit(TComponent* AOwner) : TWinControl(AOwner) {
  TabStop = true;
  Width = 80;
  Height = 20;
}

void TTestEdit::Dispatch(TMessage& M) {
  switch (M.Msg) {
    // The two queries are answered from the test's fields and return at once, so the base class
    // cannot overwrite the result. The key messages below are recorded and still passed on.
    case WM_GETDLGCODE: M.Result = DialogCode; return;
    case cmWantSpecialKey: M.Result = WantSpecialKeys ? 1 : 0; return;
    case WM_KEYDOWN: Keys.push_back("down:" + std::to_string(M.WParam)); break;
    case WM_KEYUP: Keys.push_back("up:" + std::to_string(M.WParam)); break;
    case WM_CHAR: Keys.push_back(std::string("char:") + static_cast<char>(M.WParam)); break;
    default: break;
  }
  TWinControl::Dispatch(M);
}

const TClassInfo& TFakeLabel::StaticClass() {
  static const TClassInfo info = [] {
    // The class is described as TLabel, not by its C++ name, so a lookup by name must use TLabel.
    TClassInfo i{"TLabel", &TGraphicControl::StaticClass(), createLabel, commonProperties()};
    TPropInfo focus;
    focus.Name = "FocusControl";
    focus.Kind = TPropKind::Component;
    focus.ReadComponent = [](TObject* o) -> TComponent* { return static_cast<TFakeLabel*>(o)->FocusControl; };
    focus.WriteComponent = [](TObject* o, TComponent* c) {
      // A component that is not a windowed control casts to null and so clears the link.
      static_cast<TFakeLabel*>(o)->FocusControl = dynamic_cast<TWinControl*>(c);
    };
    i.Properties.push_back(focus);
    return i;
  }();
  return info;
}

void FrameworkTest::SetUp() {
  // The back end has to be in place before the controls module starts, and App is used only after
  // that.
  SetBackend(std::make_unique<THeadlessBackend>());
  Headless = HeadlessBackend();
  ASSERT_NE(Headless, nullptr);
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  for (const TClassInfo* c : {&TTestPanel::StaticClass(), &TTestBox::StaticClass(), &TTestEdit::StaticClass(),
                              &TFakeLabel::StaticClass()})
    RegisterComponentClass(*c);
  App->OnException = [this](TObject*, std::exception_ptr e) {
    try {
      // An exception_ptr cannot be inspected directly, so it is rethrown to reach the message.
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      Errors.push_back(x.what());
    }
  };
  // The map is searched on each call, so Define works after SetUp too. An unknown class name
  // returns false and leaves Text untouched.
  SetFormDefinitionLookup([this](const std::string& ClassName, std::string& Text) {
    auto it = Definitions.find(ClassName);
    if (it == Definitions.end()) return false;
    Text = it->second;
    return true;
  });
}

void FrameworkTest::TearDown() {
  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  // Handles are gathered first and destroyed afterwards, so the window list does not change while
  // it is being enumerated.
  std::vector<HWND> tops;
  EnumWindows([](HWND h, LPARAM p) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&tops));
  for (HWND h : tops) DestroyWindow(h);
  ReleaseCapture();
  MSG m;
  // Drops messages still queued, so none reaches the next test.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // The lookup captured this fixture and must not outlive it.
  SetFormDefinitionLookup(nullptr);
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
}

TForm* FrameworkTest::MakeForm(int ClientWidth, int ClientHeight, bool ShowIt) {
  // Without an owner, the form lives until the test or TearDown frees it.
  auto* form = new TForm(nullptr);
  form->SetBounds(100, 100, form->Width, form->Height);
  form->SetClientSize(ClientWidth, ClientHeight);
  if (ShowIt) form->Show();
  Pump();
  return form;
}

void FrameworkTest::PointerTo(TForm* Form, int X, int Y) {
  POINT p = Form->ClientToScreenPoint(POINT{X, Y});
  RECT wr;
  GetWindowRect(Form->Handle, &wr);
  // The surface counts from the window's corner, frame included. With the window at (100, 100) and
  // a client origin at (104, 130), client (10, 10) is screen (114, 140) and is posted as (14, 40).
  Backend().PostMouse(SurfaceOfWindow(Form->Handle), p.x - wr.left, p.y - wr.top);
  Pump();
}

void FrameworkTest::TypeKey(TForm* Form, std::uint32_t Keysym, std::uint32_t Modifiers) {
  const TSurfaceId s = SurfaceOfWindow(Form->Handle);
  const std::pair<std::uint32_t, std::uint32_t> held[] = {
      {MOD_SHIFT_DOWN, 0xffe1}, {MOD_CONTROL_DOWN, 0xffe3}, {MOD_ALT_DOWN, 0xffe9}};
  // Holds the modifiers already down before each event. For Ctrl+Shift, Shift goes down with 0 and
  // Ctrl with Shift set; the key itself then sees both.
  std::uint32_t mods = 0;
  for (auto [bit, sym] : held)
    if (Modifiers & bit) {
      Backend().PostKey(s, sym, true, mods);
      mods |= bit;
    }
  Backend().PostKey(s, Keysym, true, mods);
  Backend().PostKey(s, Keysym, false, mods);
  for (auto [bit, sym] : held)
    if (Modifiers & bit) {
      // Cleared before posting, so a modifier's release no longer reports itself as held.
      mods &= ~bit;
      Backend().PostKey(s, sym, false, mods);
    }
  // Through the application's loop, which offers keys to the controls first.
  App->ProcessPendingMessages();
}

void FrameworkTest::LeftButton(TForm* Form, int X, int Y, bool Down) {
  POINT p = Form->ClientToScreenPoint(POINT{X, Y});
  RECT wr;
  GetWindowRect(Form->Handle, &wr);
  Backend().PostMouse(SurfaceOfWindow(Form->Handle), p.x - wr.left, p.y - wr.top, TPointerButton::Left, Down);
  Pump();
}

void FrameworkTest::ClickAt(TForm* Form, int X, int Y) {
  POINT p = Form->ClientToScreenPoint(POINT{X, Y});
  RECT wr;
  GetWindowRect(Form->Handle, &wr);
  const TSurfaceId s = SurfaceOfWindow(Form->Handle);
  Backend().PostMouse(s, p.x - wr.left, p.y - wr.top, TPointerButton::Left, true);
  Backend().PostMouse(s, p.x - wr.left, p.y - wr.top, TPointerButton::Left, false);
  Pump();
}

std::uint32_t FrameworkTest::Pixel(TForm* Form, int X, int Y) {
  POINT p = Form->ClientToScreenPoint(POINT{X, Y});
  RECT wr;
  GetWindowRect(Form->Handle, &wr);
  cairo_surface_t* s = GetWindowPixels(Form->Handle);
  // Cannot be mistaken for a colour, since real results are masked to 24 bits.
  if (!s) return 0xFFFFFFFF;
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
  auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(p.y - wr.top) * stride);
  return row[p.x - wr.left] & 0xFFFFFF;
}

void FrameworkTest::Define(const std::string& ClassName, const std::string& Text) { Definitions[ClassName] = Text; }
