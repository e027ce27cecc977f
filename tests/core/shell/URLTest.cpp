#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "platform/shell/Shell.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"

TEST(ParseURL, SplitsIntoComponents) {
  struct Case {
    std::string url;
    TURLComponents expected;
  };
  const Case cases[] = {
      // Upper-case scheme, host, absolute path, query and fragment.
      {"HTTP://www.example.com/dir/page.htm?a=1&b=2#top",
       {"http", "www.example.com", "dir/page.htm", "", "a=1&b=2", "top", true, false}},
      // Parameters before the query; the fragment is cut first.
      {"https://h/p;type=a?q#f", {"https", "h", "p", "type=a", "q", "f", true, false}},
      // A drive letter is the scheme; the backslashes stay.
      {"C:\\Docs\\file.rtf", {"C", "", "\\Docs\\file.rtf", "", "", "", false, false}},
      // Three slashes become two, backslashes become slashes, the drive is the host.
      {"file:///C:\\Docs\\a b.rtf", {"file", "C:", "Docs/a b.rtf", "", "", "", true, true}},
      // Blanks around the text go.
      {"  mailto:someone@example.org ", {"mailto", "", "someone@example.org", "", "", "", false, false}},
      // No scheme: a relative path.
      {"images/pic.png", {"", "", "images/pic.png", "", "", "", false, false}},
      // Only a fragment.
      {"#chapter2", {"", "", "", "", "", "chapter2", false, false}},
      // "https" is not taken for "http" plus an "s".
      {"https:x", {"https", "", "x", "", "", "", false, false}},
      // An unknown scheme stays part of the path.
      {"javascript:alert(1)", {"", "", "javascript:alert(1)", "", "", "", false, false}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TURLComponents u;
    ParseURL(c.url, u);
    EXPECT_EQ(u.Scheme, c.expected.Scheme) << c.url;
    EXPECT_EQ(u.Host, c.expected.Host) << c.url;
    EXPECT_EQ(u.Path, c.expected.Path) << c.url;
    EXPECT_EQ(u.Params, c.expected.Params) << c.url;
    EXPECT_EQ(u.Query, c.expected.Query) << c.url;
    EXPECT_EQ(u.Fragment, c.expected.Fragment) << c.url;
    EXPECT_EQ(u.AbsolutePath, c.expected.AbsolutePath) << c.url;
    EXPECT_EQ(u.IsFile, c.expected.IsFile) << c.url;
  }
}

TEST(CombineURL, ResolvesRelativeAgainstBase) {
  struct Case {
    std::string base, relative, expected;
  };
  const Case cases[] = {
      {"http://h/a/b/file.html", "../img/pic.png", "http://h/a/img/pic.png"},
      {"http://h/a/b/file.html", "pic.png", "http://h/a/b/pic.png"},
      {"http://h/a/b/file.html", "./x/./y.png", "http://h/a/b/x/y.png"},
      {"http://h/a/b/file.html", "x/..", "http://h/a/b/"},
      {"http://h/a/file.html", "../../../up.png", "http://h/up.png"},
      {"http://h/a/file.html", "..", "http://h/"},
      {"http://h/a/b/file.html", "/root.png", "http://h/root.png"},
      {"http://h/a/b/file.html;p?q=1", "#frag", "http://h/a/b/file.html;p?q=1#frag"},
      {"http://h/a/b/file.html?q=1", "?r=2", "http://h/a/b/file.html?r=2"},
      {"http://h/a/file.html", "//other/x", "http://other/x"},
      {"http://h/a/file.html", "https://x/y", "https://x/y"},
      {"", "rel.png", "rel.png"},
      {"http://h/a/file.html", "", "http://h/a/file.html"},
  };
  for (const Case& c : cases) {
    TURLComponents u;
    std::string result;
    CombineURL(c.base, c.relative, u, result);
    EXPECT_EQ(result, c.expected) << c.base << " + " << c.relative;
  }
}

TEST(LooksLikeURL, WebAndMailAddressesButNotFileNamesOrVersions) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"www.example.xyz", true},         // "www" counts as a scheme
      {"someone@example.xyz", true},     // an e-mail address
      {"example.com", true},             // a known domain
      {"EXAMPLE.COM", true},             // known domains in any case but Capitalised
      {"example.Com", false},            // a capitalised ending is a word, not a domain
      {"Report.Doc", false},             // a file name with a capitalised extension
      {"report.doc", false},             // unknown ending, no scheme, no "@"
      {"1.2", false},                    // a version number
      {"ftp://files.example.xyz", true},
      {"http://localhost", false},       // no dot at all
      {"", false},
      {"a.b", false},                    // dot, one letter
      {"news.bbc.co.uk", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeURL(c.text), c.expected) << c.text;
}

