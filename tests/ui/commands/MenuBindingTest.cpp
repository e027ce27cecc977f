// Menus bound to commands: captions with hot keys, access keys, the state
// rules per id, separators around run-time lists, paste variants and clicks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/framework/widgets/Menus.h"

namespace {

// Tests build a tree of items below root, plug recorders for the ids they use, prepare or update
// the menu, and then check the items or what a click ran. The hooks and recorders look into `on`
// and `disabled` at each query, so a test can change these lists between two updates without
// plugging again.
struct TMenuBindingTest : ::testing::Test {
  TCommandManager& commands = CommandManager();
  // Owns root and the items made by Add, so the one Free in TearDown releases the whole tree.
  TComponent* owner = new TComponent(nullptr);
  TMenuItem* root = new TMenuItem(owner);
  TDoc doc{true};
  std::vector<TCommandId> ran;
  // Grows together with `ran`: entry i tells whether command ran[i] came from a pop-up menu.
  std::vector<bool> ranFromPopup;
  std::vector<TCommandId> disabled;
  std::vector<TCommandId> on;
  std::vector<TCommandId> plugged;

  void SetUp() override {
    // Starts from empty hooks, so nothing set by an earlier test can answer a query.
    CommandHooks() = TCommandHooks{};
    CommandHooks().ActiveDoc = [this] { return &doc; };
    CommandHooks().IsOn = [this](TCommandId Id) { return std::find(on.begin(), on.end(), Id) != on.end(); };
    MenuQueries() = TMenuQueries{};
  }
  void TearDown() override {
    owner->Free();
    // The handlers hold a pointer to this fixture, so they must leave the global manager before
    // the fixture is destroyed. The same goes for the hooks reset below.
    for (TCommandId id : plugged) commands.Unplug(id, id);
    CommandHooks() = TCommandHooks{};
    MenuQueries() = TMenuQueries{};
    // 255 means that there is no table content to paste.
    commands.PasteTableKind = 255;
  }
  // Plugs a recorder for Id whose enabled state follows `disabled`.
  void Plug(TCommandId Id) {
    TCommandHandler h;
    h.Execute = [this](TCommandManager& M, TCommandId I) {
      ran.push_back(I);
      // Has to be read while the command runs, since the flag is off again after the click.
      ranFromPopup.push_back(M.HasFlag(cmfFromPopupMenu));
    };
    h.IsEnabled = [this](TCommandManager&, TCommandId I) {
      return std::find(disabled.begin(), disabled.end(), I) == disabled.end();
    };
    commands.Plug(Id, h);
    plugged.push_back(Id);
  }
  TMenuItem* Add(TMenuItem* Parent, const std::string& Caption, TCommandId Id) {
    auto* item = new TMenuItem(owner);
    item->Caption = Caption;
    // The tag ties an item to its command. Separators and submenus get 0.
    item->Tag = Id;
    Parent->Add(item);
    return item;
  }
  std::vector<std::string> Captions(TMenuItem* Parent) {
    std::vector<std::string> out;
    for (int i = 0; i < Parent->GetCount(); ++i) out.push_back(Parent->GetItem(i)->Caption);
    return out;
  }
};

// The text after the tab is replaced by the command's current hot key, so "Ctrl+Q" gives way to
// "Ctrl+S". Command 105 has no hot key, so its tab goes together with the old "F99". Access keys
// and "&&" in front of the tab stay untouched.
TEST_F(TMenuBindingTest, PreparedCaptionsShowTheCurrentHotKey) {
  Plug(180);
  Plug(105);
  // The hot keys are shared by the whole program, so the old ones are kept here and put back
  // before the test ends.
  const auto saved = HotKeyManager().GetCommandHotKeys(180);
  TMenuItem* save = Add(root, "&Save\tCtrl+Q", 180);
  TMenuItem* plain = Add(root, "From &Template && More\tF99", 105);
  HotKeyManager().SetCommandHotKeys(105, {});
  HotKeyManager().SetCommandHotKeys(180, {MakeHotKey(4, 'S')});
  PrepareMenu(commands, root);
  EXPECT_EQ(save->Caption, "&Save\tCtrl+S");
  EXPECT_EQ(plain->Caption, "From &Template && More");

  // Modifier 4 gave "Ctrl" above, and 4 | 1 gives "Ctrl+Shift". Preparing the same menu again must
  // replace the text after the tab, not add to it.
  HotKeyManager().SetCommandHotKeys(180, {MakeHotKey(4 | 1, VK_F2)});
  PrepareMenu(commands, root);
  EXPECT_EQ(save->Caption, "&Save\tCtrl+Shift+F2");
  HotKeyManager().SetCommandHotKeys(180, saved);
  HotKeyManager().DeleteOverride(105);

  // Neither Add nor this test sets a click handler, so the command runs through what PrepareMenu
  // attached.
  save->Click();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0], 180);
}

