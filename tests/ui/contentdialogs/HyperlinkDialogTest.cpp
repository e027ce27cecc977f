// The hyperlink dialog: the address found at the caret, the display text of
// a selection, the checks of OK with their questions, editing and
// deactivating a link, and the commands that open it.
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Field.h"
#include "codecs/images/Png.h"
#include "document/layout/Layout.h"
#include "tests/ui/insdialogs/DialogTestSupport.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"
#include "ui/dialogs/ContentDialogs.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"

using namespace dlgtest;

namespace {

std::u16string w(const std::string& S) {
  std::u16string r;
  Utf8ToWide(S, r);
  return r;
}

std::string u8(const std::u16string& S) {
  std::string r;
  WideToUtf8(S, r);
  return r;
}

// A small PNG picture group.
std::string picture() {
  TRaster r;
  r.Reset(4, 4, 24, 1 << 24);
  // Four pixels of 24 bits make 12 bytes a row, so this sets every byte of the picture to the same
  // value.
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 12; ++x) r.Row(y)[x] = 90;
  const std::string png = WritePng(r);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (char c : png) {
    // The cast comes before the shift because char may be signed. The first byte of a PNG, 0x89,
    // then gives "8" and "9" instead of a negative index.
    hex += digits[static_cast<std::uint8_t>(c) >> 4];
    hex += digits[static_cast<std::uint8_t>(c) & 15];
  }
  return "{\\pict\\pngblip\\picw4\\pich4 " + hex + "}";
}

// Supports two ways of testing. Dialog() sets up a form without showing it, so a test fills in the
// edits and calls Apply itself. Other tests run the commands 4540 and 4541 and let a modal driver
// work the dialog as it opens. Links() and Text() then show what became of the document.
class HyperlinkDialog : public TDialogTest {
 protected:
  void SetUp() override {
    TDialogTest::SetUp();
    savedFlags = Options.Internal.Flags;
    // The list is copied by content, since the shared one is emptied and refilled right below. The
    // fixed extensions make the file name questions independent of the user's settings.
    savedExts.Assign(Options.Autocorrect.FileExts);
    savedChooser = HyperlinkBookmarkChooser();
    Options.Autocorrect.FileExts.Clear();
    for (const char* e : {"doc", "docx", "htm", "html", "rtf", "txt"}) Options.Autocorrect.FileExts.Add(e);
    PlugNavigationCommands(Commands());
    InstallContentDialogs();
  }
  void TearDown() override {
    Options.Internal.Flags = savedFlags;
    Options.Autocorrect.FileExts.Assign(savedExts);
    HyperlinkBookmarkChooser() = savedChooser;
    TDialogTest::TearDown();
  }

  void CaretTo(std::int32_t Par, std::int32_t Offset) {
    Caret(Par, Offset);
    MoveCaretTo(*doc, Par, Offset, PlaceCaretCollapse, 0);
  }
  // The form is never shown, and the caller has to free it.
  THyperlinkForm* Dialog(bool Edit = false) {
    auto* form = CreateForm<THyperlinkForm>(nullptr);
    form->Setup(*doc, Edit);
    return form;
  }
  // The instructions and texts of the document's links.
  std::vector<std::string> Links() {
    std::vector<std::string> found;
    // The index is brought up to date first, so the loop also sees links that were inserted or
    // removed just before.
    doc->UpdateFieldIndex();
    for (std::int32_t i = 0; i < doc->Fields->Count; ++i) {
      const TField* f = doc->Fields->Get<TField>(i);
      // The field list holds other entries than the code parts of hyperlinks; counting those as
      // well would report a link more than once or report other fields.
      if (f->Kind == FieldKindCode && f->FieldType == ftHyperlink) found.push_back(u8(f->Instruction));
    }
    return found;
  }
  std::string SelectionText() {
    const TFragment& f = *doc->Selection->GetItem(0);
    // The offsets belong to one paragraph's text. A selection across paragraphs gets a fixed
    // marker that no expected text equals.
    if (f.StartPos.Par != f.EndPos.Par) return "<paragraphs>";
    return Text(f.StartPos.Par).substr(static_cast<std::size_t>(f.StartPos.Offset),
                                       static_cast<std::size_t>(f.EndPos.Offset - f.StartPos.Offset));
  }

 private:
  std::int32_t savedFlags = 0;
  TStringList savedExts;
  THyperlinkBookmarkChooser savedChooser;
};

}  // namespace

