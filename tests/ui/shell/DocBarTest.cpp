// The document bar of the started program: its buttons follow the open
// documents, clicks activate and select, dragging reorders or closes, the
// strip along its edge sets the rows, and the side forms lay out down the bar.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/DragDrop.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/passes/Passes.h"

namespace {

class DocBarTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss"}));
    Headless = HeadlessBackend();
    GetMainForm()->SetBounds(0, 0, 1000, 700);
    Run();
  }

  TDoc* Open(const std::string& Name) {
    const auto file = testsupport::TempDir("docbar") / Name;
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi " << Name << "\\par}\n";
    EXPECT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Run();
    return GetActiveDoc();
  }

  void Run() { testsupport::HandleMessagesAndUpdate(); }

  std::vector<std::string> Order() {
    std::vector<std::string> names;
    TDocDispatcher* d = GetDocDispatcher();
    for (std::int32_t i = 0; i < d->Count(); ++i)
      names.push_back(std::filesystem::path(d->Get(i)->FileName).filename().string());
    return names;
  }

  // The point (X, Y) of a control on the main window's surface.
  POINT On(TControl* C, int X, int Y) {
    const POINT screen = C->ClientToScreenPoint(POINT{X, Y});
    RECT frame;
    GetWindowRect(GetMainForm()->Handle, &frame);
    return POINT{screen.x - frame.left, screen.y - frame.top};
  }
  POINT Middle(TControl* C) { return On(C, C->Width / 2, C->Height / 2); }
  // The same on the surface of the top-level window Top.
  POINT OnTop(HWND Top, TControl* C, int X, int Y) {
    const POINT screen = C->ClientToScreenPoint(POINT{X, Y});
    RECT frame;
    GetWindowRect(Top, &frame);
    return POINT{screen.x - frame.left, screen.y - frame.top};
  }

  void Click(POINT P, std::uint32_t Mods = 0) {
    const auto s = SurfaceOfWindow(GetMainForm()->Handle);
    Headless->PostMouse(s, P.x, P.y, TPointerButton::None, false, Mods);
    Headless->PostMouse(s, P.x, P.y, TPointerButton::Left, true, Mods);
    Headless->PostMouse(s, P.x, P.y, TPointerButton::Left, false, Mods);
    Headless->AdvanceClock(1000);
    Run();
  }

  // A drag on the surface of the top-level window Top (the main window unless
  // given), with points relative to that window's frame.
  void Drag(POINT From, POINT To, HWND Top = nullptr) {
    const auto s = SurfaceOfWindow(Top ? Top : GetMainForm()->Handle);
    Headless->PostMouse(s, From.x, From.y, TPointerButton::None, false);
    Headless->PostMouse(s, From.x, From.y, TPointerButton::Left, true);
    // The pressed control holds the mouse from here on.
    Run();
    Headless->PostMouse(s, (From.x + To.x) / 2, (From.y + To.y) / 2, TPointerButton::None, false);
    Headless->PostMouse(s, To.x, To.y, TPointerButton::None, false);
    Headless->PostMouse(s, To.x, To.y, TPointerButton::Left, false);
    Headless->AdvanceClock(1000);
    Run();
  }

  THeadlessBackend* Headless = nullptr;
};

}  // namespace

TEST_F(DocBarTest, TheBarShowsEachOpenDocumentAboveTheStatusBarAndHidesForOne) {
  Open("alpha.rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  EXPECT_FALSE(bar->Visible) << "hidden while only one document is open";

  Open("beta.rtf");
  TDoc* gamma = Open("gamma.rtf");
  ASSERT_TRUE(bar->Visible);
  ASSERT_EQ(bar->Buttons.size(), 3u);
  const std::vector<std::string> names{"alpha", "beta", "gamma"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->Buttons[i]->DocName, names[i]);
    EXPECT_EQ(bar->Buttons[i]->Caption, names[i]);
    EXPECT_TRUE(bar->Buttons[i]->Visible);
    EXPECT_EQ(bar->Buttons[i]->State, bar->Buttons[i]->Doc == gamma ? 1 : 0);
    EXPECT_EQ(bar->Buttons[i]->Hint, bar->Buttons[i]->Doc->FileName);
  }
  // One row docked right above the status bar; the document windows get the rest.
  EXPECT_EQ(bar->Height, 26 + 2 * 2 + 1);
  TStatusBar* status = GetStatusBar();
  ASSERT_TRUE(status && status->Visible);
  EXPECT_EQ(bar->Top + bar->Height, status->Top);
  RECT inner{};
  ::GetClientRect(GetMainForm()->ClientWindow, &inner);
  EXPECT_EQ(GetMainForm()->ComputeClientArea().cy, inner.bottom);

  // File extensions, then a closed document.
  Options.View.Flags |= 0x80;
  Run();
  EXPECT_EQ(bar->Buttons[0]->Caption, "alpha.rtf");
  GetDocDispatcher()->CloseDocument(gamma, true);
  Run();
  ASSERT_EQ(bar->Buttons.size(), 2u);
  EXPECT_EQ(bar->Buttons[1]->Caption, "beta.rtf");
}

