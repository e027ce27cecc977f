// The style list editor behind command 9300 and the New/Edit Style dialog on
// the headless back end: OK and Apply, a new style as one undo step, the
// name and hot-key checks, a command's key taken and given back on Cancel,
// and the Styles page's runners.
#include <memory>

#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "operations/StyleOperations.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParagraphCommands.h"
#include "ui/dialogs/styles/EditStyleFrm.h"
#include "ui/dialogs/styles/EditStyleListFrm.h"
#include "ui/dialogs/styles/StyleDialogs.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/HotKeyEdit.h"

using namespace dlgtest;

namespace {

// Plays the user in the style list editor and in the dialog for a single style. The editor works
// on a copy of the document's styles, which reaches the document only through OK or Apply. New and
// Edit open a second modal form inside the first, so those tests create an inner driver within the
// outer callback. Other tests call ShowEditStyleDialog directly on a copied style, or the delete
// runner without a form. Hot keys live in the shared HotKeyManager rather than in the document, so
// the fixture saves and restores them.
constexpr THotKeyCode CtrlB = MakeHotKey(hkCtrl, 'B');
constexpr THotKeyCode CtrlAlt7 = MakeHotKey(hkCtrl | hkAlt, '7');
constexpr TCommandId StyleCommand = 9300, BoldId = 12120;

// The tests rely on these indexes: 0 Normal, 1 Heading 1, 2 Sub, 3 Other. Sub is based on Heading
// 1, the other two on Normal. Paragraph 0 has style 2 and paragraph 1 names none.
const char* const Sheet =
    "{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}{\\s2\\sbasedon1\\b Sub;}{\\s3\\sbasedon0 Other;}}"
    "\\pard\\s2 a\\par\\pard b";

class StyleDialogs : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    RegisterStyleWorkers();
    PlugParagraphCommands(Commands());
    InstallStyleDialogs();
    // Taken before a test can reassign a key, so that TearDown can put the same set back.
    savedOverrides = HotKeyManager().GetOverrides();
    HotKeyDialogHooks().HotKeysChanged = [this] { ++keysChanged; };
    Open(Sheet);
  }
  void TearDown() override {
    Commands().Unplug(9000, 11999);
    HotKeyManager().SetOverrides(savedOverrides);
    // The hook set above captures this fixture, so it must be gone before the fixture is
    // destroyed.
    HotKeyDialogHooks() = THotKeyDialogHooks{};
    TDialogTest::TearDown();
  }
  std::int32_t styleOf(std::int32_t Par) const { return doc->GetPar(Par)->ParFormat().StyleIndex; }

  std::string savedOverrides;
  int keysChanged = 0;
};

TEditStyleListForm& editor(TForm& F) { return dynamic_cast<TEditStyleListForm&>(F); }
TEditStyleForm& styleForm(TForm& F) { return dynamic_cast<TEditStyleForm&>(F); }

// Clicks OK and answers the form's modal result afterwards (0: it stays open).
std::int32_t clickOk(TStdDlgForm& Form) {
  // Cleared first, because a result left by an earlier click would make a refused OK look
  // accepted.
  Form.ModalResult = 0;
  Form.Buttons->ButtonsByKind[dbOK]->Click();
  return Form.ModalResult;
}

}  // namespace

TEST_F(StyleDialogs, OkOnAnUnchangedListChangesNothingAndApplyAppliesTheStyle) {
  ASSERT_TRUE(Enabled(StyleCommand));
  {
    TModalDriver driver([](TForm& F) {
      auto& form = editor(F);
      // The tree shows the bases: Sub under Heading 1 under Normal.
      const TTreeNodeEx* sub = form.Tree->Root->FindByData(2);
      ASSERT_TRUE(sub && sub->ParentNode && sub->ParentNode->Data == 1);
      ClickRow(F, dbOK);
    });
    Run(StyleCommand);
  }
  // OK on an untouched list must not leave an empty undo step behind.
  EXPECT_FALSE(doc->CanUndo());
  const std::string before = Dump();
  {
    TModalDriver driver([](TForm& F) {
      auto& form = editor(F);
      // Nodes are addressed by style index. Assigning the selection is followed by a direct call
      // of OnSelect, so that the form takes note of it.
      form.Tree->Selected = 3;  // "Other"
      form.Tree->OnSelect(form.Tree);
      ClickRow(F, dbApply);
    });
    Run(StyleCommand);
  }
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(host.Shown.empty()) << host.Shown.front();
  EXPECT_TRUE(doc->CanUndo());
  EXPECT_EQ(styleOf(0), 3);
  EXPECT_EQ(doc->Styles->Count(), 4);
  // A single step has to restore the whole dump, which had paragraph 0 in style 2.
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), before);
}

