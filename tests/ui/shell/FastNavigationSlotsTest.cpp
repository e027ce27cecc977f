// Places marked for fast navigation: Ctrl+digit jumps to them across
// documents, go to last edit goes back once to where the first jump came
// from, and slots whose document or markers are gone are dropped.
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/SelectionCommands.h"
#include "ui/shell/DocDispatcher.h"

namespace {

std::string writeRtf(const std::filesystem::path& Path, const std::string& Body) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi " << Body << "}";
  return Path.string();
}

void mark(TDoc& Doc, std::int32_t Slot) {
  Doc.UndoNameOverride = unFastNavigation;
  Doc.PerformOperation(okFastNavigation, {&Slot});
  Doc.UndoNameOverride = NoUndoNameOverride;
}

// Ctrl with a digit through the hot-key manager: true when handled (by a
// jump, or else by a command the key is assigned to).
bool ctrlDigit(char Digit) { return HotKeyManager().ExecuteHotKey(MakeHotKey(hkCtrl, static_cast<std::uint32_t>(Digit))); }
// The jump alone: false when the slot is empty.
bool jump(int Slot) { return HotKeyHooks().GoToRememberedSelection(Slot); }

void goToLastEdit(TDoc& Doc) {
  CommandManager().PushTargetDoc(&Doc);
  CommandManager().Execute(CmdGoToLastChange);
  CommandManager().PopTargetDoc();
}

class FastNavigationSlots : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    savedEditFlags = Options.Edit.Flags;
    Options.Edit.Flags &= ~0x100000;  // fast navigation on
  }
  void TearDown() override {
    Options.Edit.Flags = savedEditFlags;
    ShellTest::TearDown();
  }
  // Two documents, a ("first line", "second line") and b ("other text"), b active.
  void OpenTwo() {
    ASSERT_TRUE(Start({"-dss", "-n"}));
    TDocDispatcher& d = *GetDocDispatcher();
    auto dir = testsupport::TempDir("fast-nav");
    ASSERT_TRUE(d.OpenDocument(writeRtf(dir / "a.rtf", "first line\\par second line\\par"), dfDetect, 0));
    ASSERT_TRUE(d.OpenDocument(writeRtf(dir / "b.rtf", "other text\\par"), dfDetect, 0));
    a = d.Get(0);
    b = d.Get(1);
    ASSERT_EQ(GetActiveDoc(), b);
  }
  decltype(Options.Edit.Flags) savedEditFlags{};
  TDoc* a = nullptr;
  TDoc* b = nullptr;
};

}  // namespace

TEST_F(FastNavigationSlots, CtrlDigitJumpsToTheMarkedPlacesAndLastEditGoesBackOnce) {
  OpenTwo();
  TDocDispatcher& d = *GetDocDispatcher();
  // Slot 1: "second" in a.
  a->Selection->SetFragment(1, 0, 1, 6);
  a->Caret = TTextPos{1, 6, 0, 0};
  mark(*a, 1);
  ASSERT_EQ(d.FastNav.Slot(1).Doc, a);
  ASSERT_EQ(d.FastNav.Slot(1).Markers.size(), 1u);
  EXPECT_FALSE(ctrlDigit('3'));  // an empty slot leaves the key to the hot-key table

  d.ActivateDocument(b);
  b->Selection->Clear();
  b->Caret = TTextPos{0, 5, 0, 0};
  a->Selection->Clear();
  a->Caret = TTextPos{0, 0, 0, 0};
  ASSERT_TRUE(ctrlDigit('1'));
  EXPECT_EQ(GetActiveDoc(), a);
  ASSERT_EQ(a->Selection->GetCount(), 1);
  const TFragment& f = *a->Selection->GetItem(0);
  EXPECT_EQ(f.StartPos.Par, 1);
  EXPECT_EQ(f.EndPos.Par, 1);
  EXPECT_EQ(f.EndPos.Offset - f.StartPos.Offset, 6);
  EXPECT_EQ(a->Caret.Par, 1);
  EXPECT_EQ(d.FastNav.ReturnDoc(), b);

  // A second jump keeps the first origin; go to last edit goes back there once.
  ASSERT_TRUE(ctrlDigit('1'));
  EXPECT_EQ(d.FastNav.ReturnDoc(), b);
  goToLastEdit(*a);
  EXPECT_EQ(GetActiveDoc(), b);
  EXPECT_EQ(b->Caret.Par, 0);
  EXPECT_EQ(b->Caret.Offset, 5);
  EXPECT_EQ(d.FastNav.ReturnDoc(), nullptr);

  // Any edit forgets the return point.
  ASSERT_TRUE(ctrlDigit('1'));
  ASSERT_EQ(d.FastNav.ReturnDoc(), b);
  TMemory text;
  text.AppendString("x");
  std::uint16_t flags = 0;
  a->PerformOperation(okInputText, {&text, &flags});
  EXPECT_EQ(d.FastNav.ReturnDoc(), nullptr);
  goToLastEdit(*a);  // now the place of a's last change
  EXPECT_EQ(GetActiveDoc(), a);
}

TEST_F(FastNavigationSlots, SlotsWhoseMarkersOrDocumentAreGoneAreDropped) {
  OpenTwo();
  TDocDispatcher& d = *GetDocDispatcher();
  mark(*a, 2);
  mark(*b, 4);
  ASSERT_NE(d.FastNav.Slot(2).Doc, nullptr);
  // Undone, the marking leaves no marker: the slot is stale.
  a->UndoStep(true);
  EXPECT_FALSE(jump(2));
  EXPECT_EQ(d.FastNav.Slot(2).Doc, nullptr);
  // Marking again replaces what the slot held.
  mark(*a, 4);
  EXPECT_EQ(d.FastNav.Slot(4).Doc, a);
  // Switched off in the options, every slot is dropped.
  Options.Edit.Flags |= 0x100000;
  EXPECT_FALSE(jump(4));
  EXPECT_EQ(d.FastNav.Slot(4).Doc, nullptr);
  Options.Edit.Flags &= ~0x100000;
  // A closed document's slots and return point go with it.
  mark(*a, 5);
  mark(*b, 6);
  d.ActivateDocument(a);
  ASSERT_TRUE(jump(6));
  ASSERT_EQ(d.FastNav.ReturnDoc(), a);
  d.CloseDocument(a, true);
  EXPECT_EQ(d.FastNav.ReturnDoc(), nullptr);
  EXPECT_EQ(d.FastNav.Slot(5).Doc, nullptr);
  EXPECT_EQ(d.FastNav.Slot(6).Doc, b);
  EXPECT_TRUE(jump(6));
}
