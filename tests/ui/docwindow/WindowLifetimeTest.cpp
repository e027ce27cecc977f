// Document windows closed and opened again and again while the mouse drags a
// selection, the rulers show a guide line and the page hint is up: each
// window goes with everything it made, and the windows that stay keep their
// documents whole. The sanitizer build sees any touch of a freed window.
#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/settings/OptionsHolder.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/Ruler.h"
#include "ui/framework/controls/HintWindow.h"

namespace {

class WindowLifetimeTest : public EditingWindowTest {
 protected:
  void SetUp() override {
    EditingWindowTest::SetUp();
    Saved = {Options.View.Ruler, Options.View.VerRuler};
    Options.View.Ruler = Options.View.VerRuler = 1;
    auto& hooks = DocFormHooks();
    hooks.OpenDocuments = [this] { return Docs; };
    // A window closed by the user: its document goes, then the window, by a posted release.
    hooks.CloseDocument = [this](TDoc* D, bool) { Close(D, false); };
  }

  void TearDown() override {
    ReleaseButton();
    while (!Docs.empty()) Close(Docs.back(), true);
    Run();
    Options.View.Ruler = Saved[0];
    Options.View.VerRuler = Saved[1];
    EditingWindowTest::TearDown();
  }

  // A document of two pages in a focused window, the one the input goes to.
  TDoc* OpenDoc() {
    static int n = 0;
    const std::string name = "Document " + std::to_string(++n);
    DocPtr = nullptr;  // the open documents are this test's own (Docs), not the fixture's
    OpenText({name + " first line", "More text on the first page", "\\page Second page"});
    PaginateIfNeeded(*DocPtr);
    Docs.push_back(DocPtr);
    Active = DocPtr;
    return DocPtr;
  }

  // As the program closes a document: the document goes first, then its
  // window, at once or by a posted release.
  void Close(TDoc* D, bool Now) {
    Docs.erase(std::remove(Docs.begin(), Docs.end(), D), Docs.end());
    if (DocPtr == D) DocPtr = nullptr;
    if (Active == D) Active = nullptr;
    TDocForm* f = D->Form;
    delete D;
    if (!f) return;
    f->Doc = nullptr;
    if (Now) f->Free();
    else f->PostRelease();
  }

  // Makes D the window the input goes to.
  void Focus(TDoc* D) {
    DocPtr = D;
    Active = D;
    D->Form->ActivateWindow();
    D->Form->SetFocus();
    Run();
  }

  // A press in the first paragraph and a move into the second (or below the
  // view, where the auto-scroll runs), without the release.
  void StartSelectionDrag(bool PastTheView) {
    TDocForm* f = DocPtr->Form;
    Mouse(PointOf(0, 2), TPointerButton::Left, true);
    Held = true;
    POINT to = PointOf(1, 3);
    if (PastTheView) to.y = f->ViewRect.bottom + 20;
    Mouse(to, TPointerButton::None, false);
  }

  // The release of a press left held, wherever the pointer is.
  void ReleaseButton() {
    if (!Held) return;
    Held = false;
    Headless->PostMouse(Surface(), 5, 5, TPointerButton::Left, false, 0);
    Run();
  }

