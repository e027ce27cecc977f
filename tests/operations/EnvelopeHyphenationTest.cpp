// The envelope section, the envelope page count, the hyphenation settings
// and the manual hyphenation pass with a scripted line layout and dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "FormatTestSupport.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/ContentCursor.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "formats/resources/ResourceData.h"
#include "operations/Envelope.h"
#include "operations/Formatting.h"
#include "operations/Hyphenation.h"
#include "operations/ListOperations.h"
#include "tests/document/layout/PageDocFixture.h"
#include "tests/support/RecordingHost.h"

using edittest::Fill;
using edittest::Text;
using formattest::UndoesAndRedoes;

namespace {

class Envelopes : public ::testing::Test {
 protected:
  TDoc doc{false};
  std::string savedTemplate;
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
    savedTemplate = Options.Internal.Envelopes.AddrFont;
    // An empty template text makes the operation fall back on the built-in one and store it in the
    // options. That is why the old value is saved first and put back in TearDown.
    Options.Internal.Envelopes.AddrFont.clear();
  }
  void TearDown() override { Options.Internal.Envelopes.AddrFont = savedTemplate; }

  // Runs the envelope operation on the fixture's document. The argument list takes pointers to
  // non-const data, hence the casts; the arguments need to live only for this call.
  void make(const std::string& Address, const std::string& Return, std::uint8_t Keep) {
    doc.PerformOperation(okEnvelope, {const_cast<std::string*>(&Address), const_cast<std::string*>(&Return), &Keep});
  }
  // Gives the built-in id of the paragraph's style, or -1 when its style index leads to no style.
  std::int32_t builtInOf(std::int32_t Par) {
    const TStyle* s = doc.Styles->GetStyle(doc.GetPar(Par)->ParFormat().StyleIndex);
    return s ? s->BuiltInId : -1;
  }
};

TEST(EnvelopeTemplate, TheBuiltInTemplateDefinesBothStyles) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("ENVADDRFNT", "DOCTEMPLATE", data, size);
  ASSERT_NE(data, nullptr);
  TDoc doc(true);
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = dfRtf;
  options.Data = data;
  options.Size = static_cast<std::int32_t>(size);
  ASSERT_TRUE(LoadDocument(doc, options));
  // 36 is the id of "Envelope Address" and 37 that of "Envelope Return". The index is negative
  // when a style is missing.
  EXPECT_GE(doc.Styles->IndexOfBuiltIn(36), 0);
  EXPECT_GE(doc.Styles->IndexOfBuiltIn(37), 0);
}

TEST_F(Envelopes, AnEmptyDocumentKeepsItsSectionOnlyWhenAsked) {
  Fill(doc, {""});
  // With Keep at 1 the empty document's only section becomes the envelope. The line break in the
  // address gives two paragraphs, both in the address style.
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { make("Ann Smith\r\n1 Main St", "", 1); }));
  // The section list is brought up to date before it is counted, as the edit has moved the
  // paragraphs it describes.
  doc.UpdateSectionBounds();
  EXPECT_EQ(doc.Sections->Count, 1);
  const TPageParams& page = doc.Sections->Get<TSection>(0)->PageParams;
  EXPECT_EQ(page.PageWidth, Options.Internal.Envelopes.Width);
  EXPECT_EQ(page.PageHeight, Options.Internal.Envelopes.Height);
  EXPECT_EQ(Text(doc, 0), "Ann Smith");
  EXPECT_EQ(builtInOf(0), 36);
  EXPECT_EQ(builtInOf(1), 36);
  // The built-in template became the options' template text.
  EXPECT_NE(Options.Internal.Envelopes.AddrFont.find("Envelope Return"), std::string::npos);

  TDoc other(false);
  Fill(other, {""});
  const std::string address = "Bob", none;
  // With Keep at 0 the same empty document gets a second section, and the envelope is the first of
  // the two. The helper above works on the fixture's document, so the operation is called directly
  // here.
  std::uint8_t keep = 0;
  EXPECT_TRUE(UndoesAndRedoes(other, [&] {
    other.PerformOperation(okEnvelope, {const_cast<std::string*>(&address), const_cast<std::string*>(&none), &keep});
  }));
  other.UpdateSectionBounds();
  EXPECT_EQ(other.Sections->Count, 2);
  const TSection* envelope = other.Sections->Get<TSection>(0);
  // Each header and footer is one empty paragraph whose mark is one point high.
  for (const TField* h : envelope->HeadersFooters) {
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->Range.StartPos.Par, h->Range.EndPos.Par);
    const TPar* par = other.GetPar(h->Range.StartPos.Par);
    std::int32_t size = 0;
    // Walks the paragraph's stream and keeps the last size record, the one in force at the mark.
    // Sizes count half points, so 2 is one point; a paragraph without such a record would leave 0
    // and fail.
    for (TContentCursor k(par->Content); !k.AtEnd(); k.Next())
      if (k.AtRecord() && k.Code() == cfSize) size = k.Value();
    EXPECT_EQ(size, 2);
    EXPECT_EQ(par->ParFormat().LeftIndent, DefaultParFormat.LeftIndent);
  }
}