TEST_F(TMenuBindingTest, CellAlignmentItemsShowTheirGlyphs) {
  // Gives 16120 the image 120, and 16124 none.
  MenuQueries().CommandImageIndex = [](TCommandId Id) -> std::int32_t { return Id == 16124 ? -1 : Id - 16000; };
  TMenuItem* sub = Add(root, "Cell Alignment", 0);
  TMenuItem* topLeft = Add(sub, "", 16120);
  TMenuItem* middle = Add(sub, "", 16124);
  TMenuItem* other = Add(sub, "&Save", 180);
  PrepareMenu(commands, root);
  EXPECT_EQ(topLeft->ImageIndex, 120);
  EXPECT_EQ(middle->ImageIndex, -1);  // no glyph: an empty cell
  EXPECT_EQ(other->ImageIndex, -1);
  // An assertion, because the handler is called below and calling an empty one would end the test
  // with an exception or a crash.
  ASSERT_TRUE(topLeft->OnMeasureItem);
  EXPECT_FALSE(other->OnMeasureItem);
  std::int32_t height = 0, width = 0;
  // The handler answers through its last two arguments. The sizes are scaled, so they are compared
  // with ScaleUI and not with plain numbers.
  topLeft->OnMeasureItem(topLeft, nullptr, height, width);
  EXPECT_EQ(width, ScaleUI(23));
  EXPECT_EQ(height, ScaleUI(33));
}

// Only the last caption changes: if its access key is taken by another item, the key moves to a
// letter of its own caption that is still free, and if there is none the "&" goes.
TEST(MenuAccessKeys, FixMnemonicCases) {
  struct TCase {
    std::vector<std::string> Captions;  // the last one is fixed
    const char* Expected;
  };
  // Traced for "&Fonts": F belongs to "&File" and o to "F&ormat", so n is the first free letter.
  // In "A&b" both letters are taken, although the "b" is small, so upper and lower case count as
  // the same key.
  const TCase cases[] = {
      {{"&File", "&Format"}, "F&ormat"},                    // the later item moves on
      {{"&File", "&Edit", "&Format"}, "F&ormat"},
      {{"&File", "&Edit"}, "&Edit"},                        // its own letter is free
      {{"&File", "F&ormat", "&Fonts"}, "Fo&nts"},           // skips letters of other items
      {{"&Tom", "&Tom && Jerry"}, "T&om && Jerry"},          // "&&" stays and is no access key
      {{"&A", "&B", "A&b"}, "Ab"},                          // nothing left: no access key
      {{"&Save", "&Save\tCtrl+S"}, "S&ave\tCtrl+S"},
      {{"&S", "&T", "&S\tCtrl+X"}, "S\tCtrl+X"},            // the search stops at the tab
      {{"&Q", "&Q1"}, "Q&1"},                               // digits count
      {{"&Aa", "No key"}, "No key"},
  };
  for (const TCase& c : cases) {
    auto* owner = new TComponent(nullptr);
    auto* root = new TMenuItem(owner);
    TMenuItem* last = nullptr;
    for (const auto& caption : c.Captions) {
      last = new TMenuItem(owner);
      last->Caption = caption;
      root->Add(last);
    }
    // The item is already in its parent by now, as FixMnemonic gets nothing else from which to
    // find the other items.
    FixMnemonic(last);
    EXPECT_EQ(last->Caption, c.Expected) << c.Captions.back();
    owner->Free();
  }
}

// "&Format" comes first and keeps F, so "&File" moves on to i. The E of "&Edit" and the x of
// "E&xtra" are free and stay.
TEST_F(TMenuBindingTest, UpdateFixesTopLevelKeysButNeverTheFirst) {
  Add(root, "&Format", 0);
  Add(root, "&File", 0);
  Add(root, "&Edit", 0);
  Add(root, "E&xtra", 0);
  UpdateMenu(commands, root, false);
  EXPECT_EQ(Captions(root), (std::vector<std::string>{"&Format", "F&ile", "&Edit", "E&xtra"}));
}

// The last argument of UpdateMenu says whether the menu is a pop-up. That decides whether 6060 may
// show its check mark, while 6000 shows it in both kinds of menu.
TEST_F(TMenuBindingTest, ChecksDependOnTheMenu) {
  for (TCommandId id : {6060, 6000, 6133}) Plug(id);
  on = {6060, 6000};
  TMenuItem* ruler = Add(root, "&Ruler", 6060);
  TMenuItem* symbols = Add(root, "&Symbols", 6000);
  TMenuItem* vertical = Add(root, "&Vertical", 6133);
  UpdateMenu(commands, root, false);
  EXPECT_TRUE(ruler->Checked);
  EXPECT_TRUE(symbols->Checked);
  EXPECT_TRUE(vertical->Visible);
  UpdateMenu(commands, root, true);
  EXPECT_FALSE(ruler->Checked);  // never in pop-up menus
  EXPECT_TRUE(symbols->Checked);
  // A disabled 6133 disappears from the pop-up; it is not merely greyed.
  disabled = {6133};
  UpdateMenu(commands, root, true);
  EXPECT_FALSE(vertical->Visible);
}

