// The clipboard manager on the headless back end's clipboard: what a copy
// offers and in which order, the CF_HTML numbers, the paste kinds of what
// other programs and drops offer, the capture of the idle collection, the
// exit check, and copies pasted back through the paste operation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <cstring>

#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Selection.h"
#include "core/settings/Options.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "operations/Paste.h"
#include "platform/nls/CodePages.h"
#include "tests/ui/clipboard/ClipboardTestSupport.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "tests/support/TableHelpers.h"

using namespace cliptest;

namespace {

// Registering a name a second time gives back the number it already has, so these ids compare
// equal to the ones found in clipboard listings.
UINT fmt(const char* Name) { return RegisterClipboardFormatA(Name); }

// Reads one number of a CF_HTML header: the ten characters after the name and its colon. The colon
// keeps the marker comments in the page, such as <!--StartFragment-->, from matching. Ten digits
// followed by a carriage return prove the fixed width; "EndHTML:0000000120\r\n" gives 120.
std::uint64_t field(const std::string& CfHtml, const std::string& Name) {
  const std::size_t at = CfHtml.find(Name + ":");
  EXPECT_NE(at, std::string::npos) << Name;
  const std::string digits = CfHtml.substr(at + Name.size() + 1, 10);
  EXPECT_EQ(digits.size(), 10u);
  EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), ::isdigit)) << digits;
  EXPECT_EQ(CfHtml[at + Name.size() + 11], '\r') << Name << " has ten digits";
  return std::stoull(digits);
}

// A data object of HGLOBAL blocks, as a drop brings them.
class TFakeData : public IDataObject, public IEnumFORMATETC {
 public:
  // Format number and raw bytes, in the order in which the enumeration hands them out. The paste
  // kind cases use that order to tell priority from position.
  std::vector<std::pair<UINT, std::string>> Items;
  // Place of the enumeration in Items. It belongs to the object, because EnumFormatEtc hands out
  // the object itself; Next moves it on and only Reset rewinds it.
  std::size_t At = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is fixed because the object is a local variable of the test: a reference taken or
  // given back must not end its life.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  // Matches on the format number alone; aspect, index and medium of the request are not looked at.
  // Each call copies the bytes into a new block, so the receiver can free what it gets without
  // touching Items.
  HRESULT GetData(FORMATETC* F, STGMEDIUM* M) override {
    for (auto& [f, bytes] : Items)
      if (f == F->cfFormat) {
        M->tymed = TYMED_HGLOBAL;
        M->hGlobal = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(M->hGlobal), bytes.data(), bytes.size());
        GlobalUnlock(M->hGlobal);
        // With no release object set, the block belongs to the receiver, which frees it when it
        // releases the medium.
        M->pUnkForRelease = nullptr;
        return S_OK;
      }
    return DV_E_FORMATETC;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** E) override {
    *E = this;
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }
  // Hands out one format a call, whatever number is asked for, and ends with S_FALSE and a count
  // of zero. A null count pointer is accepted.
  HRESULT Next(ULONG, FORMATETC* F, ULONG* Got) override {
    if (At >= Items.size()) {
      if (Got) *Got = 0;
      return S_FALSE;
    }
    *F = FORMATETC{static_cast<CLIPFORMAT>(Items[At++].first), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (Got) *Got = 1;
    return S_OK;
  }
  HRESULT Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT Reset() override {
    At = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }
};

// A file group descriptor of Count files with the given flags.
std::string descriptor(std::uint32_t Count, std::uint32_t Flags) {
  // A 4-byte count, then 592 bytes for each file, with the flags in the first four bytes of the
  // record and zeros in the rest. Two files make 4 + 1184 = 1188 bytes, with flags at offsets 4
  // and 596.
  std::string d(4 + 592 * Count, '\0');
  std::memcpy(d.data(), &Count, 4);
  for (std::uint32_t i = 0; i < Count; ++i) std::memcpy(d.data() + 4 + 592 * i, &Flags, 4);
  return d;
}

}  // namespace