  std::vector<TDoc*> Docs;
  std::array<std::uint8_t, 2> Saved{};
  bool Held = false;
};

TEST_F(WindowLifetimeTest, AWindowClosedInTheMiddleOfADragGoesWithAllItMade) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TDoc* d = OpenDoc();
    TDocForm* f = d->Form;
    ASSERT_TRUE(f->Ruler && f->Ruler->Visible);
    ASSERT_TRUE(f->VerRuler && f->VerRuler->Visible);
    StartSelectionDrag(round % 4 == 1);
    ASSERT_TRUE(f->State & dwsMouseSelect);
    // The hint of a dragged thumb, and a ruler's guide line across the view.
    f->ShowPageHint();
    ASSERT_NE(f->PageHint, nullptr);
    const HWND hint = f->PageHint->Handle;
    ASSERT_TRUE(hint && IsWindow(hint));
    TRuler* ruler = round % 3 ? f->Ruler : f->VerRuler;
    ruler->ShowDragLine(40);
    ASSERT_TRUE(ruler->GuideLineShown());
    // Closed as the user closes it (the release posted) or freed at once.
    if (round % 2) {
      SendMessageA(f->Handle, WM_CLOSE, 0, 0);
      EXPECT_TRUE(Docs.empty()) << "the close went to the document";
    } else {
      Close(d, true);
    }
    Run();
    ReleaseButton();
    EXPECT_FALSE(IsWindow(hint)) << "the page hint went with its window";
    ASSERT_EQ(App->Forms.size(), 1u) << "only the frame is left";
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(WindowLifetimeTest, ClosingAndReopeningWindowsWhileEditingKeepsTheOthersWhole) {
  // Random scripts of a few windows: typing, drags, hints and closes in any
  // order. After every step each open window still shows its own document,
  // whose text is what was typed into it.
  enum TStep { sOpen, sClose, sType, sDrag, sRelease, sPageHint, sGuideLine, sStepCount };
  for (unsigned seed : {7u, 19u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<std::pair<TDoc*, std::string>> shadow;  // each document and its first paragraph
    auto shadowOf = [&shadow](TDoc* D) -> std::string& {
      return std::find_if(shadow.begin(), shadow.end(), [D](const auto& e) { return e.first == D; })->second;
    };
    for (int step = 0; step < 50; ++step) {
      auto what = static_cast<TStep>(pick(sStepCount));
      if (Docs.empty() || (what == sOpen && Docs.size() < 3)) what = sOpen;
      else if (what == sOpen) what = sClose;
      SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(what));
      TDoc* d = what == sOpen ? nullptr : Docs[pick(Docs.size())];
      switch (what) {
        case sOpen:
          ReleaseButton();
          d = OpenDoc();
          shadow.emplace_back(d, Text(0));
          break;
        case sClose:
          std::erase_if(shadow, [d](const auto& e) { return e.first == d; });
          if (pick(2)) {
            SendMessageA(d->Form->Handle, WM_CLOSE, 0, 0);
          } else {
            Close(d, true);
          }
          Run();
          break;
        case sType: {
          ReleaseButton();
          Focus(d);
          std::string& text = shadowOf(d);
          // To the end of the first line, which drops what a drag selected.
          Key(XKB_KEY_Home, MOD_CONTROL_DOWN);
          Key(XKB_KEY_End);
          ASSERT_EQ(Sel(), "");
          ASSERT_EQ(Pos(), "0:" + std::to_string(text.size()));
          const char letter = static_cast<char>('a' + pick(26));
          Key(XKB_KEY_a + (letter - 'a'));
          text += letter;
          break;
        }
        case sDrag:
          ReleaseButton();
          Focus(d);
          StartSelectionDrag(pick(2) == 0);
          break;
        case sRelease: ReleaseButton(); break;
        case sPageHint:
          if (pick(2)) d->Form->ShowPageHint();
          else d->Form->HidePageHint();
          break;
        case sGuideLine: (pick(2) ? d->Form->Ruler : d->Form->VerRuler)->ShowDragLine(20 + static_cast<int>(pick(40))); break;
        case sStepCount: break;
      }
      ASSERT_EQ(App->Forms.size(), Docs.size() + 1) << "a window for each document and the frame";
      for (TDoc* open : Docs) {
        ASSERT_NE(open->Form, nullptr);
        EXPECT_EQ(open->Form->Doc, open);
        DocPtr = open;
        EXPECT_EQ(Text(0), shadowOf(open));
      }
    }
    ReleaseButton();
    while (!Docs.empty()) Close(Docs.back(), pick(2) != 0);
    Run();
    EXPECT_EQ(App->Forms.size(), 1u);
  }
}

}  // namespace