TEST_F(StyleDialogs, ANewStyleComesWithItsNameAsOneUndoStep) {
  const std::string before = Dump();
  TModalDriver driver([this](TForm& F) {
    auto& form = editor(F);
    // The inner driver must exist before the click on New, since that click returns only after the
    // second form has closed. It is reset right after, so it cannot answer a later form.
    auto inner = std::make_shared<TModalDriver>([](TForm& G) {
      auto& dialog = styleForm(G);
      EXPECT_EQ(dialog.GetText(), "New Style");
      EXPECT_EQ(dialog.StyleNameEdt->GetText(), "Style 1");
      dialog.StyleNameEdt->SetText("Quote");
      ClickRow(G, dbOK);
    });
    form.FindComponentAs<TButton>("NewBtn")->Click();
    inner.reset();
    // The four styles of the sheet take 0 to 3, so the new one gets index 4.
    EXPECT_EQ(form.Tree->Selected, 4);
    EXPECT_EQ(doc->Styles->Count(), 4);  // only the copy has it so far
    ClickRow(F, dbOK);
  });
  Run(StyleCommand);
  ASSERT_EQ(doc->Styles->Count(), 5);
  EXPECT_EQ(doc->Styles->GetStyle(4)->Name, "Quote");
  EXPECT_EQ(doc->Styles->GetStyle(4)->BasedOn, 0);
  // Adding and naming the style must count as one step, so a single undo brings back both the text
  // and the four styles.
  doc->UndoStep(true);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(doc->Styles->Count(), 4);
}

TEST_F(StyleDialogs, DroppingAStyleOnAnotherChangesItsBase) {
  TModalDriver driver([](TForm& F) {
    auto& form = editor(F);
    // The arguments are source and target. Basing Heading 1 on Sub would close a loop, as Sub is
    // already based on Heading 1.
    EXPECT_FALSE(form.CanDrop(1, 2));  // onto its own child
    // Refused for another reason: Heading 1 is the base of Sub already, so nothing would change.
    EXPECT_FALSE(form.CanDrop(2, 1));  // onto its base
    EXPECT_TRUE(form.Drop(2, 3));
    const TTreeNodeEx* sub = form.Tree->Root->FindByData(2);
    ASSERT_TRUE(sub && sub->ParentNode);
    EXPECT_EQ(sub->ParentNode->Data, 3);
    ClickRow(F, dbOK);
  });
  const std::string after = RunUndoable(StyleCommand);
  EXPECT_EQ(doc->Styles->GetStyle(2)->BasedOn, 3);
}

TEST_F(StyleDialogs, TheNameIsChecked) {
  struct TCase {
    std::string Name;
    std::string Message;  // "" accepted
  };
  // All cases run in one dialog. A refused name leaves it open for the next one, so the accepted
  // name has to come last. The lengths 256 and 255 lie on either side of the limit, and "other"
  // against "Other" shows that case does not count.
  const TCase cases[] = {
      {"", "Style name cannot be blank."},
      {std::string(256, 'n'), "Style name cannot be longer than 255 characters."},
      {"other", "Style \"Other\" is already present in the style list."},
      {std::string(255, 'n'), ""},
  };
  // The dialog edits this copy of Sub, so the document's own style stays as it is.
  TStyle edited(doc->Styles, *doc->Styles->GetStyle(2));
  TModalDriver driver([&](TForm& F) {
    auto& form = styleForm(F);
    for (const TCase& c : cases) {
      // Emptied for each case, so that the first message belongs to the name just tried.
      host.Shown.clear();
      form.StyleNameEdt->SetText(c.Name);
      const std::int32_t result = clickOk(form);
      EXPECT_EQ(result == 0, !c.Message.empty()) << c.Name.size();
      EXPECT_EQ(host.Shown.empty() ? "" : host.Shown[0], c.Message) << c.Name.size();
      // The form has accepted the name and is closing, so the loop must not touch it again.
      if (result != 0) return;
    }
  });
  EXPECT_TRUE(ShowEditStyleDialog(edited, *doc->Styles, 2, 0));
  EXPECT_EQ(edited.Name, std::string(255, 'n'));
}