// The lists are compared whole, so a missing, an additional or a moved format fails the case.
// "ell" out of "Hello" brings the non-whole words mark; so do a lone picture and two ranges, even
// though "one" and "three" are complete words.
TEST_F(ClipboardTest, ACopyOffersItsFormatsInOrder) {
  const UINT html = fmt("HTML Format"), rtf = fmt("Rich Text Format"), nonWhole = fmt("Non-whole Words"),
             tableType = fmt("Table Selection Type");
  struct TCase {
    const char* Name;
    std::string Rtf;
    // First paragraph and offset, last paragraph and offset; the end offset is exclusive, so 0 to
    // 11 is "Hello world". The first entry becomes the selection and further ones are added to it.
    std::vector<std::array<std::int32_t, 4>> Ranges;
    std::vector<UINT> Expected;
  };
  // The cells are paragraphs 0 and 1 and the row's end is paragraph 2, so the range up to 2, 1
  // takes in the whole row and stops before "after".
  const std::string table = testsupport::RtfTableRows({{"a", "b"}}, 2000) + "\\pard after\\par";
  const TCase cases[] = {
      {"whole words", "\\pard Hello world here\\par", {{0, 0, 0, 11}}, {html, rtf, CF_UNICODETEXT, CF_TEXT}},
      {"part of a word", "\\pard Hello world here\\par", {{0, 1, 0, 4}}, {html, rtf, CF_UNICODETEXT, CF_TEXT, nonWhole}},
      {"one picture", std::string("\\pard {\\pict\\pngblip\\picw4\\pich3 ") + RedPngHex + "}\\par",
       {{0, 0, 0, 1}}, {html, rtf, CF_ENHMETAFILE, CF_DIB, nonWhole}},
      {"two ranges", "\\pard one two three four\\par", {{0, 0, 0, 3}, {0, 8, 0, 13}},
       {html, rtf, CF_UNICODETEXT, CF_TEXT, nonWhole}},
      {"whole row", table, {{0, 0, 2, 1}}, {html, rtf, CF_UNICODETEXT, CF_TEXT, tableType}},
  };
  for (const TCase& c : cases) {
    auto doc = Load(c.Rtf);
    const auto& r0 = c.Ranges[0];
    SetSelection(*doc, r0[0], r0[1], r0[2], r0[3], 0);
    for (std::size_t i = 1; i < c.Ranges.size(); ++i)
      addRange(*doc, c.Ranges[i][0], c.Ranges[i][1], c.Ranges[i][2], c.Ranges[i][3]);
    ASSERT_TRUE(CopySelectionToClipboard(*doc)) << c.Name;
    // Read before the expectation, since the list may need CF_TEXT taken out. Only the picture
    // case does not expect CF_TEXT; the others check it in its place.
    std::vector<UINT> listed = ListedFormats();
    // The layer offers text in its other width too; that twin is not ours.
    if (std::find(c.Expected.begin(), c.Expected.end(), CF_TEXT) == c.Expected.end())
      listed.erase(std::remove(listed.begin(), listed.end(), CF_TEXT), listed.end());
    EXPECT_EQ(listed, c.Expected) << c.Name;
  }
}