TEST(HyperlinkAddressChecks, FileNameQuestionAndHexEscapes) {
  // "txt" is left out on purpose of the case "notes#1.txt": that address must ask because its
  // extension is short, not because it is supported.
  TStringList supported;
  for (const char* e : {"docx", "html", "rtf"}) supported.Add(e);
  const struct {
    const char* Address;
    bool Asks;
  } hashCases[] = {
      {"notes#1.txt", true},         // a short extension after "#": "#" is in the file name
      {"page#2.html", true},         // a longer supported extension
      {"letter#draft.DOCX", true},   // compared without regard to case
      {"report.doc#Intro", false},   // the extension runs into the bookmark
      {"archive.backup#x", false},   // neither short nor supported
      {"dir.v2/file#x", false},      // a dot before a slash is no extension
      {"c:\\dir.v2\\file#x", false},  // nor before a backslash
      {"nodot#bookmark", false},
  };
  for (const auto& c : hashCases) EXPECT_EQ(AsksFileNameHashQuestion(w(c.Address), supported), c.Asks) << c.Address;

  const struct {
    const char* Target;
    std::size_t At;
  } hexCases[] = {
      {"file%41name.txt", 4}, {"a%41%42", 4},  // the last one found first
      {"%zz%4", std::u16string::npos}, {"50%", std::u16string::npos}, {"%4G", std::u16string::npos},
      {"%ff", 0},
  };
  // An escape is a percent sign with two hex digits behind it. In "a%41%42" both qualify and the
  // later one, at index 4, is returned; in "%zz%4" the first has no hex digits and the second has
  // only one.
  for (const auto& c : hexCases) EXPECT_EQ(FindHexEscape(w(c.Target)), c.At) << c.Target;
}

TEST(HyperlinkAddressChecks, ChosenFileAddresses) {
  const struct {
    const char* File;
    const char* Doc;
    bool Relative;
    const char* Address;
  } cases[] = {
      {"/home/u/docs/a.rtf", "/home/u/docs/main.rtf", true, "a.rtf"},  // a bare name in the document's folder
      {"/home/u/docs/sub/b.rtf", "/home/u/docs/main.rtf", true, "sub/b.rtf"},
      {"/home/u/other/c.rtf", "/home/u/docs/main.rtf", true, "../other/c.rtf"},
      {"/home/u/docs/a.rtf", "/home/u/docs/main.rtf", false, "/home/u/docs/a.rtf"},
      {"/home/u/docs/a.rtf", "", true, "/home/u/docs/a.rtf"},  // a document without a file
  };
  // A relative address starts from the folder of the document's file. From /home/u/docs the way to
  // /home/u/other/c.rtf goes up one folder, hence "../other/c.rtf". With no document file there is
  // no such folder, and the full path stays even though relative is asked for.
  for (const auto& c : cases)
    EXPECT_EQ(u8(LinkFileAddress(c.File, c.Doc, c.Relative)), c.Address) << c.File << " from " << c.Doc;
}

TEST(HyperlinkAddressChecks, OnlyBareMailAddressesBecomeMailLinks) {
  const struct {
    const char* Target;
    const char* Instruction;
  } cases[] = {
      {"me@x.org", "HYPERLINK \"mailto:me@x.org\""},
      {"/home/me@work/a.rtf", "HYPERLINK \"/home/me@work/a.rtf\""},
      {"http://u@host/p", "HYPERLINK \"http://u@host/p\""},
      {"mailto:me@x.org", "HYPERLINK \"mailto:me@x.org\""},
  };
  // An "@" is not enough for a mail link: a path or a web address may contain one too, and an
  // address that has its "mailto:" must not get a second.
  for (const auto& c : cases) {
    std::u16string instruction;
    // The two empty arguments keep the instruction to the bare target, with no switches behind it.
    BuildHyperlinkInstruction(w(c.Target), u"", u"", instruction);
    EXPECT_EQ(u8(instruction), c.Instruction);
  }
}

