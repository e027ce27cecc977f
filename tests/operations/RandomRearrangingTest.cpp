// Random documents with a table, pictures and text in two languages, and
// random runs of the rearranging operations (join, split, sort and move
// paragraphs, case conversion, picture formatting and colour reduction,
// pastes into the table), undone to the start: the dump is the original.
#include <gtest/gtest.h>

#include <random>

#include "EditTestSupport.h"
#include "codecs/images/PictureClasses.h"
#include "codecs/images/Png.h"
#include "core/containers/List.h"
#include "core/ui/MessageBox.h"
#include "document/model/DocObjects.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/Formatting.h"
#include "operations/Paragraphs.h"
#include "operations/Paste.h"
#include "operations/PictureFormat.h"
#include "operations/Pictures.h"
#include "operations/SmartSpacing.h"
#include "operations/TableCreation.h"
#include "operations/TablePaste.h"
#include "operations/TableRows.h"
#include "operations/TextConversion.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"

using namespace edittest;

namespace {

// Each of 25 seeds builds a document, dumps it, runs twelve random steps on it and undoes until
// nothing is left; the last dump must equal the first. The fixture registers the workers that
// PerformOperation calls and swaps in a recording message box host for the length of the test.
// Each step first draws a selection or a caret, then one of eight operations, and the table pastes
// are skipped when the selection does not begin in a table. One engine is handed through all the
// helpers, so a changed draw alters everything after it for that seed.
class RandomRearranging : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCodecPictureFormats();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterParagraphWorkers();
    RegisterTextConversionWorkers();
    RegisterPictureFormatWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    InstallSmartSpacing();
    previousHost = SetMessageBoxHost(&host);
  }
  void TearDown() override {
    // The old host has to be back before the fixture is destroyed, since host is its member and
    // the global pointer would outlive it.
    SetMessageBoxHost(previousHost);
    EditingServices().AdjustSpacesAt = nullptr;
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }
  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = nullptr;
};

std::string png(std::mt19937& rng) {
  TRaster r;
  r.Reset(6, 4, 24, DefaultMaxRasterBytes);
  // One draw per buffer byte, so the pictures differ from each other and a new size shifts every
  // later draw of the seed.
  for (auto& b : r.Pixels) b = static_cast<std::uint8_t>(rng() % 256);
  return WritePng(r);
}

std::string words(std::mt19937& rng) {
  static const char* const w[] = {"apple", "Pear", "FIG", "l'homme", "the", "a", "NASA", "dog.", "Cat"};
  std::string t;
  const int n = 1 + static_cast<int>(rng() % 5);
  // The modulus must match the number of words in w.
  for (int i = 0; i < n; ++i) t += (i ? " " : "") + std::string(w[rng() % 9]);
  return t;
}

void build(TDoc& doc, std::mt19937& rng) {
  std::vector<std::string> pars;
  for (int i = 0; i < 10; ++i) pars.push_back(rng() % 5 == 0 ? "" : words(rng));
  pars.push_back("");
  Fill(doc, pars);
  // A table of 2 x 2 after the sixth paragraph.
  testsupport::InsertTableAt(doc, 6, 2, 2);
  // Cells of fixed width: what layout does to other rows is not checked here.
  testsupport::FixCellWidths(doc, 7);
  // French on the third paragraph, two pictures in the first.
  TCharFormat french = UnsetCharFormat;
  french.Language = 0x040C;
  TFragment third;
  MakeFragment(2, 0, 2, doc.GetPar(2)->GetLength(), third);
  doc.PerformOperation(okCharFormat, {nullptr, &third, &french, nullptr});
  TMemory content;
  for (int i = 0; i < 2; ++i) {
    const std::string bytes = png(rng);
    TDocObject* o = MakePicture(doc, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pkDetect);
    AppendContentRecord(content, ccObject, AttachObject(doc, o));
  }
  // InsertContentAt is called here outside PerformOperation, so the operation around it is opened
  // and closed by hand. Clearing the history afterwards makes the finished document the point
  // where undo stops.
  doc.BeginOperation(nullptr);
  InsertContentAt(doc, content, TTextPos{0, 0, 0, 0}, 0);
  doc.EndOperation();
  doc.ClearUndoHistory();
}

void randomSelection(TDoc& doc, std::mt19937& rng) {
  const std::int32_t n = doc.GetParCount();
  std::int32_t a = static_cast<std::int32_t>(rng() % n), b = static_cast<std::int32_t>(rng() % n);
  if (a > b) std::swap(a, b);
  // A selection stays within one story, so ends in different ones collapse to the first paragraph.
  if (doc.GetStoryOfPar(a) != doc.GetStoryOfPar(b)) b = a;
  const std::int32_t ao = static_cast<std::int32_t>(rng() % doc.GetPar(a)->GetLength());
  // The end may equal the length while the start may not: length 4 gives starts 0 to 3 and ends 0
  // to 4.
  const std::int32_t bo = static_cast<std::int32_t>(rng() % (doc.GetPar(b)->GetLength() + 1));
  // Start 3 and end 2 in one paragraph would be a reversed range, so it becomes a bare caret at 3.
  if (a == b && bo <= ao) {
    doc.Selection->Clear();
    doc.Caret = TTextPos{a, ao, 0, 0};
  } else {
    doc.Selection->SetFragment(a, ao, b, bo);
    doc.Caret = TTextPos{b, bo, 0, 0};
  }
  UpdateCurrentFormat(doc);
}

