// Drag and drop of document windows in the started program: a selection
// dragged into another document moves (one "Drag & Drop" step in both) or,
// with Ctrl, copies; a picture offers rich text, a metafile and a bitmap;
// text, rich text, HTML and files dropped by other programs go in at the
// drop point (files are never moved, Ctrl links them); a drag that comes
// back goes on inside its window; nothing drops with the option off.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "core/settings/Options.h"
#include "document/history/Operation.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/WindowedShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/UndoCommands.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/ClipLibDrag.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"

namespace {

constexpr TCommandId cmdPaste = 3360;

class DocDragDropTest : public WindowedShellTest {
 protected:
  void SetUp() override {
    WindowedShellTest::SetUp();
    ASSERT_TRUE(StartWindowed());
    Options.Edit.Flags |= 0x1;
  }

  // A document of one paragraph per text, in a window at (Left, 0) of the MDI client.
  TDoc* Open(const std::string& Name, const std::vector<std::string>& Pars, int Left) {
    const auto file = testsupport::TempDir("docdragdrop") / (Name + ".rtf");
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n";
    for (const std::string& p : Pars) rtf += "\\pard\\f0\\fs24 " + p + "\\par\n";
    std::ofstream(file, std::ios::binary) << rtf << "}\n";
    TDoc* d = OpenInWindow(file.string(), RECT{Left, 0, Left + 420, 300});
    EXPECT_NE(d, nullptr);
    return d;
  }

  std::string Text(TDoc* D, std::int32_t Par = 0) {
    std::string t;
    for (char16_t c : D->GetPar(Par)->GetWideText())
      if (c >= 32 && c < 128) t += static_cast<char>(c);
    return t;
  }

  void Select(TDoc* D, std::int32_t From, std::int32_t To) {
    D->Form->ActivateWindow();
    Run();
    SetSelection(*D, 0, From, 0, To, 0);
  }

