// Envelopes: the size list, the feed offsets, the checks before printing,
// envelope sections added to a document (one undo removes them), and
// envelopes printed to PDF files read back with poppler's tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "operations/Envelope.h"
#include "operations/Formatting.h"
#include "operations/ListOperations.h"
#include "platform/printing/Printers.h"
#include "printing/Envelopes.h"
#include "printing/PrintJob.h"
#include "tests/printing/PdfTools.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Copies, Collated and Output are the answers of the simulated print dialog. The hook reads them
// through "this" when the print runs, so a test sets them just before it calls PrintEnvelopes.
class EnvelopesTest : public ::testing::Test {
 protected:
  fs::path Dir = testsupport::TempDir("envelopes");
  testsupport::TRecordingHost Host;
  TMessageBoxHost* SavedHost = nullptr;
  TEnvelopeOptions Saved;
  std::int32_t Copies = 1;
  bool Collated = true;
  std::string Output;

  void SetUp() override {
    setenv("CUPS_SERVER", (Dir / "no-cupsd.sock").c_str(), 1);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
    RegisterDocumentFormats();
    SavedHost = SetMessageBoxHost(&Host);
    // The whole option set is saved because the tests also change size, feed method and the omit
    // flag, which would otherwise carry over to later tests.
    Saved = Options.Internal.Envelopes;
    Options.Internal.Envelopes.AddrFont.clear();
    Options.Internal.Envelopes.RetAddr = "Return Sender||1 Quiet Lane";
    Options.Internal.Envelopes.OmitRetAddr = 0;
    // Stands in for the dialog: no window opens, and returning true means OK. The printer name is
    // set first because DocumentProperties fills the settings for that name.
    EnvelopeHooks().ShowEnvelopePrintDialog = [this](TPrintJob& J) {
      J.PrinterName = BuiltInPdfPrinter;
      DocumentProperties(J.PrinterName, J.Settings);
      J.Copies = Copies;
      J.Collated = Collated;
      J.OutputFile = Output;
      return true;
    };
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it must not outlive it.
    EnvelopeHooks() = TEnvelopeHooks{};
    Options.Internal.Envelopes = Saved;
    SetMessageBoxHost(SavedHost);
    unsetenv("CUPS_SERVER");
  }

  // Makes entries that can be told apart by one letter: several(2) gives "Person A" at "1 High St"
  // and "Person B" at "2 High St". The house number is i % 10, so the tenth is "0 High St". Names
  // stay letters up to N = 26, and order relies on that single letter.
  static TEnvelopeChoice several(std::int32_t N) {
    TEnvelopeChoice c;
    c.Mode = TEnvelopeMode::Multiple;
    for (std::int32_t i = 1; i <= N; ++i) {
      const std::u16string n = u"Person " + std::u16string(1, static_cast<char16_t>(u'A' + i - 1));
      c.Addresses.push_back({n, n + u"\r\n" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" High St"});
    }
    return c;
  }
  // The names of the envelopes in the file's order ("A B C").
  static std::string order(const fs::path& Pdf) {
    // Takes the one character after each "Person " (7 characters), so pages reading "Person A ..."
    // and "Person B ..." give "A B". This works because an envelope carries its name only once.
    const std::string t = printtest::text(Pdf);
    std::string s;
    for (std::size_t p = t.find("Person "); p != std::string::npos; p = t.find("Person ", p + 1))
      s += (s.empty() ? "" : " ") + t.substr(p + 7, 1);
    return s;
  }
};

// A letter: one line of text, the caret at its end (where envelopes are added).
void typeLetter(TDoc& Doc) {
  Doc.EnsureFinalMark = 1;
  TMemory text;
  text.AppendString("Dear reader");
  std::uint16_t flags = 0;
  // The text and the flags are passed by address, so both locals have to live until the call
  // returns.
  Doc.PerformOperation(okInputText, {&text, &flags});
}

std::int32_t sectionCount(TDoc& Doc) {
  // Brings the section list up to date before its count is read.
  Doc.UpdateSectionBounds();
  return Doc.Sections->Count;
}

}  // namespace

