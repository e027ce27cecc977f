// List numbers and label paragraphs, measured with fixed advances (at 12 pt a
// character is 64 layout units wide, a space 32).
#include <gtest/gtest.h>

#include <set>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/paint/DocPaint.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/model/AutoList.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "tests/document/layout/FixedMeasurer.h"

using edittest::Fill;

namespace {

class ListNumbering : public ::testing::Test {
 protected:
  TFixedMeasurer Measurer;
  TDoc doc{false};

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallListNumbering();
  }

  void fill(const std::vector<std::string>& pars) {
    Fill(doc, pars);
    SetLayoutMeasurer(doc, &Measurer);
  }

  // A list whose level L shows the numbers of levels 0..L joined by full
  // stops, with one after a lone level-0 number ("1." "1.1" "1.1.1").
  TAutoList* addList(std::int32_t Style = nsDecimal) {
    auto* list = new TAutoList();
    for (int l = 0; l < ListLevelCount; ++l) {
      TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
      level.NumberStyle = Style;
      level.StartAt = 1;
      level.Follow = ListFollowNothing;
      level.LevelText.clear();
      for (int p = 0; p <= l; ++p) {
        if (p) level.LevelText += u'.';
        level.LevelText += static_cast<char16_t>(p);
      }
      if (l == 0) level.LevelText += u'.';
    }
    list->Doc = &doc;
    doc.Lists->Add(list);
    doc.Refs.Add(list);
    return list;
  }

  void setList(std::int32_t Par, const TAutoList* List, std::int32_t Level) {
    TParFormat& pf = doc.GetPar(Par)->EditParFormat();
    pf.List = List ? doc.Refs.IdOf(List) : 0;
    pf.ListLevel = Level;
  }

  std::u16string label(std::int32_t Par) {
    TPar* l = doc.GetPar(Par)->LabelPar;
    return l ? l->GetWideText() : std::u16string();
  }

  std::vector<std::u16string> labels() {
    std::vector<std::u16string> out;
    for (std::int32_t i = 0; i < doc.GetParCount(); ++i) out.push_back(label(i));
    return out;
  }
};

TEST_F(ListNumbering, NumbersFollowLevelsRestartsNoRestartAndLegal) {
  fill({"a", "b", "c", "d", "e"});
  TAutoList* list = addList();
  const std::vector<std::int32_t> levels = {0, 1, 1, 0, 1};
  for (std::int32_t i = 0; i < 5; ++i) setList(i, list, levels[static_cast<std::size_t>(i)]);
  RenumberLists(doc);
  EXPECT_EQ(labels(), (std::vector<std::u16string>{u"1.", u"1.1", u"1.2", u"2.", u"2.1"}));
  EXPECT_FALSE(doc.Flag(mfListNumberingStale));

  // Level 1 goes on across level-0 items with its no-restart flag.
  list->LevelDefs[1].NoRestart = 1;
  RenumberLists(doc);
  EXPECT_EQ(label(4), u"2.3");
  list->LevelDefs[1].NoRestart = 0;

  // Legal numbering on level 1 shows the Roman parent in decimal.
  list->LevelDefs[0].NumberStyle = nsUpperRoman;
  RenumberLists(doc);
  EXPECT_EQ(label(3), u"II.");
  EXPECT_EQ(label(4), u"II.1");
  list->LevelDefs[1].Legal = 1;
  RenumberLists(doc);
  EXPECT_EQ(label(4), u"2.1");

  // A first item at level 1 counts as the first level-0 item for the next one.
  setList(0, list, 1);
  list->LevelDefs[0].NumberStyle = nsDecimal;
  list->LevelDefs[1].Legal = 0;
  RenumberLists(doc);
  EXPECT_EQ(label(0), u"1.1");
  EXPECT_EQ(label(3), u"2.");

  // A paragraph that leaves its list loses its label and does not count.
  setList(1, nullptr, 0);
  RenumberLists(doc);
  EXPECT_EQ(label(1), u"");
  EXPECT_EQ(label(2), u"1.2");
  EXPECT_EQ(label(3), u"2.");
}