void randomRearrangement(TDoc& doc, std::mt19937& rng) {
  randomSelection(doc, rng);
  const std::int32_t n = doc.GetParCount();
  // Item 0 is read even after Clear, so a cleared selection must still hold one item. Its
  // paragraphs are then replaced by the caret's.
  std::int32_t first = doc.Selection->GetItem(0)->StartPos.Par, last = doc.Selection->GetItem(0)->EndPos.Par;
  if (!HasSelection(doc)) first = last = doc.Caret.Par;
  switch (rng() % 8) {
    case 0: doc.PerformOperation(okJoinPars, {&first, &last}); break;
    case 1: {
      std::uint8_t order = static_cast<std::uint8_t>(rng() % 2);
      doc.PerformOperation(okSortPars, {&first, &last, &order});
      break;
    }
    case 2: {
      std::int32_t direction = rng() % 2 ? 1 : -1;
      doc.PerformOperation(okMovePars, {&direction});
      break;
    }
    case 3: {
      std::uint8_t mode = static_cast<std::uint8_t>(1 + rng() % 5);
      std::uint16_t flags = ctRestoreSelection;
      doc.PerformOperation(okConvertText, {doc.Selection, nullptr, &mode, nullptr, &flags});
      break;
    }
    case 4: {
      // build puts the pictures in paragraph 0, so the random selection is replaced by that
      // paragraph. Earlier steps may have moved them, and then it may hold none.
      doc.Selection->SetFragment(0, 0, 0, doc.GetPar(0)->GetLength() - 1);
      std::uint8_t bits = static_cast<std::uint8_t>(rng() % 3);
      doc.PerformOperation(okProcessPictures, {&bits});
      break;
    }
    case 5: {
      doc.Selection->SetFragment(0, 0, 0, doc.GetPar(0)->GetLength() - 1);
      TList objects, params;
      FindObjectsInSelection(doc, &objects, nullptr, 1);
      // Sized once before the loop because params keeps pointers to the elements, which a growing
      // vector would move.
      std::vector<TDocObjFormatParams> sets(static_cast<std::size_t>(objects.Count));
      for (std::int32_t i = 0; i < objects.Count; ++i) {
        // Starting from the picture's present values leaves the horizontal scale, 10 to 99, as the
        // only change.
        sets[static_cast<std::size_t>(i)].Assign(*objects.Get<TDocObject>(i)->Params);
        sets[static_cast<std::size_t>(i)].ScaleX = 10 + static_cast<std::int32_t>(rng() % 90);
        params.Add(&sets[static_cast<std::size_t>(i)]);
      }
      doc.PerformOperation(okFormatPictures, {&params, nullptr});
      break;
    }
    case 6: {
      // Text over the cells of a table, if the selection reaches one.
      if (!IsParInTable(doc, first)) break;
      TPasteData data;
      data.Kind = pkRtf;
      switch (rng() % 3) {
        case 0:
          data.Mode = pmPasteIntoSelectedCells;
          data.Data.AppendString("{\\rtf1\\ansi x\\tab y}");
          break;
        case 1:
          data.Mode = pmPasteIntoSelectedRows;
          data.Data.AppendString("{\\rtf1\\ansi" + testsupport::RtfTableRows({{"u"}}, 700) + "\\pard\\par}");
          break;
        default:
          data.Mode = pmPasteAsCellContents;
          data.Data.AppendString("{\\rtf1\\ansi v\\par w}");
          break;
      }
      doc.PerformOperation(okPaste, {&data});
      break;
    }
    default: {
      // These pastes can enlarge the document, so they stop once it has more than 60 paragraphs.
      // The table test looks at first, while the caret stays at the end of the old selection,
      // which may be a later paragraph.
      if (!IsParInTable(doc, first) || n > 60) break;
      doc.Selection->Clear();
      TPasteData data;
      data.Kind = pkRtf;
      const std::int32_t modes[] = {pmPasteNewRows, pmPasteNewColumns, pmPasteCells};
      data.Mode = modes[rng() % 3];
      data.Data.AppendString("{\\rtf1\\ansi" + testsupport::RtfTableRows({{"r", "s"}}, 1000) + "\\pard\\par}");
      doc.PerformOperation(okPaste, {&data});
      break;
    }
  }
}

}  // namespace

TEST_F(RandomRearranging, RunsUndoneToTheStartGiveTheOriginal) {
  for (std::uint32_t seed = 1; seed <= 25; ++seed) {
    std::mt19937 rng(seed);
    TDoc doc(false);
    build(doc, rng);
    const std::string original = DumpDocument(doc, true);
    for (int step = 0; step < 12; ++step) randomRearrangement(doc, rng);
    // Without a recorded operation the comparison below would pass with nothing tested.
    EXPECT_GT(doc.History->Count, 0) << "seed " << seed;
    while (doc.CanUndo()) doc.UndoStep(true);
    ASSERT_EQ(DumpDocument(doc, true), original) << "seed " << seed;
  }
}
