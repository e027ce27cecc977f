// The Find / Replace window on the headless back end, driven as its buttons
// and commands drive it, over small documents, with the questions answered
// by a script: validation, the search scope, continuing at the other end,
// Replace, Replace All and its passes, Find & Select All, the histories and
// the highlighting of instances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/model/Field.h"
#include "operations/LocationPreview.h"
#include "tests/ui/findform/PanelWindowFixture.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/panels/find/Pattern.h"

namespace {

std::vector<std::string> ProgressTexts;
std::int32_t ProgressCalls = 0;
std::int32_t CancelAfter = -1;
bool Starting = false;

class FindWindow : public paneltest::TPanelWindowTest {
 protected:
  void SetUp() override {
    TPanelWindowTest::SetUp();
    FindWindowState = TFindWindowState{};
    ProgressTexts.clear();
    ProgressCalls = 0;
    CancelAfter = -1;
    Starting = false;
    FindServices().BeginProgress = [](const std::string& Text, std::int32_t) { ProgressTexts.push_back(Text); };
    FindServices().EndProgress = [] {};
    FindServices().SetProgress = [](std::int32_t) {
      if (++ProgressCalls == CancelAfter) CommandManagerFlags |= cmfCancelRequested;
    };
    FindServices().StartingUp = [] { return Starting; };
    InstallFindWindowServices();
    CreateFindReplaceForm();
    form = FindReplaceForm;
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    FreeFindReplaceForm();
    FindServices() = TFindServices{};
    FindWindowState = TFindWindowState{};
    TPanelWindowTest::TearDown();
  }

  void SetFind(const std::u16string& Text) { form->FindCmbBx->SetTextW(Text); }
  void SetReplace(const std::u16string& Text) {
    form->ActivePage = 1;
    form->ReplaceCmbBx->SetTextW(Text);
  }

  TFindReplaceForm* form = nullptr;
};

}  // namespace

TEST_F(FindWindow, AnEmptyBoxOrABadPatternIsRefusedWithItsMessage) {
  Open({"one two"});
  struct Case {
    std::uint8_t more;
    bool format;
    const char* message;
  };
  const Case cases[] = {
      {0, false, "Please specify text to find."},
      {1, false,
       "Please either specify text to find, or check \"Format\" below the \"Find\" box and specify a format pattern "
       "to search for."},
      {1, true,
       "Please either specify text to find, or use the buttons below the \"Find\" box to specify a format pattern "
       "to search for."},
  };
  for (const Case& c : cases) {
    form->MoreOptions = c.more;
    form->FindFmtChkBx->WriteChecked(c.format);
    form->FindNext();
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_TRUE(form->Visible) << "the window shows the box to fill";
  }
  // A pattern that does not compile: the first line, then the compiler's detail.
  FindWindowState.FindTextFlags = ftfWildcards;
  SetFind(u"[ab");
  form->FindNext();
  EXPECT_EQ(LastMessage().rfind("The \"Find what\" pattern is invalid.\r\r", 0), 0u) << LastMessage();
  EXPECT_GT(LastMessage().size(), std::string("The \"Find what\" pattern is invalid.\r\r").size());
  // The Replace box's own.
  SetFind(u"a");
  SetReplace(u"\\9");
  form->ReplaceNext();
  EXPECT_EQ(LastMessage().rfind("The \"Replace with\" pattern is invalid.", 0), 0u) << LastMessage();
  EXPECT_EQ(All(), "one two");
}

