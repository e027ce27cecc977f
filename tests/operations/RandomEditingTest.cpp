// Random runs of the editing operations (typing, inserting prepared
// content, replacing, deleting, pasting RTF, document and picture files and
// symbols, drag and drop, deleting before typing at several places) over a
// document with a table, fields, a hyperlink, a footnote, a picture and two
// sections, and of those with the table operations (deleting cells, rows and
// tables, inserting rows, dragging rows, new notes after the history was
// dropped) over a document whose table holds notes and fields. Every field
// keeps its two marks and every note its reference throughout; each
// operation undone gives the dump of before it and redone that of after it;
// undone to the start they give the original dump, redone the final one.
// Over a document with a numbered and a bulleted list the runs also paste
// over several ranges and change the zoom and the view between steps; the
// list labels then equal those of a fresh numbering and layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <map>
#include "document/model/ContentCursor.h"

#include "DumpSupport.h"
#include "EditTestSupport.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/DocServices.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"
#include "operations/EditingServices.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "document/history/InsDel.h"
#include "codecs/images/PictureClasses.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "operations/DragDrop.h"
#include "operations/Notes.h"
#include "operations/Paste.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "tests/support/TestSupport.h"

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
    "\\pard After the table {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} here {\\pict\\pngblip\\picw2\\pich2 "
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015ee"
    "0321a8b217dc0000000049454e44ae426082}.\\par\\sect"
    "\\sectd\\pard Second section text.\\par}";

class RandomEditing : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    RegisterCodecPictureFormats();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterTableRowWorkers();
    RegisterTableRowsColumnsWorkers();
    RegisterNoteWorkers();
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

