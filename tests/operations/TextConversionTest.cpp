// Case and keyboard-layout conversion: each conversion undoes to the dump
// of before and redoes to the dump of after, and keeps every character in
// its place.
#include <gtest/gtest.h>

#include <functional>

#include "EditTestSupport.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/model/Selection.h"
#include "files/DocDump.h"
#include "operations/Formatting.h"
#include "operations/TextConversion.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/nls/CodePages.h"
#include "tests/support/RecordingHost.h"

using namespace edittest;

namespace {

// Runs text conversions as document operations and checks both the resulting text and the undo
// history. SetUp registers the workers, installs a recording message box host and saves the edit
// flags, and TearDown puts the shared state back. Tests fill a document, select text or place the
// caret, then call Convert, which does the undo and redo checks and returns whether a history step
// was recorded.
class TextConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterTextConversionWorkers();
    RegisterFormattingWorkers();
    // The call returns the host it replaces, which TearDown needs because the recording host is a
    // member and dies with the fixture.
    previousHost = SetMessageBoxHost(&host);
    savedEditFlags = Options.Edit.Flags;
  }
  void TearDown() override {
    Options.Edit.Flags = savedEditFlags;
    SetMessageBoxHost(previousHost);
    // Workers sit in a table outside the fixture, so each slot is emptied here and registered
    // afresh in SetUp.
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }

  // Converts the selection; undo gives the dump of before, redo that of after.
  bool Convert(TDoc& doc, std::uint8_t mode, const void* param = nullptr) {
    const std::string before = DumpDocument(doc, true);
    const std::int32_t index = doc.HistoryIndex;
    std::uint16_t flags = ctRestoreSelection;
    doc.PerformOperation(okConvertText, {doc.Selection, nullptr, &mode, const_cast<void*>(param), &flags});
    // An unmoved history index means no step was recorded, so undoing here would take back some
    // earlier edit; the dump must simply be unchanged.
    if (doc.HistoryIndex == index) {
      EXPECT_EQ(DumpDocument(doc, true), before);
      return false;
    }
    const std::string after = DumpDocument(doc, true);
    doc.UndoStep(true);
    EXPECT_EQ(DumpDocument(doc, true), before);
    // Ending on the redo leaves the document converted, so callers can check the new text.
    doc.RedoStep();
    EXPECT_EQ(DumpDocument(doc, true), after);
    return true;
  }

  testsupport::TRecordingHost host;
  TMessageBoxHost* previousHost = nullptr;
  std::int32_t savedEditFlags = 0;
};

}  // namespace

TEST_F(TextConversion, CaseModes) {
  struct TCase {
    std::uint8_t Mode;
    const char* In;
    const char* Out;
  };
  // Sentence and heading case keep capitals in mixed text, as with "NASA" and "SMALL", but lower
  // them when the whole text is in capitals.
  const TCase cases[] = {
      {cmInvertCase, "tEXT", "Text"},
      {cmUpperCase, "text", "TEXT"},
      {cmUpperCase, "Text", "TEXT"},
      {cmLowerCase, "Text", "text"},
      {cmLowerCase, "TEXT", "text"},
      {cmSentenceCase, "the Big dog runs. a NASA probe flies.", "The Big dog runs. A NASA probe flies."},
      {cmSentenceCase, "ALL IN CAPITALS HERE.", "All in capitals here."},
      {cmSentenceCase, "(the first. \"quoted one.", "(The first. \"Quoted one."},
      {cmHeadingCase, "three SMALL words", "Three SMALL Words"},
      {cmHeadingCase, "THREE SMALL WORDS", "Three Small Words"},
  };
  for (const TCase& c : cases) {
    TDoc doc(false);
    Fill(doc, {c.In, "after"});
    // The samples are ASCII, so the byte count is also the offset just before the paragraph mark.
    const std::int32_t n = static_cast<std::int32_t>(std::string(c.In).size());
    doc.Selection->SetFragment(0, 0, 0, n);
    EXPECT_TRUE(Convert(doc, c.Mode)) << c.In;
    EXPECT_EQ(Text(doc, 0), c.Out) << static_cast<int>(c.Mode) << " " << c.In;
    // The selection comes back as it was.
    ASSERT_EQ(doc.Selection->GetCount(), 1);
    EXPECT_EQ(doc.Selection->GetItem(0)->EndPos.Offset, n);
  }
}

