// The address book dialogs, the CSV import and the Envelopes dialog on the
// headless back end: the manager's folder rule, trash and refresh, the
// chooser's first choice and double click, an import's message, and the
// compact dialog for envelopes already in a document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/ListOperations.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WindowExtras.h"
#include "printing/EditAddr.h"
#include "printing/EditAddrBook.h"
#include "printing/EnvelopeForm.h"
#include "printing/ImportCSV.h"
#include "printing/ManageAddrBooks.h"
#include "files/DocDump.h"
#include "tests/envelopes/ModalDriver.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace fs = std::filesystem;

namespace {

template <class T>
T& part(TForm& Form, const char* Name) {
  auto* c = dynamic_cast<T*>(Form.FindComponent(Name));
  if (!c) throw std::runtime_error(Name);
  return *c;
}

// Copies the strings out of the list box, so the result can still be compared after the dialog
// that owned the box has closed.
std::vector<std::string> items(TListBox& Box) {
  std::vector<std::string> v;
  for (std::int32_t i = 0; i < Box.Items->GetCount(); ++i) v.push_back(Box.Items->Get(i));
  return v;
}

// Goes through the button's own Click, so the form's normal OK handling runs. The reference cast
// throws std::bad_cast when the form is not a TStdDlgForm.
void clickOk(TForm& Form) {
  auto& dialog = dynamic_cast<TStdDlgForm&>(Form);
  dialog.Buttons->ButtonsByKind[dbOK]->Click();
}

// Binary mode keeps "\r\n" and accented bytes exactly as given. An existing file is replaced, the
// folder must already exist, and the temporary stream closes at the end of the statement, so the
// text is on disk on return.
void write(const fs::path& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

class EnvelopeFormsTest : public ::testing::Test {
 protected:
  // Members are initialised in the order declared, so Dir has to stay above Books, which is built
  // from it.
  fs::path Dir = testsupport::TempDir("envelope-forms");
  fs::path Books = Dir / "Address Books";
  // Answers message boxes with Yes unless a test changes Answer, and keeps the text of what was
  // shown in Shown.
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* SavedHost = nullptr;
  TEnvelopeOptions Saved;
  // Empty means the variable was not set before the test; TearDown then unsets it rather than
  // leaving it set to an empty value.
  std::string SavedData;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
    // The call hands back the host installed before. TearDown must put it back, because Host dies
    // with the fixture while the global pointer lives on.
    SavedHost = SetMessageBoxHost(&Host);
    Saved = Options.Internal.Envelopes;
    // Starts from default options, so neither the user's settings nor an earlier test's last
    // address, size or fonts can affect a result.
    Options.Internal.Envelopes = TEnvelopeOptions{};
    Options.Internal.Envelopes.AddressBooksFolder = Books.string() + "/";
    if (const char* d = std::getenv("XDG_DATA_HOME")) SavedData = d;
    // Deleted books go to the trash below this folder, so the tests work in their own temporary
    // trash and can look for the file there.
    setenv("XDG_DATA_HOME", (Dir / "data").c_str(), 1);
    fs::create_directories(Books);
  }
  void TearDown() override {
    // The hooks are global and hold lambdas that refer to a test's local variables, so they must
    // not survive into the next test.
    AddressBookHooks() = TAddressBookHooks{};
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.Internal.Envelopes = Saved;
    SetMessageBoxHost(SavedHost);
    if (SavedData.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", SavedData.c_str(), 1);
    // Comes last: the forms still open were freed above, while the controls module was running.
    DoneControlsModule();
  }
};

}  // namespace

TEST_F(EnvelopeFormsTest, EveryFormLoads) {
  for (const auto& make : std::vector<std::function<TForm*()>>{
           [] { return CreateForm<TEnvelopeForm>(nullptr); }, [] { return CreateForm<TEditAddrBookFrm>(nullptr); },
           [] { return CreateForm<TManageAddrBookFrm>(nullptr); }, [] { return CreateForm<TImportCSVForm>(nullptr); }}) {
    // Stays null when the creation throws, so the failure is recorded and the loop goes on to the
    // next form.
    TForm* form = nullptr;
    EXPECT_NO_THROW(form = make());
    if (form) form->Free();
  }
}

TEST_F(EnvelopeFormsTest, TheManagerKeepsBooksInTheirFolder) {
  write(Books / "Home.txt", "Home\r\nA\r\n");
  std::vector<std::string> proposals;
  int asked = 0;
  // Stands in for the file dialog; returning true means a name was chosen. Only the answer to the
  // first call lies outside the folder, so a second call shows that the manager refused the first
  // name and asked again.
  AddressBookHooks().ChooseNewBook = [&](const std::string& Folder, const std::string& Proposed, std::string& File) {
    proposals.push_back(Proposed);
    ++asked;
    // First a file elsewhere, then one in the folder (without its extension).
    File = asked == 1 ? (Dir / "Elsewhere.txt").string() : Folder + "/Friends";
    return true;
  };
  std::vector<std::string> listed, afterDelete, afterActivation;
  // The driver has to exist before RunAddressBookManager, which does not return until its modal
  // loop ends. The step runs from a timer inside that loop.
  TModalDriver<> driver([&](TForm& F) {
    auto& m = dynamic_cast<TManageAddrBookFrm&>(F);
    // This one click leads to both calls of the hook: the refused name, its message, and then the
    // accepted one.
    m.NewClick();
    listed = items(*m.BooksLstBx);
    // "Friends" is selected; deleting it sends it to the trash.
    m.DeleteClick();
    afterDelete = items(*m.BooksLstBx);
    // A book made outside the program appears when the program is activated again.
    write(Books / "Work.txt", "Work\r\nB\r\n");
    // A WPARAM of 1 says the program is being activated, which is when the manager reads its
    // folder again.
    SendMessageA(App->Handle, WM_ACTIVATEAPP, 1, 0);
    afterActivation = items(*m.BooksLstBx);
    // A non-zero result ends the modal loop; without it the manager would never return to the
    // test.
    F.ModalResult = 2;
  });
  RunAddressBookManager();
  EXPECT_EQ(asked, 2);
  // The folder holds only "Home.txt", so the numbering of proposed names starts at 1.
  EXPECT_EQ(proposals.front(), "My Address Book 1.txt");
  ASSERT_GE(Host.Shown.size(), 1u);
  // The message names the folder without the trailing "/" that the option carries, and breaks its
  // line with "\r" alone.
  EXPECT_EQ(Host.Shown[0], "All Address Books should be saved to their assigned folder:\r\"" + Books.string() + "\"");
  EXPECT_FALSE(fs::exists(Dir / "Elsewhere.txt"));
  // The list shows names without their extension, in alphabetical order: the new "Friends" stands
  // before the older "Home".
  EXPECT_EQ(listed, (std::vector<std::string>{"Friends", "Home"}));
  EXPECT_EQ(afterDelete, (std::vector<std::string>{"Home"}));
  // The hook gave "Friends" without an extension, so this path also shows that the manager added
  // ".txt" when it made the book.
  EXPECT_TRUE(fs::exists(Dir / "data/Trash/files/Friends.txt"));
  EXPECT_EQ(afterActivation, (std::vector<std::string>{"Home", "Work"}));
}

TEST_F(EnvelopeFormsTest, TheChooserStartsAtTheLastAddressAndADoubleClickChooses) {
  // In a book, the first line of an entry is its title, the lines after it are the address, and an
  // empty line ends the entry.
  write(Books / "Friends.txt", "Ann\r\n1 Elm St\r\n\r\nBob\r\n2 Oak St\r\n\r\nCyd\r\n3 Ash St\r\n");
  // The last address is found again by its title. "Bob" is the second entry, so a chooser that
  // simply took the first would show "Ann".
  Options.Internal.Envelopes.LastAddr = "Bob";
  std::string first, shown;
  bool selectsAll = false;
  TModalDriver<> driver([&](TForm& F) {
    auto& c = dynamic_cast<TEditAddrBookFrm&>(F);
    first = c.AddrLstBx->Items->Get(c.AddrLstBx->ReadItemIndex());
    shown = WideToUtf8(c.SelAddrMemo->GetTextW());
    selectsAll = c.AddrLstBx->CtrlASelectsAll;
    c.AddrLstBx->WriteItemIndex(2);
    // Calls the handler directly, as a double click on "Cyd" would. It also closes the dialog, so
    // the step sets no ModalResult.
    c.AddrLstBx->OnDblClick(c.AddrLstBx);
  });
  TEnvAddressList chosen;
  ASSERT_TRUE(ShowEditAddressBookDialog(std::string(), chosen, false));
  EXPECT_EQ(first, "Bob");
  EXPECT_EQ(shown, "2 Oak St");
  EXPECT_FALSE(selectsAll);  // one address at a time
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Name, u"Cyd");
  // Choosing an address also makes it the starting point for the next time the chooser opens.
  EXPECT_EQ(Options.Internal.Envelopes.LastAddr, "Cyd");
}

