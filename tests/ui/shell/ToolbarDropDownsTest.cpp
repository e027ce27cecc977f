// The toolbar drop-downs: numbers typed into the zoom and font-size boxes,
// long menus split into columns, the keyboard-layout pairs, the menus the
// manager fills, and the quick-table previews kept while nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "operations/Formatting.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/ToolbarDropDowns.h"
#include "ui/shell/ToolbarManager.h"

namespace {

// Checks the number parsing and menu arithmetic behind the toolbar drop-downs as plain functions,
// then drives a TToolbarManager without a window. The fixture swaps the message box host, the
// drop-down sources and the command hooks for its own and puts them back afterwards, so a test
// fills in just the sources it needs. Open takes the path of a drop-down click: find the menu for
// a command, tie it to the button, let the manager fill it, read the captions. Clicks on the items
// then show up in the document, in a source callback or in a handler plugged into the command
// manager.
struct ZoomCase {
  const char* Text;
  TNumberCheck Check;
  // Compared just for rows whose Check is Ok; the zeros in the other rows are not looked at.
  std::int32_t Value;
};

// Percent signs and spaces at the end are dropped, but a percent sign in front or a space between
// digits makes the text invalid. A minus sign still reads as part of a number, so -150 misses the
// range of 10 to 500 instead of counting as bad text.
TEST(ToolbarNumbersTest, ZoomText) {
  const ZoomCase cases[] = {
      {"150 %", TNumberCheck::Ok, 150},      {"150%%  ", TNumberCheck::Ok, 150},
      {"10", TNumberCheck::Ok, 10},          {"500", TNumberCheck::Ok, 500},
      {"%150", TNumberCheck::Invalid, 0},    {"abc", TNumberCheck::Invalid, 0},
      {"", TNumberCheck::Invalid, 0},        {"15 0", TNumberCheck::Invalid, 0},
      {"9", TNumberCheck::OutOfRange, 0},    {"501", TNumberCheck::OutOfRange, 0},
      {"-150", TNumberCheck::OutOfRange, 0},
      // Too long for 32 bits: the range warning, never a wrapped value.
      {"4294967446", TNumberCheck::OutOfRange, 0},
      {"99999999999999999999999", TNumberCheck::OutOfRange, 0},
  };
  for (const ZoomCase& c : cases) {
    // 4294967446 is 2^32 + 150: cut to 32 bits it would read as 150 and pass the range check.
    const TTypedNumber n = ReadZoomText(c.Text);
    EXPECT_EQ(n.Check, c.Check) << '"' << c.Text << '"';
    if (c.Check == TNumberCheck::Ok) { EXPECT_EQ(n.Value, c.Value) << c.Text; }
  }
}

// Sizes are rounded to the nearest half point: 10.55 is 21.1 and gives 21, 0.8 is 1.6 and gives 2.
// The range of 2 to 2000 applies after rounding, so 0.8 passes as 1 point while 0.4 (1 half point)
// and 1000.5 (2001) fail. Text that does not start with a number counts as Empty; a number
// followed by other characters is Invalid.
TEST(ToolbarNumbersTest, FontSizeTextInHalfPoints) {
  const ZoomCase cases[] = {
      {"10.5", TNumberCheck::Ok, 21},        {"10,55", TNumberCheck::Ok, 21},
      {"12", TNumberCheck::Ok, 24},          {".5", TNumberCheck::OutOfRange, 0},
      {",8", TNumberCheck::Ok, 2},           {"0.8", TNumberCheck::Ok, 2},
      {"0.4", TNumberCheck::OutOfRange, 0},  {"1000", TNumberCheck::Ok, 2000},
      {"1000.5", TNumberCheck::OutOfRange, 0}, {"10.", TNumberCheck::Ok, 20},
      {"abc", TNumberCheck::Empty, 0},       {"", TNumberCheck::Empty, 0},
      {"1a", TNumberCheck::Invalid, 0},      {"10 pt", TNumberCheck::Invalid, 0},
      {"99999999999", TNumberCheck::OutOfRange, 0},
  };
  for (const ZoomCase& c : cases) {
    // With "." as the separator a comma is taken as well, as the rows "10,55" and ",8" show.
    const TTypedNumber n = ReadFontSizeText(c.Text, ".");
    EXPECT_EQ(n.Check, c.Check) << '"' << c.Text << '"';
    if (c.Check == TNumberCheck::Ok) { EXPECT_EQ(n.Value, c.Value) << c.Text; }
  }
  // A locale separator of its own wins over "," and ".".
  EXPECT_EQ(ReadFontSizeText("10;5", ";").Value, 21);
}

// The 6 comes off the available height before it is divided by the row height: (326 - 6) / 50
// gives 6 rows. The column count is the item count over the rows, rounded up, and the rows are
// then evened out: 31 items in 3 columns need 11 rows, not the full 12.
TEST(ToolbarMenuColumnsTest, LongMenusSplitIntoColumnsOfAtMostTwelveRows) {
  // 31 items where 6 rows of 50 fit: 6 columns of 6, 6, 6, 6, 6 and 1.
  TMenuColumns c = ComputeMenuColumns(31, 6 * 50 + 6 + 20, 6, 50);
  EXPECT_EQ(c.Columns, 6);
  EXPECT_EQ(c.Rows, 6);
  // Holds the index of the first item of the second and later columns, so it has one entry fewer
  // than there are columns.
  EXPECT_EQ(c.FirstOfColumn, (std::vector<std::int32_t>{6, 12, 18, 24, 30}));
  // Room for 20 rows: the limit of 12 gives 3 columns of 11, 11 and 9.
  c = ComputeMenuColumns(31, 20 * 50 + 6, 6, 50);
  EXPECT_EQ(c.Columns, 3);
  EXPECT_EQ(c.Rows, 11);
  EXPECT_EQ(c.FirstOfColumn, (std::vector<std::int32_t>{11, 22}));
  // Less room than one item still gives one row per column.
  c = ComputeMenuColumns(3, 10, 6, 50);
  EXPECT_EQ(c.Columns, 3);
}

// Pairs are grouped by source. With three layouts a separator opens each group after the first;
// with two, where a group is a single item, there is none. One layout has no partner and gives an
// empty list.
TEST(ToolbarLayoutPairsTest, TwoAndThreeLayouts) {
  EXPECT_TRUE(LayoutPairItems({"English"}, 0).empty());
  std::vector<TLayoutPairItem> two = LayoutPairItems({"English", "German"}, 1);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].Caption, "English >>> German");
  EXPECT_EQ(two[1].Caption, "German >>> English");
  // The tag packs both indexes, the target in the low byte and the source times 256: German (1) to
  // English (0) is 256, C (2) to B (1) is 513.
  EXPECT_EQ(two[1].Tag, 0 + 256 * 1);
  EXPECT_FALSE(two[0].SeparatorBefore || two[1].SeparatorBefore);
  // Active German: German into the layout before it.
  EXPECT_TRUE(two[1].Default);
  EXPECT_FALSE(two[0].Default);

  std::vector<TLayoutPairItem> three = LayoutPairItems({"A", "B", "C"}, 0);
  ASSERT_EQ(three.size(), 6u);
  const std::vector<bool> separators{false, false, true, false, true, false};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(three[i].SeparatorBefore, separators[i]) << i;
  EXPECT_EQ(three[2].Caption, "B >>> A");
  EXPECT_EQ(three[5].Tag, 1 + 256 * 2);
  // The first layout active: the one before it is the last.
  for (const TLayoutPairItem& p : three) EXPECT_EQ(p.Default, p.Source == 0 && p.Target == 2) << p.Caption;
}