TEST(URLHelpers, SchemePrefixAndShortcuts) {
  std::string r;
  AddHttpPrefix("example.com/x", r);
  EXPECT_EQ(r, "http://example.com/x");
  AddHttpPrefix("FTP:host", r);
  EXPECT_EQ(r, "FTP:host");
  AddHttpPrefix("www.example.com", r);
  EXPECT_EQ(r, "www.example.com");
  EXPECT_TRUE(IsShortcutFile("/home/u/Desktop/Thing.LNK"));
  EXPECT_FALSE(IsShortcutFile("/home/u/lnk"));

  std::string url;
  ReadInternetShortcutURL("", "[InternetShortcut]\r\nURL=https://example.com/a\r\nIconIndex=0", url);
  EXPECT_EQ(url, "https://example.com/a");
  ReadInternetShortcutURL("", "no address here", url);
  EXPECT_EQ(url, "no address here");

  auto dir = testsupport::TempDir("internet-shortcut");
  std::string file = (dir / "site.url").string();
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("[InternetShortcut]\nURL=http://example.org/\n", f);
    std::fclose(f);
  }
  ReadInternetShortcutURL(file, "", url);
  EXPECT_EQ(url, "http://example.org/");
  ReadInternetShortcutURL((dir / "missing.url").string(), "", url);
  EXPECT_EQ(url, "");
}

// OpenHyperlink with the message box and the launcher replaced: no dialog is
// shown and no program runs; the test sees what would have happened.
class OpenHyperlinkTest : public ::testing::Test {
 protected:
  struct Host : THyperlinkHost {
    std::vector<std::string> clipboard;
    std::vector<std::string> openedInProgram;
    bool openLinkedInProgram = false;
    std::string openDocument;

    bool ActivateOpenDocument(const std::string& f) override { return !openDocument.empty() && f == openDocument; }
    bool OpenLinkedDocumentsInProgram() override { return openLinkedInProgram; }
    void OpenDocumentInProgram(const std::string& f) override { openedInProgram.push_back(f); }
    bool PutTextOnClipboard(const std::string& t) override {
      if (!clipboardWorks) return false;
      clipboard.push_back(t);
      return true;
    }
    bool clipboardWorks = true;
  };

  void SetUp() override {
    ClearOptionalMessageStates();
    // Only the open-file question takes an answer (No unless a test says).
    messages.IsQuestion = [](const TMessageDlgInfo& M) { return M.OptionalIndex == OptMsgOpenFile; };
    previousMessageHost = SetMessageBoxHost(&messages);
    previousLinkHost = SetHyperlinkHost(&host);
    previousSpawner = SetShellSpawner([this](const std::vector<std::string>& argv, const std::string&) {
      launched.push_back(argv);
      return spawnError;
    });
    dir = testsupport::TempDir("hyperlinks");
  }
  void TearDown() override {
    SetShellSpawner(previousSpawner);
    SetHyperlinkHost(previousLinkHost);
    SetMessageBoxHost(previousMessageHost);
    ClearOptionalMessageStates();
  }
  std::string makeFile(const std::string& name) {
    std::string path = (dir / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("x", f);
    std::fclose(f);
    return path;
  }

  // The open-file questions asked, and the other messages (errors) shown.
  std::vector<testsupport::TRecordingHost::TAsked> questionsAsked() const {
    std::vector<testsupport::TRecordingHost::TAsked> r;
    for (const auto& a : messages.Asked)
      if (a.OptionalIndex == OptMsgOpenFile) r.push_back(a);
    return r;
  }
  std::vector<std::string> questions() const {
    std::vector<std::string> r;
    for (const auto& a : questionsAsked()) r.push_back(a.Text);
    return r;
  }
  std::vector<std::string> errors() const {
    std::vector<std::string> r;
    for (const auto& a : messages.Asked)
      if (a.OptionalIndex != OptMsgOpenFile) r.push_back(a.Text);
    return r;
  }

  testsupport::TRecordingHost messages{mrNo};
  Host host;
  std::vector<std::vector<std::string>> launched;
  int spawnError = 0;
  std::filesystem::path dir;
  TMessageBoxHost* previousMessageHost = nullptr;
  THyperlinkHost* previousLinkHost = nullptr;
  TShellSpawner previousSpawner;
};

TEST_F(OpenHyperlinkTest, WebAndMailAddressesOpenWithoutQuestion) {
  struct Case {
    std::string target, launchedAs;
  };
  const Case cases[] = {
      {"https://example.com/a?b=c", "https://example.com/a?b=c"},
      {"  http://example.com  ", "http://example.com"},
      {"www.example.com", "http://www.example.com"},
      {"example.com", "http://example.com"},
      {"someone@example.com", "MAILTO:someone@example.com"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      // "@" and "//" together: a web address.
      {"http://user@example.com/", "http://user@example.com/"},
  };
  for (const Case& c : cases) {
    launched.clear();
    OpenHyperlink(c.target);
    ASSERT_EQ(launched.size(), 1u) << c.target;
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.launchedAs})) << c.target;
  }
  EXPECT_TRUE(questions().empty());
}

