// The print dialog and the two-sided printing prompts.
#include "printing/PrintDialog.h"

#include <algorithm>
#include <vector>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "platform/nls/CodePages.h"
#include "platform/printing/Printers.h"
#include "platform/window/CommDlg.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "printing/PrintJob.h"
#include "printing/TwoSideOptions.h"
#include "ui/shell/passes/PassHooks.h"

bool ShowPrintDialog(TDoc&, TPrintJob& Job) {
  Job.PrinterName = GetDefaultPrinterName();
  return DocumentProperties(Job.PrinterName, Job.Settings);
}

void UpdatePrintDialogControls() {}

bool ShowTwoSidePrintStep(const std::string&, std::int32_t Sheets, int Step, const TTwoSideOptions& Options) {
  std::string text;
  if (Step == 0) {
    text = FormatMessage("Please place %d blank paper sheet(s) in the input tray of your printer, then click OK.", Sheets);
  } else {
    const char* facing = (Options.TrayFlags & 1) ? "UP" : "DOWN";
    text = Sheets == 1 ? FormatMessage("When printing of the first side is complete, please move the sheet of paper back "
                                       "into the input tray with the blank side facing %s, then click OK.",
                                       facing)
                       : FormatMessage("When printing of the %d page(s) is complete, please move the stack of printed "
                                       "pages back into the input tray with the blank side facing %s, then click OK.",
                                       Sheets, facing);
  }
  return ShowMessageBox(text, mkInformation, MsgButton(mbOK) | MsgButton(mbCancel)) == mrOk;
}

bool ChoosePrintOutputFile(const std::string& Suggested, std::string& File) {
  static const char16_t filter[] = u"PDF files (*.pdf)\0*.pdf\0All files (*.*)\0*.*\0";
  std::u16string name = Utf8ToWide(Suggested);
  std::vector<WCHAR> buffer(4096, 0);
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), buffer.size() - 1), buffer.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_SHORTW;
  ofn.hwndOwner = App && App->MainForm ? App->MainForm->Handle : nullptr;
  ofn.lpstrFilter = reinterpret_cast<const WCHAR*>(filter);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = reinterpret_cast<const WCHAR*>(u"Print to File");
  ofn.lpstrDefExt = reinterpret_cast<const WCHAR*>(u"pdf");
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&ofn)) return false;
  File = WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())));
  return !File.empty();
}

void InstallPrintDialog() {
  PassHooks().UpdatePrintDialogControls = UpdatePrintDialogControls;
  if (!PrintHooks().ChooseOutputFile) PrintHooks().ChooseOutputFile = ChoosePrintOutputFile;
}