// ---- the manager, headless ------------------------------------------------------

class ToolbarManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = SetMessageBoxHost(&host);
    savedSources = ToolbarDropDownSources();
    // Emptied after saving, so a test sees a source only if it sets one itself.
    ToolbarDropDownSources() = {};
    InitFormatRecords(1033);
    doc = std::make_unique<TDoc>(false);
    savedCommandHooks = CommandHooks();
    CommandHooks().ActiveDoc = [this] { return doc.get(); };
    // Owner of the button and, in the derived fixture, of the combo box, so TearDown frees this
    // one object instead of each control.
    owner = new TComponent(nullptr);
    manager.CreateMenus(owner);
    button = new TCommandBarButton(owner);
  }
  // The components go first, while the document and the hooks still exist. The hooks are put back
  // before doc is reset, so ActiveDoc cannot hand out a freed document.
  void TearDown() override {
    owner->Free();
    CommandHooks() = savedCommandHooks;
    doc.reset();
    ToolbarDropDownSources() = savedSources;
    SetMessageBoxHost(previous);
  }
  // Opens the menu of the button with command Id; the menu's captions.
  std::vector<std::string> Open(TCommandId Id) {
    // DropDownPopup receives just the menu, and GeneralMenu serves both 3360 and 3960, so the
    // button's Tag and PopupComponent have to be set before the call.
    button->Tag = Id;
    TPopupMenu* menu = manager.MenuFor(Id);
    EXPECT_NE(menu, nullptr) << Id;
    if (!menu) return {};
    menu->PopupComponent = button;
    manager.DropDownPopup(menu);
    std::vector<std::string> captions;
    for (std::int32_t i = 0; i < menu->Items->GetCount(); ++i) {
      TMenuItem* item = menu->Items->GetItem(i);
      std::string c = item->Caption;
      // WideCaption wins over Caption when it is set. Copying its 16-bit units into chars keeps
      // ASCII text intact, which is enough for the captions spelled out in these tests.
      if (!item->WideCaption.empty()) c = std::string(item->WideCaption.begin(), item->WideCaption.end());
      // Disabled items come back in brackets, so a test compares text and state at once.
      captions.push_back(item->Enabled ? c : "[" + c + "]");
    }
    return captions;
  }

  // Takes the place of real message boxes and keeps what was asked for in Shown and Sounds.
  testsupport::TRecordingHost host;
  std::unique_ptr<TDoc> doc;
  TCommandHooks savedCommandHooks;
  TMessageBoxHost* previous = nullptr;
  TToolbarDropDownSources savedSources;
  TComponent* owner = nullptr;
  TCommandBarButton* button = nullptr;
  TToolbarManager manager;
};