TEST_F(FindWindow, FindNextSelectsTheNextMatchAndReportsTheEnd) {
  Open({"cat dog cat", "bird"});
  SetFind(u"cat");
  form->FindNext();
  EXPECT_EQ(Selected(), "0:0-0:3");
  EXPECT_TRUE(form->SelectionFromFind(*doc));
  form->FindNext();
  EXPECT_EQ(Selected(), "0:8-0:11");
  // From the start nothing is left: no question, the message, and the caret
  // back where this run of searches began.
  form->FindNext();
  EXPECT_EQ(LastMessage(), "No (other) instance of the search item could be found.");
  EXPECT_EQ(Selected(), "-");
  EXPECT_EQ(doc->Caret.Par, 0);
  EXPECT_EQ(doc->Caret.Offset, 0);
  EXPECT_EQ(form->LastCommand, flcFindNext);
  // Backward from the end.
  FindWindowState.FindTextFlags = ftfBackward;
  Caret(1, 4);
  doc->ResetSearchStart();
  form->FindNext();
  EXPECT_EQ(Selected(), "0:8-0:11");
}

TEST_F(FindWindow, ALargeSelectionIsTheScopeThenTheRemainderIsOffered) {
  std::string text;
  while (text.size() < 200) text += "alpha beta ";
  text.resize(200);
  Open({"gamma at the start", text, "gamma at the end"});
  Select(1, 0, 1, 200);
  SetFind(u"gamma");
  host.Answers = {mrYes};
  form->FindNext();
  // Not in the selection: the question of message 37, then the rest.
  ASSERT_EQ(Optional().size(), 1u);
  EXPECT_EQ(Optional()[0], 37);
  EXPECT_EQ(host.Shown[0],
            "Quillora has finished searching the selection.\rWould you like to search the remainder of this "
            "document?");
  // The remainder is everything outside the selection, from the start.
  EXPECT_EQ(Selected(), "0:0-0:5");
  EXPECT_EQ(doc->SearchScopeMode, 2);
  form->UpdateScopeLabel();
  EXPECT_EQ(form->SearchScopeLbl->GetText(), "Searching document remainder");
  form->FindNext();
  EXPECT_EQ(Selected(), "2:0-2:5");
  EXPECT_EQ(host.Shown.size(), 1u);
}

TEST_F(FindWindow, ASelectionOfTheFindTextOrASmallOneIsNoScope) {
  Open({"one two three four five six seven", "two"});
  SetFind(u"two");
  struct Case {
    std::int32_t from, to;
    std::uint8_t mode;
  };
  // The Find text itself; a few words; six words.
  const Case cases[] = {{4, 7, 0}, {0, 13, 0}, {0, 27, 1}};
  for (const Case& c : cases) {
    doc->SearchScopeMode = 0;
    Select(0, c.from, 0, c.to);
    EXPECT_EQ(form->GetScopeMode(*doc), c.mode) << c.from << "-" << c.to;
  }
  // The selection that a find made is never the scope.
  doc->SearchScopeMode = 0;
  Caret(0, 0);
  form->FindNext();
  EXPECT_EQ(Selected(), "0:4-0:7");
  EXPECT_EQ(form->GetScopeMode(*doc), 0);
}

TEST_F(FindWindow, ReplaceReplacesOnlyTheSelectedNextMatch) {
  Open({"cat cat cat"});
  SetFind(u"cat");
  SetReplace(u"dog");
  // A selection that is not the next match only moves to the match.
  Select(0, 1, 0, 5);
  form->ReplaceNext();
  EXPECT_EQ(All(), "cat cat cat");
  EXPECT_EQ(Selected(), "0:8-0:11");
  // Now it is: replaced, and the next one selected.
  Caret(0, 0);
  form->FindNext();
  form->ReplaceNext();
  EXPECT_EQ(All(), "dog cat cat");
  EXPECT_EQ(Selected(), "0:4-0:7");
  EXPECT_EQ(form->LastCommand, flcReplace);
  // One undo step gives the text back.
  doc->UndoStep(true);
  EXPECT_EQ(All(), "cat cat cat");
}

TEST_F(FindWindow, AFormatOnlyReplacementKeepsTheText) {
  Open({"a cat here"});
  SetFind(u"cat");
  SetReplace(u"");
  form->MoreOptions = 1;
  form->RplcFmtChkBx->WriteChecked(true);
  FindWindowState.FindFormats[1].CharFormat.Bold = 1;
  form->FindNext();
  form->ReplaceNext();
  EXPECT_EQ(All(), "a cat here");
  TCharFormat f;
  doc->GetRawCharFormatAt(0, 3, f);
  EXPECT_EQ(f.Bold, 1);
  doc->GetRawCharFormatAt(0, 0, f);
  EXPECT_NE(f.Bold, 1);
}