TEST_F(EnvelopeFormsTest, ChoosingSeveralAddressesKeepsTheirOrder) {
  write(Books / "Friends.txt", "Ann\r\n1 Elm St\r\n\r\nBob\r\n2 Oak St\r\n\r\nCyd\r\n3 Ash St\r\n");
  TModalDriver<> driver([&](TForm& F) {
    auto& c = dynamic_cast<TEditAddrBookFrm&>(F);
    EXPECT_TRUE(c.AddrLstBx->CtrlASelectsAll);
    // Selects the entries 0 and 2 and leaves out 1, so the result must skip "Bob" and keep "Ann"
    // before "Cyd".
    for (std::int32_t i = 0; i < 3; ++i) c.AddrLstBx->SetSelected(i, i != 1);
    clickOk(F);
  });
  std::vector<std::u16string> addresses;
  // Fills the command runners; the call through CommandRunners below depends on it.
  InstallAddressBooks();
  ASSERT_TRUE(CommandRunners().ShowEditAddressBookDialog(addresses));
  // The runner passes on only the address texts; the titles stay behind.
  EXPECT_EQ(addresses, (std::vector<std::u16string>{u"1 Elm St", u"3 Ash St"}));
}

TEST_F(EnvelopeFormsTest, AnImportSaysHowManyAddressesCameIn) {
  const fs::path csv = Dir / "people.csv";
  // The quoted name holds a comma, so the first record has six fields only if the quotes are
  // respected.
  write(csv, "Name,Home Street,Home City,Home Postal Code,Home State,Home Country/Region\r\n"
             "\"Smith, John\",12 Main St,Springfield,12345,IL,USA\r\n"
             "Jane Roe,1 High St,Shelbyville,54321,IL,USA\r\n");
  write(Books / "Home.txt", "");
  AddressBookHooks().ChooseCsvFile = [&](std::string& File) {
    File = csv.string();
    return true;
  };
  std::vector<std::string> names;
  std::string sample;
  // The editor is used without a modal loop of its own. Only the import dialog runs modally, which
  // is why the driver below waits for that class.
  auto* editor = CreateForm<TEditAddrBookFrm>(nullptr);
  editor->Setup((Books / "Home.txt").string(), true, false, std::string());
  {
    TModalDriver<TImportCSVForm> import([&](TForm& I) {
      sample = WideToUtf8(dynamic_cast<TImportCSVForm&>(I).SampleMemo->GetTextW());
      clickOk(I);
    });
    editor->ImportFromCsv();
  }
  names = items(*editor->AddrLstBx);
  editor->DlgButtonClick(nullptr);  // OK: the book is written
  editor->Free();
  // The sample shows the first record laid out by the template: fields on the same line are joined
  // with a space, so street and city give "12 Main St Springfield".
  EXPECT_EQ(sample, "Smith, John\r\n12 Main St Springfield\r\n12345 IL\r\nUSA\r\n");
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(), "Imported 2 address(es).");
  EXPECT_EQ(names, (std::vector<std::string>{"Jane Roe", "Smith, John"}));
  // One digit for each column gives the address line it goes to: name on 0, street and city on 1,
  // postal code and state on 2, country on 3.
  EXPECT_EQ(Options.Internal.Envelopes.CSVTemplate, "011223");
  TEnvAddressList back;
  // Reads the file back, so the check covers what was written to disk and not just the editor's
  // list.
  ASSERT_TRUE(ReadAddressBook((Books / "Home.txt").string(), back));
  EXPECT_EQ(back.size(), 2u);
}