TEST_F(Envelopes, TheReturnAddressKeepsOneLineEndAndPushesTheAddressDown) {
  Fill(doc, {""});
  Options.Internal.Envelopes.AddrFont = "{\\rtf1 not a template";  // broken: the built-in one serves
  // The return address ends in three line breaks, of which one is kept. Without that, empty
  // paragraphs would stand between "Street" and "To".
  make("To", "From\r\nStreet\r\n\r\n\r\n", 1);
  ASSERT_EQ(doc.GetParCount(), 3);
  EXPECT_EQ(Text(doc, 0), "From");
  EXPECT_EQ(Text(doc, 1), "Street");
  EXPECT_EQ(Text(doc, 2), "To");
  EXPECT_EQ(builtInOf(0), 37);
  EXPECT_EQ(builtInOf(2), 36);
  const TEnvelopeOptions& env = Options.Internal.Envelopes;
  // Positions in the options are ten-thousandths of the envelope's size. With a width of 12000,
  // for example, a left value of 500 gives 12000 * 500 / 10000 = 600.
  EXPECT_EQ(doc.GetPar(0)->ParFormat().LeftIndent, env.Width * env.RA_Left / 10000);
  EXPECT_EQ(doc.GetPar(0)->ParFormat().SpaceBefore, env.Height * env.RA_Top / 10000);
  // Only the first line of the return address carries the distance from the top; repeated on each
  // line it would spread the block out.
  EXPECT_EQ(doc.GetPar(1)->ParFormat().SpaceBefore, DefaultParFormat.SpaceBefore);
  EXPECT_EQ(doc.GetPar(2)->ParFormat().LeftIndent, env.Width * env.DA_Left / 10000);
  // The address comes after the return address in the same text flow. Its space before is its
  // distance from the top less what the return address already takes up, so it lies between zero
  // and the full distance.
  const std::int32_t spaceBefore = doc.GetPar(2)->ParFormat().SpaceBefore;
  EXPECT_GT(spaceBefore, 0);
  EXPECT_LT(spaceBefore, env.Height * env.DA_Top / 10000);
  EXPECT_NE(Options.Internal.Envelopes.AddrFont.find("Envelope Address"), std::string::npos);

  // A return address taller than the address's place leaves it no space before.
  TDoc tall(false);
  Fill(tall, {""});
  std::string many;
  // Forty lines fill paragraphs 0 to 39, which puts the address at 40. The subtraction would go
  // below zero here, so the paragraph must keep the default instead.
  for (int i = 0; i < 40; ++i) many += "line\r\n";
  const std::string address = "To";
  std::uint8_t keep = 1;
  tall.PerformOperation(okEnvelope, {const_cast<std::string*>(&address), &many, &keep});
  EXPECT_EQ(tall.GetPar(40)->ParFormat().SpaceBefore, DefaultParFormat.SpaceBefore);
}