TEST_F(TMenuBindingTest, UndoCaptionNamesTheOperation) {
  Plug(3840);
  // With undo disabled there is no step to name, so the caption is the bare word.
  disabled = {3840};
  TMenuItem* undo = Add(root, "&Undo", 3840);
  UpdateMenu(commands, root, false);
  // The hot key is appended by the same function to the expected text, so the test holds for any
  // key assignment.
  EXPECT_EQ(undo->Caption, HotKeyManager().AppendHotKeyText(3840, "&Undo"));

  disabled.clear();
  auto* op = new TOperation(&doc, unFindReplace);
  doc.History->Add(op);
  // Makes the added operation the current step, the one whose name the caption must show.
  doc.HistoryIndex = 0;
  UpdateMenu(commands, root, false);
  // The name's "&" is doubled so it gives no access key.
  std::string name = OperationNames[unFindReplace];
  std::string doubled;
  for (char c : name) doubled += c == '&' ? std::string("&&") : std::string(1, c);
  EXPECT_EQ(undo->Caption, HotKeyManager().AppendHotKeyText(3840, "&Undo " + doubled));
}

TEST_F(TMenuBindingTest, CaptionsThatFollowTheDocument) {
  // Static, so the hooks can read them without capturing, and setting them anew for each case is
  // enough to change the answers.
  static int footnotes = 0, endnotes = 0, kind = 0, pictures = 0;
  MenuQueries().NotesAtSelection = [](bool End) { return End ? endnotes : footnotes; };
  MenuQueries().TableSelectionKind = [] { return kind; };
  MenuQueries().ObjectsSelected = [](bool) { return pictures; };
  struct TCase {
    TCommandId Id;
    int Footnotes, Endnotes, Kind, Pictures;
    const char* Caption;
  };
  // One note gives the singular and more give the plural. Each id looks at its own kind: 5064 with
  // two footnotes and one endnote says "Endnote". Only the captions of the 150xxx ids show a
  // number, and 150224 and 150200 leave it out when it is 1.
  const TCase cases[] = {
      {5063, 1, 0, 0, 0, "&Delete Footnote"},
      {5063, 2, 0, 0, 0, "&Delete Footnotes"},
      {5064, 2, 1, 0, 0, "&Delete Endnote"},
      {5057, 0, 3, 0, 0, "&Convert To Footnotes"},
      {5085, 2, 0, 0, 0, "Se&lect Footnotes"},
      {150226, 2, 3, 0, 0, "&Footnotes (2) && Endnotes (3)"},
      {150224, 1, 0, 0, 0, "&Footnote"},
      {150224, 4, 0, 0, 0, "&Footnotes (4)"},
      {16150, 0, 0, 0, 0, "Delete Cells..."},
      {16150, 0, 0, 1, 0, "Delete Columns"},
      {16150, 0, 0, 2, 0, "Delete Rows"},
      {16150, 0, 0, 3, 0, "Delete Table"},
      {150200, 0, 0, 0, 1, "Pic&ture"},
      {150200, 0, 0, 0, 3, "Pic&tures (3)"},
  };
  for (const TCase& c : cases) {
    // Ids from MenuPlaceholderFirst on are not commands, so there is no handler to plug for them.
    if (c.Id < MenuPlaceholderFirst) Plug(c.Id);
    footnotes = c.Footnotes, endnotes = c.Endnotes, kind = c.Kind, pictures = c.Pictures;
    // No case expects "?", so a match proves that the caption was written by the update.
    TMenuItem* item = Add(root, "?", c.Id);
    UpdateMenuItem(commands, item, true);
    EXPECT_EQ(item->Caption, c.Caption) << c.Id;
    EXPECT_TRUE(item->Enabled) << c.Id;  // placeholders are never disabled
  }
  // Without a target document the table item says the least.
  CommandHooks().ActiveDoc = [] { return static_cast<TDoc*>(nullptr); };
  // With a document, kind 3 gives "Delete Table", so this shows that the missing document takes
  // precedence over the kind.
  kind = 3;
  TMenuItem* cells = Add(root, "?", 16150);
  UpdateMenuItem(commands, cells, true);
  EXPECT_EQ(cells->Caption, "Delete Cells...");
}