TEST_F(FindWindow, ReplaceAllRestartsOnceAndStopsWhereItBegan) {
  // "cat" to "cats" from the middle: each occurrence once, one question,
  // forward and backward, and all passes undone in one step.
  for (bool back : {false, true}) {
    SCOPED_TRACE(back ? "backward" : "forward");
    Open({"cat one", "cat two", "cat three"});
    host.Shown.clear();
    host.Asked.clear();
    host.Answers = {mrYes};
    FindWindowState.FindTextFlags = back ? ftfBackward : 0;
    SetFind(u"cat");
    SetReplace(u"cats");
    Caret(1, 0);
    form->FindAll(true);
    EXPECT_EQ(All(), "cats one|cats two|cats three");
    ASSERT_EQ(Optional().size(), 2u);
    EXPECT_EQ(Optional()[0], 19);
    EXPECT_EQ(host.Shown[1], "Search complete. Replaced 3 occurrence(s).");
    EXPECT_EQ(form->LastCommand, flcReplaceAll);
    doc->UndoStep(true);
    EXPECT_EQ(All(), "cat one|cat two|cat three");
  }
}

TEST_F(FindWindow, ALongReplaceAllShowsProgressAndEscapeKeepsWhatWasDone) {
  std::vector<std::string> pars(150, "old text");
  Open(pars);
  SetFind(u"old");
  SetReplace(u"new");
  CancelAfter = 75;
  form->FindAll(true);
  EXPECT_EQ(ProgressTexts, std::vector<std::string>{"Searching... Press Esc to cancel."});
  std::int32_t replaced = 0;
  for (std::int32_t i = 0; i < 150; ++i) replaced += Text(i) == "new text";
  EXPECT_GT(replaced, 0);
  EXPECT_LT(replaced, 150);
  // Cancelled: no report, no question.
  EXPECT_TRUE(host.Shown.empty()) << LastMessage();
  EXPECT_EQ(CommandManagerFlags & (cmfCancelRequested | cmfLongOperation), 0u);
  doc->UndoStep(true);
  EXPECT_EQ(Text(0), "old text");
  EXPECT_EQ(Text(149), "old text");
}