TEST_F(ClipboardTest, TheCopiedTableCarriesItsSelectionTypeAndThePasteKindFollowsIt) {
  auto doc = Load(testsupport::RtfTableRows({{"a", "b"}}, 2000) + "\\pard after\\par");
  SetSelection(*doc, 0, 0, 2, 1, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  // The format holds a single byte, and the copy leaves the same value in the command manager.
  const std::string kind = ClipboardBytes(fmt("Table Selection Type"));
  ASSERT_EQ(kind.size(), 1u);
  EXPECT_EQ(CommandManager().PasteTableKind, static_cast<std::uint8_t>(kind[0]));
  // Another program's text has none: the kind goes back to 255.
  Foreign({{"text/plain;charset=utf-8", "x"}});
  // Both variables start with values other than the expected ones, so the checks below pass only
  // if the call has really written them.
  bool canPaste = false;
  std::uint8_t tableKind = 0;
  ASSERT_TRUE(ReadClipboardPasteState(canPaste, tableKind));
  EXPECT_TRUE(canPaste);
  EXPECT_EQ(tableKind, 255);
  EXPECT_EQ(CommandManager().PasteTableKind, 255);
}

TEST_F(ClipboardTest, CfHtmlNumbers) {
  struct TCase {
    const char* Name;
    std::string Html;
    std::size_t FragmentStart, FragmentEnd;  // in the HTML
  };
  const std::string page = "<html><body>\r\n<!--StartFragment-->\r\n\r\n<p>x</p>\r\n\r\n<!--EndFragment-->\r\n</body></html>";
  // The fragment begins after the start marker's line, 20 characters and a line end, and stops
  // before the line end ahead of the end marker. In this page that is 14 + 22 = 36 up to 50 - 2 =
  // 48. The blank lines around the paragraph thus stay partly inside.
  const std::size_t start = page.find("<!--StartFragment-->\r\n") + 22;
  const std::size_t end = page.find("<!--EndFragment-->\r\n") - 2;
  // Without a proper pair of markers in the right order the fragment is the whole HTML: 8
  // characters, 22 + 8 = 30, and 20 + 8 + 2 + 22 = 52.
  const TCase cases[] = {
      {"both markers", page, start, end},
      {"no markers", "<p>x</p>", 0, 8},
      {"only the start marker", "<!--StartFragment-->\r\n<p>x</p>", 0, 30},
      {"markers the wrong way round", "<!--EndFragment-->\r\n<p>x</p>\r\n<!--StartFragment-->\r\n", 0, 52},
  };
  for (const TCase& c : cases) {
    const std::string cf = AddCfHtmlHeader(c.Html);
    // The header's length is taken from the result, not written down here. All four numbers are
    // byte offsets from the start of the complete block, so each one includes this length.
    const std::uint64_t header = cf.size() - c.Html.size();
    EXPECT_EQ(field(cf, "StartHTML"), header) << c.Name;
    EXPECT_EQ(field(cf, "EndHTML"), cf.size()) << c.Name;
    EXPECT_EQ(field(cf, "StartFragment"), header + c.FragmentStart) << c.Name;
    EXPECT_EQ(field(cf, "EndFragment"), header + c.FragmentEnd) << c.Name;
    EXPECT_EQ(cf.rfind("Version:0.9\r\n", 0), 0u);
  }
}

TEST_F(ClipboardTest, TheHtmlOfACopyFramesItsFragment) {
  auto doc = Load("\\pard Hello {\\b bold} world\\par");
  SetSelection(*doc, 0, 0, 0, 10, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  // Reads the block directly by its size, so that a terminating zero would show up as the last
  // byte. The handle stays the clipboard's: it is unlocked but not freed, and the bytes are copied
  // out before the clipboard is closed.
  OpenClipboard(nullptr);
  HANDLE h = GetClipboardData(fmt("HTML Format"));
  ASSERT_NE(h, nullptr);
  const std::string cf(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(cf.back(), '>') << "no terminating zero";
  const std::uint64_t s = field(cf, "StartFragment"), e = field(cf, "EndFragment");
  // Both markers with their line ends lie just outside the fragment. The start line is 22 bytes
  // long, and so is the end marker with a line end on either side.
  EXPECT_EQ(cf.substr(s - 22, 22), "<!--StartFragment-->\r\n");
  EXPECT_EQ(cf.substr(e, 22), "\r\n<!--EndFragment-->\r\n");
  EXPECT_NE(cf.substr(s, e - s).find("bold"), std::string::npos);
}

// The kind follows what the formats are, not which was offered first: RTF wins although plain text
// stands before it. HTML counts as text, with or without plain text beside it.
TEST_F(ClipboardTest, PasteKindsOfWhatOtherProgramsOffer) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Items;
    std::int32_t Kind;
  };
  const std::string png(reinterpret_cast<const char*>(std::vector<unsigned char>{}.data()), 0);
  const TCase cases[] = {
      {"nothing", {}, pkNothing},
      {"text", {{"text/plain;charset=utf-8", "x"}}, pkText},
      {"HTML and text without RTF", {{"text/html", "<p>x</p>"}, {"text/plain;charset=utf-8", "x"}}, pkText},
      {"HTML alone", {{"text/html", "<p>x</p>"}}, pkText},
      {"RTF first", {{"text/plain;charset=utf-8", "x"}, {"text/rtf", "{\\rtf1 x}"}}, pkRichText},
      {"files", {{"text/uri-list", "file:///tmp/a.rtf\r\n"}}, pkDroppedFiles},
  };
  for (const TCase& c : cases) {
    Foreign(c.Items);
    ASSERT_TRUE(Manager->Open(0)) << c.Name;
    EXPECT_EQ(Manager->GetPasteKind(), c.Kind) << c.Name;
    Manager->Close();
  }
}

TEST_F(ClipboardTest, PasteKindsOfADroppedDataObject) {
  const UINT fgd = fmt("FileGroupDescriptor");
  struct TCase {
    const char* Name;
    std::vector<std::pair<UINT, std::string>> Items;
    std::int32_t Kind;
    // Whether HasFormat reports the descriptor. The first three cases all offer one, but only the
    // single file with the link flag is let through; the other two leave nothing to paste.
    bool DescriptorListed;
  };
  const TCase cases[] = {
      {"a dragged link", {{fgd, descriptor(1, 0x8000)}}, pkText, true},
      {"two files described", {{fgd, descriptor(2, 0x8000)}}, pkNothing, false},
      {"one file without the link flag", {{fgd, descriptor(1, 0)}}, pkNothing, false},
      {"a bitmap before text", {{CF_UNICODETEXT, std::string("x\0\0\0", 4)}, {CF_DIB, "dib"}}, pkPicture, false},
  };
  for (const TCase& c : cases) {
    TFakeData data;
    data.Items = c.Items;
    // The object is attached before Open, so that the formats come from it and not from the
    // clipboard. It lives for one round of the loop, hence the detach at the end of the round.
    Manager->AttachDataObject(&data);
    ASSERT_TRUE(Manager->Open(0));
    EXPECT_EQ(Manager->GetPasteKind(), c.Kind) << c.Name;
    EXPECT_EQ(Manager->HasFormat(fgd), c.DescriptorListed) << c.Name;
    Manager->Close();
    Manager->DetachDataObject();
  }
}

// Each round offers the content anew, so the clipboard has changed hands even when the bytes are
// the same. Round 0 must report a change in both cases; round 1 shows whether equal content counts
// as one.
TEST_F(ClipboardTest, CapturingTheSameTextTwiceIsNoChangeButAFileListAlwaysIs) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Items;
    bool SecondChanged;
  };
  const TCase cases[] = {
      {"text", {{"text/plain;charset=utf-8", "same"}}, false},
      {"file list", {{"text/uri-list", "file:///tmp/a.rtf\r\n"}}, true},
  };
  for (const TCase& c : cases) {
    for (int round = 0; round < 2; ++round) {
      Foreign(c.Items);
      ASSERT_TRUE(Manager->Open(0));
      const bool changed = Manager->CaptureIfChanged();
      Manager->Close();
      EXPECT_EQ(changed, round == 0 || c.SecondChanged) << c.Name << " round " << round;
    }
  }
}