TEST_F(HyperlinkDialog, CaretInAWebAddressSelectsAndProposesIt) {
  Open("see http://www.example.com/page now\\par");
  // Offset 12 is inside the address, which begins at 4. Setup has to find both of its ends from
  // there.
  CaretTo(0, 12);
  auto* form = Dialog();
  EXPECT_EQ(form->GetText(), "Insert Hyperlink");
  EXPECT_FALSE(form->RmvBtn->ReadVisible());
  EXPECT_EQ(u8(form->URLEdt->GetTextW()), "http://www.example.com/page");
  EXPECT_EQ(SelectionText(), "http://www.example.com/page");
  EXPECT_EQ(u8(form->TextEdt->GetTextW()), "http://www.example.com/page");
  // Cancel: the address the dialog selected gives way to the caret at its end.
  form->CancelSelection();
  EXPECT_TRUE(doc->Selection->IsEmpty());
  // The address begins at 4 and is 27 characters long, so its end is at 31.
  EXPECT_EQ(doc->Caret.Offset, 31);
  form->Free();
}

TEST_F(HyperlinkDialog, ASelectionTakingTheParagraphMarkLeavesItOut) {
  Open("whole line\\par next");
  // Ending at the start of the second paragraph takes in the first one's mark. The dialog narrows
  // the selection to the text before it, so the text can still be edited as the link's display
  // text.
  Select(0, 0, 1, 0);
  auto* form = Dialog();
  EXPECT_EQ(SelectionText(), "whole line");
  EXPECT_EQ(u8(form->TextEdt->GetTextW()), "whole line");
  EXPECT_TRUE(form->TextEdt->ReadEnabled());
  form->Free();
}

TEST_F(HyperlinkDialog, APictureSelectionKeepsItsContentAsTheLinkText) {
  Open("a " + picture() + " b\\par");
  // The picture takes one position in the paragraph, from 2 to 3.
  Select(0, 2, 0, 3);
  auto* form = Dialog();
  EXPECT_TRUE(form->TextFromSelection);
  EXPECT_FALSE(form->TextEdt->ReadEnabled());
  // A picture can't be shown in a text box, so a placeholder stands there and the box is disabled.
  // Applying must keep the selected content and not write the placeholder into the document, which
  // the comparison of the text at the end checks.
  EXPECT_EQ(u8(form->TextEdt->GetTextW()), "<<< Current document selection >>>");
  form->URLEdt->SetTextW(u"http://pictures.example/");
  const std::string before = Text(0);
  ASSERT_TRUE(form->Apply());
  form->Free();
  EXPECT_EQ(Links(), std::vector<std::string>{"HYPERLINK \"http://pictures.example/\""});
  EXPECT_EQ(Text(0), before);
}

TEST_F(HyperlinkDialog, MixedFormattingShowsTheSelectionPlaceholder) {
  Open("plain {\\b bold} text\\par");
  // The first ten characters are "plain bold", so the selection runs over two formattings.
  // Replacing it with typed text would lose one of them, which is why the content itself is kept
  // as the link text.
  Select(0, 0, 0, 10);
  auto* form = Dialog();
  EXPECT_TRUE(form->TextFromSelection);
  form->Free();
}