TEST_F(OpenHyperlinkTest, EveryOtherLinkAsksFirstWithNoAsDefault) {
  std::string program = makeFile("setup.sh");
  std::vector<std::string> targets = {
      program,
      makeFile("song.mp3"),     // once on the no-question list
      makeFile("page.html"),    // likewise
      makeFile("script.pl"),    // likewise
      makeFile("picture.png"),  // pictures, when not opened in the program
      makeFile("letter.rtf"),
      "file:///etc/hostname",
      "ftp://files.example.com/x",
      "telnet://host.example.com",
      "news:comp.example.com",
  };
  for (const std::string& t : targets) {
    messages.Asked.clear();
    launched.clear();
    OpenHyperlink(t);
    ASSERT_EQ(questions().size(), 1u) << t;
    EXPECT_EQ(questionsAsked().back().DefaultButton, mbNo) << t;
    EXPECT_NE(questions()[0].find("Would you like to open this file?"), std::string::npos);
    EXPECT_TRUE(launched.empty()) << t << " was opened after No";
  }
  // Yes opens it, as an argument of its own.
  messages.Answer = mrYes;
  messages.Asked.clear();
  OpenHyperlink(program);
  ASSERT_EQ(questions().size(), 1u);
  EXPECT_EQ(questions()[0].substr(0, 8 + program.size()), "Opening " + program);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", program}));
}

TEST_F(OpenHyperlinkTest, RememberedAnswerOfTheQuestionDecides) {
  std::string file = makeFile("tool.exe");
  SetOptionalMessageState(OptMsgOpenFile, OptMsgSwitchedOff | mbNo);
  OpenHyperlink(file);
  EXPECT_TRUE(questions().empty());
  EXPECT_TRUE(launched.empty());
  SetOptionalMessageState(OptMsgOpenFile, OptMsgSwitchedOff | mbYes);
  OpenHyperlink(file);
  EXPECT_TRUE(questions().empty());
  EXPECT_EQ(launched.size(), 1u);
  // The default button asked for the skipped question does not leak into the next message.
  EXPECT_EQ(MessageRequest.DefaultButton, 255);
}

TEST_F(OpenHyperlinkTest, DocumentsOpenInTheProgramWhenAskedTo) {
  std::string doc = makeFile("letter.docx");
  host.openDocument = doc;
  OpenHyperlink(doc);
  EXPECT_TRUE(questions().empty());
  EXPECT_TRUE(launched.empty());

  host.openDocument.clear();
  host.openLinkedInProgram = true;
  std::string pic = makeFile("photo.JPG");
  OpenHyperlink(doc);
  OpenHyperlink(pic);
  EXPECT_EQ(host.openedInProgram, (std::vector<std::string>{doc, pic}));
  EXPECT_TRUE(questions().empty());
  EXPECT_TRUE(launched.empty());
}

TEST_F(OpenHyperlinkTest, LaunchFailuresAreReported) {
  // A missing file, after Yes.
  messages.Answer = mrYes;
  std::string missing = (dir / "gone.odt").string();
  OpenHyperlink(missing);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0], "Unable to open \"" + missing + "\".\rHyperlink might be associated with an obsolete file.");
  EXPECT_TRUE(launched.empty());

  // No launcher: the address goes to the clipboard.
  messages.Asked.clear();
  spawnError = ENOENT;
  OpenHyperlink("https://example.com/");
  EXPECT_EQ(host.clipboard, (std::vector<std::string>{"https://example.com/"}));
  const std::string manually = "Error launching Web browser.\rYou might wish to visit this URL manually:\r\rhttps://example.com/";
  EXPECT_EQ(errors(), (std::vector<std::string>{manually + "\r\rQuillora has placed this URL onto the clipboard."}));
  // A clipboard that cannot be had: the message does not say it holds the address.
  messages.Asked.clear();
  host.clipboardWorks = false;
  OpenHyperlink("https://example.com/");
  EXPECT_EQ(errors(), (std::vector<std::string>{manually}));
  host.clipboardWorks = true;

  messages.Asked.clear();
  OpenHyperlink("someone@example.com");
  EXPECT_EQ(errors(), (std::vector<std::string>{"Error launching mail client."}));
}