TEST_F(ClipboardTest, ClosingAsksAboutAnEncryptedCopyOnlyWhileItIsStillOurs) {
  auto doc = Load("\\pard secret words\\par");
  // The text is loaded as RTF and only the document's format is set afterwards; that is enough for
  // the copy to count as coming from an encrypted document.
  doc->Format = dfEncrypted;
  SetSelection(*doc, 0, 0, 0, 6, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  // The answer is queued before the call, which takes it in place of a user's click. Cancel leaves
  // the copy on the clipboard, so the next check can ask again.
  Host.Answers = {mrCancel};
  EXPECT_FALSE(Manager->CheckBeforeExit()) << "Cancel keeps the program open";
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("uncoded data copied from an encrypted document"), std::string::npos);
  Host.Answers = {mrNo};
  EXPECT_TRUE(Manager->CheckBeforeExit());
  EXPECT_TRUE(ListedFormats().empty()) << "No empties the clipboard";

  // The No above emptied the clipboard, so a new copy is needed before another program can replace
  // it. The list of shown messages is cleared as well, or the earlier questions would be counted.
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  Foreign({{"text/plain;charset=utf-8", "someone else's"}});
  Host.Shown.clear();
  EXPECT_TRUE(Manager->CheckBeforeExit());
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(ClipboardTest, TheHtmlOfAnEncryptedCopyLeavesNoPictureFiles) {
  auto doc = Load(std::string("\\pard a {\\pict\\pngblip\\picw4\\pich3 ") + RedPngHex + "} b\\par");
  doc->Format = dfEncrypted;
  SetSelection(*doc, 0, 0, 0, 5, 0);
  // The folder is removed first, so whatever exists after the copy was written by that copy.
  std::error_code ec;
  std::filesystem::remove_all(Manager->HtmlFolder(), ec);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  EXPECT_FALSE(std::filesystem::exists(Manager->HtmlFolder())) << "nothing written for an encrypted document";
  EXPECT_EQ(ClipboardBytes(fmt("HTML Format")).find("<img"), std::string::npos);

  // The same document and selection with an ordinary format do write the picture and link it. This
  // shows that the absence above comes from the encryption and not from the selection.
  doc->Format = dfRtf;
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  EXPECT_NE(ClipboardBytes(fmt("HTML Format")).find("<img"), std::string::npos);
  EXPECT_FALSE(std::filesystem::is_empty(Manager->HtmlFolder()));
}

TEST_F(ClipboardTest, ACopyKeepsThePicturesOfOtherRunningInstances) {
  // Picture folders beside this instance's: one of a running process (our
  // parent) and one of a process that has ended.
  const std::filesystem::path root = std::filesystem::path(Manager->HtmlFolder()).parent_path().parent_path();
  // The child ends at once with _exit, which skips the test program's own exit work. Waiting for
  // it matters: an ended child that has not been waited for still holds its process number and
  // could pass for running.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  // Folders are named by process number, which is how a copy can tell whose they are. The parent
  // process serves as the running instance because it outlives the test's child and is not this
  // process.
  const std::filesystem::path running = root / std::to_string(::getppid()), gone = root / std::to_string(ended);
  for (const auto& folder : {running, gone}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "clip1.png") << "picture";
  }
  auto doc = Load(std::string("\\pard a {\\pict\\pngblip\\picw4\\pich3 ") + RedPngHex + "} b\\par");
  SetSelection(*doc, 0, 0, 0, 5, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  EXPECT_FALSE(std::filesystem::is_empty(Manager->HtmlFolder()));
  EXPECT_TRUE(std::filesystem::exists(running / "clip1.png")) << "another instance's copy keeps its pictures";
  EXPECT_FALSE(std::filesystem::exists(gone)) << "an ended instance's folder is cleared";
  std::error_code ec;
  // Only the running instance's folder is left to remove; the copy has already cleared the other
  // one.
  std::filesystem::remove_all(running, ec);
}

TEST_F(ClipboardTest, ACopyPastesBackWithItsFormatting) {
  auto source = Load("\\pard plain {\\b bold} end\\par");
  SetSelection(*source, 0, 0, 0, 10, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*source));
  auto target = Load("\\pard [] \\par");
  // Offset 1 lies between the brackets, so the result shows that the paste went in at the caret
  // and not at either end.
  MoveCaretTo(*target, 0, 1, PlaceCaretCollapse, 0);
  TPasteData data;
  target->PerformOperation(okPaste, {&data});
  EXPECT_EQ(Text(*target, 0), "[plain bold] ");
  TCharFormat format;
  // In "[plain bold] " the word "bold" takes offsets 7 to 10, so 8 is inside the bold run, away
  // from its edges.
  target->GetRawCharFormatAt(0, 8, format);
  EXPECT_NE(format.Bold, 0);
  // One undo step must take back the complete paste, text and formatting together.
  target->UndoStep(true);
  EXPECT_EQ(Text(*target, 0), "[] ");
}

