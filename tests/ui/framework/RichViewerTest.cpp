// The rich viewer: "^" markup taking no room, wrapping (long words, a comma
// at the edge, "^p^p"), state carried across lines, layout again on resize,
// and how a message explanation looks.
#include "core/graphics/ServiceBitmap.h"
#include "core/text/CharClasses.h"
#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/boxes/RichViewer.h"

namespace {

// Checks how marked-up text is split into lines and drawn. A test builds a viewer on a form, gives
// it text and bounds, and compares the slices of text its lines cover, the state a line starts
// with, or a rendered image. Wrapping widths are measured with the viewer itself, so the cases are
// not tied to the pixel sizes of one font. Character classes and service bitmaps are set up before
// a viewer exists, and the bitmaps are released before the base fixture is torn down.
class RichViewerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    InitCharClasses(1033);
    CreateServiceBitmaps();
  }
  void TearDown() override {
    FreeServiceBitmaps();
    FrameworkTest::TearDown();
  }

  TRichViewer* MakeViewer(TForm* Form, int Width, const std::string& Text) {
    auto* v = new TRichViewer(Form);
    v->SetParent(Form);
    v->Margin = 4;
    v->SetBounds(10, 10, Width, 200);
    v->SetText(Text);
    return v;
  }

  // Each line's text, markup included.
  static std::vector<std::string> Lines(const TRichViewer& V) {
    // A line holds a start and a length into V.Text, so the space or ^p that ends it stays in its
    // slice: "one^p^ptwo" gives "one^p", "^p" and "two".
    std::vector<std::string> out;
    for (const auto& l : V.Lines)
      out.push_back(V.Text.substr(static_cast<std::size_t>(l->Start), static_cast<std::size_t>(l->Length)));
    return out;
  }

  // The width of Text in the viewer's default state.
  static int WidthOf(TRichViewer& V, const std::string& Text) {
    // CurrentState() belongs to the class, so it may hold what another layout left; it is reset,
    // and marked dirty, before measuring.
    TRichViewer::CurrentState() = V.DefaultState;
    V.StateDirty = true;
    return V.Measure(Text.data(), static_cast<std::int32_t>(Text.size()));
  }
};

}  // namespace

TEST_F(RichViewerTest, WrapsWordsKeepsPunctuationAndBreaksLines) {
  TForm* form = MakeForm(500, 300);
  TRichViewer* v = MakeViewer(form, 400, "x");
  const int word = WidthOf(*v, "alpha "), space = WidthOf(*v, " ");
  struct TCase {
    const char* What;
    int Width;  // available width
    std::string Text;
    std::vector<std::string> Lines;
  } cases[] = {
      {"words move to the next line", 2 * word, "alpha alpha alpha", {"alpha alpha ", "alpha"}},
      {"a word wider than the line stands alone", word / 2, "alpha beta", {"alpha ", "beta"}},
      {"a comma after markup stays at the edge", word, "alpha^b, next", {"alpha^b, ", "next"}},
      {"^p^p gives an empty line", 400, "one^p^ptwo", {"one^p", "^p", "two"}},
      {"a lone space stays past the edge", word - space, "alpha^b beta", {"alpha^b ", "beta"}},
      {"the last word wraps too", word + space, "alpha beta", {"alpha ", "beta"}},
      {"^x is dropped with its letter", 400, "a^xb", {"a^xb"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The margins are added on both sides, so the text gets exactly c.Width pixels.
    v->SetBounds(10, 10, c.Width + 2 * v->Margin, 200);
    v->SetText(c.Text);
    EXPECT_EQ(Lines(*v), c.Lines);
  }
  form->Free();
}

TEST_F(RichViewerTest, StateCarriesAcrossLinesAndResizingLaysOutAgain) {
  TForm* form = MakeForm(500, 300);
  TRichViewer* v = MakeViewer(form, 400, "x");
  const int word = WidthOf(*v, "alpha ");
  // Half a word is too narrow for two words, so the three words take a line apiece.
  v->SetBounds(10, 10, word / 2 + 2 * v->Margin, 200);
  v->SetText("^bbold ^Rred more");
  ASSERT_EQ(v->Lines.size(), 3u);
  EXPECT_EQ(v->Lines[1]->StartState.Bold, 1) << "an open ^b keeps the next lines bold";
  // ^R comes in the second line, so the third is the first to start with its colour.
  EXPECT_EQ(v->Lines[2]->StartState.ColorCode, 6);
  const int height = v->LineHeight;
  v->SetBounds(10, 10, 400, 200);
  EXPECT_EQ(v->Lines.size(), 1u) << "a wider viewer lays the text out again";
  v->SetBounds(10, 10, word / 2 + 2 * v->Margin, 200);
  EXPECT_EQ(v->Lines.size(), 3u);
  EXPECT_EQ(v->LineHeight, height);
  EXPECT_EQ(v->TextHeight(), 3 * height + 2 * v->Margin);
  form->Free();
}

TEST_F(RichViewerTest, MessageExplanationLooksGolden) {
  TForm* form = MakeForm(420, 300);
  const std::string text =
      "By checking the \"Do not ask again\" box in this dialog, you have instructed Quillora not to ask this question "
      "again in the future. Please be careful. Your choice of answer will become the default answer.^p^p^b^RCaution!^d "
      "^BIf you have changed your mind and want Quillora to ask this question whenever necessary^A, it is absolutely "
      "imperative that you clear the \"Do not ask again\" check box before pressing OK in this dialog.^p^p^i^sstruck "
      "italic^d ^u^Gunderlined green^d ^C^bcornflower^d ^Fmagenta";
  auto* v = new TRichViewer(form);
  v->SetParent(form);
  v->Margin = 4;
  v->BackgroundColor = clInfoBk;
  v->FontSize = 8;
  v->SetBounds(10, 10, 400, 200);
  v->SetText(text);
  // The first SetBounds fixes the width, which decides the wrapping; TextHeight() then gives the
  // height that fits it.
  v->SetBounds(10, 10, 400, v->TextHeight());
  Pump();
  // "Caution!" is red.
  bool red = false;
  // With a LineHeight of 13 this is 10 + 4 + 52 + 6 = 72, the middle of the fifth line.
  const int y = 10 + v->Margin + 4 * v->LineHeight + v->LineHeight / 2;  // after three lines and an empty one
  // One pixel of pure red is enough, so blended glyph edges do not matter.
  for (int x = 10; x < 80 && !red; ++x) red = Pixel(form, x, y) == 0xFF0000;
  EXPECT_TRUE(red);
  cairo_surface_t* image = golden::Crop(form->Handle, v->Handle);
  golden::Expect(image, "richviewer-explanation.png");
  cairo_surface_destroy(image);
  form->Free();
}
