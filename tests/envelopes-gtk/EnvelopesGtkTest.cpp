// The Envelopes dialog and the CSV import on the GTK back end under Xvfb,
// driven by xdotool: an address typed into the dialog and printed through the
// reduced print dialog to a PDF file, and a field of the CSV layout dragged
// to another line. Screenshots are kept for looking at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/ListOperations.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/nls/CodePages.h"
#include "platform/window/WindowExtras.h"
#include "printing/EditAddrBook.h"
#include "printing/EnvelopeForm.h"
#include "printing/Envelopes.h"
#include "printing/ImportCSV.h"
#include "printing/ManageAddrBooks.h"
#include "printing/PrintDialog.h"
#include "printing/PrintJob.h"
#include "tests/printing/PdfTools.h"
#include "tests/support/InProcessX.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/Form.h"

namespace fs = std::filesystem;

namespace {

using testsupport::PumpUntil;
using testsupport::ShotPath;
using testsupport::Xdotool;

// Two waits come before the picture. The first predicate is always false, so it pumps messages for
// the full 300 ms and lets new work arrive; the second ends as soon as no paint is pending, or
// after 2 s. A failed save is only an EXPECT, so the test goes on without the picture.
void shot(TForm* Form, const char* Name) {
  const std::string path = ShotPath(Name);
  PumpUntil([] { return false; }, 300);
  PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }, 2000);
  EXPECT_TRUE(PumpUntil([&] { return SaveSurfaceScreenshot(SurfaceOfWindow(Form->Handle), path); }));
  std::printf("screenshot: %s\n", path.c_str());
}

// Gives the two coordinate arguments of xdotool's mousemove: POINT{12, 34} becomes "12 34".
std::string at(POINT P) { return std::to_string(P.x) + " " + std::to_string(P.y); }

class EnvelopesGtk : public ::testing::Test {
 protected:
  fs::path Dir = testsupport::TempDir("envelopes-gtk");
  testsupport::TRecordingHost Host{mrNo};
  TMessageBoxHost* Saved = nullptr;
  void SetUp() override {
    // The socket path lies in the test's own directory, where nothing creates it, so the printers
    // of the machine's CUPS server stay out of the test.
    setenv("CUPS_SERVER", (Dir / "no-cupsd.sock").c_str(), 1);
    RegisterGtkBackend();
    ASSERT_STREQ(CurrentBackend().Name(), "gtk");
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterListWorkers();
    Saved = SetMessageBoxHost(&Host);
    Options.Internal.Envelopes = TEnvelopeOptions{};
    // Only the path is set here; a test that needs books creates the folder itself.
    Options.Internal.Envelopes.AddressBooksFolder = (Dir / "Address Books").string() + "/";
  }
  void TearDown() override {
    // The hooks go first: the test's lambda captures its locals by reference, and those are gone
    // by now. The loop below ends only because Free takes a form off App->Forms, and the forms
    // must go before the controls module is closed.
    EnvelopeHooks() = TEnvelopeHooks{};
    PrintHooks() = TPrintHooks{};
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetMessageBoxHost(Saved);
    DoneControlsModule();
    PumpPendingMessages();
    unsetenv("CUPS_SERVER");
  }
};

}  // namespace