TEST_F(ClipboardTest, APictureFromAnotherProgramPastesAsAPicture) {
  Foreign({{"image/png", hexBytes(RedPngHex)}});
  auto target = Load("\\pard ab\\par");
  MoveCaretTo(*target, 0, 1, PlaceCaretCollapse, 0);
  TPasteData data;
  target->PerformOperation(okPaste, {&data});
  // The length counts the paragraph mark: a, the picture, b and the mark make 4. The picture takes
  // one position, at offset 1 where the caret stood.
  ASSERT_EQ(target->GetPar(0)->GetLength(), 4);
  EXPECT_NE(GetObjectAt(*target, TTextPos{0, 1, 0, 0}), nullptr);
}

TEST_F(ClipboardTest, SecretContentIsNotKept) {
  Options.Edit.Flags |= 0x800;
  // The hint travels beside the text as a format of its own, and its value "secret" asks clipboard
  // tools not to keep the content.
  Foreign({{"text/plain;charset=utf-8", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
  NoteClipboardChange();
  CollectClipboard();
  EXPECT_EQ(ClipHistoryCount(), 0);
  // The ordinary text goes through the same two calls and is kept, which proves that collecting is
  // on and that the hint alone kept the first text out.
  Foreign({{"text/plain;charset=utf-8", "an ordinary text"}});
  NoteClipboardChange();
  CollectClipboard();
  ASSERT_EQ(ClipHistoryCount(), 1);
  EXPECT_EQ(ClipHistoryCaption(0), u"\"an ordinary text\"");
}

TEST_F(ClipboardTest, ACopyEndsWithAParagraphMarkOnlyWhenTheSelectionTookOne) {
  struct TCase {
    const char* Name;
    std::array<std::int32_t, 4> Range;
    std::string Text;
  };
  // A range that ends at offset 0 of the next paragraph has taken the mark before it, so "one"
  // gets a line end. Separate ranges are joined by a line end, but none follows the last.
  const TCase cases[] = {
      {"inside a paragraph", {0, 0, 0, 3}, "one"},
      {"a whole paragraph with its mark", {0, 0, 1, 0}, "one\r\n"},
      {"across paragraphs", {0, 1, 1, 2}, "ne\r\ntw"},
      {"two ranges", {0, 0, 0, 3}, "one\r\ntwo"},
  };
  for (const TCase& c : cases) {
    auto doc = Load("\\pard one\\par\\pard two\\par");
    SetSelection(*doc, c.Range[0], c.Range[1], c.Range[2], c.Range[3], 0);
    // The second range is tied to the case's name, so renaming the case in the table would leave
    // it with one range.
    if (std::string(c.Name) == "two ranges") addRange(*doc, 1, 0, 1, 3);
    ASSERT_TRUE(CopySelectionToClipboard(*doc)) << c.Name;
    const std::string wide = ClipboardBytes(CF_UNICODETEXT);
    std::string text;
    // Keeps the low byte of each two-byte unit, which is enough for the plain ASCII of these
    // cases, and stops at the first zero unit so that the terminator is left out.
    for (std::size_t i = 0; i + 1 < wide.size() && (wide[i] || wide[i + 1]); i += 2) text.push_back(wide[i]);
    EXPECT_EQ(text, c.Text) << c.Name;
  }
}

// A web page that comes without plain text (some programs copy only HTML)
// pastes as its text: blocks and line breaks as paragraphs, cells apart by
// tabs, blanks collapsed, character references decoded, scripts left out.
TEST_F(ClipboardTest, AWebPageAlonePastesAsItsText) {
  // HTML is the only format offered, so the text has to be derived from it. The expected text has
  // &nbsp;, &amp; and the numeric references decoded, while &eacute; stays as written.
  Foreign({{"text/html",
            "<meta charset=\"utf-8\"><style>p { color: red }</style><p>Hello   <b>web</b>&nbsp;&amp; "
            "caf&eacute;&#233; &#x2014;</p><script>var x = '<p>no</p>';</script><div>Line<br>break</div>"
            "<table><tr><td>A1</td><td>B1</td></tr></table><!-- <p>hidden</p> -->"}});
  auto doc = Load("\\pard \\par");
  TPasteData data;
  doc->PerformOperation(okPaste, {&data});
  std::vector<std::string> pars;
  for (std::int32_t p = 0; p <= doc->GetStoryLastPar(StoryMain); ++p)
    pars.push_back(WideToUtf8(doc->GetPar(p)->GetWideText()));
  // Stops the test here if paragraphs are missing, since the checks below index up to the fourth.
  // They cut off the last character, the paragraph mark; the table row is compared by its first
  // five characters only.
  ASSERT_GE(pars.size(), 4u);
  // The non-breaking space and the dash are the model's special characters 12 and 14.
  EXPECT_EQ(pars[0].substr(0, pars[0].size() - 1), "Hello web\x0C& caf&eacute;\u00E9 \x0E");
  EXPECT_EQ(pars[1].substr(0, pars[1].size() - 1), "Line");
  EXPECT_EQ(pars[2].substr(0, pars[2].size() - 1), "break");
  EXPECT_EQ(pars[3].substr(0, 5), "A1\tB1");
}

// The text of a copy carries the labels of list paragraphs, a bullet of a
// symbol font as the character it shows, as other programs' copies do.
TEST_F(ClipboardTest, CopiedTextCarriesListLabels) {
  auto doc = Load(
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1\\fcharset2 Symbol;}}"
      "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc23\\levelstartat1\\levelfollow0"
      "{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1\\fi-360\\li720}\\listid1}"
      "{\\list\\listsimple{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
      "\\pard\\ls1\\fi-360\\li720 Bullet\\par\\pard\\ls2\\fi-360\\li720 Number\\par\\pard plain\\par}");
  // The selection runs from the start of the first item to the end of "plain" without its mark.
  // Labels are not characters of the paragraphs, so offset 0 still brings the first one along.
  SetSelection(*doc, 0, 0, 2, 5, 0);
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  const std::string wide = ClipboardBytes(CF_UNICODETEXT);
  std::u16string text;
  // Both bytes are needed here because the bullet lies outside ASCII: 0x22 and 0x20 make 0x2022.
  // The casts to unsigned bytes keep a value above 0x7F from being sign-extended into the high
  // half.
  for (std::size_t i = 0; i + 1 < wide.size() && (wide[i] || wide[i + 1]); i += 2)
    text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(wide[i]) | static_cast<std::uint8_t>(wide[i + 1]) << 8));
  EXPECT_EQ(WideToUtf8(text), "\u2022 Bullet\r\n1. Number\r\nplain");
}

