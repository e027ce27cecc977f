// The hover hints over links and notes in a document read from RTF, and the
// window's answer to the hint notification.
#include <gtest/gtest.h>

#include "core/settings/OptionsHolder.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/TextHints.h"
#include "ui/framework/controls/Messages.h"

namespace {

const char* const LinksAndNotes =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n"
    "\\pard\\f0\\fs24 See {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\" \\\\o \"The tip\"}{\\fldrslt here}} "
    "and {\\field{\\*\\fldinst HYPERLINK \"http://example.com/a\" \\\\l \"part\"}{\\fldrslt there}}.\\par\n"
    "\\pard {\\field{\\*\\fldinst HYPERLINK \\\\l \"target\"}{\\fldrslt inside}} and "
    "{\\field{\\*\\fldinst HYPERLINK \\\\l \"missing\"}{\\fldrslt nowhere}}.\\par\n"
    "\\pard {\\*\\bkmkstart target}The target sentence.{\\*\\bkmkend target} Another one.\\par\n"
    "\\pard Note{\\super\\chftn{\\footnote\\pard\\super\\chftn\\nosupersub  First para.\\par\\pard Second para.\\par"
    "\\pard Third para.}} here.\\par\n"
    "}\n";

// The offset of the first occurrence of Word in paragraph Par, plus one: a character inside it.
std::int32_t inside(TDoc& Doc, std::int32_t Par, const std::u16string& Word) {
  const std::u16string text = Doc.GetPar(Par)->GetWideText();
  const std::size_t at = text.find(Word);
  EXPECT_NE(at, std::u16string::npos) << "no such word";
  return static_cast<std::int32_t>(at) + 1;
}

}  // namespace

TEST_F(EditingWindowTest, HintsOverLinksAndNotes) {
  TDoc* d = OpenRtf(LinksAndNotes);
  struct Case {
    std::int32_t Par;
    const char16_t* Word;
    bool CtrlClick;
    std::string Expected;
  } cases[] = {
      {0, u"here", false, "The tip"},
      {0, u"here", true, "The tip\r\rUse Ctrl+Click to follow hyperlink"},
      {0, u"there", false, "http://example.com/a#part"},
      {1, u"inside", false, "The target sentence. Another one."},
      {1, u"nowhere", false, "#missing"},
  };
  for (const Case& c : cases) {
    const TTextHint h = TextHoverHint(*d, TTextPos{c.Par, inside(*d, c.Par, c.Word), 0, 0}, c.CtrlClick);
    EXPECT_TRUE(h.Show);
    EXPECT_NE(h.Data, nullptr);
    EXPECT_EQ(h.Text, c.Expected);
  }
  // Plain text has no hint.
  EXPECT_FALSE(TextHoverHint(*d, TTextPos{0, 1, 0, 0}, false).Show);
  // A three-paragraph footnote: three lines, no note mark.
  std::int32_t note = -1;
  for (std::int32_t p = 0; p < d->GetParCount(); ++p)
    if (d->GetPar(p)->GetWideText().find(u"Note") == 0) note = p;
  ASSERT_GE(note, 0);
  const TTextHint n = TextHoverHint(*d, TTextPos{note, 4, 0, 0}, false);
  EXPECT_TRUE(n.Show);
  EXPECT_EQ(n.Text, "First para.\rSecond para.\rThird para.");

  // With text selected a link shows nothing.
  d->Selection->SetFragment(0, 0, 0, 2);
  const TTextHint selected = TextHoverHint(*d, TTextPos{0, inside(*d, 0, u"here"), 0, 0}, false);
  EXPECT_TRUE(selected.Show);
  EXPECT_EQ(selected.Text, "");
}

TEST_F(EditingWindowTest, TheWindowAnswersTheHintNotificationOverALink) {
  TDoc* d = OpenRtf(LinksAndNotes);
  THintInfo info;
  info.CursorPos = PointOf(0, inside(*d, 0, u"here") + 1);
  info.CursorPos.x -= 2;
  const LRESULT shown = d->Form->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(shown, 0);
  // The Ctrl+Click option is on by default.
  EXPECT_EQ(info.HintStr, u"The tip\r\rUse Ctrl+Click to follow hyperlink");
  EXPECT_EQ(info.ReshowTimeout, 50);

  // While a mouse tool is chosen no hint shows.
  DocFormHooks().MouseToolActive = [] { return true; };
  THintInfo none;
  none.CursorPos = info.CursorPos;
  EXPECT_EQ(d->Form->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.HintStr.empty());
}