TEST_F(ListNumbering, FollowCharactersAndEmptyLabels) {
  fill({"a", "b", "c"});
  TAutoList* list = addList();
  for (std::int32_t i = 0; i < 3; ++i) setList(i, list, 0);
  list->LevelDefs[0].Follow = ListFollowTab;
  RenumberLists(doc);
  EXPECT_EQ(label(0), u"1.\t");
  list->LevelDefs[0].Follow = ListFollowSpace;
  RenumberLists(doc);
  EXPECT_EQ(label(1), u"2. ");
  // An empty level text with nothing after it gives an empty label; with a
  // tab after it the label is the tab alone.
  list->LevelDefs[0].LevelText.clear();
  list->LevelDefs[0].Follow = ListFollowNothing;
  RenumberLists(doc);
  EXPECT_EQ(label(2), u"");
  EXPECT_EQ(doc.GetPar(2)->LabelPar->Content.Size, 0);
  list->LevelDefs[0].Follow = ListFollowTab;
  RenumberLists(doc);
  EXPECT_EQ(label(2), u"\t");
}

// The label takes the paragraph mark's format without underline; bullets
// also drop bold and italic, and the level's own label fields win.
TEST_F(ListNumbering, LabelFormatComesFromTheParagraphMark) {
  fill({"a"});
  TPar* p = doc.GetPar(0);
  InsertContentRecord(p->Content, 0, cfBold, 1);
  InsertContentRecord(p->Content, 0, cfUnderline, 1);
  p->RebuildCharText();
  TAutoList* list = addList();
  setList(0, list, 0);
  auto labelFormat = [&] {
    TCharFormat f = DefaultCharFormat;
    for (TContentCursor k(doc.GetPar(0)->LabelPar->Content); !k.AtEnd() && k.AtRecord() && k.IsFormatRecord();
         k.Next())
      ApplyFormatRecord(f, k.Code(), k.Value());
    return f;
  };
  RenumberLists(doc);
  EXPECT_EQ(labelFormat().Bold, 1);
  EXPECT_EQ(labelFormat().Underline, 0);
  list->LevelDefs[0].NumberStyle = nsFirstBullet;
  list->LevelDefs[0].LevelText = u"\x2022";
  list->LevelDefs[0].LabelCharFormat.Size = 30;
  RenumberLists(doc);
  EXPECT_EQ(label(0), u"\x2022");
  EXPECT_EQ(labelFormat().Bold, 0);
  EXPECT_EQ(labelFormat().Size, 30);
}

// Right and centred labels move left by their width (half of it when
// centred); a tab after them is measured where the moved text ends.
TEST_F(ListNumbering, AlignedLabelsAreShiftedLeft) {
  fill({"a", "b"});
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(1, list, 0);
  for (std::int32_t i = 0; i < 2; ++i) {
    doc.GetPar(i)->EditParFormat().LeftIndent = 1440;
    doc.GetPar(i)->EditParFormat().FirstIndent = -720;
  }
  // The width of "1." and of "1. " laid out at the left.
  auto width = [&](std::uint8_t Follow) {
    list->LevelDefs[0].LabelAlignment = 0;
    list->LevelDefs[0].Follow = Follow;
    RenumberLists(doc);
    const TLine* line = doc.GetPar(0)->LabelPar->GetLine(0);
    return line->Positions()[static_cast<std::size_t>(line->CharCount())] - line->Positions()[0];
  };
  const std::int32_t text = width(ListFollowNothing), withSpace = width(ListFollowSpace);
  ASSERT_GT(withSpace, text);
  struct {
    std::int32_t Alignment;
    std::uint8_t Follow;
    std::int32_t Shift;
  } cases[] = {
      {0, ListFollowNothing, 0},       {2, ListFollowNothing, text}, {1, ListFollowNothing, text / 2},
      {2, ListFollowSpace, withSpace}, {2, ListFollowTab, text},     {1, ListFollowTab, text / 2},
      {0, ListFollowTab, 0},
  };
  for (const auto& c : cases) {
    list->LevelDefs[0].LabelAlignment = c.Alignment;
    list->LevelDefs[0].Follow = c.Follow;
    RenumberLists(doc);
    const TPar* l = doc.GetPar(0)->LabelPar;
    ASSERT_EQ(l->GetLineCount(), 1);
    const TLine* line = l->GetLine(0);
    EXPECT_EQ(l->ListState().LabelShift, c.Shift) << c.Alignment << "/" << int(c.Follow);
    // "1." starts at the first-line indent (384 units), less the shift.
    EXPECT_EQ(line->Positions()[0], 384 - c.Shift) << c.Alignment << "/" << int(c.Follow);
    if (c.Follow == ListFollowTab) {
      // The tab reaches the hanging indent (768) from where the moved text ends.
      EXPECT_EQ(line->Positions()[3] - line->Positions()[2], 768 - (384 + text - c.Shift))
          << c.Alignment << "/" << int(c.Follow);
    }
  }
}