TEST_F(DocBarTest, AClickActivatesCtrlTogglesAndShiftSelectsARun) {
  TDoc* a = Open("a.rtf");
  TDoc* b = Open("b.rtf");
  TDoc* c = Open("c.rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  TDocDispatcher* d = GetDocDispatcher();

  Click(Middle(bar->FindButton(a)));
  EXPECT_EQ(GetActiveDoc(), a);
  EXPECT_EQ(bar->FindButton(a)->State, 1);
  EXPECT_EQ(bar->FindButton(c)->State, 0);
  EXPECT_TRUE(d->SelectedDocs.empty());

  // Ctrl adds the active document first; a selection of one is emptied.
  Click(Middle(bar->FindButton(c)), MOD_CONTROL_DOWN);
  EXPECT_EQ(d->SelectedDocs, (std::vector<TDoc*>{a, c}));
  EXPECT_EQ(GetActiveDoc(), c);
  Click(Middle(bar->FindButton(a)), MOD_CONTROL_DOWN);
  EXPECT_TRUE(d->SelectedDocs.empty());

  // Shift: from the active document to the clicked one.
  Click(Middle(bar->FindButton(a)));
  Click(Middle(bar->FindButton(c)), MOD_SHIFT_DOWN);
  EXPECT_EQ(d->SelectedDocs, (std::vector<TDoc*>{a, b, c}));
}

TEST_F(DocBarTest, DraggingAButtonReordersTheDocumentsOrFarAwayClosesOne) {
  Open("a.rtf");
  Open("b.rtf");
  TDoc* c = Open("c.rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  TDocBarButton* a = bar->Buttons[0];
  TDocBarButton* b = bar->Buttons[1];
  ASSERT_GT(a->Width, 20);

  // Onto its own place or the one just after it: nothing moves.
  Drag(On(a, 5, 10), On(b, 5, 10));
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
  // After the last button: the first document goes last, and so does its button.
  Drag(On(a, 5, 10), On(bar->Buttons[2], bar->Buttons[2]->Width - 5, 10));
  EXPECT_EQ(Order(), (std::vector<std::string>{"b.rtf", "c.rtf", "a.rtf"}));
  EXPECT_EQ(bar->Buttons[2], a);
  EXPECT_LT(b->Left, a->Left);
  // Sorted buttons never reorder (and sorting puts them by name).
  Options.View.Flags |= 0x400;
  Run();
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
  Drag(On(bar->Buttons[0], 5, 10), On(bar->Buttons[2], bar->Buttons[2]->Width - 5, 10));
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
  Options.View.Flags &= ~0x400;
  Run();

  // Released far above the bar: the document closes (unchanged, so without a question).
  const std::size_t messages = Host.Shown.size();
  TDocBarButton* last = bar->FindButton(c);
  Drag(Middle(last), On(last, last->Width / 2, -200));
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf"}));
  EXPECT_EQ(Host.Shown.size(), messages);
}

TEST_F(DocBarTest, TheStripAlongTheEdgeSetsOneToFiveRows) {
  for (const char* n : {"a.rtf", "b.rtf", "c.rtf"}) Open(n);
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  Options.View.DocBarRows = 1;
  const int bottom = bar->Top + bar->Height;
  // The strip is the bar's top edge (it sits at the bottom).
  Drag(On(bar, 200, 0), On(bar, 200, -400));
  EXPECT_EQ(Options.View.DocBarRows, 5);
  EXPECT_EQ(bar->Height, 5 * 26 + 5);
  EXPECT_EQ(bar->Top + bar->Height, bottom) << "the bottom edge stays";
  // Three documents fit in one row: the lowest.
  EXPECT_EQ(bar->EmptyRows, 4);
  EXPECT_EQ(bar->Buttons[0]->Top, 4 * 26 + 3);
  Drag(On(bar, 200, 0), On(bar, 200, bar->Height + 100));
  EXPECT_EQ(Options.View.DocBarRows, 1);
  EXPECT_EQ(bar->Height, 26 + 5);
}

TEST_F(DocBarTest, SideBarsTurnTheirButtonsOrListThem) {
  for (const char* n : {"a.rtf", "b.rtf", "c.rtf"}) Open(n);
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  Options.View.DocBarAlign = 3;
  Options.View.DocBarRows = 2;
  Run();
  EXPECT_EQ(bar->Align, alLeft);
  EXPECT_EQ(bar->Width, 2 * 26 + 5);
  TDocBarButton* first = bar->Buttons[0];
  EXPECT_EQ(first->Width, 26);
  EXPECT_GT(first->Height, 26) << "turned: long down the bar";
  RECT inner{};
  ::GetClientRect(GetMainForm()->ClientWindow, &inner);
  EXPECT_EQ(GetMainForm()->ComputeClientArea().cx, inner.right) << "the documents get the width beside the bar";

  Options.View.Flags |= 0x800;
  Options.View.DocBarWidth = 150;
  Run();
  EXPECT_EQ(bar->Width, 150);
  first = bar->Buttons[0];
  EXPECT_EQ(first->Height, 26);
  EXPECT_EQ(first->Width, 150 - 4);
  EXPECT_EQ(bar->Buttons[1]->Top, first->Top + 26);
}

TEST_F(DocBarTest, AnItemHeldOverAButtonActivatesItsDocumentAndATextDropOnlyExplains) {
  TDoc* a = Open("a.rtf");
  Open("b.rtf");
  TDoc* c = Open("c.rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  Options.Edit.Flags |= 0x1;
  const auto s = SurfaceOfWindow(GetMainForm()->Handle);
  const POINT p = Middle(bar->FindButton(a));
  Headless->PostForeignDrag(s, p.x, p.y, {{"text/plain", "words"}}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Run();
  EXPECT_EQ(Headless->LastDragStatus, DROPEFFECT_MOVE);
  EXPECT_EQ(GetActiveDoc(), c) << "not before a second";
  Headless->AdvanceClock(1100);
  Run();
  EXPECT_EQ(GetActiveDoc(), a);

  // Dropped there, the text goes nowhere; a message explains, once.
  const std::size_t messages = Host.Shown.size();
  Headless->PostForeignDrop(s, p.x, p.y);
  Run();
  Run();
  EXPECT_EQ(Headless->LastDropEffect, DROPEFFECT_NONE);
  EXPECT_EQ(Host.Shown.size(), messages) << "not inside the drop";
  MainWindowIdle(*GetMainForm());
  MainWindowIdle(*GetMainForm());
  ASSERT_EQ(Host.Shown.size(), messages + 1);
  EXPECT_NE(Host.Shown.back().find("Sorry, but you cannot drop an item onto a document button."), std::string::npos);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
}

TEST_F(DocBarTest, EmbeddedTheToolbarHoldsWhatItsRowsTakeAndThePopupTheRest) {
  Options.View.DocBarAlign = 0;
  TToolbarSettings& layout = CurrentToolbarSettings();
  const std::uint8_t rows = layout.CommandRows;
  layout.CommandRows = 1;
  ApplyToolbarLayout();
  std::vector<TDoc*> docs;
  for (const char* name : {"a.rtf", "b.rtf", "c.rtf"}) docs.push_back(Open(name));
  TDocBar* bar = GetDocBar();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(bar && band);
  TCommandBar* toolbar = band->Toolbars[DocumentBarToolbar];
  ASSERT_TRUE(toolbar->Visible) << "the band shows the document bar's toolbar";
  ASSERT_TRUE(bar->Visible);
  EXPECT_EQ(bar->Parent, toolbar);
  EXPECT_TRUE(bar->Handle && IsWindowVisible(bar->Handle)) << "on the screen with its toolbar";
  EXPECT_EQ(bar->Left, 3);
  EXPECT_EQ(bar->Width, toolbar->Width - 6);
  // One row of 120-pixel columns: two documents on the toolbar, one in its pop-up.
  const std::int32_t perRow = std::max(1, bar->Width / 120);
  ASSERT_EQ(perRow, 2);
  ASSERT_EQ(bar->Buttons.size(), 2u);
  ASSERT_NE(bar->Partner, nullptr);
  ASSERT_EQ(bar->Partner->Buttons.size(), 1u);
  EXPECT_EQ(bar->Partner->Buttons[0]->Doc, docs[2]);
  EXPECT_EQ(bar->Partner->Parent, toolbar->OverflowForm->Bar);
  EXPECT_EQ(bar->FindButton(docs[2]), bar->Partner->Buttons[0]);
  EXPECT_EQ(bar->Partner->Buttons[0]->State, 1) << "the active document's button is down";
  EXPECT_GT(toolbar->OverflowForm->Bar->Height, 0);
  EXPECT_TRUE(bar->Partner->MoreButton == nullptr || !bar->Partner->MoreButton->Visible);
  // The buttons lie on the toolbar's row, as wide as a column.
  const TDocBarButton* first = bar->Buttons[0];
  EXPECT_EQ(first->Height, ToolbarMetrics().Button);
  EXPECT_EQ(bar->Buttons[1]->Left, first->Left + first->Width);

  // A click on a button in the pop-up activates its document.
  GetDocDispatcher()->ActivateDocument(docs[0]);
  Run();
  EXPECT_EQ(bar->Buttons[0]->State, 1);
  EXPECT_EQ(bar->Partner->Buttons[0]->State, 0);

  // Closing one leaves room for all on the toolbar; the pop-up empties.
  GetDocDispatcher()->CloseDocument(docs[2], true);
  Run();
  EXPECT_EQ(bar->Buttons.size(), 2u);
  EXPECT_TRUE(bar->Partner->Buttons.empty());
  EXPECT_EQ(toolbar->OverflowForm->Bar->Height, 0);

  // Docked again, the bar leaves the toolbar.
  Options.View.DocBarAlign = 2;
  Run();
  EXPECT_EQ(bar->Parent, GetMainForm());
  EXPECT_EQ(bar->Buttons.size(), 2u);
  EXPECT_FALSE(bar->Partner->Visible);
  layout.CommandRows = rows;
  ApplyToolbarLayout();
}

TEST_F(DocBarTest, EmbeddedDraggingBetweenTheToolbarAndItsPopupReordersTheDocuments) {
  Options.View.DocBarAlign = 0;
  TToolbarSettings& layout = CurrentToolbarSettings();
  const std::uint8_t rows = layout.CommandRows;
  layout.CommandRows = 1;
  ApplyToolbarLayout();
  TDoc* a = Open("a.rtf");
  Open("b.rtf");
  Open("c.rtf");
  TDocBar* bar = GetDocBar();
  TCommandBar* toolbar = GetCommandBarBand()->Toolbars[DocumentBarToolbar];
  ASSERT_TRUE(bar && bar->Visible && bar->Partner);
  ASSERT_EQ(bar->Buttons.size(), 2u);
  auto openPopup = [&] {
    if (!toolbar->OverflowOpen) toolbar->OpenOverflow();
    Run();
    ASSERT_TRUE(toolbar->OverflowOpen);
    ASSERT_TRUE(bar->Partner->Handle && IsWindowVisible(bar->Partner->Handle));
  };

  // From the toolbar onto the right half of the pop-up's button: "a" goes last
  // and, the pair sharing the documents anew, into the pop-up.
  openPopup();
  TDocBarButton* inPopup = bar->Partner->Buttons[0];
  Drag(On(bar->FindButton(a), 5, 10), On(inPopup, inPopup->Width - 5, inPopup->Height / 2));
  EXPECT_EQ(Order(), (std::vector<std::string>{"b.rtf", "c.rtf", "a.rtf"}));
  ASSERT_EQ(bar->Partner->Buttons.size(), 1u);
  EXPECT_EQ(bar->Partner->Buttons[0]->Doc, a);
  // A rebuild holds the bars' painting only while it runs: both paint again afterwards.
  bar->Rebuild();
  RECT due{};
  EXPECT_TRUE(GetUpdateRect(bar->Handle, &due, FALSE)) << "the rebuilt bar is repainted";
  Run();
  for (TDocBar* each : {bar, bar->Partner}) {
    InvalidateRect(each->Handle, nullptr, TRUE);
    Run();
    EXPECT_FALSE(GetUpdateRect(each->Handle, &due, FALSE)) << "painting is not left frozen";
  }

  // From the pop-up back onto the left half of the toolbar's first button.
  openPopup();
  TDocBarButton* first = bar->Buttons[0];
  HWND popup = GetAncestor(bar->Partner->Handle, GA_ROOT);
  Drag(OnTop(popup, bar->Partner->Buttons[0], 5, 10), OnTop(popup, first, 5, first->Height / 2), popup);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
  ASSERT_EQ(bar->Buttons.size(), 2u);
  EXPECT_EQ(bar->Buttons[0]->Doc, a);
  EXPECT_EQ(bar->Partner->Buttons[0]->Doc->FileName, GetDocDispatcher()->Get(2)->FileName);

  // Held inside the pop-up on the button's own place: nothing moves.
  openPopup();
  TDocBarButton* last = bar->Partner->Buttons[0];
  popup = GetAncestor(bar->Partner->Handle, GA_ROOT);
  Drag(OnTop(popup, last, 5, 10), OnTop(popup, last, 12, 10), popup);
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "b.rtf", "c.rtf"}));
  toolbar->CloseOverflow();
  layout.CommandRows = rows;
  ApplyToolbarLayout();
}

TEST_F(DocBarTest, EmbeddedAFullPopupEndsWithMoreWhichListsEveryDocument) {
  Options.View.DocBarAlign = 0;
  TToolbarSettings& layout = CurrentToolbarSettings();
  const std::uint8_t rows = layout.CommandRows;
  layout.CommandRows = 1;
  ApplyToolbarLayout();
  // Two on the toolbar, up to 2 x 15 in the pop-up: 33 leave one out.
  for (int i = 0; i < 33; ++i) Open("d" + std::to_string(100 + i) + ".rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible && bar->Partner);
  const std::int32_t inPopup = std::min<std::int32_t>(31, 2 * std::min(15, (GetSystemMetrics(SM_CYSCREEN) / 2) /
                                                                             (ToolbarMetrics().Button + ToolbarMetrics().Spacing)));
  EXPECT_EQ(static_cast<std::int32_t>(bar->Partner->Buttons.size()), inPopup);
  ASSERT_NE(bar->Partner->MoreButton, nullptr);
  EXPECT_TRUE(bar->Partner->MoreButton->Visible);
  EXPECT_EQ(bar->Partner->MoreButton->Caption, "More...");
  EXPECT_GE(bar->Partner->MoreButton->Top, bar->Partner->Buttons.back()->Top + bar->Partner->Buttons.back()->Height);
  layout.CommandRows = rows;
  ApplyToolbarLayout();
}

TEST_F(DocBarTest, TheCloseButtonOfAHoveredButtonClosesItsDocument) {
  Open("a.rtf");
  TDoc* b = Open("b.rtf");
  TDoc* c = Open("c.rtf");
  TDocBar* bar = GetDocBar();
  ASSERT_TRUE(bar && bar->Visible);
  const auto s = SurfaceOfWindow(GetMainForm()->Handle);
  TDocBarButton* button = bar->FindButton(b);
  const POINT over = Middle(button);
  Headless->PostMouse(s, over.x, over.y);
  Run();
  // What the application's idle step tells the control the mouse entered.
  button->PerformMessage(cmMouseEnter, 0, 0);
  ASSERT_EQ(bar->HoveredButton, button);
  ASSERT_TRUE(bar->CloseButton->Visible);
  // At the button's right end, 2 pixels in.
  EXPECT_EQ(bar->CloseButton->Left + bar->CloseButton->Width, button->Left + button->Width - 2);
  EXPECT_EQ(bar->CloseButton->Top, button->Top + 2);
  EXPECT_EQ(GetActiveDoc(), c);
  Click(Middle(bar->CloseButton));
  EXPECT_EQ(Order(), (std::vector<std::string>{"a.rtf", "c.rtf"}));
  EXPECT_EQ(bar->Buttons.size(), 2u);
  EXPECT_FALSE(bar->CloseButton->Visible);
  // Leaving the bar hides the close button again.
  Headless->PostMouse(s, over.x, over.y);
  Run();
  Headless->PostMouse(s, over.x, over.y - 200);
  Run();
  GetMainForm()->ApplicationIdle();
  EXPECT_EQ(bar->HoveredButton, nullptr);
  EXPECT_FALSE(bar->CloseButton->Visible);
}