TEST_F(ToolbarManagerTest, PasteOptionsShowTheHistoryOnlyWhenThereIsOne) {
  const std::vector<std::string> options{"Paste As New &Rows", "Paste As New &Columns", "Paste C&ells",
                                         "Paste as Cell C&ontents"};
  std::vector<std::string> shown = Open(3360);
  // Outside a table the paste options show disabled.
  for (std::string& c : shown)
    if (c.size() > 2 && c.front() == '[') c = c.substr(1, c.size() - 2);
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4), options);
  EXPECT_EQ(shown.size(), 4u) << "no separators and no history without entries";
  EXPECT_EQ(host.Sounds, std::vector<int>{400});

  std::vector<std::int32_t> pasted;
  // The history is fetched when the menu opens, so setting the source between two openings is
  // enough to bring it up.
  ToolbarDropDownSources().ClipboardHistory = [] { return std::vector<std::u16string>{u"first", u"second"}; };
  ToolbarDropDownSources().PasteHistoryEntry = [&](std::int32_t I) { pasted.push_back(I); };
  shown = Open(3360);
  // Four options, then a separator, the two entries, another separator and the clear item.
  ASSERT_EQ(shown.size(), 4u + 5u);
  EXPECT_EQ(shown[8], "Cl&ear Clipboard History");
  EXPECT_EQ(shown[4], "-");
  EXPECT_EQ(shown[5], "first");
  EXPECT_EQ(shown[6], "second");
  EXPECT_EQ(shown[7], "-");
  // Item 6 is the second entry; the source gets its index in the history, 1, not its place in the
  // menu.
  manager.GeneralMenu->Items->GetItem(6)->Click();
  EXPECT_EQ(pasted, std::vector<std::int32_t>{1});
}