// Files pasted by the runs: a document with a note and a section break, a picture.
std::vector<std::string> pastedFiles() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  const auto dir = testsupport::TempDir("random-editing");
  const auto document = dir / "insert.rtf", picture = dir / "dot.png";
  std::ofstream(document, std::ios::binary)
      << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}\\sectd\\pard Filed{\\super\\chftn{\\footnote\\pard"
         "{\\super\\chftn} Filed note.}} text\\par\\sect\\sectd\\pard last\\par}";
  const unsigned char png[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                               0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x04, 0x00, 0x00,
                               0x00, 0xb5, 0x1c, 0x0c, 0x02, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
                               0xda, 0x63, 0x64, 0x60, 0x00, 0x00, 0x00, 0x06, 0x00, 0x02, 0x30, 0x81, 0xd0, 0x2f,
                               0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  files = {document.string(), picture.string()};
  return files;
}

void randomOperation(TDoc& doc, TRandom& r) {
  static const char* const texts[] = {"x", "ab ", "\r", "new\rlines", "\t", "word"};
  const int kind = r.Pick(0, 10);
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
    case 7: {
      // Prepared content: text, or text, a paragraph end and more text.
      const TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TMemory content;
      content.AppendString("pre");
      std::int32_t pars = 0;
      if (r.Pick(0, 1)) {
        AppendContentRecord(content, ccSpecialChar, scParagraphMark);
        AppendPieceEnd(content, nullptr);
        content.AppendString("pared");
        pars = 1;
      }
      doc.PerformOperation(okInputContent, {&content, &pars, &flags});
      break;
    }
    case 8: {
      const TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TPasteData data;
      data.Kind = pkFile;
      data.FileName = pastedFiles()[static_cast<std::size_t>(r.Pick(0, 1))];
      doc.PerformOperation(okPaste, {&data});
      break;
    }
    case 9: {
      // A range dragged to another point, moved or copied.
      randomRange(doc, r, a, b);
      TTextPos drop = randomPos(doc, r);
      std::uint16_t dd = r.Pick(0, 1) ? static_cast<std::uint16_t>(ddMove) : 0;
      doc.PerformOperation(okDropContent, {nullptr, &a, &b, &drop, &dd});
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

// The id of a field whose start or end mark is missing or doubled in the
// text; 0 when every field has its two marks.
std::int32_t unpairedFieldMark(TDoc& doc) {
  std::map<std::int32_t, std::pair<int, int>> marks;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    for (TContentCursor k(doc.GetPar(p)->Content); !k.AtEnd(); k.Next())
      if (!k.AtText() && k.IsFieldMark()) ++(k.Code() == ccFieldStart ? marks[k.Value()].first : marks[k.Value()].second);
  for (const auto& [id, count] : marks)
    if (count.first != 1 || count.second != 1) return id;
  return 0;
}

// A paragraph of the main text's tables, -1 when there is none.
std::int32_t randomTablePar(TDoc& doc, TRandom& r) {
  std::vector<std::int32_t> pars;
  for (std::int32_t p = 0; p <= doc.GetStoryLastPar(StoryMain); ++p)
    if (IsParInTable(doc, p)) pars.push_back(p);
  return pars.empty() ? -1 : pars[static_cast<std::size_t>(r.Pick(0, static_cast<std::int32_t>(pars.size()) - 1))];
}

// The operations of the table document: cells, rows or the table deleted,
// rows inserted, a whole row dragged elsewhere, a note inserted; the rest
// are the editing operations above.
void randomTableOperation(TDoc& doc, TRandom& r) {
  const int kind = r.Pick(0, 9);
  const std::int32_t tablePar = randomTablePar(doc, r);
  if (kind > 3 || (kind < 3 && tablePar < 0)) {
    randomOperation(doc, r);
    return;
  }
  doc.Selection->Clear();
  switch (kind) {
    case 0: {
      // A cell, or the cells from there to another paragraph of the table.
      MoveCaretTo(doc, tablePar, 0, PlaceCaretCollapse, 0);
      const std::int32_t other = randomTablePar(doc, r);
      if (r.Pick(0, 1) && other >= 0) {
        const std::int32_t first = std::min(tablePar, other), last = std::max(tablePar, other);
        doc.Selection->SetFragment(first, 0, last, doc.GetPar(last)->GetLength());
        UpdateCurrentFormat(doc);
      }
      auto mode = static_cast<std::uint8_t>(r.Pick(dcShiftUp, dcTable));
      doc.PerformOperation(okDeleteCells, {&mode});
      break;
    }
    case 1:
      MoveCaretTo(doc, tablePar, 0, PlaceCaretCollapse, 0);
      doc.PerformOperation(r.Pick(0, 1) ? okRowsAbove : okRowsBelow, {});
      break;
    case 2: {
      // A whole row dragged to some point, moved or copied.
      TFragment row;
      GetRowRange(doc, tablePar, row);
      MoveCaretTo(doc, row.StartPos.Par, 0, PlaceCaretCollapse, 0);
      doc.Selection->SetFragment(row.StartPos.Par, 0, row.EndPos.Par, doc.GetPar(row.EndPos.Par)->GetLength());
      UpdateCurrentFormat(doc);
      TTextPos drop = randomPos(doc, r), none;
      std::uint16_t flags = r.Pick(0, 2) ? static_cast<std::uint16_t>(ddMove) : 0;
      doc.PerformOperation(okDropContent, {doc.Selection, &none, &none, &drop, &flags});
      break;
    }
    default: {
      // A note at some point of the main text: it puts every note in the
      // order of the references, reading each one's.
      TTextPos at = randomPos(doc, r);
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, 0);
      TInsertNote_Options options;
      options.Story = static_cast<std::uint8_t>(r.Pick(1, 2));
      doc.PerformOperation(okInsertNote, {&options});
      break;
    }
  }
  doc.Selection->Clear();
}

const char* const listsRtf =
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelfollow0"
    "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid8}}"
    "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";

const std::string listDocumentRtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}") + listsRtf +
                                    "\\pard Before the lists.\\par"
                                    "\\pard\\ls1\\fi-360\\li720 first item\\par\\pard\\ls1\\fi-360\\li720 {\\b second} item\\par"
                                    "\\pard\\ls1\\fi-360\\li720 third item\\par\\pard Between.\\par"
                                    "\\pard\\ls2\\fi-360\\li720 a bullet\\par\\pard\\ls2\\fi-360\\li720 another\\par"
                                    "\\pard After the lists.\\par}";

// The editing operations, a paste of a numbered paragraph over two or three
// ranges (one copy each), and a change of zoom or view between steps.
void randomListOperation(TDoc& doc, TRandom& r) {
  const int kind = r.Pick(0, 7);
  if (kind == 0) {
    static const std::int32_t zooms[] = {50, 100, 200, 75};
    doc.SetZoom(zooms[r.Pick(0, 3)]);
    if (r.Pick(0, 2) == 0) doc.SetViewMode(r.Pick(0, 1) ? vmDraftWrapped : vmPrintLayout);
  }
  if (kind > 1) {
    randomOperation(doc, r);
    return;
  }
  doc.Selection->Clear();
  const std::int32_t count = r.Pick(2, 3);
  doc.Selection->SetCount(count);
  for (std::int32_t i = 0; i < count; ++i) {
    TTextPos a, b;
    randomRange(doc, r, a, b);
    *doc.Selection->GetItem(i) = TFragment{a, b};
  }
  doc.Selection->Normalize();
  if (doc.Selection->GetCount() < 2 || doc.Selection->IsEmpty()) {
    doc.Selection->Clear();
    return;
  }
  doc.Caret = doc.Selection->GetItem(0)->EndPos;
  TPasteData data;
  data.Kind = pkRtf;
  data.Data.AppendString(std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}") + listsRtf +
                         (r.Pick(0, 1) ? "\\pard\\ls1\\fi-360\\li720 pasted item\\par}" : "pasted {\\i words}}"));
  doc.PerformOperation(okPaste, {&data});
  doc.Selection->Clear();
}

// Every label as laid out: its owner, text, shift, ascent and positions.
std::vector<std::string> labelLines(TDoc& doc) {
  std::vector<std::string> out;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    if (!par->LabelPar || par->LabelPar->GetWideText().empty()) continue;
    if (par->GetLineCount() == 0) par->RebuildLines(true, 9360);
    TPar* l = par->LabelPar;
    std::string s = std::to_string(p) + ":" + std::to_string(l->GetWideText().size()) + ":" +
                    std::to_string(l->ListState().LabelShift) + ":" + std::to_string(l->GetLineCount());
    if (l->GetLineCount() > 0) {
      const TLine* line = l->GetLine(0);
      s += ":" + std::to_string(line->LabelAscent()) + ":" + std::to_string(line->Descent);
      for (std::int32_t i = 0; i <= line->CharCount(); ++i) s += "," + std::to_string(line->Positions()[static_cast<std::size_t>(i)]);
    }
    out.push_back(s);
  }
  return out;
}