// The field marks at the edges of a replaced word stay with the text: a note
// reference right after it follows the new word, a bookmark around it spans
// the new word. The index of the fields stays whole, and one undo gives back
// the original places.
TEST_F(FindWindow, ReplaceAllKeepsTheFieldMarksAtTheWordsEdges) {
  struct Case {
    const char* name;
    const char* rtf;
    std::int32_t kind;
    std::int32_t start, end;  // the field's offsets in the first paragraph after replacing
  };
  const Case cases[] = {
      {"note reference after the word", "a margin{\\chftn{\\footnote\\pard{\\chftn} n}} b\\par", FieldKindNoteReference,
       13, 14},
      {"bookmark around the word", "a {\\*\\bkmkstart here}margin{\\*\\bkmkend here} b\\par", FieldKindBookmark, 2, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRtf(c.rtf);
    auto field = [&]() -> TField* {
      doc->UpdateFieldIndex();
      for (std::int32_t i = 0; i < doc->Fields->Count; ++i)
        if (doc->Fields->Get<TField>(i)->Kind == c.kind) return doc->Fields->Get<TField>(i);
      return nullptr;
    };
    const std::int32_t fields = doc->Fields->Count;
    SetFind(u"margin");
    SetReplace(u"margination");
    form->FindAll(true);
    EXPECT_EQ(LastMessage(), "Search complete. Replaced 1 occurrence(s).");
    TField* f = field();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(doc->FieldIndexIrregular);
    EXPECT_EQ(doc->Fields->Count, fields);
    EXPECT_EQ(f->Range.StartPos.Par, 0);
    EXPECT_EQ(f->Range.StartPos.Offset, c.start);
    EXPECT_EQ(f->Range.EndPos.Offset, c.end);
    doc->UndoStep(true);
    f = field();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(doc->FieldIndexIrregular);
    EXPECT_EQ(f->Range.EndPos.Offset, c.end - 5);
  }
}

// A replaced match that holds a whole note reference takes the note's text
// with it, as deleting the reference does; one undo brings both back.
TEST_F(FindWindow, ReplacingAWholeNoteReferenceRemovesItsNote) {
  struct Case {
    const char16_t* find;
    const char16_t* replace;
    const char* text;      // the main text after one Replace
    std::int32_t allLeft;  // the notes left after Replace All
  };
  const Case cases[] = {
      {u"^f", u"", "a b c", 0},
      {u"^f", u"*", "a b* c", 0},
      {u"b^f", u"x", "a x c", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OpenRtf("a b{\\chftn{\\footnote\\pard{\\chftn} first}} c{\\chftn{\\footnote\\pard{\\chftn} second}}\\par");
    ASSERT_EQ(doc->StoryParCounts[StoryFootnotes], 2);
    auto noteRefs = [&] {
      doc->UpdateFieldIndex();
      std::int32_t n = 0;
      for (std::int32_t i = 0; i < doc->Fields->Count; ++i) n += doc->Fields->Get<TField>(i)->Kind == FieldKindNoteReference;
      return n;
    };
    SetFind(c.find);
    SetReplace(c.replace);
    form->ReplaceNext();
    form->ReplaceNext();
    EXPECT_EQ(Text(0).substr(0, std::strlen(c.text)), c.text);
    EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 1);
    EXPECT_EQ(noteRefs(), 1);
    EXPECT_FALSE(doc->FieldIndexIrregular);
    // The second note is the one left.
    const std::int32_t notePar = doc->StoryParCounts[StoryMain];
    EXPECT_NE(std::string(doc->GetPar(notePar)->CharText().View()).find("second"), std::string::npos);
    doc->UndoStep(true);
    EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 2);
    EXPECT_EQ(noteRefs(), 2);
    // Replace All takes every note it matches.
    Caret(0, 0);
    form->FindAll(true);
    EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], c.allLeft);
    EXPECT_EQ(noteRefs(), c.allLeft);
    EXPECT_FALSE(doc->FieldIndexIrregular);
    doc->UndoStep(true);
    EXPECT_EQ(doc->StoryParCounts[StoryFootnotes], 2);
    EXPECT_EQ(noteRefs(), 2);
  }
}

// "More" makes the window taller by what it shows (the options group and the
// Format boxes lie inside the window), "Less" gives the height back.
TEST_F(FindWindow, MoreGrowsTheWindowToHoldTheOptionsAndLessShrinksIt) {
  Open({"one"});
  form->ShowFindReplace(1);
  ASSERT_EQ(form->MoreOptions, 0);
  const std::int32_t small = form->GetClientHeight();
  // The bottom of a control in the window's client area.
  auto bottom = [&](TControl* c) {
    std::int32_t y = c->Top + c->Height;
    for (TWinControl* p = c->Parent; p && p != form; p = p->Parent) y += p->Top;
    return y;
  };
  form->MoreLessSpdBtnClick(nullptr);
  EXPECT_EQ(form->GetClientHeight(), small + ScaleUI(80));
  for (TControl* c : {static_cast<TControl*>(form->OptPanel), static_cast<TControl*>(form->RplcFmtChkBx)}) {
    EXPECT_TRUE(c->Visible);
    EXPECT_LE(bottom(c), form->GetClientHeight()) << c->Name;
  }
  form->MoreLessSpdBtnClick(nullptr);
  EXPECT_EQ(form->GetClientHeight(), small);
  EXPECT_FALSE(form->OptPanel->Visible);
}