  // Presses on From, moves a little, then through the points, and releases on the last.
  void Drag(POINT From, const std::vector<POINT>& Through, std::uint32_t Mods = 0) {
    const auto s = Surface();
    // The drag starts inside the window first; the drag loop then takes
    // the rest of the input as it arrives.
    const bool ctrl = (Mods & MOD_CONTROL_DOWN) != 0;
    if (ctrl) Headless->PostKey(s, XKB_KEY_Control_L, true, Mods);
    Headless->PostMouse(s, From.x, From.y, TPointerButton::Left, true, Mods);
    Headless->PostMouse(s, From.x + 3, From.y, TPointerButton::None, false, Mods);
    Run();
    for (const POINT& p : Through) Headless->PostMouse(s, p.x, p.y, TPointerButton::None, false, Mods);
    Headless->PostMouse(s, Through.back().x, Through.back().y, TPointerButton::Left, false, Mods);
    Run();
    if (ctrl) Headless->PostKey(s, XKB_KEY_Control_L, false, 0);
    Run();
  }
};

TEST_F(DocDragDropTest, AMoveDeletesTheSourceAndUndoesAsOneStepCtrlCopies) {
  TDoc* a = Open("a", {"Alpha beta gamma"}, 0);
  TDoc* b = Open("b", {"One two three"}, 440);
  POINT from = At(a, 0, 8), to = At(b, 0, 4);
  Select(a, 6, 11);  // "beta "
  Drag(from, {to});
  EXPECT_EQ(Text(a), "Alpha gamma");
  EXPECT_EQ(Text(b), "One beta two three");
  ASSERT_GE(a->HistoryIndex, 0);
  ASSERT_GE(b->HistoryIndex, 0);
  TOperation* deletion = a->GetOperation(a->HistoryIndex);
  TOperation* drop = b->GetOperation(b->HistoryIndex);
  EXPECT_EQ(deletion->Partner, drop);
  EXPECT_EQ(drop->Partner, deletion);
  EXPECT_EQ(deletion->UndoName, DragDropUndoName);
  EXPECT_EQ(drop->UndoName, DragDropUndoName);

  // One undo in the target takes back both halves and brings the source's
  // window forward; one redo in the source makes both again and brings the
  // target's forward.
  b->Form->ActivateWindow();
  Run();
  ASSERT_EQ(GetActiveDoc(), b);
  CommandManager().PushTargetDoc(b);
  CommandManager().Execute(CmdUndo);
  CommandManager().PopTargetDoc();
  EXPECT_EQ(Text(a), "Alpha beta gamma");
  EXPECT_EQ(Text(b), "One two three");
  MainWindowIdle(*GetMainForm());
  Run();
  EXPECT_EQ(GetActiveDoc(), a);
  CommandManager().PushTargetDoc(a);
  CommandManager().Execute(CmdRedo);
  CommandManager().PopTargetDoc();
  EXPECT_EQ(Text(a), "Alpha gamma");
  EXPECT_EQ(Text(b), "One beta two three");
  MainWindowIdle(*GetMainForm());
  Run();
  EXPECT_EQ(GetActiveDoc(), b);

  // Ctrl copies: the source stays as it was.
  from = At(a, 0, 2);
  to = At(b, 0, 0);
  Select(a, 0, 6);  // "Alpha "
  const std::int32_t sourceHistory = a->HistoryIndex;
  Drag(from, {to}, MOD_CONTROL_DOWN);
  EXPECT_EQ(Text(a), "Alpha gamma");
  EXPECT_EQ(Text(b), "Alpha One beta two three");
  EXPECT_EQ(a->HistoryIndex, sourceHistory);
  EXPECT_EQ(b->GetOperation(b->HistoryIndex)->Partner, nullptr);
}

TEST_F(DocDragDropTest, ADragThatComesBackGoesOnInsideItsWindow) {
  TDoc* a = Open("a", {"Alpha beta gamma"}, 0);
  TDoc* b = Open("b", {"One two three"}, 440);
  // Out below the window (the empty MDI client), back, and dropped before "gamma".
  const POINT from = At(a, 0, 2), back = At(a, 0, 11);
  POINT outside = At(a, 0, 3);
  outside.y += 350;
  Select(a, 0, 6);  // "Alpha "
  const auto s = Surface();
  Headless->PostMouse(s, from.x, from.y, TPointerButton::Left, true);
  Headless->PostMouse(s, from.x + 3, from.y);
  Run();
  EXPECT_EQ(GetStatusBar()->MessageText, DragStatusMove);
  // The way back comes while the drag loop runs (moves in one batch are merged).
  static POINT backAt;
  backAt = back;
  Headless->PostMouse(s, outside.x, outside.y);
  SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR Id, DWORD) {
    KillTimer(nullptr, Id);
    THeadlessBackend* b = HeadlessBackend();
    const auto surface = SurfaceOfWindow(GetMainForm()->Handle);
    b->PostMouse(surface, backAt.x, backAt.y);
  });
  Run();
  // The window's own drag follows the pointer again with its drop caret.
  EXPECT_EQ(a->Form->State & (dwsDragPending | dwsDropCaretDrawn | dwsOleDragSource), dwsDragPending | dwsDropCaretDrawn);
  EXPECT_EQ(a->Caret.Offset, 11);
  EXPECT_EQ(GetCapture(), a->Form->Handle);
  Headless->PostMouse(s, back.x, back.y, TPointerButton::Left, false);
  Run();
  EXPECT_EQ(a->Form->State & dwsDragPending, 0u);
  EXPECT_EQ(Text(b), "One two three") << "nothing went to the other window";
}

TEST_F(DocDragDropTest, OverItsOwnFrameTheDragStaysInsideItsWindow) {
  TDoc* a = Open("a", {"Alpha beta gamma"}, 0);
  const POINT from = At(a, 0, 2);
  // Just left of the text area, on the window's own frame.
  RECT window, frame;
  GetWindowRect(a->Form->Handle, &window);
  GetWindowRect(GetMainForm()->Handle, &frame);
  const POINT border{window.left - frame.left + 1, from.y};
  Select(a, 0, 6);
  const auto s = Surface();
  Headless->PostMouse(s, from.x, from.y, TPointerButton::Left, true);
  Headless->PostMouse(s, from.x + 3, from.y);
  Run();
  Headless->PostMouse(s, border.x, border.y);
  Run();
  EXPECT_EQ(a->Form->State & (dwsDragPending | dwsOleDragSource), dwsDragPending);
  Headless->PostMouse(s, border.x, border.y, TPointerButton::Left, false);
  Run();
  EXPECT_EQ(a->Form->State & dwsDragPending, 0u);
  EXPECT_EQ(GetStatusBar()->MessageText, "") << "the message ends with the drag";
}