TEST(EnvelopeSizes, TheListAndCustom) {
  std::int32_t selected = -1;
  // Sizes are in twips, 1440 to the inch: 13680 is 9 1/2 in and 5940 is 4 1/8 in. An exact match
  // adds no "custom" item, so the list has its 22 fixed sizes.
  std::vector<std::string> items = EnvelopeSizeItems(13680, 5940, selected);
  ASSERT_EQ(items.size(), 22u);
  EXPECT_EQ(items[static_cast<std::size_t>(selected)], "#10 Envelope, 9 1/2 x 4 1/8 in");
  EXPECT_EQ(items.front(), "#9 Envelope, 8 7/8 x 3 7/8 in");
  EXPECT_EQ(items.back(), "Italian Envelope, 230 x 110 mm");
  // Either orientation, within 20 twips.
  EnvelopeSizeItems(5950, 13670, selected);
  // Width and height are swapped here and each is 10 twips off, yet #10 at index 1 is still found.
  EXPECT_EQ(selected, 1);
  // A size of none of them adds "custom" and selects it.
  items = EnvelopeSizeItems(10000, 5000, selected);
  ASSERT_EQ(items.size(), 23u);
  EXPECT_EQ(items.back(), "custom");
  EXPECT_EQ(selected, 22);
}

TEST(EnvelopeSizes, AListedSizeSetsWidthAndHeight) {
  TEnvelopeOptions env;
  ChooseEnvelopeSize(env, 1);  // #10
  EXPECT_EQ(env.Width, 13680);  // 9 1/2 in
  EXPECT_EQ(env.Height, 5940);  // 4 1/8 in
  // An index beyond the list leaves the size as it was.
  ChooseEnvelopeSize(env, 99);
  EXPECT_EQ(env.Width, 13680);
}

TEST(EnvelopeFeed, OffsetsOnALetterPage) {
  // A #10 envelope (5700 x 2475 pixels at 600 dpi) on Letter (5100 x 6600),
  // in the orientation of each method: portrait for 0-2, landscape for 3-5.
  const std::int32_t W = 5700, H = 2475;
  struct TCase {
    std::uint8_t Method;
    bool FaceUp;
    std::int32_t PW, PH, X, Y;
  } const cases[] = {
      {0, true, 5100, 6600, 0, 0},          {0, false, 5100, 6600, 0, 0},
      {1, true, 5100, 6600, -300, 0},       {1, false, 6001, 6600, 150, 0},
      {2, true, 5100, 6600, -600, 0},       {2, false, 5100, 6600, -600, 0},
      {3, true, 6600, 5100, 0, 2625},       {3, false, 6600, 5100, 0, 0},
      {4, true, 6600, 5100, 0, 1312},       {4, false, 6600, 5100, 0, 1312},
      {5, true, 6600, 5100, 0, 0},          {5, false, 6600, 5100, 0, 2625},
      {1, true, 5699, 6600, 0, 0},  // the halving truncates toward zero
  };
  // The offsets are the free space, or half of it. Method 1 centres across the page: (5100 - 5700)
  // / 2 = -300, negative as the envelope is wider than the paper. Method 2 takes the full
  // difference, -600. In landscape the free height is 5100 - 2475 = 2625; method 4 halves it to
  // 1312, while 3 and 5 take 0 or 2625 and swap when the envelope lies face down. In the last case
  // -1 / 2 must give 0, where rounding down would give -1.
  for (const TCase& c : cases) {
    const POINT p = EnvelopeFeedOffset(c.Method, c.FaceUp, W, H, c.PW, c.PH);
    EXPECT_EQ(p.x, c.X) << int(c.Method) << (c.FaceUp ? " up" : " down");
    EXPECT_EQ(p.y, c.Y) << int(c.Method) << (c.FaceUp ? " up" : " down");
  }
  EXPECT_FALSE(FeedsLandscape(2));
  EXPECT_TRUE(FeedsLandscape(3));
}