TEST_F(EnvelopeFormsTest, AHeaderAloneIsNotImported) {
  const fs::path csv = Dir / "empty.csv";
  write(csv, "Name,Street\r\n");
  TEnvAddressList list;
  EXPECT_FALSE(ImportCsvAddresses(csv.string(), list));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Quillora cannot import addresses from \"empty.csv\" because it is not a valid CSV file, or it "
                           "contains no information to import.");
  write(csv, "Name,Street\r\n\"open,x\r\n");
  EXPECT_FALSE(ImportCsvAddresses(csv.string(), list));
  EXPECT_EQ(Host.Shown.back(),
            "Quillora cannot import addresses from \"empty.csv\": the quoted value that starts on line 2 is never closed.");
}

TEST_F(EnvelopeFormsTest, ADocumentEndingInEnvelopesOpensTheCompactDialog) {
  TDoc doc(false);
  doc.EnsureFinalMark = 1;
  TMemory text;
  text.AppendString("Dear reader");
  std::uint16_t flags = 0;
  doc.PerformOperation(okInputText, {&text, &flags});
  TEnvelopeChoice c;
  c.Delivery = u"Jane Doe\r\n12 Main St";
  AddEnvelopes(doc, c, false);
  doc.SetViewMode(vmPrintLayout);
  PaginateIfNeeded(doc);
  // The caret stands in the ordinary text, so the compact mode does not depend on the caret being
  // inside an envelope.
  MoveCaretTo(doc, 0, 0, PlaceCaretCollapse, 0);
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  // Taken before Setup, which narrows the form once it finds the envelopes in the document.
  const std::int32_t fullWidth = form->ReadClientWidth();
  form->Setup(&doc);
  EXPECT_EQ(form->Mode(), TEnvelopeMode::Selected);
  EXPECT_FALSE(form->FindComponentAs<TControl>("OptionsPanel")->ReadVisible());
  EXPECT_FALSE(form->AddBtn->ReadVisible());
  EXPECT_LT(form->ReadClientWidth(), fullWidth);
  // Back to a single addressee: the full layout.
  form->SingleRadBtn->WriteChecked(true);
  form->SingleRadBtn->OnClick(form->SingleRadBtn);
  EXPECT_EQ(form->ReadClientWidth(), fullWidth);
  EXPECT_TRUE(form->FindComponentAs<TControl>("OptionsPanel")->ReadVisible());
  form->Free();
}