TEST_F(StyleDialogs, ABuiltInNameIsFixedUnlessRenamingIsAllowed) {
  // The same built-in style, Heading 1, is opened twice; only the flag decides whether its name
  // can be edited.
  for (std::int32_t flags : {0, esfRename}) {
    TStyle edited(doc->Styles, *doc->Styles->GetStyle(1));
    TModalDriver driver([&](TForm& F) {
      auto& form = styleForm(F);
      EXPECT_EQ(form.StyleNameEdt->ReadEnabled(), flags == esfRename);
      EXPECT_EQ(form.GetText(), "Edit Style");
      ClickRow(F, dbCancel);
    });
    EXPECT_FALSE(ShowEditStyleDialog(edited, *doc->Styles, 1, flags));
  }
}

TEST_F(StyleDialogs, ADerivedStyleCannotBecomeTheBase) {
  TStyle edited(doc->Styles, *doc->Styles->GetStyle(1));
  TModalDriver driver([&](TForm& F) {
    auto& form = styleForm(F);
    // The entry is searched by its text, because its place in the box need not be its style index.
    // The check after the loop keeps -1 from being selected.
    std::int32_t subItem = -1;
    for (std::int32_t i = 0; i < form.BasedOnCmbBx->Items->GetCount(); ++i)
      if (form.BasedOnCmbBx->Items->Get(i) == "Sub") subItem = i;
    ASSERT_GE(subItem, 0);
    form.BasedOnCmbBx->SetItemIndex(subItem);
    // The change handler itself refuses the choice: it shows the message and puts the box back to
    // Normal. The OK that follows therefore finds a valid base.
    form.BasedOnCmbBxChange(nullptr);
    EXPECT_EQ(form.BasedOnCmbBx->Items->Get(form.BasedOnCmbBx->GetItemIndex()), "Normal");
    ClickRow(F, dbOK);
  });
  EXPECT_TRUE(ShowEditStyleDialog(edited, *doc->Styles, 1, 0));
  EXPECT_EQ(edited.BasedOn, 0);
  // Exactly one message, so OK did not complain a second time.
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0],
            "Style \"Sub\" is derived from style \"Heading 1\" and cannot be specified as base style for style "
            "\"Heading 1\".");
}