// Renumbering after an edit that changes no label lays out no label.
TEST_F(ListNumbering, UnchangedLabelsAreNotLaidOutAgain) {
  fill({"a", "b", "c", "d"});
  TAutoList* list = addList();
  for (std::int32_t i = 0; i < 4; ++i) setList(i, list, i % 2);
  RenumberLists(doc);
  labels();  // reading the labels normalises them: still nothing to lay out
  const std::int64_t before = ListLabelLayoutCount();
  edittest::Type(doc, 'x');
  doc.SetFlag(mfListNumberingStale, true);
  RenumberLists(doc);
  EXPECT_EQ(ListLabelLayoutCount(), before);
  // A level change lays out the labels that change.
  setList(1, list, 0);
  RenumberLists(doc);
  EXPECT_GT(ListLabelLayoutCount(), before);
  EXPECT_EQ(labels(), (std::vector<std::u16string>{u"1.", u"2.", u"3.", u"3.1"}));
}

// A label is built again when anything it is made of changes, though its
// number stays; the side pane hears of every run that changed a label.
TEST_F(ListNumbering, LabelsFollowTheirParagraphAndTellTheListPage) {
  static int pageUpdates = 0;
  pageUpdates = 0;
  ListNumberingHooks().ListPageStale = [](TDoc&) { ++pageUpdates; };
  fill({"a", "b"});
  TAutoList* list = addList();
  setList(0, list, 0);
  setList(1, list, 0);
  list->LevelDefs[0].Follow = ListFollowTab;
  RenumberLists(doc);
  EXPECT_EQ(pageUpdates, 1);
  RenumberLists(doc);
  EXPECT_EQ(pageUpdates, 1);
  auto labelHas = [&](std::uint8_t Field, std::int32_t Value) {
    for (TContentCursor k(doc.GetPar(0)->LabelPar->Content); !k.AtEnd(); k.Next())
      if (k.AtRecord() && k.Code() == Field && k.Value() == Value) return true;
    return false;
  };
  struct {
    const char* Edit;
    std::function<void()> Change;
    std::function<bool()> Shown;
  } cases[] = {
      {"italic mark",
       [&] {
         TPar* p = doc.GetPar(0);
         InsertContentRecord(p->Content, 0, cfItalic, 1);
         p->RebuildCharText();
       },
       [&] { return labelHas(cfItalic, 1); }},
      {"indent",
       [&] { doc.GetPar(0)->EditParFormat().LeftIndent = 720; },
       [&] { return doc.GetPar(0)->LabelPar->ParFormat().LeftIndent == 720; }},
      {"label colour",
       [&] { list->LevelDefs[0].LabelCharFormat.Color = 5; },
       [&] { return labelHas(cfColor, 5); }},
      {"alignment",
       [&] { list->LevelDefs[0].LabelAlignment = 2; },
       [&] { return doc.GetPar(0)->LabelPar->ListState().LabelShift > 0; }},
  };
  int updates = 1;
  for (const auto& c : cases) {
    c.Change();
    RenumberLists(doc);
    EXPECT_TRUE(c.Shown()) << c.Edit;
    EXPECT_EQ(pageUpdates, ++updates) << c.Edit;
    EXPECT_EQ(label(0), u"1.\t") << c.Edit;
  }
  setList(1, nullptr, 0);
  RenumberLists(doc);
  EXPECT_EQ(pageUpdates, ++updates);
  ListNumberingHooks().ListPageStale = nullptr;
}

