// The run-time menu handlers: a bookmark chosen from a menu's list, a
// language chosen from a menu, and the Format Brush's style name after a command changed what the brush holds.
#include <string>

#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Formats.h"
#include "tests/ui/commands/FieldCommandTestSupport.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/MenuHandlers.h"
#include "ui/commands/ToolCommands.h"

using namespace cmdtest;

namespace {

class TMenuHandlersTest : public TFieldCommandTest {};

TEST_F(TMenuHandlersTest, ABookmarkFromTheMenuIsGoneToWithoutSelectingIt) {
  // "alpha" is bookmark "a" in the first paragraph, "gamma" bookmark "c" in the third.
  Open("{\\*\\bkmkstart a}alpha{\\*\\bkmkend a}\\par beta\\par ga{\\*\\bkmkstart c}mma{\\*\\bkmkend c}");
  CaretTo(1, 2);
  ASSERT_EQ(doc->BookmarkNames.Count, 2);
  GoToBookmarkFromMenu(1);
  EXPECT_EQ(doc->Caret.Par, 2);
  EXPECT_EQ(doc->Caret.Offset, 2);
  EXPECT_TRUE(doc->Selection->IsEmpty());
  GoToBookmarkFromMenu(0);
  EXPECT_EQ(doc->Caret.Par, 0);
  EXPECT_EQ(doc->Caret.Offset, 0);
  // An index beyond the list, or no document, does nothing.
  CaretTo(1, 1);
  for (std::int32_t index : {2, -1}) {
    GoToBookmarkFromMenu(index);
    EXPECT_EQ(doc->Caret.Par, 1);
  }
  Close();
  GoToBookmarkFromMenu(0);
}

// From the spelling pop-up the language goes to the word at the caret; from
// a control's drop-down it waits for typing, as any format without a
// selection does while "Format without selection" is off. Either way it is
// one "change language" step and the most recent language.
TEST_F(TMenuHandlersTest, ALanguageFromAMenuGoesToTheWordOnlyFromThePopUp) {
  const std::uint32_t savedEdit = Options.Edit.Flags;
  Options.Edit.Flags &= ~EditFormatWithoutSelection;
  for (const bool ofControl : {false, true}) {
    SCOPED_TRACE(ofControl ? "drop-down of a control" : "spelling pop-up");
    Open("\\lang1033 one two three");
    CaretTo(0, 5);
    const std::int32_t steps = doc->History->Count;
    SetLanguageFromMenu(1036, ofControl);
    const auto language = [&](std::int32_t Offset) {
      TCharFormat f;
      doc->GetRawCharFormatAt(0, Offset, f);
      return f.Language;
    };
    if (ofControl) {
      EXPECT_EQ(language(5), 1033);
      EXPECT_EQ(doc->TypingFormat.Language, 1036);
    } else {
      EXPECT_EQ(language(3), 1033);
      EXPECT_EQ(language(4), 1036);
      EXPECT_EQ(language(6), 1036);
      EXPECT_EQ(language(7), 1033);
      ASSERT_EQ(doc->History->Count, steps + 1);
      EXPECT_EQ(doc->GetOperation(doc->History->Count - 1)->UndoName, unChangeLanguage);
    }
    EXPECT_FALSE(doc->Flag(mfFormatWordAtCaret));
    EXPECT_EQ(doc->UndoNameOverride, NoUndoNameOverride);
    ASSERT_GT(GetLangManager()->History.Count, 0);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(GetLangManager()->History.GetItem(0)), 1036);
    Close();
  }
  Options.Edit.Flags = savedEdit;
}

TEST_F(TMenuHandlersTest, TheBrushLosesItsStyleNameOnceItHoldsSomething) {
  int repaints = 0;
  const auto savedRepaint = ToolCommandHooks().RepaintToolbars;
  ToolCommandHooks().RepaintToolbars = [&] { ++repaints; };
  const TCharFormat savedChar = GetBrushCharFormat();
  struct TCase {
    const char* What;
    bool ParSet, CharSet;
    const char* Style;
    const char* StyleAfter;
    int Repaints;
  } cases[] = {
      {"a paragraph field set", true, false, "Heading 1", "", 1},
      {"a font field set", false, true, "Heading 1", "", 1},
      {"nothing set: the name stays", false, false, "Heading 1", "Heading 1", 0},
      {"no name: nothing to drop", true, true, "", "", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    repaints = 0;
    TParFormat par = UnsetParFormat;
    if (c.ParSet) par.FirstIndent = 360;
    SetParFormatClipboard(par, c.Style);
    if (!c.ParSet) ParFormatClipboard.Valid = 0;
    TCharFormat font = UnsetCharFormat;
    if (c.CharSet) font.Size = 24;
    SetBrushCharFormat(font);
    DropBrushStyleName();
    EXPECT_EQ(ParFormatClipboard.StyleName, c.StyleAfter);
    EXPECT_EQ(repaints, c.Repaints);
  }
  SetBrushCharFormat(savedChar);
  ParFormatClipboard.Valid = 0;
  ParFormatClipboard.StyleName.clear();
  ToolCommandHooks().RepaintToolbars = savedRepaint;
}

}  // namespace
