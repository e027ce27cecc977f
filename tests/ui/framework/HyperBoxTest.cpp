// The hyperlink box: layout of the markup (breaks, rules, hidden codes),
// links and hit testing, passive links, scrolling by rows, click against
// drag, markup made safe from names, and how it looks.
#include <climits>

#include "tests/platform/controls/GoldenImages.h"
#include "tests/ui/framework/FrameworkFixture.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/controls/Drag.h"
#include "ui/framework/controls/FrameworkHooks.h"

namespace {

// A shown box of the given size on a form, at (10, 10).
THyperBox* MakeBox(TForm* Form, int W, int H, const std::string& Markup) {
  auto* box = new THyperBox(Form);
  box->SetParent(Form);
  box->SetBounds(10, 10, W, H);
  box->Text = Markup;
  box->FormatText(0);
  return box;
}

// The text of each line with codes shown as "<n>".
std::vector<std::string> LineTexts(const THyperBox& Box) {
  std::vector<std::string> out;
  for (const auto& l : Box.Lines) {
    std::string s;
    for (int k = 0; k < l->Length; ++k) {
      auto b = static_cast<unsigned char>(Box.Text[static_cast<std::size_t>(l->Start - 1 + k)]);
      if (b < 32) s += "<" + std::to_string(b) + ">";
      else s += static_cast<char>(b);
    }
    out.push_back(s);
  }
  return out;
}

// The client x of byte K of line Row's middle, and the row's middle y.
POINT PointOfByte(THyperBox& Box, int Row, int K) {
  const THyperBoxLine& l = *Box.Lines[static_cast<std::size_t>(Row)];
  int x = THyperBox::TextIndent() + Box.HorzOffset + (l.Indent1 ? THyperBox::Indent1Width() : 0);
  for (int k = 0; k < K; ++k) x += l.Widths[static_cast<std::size_t>(k)];
  return POINT{x + l.Widths[static_cast<std::size_t>(K)] / 2,
               Box.TopMargin + (Row - Box.TopRow()) * Box.GetLineHeight() + Box.GetLineHeight() / 2};
}

}  // namespace