TEST_F(FindWindow, SelectAllSelectsEveryMatchUpToItsLimit) {
  Open({"ab ab", "x ab"});
  SetFind(u"ab");
  form->FindAll(false);
  EXPECT_EQ(doc->Selection->GetCount(), 3);
  EXPECT_EQ(LastMessage(), "Search complete. Quillora found and selected 3 occurrence(s).");
  EXPECT_FALSE(form->Visible);
  // More than the limit: the first 32767 and the other message (all in one
  // paragraph, which is read once for the whole run).
  Open({std::string(33000, 'a')});
  SetFind(u"a");
  form->FindAll(false);
  EXPECT_EQ(doc->Selection->GetCount(), MaxSelectedFinds);
  EXPECT_EQ(LastMessage(),
            "Quillora found too many items. They cannot all be selected together.\rOnly the first 32767 items were "
            "actually selected.");
}

TEST_F(FindWindow, HistoriesAreCutAfterStartUpOnly) {
  Options.General.DocsToKeep = 2;
  Starting = true;
  for (const char16_t* t : {u"one", u"two", u"three", u"four"}) form->AddToHistory(form->FindCmbBx, t);
  TWideStringList items;
  form->FindCmbBx->GetItemsW(items);
  EXPECT_EQ(items.Count, 4);
  Starting = false;
  form->AddToHistory(form->FindCmbBx, u"five");
  form->FindCmbBx->GetItemsW(items);
  ASSERT_EQ(items.Count, 2);
  EXPECT_EQ(items.GetString(0), u"five");
  EXPECT_EQ(items.GetString(1), u"four");
  // A text already there moves to the top (case ignored without Exact match).
  form->AddToHistory(form->FindCmbBx, u"FOUR");
  form->FindCmbBx->GetItemsW(items);
  EXPECT_EQ(items.Count, 2);
  EXPECT_EQ(items.GetString(0), u"FOUR");
  // A DocsToKeep of 0 keeps one; the options' cut.
  Options.General.DocsToKeep = 0;
  form->AddToHistory(form->FindCmbBx, u"six");
  form->FindCmbBx->GetItemsW(items);
  EXPECT_EQ(items.Count, 1);
  // Settings round trip through the options holder's hooks.
  TFindReplaceState state;
  state.Find = {u"new", u"old"};
  state.FindTextFlags = ftfExactMatch;
  OptionsHooks().ApplyFindReplace(state);
  form->FindCmbBx->GetItemsW(items);
  EXPECT_EQ(items.GetString(0), u"new");
  EXPECT_EQ(form->FindText(), u"");
  TFindReplaceState back;
  ASSERT_TRUE(OptionsHooks().GetFindReplace(back));
  EXPECT_EQ(back.FindTextFlags, ftfExactMatch);
  EXPECT_EQ(back.Find.front(), u"new");
}

TEST_F(FindWindow, ATabTypedIntoABoxBecomesCaretT) {
  form->FindCmbBx->SetTextW(u"a\tb");
  form->BoxChange(form->FindCmbBx);
  EXPECT_EQ(form->FindText(), u"a^tb");
}

TEST_F(FindWindow, TheQuestionIsSkippedInAOneParagraphDocumentAndAfterSixteenRestarts) {
  Open({"cat", "x", "y"});
  SetFind(u"cat");
  Caret(0, 1);
  doc->SetSearchStartIfUnset();
  form->WrapCount = MaxSearchRestarts;
  EXPECT_FALSE(form->AskWrap(*doc));
  EXPECT_TRUE(host.Shown.empty());
  form->WrapCount = 0;
  host.Answers = {mrYes};
  EXPECT_TRUE(form->AskWrap(*doc));
  EXPECT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(form->WrapCount, 1);
  // One paragraph of one character: nothing to go on with, no question.
  Open({"c"});
  host.Shown.clear();
  Caret(0, 1);
  form->FindNext();
  EXPECT_EQ(host.Shown, std::vector<std::string>{"No (other) instance of the search item could be found."});
}