TEST_F(EnvelopeFormsTest, TheDialogFollowsTheOptions) {
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  // Without a document there are no existing envelopes to work on, so that choice must be
  // disabled.
  form->Setup(nullptr);
  EXPECT_FALSE(form->SelectedRadBtn->ReadEnabled());
  // "#10 Envelope" sets 9 1/2 x 4 1/8 in.
  for (std::int32_t i = 0; i < form->SizeCmbBx->Items->GetCount(); ++i)
    if (form->SizeCmbBx->Items->Get(i).rfind("#10 Envelope", 0) == 0) form->SizeCmbBx->SetItemIndex(i);
  form->SizeCmbBx->OnChange(form->SizeCmbBx);
  // Sizes are kept in twips, 1440 to the inch: 9.5 x 1440 = 13680 and 4.125 x 1440 = 5940.
  EXPECT_EQ(Options.Internal.Envelopes.Width, 13680);
  EXPECT_EQ(Options.Internal.Envelopes.Height, 5940);
  // The position edits keep their ranges: the delivery address 40-80 % from
  // the top, the return address at most 20 %.
  EXPECT_EQ(form->Edits[3]->ReadMin(), 40);
  EXPECT_EQ(form->Edits[3]->ReadMax(), 80);
  EXPECT_EQ(form->Edits[5]->ReadMax(), 20);
  // A width of no listed size: "custom".
  form->Edits[0]->WriteValue(800);
  // The size box follows the edits: after a change of width it must not go on naming the listed
  // size chosen above.
  form->Edits[0]->OnValueChanged(form->Edits[0]);
  EXPECT_EQ(form->SizeCmbBx->GetText(), "custom");
  // The checks: the delivery address first.
  EXPECT_FALSE(form->Validate());
  EXPECT_EQ(Host.Shown.back(), "Please specify delivery address.");
  form->DelivAddrMemo->SetTextW(u"Jane");
  // Validate stops at the first failure. With the delivery address filled in, the next check is
  // reached, and "Omit" is off in the default options.
  EXPECT_FALSE(form->Validate());
  EXPECT_EQ(Host.Shown.back(), "Please specify return address, or check the \"Omit\" box.");
  form->Free();
}