// A picture bullet is scaled to 85% of the label's font height, whatever the
// picture's own scale, and laid out at that scale.
TEST_F(ListNumbering, PictureBulletsAreLaidOutAtTheLabelScale) {
  fill({"a", ""});
  TAutoList* list = addList();
  setList(0, list, 0);
  auto newPicture = [&](std::int32_t Scale) {
    auto* picture = new TDocPicture(&doc);
    picture->Params->Width = 480;
    picture->Params->Height = 480;  // a third of an inch: twice the height of 12 points
    picture->Params->ScaleX = picture->Params->ScaleY = Scale;
    return picture;
  };
  list->LevelDefs[0].LabelCharFormat.Size = 24;
  // The same picture at 42% in the text, for its width.
  TPar* text = doc.GetPar(1);
  InsertContentRecord(text->Content, 0, ccPicture, AttachObject(doc, newPicture(42)));
  text->RebuildCharText();
  text->RebuildLines(true, 9000);
  ASSERT_GE(text->GetLineCount(), 1);
  const std::int32_t width = text->GetLine(0)->Positions()[1] - text->GetLine(0)->Positions()[0];
  ASSERT_GT(width, 0);
  for (const std::int32_t own : {100, 50, 300}) {
    list->LevelDefs[0].PictureBullet = AttachObject(doc, newPicture(own));
    RenumberLists(doc);
    const TPar* l = doc.GetPar(0)->LabelPar;
    EXPECT_EQ(l->ListState().LabelPictureScale, 42) << own;
    ASSERT_EQ(l->GetLineCount(), 1);
    const TLine* line = l->GetLine(0);
    ASSERT_EQ(line->CharCount(), 1);
    EXPECT_EQ(line->Positions()[1] - line->Positions()[0], width) << own;
  }
}