TEST_F(ToolbarManagerTest, EmptyHistoriesAndGalleries) {
  // No file history: the single disabled item, not the resource's items.
  EXPECT_EQ(Open(3620), std::vector<std::string>{"[(No history)]"});
  // A command without a menu of its own, and the galleries not made yet.
  EXPECT_EQ(Open(9320), std::vector<std::string>{"[(Empty)]"});
  EXPECT_EQ(Open(702), std::vector<std::string>{"[(Empty)]"});
}

TEST_F(ToolbarManagerTest, TheFileHistoryStandsAboveTheResourceItems) {
  auto dispatcher = std::make_unique<TDocDispatcher>();
  SetDocDispatcher(dispatcher.get());
  TStringList& files = dispatcher->RecentLists[TDocDispatcher::InsertDocFiles].Items;
  files.Add("/docs/a&b.rtf");
  files.Add("/docs/c.rtf");
  std::vector<std::string> shown = Open(3620);
  ASSERT_EQ(shown.size(), 5u);
  // A single & would mark an access key in a menu caption, so the one in the file name is doubled.
  EXPECT_EQ(shown[0], "/docs/a&&b.rtf");
  EXPECT_EQ(shown[1], "/docs/c.rtf");
  EXPECT_NE(shown[3].find("Remove &Obsolete"), std::string::npos);
}

// A recent language chosen on the toolbar sets the language of the selection
// (never the font colour) and moves to the front of the history.
TEST_F(ToolbarManagerTest, ALanguageOfTheHistorySetsTheSelectionsLanguage) {
  // The click below changes the document through commands, whose workers must be registered first.
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  edittest::Fill(*doc, {"Bonjour tout le monde"});
  TLangManager* langs = GetLangManager();
  ASSERT_NE(langs, nullptr);
  // French goes in before German, so it is not at the front until the click moves it; the other
  // way round the last check would hold without any move.
  langs->AddToHistory(1036);
  langs->AddToHistory(1031);
  Open(12440);
  TMenuItem* french = nullptr;
  // Language items carry the language id negated in Tag, so the French one is found whatever its
  // place in the menu.
  for (std::int32_t i = 0; i < manager.LanguageMenu->Items->GetCount(); ++i)
    if (manager.LanguageMenu->Items->GetItem(i)->Tag == -1036) french = manager.LanguageMenu->Items->GetItem(i);
  ASSERT_NE(french, nullptr);
  // Covers "Bonjour", characters 0 to 7; the format is read at position 2, well inside it. The
  // item acts on the selection at the time of the click, not of the opening.
  SetSelection(*doc, 0, 0, 0, 7, 0);
  TCharFormat before;
  doc->GetRawCharFormatAt(0, 2, before);
  french->Click();
  TCharFormat after;
  doc->GetRawCharFormatAt(0, 2, after);
  EXPECT_EQ(after.Language, 1036);
  EXPECT_EQ(after.Color, before.Color);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(langs->History.GetItem(0)), 1036);
}

// The date formats offered are those of the language the chosen date goes
// in: with a selection of two languages, the first selected character's
// (French has formats of its own).
TEST_F(ToolbarManagerTest, DateFormatsFollowTheFirstSelectedCharactersLanguage) {
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  edittest::Fill(*doc, {"Bonjour Hello"});
  TLangManager* langs = GetLangManager();
  ASSERT_NE(langs, nullptr);
  langs->AddToHistory(1036);
  Open(12440);
  SetSelection(*doc, 0, 0, 0, 7, 0);
  // Makes "Bonjour" French through the menu and leaves "Hello", characters 8 to 13, in its first
  // language.
  for (std::int32_t i = 0; i < manager.LanguageMenu->Items->GetCount(); ++i)
    if (manager.LanguageMenu->Items->GetItem(i)->Tag == -1036) manager.LanguageMenu->Items->GetItem(i)->Click();
  auto proposed = [&] { return Open(3540); };
  SetActiveDoc(doc.get());
  SetSelection(*doc, 0, 8, 0, 13, 0);
  const std::vector<std::string> own = proposed();
  SetSelection(*doc, 0, 0, 0, 7, 0);
  const std::vector<std::string> french = proposed();
  // If both words gave the same formats, the comparisons below would prove nothing.
  ASSERT_NE(own, french);
  SetSelection(*doc, 0, 0, 0, 13, 0);
  EXPECT_EQ(proposed(), french);
  // Runs from 13 back to 4, which lies inside "Bonjour". Taking the starting end of the selection
  // would look at the end of "Hello" instead.
  SetSelection(*doc, 0, 13, 0, 4, 0);
  EXPECT_EQ(proposed(), french) << "a selection made backwards starts at its first character too";
  // TearDown frees doc, so the global pointer is cleared before that.
  SetActiveDoc(nullptr);
}