TEST_F(FindWindow, RunCommandOpensTheWindowUntilASearchRan) {
  Open({"cat cat"});
  form->RunCommand(0);
  EXPECT_TRUE(form->Visible);
  EXPECT_EQ(form->ActivePage, 0);
  EXPECT_EQ(Selected(), "-");
  SetFind(u"cat");
  form->RunCommand(1);
  EXPECT_EQ(form->ActivePage, 1);
  EXPECT_EQ(All(), "cat cat");
  form->FindNextBtnClick(nullptr);
  EXPECT_EQ(Selected(), "0:0-0:3");
  // Kind 0 now searches, kind 2 repeats it.
  form->RunCommand(2);
  EXPECT_EQ(Selected(), "0:4-0:7");
  // The commands reach the window through the runners.
  SetReplace(u"dog");
  Caret(0, 0);
  CommandRunners().RunFindReplaceCommand(0);
  form->ReplaceNext();
  EXPECT_EQ(All(), "dog cat");
  form->RunCommand(2);
  EXPECT_EQ(All(), "dog dog");
}

TEST_F(FindWindow, TheSearchStartOutlivesAWrapAndGoesWithTheWindow) {
  Open({"x cat", "y", "z"});
  SetFind(u"cat");
  Caret(1, 0);
  host.Answers = {mrYes};
  form->FindNext();
  EXPECT_EQ(Selected(), "0:2-0:5");
  ASSERT_TRUE(doc->IsSearchStartSet());
  EXPECT_EQ(doc->SearchStart->GetItem(0)->StartPos.Par, 1);
  form->ShowFindReplace(0);
  form->Close();
  EXPECT_FALSE(form->Visible);
  EXPECT_FALSE(doc->IsSearchStartSet());
}

TEST_F(FindWindow, InstancesAreWholeWordsWithApostrophesInside) {
  Open({"cat cats cat's scat cat"});
  doc->OccurrenceSelection->SetCount(0);
  PreviewServices().FindInstancesStep(*doc, u"cat", 0);
  std::vector<std::int32_t> starts;
  for (std::int32_t k = 0; k < doc->OccurrenceSelection->GetCount(); ++k)
    starts.push_back(doc->OccurrenceSelection->GetItem(k)->StartPos.Offset);
  EXPECT_EQ(starts, (std::vector<std::int32_t>{0, 20}));
  // The window's own search is left as it was.
  EXPECT_EQ(FindWindowState.FindTextFlags, 0);
  EXPECT_EQ(doc->SearchScopeMode, 0);
  // Text that begins with a separator may begin anywhere; it still ends at a word's end.
  doc->OccurrenceSelection->SetCount(0);
  PreviewServices().FindInstancesStep(*doc, u"'s", 0);
  ASSERT_EQ(doc->OccurrenceSelection->GetCount(), 1);
  EXPECT_EQ(doc->OccurrenceSelection->GetItem(0)->StartPos.Offset, 12);
}

TEST_F(FindWindow, BrowsingFindsAgainInEitherDirectionWithoutItsMessages) {
  Open({"cat x cat", "y"});
  EXPECT_FALSE(CommandRunners().FindAgain(*doc, false)) << "an empty box holds no search";
  SetFind(u"cat");
  ASSERT_TRUE(CommandRunners().FindAgain(*doc, false));
  EXPECT_EQ(Selected(), "0:0-0:3");
  CommandRunners().FindAgain(*doc, false);
  EXPECT_EQ(Selected(), "0:6-0:9");
  CommandRunners().FindAgain(*doc, true);
  EXPECT_EQ(Selected(), "0:0-0:3");
  // The browse commands' flag: at the end no question and no message.
  CommandManagerFlags |= 0x4;
  Select(0, 6, 0, 9);
  CommandRunners().FindAgain(*doc, false);
  EXPECT_TRUE(host.Shown.empty()) << LastMessage();
  // The window's own direction is left as it was.
  EXPECT_EQ(FindWindowState.FindTextFlags & ftfBackward, 0);
}
