// The run-time menu handlers: a bookmark chosen from a menu's list, and the
// Format Brush's style name after a command changed what the brush holds.
#include <string>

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