TEST_F(FrameworkTest, HyperBoxFindsALinkOverItsTextAndItsCodesTakeNoRoom) {
  TForm* form = MakeForm();
  THyperBox* box = MakeBox(form, 200, 60, "See " + MakeHyperLink(7, "Normal") + " style");
  ASSERT_EQ(box->Lines.size(), 1u);
  ASSERT_EQ(box->Links.size(), 1u);
  const THyperBoxHLink& link = *box->Links[0];
  EXPECT_EQ(link.Id, 7);
  EXPECT_EQ(link.Start, 5);
  EXPECT_EQ(link.End, 5 + 4 + 6);
  const THyperBoxLine& l = *box->Lines[0];
  for (int k = 4; k < 8; ++k) EXPECT_EQ(l.Widths[static_cast<std::size_t>(k)], 0) << "byte " << k;  // 1, 2, "7", 3
  POINT inside = PointOfByte(*box, 0, 10);  // an "r" of "Normal"
  EXPECT_EQ(box->LinkAt(inside.x, inside.y), &link);
  POINT before = PointOfByte(*box, 0, 1);  // "e" of "See"
  EXPECT_EQ(box->LinkAt(before.x, before.y), nullptr);
  EXPECT_EQ(box->LinkAt(inside.x, box->TopMargin + 3 * box->GetLineHeight()), nullptr);  // below the last line
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxLaysLinesOutAtBreaksRulesAndLineEnds) {
  struct TCase {
    const char* What;
    std::string Markup;
    int Width;  // of the box
    std::vector<std::string> Lines;
  } cases[] = {
      {"a word wider than the box breaks between bytes", "abcdefghijklmnopqrstuvwxyz", 60, {}},
      {"a rule stands on a line of its own", "one\x11two", 200, {"one", "<17>", "two"}},
      {"a rule after a line end", "one\r\x11two", 200, {"one<13>", "<17>", "two"}},
      {"line ends", "a\rb\r", 200, {"a<13>", "b<13>"}},
      {"a no-break space is never a break", "abc\xA0""defghijklm", 70, {}},
      {"codes are carried over the break with their state", "abcdef \x0C" "ghijkl", 80, {"abcdef ", "<12>ghijkl"}},
  };
  TForm* form = MakeForm(400, 200);
  {
    // A box just wide enough for the long word: the line breaks at the space.
    THyperBox* box = MakeBox(form, 300, 100, "cdefghij");
    const int word = box->Lines[0]->Width;
    box->SetBounds(10, 10, word + 2 * THyperBox::TextIndent() + 2, 100);
    box->Text = "ab cdefghij";
    box->FormatText(0);
    EXPECT_EQ(LineTexts(*box), (std::vector<std::string>{"ab ", "cdefghij"}));
    box->Free();
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    THyperBox* box = MakeBox(form, c.Width, 100, c.Markup);
    std::vector<std::string> lines = LineTexts(*box);
    if (!c.Lines.empty()) {
      EXPECT_EQ(lines, c.Lines);
    } else {
      // Split inside the word: every line but the last is full, none is empty.
      ASSERT_GE(lines.size(), 2u);
      for (const auto& l : box->Lines) {
        EXPECT_GT(l->Length, 0);
        EXPECT_LE(l->Width, box->WrapWidth);
      }
      std::string joined;
      for (auto& s : lines) joined += s;
      EXPECT_EQ(joined.size(), c.Markup.size());
    }
    box->Free();
  }
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxMarkupFromNamesAndNumbersIsChecked) {
  const std::string name{'a', 1, 'b', 22, 'c', 23, 'd'}, safe{'a', ' ', 'b', ' ', 'c', 23, 'd'};
  EXPECT_EQ(MarkupSafeText(name), safe);
  TForm* form = MakeForm();
  // A name made safe cannot open a second link or forge an id.
  std::string forged = std::string("x\x01\x02" "99\x03" "y");
  THyperBox* box = MakeBox(form, 300, 60, MakeHyperLink(3, MarkupSafeText(forged)));
  ASSERT_EQ(box->Links.size(), 1u);
  EXPECT_EQ(box->Links[0]->Id, 3);
  // Ids beyond 32 bits, and digits that are not digits, leave the id 0;
  // negative ids (a tree's expanders) and a second id are read.
  struct TCase {
    std::string Markup;
    int Id, Id2;
  } cases[] = {
      {"\x01\x02" "99999999999\x03" "a\x01", 0, 0},
      {"\x01\x02" "1x2\x03" "a\x01", 0, 0},
      {"\x01\x02" "-5\x03" "a\x01", -5, 0},
      {"\x01\x02" "12:34\x03" "a\x01", 12, 34},
      {"\x01\x02" "12:99999999999\x03" "a\x01", 12, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Markup.substr(2));
    box->Text = c.Markup;
    box->FormatText(0);
    ASSERT_EQ(box->Links.size(), 1u);
    EXPECT_EQ(box->Links[0]->Id, c.Id);
    EXPECT_EQ(box->Links[0]->Id2, c.Id2);
  }
  // Link data rides in hidden text right after the ids.
  box->Text = std::string("\x01\x02" "4\x03\x04" "payload\x04" "shown\x01");
  box->FormatText(0);
  ASSERT_EQ(box->Links.size(), 1u);
  EXPECT_EQ(box->Links[0]->Data, "payload");
  EXPECT_EQ(LineTexts(*box)[0].size(), box->Text.size() + 6 * 2);  // one line; its six codes shown as <n>
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxScrollsWhenItHasMoreLinesThanVisibleRows) {
  TForm* form = MakeForm(300, 300);
  std::string markup;
  for (int i = 0; i < 10; ++i) markup += "line " + std::to_string(i) + "\r";
  auto* box = new THyperBox(form);
  box->SetParent(form);
  box->SetBounds(10, 10, 200, 100);
  box->Text = markup;
  box->VisibleRows = 4;
  box->FormatText(0);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(box->WrapWidth, 200 - 2 * THyperBox::TextIndent() - bar);
  EXPECT_TRUE(box->ScrollBar->Visible);
  EXPECT_EQ(box->ScrollBar->PageSize, 4);
  EXPECT_EQ(box->ScrollBar->Max, 9);
  EXPECT_EQ(box->ScrollBar->LargeChange, 3);
  EXPECT_EQ(box->ScrollBar->Left, 200 - bar - 2);
  // The bar moves the first line, clamped to lines - visible rows.
  box->ScrollBar->SetPosition(100);
  EXPECT_EQ(box->TopRow(), 6);
  POINT p = PointOfByte(*box, 6, 0);
  box->Text = MakeHyperLink(1, "x") + "\r" + markup;
  box->FormatText(0);
  EXPECT_EQ(box->TopRow(), 6) << "the first line is kept while it fits";
  EXPECT_EQ(box->LinkAt(p.x, box->TopMargin + 1), nullptr) << "hit testing starts at the first visible line";
  box->ScrollBar->SetPosition(0);
  POINT q = PointOfByte(*box, 0, 4);
  ASSERT_NE(box->LinkAt(q.x, q.y), nullptr);
  // Fewer lines than rows: the bar goes and the first line is 0.
  box->Text = "one";
  box->FormatText(0);
  EXPECT_FALSE(box->ScrollBar->Visible);
  EXPECT_EQ(box->TopRow(), 0);
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxClicksPassiveLinksAndDragsByTheThreshold) {
  TForm* form = MakeForm(300, 200);
  std::string passive = MakeHyperLink(2, "passive");
  passive[0] = hb::PassiveStart;
  passive.back() = hb::PassiveStart;
  THyperBox* box = MakeBox(form, 250, 80, MakeHyperLink(1, "active link") + "\r" + passive);
  std::vector<std::string> log;
  box->OnLinkClick = [&](THyperBoxHLink* l, POINT, bool Double) {
    log.push_back((Double ? "double " : "click ") + std::to_string(l->Id));
  };
  POINT a = PointOfByte(*box, 0, 6), p = PointOfByte(*box, 1, 6);
  auto at = [&](POINT c, int dx = 0) { return POINT{10 + c.x + dx, 10 + c.y}; };

  // A press and release on the active link with a move below the threshold: one click.
  PointerTo(form, at(a).x, at(a).y);
  EXPECT_EQ(box->HotLink, box->Links[0].get());
  LeftButton(form, at(a).x, at(a).y, true);
  PointerTo(form, at(a, DragThreshold() - 1).x, at(a).y);
  LeftButton(form, at(a, DragThreshold() - 1).x, at(a).y, false);
  EXPECT_EQ(log, std::vector<std::string>{"click 1"});
  log.clear();

  // The passive link: no click; a double click reports it.
  PointerTo(form, at(p).x, at(p).y);
  ClickAt(form, at(p).x, at(p).y);
  EXPECT_TRUE(log.empty());
  POINT s = form->ClientToScreenPoint(at(p));
  box->PerformMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  box->PerformMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  (void)s;
  EXPECT_EQ(log, std::vector<std::string>{"double 2"});
  log.clear();

  // With dragging on, moving by the threshold clicks first and starts a drag;
  // the release ends it without a click.
  int drags = 0, ends = 0;
  box->DragEnabled = true;
  box->OnDragMove = [&](TObject*, std::int32_t& Cursor) {
    ++drags;
    Cursor = crDrag;
  };
  box->OnDragEnd = [&](TObject*) { ++ends; };
  PointerTo(form, at(a).x, at(a).y);
  LeftButton(form, at(a).x, at(a).y, true);
  PointerTo(form, at(a, DragThreshold()).x, at(a).y);
  EXPECT_TRUE(box->Dragging);
  EXPECT_TRUE(box->TimerOn);
  EXPECT_EQ(log, std::vector<std::string>{"click 1"});
  LeftButton(form, at(a, DragThreshold()).x, at(a).y, false);
  EXPECT_FALSE(box->Dragging);
  EXPECT_FALSE(box->TimerOn);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(log, std::vector<std::string>{"click 1"});

  // A cancel during a drag ends it: no click, no drag left behind.
  Backend().AdvanceClock(1000);  // not a double click
  LeftButton(form, at(a).x, at(a).y, true);
  PointerTo(form, at(a, DragThreshold() + 2).x, at(a).y);
  ASSERT_TRUE(box->Dragging);
  box->PerformMessage(WM_CANCELMODE);
  EXPECT_FALSE(box->Dragging);
  EXPECT_FALSE(box->TimerOn);
  EXPECT_EQ(box->PressedLink, nullptr);
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxGivesHintsForActiveLinksOnly) {
  TForm* form = MakeForm();
  std::string passive = MakeHyperLink(2, "passive");
  passive[0] = hb::PassiveStart;
  passive.back() = hb::PassiveStart;
  THyperBox* box = MakeBox(form, 250, 60, MakeHyperLink(1, "active") + " " + passive);
  int updates = 0;
  FrameworkHooks().UpdateUIIfDirty = [&] { ++updates; };
  box->OnLinkHint = [](THintInfo& Info, std::int32_t Id, std::int32_t) { Info.HintStr = u"hint " + std::u16string(1, u'0' + Id); };
  auto ask = [&](POINT P, THintInfo& Info) {
    Info.CursorPos = P;
    return box->PerformMessage(cmHintShow, 0, reinterpret_cast<LPARAM>(&Info));
  };
  THintInfo active, onPassive, nowhere;
  EXPECT_EQ(ask(PointOfByte(*box, 0, 6), active), 0);
  EXPECT_EQ(active.HintStr, u"hint 1");
  EXPECT_EQ(active.ReshowTimeout, 300);
  EXPECT_EQ(active.HintData, box->Links[0].get());
  EXPECT_NE(ask(PointOfByte(*box, 0, 18), onPassive), 0);
  EXPECT_NE(ask(POINT{1, 50}, nowhere), 0);
  EXPECT_EQ(updates, 3);
  FrameworkHooks().UpdateUIIfDirty = nullptr;
  form->Free();
}

