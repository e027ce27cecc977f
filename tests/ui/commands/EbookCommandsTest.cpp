// Save as eBook with the shell's side scripted through the e-book hooks: the
// metadata the dialog starts with, the records remembered after a book, the
// settings put back on cancel, and the converter handed the book.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/EbookCommands.h"

namespace {

// Runs the Save As eBook and Save As Web Page commands through a command manager, with lambdas in
// place of the dialogs, the writers and the storage. SetUp names the document, installs the hooks
// and then plugs in the commands; a test executes a command and reads the vectors the hooks
// filled. The hooks and the global Options outlive a test, so TearDown clears the hooks, which
// capture the fixture, and puts back the option group copied before SetUp ran.
struct EbookCommands : ::testing::Test {
  TCommandManager m;
  std::unique_ptr<TDoc> doc = std::make_unique<TDoc>(true);
  std::map<std::string, std::vector<std::uint8_t>> store;
  std::vector<TSaveDocAsEbook_Options> shown, written;
  std::vector<std::string> converted;
  bool accept = true;
  TLoadSaveOptions saved = Options.LoadSave;

  void SetUp() override {
    doc->FileName = "/docs/Novel.rtf";
    CommandHooks().ActiveDoc = [this] { return doc.get(); };
    auto& h = EbookCommandHooks();
    h = TEbookCommandHooks{};
    h.RunSaveDialog = [](std::string& Name) { return !Name.empty(); };
    // Copies the metadata on entry, then alters one flag and one margin whatever the answer will
    // be, so that a cancel has something to roll back.
    h.RunEbookForm = [this](TDoc&, TSaveDocAsEbook_Options& Meta) {
      shown.push_back(Meta);
      Options.LoadSave.Flags |= lsEbookEncloseNoteRefs;  // the dialog changes a setting
      Options.LoadSave.EbookMargL = "9";
      return accept;
    };
    // Shares the converted list with RunConverter. The "written " prefix tells the two calls
    // apart, so one comparison checks both the names and the order.
    h.WriteEbook = [this](TDoc&, const std::string& Name, const TSaveDocAsEbook_Options& Meta) {
      written.push_back(Meta);
      converted.push_back("written " + Name);
    };
    h.RunConverter = [this](const std::string& Name) { converted.push_back(Name); };
    // An unknown key gives nullopt, which is different from a stored but empty record.
    h.GetMeta = [this](const std::string& Key) -> std::optional<std::vector<std::uint8_t>> {
      const auto it = store.find(Key);
      if (it == store.end()) return std::nullopt;
      return it->second;
    };
    h.SetMeta = [this](const std::string& Key, std::vector<std::uint8_t> Records) { store[Key] = std::move(Records); };
    h.UserName = [] { return std::u16string(u"Pat User"); };
    h.Today = [] { return std::u16string(u"2026-12-15"); };
    // The flag must start clear, because the cancel test expects it to be 0 again after the form
    // hook has set it.
    Options.LoadSave.Flags = static_cast<std::uint16_t>(Options.LoadSave.Flags & ~(0x80 | lsEbookEncloseNoteRefs));
    // Without this, a document saved by an earlier test could count as the previous book and lend
    // its publisher and rights to the first one.
    Options.LoadSave.Ebook_LastSavedDoc.clear();
    PlugEbookCommands(m);
  }
  void TearDown() override {
    EbookCommandHooks() = TEbookCommandHooks{};
    CommandHooks() = TCommandHooks{};
    Options.LoadSave = saved;
  }
};

}  // namespace

TEST_F(EbookCommands, AFirstBookStartsFromThePropertiesAndTheNextTakesPublisherAndRights) {
  doc->Props.Subject = u"Fiction";
  m.Execute(CmdSaveAsEbook);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Title, u"Novel");  // no title property: the book's file name
  EXPECT_EQ(shown[0].Author, u"Pat User");
  EXPECT_EQ(shown[0].Subject, u"Fiction");
  EXPECT_EQ(shown[0].Date, u"2026-12-15");
  // The book is written before the converter gets it, and both receive the same name: Novel.rtf
  // proposed as Novel.epub.
  EXPECT_EQ(converted, (std::vector<std::string>{"written /docs/Novel.epub", "/docs/Novel.epub"}));

  // The book remembered its metadata; the next document borrows the publisher and rights.
  TSaveDocAsEbook_Options remembered = shown[0];
  remembered.Publisher = u"House";
  remembered.Rights = u"Mine";
  // Records are keyed by the document's own file name, not by the name of the book. This replaces
  // whatever the command stored under that key.
  store["/docs/Novel.rtf"] = EncodeEbookRecords(remembered);
  auto other = std::make_unique<TDoc>(true);
  other->FileName = "/docs/Other.rtf";
  other->Props.Title = u"Other Title";
  const TSaveDocAsEbook_Options next = InitialEbookMeta(*other, "/docs/Other.epub");
  EXPECT_EQ(next.Title, u"Other Title");
  EXPECT_EQ(next.Publisher, u"House");
  EXPECT_EQ(next.Rights, u"Mine");
  // The remembered record still holds "Fiction", copied from the first book, so an empty subject
  // here shows that it is not borrowed along with the publisher and rights.
  EXPECT_EQ(next.Subject, u"");
  // The same document again starts from its own records.
  EXPECT_EQ(InitialEbookMeta(*doc, "/docs/Novel.epub").Publisher, u"House");
}