TEST_F(ToolbarManagerTest, KeyboardLayoutPairsRunTheTranslation) {
  // Returns the layout names and reports the index of the active one through the reference.
  ToolbarDropDownSources().KeyboardLayouts = [](std::int32_t& Active) {
    Active = 0;
    return std::vector<std::string>{"English", "German", "French"};
  };
  std::vector<TCommandParam> runs;
  CommandManager().Plug(204000, TCommandHandler{nullptr, [&](TCommandManager&, TCommandId, const TCommandParam* P) {
                                                  // Copied, because P belongs to the caller and the
                                                  // values are checked after the click has returned.
                                                  runs.push_back(*P);
                                                }, nullptr, nullptr});
  const std::vector<std::string> shown = Open(3960);
  EXPECT_EQ(shown, (std::vector<std::string>{"English >>> German", "English >>> French", "-", "German >>> English",
                                             "German >>> French", "-", "French >>> English", "French >>> German"}));
  // Separators count as items, so index 4 is "German >>> French": source 1 arrives in Value and
  // target 2 in Target.
  manager.GeneralMenu->Items->GetItem(4)->Click();
  // Unplugged before the first ASSERT, which could leave the test early, because the handler
  // refers to the local runs.
  CommandManager().Unplug(204000, 204000);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Mode, 2);
  EXPECT_EQ(runs[0].Value, 1);
  EXPECT_EQ(runs[0].Target, 2);
  // Fewer than two layouts: nothing but "(Empty)".
  ToolbarDropDownSources().KeyboardLayouts = [](std::int32_t& Active) {
    Active = 0;
    return std::vector<std::string>{"English"};
  };
  EXPECT_EQ(Open(3960), std::vector<std::string>{"[(Empty)]"});
}

// The folder is searched with its subfolders, captions lose the file extension, and notes.txt is
// left out.
TEST_F(ToolbarManagerTest, QuickTablePreviewsAreRenderedOnlyForChangedFiles) {
  const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "quicktables";
  // Files left by an earlier run would spoil the first opening, which expects an empty folder.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "Tables" / "More");
  const std::string savedFolder = Options.ClipLib.Folder;
  Options.ClipLib.Folder = root.string();
  std::vector<std::string> rendered;
  // Records the calls and refuses the broken file, so the failure path runs without a real reader.
  ToolbarDropDownSources().RenderQuickTable = [&](const std::string& File, TBitmap&) {
    rendered.push_back(std::filesystem::path(File).filename().string());
    return File.find("broken") == std::string::npos;
  };
  EXPECT_EQ(Open(15900), std::vector<std::string>{"[(Empty)]"});
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the menu opens.
  std::ofstream(root / "Tables" / "Grid.rtf") << "{\\rtf1 grid}";
  std::ofstream(root / "Tables" / "More" / "Plain.docx") << "x";
  std::ofstream(root / "Tables" / "broken.doc") << "x";
  std::ofstream(root / "Tables" / "notes.txt") << "x";

  EXPECT_EQ(Open(15900), (std::vector<std::string>{"Grid", "Plain", "broken", "Edit Quick Tables..."}));
  // The broken file is tried as well, hence three calls for two pictures.
  EXPECT_EQ(rendered.size(), 3u);
  ASSERT_EQ(manager.QuickTablePreviews.size(), 3u);
  // A file no reader takes keeps its slot without a picture.
  EXPECT_EQ(manager.QuickTablePreviews[2], nullptr);
  EXPECT_NE(manager.QuickTablePreviews[0], nullptr);

  rendered.clear();
  Open(15900);
  // The null slot of the broken file does not cause another try either.
  EXPECT_TRUE(rendered.empty()) << "a second opening without changes renders nothing";
  // A changed size (same time of day or not) is a change.
  std::ofstream(root / "Tables" / "Grid.rtf", std::ios::app) << " more";
  Open(15900);
  // One file grew, yet all three are rendered again: a change anywhere redoes the whole set.
  EXPECT_EQ(rendered.size(), 3u);
  Options.ClipLib.Folder = savedFolder;
  std::filesystem::remove_all(root);
}

