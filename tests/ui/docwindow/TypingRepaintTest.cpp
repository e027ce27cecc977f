// What a typed key repaints in the document window: the lines it changed,
// and the window then shows what a paint of the whole view shows.
#include <cairo.h>

#include "tests/ui/docwindow/EditingFixture.h"

#include "document/paint/DocPaint.h"

namespace {

class TypingRepaintTest : public EditingWindowTest {
 public:
  // The document window's client area as the screen shows it, row by row.
  std::vector<std::uint32_t> Shown() {
    TDocForm* f = DocPtr->Form;
    RECT client;
    GetClientRect(f->Handle, &client);
    cairo_surface_t* pixels = GetWindowPixels(Frame->Handle);
    if (!pixels) return {};
    cairo_surface_flush(pixels);
    const auto* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    RECT frame;
    GetWindowRect(Frame->Handle, &frame);
    const POINT origin = f->ClientToScreenPoint(POINT{0, 0});
    std::vector<std::uint32_t> out;
    for (int y = 0; y < client.bottom; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          data + static_cast<std::ptrdiff_t>(origin.y - frame.top + y) * stride);
      for (int x = 0; x < client.right; ++x) out.push_back(row[origin.x - frame.left + x] & 0xFFFFFF);
    }
    return out;
  }
  int Width() {
    RECT client;
    GetClientRect(DocPtr->Form->Handle, &client);
    return client.right;
  }
  // Paints the client area in one colour, as if something had covered it
  // (the view's part of it: the rulers and scroll bars keep theirs).
  void Cover(std::uint32_t Color) {
    HWND w = DocPtr->Form->Handle;
    RECT client;
    GetClientRect(w, &client);
    HDC dc = GetDC(w);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(Color));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    GdiFlush();
    ReleaseDC(w, dc);
  }
  // The rows of the client area that hold the line of Par at Offset.
  std::pair<int, int> Rows(std::int32_t Par, std::int32_t Offset) {
    const POINT mid = PointOf(Par, Offset);
    const TDocLayout& s = GetDocLayout(*DocPtr);
    return {mid.y - s.CaretHeight / 2 + 1, mid.y + s.CaretHeight / 2 - 1};
  }
  // Every pixel of the view on these rows has this colour.
  bool RowsCovered(std::pair<int, int> R, std::uint32_t Color) {
    const std::vector<std::uint32_t> px = Shown();
    const int w = Width();
    const TDocForm* f = DocPtr->Form;
    for (int y = R.first; y <= R.second; ++y)
      for (int x = f->ViewRect.left; x < f->ViewRect.left + f->ViewWidth; ++x)
        if (px[static_cast<std::size_t>(y * w + x)] != Color) return false;
    return true;
  }
};

std::vector<std::string> longParagraphs() {
  std::string words;
  for (int i = 0; i < 90; ++i) words += i % 3 ? "word " : "longer ";
  return {words, "after"};
}

// Keys typed in the middle of a long paragraph, at places where the line
// keeps its words and where a word moves to the next line, in print layout
// and in draft view: what the window shows afterwards is what a paint of the
// whole view shows.
TEST_F(TypingRepaintTest, TheWindowAfterATypedKeyShowsWhatAWholePaintShows) {
  OpenText(longParagraphs());
  const struct {
    const char* What;
    std::int32_t Offset;
    std::u16string Text;
    bool BackSpace;
  } cases[] = {
      {"a letter inside a word", 40, u"x", false},
      {"a space", 44, u" ", false},
      {"a long word that moves words down", 120, u"wwwwwwwwwwwwwwwwwwww", false},
      {"a deleted character", 200, u"", true},
  };
  const std::uint8_t viewMode = DocPtr->ViewMode;
  for (const std::uint8_t mode : {vmPrintLayout, vmDraft}) {
    SCOPED_TRACE(mode == vmDraft ? "draft view" : "print layout");
    DocPtr->SetViewMode(mode);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.What);
      Caret(0, c.Offset);
      PaintDocument(*DocPtr, nullptr);
      Run();
      if (c.BackSpace) {
        Key(XKB_KEY_BackSpace);
      } else {
        Headless->PostText(Surface(), c.Text);
        Run();
      }
      HideCaret(DocPtr->Form->Handle);
      const std::vector<std::uint32_t> typed = Shown();
      PaintDocument(*DocPtr, nullptr);
      HideCaret(DocPtr->Form->Handle);
      const std::vector<std::uint32_t> whole = Shown();
      ASSERT_EQ(typed.size(), whole.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < typed.size(); ++i) differing += typed[i] != whole[i];
      EXPECT_EQ(differing, 0u);
    }
  }
  DocPtr->SetViewMode(viewMode);
}

// A letter that leaves the line's words in place repaints its own line, not
// the lines of the paragraph far from it.
TEST_F(TypingRepaintTest, ALetterRepaintsItsLineOnly) {
  OpenText(longParagraphs());
  ASSERT_GT(DocPtr->GetPar(0)->GetLineCount(), 8);
  const std::int32_t at = DocPtr->GetPar(0)->GetLine(2)->FirstChar + 3;
  const std::int32_t far = DocPtr->GetPar(0)->GetLine(7)->FirstChar + 3;
  const std::int32_t typedAt = at + 1;
  Caret(0, at);
  PaintDocument(*DocPtr, nullptr);
  Run();
  // The first key after the caret moved may paint the whole view.
  Headless->PostText(Surface(), u"y");
  Run();
  const auto typedRows = Rows(0, typedAt);
  const auto farRows = Rows(0, far);
  constexpr std::uint32_t green = 0x00FF00;
  Cover(green);
  ASSERT_TRUE(RowsCovered(farRows, green));
  Headless->PostText(Surface(), u"x");
  Run();
  ASSERT_EQ(DocPtr->GetPar(0)->GetWideText().substr(static_cast<std::size_t>(at), 2), u"yx");
  EXPECT_FALSE(RowsCovered(typedRows, green)) << "the typed line is painted";
  EXPECT_TRUE(RowsCovered(farRows, green)) << "a line five below it is not";
}

}  // namespace