// What a label line shows, with the owner's merged ascent.
std::vector<std::vector<std::int32_t>> labelLines(TDoc& Doc) {
  std::vector<std::vector<std::int32_t>> out;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) {
    TPar* p = Doc.GetPar(i);
    const TPar* l = p->LabelPar;
    if (!l || p->GetLineCount() == 0) continue;
    std::vector<std::int32_t> v{i, l->GetLineCount(), l->ListState().LabelShift};
    if (l->GetLineCount() > 0) {
      const TLine* line = l->GetLine(0);
      v.insert(v.end(), {line->Ascent, line->LabelAscent(), line->TextAscent, line->Descent, line->CharCount()});
      v.insert(v.end(), line->Positions().begin(), line->Positions().begin() + line->CharCount() + 1);
      v.push_back(p->GetLine(0)->Positions()[0]);  // where the text starts after the label
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Fixed advances whose characters outside the 8-bit table (those of labels)
// take Sixteenths of an em.
class TFaceMeasurer : public TFixedMeasurer {
 public:
  std::int32_t Sixteenths = 8;
  const TMeasureFont& SelectFont(const TCharFormat& Format, std::int32_t Height) override {
    Em = std::abs(Height);
    return TFixedMeasurer::SelectFont(Format, Height);
  }
  std::int32_t WideCharWidth(char16_t) override { return Em * Sixteenths / 16; }

 private:
  std::int32_t Em = 0;
};

// A numbered list (right-aligned labels followed by a tab) and a bulleted
// one, laid out with Measurer in Mode at Zoom.
void buildLists(TDoc& Doc, TFixedMeasurer& Measurer, std::uint8_t Mode, std::int32_t Zoom) {
  Fill(Doc, {"one", "two", "three", "dot", "dot"});
  SetLayoutMeasurer(Doc, &Measurer);
  SetDocView(Doc, nullptr, 800, 600);
  Doc.SetViewMode(Mode);
  Doc.SetZoom(Zoom);
  auto list = [&](std::int32_t Style, std::u16string Text, std::int32_t Alignment) {
    auto* l = new TAutoList();
    TListLevel& level = l->LevelDefs[0];
    level.NumberStyle = Style;
    level.StartAt = 1;
    level.Follow = ListFollowTab;
    level.LevelText = std::move(Text);
    level.LabelAlignment = Alignment;
    l->Doc = &Doc;
    Doc.Lists->Add(l);
    Doc.Refs.Add(l);
    return Doc.Refs.IdOf(l);
  };
  const std::int32_t numbered = list(nsDecimal, std::u16string(1, u'\0') + u".", 2);
  const std::int32_t bullets = list(nsFirstBullet, u"\u2022", 0);
  for (std::int32_t i = 0; i < 5; ++i) {
    TParFormat& pf = Doc.GetPar(i)->EditParFormat();
    pf.List = i < 3 ? numbered : bullets;
    pf.ListLevel = 0;
    pf.LeftIndent = 1440;
    pf.FirstIndent = -720;
  }
  RenumberLists(Doc);
  ClearPages(Doc);
  Doc.SetFlag(mfLayoutComplete, false);
  PaginateIfNeeded(Doc);
}

// Labels dropped with their paragraphs' lines for a new zoom, view or font
// are measured again with them: each equals the label of a fresh layout.
TEST_F(ListNumbering, LabelsFollowZoomViewAndFontChanges) {
  TFaceMeasurer Measurer;
  for (const std::uint8_t mode : {vmPrintLayout, vmDraftWrapped}) {
    TDoc doc(false);
    buildLists(doc, Measurer, mode, 100);
    auto fresh = [&](std::int32_t Zoom) {
      TDoc other(false);
      buildLists(other, Measurer, mode, Zoom);
      return labelLines(other);
    };
    ASSERT_EQ(labelLines(doc), fresh(100));
    for (const std::int32_t zoom : {200, 50}) {
      doc.SetZoom(zoom);
      PaginateIfNeeded(doc);
      EXPECT_EQ(labelLines(doc), fresh(zoom)) << int(mode) << " at " << zoom;
    }
    // The font manager's refresh: the faces measure differently now.
    Measurer.Sixteenths = 12;
    SetLayoutMeasurer(doc, &Measurer);  // forgets the font it measured with
    RelayoutDocument(doc);
    PaginateIfNeeded(doc);
    const auto wanted = fresh(50);
    EXPECT_EQ(labelLines(doc), wanted) << int(mode) << " after the font refresh";
    Measurer.Sixteenths = 8;
  }
}

// Roman numbers of different widths, right-aligned or centred: every
// label ends (or is centred) at one place and every item's text starts at
// the hanging indent, in each view and zoom.
TEST_F(ListNumbering, AlignedRomanNumbersLineUpAndTheirTextsStartTogether) {
  TFaceMeasurer Measurer;
  for (const std::int32_t alignment : {1, 2})
    for (const std::uint8_t mode : {vmPrintLayout, vmDraftWrapped})
      for (const std::int32_t zoom : {100, 150}) {
        SCOPED_TRACE(std::to_string(alignment) + " in " + std::to_string(mode) + " at " + std::to_string(zoom));
        TDoc doc(false);
        Fill(doc, {"one", "two", "three", "four", "five", "six", "seven", "eight"});
        SetLayoutMeasurer(doc, &Measurer);
        SetDocView(doc, nullptr, 800, 600);
        doc.SetViewMode(mode);
        doc.SetZoom(zoom);
        auto* list = new TAutoList();
        TListLevel& level = list->LevelDefs[0];
        level.NumberStyle = nsUpperRoman;
        level.StartAt = 1;
        level.Follow = ListFollowTab;
        level.LevelText = std::u16string(1, u'\0') + u".";
        level.LabelAlignment = alignment;
        list->Doc = &doc;
        doc.Lists->Add(list);
        doc.Refs.Add(list);
        for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
          TParFormat& pf = doc.GetPar(i)->EditParFormat();
          pf.List = doc.Refs.IdOf(list);
          pf.ListLevel = 0;
          pf.LeftIndent = 1440;
          pf.FirstIndent = -720;
        }
        RenumberLists(doc);
        ClearPages(doc);
        doc.SetFlag(mfLayoutComplete, false);
        PaginateIfNeeded(doc);
        std::set<std::int32_t> textStarts, labelPlaces;
        for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
          const TPar* p = doc.GetPar(i);
          ASSERT_TRUE(p->LabelPar && p->LabelPar->GetLineCount() == 1 && p->GetLineCount() > 0) << i;
          const TLine* label = p->LabelPar->GetLine(0);
          ASSERT_EQ(label->CharCount(), static_cast<std::int32_t>(p->LabelPar->GetLength())) << i;
          const auto& x = label->Positions();
          const std::size_t end = static_cast<std::size_t>(label->CharCount() - 1);  // before the tab
          // In label coordinates: the label ends where its text would start.
          const std::int32_t shiftInText = p->GetLine(0)->Positions()[0] - x[static_cast<std::size_t>(label->CharCount())];
          labelPlaces.insert((alignment == 2 ? x[end] : (x[0] + x[end]) / 2) + shiftInText);
          textStarts.insert(p->GetLine(0)->Positions()[0]);
        }
        ASSERT_FALSE(textStarts.empty());
        // Centring halves the width and measures the tab from a place given
        // in twips: a layout unit apart at most.
        EXPECT_LE(*textStarts.rbegin() - *textStarts.begin(), alignment == 1 ? 1 : 0);
        ASSERT_FALSE(labelPlaces.empty());
        EXPECT_LE(*labelPlaces.rbegin() - *labelPlaces.begin(), alignment == 1 ? 1 : 0);
      }
}