// Adds a combo box and records the commands it runs: 206100 takes a zoom in percent, 212200 a font
// size in half points.
class ToolbarComboTest : public ToolbarManagerTest {
 protected:
  void SetUp() override {
    ToolbarManagerTest::SetUp();
    for (TCommandId id : {206100, 212200})
      CommandManager().Plug(id, TCommandHandler{nullptr, [this](TCommandManager&, TCommandId Id, const TCommandParam* P) {
                                                  runs.emplace_back(Id, P->Value);
                                                }, nullptr, nullptr});
    // Needs owner, so the base SetUp has to run first.
    box = new TComboBox(owner);
  }
  void TearDown() override {
    // The handlers hold this, so they are unplugged before the fixture is taken apart.
    CommandManager().Unplug(206100, 206100);
    CommandManager().Unplug(212200, 212200);
    ToolbarManagerTest::TearDown();
  }
  // Tag tells the manager which command the box stands for, so one box serves both commands.
  void Type(TCommandId Id, const std::string& Text) {
    box->Tag = Id;
    box->SetText(Text);
    manager.ComboBoxClick(box);
  }
  std::vector<std::pair<TCommandId, std::int32_t>> runs;
  TComboBox* box = nullptr;
};

// Three of the seven texts run a command and four give a message, in the order typed. The range
// message speaks of points while the command gets half points, so "1000" runs with 2000.
TEST_F(ToolbarComboTest, TypedNumbersRunOrWarn) {
  Type(206100, "150 %");
  Type(206100, "%150");
  Type(206100, "9");
  Type(212200, "10,55");
  Type(212200, "0.4");
  Type(212200, "1000.5");
  Type(212200, "1000");
  EXPECT_EQ(runs, (std::vector<std::pair<TCommandId, std::int32_t>>{{206100, 150}, {212200, 21}, {212200, 2000}}));
  EXPECT_EQ(host.Shown, (std::vector<std::string>{"The specified number is invalid.",
                                                  "The number must be between 10% and 500%.",
                                                  "The number must be between 1 and 1000.",
                                                  "The number must be between 1 and 1000."}));
}

// A key set to 0 has been consumed. Escape (27) and Enter both consume the key and give the focus
// back to the document, but only Enter runs the command; a letter passes through to the box.
TEST_F(ToolbarComboTest, EnterRunsTheBoxAndEscapeOnlyLeavesIt) {
  std::int32_t focused = 0;
  ToolbarDropDownSources().FocusDocument = [&] { ++focused; };
  box->Tag = 206100;
  box->SetText("200");
  char key = 27;
  manager.ComboBoxKeyPress(box, key);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(runs.empty());
  key = '\r';
  manager.ComboBoxKeyPress(box, key);
  EXPECT_EQ(key, 0);
  EXPECT_EQ(runs, (std::vector<std::pair<TCommandId, std::int32_t>>{{206100, 200}}));
  EXPECT_EQ(focused, 2);
  key = 'a';
  manager.ComboBoxKeyPress(box, key);
  EXPECT_EQ(key, 'a');
}

}  // namespace