// The labels as they stand equal those that a fresh numbering and layout
// of the same text give (labels dropped and built again from nothing).
void expectFreshLabels(TDoc& doc, int Step) {
  RenumberLists(doc);
  const std::vector<std::string> now = labelLines(doc);
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TPar* par = doc.GetPar(p);
    if (par->LabelPar) ReleasePar(par->LabelPar);
    par->LabelPar = nullptr;
    par->EditListState().LabelKey = 0;
  }
  InvalidateAllLines(doc);
  doc.SetFlag(mfListNumberingStale, true);
  RenumberLists(doc);
  ClearPages(doc);
  EXPECT_EQ(now, labelLines(doc)) << "after step " << Step;
}

std::string dumpEditState(TDoc& doc) { return DumpWithFieldSet(doc, ddEditState | ddRowDefinitions); }

// Runs Count random operations on the document from Rtf. After each: every
// field has its two marks and every note its reference, and the operation
// undone gives the dump of before it, redone that of after it (one that is
// refused or records nothing changes nothing). With DropHistory, the
// history goes now and then, freeing what its steps held, and the runs go on
// from there. Undone to the start, the document is the one of the start (or
// of the last drop), and redone the one of the end.
void run(const char* Rtf, unsigned Seed, int Count, void (*Operation)(TDoc&, TRandom&), bool DropHistory,
         bool Labels = false) {
  TDoc doc(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  const std::string rtf = Rtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  doc.ClearUndoHistory();
  if (Labels) SetDocView(doc, nullptr, 800, 600);
  DocServices().GroupUndo = [] { return false; };
  ASSERT_TRUE(NotesLinked(doc));
  std::string start = dumpEditState(doc);
  TRandom r{std::mt19937(Seed)};
  for (int i = 0; i < Count; ++i) {
    if (DropHistory && r.Pick(0, 9) == 0) {
      doc.ClearUndoHistory();
      start = dumpEditState(doc);
    }
    const std::string before = dumpEditState(doc);
    const std::int32_t history = doc.HistoryIndex;
    try {
      Operation(doc, r);
    } catch (const EQuilloraError&) {
      // refused
    }
    ASSERT_EQ(unpairedFieldMark(doc), 0) << "after operation " << i;
    ASSERT_TRUE(NotesLinked(doc)) << "after operation " << i;
    const std::string after = dumpEditState(doc);
    if (doc.HistoryIndex == history) {
      ASSERT_EQ(after, before) << "operation " << i << " recorded nothing";
      continue;
    }
    doc.UndoStep(true);
    ASSERT_EQ(dumpEditState(doc), before) << "operation " << i << " undone";
    doc.RedoStep();
    ASSERT_EQ(dumpEditState(doc), after) << "operation " << i << " redone";
    if (Labels) expectFreshLabels(doc, i);
  }
  const std::string end = dumpEditState(doc);
  doc.UndoAll();
  EXPECT_EQ(dumpEditState(doc), start);
  doc.RedoAll();
  EXPECT_EQ(dumpEditState(doc), end);
}

}  // namespace

TEST_P(RandomEditing, UndoneToTheStartAndRedoneToTheEnd) {
  run(documentRtf, GetParam(), 60, randomOperation, false);
}

TEST_P(RandomEditing, ListsPastedOverSeveralRangesAndZoomed) {
  InstallListNumbering();
  run(listDocumentRtf.c_str(), GetParam(), 30, randomListOperation, false, true);
}

TEST_P(RandomEditing, TablesHoldingNotesAndFields) {
  run(TableNotesRtf, GetParam(), 40, randomTableOperation, true);
}

// From 59 on, runs that once went wrong: a field range shown before the index
// caught up with typing (59-290), marks of an empty bookmark put back out of
// order before a note (1703), a marker put back but missing from the field
// list (13389, 18478).
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditing,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 59u, 83u, 116u, 135u, 152u, 181u, 186u, 290u, 1703u,
                                           13389u, 18478u));