TEST_F(FrameworkTest, HyperBoxUsingEveryCodeLooksGolden) {
  TForm* form = MakeForm(320, 200);
  std::string m;
  m += "\x0C" "Bold\x0C" " plain \x0E" "255\x0E" "red\x0E\x0E" " \x0F" "gray\x0F" "\r";
  m += "\x06 " + MakeHyperLink(1, "expanded") + " \x07 " + MakeHyperLink(2, "hot link") + "\r";
  m += "\x0B \x08 unchecked \x09 checked\r";
  m += "\x10" "14155775\x10" "line background \x12" "3\x12 glyph \x13" "16711680\x13 swatch\x10\x10\r";
  m += "\x14" "indent one\x14\r\x15" "indent two\x15\r\x16" "centred\x16\r";
  m += "before rule\x11" "after\r";
  m += "\x01\x02" "9\x03\x04" "data\x04" "link with data\x01 and\xA0" "no-break";
  THyperBox* box = MakeBox(form, 300, 180, m);
  box->TextColor = 0;
  box->BackgroundColor = 0x00F0F0F0;
  box->FormatText(0);
  POINT hot = PointOfByte(*box, 1, 20);
  PointerTo(form, 10 + hot.x, 10 + hot.y);
  ASSERT_NE(box->HotLink, nullptr);
  Pump();
  cairo_surface_t* image = golden::Crop(form->Handle, box->Handle);
  golden::Expect(image, "hyperbox-every-code.png");
  cairo_surface_destroy(image);
  form->Free();
}