// The page painted after the font refresh at another zoom is the page of a
// fresh layout at that zoom, labels and all.
TEST_F(ListNumbering, APageRenderedAfterAFontRefreshEqualsOneOfAFreshLayout) {
  TFaceMeasurer Measurer;
  TDoc doc(false);
  buildLists(doc, Measurer, vmPrintLayout, 100);
  CreateServiceBitmaps();
  TServiceBitmap first;
  ASSERT_TRUE(RenderPage(doc, 0, 100, first));
  Measurer.Sixteenths = 12;
  SetLayoutMeasurer(doc, &Measurer);
  RelayoutDocument(doc);
  TServiceBitmap zoomed, fresh;
  ASSERT_TRUE(RenderPage(doc, 0, 200, zoomed));
  TDoc other(false);
  buildLists(other, Measurer, vmPrintLayout, 100);
  ASSERT_TRUE(RenderPage(other, 0, 200, fresh));
  ASSERT_EQ(zoomed.Width, fresh.Width);
  ASSERT_EQ(zoomed.Height, fresh.Height);
  std::int32_t differing = 0;
  for (std::int32_t i = 0; i < zoomed.Width * zoomed.Height; ++i) differing += zoomed.Bits[i] != fresh.Bits[i];
  EXPECT_EQ(differing, 0);
}

// The numbers of the literal rule: the list's earlier paragraphs searched
// from the newest back.
struct TNumberedEntry {
  std::int32_t Level;
  std::int64_t Number;
};

std::int64_t literalOwn(const std::vector<TNumberedEntry>& History, std::int32_t E, const TListLevel& D) {
  bool deeper = false;
  for (auto it = History.rbegin(); it != History.rend(); ++it) {
    if (it->Level > E) {
      deeper = true;
    } else if (it->Level == E) {
      return it->Number + 1;
    } else if (!D.NoRestart) {
      return D.StartAt;
    }
  }
  return deeper ? D.StartAt + 1 : D.StartAt;
}

std::int64_t literalOther(const std::vector<TNumberedEntry>& History, std::int32_t P, const TListLevel& LevelP) {
  for (auto it = History.rbegin(); it != History.rend(); ++it) {
    if (it->Level == P) return it->Number;
    if (it->Level < P && !LevelP.NoRestart) break;
  }
  return LevelP.StartAt;
}