// Addresses are checked before the return address, and both before the number edits. The first
// case has all three wrong and must report the delivery address. Selected mode needs none of them:
// empty texts and invalid edits still give None, as the envelopes are already in the document.
TEST(EnvelopeChecks, TheFirstProblemInOrder) {
  struct TCase {
    TEnvelopeMode Mode;
    const char16_t* Delivery;
    bool Omit;
    const char16_t* Return;
    int Invalid;  // an invalid edit (a later one is invalid too), -1 none
    TEnvelopeField Field;
    const char* Message;
  } const cases[] = {
      {TEnvelopeMode::Single, u" \r\n", false, u"", 0, TEnvelopeField::Delivery, "Please specify delivery address."},
      {TEnvelopeMode::Multiple, u"", false, u"", 0, TEnvelopeField::Addresses,
       "No addresses are currently selected. Please select addresses and try again."},
      {TEnvelopeMode::Single, u"X", false, u"\r\n", 0, TEnvelopeField::Return,
       "Please specify return address, or check the \"Omit\" box."},
      {TEnvelopeMode::Single, u"X", true, u"", 3, TEnvelopeField::DeliveryTop, ""},
      {TEnvelopeMode::Single, u"X", false, u"R", 5, TEnvelopeField::ReturnTop, ""},
      {TEnvelopeMode::Single, u"X", false, u"R", 1, TEnvelopeField::Height, ""},
      {TEnvelopeMode::Single, u"X", false, u"R", -1, TEnvelopeField::None, ""},
      {TEnvelopeMode::Selected, u"", false, u"", 0, TEnvelopeField::None, ""},
  };
  for (const TCase& c : cases) {
    TEnvelopeChoice choice;
    choice.Mode = c.Mode;
    choice.Delivery = c.Delivery;
    bool valid[6] = {true, true, true, true, true, true};
    // With Invalid = 1, edits 1 and 5 are both bad and Height, the earlier one, is reported. An
    // invalid edit yields a field but an empty message.
    if (c.Invalid >= 0) valid[c.Invalid] = valid[5] = false;  // the first invalid edit is reported
    const TEnvelopeProblem p = CheckEnvelopeChoice(choice, c.Omit, c.Return, valid);
    EXPECT_EQ(p.Field, c.Field) << c.Message;
    EXPECT_EQ(p.Message, c.Message);
  }
}

TEST_F(EnvelopesTest, TenAddressesMakeTenSectionsThatOneUndoRemoves) {
  TDoc doc(false);
  typeLetter(doc);
  // Taken after the letter is typed, so the comparison at the end covers the envelopes alone.
  const std::int32_t before = sectionCount(doc), history = doc.HistoryIndex;
  AddEnvelopes(doc, several(10), false);
  EXPECT_EQ(sectionCount(doc), before + 10);
  // Envelope pages are counted on laid-out pages, so the document is switched to print layout and
  // paginated first.
  doc.SetViewMode(vmPrintLayout);
  PaginateIfNeeded(doc);
  EXPECT_EQ(CountEnvelopePages(doc), 10);
  // A single step has to take back all ten sections. The history index returning to its old value
  // shows that they were recorded as one entry.
  doc.UndoStep(true);
  EXPECT_EQ(sectionCount(doc), before);
  EXPECT_EQ(doc.HistoryIndex, history);
}

TEST_F(EnvelopesTest, TextOutsideTheCodePageReachesTheEnvelope) {
  Output = (Dir / "greek.pdf").string();
  TEnvelopeChoice c;
  c.Delivery = u"\u0391\u03B8\u03B7\u03BD\u03AC\r\n\u039F\u03B4\u03CC\u03C2 5";
  // No document is passed, as the address comes from the choice itself.
  ASSERT_TRUE(PrintEnvelopes(c, nullptr));
  // The bytes are the second address line in UTF-8. These Greek letters do not exist in cp1252, so
  // a conversion through that code page on the way to the PDF would lose them.
  EXPECT_NE(printtest::text(Output).find("\xCE\x9F\xCE\xB4\xCF\x8C\xCF\x82 5"), std::string::npos);
}