// The kind of table content picks the command: 1 means new columns, 2 and 3 new rows, 0 cells.
// Kind 1 with columns disabled falls back to cells. Kind 255 also gives 3383 while that is
// enabled, and plain 3360 when it is not.
TEST_F(TMenuBindingTest, PasteVariantByTableSelectionKind) {
  for (TCommandId id : {3360, 3381, 3382, 3383}) Plug(id);
  struct TCase {
    std::uint8_t Kind;
    bool ColumnsEnabled, CellsEnabled;
    TCommandId Expected;
  };
  const TCase cases[] = {
      {255, true, false, 3360},  // no table content to paste
      {255, true, true, 3383},  {0, true, true, 3383},   {1, true, true, 3382},
      {1, false, true, 3383},   {2, true, true, 3381},   {3, true, true, 3381},
  };
  for (const TCase& c : cases) {
    commands.PasteTableKind = c.Kind;
    disabled.clear();
    if (!c.ColumnsEnabled) disabled.push_back(3382);
    if (!c.CellsEnabled) disabled.push_back(3383);
    // The cast makes the message show a number; a std::uint8_t would be printed as a character.
    EXPECT_EQ(GetPasteVariant(commands), c.Expected) << int(c.Kind);
  }
  commands.PasteTableKind = 1;
  disabled.clear();
  TMenuItem* paste = Add(root, "&Paste", 3360);
  TMenuItem* rows = Add(root, "Rows", 3381);
  TMenuItem* columns = Add(root, "Columns", 3382);
  disabled = {3381};
  UpdateMenu(commands, root, true);
  // The item keeps its own id and the hot key of 3360, and only its wording follows the variant.
  // The separate item for that variant becomes the default one.
  EXPECT_EQ(paste->Caption, HotKeyManager().AppendHotKeyText(3360, "Paste As New Columns"));
  EXPECT_TRUE(columns->Default);
  EXPECT_FALSE(rows->Visible);

  EXPECT_EQ(GetEditCommandCaption(3420), "C&ut");
  // The table kind is still 1 here, yet this function gives the plain caption: it does not follow
  // the variant.
  EXPECT_EQ(GetEditCommandCaption(3360), "&Paste");
}

TEST_F(TMenuBindingTest, SeparatorsAroundListMarkers) {
  // A submenu with only the recent-list markers and separators, then built.
  TMenuItem* sub = Add(root, "Recent", 0);
  Add(sub, "-", 0);
  Add(sub, "[start]", cmRecentStart);
  Add(sub, "-", 0);
  Add(sub, "one.rtf", -1);
  Add(sub, "-", 0);
  Add(sub, "Remove All", 343);
  Add(sub, "-", 0);
  Add(sub, "[end]", cmRecentEnd);
  RemoveExtraSeparators(sub);
  // Markers count as nothing. The separator after "[start]" therefore still leads the menu and the
  // one before "[end]" still ends it, so both go with the very first one. Only the one between two
  // real items stays.
  EXPECT_EQ(Captions(sub), (std::vector<std::string>{"[start]", "one.rtf", "-", "Remove All", "[end]"}));

  TMenuItem* file = Add(root, "File", 0);
  Add(file, "Open", 120);
  Add(file, "-", 0);
  Add(file, "[start]", cmRecentStart);
  Add(file, "[end]", cmRecentEnd);
  Add(file, "-", 0);
  Add(file, "Exit", 360);
  RemoveExtraSeparators(file);
  // Between the two separators there are only markers, so they count as neighbours and the second
  // one goes.
  EXPECT_EQ(Captions(file), (std::vector<std::string>{"Open", "-", "[start]", "[end]", "Exit"}));

  UpdateMenu(commands, root, false);
  // The markers are hidden but not removed, so they still mark where the list belongs.
  EXPECT_FALSE(file->GetItem(2)->Visible);
  EXPECT_FALSE(file->GetItem(3)->Visible);
}

TEST_F(TMenuBindingTest, PopupClicksRunWithThePopupFlag) {
  Plug(3340);
  // The item is below a TMenu here, while barCopy hangs below root without one. Both have the same
  // id, so only the kind of menu can make the flags differ.
  auto* popup = new TMenu(owner);  // not a bar: a pop-up
  auto* copy = new TMenuItem(owner);
  copy->Caption = "&Copy";
  copy->Tag = 3340;
  popup->Items->Add(copy);
  TMenuItem* barCopy = Add(root, "&Copy", 3340);
  PrepareMenu(commands, popup->Items);
  PrepareMenu(commands, root);
  copy->Click();
  // Clicked second on purpose: a flag left over from the pop-up click would show up as true here.
  barCopy->Click();
  EXPECT_EQ(ran, (std::vector<TCommandId>{3340, 3340}));
  EXPECT_EQ(ranFromPopup, (std::vector<bool>{true, false}));
  EXPECT_FALSE(commands.HasFlag(cmfFromPopupMenu));
}

}  // namespace