TEST_F(ClipboardTest, CopyingHyperlinksPutsTheirAddressesAsText) {
  auto doc = Load("\\pard see {\\field{\\*\\fldinst HYPERLINK \"http://example.com/a\"}{\\fldrslt first}} and "
                  "{\\field{\\*\\fldinst HYPERLINK \"http://example.com/b\" \\\\l \"part\"}{\\fldrslt second}}\\par");
  // One less than the length leaves the paragraph mark out of the selection.
  const std::int32_t end = doc->GetPar(0)->GetLength() - 1;
  SetSelection(*doc, 0, 0, 0, end, 0);
  // The flag is set only around this copy; left on, later copies would put addresses in place of
  // their text as well.
  Manager->CopyingHyperlinks = true;
  ASSERT_TRUE(CopySelectionToClipboard(*doc));
  Manager->CopyingHyperlinks = false;
  const std::string text = ClipboardBytes(CF_TEXT);
  // The words around the links are dropped, the addresses stand on lines of their own, and the
  // place named by the second link's \l switch is joined on with #. The block is cut at its
  // terminating zero before comparing.
  EXPECT_EQ(text.substr(0, text.find('\0')), "http://example.com/a\r\nhttp://example.com/b#part");
  // The rich formats keep the text itself.
  EXPECT_NE(ClipboardBytes(fmt("Rich Text Format")).find("first"), std::string::npos);
}