TEST_F(EnvelopesTest, OneEnvelopePrinted) {
  Options.Internal.Envelopes.Width = 13680;
  Options.Internal.Envelopes.Height = 5940;
  Options.Internal.Envelopes.FeedMethod = 5;
  Output = (Dir / "one.pdf").string();
  TEnvelopeChoice c;
  c.Delivery = u"Jane Doe\r\n12 Main Street\r\nSpringfield";
  ASSERT_TRUE(PrintEnvelopes(c, nullptr));
  // #10 in landscape: 684 x 297 points.
  EXPECT_EQ(printtest::mediaBoxes(Output), (std::vector<std::string>{"684 x 297"}));
  const std::string text = printtest::text(Output);
  EXPECT_NE(text.find("Jane Doe"), std::string::npos);
  EXPECT_NE(text.find("12 Main Street"), std::string::npos);
  EXPECT_NE(text.find("Return Sender"), std::string::npos);
  EXPECT_NE(text.find("1 Quiet Lane"), std::string::npos);
  // A successful print raises no message box, neither an error nor a question.
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(EnvelopesTest, SeveralEnvelopesAndCopies) {
  Options.Internal.Envelopes.Width = 9360;
  Options.Internal.Envelopes.Height = 5220;
  Options.Internal.Envelopes.OmitRetAddr = 1;
  const TEnvelopeChoice c = several(3);
  struct TCase {
    std::int32_t Copies;
    bool Collated;
    const char* Order;
  } const cases[] = {{1, true, "A B C"}, {2, true, "A B C A B C"}, {2, false, "A A B B C C"}};
  for (const TCase& k : cases) {
    Copies = k.Copies;
    Collated = k.Collated;
    // Each case writes its own file, such as "several-2c.pdf", so no case can pass on the output
    // of an earlier one.
    Output = (Dir / ("several-" + std::to_string(k.Copies) + (k.Collated ? "c" : "u") + ".pdf")).string();
    ASSERT_TRUE(PrintEnvelopes(c, nullptr));
    const std::vector<std::string> boxes = printtest::mediaBoxes(Output);
    // Copies are real pages in the PDF: two copies of three envelopes make six.
    EXPECT_EQ(boxes.size(), static_cast<std::size_t>(3 * k.Copies));
    // 6 1/2 x 3 5/8 in goes on the smallest paper of the printer that holds
    // it: Monarch, 7 1/2 x 3 7/8 in.
    for (const std::string& b : boxes) EXPECT_EQ(b, "540 x 279");
    // Collated copies repeat the whole set, uncollated ones repeat each envelope before the next.
    EXPECT_EQ(order(Output), k.Order) << printtest::text(Output);
    EXPECT_EQ(printtest::text(Output).find("Return Sender"), std::string::npos);
  }
}

TEST_F(EnvelopesTest, EnvelopesSelectedInADocument) {
  TDoc doc(false);
  typeLetter(doc);
  AddEnvelopes(doc, several(2), false);
  doc.SetViewMode(vmPrintLayout);
  PaginateIfNeeded(doc);
  // Fatal, because without both envelope pages the order checked below would say nothing about the
  // selection.
  ASSERT_GE(CountEnvelopePages(doc), 2) << doc.Pages->Count << " pages, " << doc.Sections->Count << " sections";
  // The caret on the last envelope: that page alone.
  Output = (Dir / "selected.pdf").string();
  TEnvelopeChoice c;
  c.Mode = TEnvelopeMode::Selected;
  // In Selected mode the envelopes are read from the document, so it has to be passed. "B" alone
  // shows that neither the letter's page nor envelope A was printed.
  ASSERT_TRUE(PrintEnvelopes(c, &doc));
  EXPECT_EQ(order(Output), "B");
}

TEST_F(EnvelopesTest, ACancelledDialogPrintsNothing) {
  // Replaces the hook from SetUp; returning false is the Cancel button. PrintEnvelopes then
  // returns false without a message, so its result alone does not tell a cancel from a failure.
  EnvelopeHooks().ShowEnvelopePrintDialog = [](TPrintJob&) { return false; };
  TEnvelopeChoice c;
  c.Delivery = u"X";
  EXPECT_FALSE(PrintEnvelopes(c, nullptr));
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(EnvelopesTest, AJobThatCannotBeWrittenIsReported) {
  // The parent folder does not exist, so the file cannot be created. One message has to name the
  // printer, and nothing may be left at the path.
  Output = (Dir / "no such folder" / "envelope.pdf").string();
  TEnvelopeChoice c;
  c.Delivery = u"Jane Doe";
  EXPECT_FALSE(PrintEnvelopes(c, nullptr));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("\"Save as PDF\""), std::string::npos) << Host.Shown[0];
  EXPECT_FALSE(fs::exists(Output));
}

// A failure half way through the envelopes: the job is dropped (no file),
// the message names the printer, and no print is left running.
TEST_F(EnvelopesTest, AFailureHalfWayIsReportedAndEndsThePrint) {
  Output = (Dir / "half.pdf").string();
  // Throws at the second count, when the job has begun but the third envelope is still to come.
  // PrintEnvelopes has to catch it, put its text into the message and return false.
  PrintHooks().CellPrinted = [](std::int32_t Count) {
    if (Count == 2) throw std::runtime_error("the printer went away");
  };
  EXPECT_FALSE(PrintEnvelopes(several(3), nullptr));
  // Cleared here because the second print below would fail in the same way, and this fixture's
  // TearDown resets EnvelopeHooks but not PrintHooks.
  PrintHooks().CellPrinted = nullptr;
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Printing on \"Save as PDF\" failed: the printer went away");
  EXPECT_FALSE(IsPrinting());
  EXPECT_FALSE(fs::exists(Output));
  // The next print runs.
  Host.Shown.clear();
  // Uses the same output path, so the file can appear only if the failed job left neither a
  // running print nor a lock on the name.
  EXPECT_TRUE(PrintEnvelopes(several(1), nullptr));
  EXPECT_TRUE(fs::exists(Output));
}
