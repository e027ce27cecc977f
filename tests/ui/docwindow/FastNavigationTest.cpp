// The fast-navigation window: digit buttons in keyboard order, digit keys
// marking an empty slot or emptying a used one, keypad digits ignored, and
// the hints naming the marked page or paragraph.
#include <gtest/gtest.h>

#include <map>

#include "document/history/Dispatcher.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/FastNavigation.h"

namespace {

std::vector<std::int32_t> marked;
std::uint8_t undoNameSeen = 0;

void recordMark(TDoc& Doc, TOperationArgs& Args) {
  marked.push_back(Args.Int(0));
  undoNameSeen = Doc.UndoNameOverride;
}

class FastNavigationTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    marked.clear();
    TFastNavHooks& h = FastNavHooks();
    h.SlotDocument = [this](std::int32_t Slot) { return Slots.count(Slot) ? DocPtr : nullptr; };
    h.SlotFirstMarker = [](std::int32_t) { return nullptr; };
    h.ClearSlot = [this](std::int32_t Slot) { Slots.erase(Slot); };
    h.DropStaleSelections = [this] { ++Drops; };
    h.ActiveDoc = [this] { return DocPtr; };
    SetOperationWorker(okFastNavigation, recordMark);
  }
  void TearDown() override {
    SetOperationWorker(okFastNavigation, nullptr);
    FastNavHooks() = TFastNavHooks{};
    EditingWindowTest::TearDown();
  }
  TFastNavForm* Make() {
    auto* f = new TFastNavForm(nullptr);
    f->Setup();
    f->FillButtonHints();
    return f;
  }
  void Press(TFastNavForm* F, std::uint32_t Key) { F->PerformMessage(WM_KEYDOWN, Key, 0); }

  std::map<std::int32_t, bool> Slots;
  int Drops = 0;
};

}  // namespace

TEST(FastNavigationHints, ButtonsAndHints) {
  // The buttons read 1 ... 9, 0 like the digit row.
  EXPECT_EQ(FastNavButtonSlot(0), 1);
  EXPECT_EQ(FastNavButtonSlot(8), 9);
  EXPECT_EQ(FastNavButtonSlot(9), 0);
  const std::string tail = "\r\rClick to remove this location from fast navigation.";
  EXPECT_EQ(FastNavHint("/home/u/letters/a.rtf", false, true, 3), "a.rtf (page 3)" + tail);
  EXPECT_EQ(FastNavHint("C:\\docs\\b.doc", false, false, 12), "b.doc (paragraph 12)" + tail);
  EXPECT_EQ(FastNavHint("/home/u/a.rtf", true, true, 1), "/home/u/a.rtf (page 1)" + tail);
}

TEST_F(FastNavigationTest, ADigitMarksAnEmptySlotAndEmptiesAUsedOne) {
  OpenText({"One.", "Two."});
  TFastNavForm* f = Make();
  EXPECT_EQ(f->Buttons[9]->Slot, 0);
  EXPECT_EQ(f->Buttons[9]->Tag, 0);
  EXPECT_EQ(f->Buttons[0]->Tag, -1);

  // An empty slot: the place is marked as a fast-navigation step and the window closes.
  Press(f, '1');
  EXPECT_EQ(marked, std::vector<std::int32_t>{1});
  EXPECT_EQ(undoNameSeen, unFastNavigation);
  EXPECT_EQ(DocPtr->UndoNameOverride, NoUndoNameOverride);
  EXPECT_EQ(f->ModalResult, mrCancelResult);
  f->Free();

  // A used slot is emptied and the window stays, its button yellow again.
  Slots[1] = true;
  f = Make();
  EXPECT_TRUE(f->Buttons[0]->InUse);
  EXPECT_FALSE(f->Buttons[0]->ReadHint().empty());
  Press(f, '1');
  EXPECT_EQ(Slots.count(1), 0u);
  EXPECT_FALSE(f->Buttons[0]->InUse);
  EXPECT_TRUE(f->Buttons[0]->ReadHint().empty());
  EXPECT_EQ(f->ModalResult, 0);
  EXPECT_EQ(marked.size(), 1u);
  EXPECT_EQ(Drops, 2);

  // Keypad digits do nothing; Esc closes.
  Press(f, VK_NUMPAD0 + 2);
  EXPECT_EQ(marked.size(), 1u);
  EXPECT_EQ(f->ModalResult, 0);
  Press(f, VK_ESCAPE);
  EXPECT_EQ(f->ModalResult, mrCancelResult);
  f->Free();
}

TEST_F(FastNavigationTest, ClickingAButtonTogglesItsSlot) {
  OpenText({"One."});
  TFastNavForm* f = Make();
  f->ButtonClick(f->Buttons[9]);
  EXPECT_EQ(marked, std::vector<std::int32_t>{0});
  f->Free();
}