TEST_F(DocDragDropTest, DropsFromOtherProgramsGoInAtTheDropPoint) {
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto s = Surface();
  struct TCase {
    const char* What;
    std::vector<TClipboardItem> Items;
    std::uint32_t Mods;
    const char* Expected;
    std::uint32_t Effect;
  };
  const std::vector<TCase> cases{
      {"text", {{"text/plain;charset=utf-8", "plain "}}, 0, "One plain two three", DROPEFFECT_MOVE},
      {"rich text", {{"text/rtf", "{\\rtf1\\ansi {\\b bold} }"}}, MOD_CONTROL_DOWN, "One bold two three",
       DROPEFFECT_COPY},
      {"HTML", {{"text/html", "<html><body><p><i>web</i> </p></body></html>"}, {"text/plain;charset=utf-8", "web "}},
       0, "One web two three", DROPEFFECT_MOVE},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const POINT p = At(b, 0, 4);
    Headless->PostForeignDrag(s, p.x, p.y, c.Items, DROPEFFECT_COPY | DROPEFFECT_MOVE, c.Mods);
    Run();
    EXPECT_EQ(Headless->LastDragStatus, c.Effect);
    EXPECT_EQ(GetStatusBar()->MessageText, c.Effect == DROPEFFECT_COPY ? DragStatusCopy : DragStatusMove);
    const std::int32_t history = b->HistoryIndex;
    Headless->PostForeignDrop(s, p.x, p.y, c.Mods);
    Run();
    EXPECT_TRUE(Headless->LastDropAccepted);
    EXPECT_EQ(Headless->LastDropEffect, c.Effect);
    EXPECT_EQ(Text(b), c.Expected);
    // Each drop is one undo step.
    CommandManager().PushTargetDoc(b);
    CommandManager().Execute(CmdUndo);
    CommandManager().PopTargetDoc();
    EXPECT_EQ(b->HistoryIndex, history);
    EXPECT_EQ(Text(b), "One two three");
  }
}