TEST_F(EnvelopeFormsTest, TheRunnersAreFilled) {
  // This one call fills the address book runners as well as the envelope dialog's.
  InstallEnvelopes();
  EXPECT_TRUE(static_cast<bool>(CommandRunners().ShowEnvelopesDialog));
  EXPECT_TRUE(static_cast<bool>(CommandRunners().EnsureAddressBooks));
  EXPECT_TRUE(static_cast<bool>(CommandRunners().ShowEditAddressBookDialog));
  EXPECT_TRUE(static_cast<bool>(CommandRunners().ShowManageAddressBooks));
  // No book yet: the offer to make one, answered No.
  Host.Answer = mrNo;
  EXPECT_FALSE(CommandRunners().EnsureAddressBooks());
  ASSERT_EQ(Host.Shown.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests how the message
  // begins and leaves the rest free.
  EXPECT_EQ(Host.Shown[0].rfind("No address books are currently available.", 0), 0u);
}

TEST_F(EnvelopeFormsTest, TheFullPreviewShowsOneEnvelope) {
  Options.Internal.Envelopes.Width = 13680;
  Options.Internal.Envelopes.Height = 5940;
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  form->Setup(nullptr);
  form->DelivAddrMemo->SetTextW(u"Jane Doe\r\n12 Main St");
  form->RetAddrMemo->SetTextW(u"Me\r\nHere");
  bool shown = false;
  // The hook receives the finished picture, so the preview needs no modal driver.
  form->PreviewHook = [&](TBitmap&) { shown = true; };
  form->ShowFullPreview();
  EXPECT_TRUE(shown);
  // 9 1/2 x 4 1/8 in at 96 pixels an inch.
  EXPECT_EQ(form->LastPreview.cx, 912);
  EXPECT_EQ(form->LastPreview.cy, 396);
  form->Free();
}

TEST_F(EnvelopeFormsTest, TheFontButtonsKeepTheStylesInTheOptions) {
  // The runner is global and its replacement refers to local variables, so the old one is put back
  // before the test ends.
  auto saved = CommandRunners().FontFormatDialog;
  std::int32_t help = 0, options = -1;
  CommandRunners().FontFormatDialog = [&](TCharFormat& Format, std::int32_t Options, std::int32_t Help) {
    options = Options;
    help = Help;
    Format.Size = 44;  // 22 points
    return true;
  };
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  form->Setup(nullptr);
  form->FindComponentAs<TButton>("DAFontBtn")->Click();
  form->Free();
  CommandRunners().FontFormatDialog = saved;
  EXPECT_EQ(options, 1);
  EXPECT_EQ(help, 9000);
  const std::string& text = Options.Internal.Envelopes.AddrFont;
  // The chosen style is kept in the options as RTF text, and that text must not contain a line
  // feed.
  EXPECT_EQ(text.rfind("{\\rtf", 0), 0u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // The next envelope's address takes the size.
  TDoc doc(true);
  TEnvelopeChoice c;
  c.Delivery = u"Jane";
  // Leaves out the return address, so the new envelope needs only the delivery text.
  Options.Internal.Envelopes.OmitRetAddr = 1;
  AddEnvelopes(doc, c, true);
  // The 44 in the dump is the size set by the replaced font dialog. It has passed through the RTF
  // in AddrFont and back into the document.
  EXPECT_NE(DumpDocument(doc, true).find("{1:44}\"Jane\""), std::string::npos);
}

TEST_F(EnvelopeFormsTest, ANewEnvelopeAddressIsOfferedToABook) {
  write(Books / "Friends.txt", "Ann\r\n1 Elm St\r\n");
  write(Books / "Work.txt", "Office\r\n9 Main St\r\n");
  // An address a book holds (in another case) is not offered.
  OfferToAddAddress(u"1 ELM ST");
  EXPECT_TRUE(Host.Shown.empty());
  // A new one: Yes, and the editor proposes its first line as the title.
  std::string caption, title;
  // The question itself is answered Yes by Host; the driver handles only the editor that opens
  // after it.
  TModalDriver<TEditAddrForm> editor([&](TForm& F) {
    auto& e = dynamic_cast<TEditAddrForm&>(F);
    caption = F.GetText();
    title = WideToUtf8(e.TitleEdt->GetTextW());
    e.BookCmbBx->SetItemIndex(1);  // "Work"
    e.Buttons->ButtonsByKind[dbOK]->Click();
  });
  OfferToAddAddress(u"Jane Doe\r\n12 Main St");
  // Exactly one message in the whole test so far, which again shows that the known address raised
  // none.
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("\r\rJane Doe\r\n12 Main St\r\r"), std::string::npos);
  EXPECT_EQ(caption, "Modify Address");
  EXPECT_EQ(title, "Jane Doe");
  TEnvAddressList work;
  ASSERT_TRUE(ReadAddressBook((Books / "Work.txt").string(), work));
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work[0].Name, u"Jane Doe");
  // The first line serves as the title but also stays part of the address.
  EXPECT_EQ(work[0].Address, u"Jane Doe\r\n12 Main St");
}