TEST_F(HyperlinkDialog, TheChecksOfOk) {
  struct TCase {
    const char* Name;
    const char* Address;
    TModalResult Answer;
    bool Closes;
    const char* Asked;  // part of the question, or "" for none
    const char* Instruction;
  } cases[] = {
      {"empty", "", mrOk, false, "Please specify the file or Web page name", nullptr},
      {"missing bookmark, Yes", "#nowhere", mrYes, true, "The \"nowhere\" bookmark could not be found",
       "HYPERLINK \\l \"nowhere\""},
      {"missing bookmark, Cancel", "#nowhere", mrCancel, false, "could not be found", nullptr},
      {"missing bookmark, No without the chooser", "#nowhere", mrNo, false, "could not be found", nullptr},
      {"existing bookmark", "#here", mrOk, true, "", "HYPERLINK \\l \"here\""},
      {"# in a file name, No", "notes#1.txt", mrNo, false, "a bookmark named \"1.txt\" within a document called \"notes\"",
       nullptr},
      {"# in a file name, Yes", "notes#1.txt", mrYes, true, "a bookmark named", "HYPERLINK \"notes\" \\l \"1.txt\""},
      {"# before .html", "page#2.html", mrNo, false, "a bookmark named \"2.html\"", nullptr},
      {"# before .docx", "letter#a.docx", mrNo, false, "a bookmark named \"a.docx\"", nullptr},
      {"file and bookmark", "report.doc#Intro", mrNo, true, "", "HYPERLINK \"report.doc\" \\l \"Intro\""},
      {"web address with #", "http://a.example/x.htm#top", mrNo, true, "",
       "HYPERLINK \"http://a.example/x.htm\" \\l \"top\""},
      {"%41, No", "file%41name.txt", mrNo, false, "(\"%41\")", nullptr},
      {"%41, Yes keeps the link", "file%41name.txt", mrYes, true, "(\"%41\")", "HYPERLINK \"file%41name.txt\""},
      {"a path with @", "/home/me@work/a.rtf", mrOk, true, "", "HYPERLINK \"/home/me@work/a.rtf\""},
  };
  for (const TCase& c : cases) {
    // The document is opened anew for each row, so a link made by one row can't be counted in the
    // next. It holds the bookmark "here" for the row that needs an existing one.
    Open("{\\*\\bkmkstart here}word{\\*\\bkmkend here} and more\\par");
    Caret(0, 12);
    // Messages of the row before are dropped, as exactly one is expected per question.
    host.Shown.clear();
    host.Answer = c.Answer;
    auto* form = Dialog();
    form->URLEdt->SetTextW(w(c.Address));
    // Apply returns false when the dialog has to stay open, for instance after a No or Cancel, and
    // the document must then have no link.
    const bool closes = form->Apply();
    form->Free();
    EXPECT_EQ(closes, c.Closes) << c.Name;
    if (*c.Asked) {
      ASSERT_EQ(host.Shown.size(), 1u) << c.Name;
      EXPECT_NE(host.Shown[0].find(c.Asked), std::string::npos) << c.Name << ": " << host.Shown[0];
    } else {
      EXPECT_TRUE(host.Shown.empty()) << c.Name << ": " << (host.Shown.empty() ? "" : host.Shown[0]);
    }
    if (c.Instruction) {
      EXPECT_EQ(Links(), std::vector<std::string>{c.Instruction}) << c.Name;
    } else {
      EXPECT_TRUE(Links().empty()) << c.Name;
    }
  }
}

TEST_F(HyperlinkDialog, InsertingThroughTheCommandIsOneUndoStep) {
  Open("go there\\par");
  // Offsets 3 to 8 cover "there", which the dialog offers as the display text and which stays in
  // place when the link is put around it.
  Select(0, 3, 0, 8);
  ASSERT_TRUE(Enabled(4540));
  TModalDriver driver([](TForm& Form) {
    auto& link = dynamic_cast<THyperlinkForm&>(Form);
    EXPECT_EQ(u8(link.TextEdt->GetTextW()), "there");
    link.URLEdt->SetTextW(u"http://there.example/");
    // The quotes inside the tip would end the quoted argument early, so the instruction holds them
    // with a backslash in front, as the expected text shows.
    link.TipEdt->SetTextW(u"A \"tip\"");
    ClickRow(Form, dbOK);
  });
  RunUndoable(4540);
  EXPECT_EQ(Links(), std::vector<std::string>{"HYPERLINK \"http://there.example/\" \\o \"A \\\"tip\\\"\""});
  EXPECT_EQ(Text(0), "go there");
}

TEST_F(HyperlinkDialog, EditingChangesTheLinkAndItsTextInOneStep) {
  // The switches need four backslashes here: the compiler makes two of them, and RTF reads those
  // as one literal backslash, so the field instruction contains \l and \o.
  Open("see {\\field{\\*\\fldinst HYPERLINK \"old.rtf\" \\\\l \"part\" \\\\o \"hint\"}{\\fldrslt old text}} end\\par");
  // Offset 6 is inside "old text", which starts at 4, so the command finds a link to edit.
  CaretTo(0, 6);
  ASSERT_TRUE(Enabled(4541));
  TModalDriver driver([](TForm& Form) {
    auto& link = dynamic_cast<THyperlinkForm&>(Form);
    EXPECT_EQ(Form.GetText(), "Edit Hyperlink");
    EXPECT_TRUE(link.RmvBtn->ReadVisible());
    // File and bookmark are separate arguments in the field, but the dialog shows them as one
    // address joined with "#".
    EXPECT_EQ(u8(link.URLEdt->GetTextW()), "old.rtf#part");
    EXPECT_EQ(u8(link.TipEdt->GetTextW()), "hint");
    EXPECT_EQ(u8(link.TextEdt->GetTextW()), "old text");
    link.URLEdt->SetTextW(u"http://new.example/");
    link.TextEdt->SetTextW(u"new words");
    ClickRow(Form, dbOK);
  });
  const std::string after = RunUndoable(4541);
  // The new address has no "#" part, so the \l switch is gone. The tip was not touched and is
  // carried over.
  EXPECT_EQ(Links(), std::vector<std::string>{"HYPERLINK \"http://new.example/\" \\o \"hint\""});
  EXPECT_EQ(Text(0), "see new words end");
  // The new address and the new text have to be recorded under one operation, so that a single
  // undo takes both back.
  EXPECT_EQ(doc->GetOperation(doc->HistoryIndex)->UndoName, unFormatHyperlinks);
}