TEST_F(StyleDialogs, HotKeysOfOtherStylesAreRefusedAndACommandsKeyIsOffered) {
  doc->Styles->GetStyle(3)->HotKey = static_cast<std::int32_t>(CtrlAlt7);
  // The test needs Ctrl+B to belong to the command at the start, otherwise the later checks would
  // prove nothing.
  ASSERT_EQ(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
  TStyle edited(doc->Styles, *doc->Styles->GetStyle(2));
  TModalDriver driver([&](TForm& F) {
    auto& form = styleForm(F);
    form.HotKey->SetHotKey(CtrlAlt7);
    // A key held by another style is refused outright, whatever the answer would be. A key held by
    // a command leads to a question instead.
    EXPECT_EQ(clickOk(form), 0);
    EXPECT_EQ(host.Shown.back().find("The \"Ctrl+Alt+7\" hot key is already assigned to style \"Other\""), 0u)
        << host.Shown.back();
    EXPECT_EQ(form.HotKey->HotKey, 0u);  // back to the key it had
    // No keeps the dialog open and leaves the key with the command.
    host.Answer = mrNo;
    form.HotKey->SetHotKey(CtrlB);
    EXPECT_EQ(clickOk(form), 0);
    EXPECT_NE(host.Shown.back().find("Would you like to reassign this hot key to style \"Sub\"?"), std::string::npos);
    EXPECT_EQ(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
    // Yes takes the key from the command and lets the dialog close.
    host.Answer = mrYes;
    form.HotKey->SetHotKey(CtrlB);
    EXPECT_NE(clickOk(form), 0);
  });
  EXPECT_TRUE(ShowEditStyleDialog(edited, *doc->Styles, 2, 0));
  EXPECT_EQ(edited.HotKey, static_cast<std::int32_t>(CtrlB));
  EXPECT_NE(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
  // The displayed key text has to follow the reassignment too, not just the lookup table.
  EXPECT_EQ(CommandTexts().GetHotKeyText(BoldId).find("Ctrl+B"), std::string::npos);
  EXPECT_GT(keysChanged, 0);
}

TEST_F(StyleDialogs, CancellingTheEditorGivesATakenKeyBack) {
  // Set before the editor opens, because the inner OK asks about Ctrl+B.
  host.Answer = mrYes;
  TModalDriver driver([&](TForm& F) {
    auto& form = editor(F);
    form.Tree->Selected = 3;
    form.Tree->OnSelect(form.Tree);
    auto inner = std::make_shared<TModalDriver>([](TForm& G) {
      auto& dialog = styleForm(G);
      dialog.HotKey->SetHotKey(CtrlB);
      ClickRow(G, dbOK);
    });
    form.EditBtn->Click();
    inner.reset();
    // The key changes hands as soon as the inner dialog closes, before the editor itself is
    // confirmed. That is why Cancel has something to give back.
    EXPECT_NE(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
    ClickRow(F, dbCancel);
  });
  Run(StyleCommand);
  EXPECT_EQ(HotKeyManager().CommandOfHotKey(CtrlB), BoldId);
  EXPECT_NE(CommandTexts().GetHotKeyText(BoldId).find("Ctrl+B"), std::string::npos);
  EXPECT_FALSE(doc->CanUndo());
}

TEST_F(StyleDialogs, OkReportsCaseOnlyDuplicatesAndOpensTheLaterStyle) {
  // Set directly in the document, because the style dialog would refuse a name that differs from
  // "Sub" only in case.
  doc->Styles->GetStyle(3)->DisplayName = "SUB";
  doc->Styles->GetStyle(3)->Name = "SUB";
  TModalDriver driver([&](TForm& F) {
    auto& form = editor(F);
    auto inner = std::make_shared<TModalDriver>([](TForm& G) {
      auto& dialog = styleForm(G);
      EXPECT_EQ(dialog.StyleNameEdt->GetText(), "SUB");
      dialog.StyleNameEdt->SetText("Other");
      ClickRow(G, dbOK);
    });
    // This OK finds the duplicate, reports it and opens the later style, index 3, where the inner
    // driver renames it. The editor stays open, and only the second OK closes it with 1.
    EXPECT_EQ(clickOk(form), 0);
    inner.reset();
    EXPECT_EQ(clickOk(form), 1);
  });
  Run(StyleCommand);
  EXPECT_EQ(doc->Styles->GetStyle(3)->Name, "Other");
  EXPECT_EQ(host.Shown.front().find("The style list contains several styles with the same \"SUB\" name."), 0u);
}

TEST_F(StyleDialogs, TheStylesPageDeletesThroughTheSharedRoutine) {
  auto info = std::make_unique<TFormatStyleListInfo>();
  info->NewStyles = new TStyleList(doc.get());
  // The runner works on this copy, so the document keeps its four styles.
  info->NewStyles->Assign(*doc->Styles);
  host.Answer = mrNo;  // Heading 1 alone: Sub moves to Normal
  ASSERT_TRUE(CommandRunners().DeleteStyle(*info, 1));
  EXPECT_EQ(info->NewStyles->Count(), 3);
  // Looked up by name, because the styles after the deleted one move down: Sub was 2 and is now 1.
  EXPECT_EQ(info->NewStyles->GetStyle(info->NewStyles->IndexOfName("Sub"))->BasedOn, 0);
  ASSERT_EQ(info->DeletedStyles->Count, 1);
  // The list records the style's index in the document, which stays valid while the copy shrinks.
  EXPECT_EQ(info->DeletedStyles->GetInt(0), 1);
  // Index 0 is Normal, the default style, which cannot be deleted.
  EXPECT_FALSE(CommandRunners().DeleteStyle(*info, 0));
}

TEST_F(StyleDialogs, TheStyleListLooksAsReviewedAsTreeAndAsList) {
  TModalDriver driver([](TForm& F) {
    auto& form = editor(F);
    // Both views are pictured in one session, so the switch from tree to list is covered as well.
    form.TreeBtn->WriteChecked(true);
    ExpectLooks(F, "style-list-tree.png");
    form.ListBtn->WriteChecked(true);
    ExpectLooks(F, "style-list-list.png");
    ClickRow(F, dbCancel);
  });
  Run(StyleCommand);
}