TEST_F(ListNumbering, RandomListsMatchTheBackwardSearch) {
  std::mt19937 rng(38);
  for (int round = 0; round < 20; ++round) {
    const int count = 60;
    fill(std::vector<std::string>(count, "x"));
    std::vector<TAutoList*> lists = {addList(), addList(nsLowerLetter)};
    for (TAutoList* l : lists)
      for (auto& level : l->LevelDefs) {
        level.NoRestart = rng() % 3 == 0;
        level.Legal = rng() % 4 == 0;
        level.StartAt = static_cast<std::int32_t>(rng() % 3);
      }
    std::vector<std::int32_t> listOf(count), levelOf(count);
    for (int i = 0; i < count; ++i) {
      const int which = static_cast<int>(rng() % 3);
      listOf[static_cast<std::size_t>(i)] = which;
      levelOf[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(rng() % 4);
      setList(i, which < 2 ? lists[static_cast<std::size_t>(which)] : nullptr, levelOf[static_cast<std::size_t>(i)]);
    }
    RenumberLists(doc);
    std::vector<TNumberedEntry> history[2];
    for (int i = 0; i < count; ++i) {
      const int which = listOf[static_cast<std::size_t>(i)];
      if (which == 2) {
        EXPECT_EQ(label(i), u"") << round << "/" << i;
        continue;
      }
      const TAutoList& list = *lists[static_cast<std::size_t>(which)];
      auto& h = history[which];
      const std::int32_t E = levelOf[static_cast<std::size_t>(i)];
      const TListLevel& D = list.LevelDefs[static_cast<std::size_t>(E)];
      std::u16string expected;
      std::int64_t own = D.StartAt;
      for (std::int32_t p = 0; p <= E; ++p) {
        if (p) expected += u'.';
        std::u16string shown;
        const TListLevel& levelP = list.LevelDefs[static_cast<std::size_t>(p)];
        std::int32_t style = levelP.NumberStyle;
        if (D.Legal) style = nsDecimal;
        if (p == E) {
          own = literalOwn(h, E, D);
          ListNumberToText(doc, doc.GetPar(i), own, shown, style);
        } else {
          ListNumberToText(doc, doc.GetPar(i), literalOther(h, p, levelP), shown, style);
        }
        expected += shown;
      }
      if (E == 0) expected += u'.';
      EXPECT_EQ(label(i), expected) << round << "/" << i;
      h.push_back({E, own});
    }
  }
}

TEST(ListNumberText, EveryStyleInFourLanguages) {
  TDoc doc(true);
  struct {
    std::int32_t Language;
    std::int64_t Number;
    std::int32_t Style;
    std::u16string Text;
  } cases[] = {
      {1033, 7, nsDecimal, u"7"},
      {1033, -3, nsDecimal, u"-3"},
      {1033, 14, nsUpperRoman, u"XIV"},
      {1033, 1999, nsLowerRoman, u"mcmxcix"},
      {1033, 0, nsUpperRoman, u""},
      {1033, 27, nsUpperLetter, u"AA"},
      {1033, 28, nsLowerLetter, u"bb"},
      {1033, 0, nsUpperLetter, u""},
      {1033, 7, nsDecimalLeadingZero, u"07"},
      {1033, 12, nsDecimalLeadingZero, u"12"},
      {1033, 23, nsFirstBullet, u""},
      {1033, 23, nsNoNumber, u""},
      {1033, 23, 9, u""},
      {1033, 22, nsOrdinal, u"22nd"},
      {1033, -22, nsOrdinal, u"22nd"},
      {1033, 21, nsCardinalText, u"Twenty-one"},
      {1033, 21, nsOrdinalText, u"Twenty-first"},
      {1036, 1, nsOrdinal, u"1er"},
      {1036, 80, nsCardinalText, u"Quatre-vingts"},
      {1036, 2, nsOrdinalText, u"Deuxi\u00E8me"},
      {1031, 4, nsOrdinal, u"4."},
      {1031, 30, nsCardinalText, u"Drei\u00DFig"},
      {1031, 3, nsOrdinalText, u"Dritte"},
      {3082, 5, nsOrdinal, u"5\u00BA"},
      {3082, 31, nsCardinalText, u"Treinta y uno"},
      {3082, 100, nsCardinalText, u"Cien"},
      // Long texts are written in decimal; numbers count in 64 bits.
      {1033, 26 * 64, nsUpperLetter, std::u16string(64, u'Z')},
      {1033, 26 * 64 + 1, nsUpperLetter, u"1665"},
      {1033, 3000, nsUpperRoman, u"MMM"},
      {1033, 2147483647, nsUpperRoman, u"2147483647"},
      {1033, 5000000000LL, nsDecimal, u"5000000000"},
      {1033, 5000000000LL, nsCardinalText, u"5000000000"},
      {1033, INT64_MAX, nsDecimal, u"9223372036854775807"},
      {1033, INT64_MIN, nsDecimal, u"-9223372036854775808"},
      {1033, 0, nsDecimal, u"0"},
  };
  for (const auto& c : cases) {
    TPar p;
    AppendContentRecord(p.Content, cfLanguage, c.Language);
    AppendContentRecord(p.Content, ccSpecialChar, scParagraphMark);
    p.RebuildCharText();
    std::u16string text;
    ListNumberToText(doc, &p, c.Number, text, c.Style);
    EXPECT_EQ(text, c.Text) << c.Language << " " << c.Number << " style " << c.Style;
  }
}

TEST_F(ListNumbering, LevelPreviewShowsStartNumbers) {
  fill({"a"});
  TAutoList* list = addList();
  list->LevelDefs[0].StartAt = 3;
  list->LevelDefs[1].NumberStyle = nsLowerRoman;
  list->LevelDefs[1].StartAt = 4;
  std::u16string text;
  BuildLevelPreviewText(doc, *list, 1, text, nullptr);
  EXPECT_EQ(text, u"3.iv");
  list->LevelDefs[1].Legal = 1;
  BuildLevelPreviewText(doc, *list, 1, text, nullptr);
  EXPECT_EQ(text, u"3.4");
  // A single-level list shows the start number plus the level.
  list->SingleLevel = 1;
  BuildLevelPreviewText(doc, *list, 2, text, nullptr);
  EXPECT_EQ(text, u"5.");
}

}  // namespace