TEST_F(EbookCommands, CancelWritesNothingAndPutsTheSettingsBack) {
  accept = false;
  m.Execute(CmdSaveAsEbook);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(converted.empty());
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(Options.LoadSave.Flags & lsEbookEncloseNoteRefs, 0);
  EXPECT_EQ(Options.LoadSave.EbookMargL, saved.EbookMargL);
}

TEST_F(EbookCommands, DisabledUntilTheDialogAndTheWriterAreThere) {
  EXPECT_TRUE(m.IsEnabled(CmdSaveAsEbook));
  // The command is already plugged in, so the changed answer shows that the hooks are looked at on
  // each query and not once at plug time.
  EbookCommandHooks().RunEbookForm = nullptr;
  EXPECT_FALSE(m.IsEnabled(CmdSaveAsEbook));
}

namespace {

// The same arrangement for the web page command. Its form hook changes the keywords before
// answering, and restartsSeen holds the footnote restart of each section as it stood while the
// page was being written.
struct WebPageCommand : ::testing::Test {
  TCommandManager m;
  std::unique_ptr<TDoc> doc = std::make_unique<TDoc>(true);
  std::vector<std::string> written;
  std::vector<std::uint8_t> restartsSeen;
  bool accept = true;
  TSaveAsWebOptions saved = Options.SaveAsWeb;

  void SetUp() override {
    doc->FileName = "/docs/Page.rtf";
    CommandHooks().ActiveDoc = [this] { return doc.get(); };
    auto& h = WebPageCommandHooks();
    h = TWebPageCommandHooks{};
    h.RunSaveDialog = [](std::string&) { return true; };
    h.RunWebPageForm = [this](TDoc&, std::string&) {
      Options.SaveAsWeb.KWrds = "changed";
      return accept;
    };
    // Reads the sections during the write, the only moment at which a temporary change to their
    // note settings can be observed.
    h.WritePage = [this](TDoc& D, const std::string& Name) {
      written.push_back(Name);
      for (std::int32_t i = 0; i < D.Sections->Count; ++i)
        restartsSeen.push_back(D.Sections->Get<TSection>(i)->FootnoteSettings.Restart);
      return true;
    };
    Options.LoadSave.Flags = static_cast<std::uint16_t>(Options.LoadSave.Flags & ~0x80);
    PlugEbookCommands(m);
  }
  void TearDown() override {
    WebPageCommandHooks() = TWebPageCommandHooks{};
    CommandHooks() = TCommandHooks{};
    Options.SaveAsWeb = saved;
  }
};

}  // namespace

TEST_F(WebPageCommand, NotesRunThroughThePageAndTheirRestartsComeBack) {
  const std::string rtf = "{\\rtf1\\ansi\\pard Text{\\super\\chftn{\\footnote\\pard{\\super\\chftn} Note\\par}}\\par}";
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(*doc, o));
  // Names the document again after the load, since the expected Page.htm is derived from this
  // name.
  doc->FileName = "/docs/Page.rtf";
  TSection* section = doc->Sections->Get<TSection>(0);
  section->FootnoteSettings.Restart = nrEachPage;
  m.Execute(CmdSaveAsWebPage);
  EXPECT_EQ(written, (std::vector<std::string>{"/docs/Page.htm"}));
  // The document has one section, so one value is recorded: nrContinuous during the write,
  // although nrEachPage was set before the command and is back after it.
  EXPECT_EQ(restartsSeen, (std::vector<std::uint8_t>{nrContinuous}));
  EXPECT_EQ(Options.SaveAsWeb.KWrds, "changed");
  EXPECT_EQ(section->FootnoteSettings.Restart, nrEachPage);
}

TEST_F(WebPageCommand, CancelWritesNothingAndPutsTheOptionsBack) {
  accept = false;
  m.Execute(CmdSaveAsWebPage);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(Options.SaveAsWeb.KWrds, saved.KWrds);
}
