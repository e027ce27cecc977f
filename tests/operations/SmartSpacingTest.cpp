// Smart spacing at the edges of cuts and insertions: the cases a user
// notices, each undone and redone to the dumps of before and after.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "core/text/ProofingHooks.h"
#include "document/model/ContentCursor.h"
#include "document/model/Field.h"
#include "files/DocDump.h"
#include "operations/Deletion.h"
#include "operations/EditingServices.h"
#include "operations/Insertion.h"
#include "operations/SmartSpacing.h"

using namespace edittest;

namespace {

// Installs the spacing hooks before each test and takes them out after it; they are shared by the
// whole process, so a hook left behind would act on the edits of later tests.
class SmartSpacing : public ::testing::Test {
 protected:
  void SetUp() override { InstallSmartSpacing(); }
  void TearDown() override {
    EditingServices().AdjustSpacesAt = nullptr;
    ProofingHooks().LangOptions = nullptr;
  }

  static void RunExact(TDoc& doc, const std::function<void()>& Run) {
    // Both dumps bracket one committed operation, so undoing must give the first and redoing the
    // second. The document is left redone, and the text the tests compare afterwards is therefore
    // what redo produced.
    const std::string before = DumpDocument(doc, true);
    auto* op = new TOperation(&doc, unOperation);
    doc.BeginOperation(op);
    Run();
    doc.EndOperation();
    doc.CommitOperation(op);
    const std::string after = DumpDocument(doc, true);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
  }
  static void Cut(TDoc& doc, std::int32_t from, std::int32_t to) {
    RunExact(doc, [&] { DeleteText(doc, nullptr, TTextPos{0, from, 0, 0}, TTextPos{0, to, 0, 0}, dfSmartSpacing); });
  }
};

}  // namespace

TEST_F(SmartSpacing, CuttingLeavesOneSpaceBetweenWordsAndNoneAtEdges) {
  struct TCase {
    const char* Text;
    std::int32_t From, To;
    const char* Result;
  };
  // From and To are offsets with To excluded. Cutting 4 to 7 from "one two three" takes "two" and
  // would leave two spaces, so one has to go as well; cutting 4 to 7 from "one two." leaves a
  // space before the full stop, which has to go altogether.
  const TCase cases[] = {
      {"one two three", 4, 7, "one three"},     // the middle word
      {"one two.", 4, 7, "one."},               // the last word before the full stop
      {"one two", 0, 3, "two"},                 // at the paragraph's start
      {"one two", 3, 7, "one"},                 // at its end
      {"12:x30", 3, 4, "12:30"},                // no space in a time
      {"Ends.  Next word", 6, 11, "Ends. word"},  // one space after a sentence by default
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {c.Text});
    Cut(doc, c.From, c.To);
    EXPECT_EQ(Text(doc, 0), c.Result) << c.Text;
  }
}

TEST_F(SmartSpacing, TwoSpacesAfterASentenceStayWhenAskedFor) {
  ProofingHooks().LangOptions = [](std::int32_t) {
    // The hook hands out a pointer, so the options are static to outlive the call.
    static TAutocorrectLangOptions o;
    o.SepL = DefaultSepL;
    o.SepR = DefaultSepR;
    o.TwoSentSpcs = true;
    return static_cast<const TAutocorrectLangOptions*>(&o);
  };
  TDoc doc(false);
  Fill(doc, {"Ends.  Next word"});
  // Starting at 7 keeps both spaces after the full stop, and the one before "word" makes three;
  // two of them stay.
  Cut(doc, 7, 11);
  EXPECT_EQ(Text(doc, 0), "Ends.  word");
}

TEST_F(SmartSpacing, InsertingAWordBetweenTwoAddsASpaceOnEachSide) {
  TDoc doc(false);
  Fill(doc, {"onetwo"});
  TMemory x;
  x.AppendString("new");
  RunExact(doc, [&] { InsertPlainText(doc, x, TTextPos{0, 3, 0, 0}, ifSmartSpacing); });
  EXPECT_EQ(Text(doc, 0), "one new two");
}

TEST_F(SmartSpacing, NothingChangesAcrossAFieldMark) {
  TDoc doc(false);
  Fill(doc, {"linktext"});
  // A field's start mark between "link" and "text".
  TPar* p = doc.GetPar(0);
  auto* field = new TTestField();
  const std::int32_t id = doc.Refs.Add(field);
  doc.Fields->Add(field);
  // Four characters on is the place between "k" and "t", where the start mark goes.
  TContentCursor k(p->Content);
  k.SkipChars(4);
  InsertContentRecord(p->Content, k.Pos(), ccFieldStart, id);
  // The content was edited directly, so the paragraph may no longer be taken as normalised.
  p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
  EXPECT_TRUE(IsFieldMarkAt(doc, TTextPos{0, 4, 0, 0}));
  EXPECT_FALSE(IsFieldMarkAt(doc, TTextPos{0, 3, 0, 0}));
  TSpacesAdjusted r;
  RunExact(doc, [&] { r = AdjustSpacesAt(doc, TTextPos{0, 4, 0, 0}); });
  EXPECT_EQ(r.Added, 0);
  EXPECT_EQ(Text(doc, 0), "linktext");
}
