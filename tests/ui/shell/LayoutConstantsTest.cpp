// The start-up rescale of pixel constants given for 96 pixels per inch: each
// module's constant takes its scaled value (truncated; some kept odd), and a
// screen at 96 pixels per inch keeps every value as given.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/DocObjects.h"
#include "platform/gdi/Gdi.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/HitTest.h"
#include "ui/docwindow/RulerEditing.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/HintWindow.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/DocBarLayout.h"
#include "ui/shell/LayoutConstants.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"
#include "ui/shell/Toolbars.h"

namespace {

// A value of a status bar made at the present resolution.
std::int32_t statusBarValue(const std::function<std::int32_t(TStatusBar&)>& Read) {
  auto* bar = new TStatusBar(nullptr);
  const std::int32_t v = Read(*bar);
  bar->Free();
  return v;
}

struct TScaledConstant {
  const char* Name;
  std::function<std::int32_t()> Read;
  std::int32_t At96, At120, At144;
};

// Sets the screen's resolution for the test and puts 96 back afterwards,
// with every constant scaled back to its given value.
class LayoutConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedToolbarScreen = ToolbarScreen();
    ToolbarScreen().PixelsPerInch = 0;  // the toolbar tables follow the screen
  }
  void TearDown() override {
    scaleTo(96);
    ToolbarScreen() = savedToolbarScreen;
  }
  static void scaleTo(int Dpi) {
    SetDisplayMetrics(0, 0, Dpi, Dpi);
    ScaleLayoutConstantsToScreen();
  }
  TToolbarScreen savedToolbarScreen;
};

TEST_F(LayoutConstantsTest, EveryConstantTakesItsScaledValue) {
  const TScaledConstant constants[] = {
      // The framework's margins.
      {"drag threshold", [] { return DragThreshold(); }, 5, 6, 7},
      {"hint margin", [] { return HintMargin; }, 4, 5, 6},
      // The hyperlink box (the expander box kept odd; the second indent never scaled).
      {"expander box", [] { return THyperBox::ExpanderSize(); }, 9, 11, 13},
      {"check box", [] { return THyperBox::CheckSize(); }, 13, 16, 19},
      {"text indent", [] { return THyperBox::TextIndent(); }, 8, 10, 12},
      {"indent 1", [] { return THyperBox::Indent1Width(); }, 12, 15, 18},
      {"indent 2", [] { return THyperBox::Indent2Width; }, 22, 22, 22},
      // The clip library.
      {"clip thumbnail", [] { return ClipThumbnailSize(); }, 40, 50, 60},
      // Hit testing and page layout (the table handle kept odd).
      {"picture handle half", [] { return ObjectHandleHalf(); }, 6, 7, 9},
      {"table handle", [] { return TableHandleSize; }, 15, 19, 23},
      {"edge marker", [] { return EdgeMarkerSize(); }, 20, 25, 30},
      // The windows' least sizes.
      {"main window minimum", [] { return TMainForm::MinTrackExtent(); }, 370, 462, 555},
      {"document window minimum", [] { return DocFormMinimum(); }, 100, 125, 150},
      // The document bar.
      {"bar row height", [] { return DocBarMetrics().RowHeight; }, 26, 32, 39},
      {"bar normal width", [] { return DocBarMetrics().NormalWidth; }, 80, 100, 120},
      {"bar least size", [] { return DocBarMetrics().MinSize; }, 60, 75, 90},
      {"bar embedded least", [] { return DocBarMetrics().EmbeddedLeast; }, 100, 125, 150},
      // The ruler (indent markers at least 9 wide and odd; the gap handle odd).
      {"ruler selector", [] { return RulerMetrics().Selector; }, 24, 30, 36},
      {"ruler zone", [] { return RulerMetrics().Zone; }, 3, 3, 4},
      {"ruler marker width", [] { return RulerMetrics().MarkerWidth; }, 9, 9, 11},
      {"ruler marker height", [] { return RulerMetrics().MarkerHeight; }, 8, 10, 12},
      {"ruler gap handle", [] { return RulerMetrics().Handle; }, 7, 9, 11},
      {"draft margin's marker", [] { return RulerMarkSize(); }, 9, 9, 11},
      // Tab glyphs: widths made even, the bar's never scaled; hot spots follow the widths.
      {"centre tab width", [] { return RulerMetrics().TabWidth[rtkCenter]; }, 8, 10, 12},
      {"centre tab hot spot", [] { return RulerMetrics().TabHotSpot[rtkCenter]; }, 3, 4, 5},
      {"right tab width", [] { return RulerMetrics().TabWidth[rtkRight]; }, 6, 8, 10},
      {"right tab hot spot", [] { return RulerMetrics().TabHotSpot[rtkRight]; }, 4, 6, 8},
      {"bar tab width", [] { return RulerMetrics().TabWidth[rtkBar]; }, 2, 2, 2},
      {"tab height", [] { return RulerMetrics().TabHeight; }, 6, 7, 9},
      // The toolbar tables.
      {"least toolbar width", [] { return ToolbarLayoutConstants().LeastToolbarWidth; }, 36, 45, 54},
      {"tip start width", [] { return ToolbarLayoutConstants().TipStartWidth; }, 300, 375, 450},
      {"file toolbar width", [] { return ToolbarLayoutConstants().ToolbarWidths[0][0]; }, 138, 172, 207},
      // The status bar's insets and panel widths (truncated as everywhere else).
      {"status text inset", [] { return statusBarValue([](TStatusBar& B) { return B.TextInset; }); }, 6, 7, 9},
      {"status text top", [] { return statusBarValue([](TStatusBar& B) { return B.TextTop; }); }, 3, 3, 4},
      {"status icons panel", [] { return statusBarValue([](TStatusBar& B) { return B.Widths[4]; }); }, 53, 66, 79},
      {"status spelling panel", [] { return statusBarValue([](TStatusBar& B) { return B.Widths[6]; }); }, 33, 41, 49},
  };
  // Twice at 144 to show that a second rescale starts from the given values.
  for (const int dpi : {96, 120, 144, 144, 96}) {
    scaleTo(dpi);
    for (const TScaledConstant& c : constants) {
      const std::int32_t expected = dpi == 96 ? c.At96 : dpi == 120 ? c.At120 : c.At144;
      EXPECT_EQ(c.Read(), expected) << c.Name << " at " << dpi << " DPI";
    }
  }
}

}  // namespace