TEST(EnvelopePages, CountedFromTheEndButNeverPageZero) {
  struct {
    const char* Name;
    std::vector<std::int32_t> PageStyles;  // built-in style of each page's paragraph
    std::int32_t Count;
  } cases[] = {
      {"last two pages", {0, 36, 37}, 2},
      {"a normal last page", {36, 0}, 0},
      {"page zero never", {36, 37}, 1},
      {"one page", {36}, 0},
  };
  for (const auto& c : cases) {
    TPageDoc d(10);
    for (std::int32_t builtIn : {36, 37}) {
      auto* style = new TStyle(d.doc.Styles);
      style->BuiltInId = builtIn;
      style->Name = builtIn == 36 ? "Envelope Address" : "Envelope Return";
      d.doc.Styles->Add(style);
    }
    // Paragraphs refer to a style by its index in the list, so both styles are added and numbered
    // before a paragraph takes one.
    d.doc.Styles->RenumberStyles();
    for (std::size_t i = 0; i < c.PageStyles.size(); ++i) {
      TPageDoc::TParOptions o;
      // The break before every paragraph but the first gives each its own page, so entry i of
      // PageStyles describes page i.
      o.PageBreakBefore = i > 0;
      const std::int32_t p = d.AddText("text", o);
      // An entry of 0 becomes index -1, a paragraph without a style.
      d.doc.GetPar(p)->EditParFormat().StyleIndex = c.PageStyles[i] ? d.doc.Styles->IndexOfBuiltIn(c.PageStyles[i]) : -1;
    }
    d.PaginateAll();
    ASSERT_EQ(d.PageCount(), static_cast<std::int32_t>(c.PageStyles.size())) << c.Name;
    EXPECT_EQ(CountEnvelopePages(d.doc), c.Count) << c.Name;
  }
}

// ---- hyphenation

// A recording host that also keeps the spell-check flags word, as the options do.
struct THyphenationHost : testsupport::TRecordingHost {
  std::uint32_t Flags = 0xFF;
  // The flags as they were each time the dialog opened, which shows what the pass had switched off
  // by then.
  std::vector<std::uint32_t> FlagsDuringDialog;
  bool GetSpellcheckFlags(std::uint32_t& F) override {
    F = Flags;
    return true;
  }
  void SetSpellcheckFlags(std::uint32_t F) override { Flags = F; }
};
// Shared by all tests, since the hooks below capture nothing and can reach only static or global
// data. SetUp resets it before each test.
THyphenationHost host;

class ManualHyphenation : public ::testing::Test {
 protected:
  // Used up from the front, one for each dialog. When none is left the dialog answers -1, meaning
  // no hyphen.
  static inline std::vector<std::int32_t> answers;  // -2 cancels
  static inline std::vector<std::u16string> words;
  TMessageBoxHost* previous = nullptr;
  THyphenationHooks saved;

  void SetUp() override {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
    previous = SetMessageBoxHost(&host);
    host.Shown.clear();
    host.Flags = 0xFF;
    host.FlagsDuringDialog.clear();
    words.clear();
    saved = HyphenationHooks();
    // Lines of ten characters; the word at each line end runs over it by
    // two characters, with hyphenation positions 1 and 2.
    HyphenationHooks().QueryLineEndWord = [](TDoc& Doc, std::int32_t Par, std::int32_t Offset, TLineEndWord& W) {
      const std::int32_t n = Doc.GetPar(Par)->GetLength();
      // Past the paragraph's end there is no line to report, and false tells the pass so.
      if (Offset >= n) return false;
      // Rounds down to the start of a ten-character line: offset 17 gives 10.
      W.LineStart = Offset / 10 * 10;
      W.LineLength = std::min(10, n - W.LineStart);
      // A line counts as a hit only if text goes on beyond the word's end at LineStart + 12. In a
      // paragraph of 20 characters the first line has a hit with the word at 8 to 12, and the
      // second, starting at 10, has none.
      W.Hit = W.LineStart + 12 < n;
      if (W.Hit) {
        W.WordStart = W.LineStart + 8;
        W.WordLength = 4;
        W.Text = Doc.GetPar(Par)->GetWideText().substr(static_cast<std::size_t>(W.WordStart), 4);
        W.Positions = {1, 2};
        W.Split = 2;
      }
      return true;
    };
    HyphenationHooks().ShowManualHyphenationDialog = [](const std::u16string& Word, std::int32_t,
                                                       const std::vector<std::int32_t>&, std::int32_t, std::int32_t,
                                                       std::int32_t& Chosen) {
      // Taken before the answer is read, so a cancelled dialog is recorded too.
      host.FlagsDuringDialog.push_back(host.Flags);
      words.push_back(Word);
      const std::int32_t a = answers.empty() ? -1 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      // Returning false is the cancel; Chosen is left alone.
      if (a == -2) return false;
      Chosen = a;
      return true;
    };
  }
  void TearDown() override {
    HyphenationHooks() = saved;
    SetMessageBoxHost(previous);
  }
};