TEST_F(EnvelopesGtk, AnAddressTypedIntoTheDialogIsPrinted) {
  const fs::path out = Dir / "envelope.pdf";
  // The reduced print dialog is shown, photographed and confirmed; the
  // built-in PDF printer writes the chosen file.
  bool dialogShown = false;
  // Runs inside the click on "Print". It calls the real dialog through the free function of the
  // same name, then overwrites the printer and file in the job, so whatever the dialog chose there
  // does not matter.
  EnvelopeHooks().ShowEnvelopePrintDialog = [&](TPrintJob& Job) {
    // The dialog blocks in ShowEnvelopePrintDialog, so something has to act from within its
    // message loop. This extra form serves only to receive the timer ticks that do so.
    auto* timerWindow = new TForm(nullptr);
    // The init capture copies the old procedure before the assignment replaces it, so messages not
    // handled here can still be passed on to it.
    timerWindow->WindowProc = [&, timerWindow, old = timerWindow->WindowProc](TMessage& M) {
      auto* dialog = dynamic_cast<TStdDlgForm*>(App->ActiveForm);
      if (M.Msg == WM_TIMER && dialog && dialog != App->ActiveForm->Owner && dialog->GetText() == "Print Envelopes") {
        // The timer stops before the screenshot, because shot pumps messages and another tick
        // would enter this branch again.
        KillTimer(timerWindow->Handle, 1);
        dialogShown = true;
        shot(dialog, "quillora-print-envelopes.png");
        // Ends the dialog, so the call waiting below returns and the job can be completed.
        dialog->Buttons->ButtonsByKind[dbOK]->Click();
        return;
      }
      old(M);
    };
    SetTimer(timerWindow->GetHandle(), 1, 50, nullptr);
    const bool ok = ShowEnvelopePrintDialog(Job);
    timerWindow->Free();
    Job.PrinterName = BuiltInPdfPrinter;
    Job.OutputFile = out.string();
    return ok;
  };
  auto* form = CreateForm<TEnvelopeForm>(nullptr);
  form->Setup(nullptr);
  App->MainForm = form;
  form->Show();
  // xdotool sends its input through the X server to whatever window has the focus, so typing may
  // start only once the form is active and painted.
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name '^Envelopes$' windowfocus --sync");
  // The address typed into the delivery memo, the return address omitted.
  const RECT memo = form->DelivAddrMemo->GetClientRect();
  // A real click in the middle of the memo gives it the keyboard focus; the client point is
  // converted because xdotool moves in screen coordinates.
  Xdotool("mousemove --sync " + at(form->DelivAddrMemo->ClientToScreenPoint(POINT{memo.right / 2, memo.bottom / 2})) +
          " click 1");
  Xdotool("type --delay 20 'Jane Doe'");
  Xdotool("key Return");
  Xdotool("type --delay 20 '12 Main Street'");
  // Set in code rather than by mouse, followed by a direct call of the handler. With Omit on, the
  // check before printing accepts an empty return address.
  form->OmitChkBx->WriteChecked(true);
  form->OmitChkBx->OnClick(form->OmitChkBx);
  shot(form, "quillora-envelopes-dialog.png");
  EXPECT_EQ(WideToUtf8(form->DelivAddrMemo->GetTextW()).find("Jane Doe"), 0u);
  // "Print".
  const POINT print = form->PrintBtn->ClientToScreenPoint(POINT{10, 10});
  Xdotool("mousemove --sync " + at(print) + " click 1");
  // The click is handled while this pumps, so the wait covers the dialog, its screenshot and the
  // print job, hence the long limit of 20 s.
  EXPECT_TRUE(PumpUntil([&] { return fs::exists(out); }, 20000));
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(printtest::mediaBoxes(out).size(), 1u);
  const std::string text = printtest::text(out);
  EXPECT_NE(text.find("Jane Doe"), std::string::npos);
  EXPECT_NE(text.find("12 Main Street"), std::string::npos);
  // The address is in no book: the offer to store it (answered No).
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_NE(Host.Shown.back().find("This address is absent from your Quillora Address Book(s)."), std::string::npos);
  // Cleared before TearDown frees the form, so that App does not keep a pointer to it.
  App->MainForm = nullptr;
}

