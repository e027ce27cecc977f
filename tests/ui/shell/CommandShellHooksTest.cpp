// What the shell answers the command families: the Insert/Overwrite flag
// that typing, the menu and the status bar share, and the mouse tool the
// check marks read; saving records the writing data.
#include <filesystem>
#include <functional>
#include <fstream>

#include "core/containers/Memory.h"
#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "files/DocFormats.h"
#include "files/SaveCommands.h"
#include "document/layout/Layout.h"
#include "operations/FormattingSteps.h"
#include "operations/Hyperlinks.h"
#include "ui/commands/ObjectCommands.h"
#include "operations/EditingServices.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "document/model/Styles.h"
#include "ui/commands/MenuBinding.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"

// With "abcdef" loaded, command 3720 switches overwriting on, so typing XY replaces a and b and
// gives "XYcdef". Running the same command again switches it off, and Z then goes in before c,
// giving "XYZcdef".
TEST_F(ShellTest, InsertOverwriteIsOneFlagThatTypingFollows) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("overwrite") / "o.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi abcdef\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  // Typed a key at a time, as the document window types.
  auto type = [&doc](const char* Text) {
    for (const char* c = Text; *c; ++c) {
      TMemory text;
      text.AppendByte(static_cast<std::uint8_t>(*c));
      std::uint16_t flags = 0;
      // Text and flags are passed by address, so both locals have to live until the call returns.
      // The buffer is new for each key, which keeps every operation to a single character.
      doc.PerformOperation(okInputText, {&text, &flags});
    }
  };
  ASSERT_TRUE(CommandManager().IsEnabled(3720));
  CommandManager().Execute(3720);
  EXPECT_TRUE(GetMainForm()->Overwrite);
  // The query is tested before it is called, so an unset one fails the expectation instead of
  // being invoked.
  EXPECT_TRUE(MenuQueries().OverwriteMode && MenuQueries().OverwriteMode());
  type("XY");
  EXPECT_EQ(std::string(doc.GetPar(0)->CharText().View()).substr(0, 6), "XYcdef");
  CommandManager().Execute(3720);
  EXPECT_FALSE(GetMainForm()->Overwrite);
  type("Z");
  EXPECT_EQ(std::string(doc.GetPar(0)->CharText().View()).substr(0, 7), "XYZcdef");
}

TEST_F(ShellTest, TheMouseToolCommandsCheckTheToolTheyChose) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  ASSERT_TRUE(GetDocDispatcher()->NewDocument(nullptr, -1, false));
  // The tool number is the command id less 700, so 701 expects 1 and 700 expects 0. With 701 run
  // first, 700 has to bring the tool back instead of finding it already chosen.
  for (TCommandId tool : {701, 700}) {
    if (!CommandManager().IsEnabled(tool)) continue;
    CommandManager().Execute(tool);
    EXPECT_EQ(GetMainForm()->MouseTool, tool - 700);
    EXPECT_EQ(CommandManager().GetCheckState(tool), csChecked);
    // The options keep the tool for the views it was chosen in.
    EXPECT_EQ(OptionsHolder().WindowBars.MouseMode, tool - 700);
  }
}

// The colour tools take their colour out of a held Format Brush; once the
// brush holds nothing at all it no longer names the style it was taken from.
TEST_F(ShellTest, ABrushEmptiedByTheColourToolsForgetsItsName) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  ASSERT_TRUE(GetDocDispatcher()->NewDocument(nullptr, -1, false));
  // The brush is reached through a reference to shared state, so a copy is kept here and put back
  // at the end; otherwise the last case's brush would remain for whatever runs next.
  const TCharFormat savedBrush = BrushCharFormat();
  struct TCase {
    const char* Name;
    bool AlsoBold;
    bool NameKept;
  };
  // In the first case the highlight is all the brush holds, so taking it out leaves the brush
  // empty and clears "Quote". In the second, bold remains and the name stays.
  for (const TCase& c : {TCase{"only a highlight", false, false}, TCase{"a highlight and bold", true, true}}) {
    SCOPED_TRACE(c.Name);
    CommandManager().Execute(702);
    ASSERT_EQ(GetMainForm()->MouseTool, 2);
    TCharFormat brush = UnsetCharFormat;
    brush.Highlight = 3;
    if (c.AlsoBold) brush.Bold = 1;
    BrushCharFormat() = brush;
    // With no valid paragraph formatting held, only the character attributes decide whether the
    // brush ends up empty.
    ParFormatClipboard.Valid = 0;
    ParFormatClipboard.StyleName = "Quote";
    CommandManager().Execute(704);
    EXPECT_EQ(GetMainForm()->MouseTool, 2) << "the brush stays the tool";
    EXPECT_EQ(BrushCharFormat().Highlight, FormatUnset);
    EXPECT_EQ(ParFormatClipboard.StyleName, c.NameKept ? "Quote" : "");
    // Back to tool 0, so the next case picks up the brush from the same starting point.
    CommandManager().Execute(700);
  }
  BrushCharFormat() = savedBrush;
  ParFormatClipboard.StyleName.clear();
}

TEST_F(ShellTest, SavingRecordsTheDocumentsWritingData) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("writingdata") / "w.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi words\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  // The two values are recorded differently: the time is divided by 1000, so 7000 becomes 7, while
  // the 3 keystrokes are kept as they are.
  doc.EditingTime = 7000;
  doc.Keystrokes = 3;
  auto& data = OptionsHolder().WritingData;
  // This is a reference to the options' own list. Emptying it first means that the single entry
  // found afterwards must come from this save.
  data.clear();
  ASSERT_EQ(SaveCommand(doc), srSaved);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].FileName, doc.FileName);
  EXPECT_EQ(data[0].WritingTime, 7);
  EXPECT_EQ(data[0].Value2, 3);
}

