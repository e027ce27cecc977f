// Random runs of the editing operations (typing, replacing, deleting,
// pasting RTF and symbols, deleting before typing at several places) over a
// document with a table, fields, a hyperlink, a footnote and two sections:
// undone to the start they give the original dump, redone the final one.
#include <gtest/gtest.h>

#include <random>

#include "DumpSupport.h"
#include "EditTestSupport.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"
#include "operations/Paste.h"

using namespace edittest;

namespace {

const char* const documentRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}"
    "{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}}"
    "\\sectd\\pard\\s1 Heading text\\par"
    "\\pard Some {\\b bold} words and a {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} "
    "with a note{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note text.}} and {\\*\\bkmkstart mark}marked"
    "{\\*\\bkmkend mark} text.\\par"
    "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Cell one\\cell Cell two\\cell\\row"
    "\\pard After the table {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} here.\\par\\sect"
    "\\sectd\\pard Second section text.\\par}";

class RandomEditing : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
  }
  void TearDown() override {
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
    DocServices() = TDocServices{};
    EditingServices() = TEditingServices{};
  }
};

struct TRandom {
  std::mt19937 Rng;
  std::int32_t Pick(std::int32_t lo, std::int32_t hi) { return std::uniform_int_distribution<std::int32_t>(lo, hi)(Rng); }
};

TTextPos randomPos(TDoc& doc, TRandom& r) {
  const std::int32_t par = r.Pick(0, doc.GetStoryLastPar(StoryMain));
  return TTextPos{par, r.Pick(0, doc.GetPar(par)->GetLength() - 1), 0, 0};
}

// A range within the main text, ordered.
void randomRange(TDoc& doc, TRandom& r, TTextPos& a, TTextPos& b) {
  a = randomPos(doc, r);
  b = r.Pick(0, 3) == 0 ? randomPos(doc, r) : TTextPos{a.Par, std::min(a.Offset + r.Pick(0, 6), doc.GetPar(a.Par)->GetLength() - 1), 0, 0};
  if (CompareTextPos(b, a) < 0) std::swap(a, b);
}

void randomOperation(TDoc& doc, TRandom& r) {
  static const char* const texts[] = {"x", "ab ", "\r", "new\rlines", "\t", "word"};
  const int kind = r.Pick(0, 7);
  TTextPos a, b;
  std::uint16_t flags = 0;
  switch (kind) {
    case 0:
    case 1: {
      const TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TMemory m;
      m.AppendString(texts[r.Pick(0, 5)]);
      doc.PerformOperation(okInputText, {&m, &flags});
      break;
    }
    case 2: {
      randomRange(doc, r, a, b);
      TMemory m;
      m.AppendString(texts[r.Pick(0, 5)]);
      doc.PerformOperation(okReplaceRange, {&a, &b, &m, &flags});
      break;
    }
    case 3: {
      randomRange(doc, r, a, b);
      doc.PerformOperation(okDeleteText, {nullptr, &a, &b, &flags});
      break;
    }
    case 4: {
      const TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TPasteData data;
      data.Kind = pkRtf;
      data.Data.AppendString(r.Pick(0, 1) ? "{\\rtf1\\ansi {\\i pasted} text\\par more}"
                                          : "{\\rtf1\\ansi\\sectd one\\par\\sect\\sectd two}");
      doc.PerformOperation(okPaste, {&data});
      break;
    }
    case 5: {
      const TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      std::int32_t code = r.Pick(0, 1) ? 0x03A9 : 0x2603;
      std::string font = "DejaVu Sans";
      std::uint8_t entry = 0;
      doc.PerformOperation(okInsertSymbol, {&code, &font, &entry});
      break;
    }
    case 6: {
      randomRange(doc, r, a, b);
      TTextPos c, d;
      randomRange(doc, r, c, d);
      doc.Selection->Clear();
      doc.Selection->SetCount(2);
      *doc.Selection->GetItem(0) = TFragment{a, b};
      *doc.Selection->GetItem(1) = TFragment{c, d};
      doc.Selection->Normalize();
      doc.PerformOperation(okDeleteForTyping, {});
      doc.Selection->Clear();
      break;
    }
    default: {
      randomRange(doc, r, a, b);
      TCompoundFragment* f = AllocCompoundFragment();
      f->SetFragment(a.Par, a.Offset, b.Par, b.Offset);
      doc.PerformOperation(okDeleteText, {f, nullptr, nullptr, &flags});
      ReleaseCompoundFragment(f);
      break;
    }
  }
}

}  // namespace

TEST_P(RandomEditing, UndoneToTheStartAndRedoneToTheEnd) {
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  const std::string rtf = documentRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
  DocServices().GroupUndo = [] { return false; };
  const std::string start = DumpWithFieldSet(doc);
  TRandom r{std::mt19937(GetParam())};
  for (int i = 0; i < 60; ++i) {
    try {
      randomOperation(doc, r);
    } catch (const EQuilloraError&) {
      // a refused operation changes nothing
    }
  }
  const std::string end = DumpWithFieldSet(doc);
  doc.UndoAll();
  EXPECT_EQ(DumpWithFieldSet(doc), start);
  doc.RedoAll();
  EXPECT_EQ(DumpWithFieldSet(doc), end);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditing, ::testing::Values(1u, 2u, 3u, 4u, 5u));