TEST_F(EnvelopesGtk, AFieldIsDraggedToAnotherLine) {
  const fs::path csv = Dir / "people.csv";
  std::ofstream(csv, std::ios::binary)
      << "Name;Home Street;Home City;Home Postal Code;Home State;Home Country/Region\r\n"
         "Jane Roe;1 High St;Shelbyville;54321;IL;USA\r\n";
  auto* form = CreateForm<TImportCSVForm>(nullptr);
  ASSERT_TRUE(form->Prepare(csv.string()));
  App->MainForm = form;
  form->Show();
  form->Build();
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == form->Handle && !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  Xdotool("search --name '^Import Addresses from CSV File$' windowfocus --sync");
  // Each digit is the address line of the field at the same position: Name on 0, Street and City
  // on 1, Postal Code and State on 2, Country on 3.
  ASSERT_EQ(form->Layout.Template, "011223");
  // "Home City" (the second box of line 1) dragged below all other lines.
  const RECT city = form->Boxes[2];
  TPaintBox* area = form->TemplatePaintBx;
  const POINT from = area->ClientToScreenPoint(POINT{(city.left + city.right) / 2, (city.top + city.bottom) / 2});
  // Aims at the middle of row 5, one row below the first free one. With a LineHeight of 20, y is 5
  // * 24 + 10 + 10 = 140.
  const POINT to = area->ClientToScreenPoint(POINT{20, 5 * (form->LineHeight + 4) + 10 + form->LineHeight / 2});
  Xdotool("mousemove --sync " + at(from) + " mousedown 1");
  // A short move with the button down comes first, so the drag begins near the box and does not
  // consist of a single jump.
  Xdotool("mousemove --sync " + std::to_string(from.x + 8) + " " + std::to_string(from.y + 8));
  Xdotool("mousemove --sync " + at(to));
  // The form sees the mouse moves only while messages are pumped, so this has to come before the
  // picture of the drag.
  PumpUntil([] { return false; }, 300);
  shot(form, "quillora-csv-dragging.png");
  Xdotool("mouseup 1");
  EXPECT_TRUE(PumpUntil([&] { return form->Layout.Template == "012235"; }, 5000)) << form->Layout.Template;
  EXPECT_EQ(WideToUtf8(form->Layout.Selection.back()), "Home City");
  EXPECT_EQ(WideToUtf8(form->SampleMemo->GetTextW()), "Jane Roe\r\n1 High St\r\n54321 IL\r\nUSA\r\n \r\nShelbyville\r\n");
  shot(form, "quillora-csv-import.png");
  App->MainForm = nullptr;
}

TEST_F(EnvelopesGtk, TheAddressBookDialogs) {
  const fs::path books = Dir / "Address Books";
  fs::create_directories(books);
  std::ofstream(books / "Friends.txt", std::ios::binary)
      << "Ann\r\n1 Elm St\r\nSpringfield\r\n\r\nBob\r\n2 Oak St\r\nShelbyville\r\n";
  std::ofstream(books / "Work.txt", std::ios::binary) << "Office\r\n9 Main St\r\n";
  // The manager.
  auto* manager = CreateForm<TManageAddrBookFrm>(nullptr);
  App->MainForm = manager;
  manager->Show();
  ASSERT_TRUE(PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
  // One book for each file in the folder.
  EXPECT_EQ(manager->Books.size(), 2u);
  shot(manager, "quillora-address-books.png");
  // The book editor on "Friends", and the chooser of several addresses.
  for (const bool choosing : {false, true}) {
    auto* editor = CreateForm<TEditAddrBookFrm>(nullptr);
    // The chooser gets no file name. Two entries still mean that "Friends" was loaded, as "Work"
    // holds only one.
    editor->Setup(choosing ? std::string() : (books / "Friends.txt").string(), true, choosing, std::string());
    editor->Show();
    ASSERT_TRUE(PumpUntil([&] { return !(GetQueueStatus(QS_PAINT) & QS_PAINT); }));
    EXPECT_EQ(editor->Entries.size(), 2u);
    shot(editor, choosing ? "quillora-choose-addresses.png" : "quillora-edit-address-book.png");
    // Freed in each round, so that the second picture is not taken with the first editor still
    // open.
    editor->Free();
  }
  App->MainForm = nullptr;
}