TEST_F(TextConversion, ParagraphMarksAndFormatsStay) {
  TDoc doc(false);
  Fill(doc, {"one", "two", "three"});
  // Bold "ne" of the first paragraph.
  TCharFormat bold = UnsetCharFormat;
  bold.Bold = 1;
  TFragment ne;
  // The end offset is exclusive: 1 to 3 covers "n" and "e".
  MakeFragment(0, 1, 0, 3, ne);
  doc.PerformOperation(okCharFormat, {nullptr, &ne, &bold, nullptr});
  // A selection ending at the start of the third paragraph.
  doc.Selection->SetFragment(0, 0, 2, 0);
  EXPECT_TRUE(Convert(doc, cmUpperCase));
  // The selection includes the marks of the first two paragraphs, and converting must not merge
  // them.
  EXPECT_EQ(doc.GetParCount(), 3);
  EXPECT_EQ(Text(doc, 0), "ONE");
  EXPECT_EQ(Text(doc, 1), "TWO");
  EXPECT_EQ(Text(doc, 2), "three");
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 1, f);
  EXPECT_EQ(f.Bold, 1);
  doc.GetRawCharFormatAt(0, 0, f);
  EXPECT_EQ(f.Bold, 0);
  // Nothing to change: nothing recorded.
  EXPECT_FALSE(Convert(doc, cmUpperCase));
}

TEST_F(TextConversion, WithoutASelectionTheWordAtTheCaret) {
  Options.Edit.Flags |= EditFormatWithoutSelection;
  TDoc doc(false);
  Fill(doc, {"some words here"});
  doc.Selection->Clear();
  // Offset 7 lies inside "words", which spans offsets 5 to 10.
  doc.Caret = TTextPos{0, 7, 0, 0};
  EXPECT_TRUE(Convert(doc, cmUpperCase));
  EXPECT_EQ(Text(doc, 0), "some WORDS here");
  EXPECT_FALSE(HasSelection(doc));
}

TEST_F(TextConversion, KeyboardLayouts) {
  SetKeyboardLayouts("us");
  TDoc doc(false);
  Fill(doc, {"ghbdtn"});
  doc.Selection->SetFragment(0, 0, 0, 6);
  // With a single layout the operation shows one message and records nothing, so the same text and
  // selection serve again below.
  EXPECT_FALSE(Convert(doc, cmKeyboardLayout));
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0],
            "The \"convert between keyboard layouts\" operation requires at least two keyboard layouts to be installed.");

  SetKeyboardLayouts("us,ru");
  // From the active layout (us) to the one before it (ru, the last).
  EXPECT_TRUE(Convert(doc, cmKeyboardLayout));
  // The converted text is stored as code page 1251 bytes, so it is decoded before comparing.
  EXPECT_EQ(AnsiToWide(Text(doc, 0), 1251), u"\u043f\u0440\u0438\u0432\u0435\u0442");
  TCharFormat f;
  doc.GetRawCharFormatAt(0, 0, f);
  EXPECT_EQ(f.Language & 0xFFFF, 0x0419);
  // A character no key of the source layout types stays.
  TDoc other(false);
  Fill(other, {"a\xE9"});
  TConvertLayoutParam pair{2, 0, 1};
  other.Selection->SetFragment(0, 0, 0, 2);
  SetKeyboardLayouts("us,ru");
  // True here means that "a" was converted, since the other character stays.
  EXPECT_TRUE(Convert(other, cmKeyboardLayout, &pair));
  // Without the cast, a signed char would hold a negative value and never equal 0xE9.
  EXPECT_EQ(static_cast<std::uint8_t>(Text(other, 0)[1]), 0xE9);
  SetKeyboardLayouts("");
}