TEST_F(ClipboardTest, ThePastedPagesAddressServesOnlyThatPaste) {
  // The header's offsets are all zero, so the address can only come from the SourceURL line. The
  // blanks around it must be trimmed off.
  const std::string html =
      "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nStartFragment:0000000000\r\n"
      "EndFragment:0000000000\r\nSourceURL:  http://example.com/page.html  \r\n<p>x</p>";
  auto doc = Load("\\pard a\\par");
  // CF_HTML with a source line beside the RTF.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // One byte more than the text takes in the terminating zero. After SetClipboardData the block
  // belongs to the clipboard and must not be freed here; the same holds for the RTF block, whose
  // 15 bytes are 14 characters and the zero.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, html.size() + 1);
  std::memcpy(GlobalLock(h), html.c_str(), html.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(fmt("HTML Format"), h);
  HGLOBAL r = GlobalAlloc(GMEM_MOVEABLE, 15);
  std::memcpy(GlobalLock(r), "{\\rtf1\\ansi x}", 15);
  GlobalUnlock(r);
  SetClipboardData(fmt("Rich Text Format"), r);
  CloseClipboard();
  // The address is read while the manager has the clipboard open. It is closed again before the
  // paste, which opens the clipboard for itself, and the address has to survive that close.
  ASSERT_TRUE(Manager->Open(0));
  Manager->ReadHtmlSourceURL();
  Manager->Close();
  EXPECT_EQ(Manager->SourceUrl, "http://example.com/page.html");
  TPasteData data;
  doc->PerformOperation(okPaste, {&data});
  // Smart spacing parts the pasted word from the one after it.
  EXPECT_EQ(Text(*doc, 0), "x a");
  EXPECT_EQ(Manager->SourceUrl, "") << "a later load must not resolve links against the pasted page";
  EXPECT_EQ(FileServices().LinkBaseAddress(), "");
}