TEST_F(DocDragDropTest, ADropThatInsertsNothingTellsTheSourceToKeepItsData) {
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto s = Surface();
  const POINT p = At(b, 0, 4);
  const std::int32_t history = b->HistoryIndex;
  Headless->PostForeignDrag(s, p.x, p.y, {{"text/rtf", "{\\rtf1\\ansi }"}}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Run();
  EXPECT_EQ(Headless->LastDragStatus, DROPEFFECT_MOVE);
  Headless->PostForeignDrop(s, p.x, p.y);
  Run();
  EXPECT_EQ(b->HistoryIndex, history);
  EXPECT_EQ(Headless->LastDropEffect, DROPEFFECT_NONE) << "a move would delete what never arrived";
  EXPECT_EQ(Text(b), "One two three");
}

TEST_F(DocDragDropTest, DroppedFilesAreInsertedOrLinkedAndNeverMoved) {
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto dir = testsupport::TempDir("docdragdrop-files");
  const auto note = dir / "note.txt";
  std::ofstream(note, std::ios::binary) << "inserted";
  const std::vector<TClipboardItem> uris{{"text/uri-list", "file://" + note.string() + "\r\n"}};
  const auto s = Surface();
  POINT p = At(b, 0, 4);
  Headless->PostForeignDrag(s, p.x, p.y, uris, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Headless->PostForeignDrop(s, p.x, p.y);
  Run();
  EXPECT_TRUE(Headless->LastDropAccepted);
  EXPECT_EQ(Headless->LastDropEffect, DROPEFFECT_COPY) << "a move would tell the file manager to delete the file";
  EXPECT_NE(Text(b).find("inserted"), std::string::npos) << Text(b);
  EXPECT_TRUE(std::filesystem::exists(note));

  // With Ctrl two files become two links parted by a space, undone together.
  const auto other = dir / "other.txt";
  std::ofstream(other, std::ios::binary) << "x";
  const std::vector<TClipboardItem> two{
      {"text/uri-list", "file://" + note.string() + "\r\nfile://" + other.string() + "\r\n"}};
  CommandManager().PushTargetDoc(b);
  CommandManager().Execute(CmdUndo);
  CommandManager().PopTargetDoc();
  ASSERT_EQ(Text(b), "One two three");
  const std::int32_t history = b->HistoryIndex;
  p = At(b, 0, 4);
  Headless->PostForeignDrag(s, p.x, p.y, two, DROPEFFECT_COPY | DROPEFFECT_MOVE, MOD_CONTROL_DOWN);
  Headless->PostForeignDrop(s, p.x, p.y, MOD_CONTROL_DOWN);
  Run();
  EXPECT_EQ(Headless->LastDropEffect, DROPEFFECT_COPY);
  EXPECT_EQ(Text(b), "One " + note.string() + " " + other.string() + "two three");
  b->UpdateFieldIndex();
  std::vector<std::u16string> links;
  for (std::int32_t i = 0; i < b->Fields->Count; ++i) links.push_back(b->Fields->Get<TField>(i)->Instruction);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_NE(links[0].find(u"note.txt"), std::u16string::npos);
  EXPECT_NE(links[1].find(u"other.txt"), std::u16string::npos);
  CommandManager().PushTargetDoc(b);
  CommandManager().Execute(CmdUndo);
  CommandManager().PopTargetDoc();
  EXPECT_EQ(b->HistoryIndex, history);
  EXPECT_EQ(Text(b), "One two three");
}

TEST_F(DocDragDropTest, ALinkDraggedFromABrowserBecomesAHyperlinkToItsAddress) {
  // One browser offers its address and title in UTF-16, another a URI list;
  // an address no click should open is not linked.
  const std::u16string moz = u"https://example.com/a?b=1\nExample page";
  const std::string mozBytes(reinterpret_cast<const char*>(moz.data()), moz.size() * 2);
  struct TCase {
    const char* Name;
    std::vector<TClipboardItem> Items;
    std::string Url;  // "" when nothing is inserted
  };
  const TCase cases[] = {
      {"moz-url", {{"text/x-moz-url", mozBytes}, {"text/uri-list", "https://example.com/a?b=1\r\n"}},
       "https://example.com/a?b=1"},
      {"uri-list", {{"text/uri-list", "# dragged\r\nhttps://example.org/page\r\n"}}, "https://example.org/page"},
      {"script", {{"text/uri-list", "javascript:alert(1)\r\n"}}, ""},
  };
  for (const TCase& c : cases) {
    TDoc* b = Open(std::string("link-") + c.Name, {"One two three"}, 440);
    const auto s = Surface();
    const POINT p = At(b, 0, 4);
    Headless->PostForeignDrag(s, p.x, p.y, c.Items, DROPEFFECT_COPY | DROPEFFECT_LINK);
    Headless->PostForeignDrop(s, p.x, p.y);
    Run();
    b->UpdateFieldIndex();
    if (c.Url.empty()) {
      EXPECT_EQ(Text(b), "One two three") << c.Name;
      EXPECT_EQ(b->Fields->Count, 0) << c.Name;
      continue;
    }
    EXPECT_EQ(Text(b), "One " + c.Url + "two three") << c.Name;
    ASSERT_EQ(b->Fields->Count, 1) << c.Name;
    const TField* link = b->Fields->Get<TField>(0);
    EXPECT_EQ(link->FieldType, ftHyperlink) << c.Name;
    std::u16string target, bookmark, tip;
    ParseHyperlinkInstruction(link->Instruction, target, bookmark, tip);
    EXPECT_EQ(target, std::u16string(c.Url.begin(), c.Url.end())) << c.Name;
    CommandManager().PushTargetDoc(b);
    CommandManager().Execute(CmdUndo);
    CommandManager().PopTargetDoc();
    EXPECT_EQ(Text(b), "One two three") << c.Name << ": one undo step";
  }
}

TEST_F(DocDragDropTest, FilesCopiedInAFileManagerPasteAsDroppedFilesDo) {
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto dir = testsupport::TempDir("docdragdrop-pastefiles");
  const auto note = dir / "note.txt";
  std::ofstream(note, std::ios::binary) << "pasted";
  Headless->ForeignClipboard({{"text/uri-list", "file://" + note.string() + "\r\n"}});
  Run();
  MoveCaretTo(*b, 0, 4, PlaceCaretCollapse, 0);
  CommandManager().PushTargetDoc(b);
  CommandManager().SetFlags(0x01, true);  // the clipboard changed: read it again
  EXPECT_TRUE(CommandManager().IsEnabled(cmdPaste));
  CommandManager().Execute(cmdPaste);
  CommandManager().PopTargetDoc();
  Run();
  EXPECT_NE(Text(b).find("pasted"), std::string::npos) << Text(b);
  EXPECT_EQ(Text(b).rfind("One ", 0), 0u) << Text(b);
  EXPECT_TRUE(std::filesystem::exists(note));
}

// A file list pasted with a bitmap beside it: picture files give way to the
// bitmap (pasted when the files gave nothing); other files still go in.
TEST_F(DocDragDropTest, PictureFilesPastedWithABitmapGiveWayToTheBitmap) {
  const auto dir = testsupport::TempDir("docdragdrop-files-bitmap");
  auto bytes = [](const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
  };
  // The file holds a 1 x 1 picture, the clipboard's bitmap is 2 x 2.
  const std::string dot = bytes(
      "89504e470d0a1a0a0000000d4948445200000001000000010804000000b51c0c020000000b49444154" "78da63646000000006000230"
      "81d02f0000000049454e44ae426082");
  const std::string square = bytes(
      "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a730000000f49444154789c636038c10042100a0015ee"
      "0321a8b217dc0000000049454e44ae426082");
  const auto picture = dir / "dot.png";
  std::ofstream(picture, std::ios::binary) << dot;
  const auto note = dir / "note.txt";
  std::ofstream(note, std::ios::binary) << "noted";
  struct TCase {
    const char* Name;
    std::filesystem::path File;
    std::int32_t PictureWidth;  // of the one picture pasted; 0 for none
    const char* Text;           // found in the paragraph
  };
  const TCase cases[] = {{"picture", picture, 30, ""}, {"text", note, 0, "noted"}};
  for (const TCase& c : cases) {
    TDoc* b = Open(std::string("bitmap-") + c.Name, {"One two"}, 440);
    Headless->ForeignClipboard({{"text/uri-list", "file://" + c.File.string() + "\r\n"}, {"image/png", square}});
    Run();
    MoveCaretTo(*b, 0, 4, PlaceCaretCollapse, 0);
    CommandManager().PushTargetDoc(b);
    CommandManager().SetFlags(0x01, true);
    CommandManager().Execute(cmdPaste);
    CommandManager().PopTargetDoc();
    Run();
    if (c.PictureWidth == 0) {
      EXPECT_EQ(b->Objects->Count, 0) << c.Name;
    } else {
      ASSERT_EQ(b->Objects->Count, 1) << c.Name;
      EXPECT_EQ(b->Objects->Get<TDocObject>(0)->Params->Width, c.PictureWidth) << c.Name;
    }
    EXPECT_NE(Text(b).find(c.Text), std::string::npos) << c.Name << ": " << Text(b);
    EXPECT_EQ(GetDocDispatcher()->StateFlags & dsNoDroppedPictures, 0) << c.Name;
  }
}

TEST_F(DocDragDropTest, ADragThatPassesLeavesTheCaretWhereItWas) {
  TDoc* b = Open("b", {"One two three"}, 440);
  MoveCaretTo(*b, 0, 2, 0, 0);
  const auto s = Surface();
  const POINT p = At(b, 0, 8);
  Headless->PostForeignDrag(s, p.x, p.y, {{"text/plain;charset=utf-8", "plain "}}, DROPEFFECT_COPY);
  Run();
  EXPECT_EQ(b->Caret.Offset, 8) << "the drop caret follows the pointer";
  Headless->PostForeignDragLeave(s);
  Run();
  EXPECT_EQ(b->Caret.Offset, 2);
  EXPECT_EQ(b->Form->State & (dwsDragPending | dwsOleDragOver), 0u);
}

TEST_F(DocDragDropTest, AClipDraggedFromTheLibraryInsertsThatClip) {
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto dir = testsupport::TempDir("docdragdrop-clips");
  const auto dragged = dir / "Dragged.rtf", other = dir / "Other.rtf";
  std::ofstream(dragged, std::ios::binary) << "{\\rtf1\\ansi clipped \\par}";
  std::ofstream(other, std::ios::binary) << "{\\rtf1\\ansi wrong \\par}";
  // By the time of the drop another clip is selected on the page.
  Options.ClipLib.RecentClip = other.string();
  const auto s = Surface();
  const POINT p = At(b, 0, 4);
  Headless->PostMouse(s, 5, 690, TPointerButton::Left, true);
  Run();
  Headless->PostMouse(s, p.x, p.y);
  Headless->PostMouse(s, p.x, p.y, TPointerButton::Left, false);
  EXPECT_EQ(DragClip(dragged.string()), DROPEFFECT_COPY);
  Run();
  EXPECT_NE(Text(b).find("clipped"), std::string::npos) << Text(b);
  EXPECT_EQ(Text(b).find("wrong"), std::string::npos);
  EXPECT_EQ(Options.ClipLib.RecentClip, other.string());
}

TEST_F(DocDragDropTest, AWindowClosedUnderADragTakesNothing) {
  Open("a", {"Alpha beta gamma"}, 0);
  TDoc* b = Open("b", {"One two three"}, 440);
  const auto s = Surface();
  const POINT p = At(b, 0, 4);
  Headless->PostForeignDrag(s, p.x, p.y, {{"text/plain;charset=utf-8", "plain "}}, DROPEFFECT_COPY);
  Run();
  ASSERT_EQ(Headless->LastDragStatus, DROPEFFECT_COPY);
  GetDocDispatcher()->CloseDocument(b, true);
  Run();
  Headless->PostForeignDrop(s, p.x, p.y);
  Run();
  EXPECT_FALSE(Headless->LastDropAccepted);
}

TEST_F(DocDragDropTest, NothingDropsWithDragAndDropSwitchedOff) {
  TDoc* b = Open("b", {"One two three"}, 440);
  Options.Edit.Flags &= ~0x1;
  const auto s = Surface();
  const POINT p = At(b, 0, 4);
  Headless->PostForeignDrag(s, p.x, p.y, {{"text/plain;charset=utf-8", "plain "}}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Run();
  EXPECT_EQ(Headless->LastDragStatus, DROPEFFECT_NONE);
  Headless->PostForeignDrop(s, p.x, p.y);
  Run();
  EXPECT_FALSE(Headless->LastDropAccepted);
  EXPECT_EQ(Text(b), "One two three");
}

// The other program plays its part from a timer while the drag waits for it.
std::optional<std::string> readOut;
void otherProgramCopies(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  THeadlessBackend* b = HeadlessBackend();
  readOut = b->ReadDragOut("text/plain;charset=utf-8");
  b->PostDragOutStatus(DROPEFFECT_COPY);
  b->PostDragOutEnd(DROPEFFECT_COPY);
}

TEST_F(DocDragDropTest, ADragOutOffersRichTextThenText) {
  TDoc* a = Open("a", {"Alpha beta gamma"}, 0);
  Headless->AcceptDragOut = true;
  const POINT from = At(a, 0, 2);
  Select(a, 0, 5);
  const auto s = Surface();
  readOut.reset();
  Headless->PostMouse(s, from.x, from.y, TPointerButton::Left, true);
  Headless->PostMouse(s, from.x + 3, from.y);
  Run();
  Headless->PostMouse(s, 1100, from.y);  // off the program's windows
  SetTimer(nullptr, 0, 10, otherProgramCopies);
  Run();
  const std::vector<std::string>& offered = Headless->DragOutTargets;
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front(), "text/rtf");
  EXPECT_NE(std::find(offered.begin(), offered.end(), "text/plain;charset=utf-8"), offered.end());
  ASSERT_TRUE(readOut.has_value());
  EXPECT_EQ(readOut->substr(0, 5), "Alpha");
  EXPECT_EQ(Text(a), "Alpha beta gamma") << "a copy leaves the source";
}

TEST_F(DocDragDropTest, ADraggedPictureOffersRichTextAndABitmapButNoText) {
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000004000000040802000000269309290000001049444154789c63f8cfc000470cc47100ae930f"
      "f1d05f239e0000000049454e44ae426082";
  TDoc* a = Open("pic", {"{\\pict\\pngblip\\picw4\\pich4\\picwgoal600\\pichgoal600 " + png + "} after"}, 0);
  Headless->AcceptDragOut = true;
  const POINT from = At(a, 0, 0);
  Select(a, 0, 1);
  ASSERT_TRUE(IsObjectSelected(*a));
  const auto s = Surface();
  readOut.reset();
  // Pressed in the picture's middle, away from its resize handles.
  Headless->PostMouse(s, from.x + 20, from.y - 15, TPointerButton::Left, true);
  Headless->PostMouse(s, from.x + 23, from.y - 15);
  Run();
  Headless->PostMouse(s, 1100, from.y);
  SetTimer(nullptr, 0, 10, otherProgramCopies);
  Run();
  EXPECT_EQ(Headless->DragOutTargets, (std::vector<std::string>{"text/rtf", "image/png"}));
}

}  // namespace