// Object commands and links each have their own hook for leaving header editing. Both must end it,
// and both must do nothing when called a second time.
TEST_F(ShellTest, ObjectCommandsAndLinksLeaveHeaderEditingThroughItsViewCommand) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("leave-header") / "h.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi{\\header Head\\par}Body\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  PaginateIfNeeded(doc);
  // A braced list in a range-for needs elements of one type, so the second hook is wrapped in the
  // std::function type that the first already has.
  for (auto leave : {ObjectCommandHooks().LeaveHeaderFooterEditing,
                     std::function<void(TDoc&)>(LinkServices().EndHeaderFooterEditing)}) {
    ASSERT_TRUE(leave);
    CommandManager().Execute(7200);
    // Without this check the expectation after leaving would also hold if command 7200 had never
    // begun header editing.
    ASSERT_NE(doc.EditedHeaderFooter, nullptr);
    leave(doc);
    EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
    leave(doc);  // not editing: nothing happens
    EXPECT_EQ(doc.EditedHeaderFooter, nullptr);
  }
}

TEST_F(ShellTest, SeveralDraggedRangesKeepTheirFieldsUnlessWrittenAsText) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("drag-fields") / "f.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi one {\\field{\\*\\fldinst HYPERLINK \"https://a.example/\"}"
                                           "{\\fldrslt link}} two\\par three\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  ASSERT_TRUE(EditingServices().FragmentsAsRtf);
  TCompoundFragment* ranges = AllocCompoundFragment();
  ranges->SetFragment(0, 0, 0, doc.GetPar(0)->GetLength() - 1);
  TFragment second;
  // Characters 0 to 5 of paragraph 1 are the whole word "three". It becomes the second range,
  // after the one covering the paragraph with the link.
  MakeFragment(1, 0, 1, 5, second);
  ranges->Insert(1, second);
  for (const bool asText : {false, true}) {
    TMemory rtf;
    EditingServices().FragmentsAsRtf(doc, *ranges, 255, asText, rtf);
    const std::string text(rtf.View());
    // Written with fields, the RTF keeps the HYPERLINK instruction; written as text, it must not.
    // The result text is expected both ways, and since find is case-sensitive, "HYPERLINK" itself
    // cannot satisfy the search for "link".
    EXPECT_EQ(text.find("HYPERLINK") != std::string::npos, !asText) << text;
    EXPECT_NE(text.find("link"), std::string::npos);
    EXPECT_NE(text.find("three"), std::string::npos);
  }
  // The compound fragment was allocated by this test, so it is released here, after both passes
  // have used it.
  ReleaseCompoundFragment(ranges);
}

TEST_F(ShellTest, AStylesHotKeyAppliesItToTheSelection) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("style-hotkey") / "s.rtf";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\s1\\b Loud;}}\\pard one\\par\\pard two\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  TDoc& doc = *GetActiveDoc();
  const std::int32_t loud = doc.Styles->IndexOfName("Loud");
  ASSERT_GE(loud, 0);
  constexpr THotKeyCode key = 0x0400 | 'L';
  // The key is stored in the document's own style, and the hook has to find it there: 0x0400 | 'L'
  // matches Loud, while the same code with 'M' matches nothing and returns false.
  doc.Styles->GetStyle(loud)->HotKey = static_cast<std::int32_t>(key);
  ASSERT_TRUE(HotKeyHooks().ApplyStyleHotKey);
  EXPECT_FALSE(HotKeyHooks().ApplyStyleHotKey(0x0400 | 'M')) << "no style has that key";
  EXPECT_TRUE(HotKeyHooks().ApplyStyleHotKey(key));
  // The test selects nothing, so the paragraph holding the caret is the one that must take the
  // style.
  EXPECT_EQ(doc.GetPar(doc.Caret.Par)->ParFormat().StyleIndex, loud);
}

// The keys that open the style, font and font-size boxes drop down the box's
// list on the toolbar.
TEST_F(ShellTest, OpenListBoxCommandsDropDownTheToolbarsBox) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const std::filesystem::path file = testsupport::TempDir("open-boxes") / "b.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Some text\\par}";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  // Finds a combo box by its command id, kept in the control's Tag. Empty toolbar slots are
  // skipped, a control with the right tag that is not a combo box is passed over, and no match
  // gives null.
  auto findBox = [band](TCommandId Id) -> TComboBox* {
    for (TCommandBar* bar : band->Toolbars)
      if (bar)
        for (TControl* c : bar->Items)
          if (c->Tag == Id)
            if (auto* box = dynamic_cast<TComboBox*>(c)) return box;
    return nullptr;
  };
  // Each pair is the command that opens a list and the id of the box it must open; the two numbers
  // differ, so both are spelled out.
  const std::pair<TCommandId, TCommandId> cases[] = {{9060, 209050}, {12060, 212100}, {12080, 212200}};
  for (const auto& [command, boxId] : cases) {
    TComboBox* box = findBox(boxId);
    ASSERT_NE(box, nullptr) << boxId;
    EXPECT_TRUE(CommandManager().IsEnabled(command)) << command;
    CommandManager().Execute(command);
    Pump();
    EXPECT_TRUE(box->GetDroppedDown()) << command;
    // Closed again so that no list is still down when the next command runs.
    box->SetDroppedDown(false);
    Pump();
  }
}
