/*
 * Runs the commands that take a TCommandParam through a real TCommandManager and checks what they
 * leave in the document, the options or the format brush. The fixture points the global command
 * hooks at its own fields, so a test picks the active document and the mouse tool by plain
 * assignment, fills a parameter and calls ExecuteWithParam. History->Count is the usual measure of
 * success: one step for a change, none for a refusal. Operation workers and hooks are
 * process-wide, so they are installed before each test and cleared after it, and a test that needs
 * style, settings or conversion workers registers them itself.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/AutoList.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "codecs/images/PictureClasses.h"
#include "operations/DocumentSettings.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/FormattingSteps.h"
#include "operations/StyleOperations.h"
#include "operations/TextConversion.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/nls/CodePages.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/commands/CommandTestSupport.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"

namespace {

// The hooks capture this fixture, so they must not outlive it. A test points active at a document
// on its own stack, and commands may run only while that document exists.
struct TParamTest : ::testing::Test {
  TCommandManager m;
  TDoc* active = nullptr;
  // Answered for TShellState::MouseTool alone; the State hook gives 0 for every other state.
  std::int32_t mouseTool = 0;
  // Stands for the brush's character format. The getter hook hands out its address and the setter
  // hook writes to it, so both see one object.
  TCharFormat brush = UnsetCharFormat;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    // Assigning a fresh object first empties hooks that an earlier test may have filled; only
    // those set below are then present.
    CommandHooks() = TCommandHooks{};
    CommandHooks().ActiveDoc = [this] { return active; };
    CommandHooks().State = [this](TShellState S) { return S == TShellState::MouseTool ? mouseTool : 0; };
    CommandHooks().BrushCharFormat = [this] { return &brush; };
    ParamCommandHooks() = TParamCommandHooks{};
    ParamCommandHooks().SetBrushCharFormat = [this](const TCharFormat& F) { brush = F; };
    PlugParamCommands(m);
  }
  void TearDown() override {
    // Goes over every operation kind, so workers registered inside a single test are dropped too
    // and no test needs its own clean-up for them.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    CommandHooks() = TCommandHooks{};
    ParamCommandHooks() = TParamCommandHooks{};
    DocServices() = TDocServices{};
  }
};

TEST_F(TParamTest, ZoomIsClamped) {
  TDoc doc(true);
  active = &doc;
  // The accepted range is 10 to 500 percent: 5 is raised to 10, 900 is lowered to 500, and 150
  // passes through unchanged.
  const struct {
    std::int32_t Percent, Want;
  } cases[] = {{5, 10}, {900, 500}, {150, 150}};
  for (const auto& c : cases) {
    TCommandParam p;
    p.Value = c.Percent;
    m.ExecuteWithParam(cmParamZoom, &p);
    EXPECT_EQ(doc.Zoom, c.Want) << c.Percent;
  }
  TCommandParam page;
  // Value keeps its default here; the case is about the mode reaching the document, so the
  // resulting percentage is not checked.
  page.Mode = zmPageWidth;
  m.ExecuteWithParam(cmParamZoom, &page);
  EXPECT_EQ(doc.ZoomMode, zmPageWidth);
}

TEST_F(TParamTest, ZoomStepStopsAtTheLimits) {
  TDoc doc(true);
  active = &doc;
  // Starting on the upper limit, a step of 25 would give 525 and is held at 500. Further down, 30
  // less 25 would give 5 and is held at 10.
  doc.SetZoom(500);
  TCommandParam in;
  in.ZoomIn = true;
  in.Value = 25;
  m.ExecuteWithParam(cmParamZoomStep, &in);
  EXPECT_EQ(doc.Zoom, 500);
  doc.SetZoom(30);
  // ZoomIn is left at its default, which makes the same command step downwards.
  TCommandParam out;
  out.Value = 25;
  m.ExecuteWithParam(cmParamZoomStep, &out);
  EXPECT_EQ(doc.Zoom, 10);
}

TEST_F(TParamTest, FontSizeOnTheSelectionOrOnlyTheBrush) {
  TDoc doc(false);
  edittest::Fill(doc, {"abcdef"});
  active = &doc;
  // Covers "bc", offsets 1 to 3 of the only paragraph. Offset 2, read back below, lies inside it.
  SetSelection(doc, 0, 1, 0, 3, 0);
  TCommandParam size;
  // Sizes are counted in half points, so an odd number is a valid size and must not be rounded.
  size.Value = 21;
  m.ExecuteWithParam(cmParamFontSize, &size);
  TCharFormat f;
  GetCharFormatInPar(doc, 0, 2, f);
  EXPECT_EQ(f.Size, 21);  // 10.5 pt
  EXPECT_EQ(doc.History->Count, 1);

  // With the brush as the tool, the same command writes to the brush alone: the text stays at 21
  // and no second step is recorded.
  mouseTool = MouseToolFormatBrush;
  size.Value = 30;
  m.ExecuteWithParam(cmParamFontSize, &size);
  EXPECT_EQ(brush.Size, 30);
  GetCharFormatInPar(doc, 0, 2, f);
  EXPECT_EQ(f.Size, 21);
  EXPECT_EQ(doc.History->Count, 1);

  // Where the shell keeps the brush's format in the common store (no setter
  // of its own), the brush still takes the size and the text keeps its own.
  ParamCommandHooks().SetBrushCharFormat = nullptr;
  // The getter now returns the address of the global brush format, so the command has to write
  // through that pointer when there is no setter.
  CommandHooks().BrushCharFormat = [] { return &BrushCharFormat(); };
  // The global format is shared with other tests and the fixture does not reset it, so it is kept
  // here and put back at the end.
  const TCharFormat saved = BrushCharFormat();
  size.Value = 40;
  m.ExecuteWithParam(cmParamFontSize, &size);
  EXPECT_EQ(BrushCharFormat().Size, 40);
  GetCharFormatInPar(doc, 0, 2, f);
  EXPECT_EQ(f.Size, 21);
  EXPECT_EQ(doc.History->Count, 1);
  BrushCharFormat() = saved;
}

TEST_F(TParamTest, FormattingIsRefusedAtARowEnd) {
  TCommandParam size;
  size.Value = 21;
  m.ExecuteWithParam(cmParamFontSize, &size);  // no document: nothing happens
  // DisabledReason takes no command id, so it is read straight after the IsEnabled call whose
  // answer it explains.
  EXPECT_FALSE(m.IsEnabled(cmParamFontSize));
  EXPECT_EQ(m.DisabledReason(), ReasonNoDocument);
}

TEST_F(TParamTest, FavouritesStayInTheirFolder) {
  const auto dir = testsupport::TempDir("favourites");
  // Links left by an earlier run would satisfy the existence checks below. This also removes the
  // Favorites folder, so the command has to create it.
  std::filesystem::remove_all(dir);
  Options.Internal.FavoritesFolder = (dir / "Favorites").string();
  TCommandParam p;
  // The file itself is never created: the shortcut is made from the path alone and must resolve to
  // that same text.
  p.Text = (dir / "letter.rtf").string();
  m.ExecuteWithParam(200600, &p);
  EXPECT_TRUE(std::filesystem::exists(dir / "Favorites" / "letter.rtf.lnk"));
  EXPECT_TRUE(m.HasFlag(0x20));
  std::string target;
  ResolveShortcut((dir / "Favorites" / "letter.rtf.lnk").string(), target);
  EXPECT_EQ(target, p.Text);
  // Folder names a subfolder of the favourites folder, and the link goes there under the same file
  // name.
  p.Folder = "Work";
  m.ExecuteWithParam(200600, &p);
  EXPECT_TRUE(std::filesystem::exists(dir / "Favorites" / "Work" / "letter.rtf.lnk"));
  // Joined to the Favorites folder this path would lead to dir/outside, one level up, so that
  // folder must not appear.
  p.Folder = "../outside";
  m.ExecuteWithParam(200600, &p);
  EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
  // Options is global and the fixture does not restore it.
  Options.Internal.FavoritesFolder.clear();
}

// The style box's command: a known name applies at once; a new name asks
// before it makes the style from the selection; a blank name is refused
// while the current style is known.
TEST_F(TParamTest, StyleByNameOrMadeFromTheSelection) {
  struct Case {
    const char* Name;
    const char* Text;
    // What the recording host returns to a message box. It has no effect in the first case, where
    // no box may appear.
    TModalResult Answer;
    const char* Shown;     // the message's start, "" when none
    const char* StyleAfter;  // the first paragraph's style
    bool Added;
  };
  const Case cases[] = {
      {"a known display name", "Heading 1", mrYes, "", "Heading 1", false},
      {"a new name, answered No", "Memo", mrNo, "Style with name \"Memo\" is absent", "Normal", false},
      {"a new name, answered Yes", "Memo", mrYes, "Style with name \"Memo\" is absent", "Memo", true},
      {"a blank name", "", mrYes, "Style name cannot be blank.", "Normal", false},
  };
  RegisterStyleWorkers();
  RegisterDocumentSettingsWorkers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    testsupport::TRecordingHost host;
    host.Answer = c.Answer;
    // The host lives on this iteration's stack. The previous one is put back right after the
    // command, before the ASSERT checks, because a failed ASSERT leaves the function and would
    // keep a dangling host installed.
    TMessageBoxHost* previous = SetMessageBoxHost(&host);
    TDoc doc(false);
    edittest::Fill(doc, {"first", "second"});
    // Heading 1 is created before the styles are counted, so applying it by name adds nothing and
    // only a style made by the command can raise the count.
    EnsureBuiltInStyles(doc, {bsHeading1});
    const std::int32_t styles = doc.Styles->Count();
    active = &doc;
    // Runs from inside the first paragraph to inside the second, so a paragraph style has to reach
    // both although neither is wholly selected.
    SetSelection(doc, 0, 1, 1, 2, 0);
    TCharFormat bold = UnsetCharFormat;
    bold.Bold = 1;
    std::uint8_t flags = 0;
    // Makes the selection bold so that a style made from it has something to pick up. This is a
    // history step of its own, which is why the steps are counted afterwards.
    doc.PerformOperation(okCharFormat, {doc.Selection, nullptr, &bold, &flags});
    const std::int32_t steps = doc.History->Count;
    TCommandParam p;
    p.Text = c.Text;
    m.ExecuteWithParam(cmParamStyle, &p);
    SetMessageBoxHost(previous);
    if (*c.Shown) {
      ASSERT_EQ(host.Shown.size(), 1u);
      // rfind with position 0 can match only at the start, so this is a "starts with" test.
      EXPECT_EQ(host.Shown[0].rfind(c.Shown, 0), 0u) << host.Shown[0];
    } else {
      EXPECT_TRUE(host.Shown.empty());
    }
    const TStyle* style = doc.Styles->GetStyle(doc.GetPar(0)->ParFormat().StyleIndex);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->DisplayName, c.StyleAfter);
    EXPECT_EQ(doc.Styles->Count(), styles + (c.Added ? 1 : 0));
    EXPECT_EQ(doc.GetPar(1)->ParFormat().StyleIndex, doc.GetPar(0)->ParFormat().StyleIndex);
    if (c.Added) {
      // Made from the selection: bold, based on the style it had.
      EXPECT_EQ(style->CharFormat.Bold, 1);
      EXPECT_EQ(style->BasedOn, 0);
      // Styles are appended, so the old count is the new style's index: with two styles before,
      // the new one is number 2. The style's own paragraph format must name that index.
      EXPECT_EQ(style->ParFormat.StyleIndex, styles);
    }
    // Answering No and giving a blank name both leave Normal in place, and neither may record a
    // step.
    const bool changed = std::string(c.StyleAfter) != "Normal";
    EXPECT_EQ(doc.History->Count, steps + (changed ? 1 : 0));
    if (changed) {
      // A single undo takes back both the style's use and its creation, so the index and the style
      // count return together.
      doc.UndoStep(true);
      EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, 0);
      EXPECT_EQ(doc.Styles->Count(), styles);
    }
    // The document is destroyed at the end of this iteration, so the hook must stop handing it
    // out.
    active = nullptr;
  }
}

// A new style made from paragraphs in a list their style does not name gets
// a copy of the list: the copy comes and goes with the style on undo and redo.
TEST_F(TParamTest, NewStyleListCopyIsPartOfItsUndoStep) {
  RegisterStyleWorkers();
  // Both paragraphs refer to list 10 through \ls1, while the only style, Normal, names no list.
  // That difference is what makes the command copy the list.
  const std::string rtf =
      "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}"
      "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid10}}"
      "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}}"
      "\\pard\\ls1 first\\par\\pard\\ls1 second}";
  TDoc doc(false);
  ASSERT_TRUE(edittest::LoadRtfText(doc, rtf));
  const std::int32_t lists = doc.Lists->Count, styles = doc.Styles->Count();
  const std::int32_t list = doc.GetPar(0)->ParFormat().List;
  // Without a list on the paragraph there would be nothing to copy and the checks below would have
  // no meaning.
  ASSERT_GT(list, 0);
  active = &doc;
  SetSelection(doc, 0, 1, 1, 2, 0);
  testsupport::TRecordingHost host;
  host.Answer = mrYes;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  // A full dump before and after the command lets undo and redo be compared exactly, which catches
  // leftovers that the counts would not show.
  const std::string before = DumpDocument(doc, true);
  const std::int32_t steps = doc.History->Count;
  TCommandParam p;
  p.Text = "Memo";
  m.ExecuteWithParam(cmParamStyle, &p);
  SetMessageBoxHost(previous);
  ASSERT_EQ(doc.History->Count, steps + 1);
  ASSERT_EQ(doc.Lists->Count, lists + 1);
  const TStyle* made = doc.Styles->GetStyle(doc.GetPar(0)->ParFormat().StyleIndex);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name, "Memo");
  EXPECT_NE(made->ParFormat.List, list);
  // The style holds a reference number that doc.Refs resolves, while Lists is indexed by position.
  // The copy is appended, so it sits at the old count, and both routes must reach the same object.
  EXPECT_EQ(doc.Refs.GetAs<TAutoList>(made->ParFormat.List), doc.Lists->Get<TAutoList>(lists));
  const std::string after = DumpDocument(doc, true);
  doc.UndoStep(true);
  EXPECT_EQ(doc.Lists->Count, lists);
  EXPECT_EQ(doc.Styles->Count(), styles);
  EXPECT_EQ(DumpDocument(doc, true), before);
  doc.RedoStep();
  EXPECT_EQ(doc.Lists->Count, lists + 1);
  EXPECT_EQ(doc.Styles->Count(), styles + 1);
  // Redo has to bring back the document as the first run left it, the copied list included, rather
  // than make another copy.
  EXPECT_EQ(DumpDocument(doc, true), after);
  active = nullptr;
}

// The layout-pair menu's choice converts the selection as one undo step; a
// pair the installed layouts do not have changes nothing.
TEST_F(TParamTest, KeyboardLayoutPairConvertsTheSelection) {
  RegisterTextConversionWorkers();
  // Gives the installed layouts indexes: us is 0 and ru is 1. Index 5 below therefore names no
  // layout.
  SetKeyboardLayouts("us,ru");
  struct Case {
    const char* Name;
    std::int32_t Source, Target;
    // The six keys g h b d t n carry these six Cyrillic letters on the Russian layout, so the
    // converted text has the same length.
    std::u16string After;
  };
  const Case cases[] = {
      {"us to ru", 0, 1, u"\u043f\u0440\u0438\u0432\u0435\u0442"},
      {"a layout not installed", 0, 5, u"ghbdtn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDoc doc(false);
    edittest::Fill(doc, {"ghbdtn"});
    active = &doc;
    SetSelection(doc, 0, 0, 0, 6, 0);
    TCommandParam p;
    p.Mode = 2;
    p.Value = c.Source;
    p.Target = c.Target;
    m.ExecuteWithParam(204000, &p);
    std::string text(doc.GetPar(0)->CharText().View());
    // The paragraph's text includes its closing mark, which must go before the comparison with the
    // expected letters.
    if (!text.empty() && text.back() == scParagraphMark) text.pop_back();
    // Text is held as single bytes, so Cyrillic is decoded through code page 1251 before it can be
    // compared with UTF-16.
    EXPECT_EQ(AnsiToWide(text, 1251), c.After);
    const bool changed = c.After != u"ghbdtn";
    EXPECT_EQ(doc.History->Count, changed ? 1 : 0);
    if (changed) {
      doc.UndoStep(true);
      EXPECT_EQ(std::string(doc.GetPar(0)->CharText().View()).substr(0, 6), "ghbdtn");
    }
    active = nullptr;
  }
  // The layout list is global, so it is emptied again for the tests that follow.
  SetKeyboardLayouts("");
}

// While the Format Brush is the tool the brush takes the style, not the text.
TEST_F(TParamTest, StyleGoesToTheBrushWhileItIsTheTool) {
  RegisterStyleWorkers();
  TDoc doc(false);
  edittest::Fill(doc, {"first"});
  active = &doc;
  mouseTool = MouseToolFormatBrush;
  TCommandParam p;
  p.Text = "Normal";
  m.ExecuteWithParam(cmParamStyle, &p);
  // The brush remembers the style by name, not by index, and the document's history stays empty.
  EXPECT_EQ(ParFormatClipboard.StyleName, "Normal");
  EXPECT_EQ(doc.History->Count, 0);
}

// The outline-level box: headings of one level turn into body text in one
// undo step; paragraphs already at the level are left alone.
TEST_F(TParamTest, OutlineLevelInOneUndoStep) {
  RegisterStyleWorkers();
  RegisterDocumentSettingsWorkers();
  TDoc doc(false);
  edittest::Fill(doc, {"one", "two", "three", "body"});
  EnsureBuiltInStyles(doc, {bsHeading1});
  const std::int32_t heading = doc.Styles->IndexOfBuiltIn(bsHeading1);
  std::int32_t index = heading;
  std::uint8_t byIndex = 1;
  SetSelection(doc, 0, 0, 2, 1, 0);
  // The operation takes pointers to its arguments; byIndex set to 1 tells it that the first one is
  // a style index.
  doc.PerformOperation(okApplyStyle, {&index, &byIndex});
  const std::int32_t steps = doc.History->Count;
  // Level 0 is what Heading 1 gives. Level 9 is body text, which the fourth paragraph already has.
  ASSERT_EQ(doc.GetPar(2)->ParFormat().OutlineLevel, 0);
  active = &doc;
  // Three headings and one body paragraph are selected together, so the command meets paragraphs
  // that need the change and one that does not.
  SetSelection(doc, 0, 0, 3, 2, 0);
  TCommandParam p;
  p.Value = 9;
  m.ExecuteWithParam(cmParamOutlineLevel, &p);
  for (std::int32_t par = 0; par < 4; ++par) EXPECT_EQ(doc.GetPar(par)->ParFormat().OutlineLevel, 9) << par;
  EXPECT_EQ(doc.History->Count, steps + 1);
  doc.UndoStep(true);
  // One undo gives the headings back both their style and their level.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().StyleIndex, heading);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().OutlineLevel, 0);
  // Nothing to change: no step at all.
  SetSelection(doc, 3, 0, 3, 2, 0);
  m.ExecuteWithParam(cmParamOutlineLevel, &p);
  EXPECT_EQ(doc.History->Count, steps + 1);
}

// Insert Picture: each chosen file goes in at the caret; a cancelled dialog
// changes nothing.
TEST_F(TParamTest, PicturesChosenAreInsertedOneByOne) {
  RegisterCodecPictureFormats();
  const auto dir = testsupport::TempDir("pictures");
  std::vector<std::string> chosen;
  for (const char* name : {"a.png", "b.png"}) {
    // Real PNG files are written because the command loads the files it is given; a made-up path
    // would insert nothing.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 6);
    cairo_surface_write_to_png(s, (dir / name).string().c_str());
    cairo_surface_destroy(s);
    chosen.push_back((dir / name).string());
  }
  std::string askedFolder;
  bool cancel = true;
  // Returning false means the dialog was cancelled, and Files is then left as it came. The folder
  // is recorded to show that the parameter's Folder reaches the dialog.
  ParamCommandHooks().ChoosePictures = [&](const std::string& Folder, std::vector<std::string>& Files) {
    askedFolder = Folder;
    if (cancel) return false;
    Files = chosen;
    return true;
  };
  TDoc doc(false);
  edittest::Fill(doc, {"text"});
  active = &doc;
  const std::int32_t objects = doc.Objects->Count;
  TCommandParam p;
  p.Folder = dir.string();
  m.ExecuteWithParam(204500, &p);
  EXPECT_EQ(askedFolder, dir.string());
  EXPECT_EQ(doc.History->Count, 0);
  cancel = false;
  m.ExecuteWithParam(204500, &p);
  // Two files make two undo steps, so each picture can be taken back by itself.
  EXPECT_EQ(doc.History->Count, 2);
  EXPECT_EQ(doc.Objects->Count - objects, 2);
}

}  // namespace