TEST_F(EnvelopeFormsTest, TheAddressEditorChecksItsFields) {
  auto* form = CreateForm<TEditAddrForm>(nullptr);
  // With nothing to edit the caption is "New Address"; given a title and an address, the same form
  // is called "Modify Address".
  form->Setup(u"", u"", std::string(), false);
  EXPECT_EQ(form->GetText(), "New Address");
  // Cleared first, so that a value of 0 after the refused clicks proves the form did not close.
  form->ModalResult = 0;
  form->DlgButtonClick(nullptr);
  EXPECT_EQ(Host.Shown.back(), "Please specify address title.");
  form->TitleEdt->SetTextW(u"Home");
  // Line breaks alone count as no address.
  form->AddrMemo->SetTextW(u"\r\n\r\n");
  form->DlgButtonClick(nullptr);
  EXPECT_EQ(Host.Shown.back(), "Please specify address.");
  EXPECT_EQ(form->ModalResult, 0);
  form->AddrMemo->SetTextW(u"Jane\r\n\r\nMain St\r\n");
  form->DlgButtonClick(nullptr);
  EXPECT_EQ(form->ModalResult, mrOk);
  // The empty line inside the address becomes a line with one space, since an empty line in a book
  // would end the entry. The final line break is kept.
  EXPECT_EQ(form->Address, u"Jane\r\n \r\nMain St\r\n");
  form->Free();
}