TEST_F(HyperlinkDialog, DeactivateRemovesTheLinkAndKeepsItsText) {
  Open("see {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt the link}} end\\par");
  CaretTo(0, 6);
  // The button is the only thing pressed, so its click must remove the link without help from OK.
  // The displayed text has to stay in the paragraph.
  TModalDriver driver([](TForm& Form) { dynamic_cast<THyperlinkForm&>(Form).RmvBtn->Click(); });
  RunUndoable(4541);
  EXPECT_TRUE(Links().empty());
  EXPECT_EQ(Text(0), "see the link end");
}

TEST_F(HyperlinkDialog, BookmarkButtonsWaitForTheChooser) {
  Open("{\\*\\bkmkstart here}word{\\*\\bkmkend here}\\par");
  // The chooser is a shared hook, and with no dialog function in it neither bookmark button has
  // anything to open. The fixture puts the saved one back afterwards.
  HyperlinkBookmarkChooser().ShowBookmarkDialog = nullptr;
  auto* form = Dialog();
  EXPECT_FALSE(form->BookmarkBtn->ReadEnabled());
  EXPECT_FALSE(form->Bookmark2Btn->ReadEnabled());
  form->Free();
  HyperlinkBookmarkChooser().ShowBookmarkDialog = [](TDoc&, std::u16string& Name) {
    Name = u"here";
    return true;
  };
  // A new form is made because the first one was set up while the chooser was missing.
  form = Dialog();
  EXPECT_TRUE(form->BookmarkBtn->ReadEnabled());
  form->BookmarkBtn->Click();
  // The chooser gives the bare name; the button adds the "#" that marks a place within this
  // document.
  EXPECT_EQ(u8(form->URLEdt->GetTextW()), "#here");
  form->Free();
}

TEST_F(HyperlinkDialog, RelativePathsSettingIsKeptAtOnce) {
  Open("x\\par");
  Options.Internal.Flags &= ~InternalRelativeLinkPaths;
  // The relative address below is worked out from this path, so the document needs a file name,
  // although no such file has to exist for the test.
  doc->FileName = "/home/u/docs/main.rtf";
  auto* form = Dialog();
  EXPECT_FALSE(form->RelPathChkBx->ReadChecked());
  form->RelPathChkBx->WriteChecked(true);
  // The handler is called directly after the box is checked. The flag must be stored by then,
  // without OK, so that the next chosen file already follows it.
  form->RelPathChkBxClick(form->RelPathChkBx);
  EXPECT_NE(Options.Internal.Flags & InternalRelativeLinkPaths, 0);
  // The file lies in the document's own folder, so its relative address is the bare name.
  form->UseChosenFile("/home/u/docs/a.rtf");
  EXPECT_EQ(u8(form->URLEdt->GetTextW()), "a.rtf");
  form->Free();
}

TEST_F(HyperlinkDialog, InsertingAndEditingLookAsReviewed) {
  Open("see {\\field{\\*\\fldinst HYPERLINK \"old.rtf\" \\\\l \"part\" \\\\o \"hint\"}{\\fldrslt old text}} end\\par");
  const struct {
    std::int32_t Command;
    std::int32_t Offset;
    const char* Image;
  } cases[] = {{4540, 1, "hyperlink-dialog-insert.png"}, {4541, 6, "hyperlink-dialog-edit.png"}};
  for (const auto& c : cases) {
    CaretTo(0, c.Offset);
    // Declared inside the loop, so each of the two dialogs has to prove that it was opened and
    // compared.
    bool looked = false;
    TModalDriver driver([&](TForm& Form) {
      ExpectLooks(Form, c.Image);
      looked = true;
      // Cancel leaves the link as it is, which lets the second case work on the same document.
      ClickRow(Form, dbCancel);
    });
    Run(c.Command);
    EXPECT_TRUE(looked) << c.Image;
  }
}