TEST_F(ManualHyphenation, EachHyphenIsItsOwnOperationAndSkippedParagraphsAreReported) {
  TDoc doc(false);
  Fill(doc, {"aaaaaaaabbbbcccccccc", "skipped paragraph text", "x"});
  doc.GetPar(1)->EditParFormat().NoHyphenation = 1;
  THyphenationSettings settings;
  settings.Auto = 1;
  answers = {2};
  const std::int32_t before = doc.History->Count;
  HyphenateManually(doc, settings);
  EXPECT_EQ(doc.Hyphenation.Auto, 1);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], u"bbbb");
  // The settings, then the hyphen typed at position 2 of the word.
  EXPECT_EQ(doc.History->Count, before + 2);
  // The word starts at 8 and the hyphen goes in at position 2, so it stands at offset 10. The
  // literal is split because "b" is a hex digit and would otherwise be read as part of the \x10
  // escape.
  EXPECT_EQ(Text(doc, 0), std::string("aaaaaaaabb\x10") + "bbcccccccc");
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("skipped over 1 paragraph(s)"), std::string::npos);
  // Bit 0x80 is off while the dialog is open, and the whole word is back at 0xFF afterwards.
  EXPECT_EQ(host.FlagsDuringDialog, std::vector<std::uint32_t>{0x7F});
  EXPECT_EQ(host.Flags, 0xFFu);
  // Undoing the hyphen leaves the settings.
  doc.UndoStep(true);
  EXPECT_EQ(Text(doc, 0), "aaaaaaaabbbbcccccccc");
  EXPECT_EQ(doc.Hyphenation.Auto, 1);
  // A second pass removes the hyphen again when no position is chosen.
  doc.RedoStep();
  // The hyphen is in the text again after the redo, inside the word that the scripted layout
  // reports. The answer -1 must take it out, not just add nothing.
  answers = {-1};
  HyphenateManually(doc, settings);
  EXPECT_EQ(Text(doc, 0), "aaaaaaaabbbbcccccccc");
}

TEST_F(ManualHyphenation, CancelStopsWithoutAMessageAndRestoresSpelling) {
  TDoc doc(false);
  // The text is long enough for another line-end word on the second line, so a single recorded
  // word shows that the cancel ended the whole pass.
  Fill(doc, {"aaaaaaaabbbbcccccccccccccccccccccccccc"});
  answers = {-2};
  HyphenateManually(doc, THyphenationSettings{});
  EXPECT_EQ(words.size(), 1u);
  EXPECT_TRUE(host.Shown.empty());
  EXPECT_EQ(host.Flags, 0xFFu);
  // Without the dialog the pass says it cannot run.
  HyphenationHooks().ShowManualHyphenationDialog = nullptr;
  // The cancelled pass showed no message, so the one counted next comes from this call.
  HyphenateManually(doc, THyphenationSettings{});
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_NE(host.Shown[0].find("not available"), std::string::npos);
}

// A line layout that keeps answering with the paragraph's first line does
// not hold the pass in place.
TEST_F(ManualHyphenation, AQueryStuckOnOneLineStillEnds) {
  TDoc doc(false);
  Fill(doc, {"a paragraph of several lines"});
  HyphenationHooks().QueryLineEndWord = [](TDoc&, std::int32_t, std::int32_t, TLineEndWord& W) {
    // The answer ignores the offset asked for: it is always the line from 0 to 1. A pass that took
    // its next position from this alone would ask about offset 1 for ever.
    W.LineStart = 0;
    W.LineLength = 1;
    W.Hit = false;
    return true;
  };
  HyphenateManually(doc, THyphenationSettings{});
  ASSERT_EQ(host.Shown.size(), 1u);
  EXPECT_EQ(host.Shown[0], "Hyphenation is complete.");
}

TEST_F(ManualHyphenation, SettingsUndoAndRedo) {
  TDoc doc(false);
  Fill(doc, {"a"});
  THyphenationSettings settings;
  settings.Zone = 720;
  settings.ConsecutiveLimit = 3;
  EXPECT_TRUE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okHyphenation, {&settings}); }));
  EXPECT_EQ(doc.Hyphenation.Zone, 720);
  // The same settings again record nothing.
  EXPECT_FALSE(UndoesAndRedoes(doc, [&] { doc.PerformOperation(okHyphenation, {&settings}); }));
}

}  // namespace
