// The print command: preparing the document, the page list, the sheet layout
// and margin check, the job opened on its own thread, the pages sent along
// the plan, and the restoration of the document and the screen.
#include "printing/DocPrint.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/ModeFlags.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/paint/BoxPaint.h"
#include "files/FileServices.h"
#include "operations/Envelope.h"
#include "operations/FieldResults.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/printing/Printers.h"
#include "platform/window/WinUser.h"
#include "printing/MinMargins.h"
#include "printing/PrintDialog.h"
#include "printing/PrintJob.h"
#include "printing/PrintPlan.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/clipboard/ClippyBank.h"

namespace {

TPrintJob* current = nullptr;

constexpr TCommandId CmdEnvelopes = 1200;
constexpr std::uint8_t flagCollate = 1, flagTwoSided = 2, flagCutLines = 4;
// The General option "&Update fields on print".
constexpr std::uint8_t generalUpdateFieldsOnPrint = 0x20;

std::int32_t twipsToTenthsMm(std::int32_t T) { return MulDiv(T, 254, 1440); }

HWND mainWindow() { return App && App->MainForm ? App->MainForm->Handle : nullptr; }

// ---- fields -----------------------------------------------------------------------

// The fields a print (or print preview) shows: with "&Update fields on
// print", those of the main text and the notes, and those of the headers and
// footers too; without it, a print date in a header or footer all the same.
// Headers and footers are laid out page by page from their stored text: a
// result that changes there (a print date set just now) must be stored
// before that, or the pages laid out while it changes show the numbers of
// the page before; then every page is laid out again with the final results.
void refreshFieldsForPrinting(TDoc& Doc) {
  const bool all = (Options.General.Flags & generalUpdateFieldsOnPrint) != 0;
  if (all) RefreshFields(Doc, nullptr, nullptr);
  if (Doc.StoryParCounts[StoryHeadersFooters] <= 0) return;
  TFieldTypeSet codes;
  if (all) {
    codes = ComputedFieldCodes();
  } else {
    codes.set(ftPrintDate);
  }
  if (!HeaderFooterHasFieldOf(Doc, codes)) return;
  PaginateIfNeeded(Doc);
  const std::int32_t first = Doc.GetStoryFirstPar(StoryHeadersFooters), last = Doc.GetStoryLastPar(StoryHeadersFooters);
  TFragment range;
  MakeFragment(first, 0, last, Doc.GetPar(last)->GetLength(), range);
  Doc.PerformOperation(okUpdateFields, {nullptr, &range, &codes});
  // Every page again, its header and footer taking the new results.
  PaginateIfNeeded(Doc);
  Doc.SetFlag(mfHeaderFooterChanged, true);
  Doc.SetFlag(mfChangedInOperation, true);
  UpdatePageDependentFields(Doc, true);
}

// ---- the paper and the cell of a page ------------------------------------------------

struct TPageGeometry {
  const TPageParams* Params = nullptr;
  std::int32_t Width = 0, Height = 0;  // as laid on the sheet (exchanged when rotated)
  bool Landscape = false;
  bool Rotated = false;
  TSection* Section = nullptr;
  TPage* Page = nullptr;
};

TPageGeometry geometryOf(TPrintJob& J, std::int32_t PageIndex) {
  TPageGeometry g;
  TDoc& d = *J.PrintedDoc;
  g.Section = d.GetSectionOfPage(PageIndex);
  g.Params = &g.Section->PageParams;
  g.Landscape = g.Params->Landscape != 0;
  g.Rotated = J.PagesPerSheet > 1 && g.Landscape && !J.AllPagesLandscape;
  g.Width = g.Rotated ? g.Params->PageHeight : g.Params->PageWidth;
  g.Height = g.Rotated ? g.Params->PageWidth : g.Params->PageHeight;
  if (PageIndex >= 0 && PageIndex < d.Pages->Count) g.Page = d.Pages->Get<TPage>(PageIndex);
  return g;
}

void setPrinterPaper(TPrintJob& J, std::int32_t W, std::int32_t H, bool Landscape) {
  // 1. A chosen paper, or several pages a side: the sides in the requested orientation.
  if (J.PaperSizeItem != 0 || J.PagesPerSheet > 1) {
    const std::int32_t lo = std::min(W, H), hi = std::max(W, H);
    W = Landscape ? hi : lo;
    H = Landscape ? lo : hi;
  }
  // 2.
  if (J.LastPaper.Width == W && J.LastPaper.Height == H && J.LastPaper.Landscape == Landscape) return;
  // 3. The paper: the size itself when the printer takes it (the built-in
  // printer takes any), else the smallest paper of the printer that holds
  // it, on which the page then sits as on a sheet of its own size. US Letter
  // and A4 travel by paper code, other sizes as a size (the printer layer
  // names it).
  const std::int32_t lo = twipsToTenthsMm(std::min(W, H)), hi = twipsToTenthsMm(std::max(W, H));
  std::int32_t paperLo = lo, paperHi = hi;
  if (!PrinterTakesPaper(J.PrinterName, lo, hi)) {
    if (!J.PapersRead) {
      J.PrinterPapers = GetPrinterPaperSizes(J.PrinterName);
      J.PapersRead = true;
    }
    bool notFound = false;
    const POINT found = FindSmallestPrinterPaper(J.PrinterPapers, lo, hi, notFound);
    if (!notFound) {
      paperLo = std::min(found.x, found.y);
      paperHi = std::max(found.x, found.y);
    }
  }
  DEVMODE s = J.Settings;
  s.dmFields = DM_ORIENTATION | DM_DUPLEX;
  s.dmOrientation = W > H ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const bool ownPaper = paperLo == lo && paperHi == hi;
  const std::int32_t code =
      !ownPaper                ? GetPaperCode(MulDiv(paperLo, 1440, 254), MulDiv(paperHi, 1440, 254))
      : J.PaperSizeItem != 0 ? PaperSizes[static_cast<std::size_t>(J.PaperSizeItem - 1)].PaperCode
                              : GetPaperCode(W, H);
  if (code == 1 || code == 9) {
    s.dmPaperSize = static_cast<short>(code);
    s.dmFields |= DM_PAPERSIZE;
  } else {
    s.dmPaperSize = 0;
    s.dmPaperWidth = static_cast<short>(paperLo);
    s.dmPaperLength = static_cast<short>(paperHi);
    s.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
  const bool twoSided = (Options.Print.Flags & flagTwoSided) != 0;
  if (J.TwoSideOptions.Duplex == 1) {
    if (!twoSided) s.dmDuplex = DMDUP_SIMPLEX;
    else if ((J.TwoSideOptions.Binding == 0) == (W <= H)) s.dmDuplex = DMDUP_VERTICAL;
    else s.dmDuplex = DMDUP_HORIZONTAL;
  } else if (twoSided) {
    s.dmDuplex = DMDUP_SIMPLEX;
  }
  ResetDC(J.DC, s);
  J.Settings = s;
  // 4.
  auto& query = PrintHooks().PrinterMinMargins;
  if (!(query ? query(J.PrinterName, s, J.MinMargins) : GetPrinterMinMargins(J.PrinterName, s, J.MinMargins)))
    J.MinMargins = RECT{0, 0, 0, 0};
  J.LastPaper = {W, H, Landscape};
}

// The paper of a page (the table of the paper choice and pages a side).
void setPaperForPage(TPrintJob& J, const TPageGeometry& G) {
  if (J.PaperSizeItem != 0) {
    const TPageFormat& f = PaperSizes[static_cast<std::size_t>(J.PaperSizeItem - 1)];
    setPrinterPaper(J, f.Width, f.Height, J.PagesPerSheet > 1 ? J.Layout.Landscape : G.Landscape);
  } else if (J.PagesPerSheet == 1) {
    setPrinterPaper(J, G.Params->PageWidth, G.Params->PageHeight, G.Landscape);
  } else {
    setPrinterPaper(J, J.Layout.SheetWidth, J.Layout.SheetHeight, J.Layout.Landscape);
  }
}

// The page's scale into its cell of the last paper.
double cellScale(const TPrintJob& J, const TPageGeometry& G) {
  if (G.Width <= 0 || G.Height <= 0) return 1.0;
  return std::min(static_cast<double>(J.LastPaper.Width) / J.Layout.Columns / G.Width,
                  static_cast<double>(J.LastPaper.Height) / J.Layout.Rows / G.Height);
}

// ---- sides ------------------------------------------------------------------------

// The painter's font last selected into a DC is forgotten: a new side (or a
// new printer DC at a freed DC's address) selects its fonts afresh.
void forgetSelectedFont() { CurrentFontDC = nullptr; }

void startSide(TPrintJob& J) {
  StartPage(J.DC);
  J.SideStarted = true;
  SetBkMode(J.DC, TRANSPARENT);
  forgetSelectedFont();
}

void endSheetSide(TPrintJob& J) {
  if (!J.SideStarted) return;
  if ((Options.Print.Flags & flagCutLines) && J.CutLinesWanted && J.PagesPerSheet > 2) {
    const RECT a = J.SheetArea;
    const std::int32_t cols = J.Layout.Columns, rows = J.Layout.Rows;
    auto dotH = [&](std::int32_t X1, std::int32_t X2, std::int32_t Y) {
      ForEachCutLineDot(X1, X2, [&](std::int32_t X) {
        RECT r{X, Y, X + 1, Y + 1};
        InvertRect(J.DC, &r);
      });
    };
    auto dotV = [&](std::int32_t X, std::int32_t Y1, std::int32_t Y2) {
      ForEachCutLineDot(Y1, Y2, [&](std::int32_t Y) {
        RECT r{X, Y, X + 1, Y + 1};
        InvertRect(J.DC, &r);
      });
    };
    if (cols > 3)
      for (std::int32_t k = 1; k <= cols / 2 - 1; ++k)
        dotV(a.left + 2 * k * RoundEven(static_cast<double>(a.right - a.left) / cols), a.top, a.bottom);
    for (std::int32_t k = 1; k <= rows - 1; ++k)
      dotH(a.left, a.right, a.top + k * RoundEven(static_cast<double>(a.bottom - a.top) / rows));
    if (J.PaperSizeItem != 0 || J.ExtraScale < 1) {
      dotH(a.left, a.right, a.top);
      dotH(a.left, a.right, a.bottom);
      dotV(a.left, a.top, a.bottom);
      dotV(a.right, a.top, a.bottom);
    }
  }
  J.CutLinesWanted = false;
  EndPage(J.DC);
  J.SideStarted = false;
}

// The zoom for a scale of the page, and what the printer DC still has to
// scale (the document's zoom stops at MaxZoom; 600 dpi asks for more). The
// document is laid out at the screen's resolution.
double setPrintZoom(TPrintJob& J, double Scale) {
  const double wanted = PrinterDpi * Scale * J.ExtraScale * 100.0 / ScreenPixelsPerInch();
  const std::int32_t zoom = std::clamp(RoundEven(wanted), MinZoom, MaxZoom);
  if (J.PrintedDoc->Zoom != zoom) J.PrintedDoc->SetZoom(zoom);
  return wanted / zoom;
}

// The printer page's width (or height) in twips: the paper the sheet lies on.
double physicalTwips(const TPrintJob& J, bool Across) {
  const int pixels = GetDeviceCaps(J.DC, Across ? PHYSICALWIDTH : PHYSICALHEIGHT);
  const int ppi = GetDeviceCaps(J.DC, Across ? LOGPIXELSX : LOGPIXELSY);
  return ppi > 0 ? pixels * 1440.0 / ppi : 0.0;
}

// One page a side on its own size turned landscape: a sheet lower than the
// paper sits at the paper's bottom.
bool sitsAtBottom(const TPrintJob& J) {
  return J.PagesPerSheet == 1 && J.PaperSizeItem == 0 && J.LastPaper.Width > J.LastPaper.Height &&
         J.LastPaper.Height * J.ExtraScale < physicalTwips(J, false) - 0.5;
}

void printDocPage(TPrintJob& J, std::int32_t P) {
  TDoc& d = *J.PrintedDoc;
  // 1.
  if (P < 0 || P >= d.Pages->Count) return;
  TParTextScope textScope;  // a page far from the view leaves no paragraph text behind
  // 2.
  const TPageGeometry g = geometryOf(J, P);
  setPaperForPage(J, g);
  const double f = cellScale(J, g);
  const double k = setPrintZoom(J, f);
  if (!g.Page) return;
  g.Page->UpdatePixelCoords();
  // 3.-6. The cell, in device pixels of the sheet.
  const double px = static_cast<double>(PrinterDpi) / 1440;  // device pixels a twip
  const std::int32_t cell = J.CellCount % J.PagesPerSheet;
  const std::int32_t column = cell % J.Layout.Columns, row = cell / J.Layout.Columns;
  const double s = f * J.ExtraScale;
  const double pageW = g.Width * s * px, pageH = g.Height * s * px;
  const double lw = J.LastPaper.Width * J.ExtraScale * px, lh = J.LastPaper.Height * J.ExtraScale * px;
  double x = -GetDeviceCaps(J.DC, PHYSICALOFFSETX), y = -GetDeviceCaps(J.DC, PHYSICALOFFSETY);
  if (sitsAtBottom(J))
    y += GetDeviceCaps(J.DC, PHYSICALHEIGHT) - RoundEven(J.LastPaper.Height * J.ExtraScale * px);
  // Shrunk output stays centred on the sheet.
  const double gx = J.LastPaper.Width * px * (1 - J.ExtraScale) * 0.5, gy = J.LastPaper.Height * px * (1 - J.ExtraScale) * 0.5;
  J.SheetArea = RECT{static_cast<LONG>(std::lround(x + gx)), static_cast<LONG>(std::lround(y + gy)), 0, 0};
  J.SheetArea.right = J.SheetArea.left + static_cast<LONG>(std::lround(lw));
  J.SheetArea.bottom = J.SheetArea.top + static_cast<LONG>(std::lround(lh));
  x += gx + RoundEven(lw * column / J.Layout.Columns) + RoundEven((lw / J.Layout.Columns - pageW) * 0.5);
  y += gy + RoundEven(lh * row / J.Layout.Rows) + RoundEven((lh / J.Layout.Rows - pageH) * 0.5);
  // 7.
  if (!J.SideStarted) startSide(J);
  // 8. Painted through the world transform: the scale the zoom leaves, and
  // the turn of a rotated page (counter-clockwise: its top edge goes left).
  SetGraphicsMode(J.DC, GM_ADVANCED);
  XFORM xf{};
  if (!g.Rotated) {
    xf = XFORM{static_cast<float>(k), 0, 0, static_cast<float>(k), static_cast<float>(x), static_cast<float>(y)};
  } else {
    xf = XFORM{0, static_cast<float>(-k), static_cast<float>(k), 0, static_cast<float>(x), static_cast<float>(y + pageH)};
  }
  SetWorldTransform(J.DC, &xf);
  TPaintPass pass;
  pass.DC = J.DC;
  pass.ChangeCounter = d.GetLastOperationSerial();
  PaintBox(*g.Page, pass, 0, 0, nullptr);
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(J.DC, &identity);
  // 9.
  ++J.CellCount;
  if (J.CellCount % J.PagesPerSheet == 0) endSheetSide(J);
}

// ---- jobs --------------------------------------------------------------------------

std::string documentTitle(const TPrintJob& J) {
  const std::string name = J.Doc ? ExtractFileName(J.Doc->FileName) : std::string();
  return name.empty() ? std::string("Document") : name;
}

// What the user reads when printing stopped on an error.
std::string printFailure(const TPrintJob& J, const std::string& Reason) {
  return FormatMessage("Printing on \"%s\" failed: %s", J.PrinterName.c_str(), Reason.c_str());
}

// Opens a job: the file first when the printer writes one, then StartDoc on a
// thread of its own while the main thread keeps the windows painted.
bool startPrintJob(TPrintJob& J) {
  if (J.Failed) return false;
  if (J.JobStarted) return true;
  std::string output;
  if (PrinterWritesFile(J.PrinterName) || J.PrintToFile) {
    std::string suggested = J.Doc ? J.Doc->FileName : std::string();
    if (const std::size_t dot = suggested.find_last_of('.'); dot != std::string::npos &&
                                                           suggested.find('/', dot) == std::string::npos)
      suggested.erase(dot);
    suggested += ".pdf";
    if (!J.OutputFile.empty()) {
      output = J.OutputFile;
    } else if (!PrintHooks().ChooseOutputFile || !PrintHooks().ChooseOutputFile(suggested, output) ||
               output.empty()) {
      // Cancelled: the whole print command ends here, with nothing to report.
      J.Failed = J.Cancelled = true;
      return false;
    }
  }
  const std::u16string name = Utf8ToWide(documentTitle(J)), file = Utf8ToWide(output);
  DOCINFOW info;
  info.lpszDocName = reinterpret_cast<const WCHAR*>(name.c_str());
  info.lpszOutput = file.empty() ? nullptr : reinterpret_cast<const WCHAR*>(file.c_str());
  std::atomic<bool> done{false};
  int result = 0;
  std::thread thread([&] {
    result = StartDocW(J.DC, &info);
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) {
    if (App) App->ProcessPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  thread.join();
  if (result <= 0) {
    J.Failed = true;
    ShowError(FormatMessage("Cannot start printing on \"%s\": %s", J.PrinterName.c_str(),
                            GetPrintJobError(J.DC).c_str()));
    return false;
  }
  J.JobStarted = true;
  return true;
}

void finishPrintJob(TPrintJob& J) {
  if (!J.JobStarted) return;
  endSheetSide(J);
  // The next job starts a side with its first cell.
  if (J.PagesPerSheet > 1 && J.CellCount % J.PagesPerSheet != 0)
    J.CellCount += J.PagesPerSheet - J.CellCount % J.PagesPerSheet;
  J.JobStarted = false;
  if (EndDoc(J.DC) <= 0) {
    J.Failed = true;
    ShowError(printFailure(J, GetPrintJobError(J.DC)));
  }
}

// Escape while printing: the open job is dropped (no file, no paper).
void abortPrintJob(TPrintJob& J) {
  if (J.JobStarted) AbortDoc(J.DC);
  J.JobStarted = J.SideStarted = false;
  J.Failed = true;
}

std::int64_t progressPosition = 0;

// Lets the windows paint and Escape be pressed; true when it was.
bool cancelRequested() {
  if (App) App->ProcessPendingMessages();
  return (CommandManagerFlags & cmfCancelRequested) != 0;
}

void printSheetCell(TPrintJob& J, std::int32_t Index) {
  if (!J.JobStarted) return;
  if (Index >= 0 && static_cast<std::size_t>(Index) < J.PageList.size()) {
    printDocPage(J, J.PageList[static_cast<std::size_t>(Index)]);
  } else if (J.PagesPerSheet > 1) {
    // An empty cell: the side is begun all the same, so that sheets stay in step.
    if (!J.SideStarted) startSide(J);
    ++J.CellCount;
    if (J.CellCount % J.PagesPerSheet == 0) endSheetSide(J);
  }
  if (FileServices().SetProgress) FileServices().SetProgress(++progressPosition);
  if (PrintHooks().CellPrinted) PrintHooks().CellPrinted(J.CellCount);
}

void printBlankSide(TPrintJob& J) {
  if (!J.JobStarted) return;
  if (J.SideStarted) finishPrintJob(J), startPrintJob(J);
  StartPage(J.DC);
  EndPage(J.DC);
}

bool showStep(TPrintJob& J, std::int32_t Sheets, int Step) {
  if (PrintHooks().ShowTwoSidePrintStep)
    return PrintHooks().ShowTwoSidePrintStep(J.PrinterName, Sheets, Step, J.TwoSideOptions);
  return ShowTwoSidePrintStep(J.PrinterName, Sheets, Step, J.TwoSideOptions);
}

// Runs the plan; false when nothing was printed because booklets could not be folded.
bool runPlan(TPrintJob& J) {
  TPlanRequest r;
  r.PageCount = static_cast<std::int32_t>(J.PageList.size());
  r.PagesPerSheet = J.PagesPerSheet;
  r.Copies = J.Copies;
  r.TypedCopies = J.TypedCopies;
  r.Collated = J.Collated;
  r.TwoSided = (Options.Print.Flags & flagTwoSided) != 0;
  r.Booklets = J.PrintBooklets;
  r.Duplex = J.TwoSideOptions.Duplex;
  r.TrayFlags = J.TwoSideOptions.TrayFlags;
  r.BookletSize = Options.Print.BookletSize > 0 ? Options.Print.BookletSize : WholeDocumentBooklet;
  r.Columns = J.Layout.Columns;
  const TPrintPlan plan = BuildPrintPlan(r);
  if (plan.RefusedLandscapeBooklet) {
    ShowInformation(
        "Sorry but Landscape mode documents cannot be printed as booklets.\r\rTo print this document as a booklet, "
        "please change its orientation to Portrait.\rIf this document already has Portrait page orientation, please "
        "try to print again with a different number of pages per sheet side.");
    return false;
  }
  if (FileServices().BeginProgress) FileServices().BeginProgress(static_cast<std::int64_t>(J.Copies) * plan.CellCount, "Printing...");
  for (const TPlanItem& item : plan.Items) {
    if (J.Failed) break;
    switch (item.Step) {
      case TPlanStep::StartJob: startPrintJob(J); break;
      case TPlanStep::FinishJob: finishPrintJob(J); break;
      case TPlanStep::Prompt:
        if (!showStep(J, item.Sheets, item.Value)) return true;
        break;
      case TPlanStep::Cell: printSheetCell(J, item.Value); break;
      case TPlanStep::BlankSide: printBlankSide(J); break;
      case TPlanStep::SkipCell: ++J.CellCount; break;
      case TPlanStep::CutLines: J.CutLinesWanted = true; break;
    }
    if (item.Step == TPlanStep::Cell && cancelRequested()) {
      abortPrintJob(J);
      J.Cancelled = true;
      break;
    }
  }
  return true;
}

// ---- the screen while printing --------------------------------------------------------

void takeMainWindowSnapshot(TPrintJob& J) {
  HWND main = mainWindow();
  if (!main) return;
  RECT r;
  GetClientRect(main, &r);
  if (r.right <= 0 || r.bottom <= 0) return;
  J.MainWindowSnapshot = std::make_unique<TBitmap>();
  J.MainWindowSnapshot->SetSize(r.right, r.bottom);
  HDC dc = GetDC(main);
  BitBlt(J.MainWindowSnapshot->GetCanvas()->DeviceContext(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  ReleaseDC(main, dc);
}

// The page list for the dialog's choices (pairs), expanded.
void buildPageList(TPrintJob& J) {
  std::vector<TPageRange> ranges = J.PageRanges;
  if (ranges.empty()) {
    const std::int32_t last = J.PrintedDoc == J.Doc ? J.PrintedDoc->Pages->Count - 1 - J.EnvelopePageCount
                                                    : J.PrintedDoc->Pages->Count - 1;
    if (last >= 0) ranges.push_back({0, last});
  }
  J.PageList = ExpandPageList(ranges, J.PageFilter, J.ReversePageOrder);
}

// Prints with the dialog's choices in J (from step 5 of the command on);
// true when the pages went out and attached envelopes may be offered.
bool printWithChoices(TDoc& Doc, TPrintJob& J) {
  bool ran = false;
  std::unique_ptr<TClippyBank> selection;
  // 5.
  if (J.Range == TRangeChoice::Selection && HasSelection(Doc)) {
    selection = std::make_unique<TClippyBank>(&Doc);
    selection->AppendSelection(Doc);
    J.PrintedDoc = &selection->Doc();
    J.PrintedDoc->SetViewMode(vmPrintLayout);
    PaginateIfNeeded(*J.PrintedDoc);
    refreshFieldsForPrinting(*J.PrintedDoc);
  } else {
    Doc.Props.LastPrinted = Now();
    refreshFieldsForPrinting(Doc);
  }
  TDoc& d = *J.PrintedDoc;
  // 6.
  current = &J;
  d.PushFlag(mfNoView);
  d.PushFlag(mfRenderingPreview);
  J.SavedZoom = d.Zoom;
  GetColorManager()->UsePrintColors();
  HWND main = mainWindow();
  if (main) EnableWindow(main, FALSE);
  const bool wasLong = (CommandManagerFlags & cmfLongOperation) != 0;
  CommandManagerFlags |= cmfLongOperation;
  CommandManagerFlags &= ~cmfCancelRequested;
  RegisterEscapeHotKey();
  progressPosition = 0;
  J.PagesPerSheet = PagesPerSheetCounts[std::clamp(J.PagesPerSheetItem, 0, 5)];
  // An error while printing drops the open job (no paper, no file) and is
  // reported; 12. below runs all the same.
  std::string failure;
  try {
    // 7.-8.
    buildPageList(J);
    // 9.-10.
    if (!J.PageList.empty() && CheckPrintMargins(J)) ran = runPlan(J);
  } catch (const EAbort&) {
    abortPrintJob(J);
    J.Cancelled = true;
  } catch (const std::exception& e) {
    abortPrintJob(J);
    failure = e.what();
  } catch (...) {
    abortPrintJob(J);
    failure = "an unknown error";
  }
  // 12.
  finishPrintJob(J);
  if (FileServices().EndProgress) FileServices().EndProgress(!J.Failed);
  UnregisterEscapeHotKey();
  if (!wasLong) CommandManagerFlags &= ~cmfLongOperation;
  CommandManagerFlags &= ~cmfCancelRequested;
  current = nullptr;
  forgetSelectedFont();
  GetColorManager()->UseScreenColors();
  d.SetZoom(J.SavedZoom);
  d.PopFlag();
  d.PopFlag();
  selection.reset();
  if (main) EnableWindow(main, TRUE);
  // The view is laid out at screen resolution again, and has the focus back.
  Doc.SetZoom(J.SavedZoom);
  if (main) InvalidateRect(main, nullptr, FALSE);
  if (!failure.empty()) ShowError(printFailure(J, failure));
  // 11. Envelopes are offered after a print that was neither cancelled nor failed.
  return ran && !J.Failed && !J.Cancelled && J.PrintedDoc == &Doc && J.EnvelopePageCount > 0;
}

// 14. The envelopes attached to the document, printed by the envelope
// command on their selection.
void offerEnvelopes(TDoc& Doc, std::int32_t EnvelopePages) {
  if (ShowOptionalMessage(std::string(OptionalMessages[18].Text), mkConfirmation, 18) != mrYes) return;
  const std::int32_t firstPage = Doc.Pages->Count - EnvelopePages;
  if (firstPage < 1 || firstPage >= Doc.Pages->Count) return;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  const std::int32_t lastEnd = std::max(0, Doc.GetPar(last)->GetLength() - 1);
  MoveCaretTo(Doc, Doc.GetSectionOfPage(firstPage)->FirstPar, 0, PlaceCaretCollapse, 0);
  TTextPos end{last, lastEnd, 0, 0};
  LocatePos(Doc, end, false);
  MoveCaretExtending(Doc, end, 0, 0);
  CommandManager().Execute(CmdEnvelopes);
  MoveCaretTo(Doc, last, lastEnd, PlaceCaretCollapse, 0);
}

}  // namespace

TPrintJob* CurrentPrintJob() { return current; }
bool IsPrinting() { return current != nullptr; }
void SetCurrentPrintJob(TPrintJob* Job) { current = Job; }
void TakeMainWindowSnapshot(TPrintJob& Job) { takeMainWindowSnapshot(Job); }

TPrintHooks& PrintHooks() {
  static TPrintHooks hooks;
  return hooks;
}

bool CheckPrintMargins(TPrintJob& J) {
  TDoc& d = *J.PrintedDoc;
  J.PagesPerSheet = PagesPerSheetCounts[std::clamp(J.PagesPerSheetItem, 0, 5)];
  J.Layout = TSheetLayout{};
  // Layout choice.
  J.AllPagesLandscape = true;
  for (std::int32_t p : J.PageList)
    if (!d.GetSectionOfPage(p)->PageParams.Landscape) J.AllPagesLandscape = false;
  if (J.PagesPerSheet > 1 && !J.PageList.empty()) {
    std::int32_t maxW = 0, maxH = 0;
    for (std::int32_t p : J.PageList) {
      const TPageGeometry g = geometryOf(J, p);
      maxW = std::max(maxW, g.Width);
      maxH = std::max(maxH, g.Height);
    }
    std::int32_t sheetW = 0, sheetH = 0;
    if (J.PaperSizeItem != 0) {
      const TPageFormat& f = PaperSizes[static_cast<std::size_t>(J.PaperSizeItem - 1)];
      sheetW = f.Width;
      sheetH = f.Height;
    } else {
      const TPageParams& first = d.GetSectionOfPage(J.PageList.front())->PageParams;
      sheetW = first.PageWidth;
      sheetH = first.PageHeight;
    }
    J.Layout = ChooseSheetLayout(J.PagesPerSheet, maxW, maxH, sheetW, sheetH);
  }
  // Margin check.
  J.LastPaper = TPrintJob::TPaper{};
  J.ExtraScale = 1.0;
  TSection* offending = nullptr;
  for (auto it = J.PageList.rbegin(); it != J.PageList.rend(); ++it) {
    const TPageGeometry g = geometryOf(J, *it);
    setPaperForPage(J, g);
    const double f = cellScale(J, g);
    const TPageParams& pp = *g.Params;
    const bool header = g.Page && g.Page->HeaderBox, footer = g.Page && g.Page->FooterBox;
    const double top = header ? pp.HeaderDistance : pp.TopMargin, bottom = footer ? pp.FooterDistance : pp.BottomMargin;
    // The page's margins as they lie on the sheet.
    double left = pp.LeftMargin, right = pp.RightMargin, upper = top, lower = bottom;
    if (g.Rotated) {
      left = top;
      right = bottom;
      lower = pp.LeftMargin;
      upper = pp.RightMargin;
    }
    // Everything in twips of the sheet: the centring gap of the cell counts
    // as margin already there.
    const double gapX = (static_cast<double>(J.LastPaper.Width) / f / J.Layout.Columns - g.Width) * 0.5 * f;
    const double gapY = (static_cast<double>(J.LastPaper.Height) / f / J.Layout.Rows - g.Height) * 0.5 * f;
    // A sheet on a larger paper of the printer's leaves that paper's rest
    // beside it (right, and below or, at the bottom, above).
    const double restX = std::max(0.0, physicalTwips(J, true) - J.LastPaper.Width),
                 restY = std::max(0.0, physicalTwips(J, false) - J.LastPaper.Height);
    const bool atBottom = sitsAtBottom(J);
    double s = 1.0;
    s = FitMarginScale(s, RoundEven(left * f), RoundEven(J.MinMargins.left - gapX), J.LastPaper.Width);
    s = FitMarginScale(s, RoundEven(right * f), RoundEven(J.MinMargins.right - gapX - restX), J.LastPaper.Width);
    s = FitMarginScale(s, RoundEven(upper * f), RoundEven(J.MinMargins.top - gapY - (atBottom ? restY : 0)),
                       J.LastPaper.Height);
    s = FitMarginScale(s, RoundEven(lower * f), RoundEven(J.MinMargins.bottom - gapY - (atBottom ? 0 : restY)),
                       J.LastPaper.Height);
    if (s < 1) {
      offending = g.Section;
      J.ExtraScale = std::min(J.ExtraScale, s);
    }
  }
  if (J.ExtraScale < 1) {
    std::string text;
    std::uint8_t index = 24;
    if (J.PaperSizeItem != 0 || J.PagesPerSheet > 1) {
      index = 25;
      text = std::string(OptionalMessages[25].Text);
    } else {
      text = FormatMessage(std::string(OptionalMessages[24].Text), offending ? offending->Number + 1 : 1);
    }
    const TModalResult answer = ShowOptionalMessage(text, mkConfirmation, index);
    if (answer == mrCancel) return false;
    if (answer == mrNo) J.ExtraScale = 1.0;
  }
  J.LastPageFormat = TPrintJob::TPaper{};
  return true;
}

void PrintDocument(TDoc& Doc) {
  if (current) return;  // one print at a time
  TPrintJob job;
  job.Doc = job.PrintedDoc = &Doc;
  job.DuplexInfo.Load(Options.Print.PrnDuplexInfoEx);
  // 2.
  if (Options.General.Flags & generalUpdateFieldsOnPrint) RefreshFields(Doc, nullptr, nullptr);
  // 3.
  const std::uint8_t viewMode = Doc.ViewMode;
  if (viewMode != vmPrintLayout) Doc.SetViewMode(vmPrintLayout);
  PaginateIfNeeded(Doc);
  takeMainWindowSnapshot(job);
  job.EnvelopePageCount = CountEnvelopePages(Doc);
  // 4.
  bool offer = false;
  auto& dialog = PrintHooks().ShowPrintDialog;
  const bool chosen = dialog ? dialog(Doc, job) : ShowPrintDialog(Doc, job);
  if (chosen) {
    job.DC = CreatePrinterDC(job.PrinterName, job.Settings);
    if (!job.DC) ShowError("Cannot initialize printer.");
    else offer = printWithChoices(Doc, job);
  }
  // 12.-13. The choices made only for this job are put back.
  if (job.DC) DeleteDC(job.DC);
  if (job.PrintBooklets || job.SavedTwoSidedRestore)
    Options.Print.Flags =
        static_cast<std::uint8_t>((Options.Print.Flags & ~flagTwoSided) | (job.SavedTwoSided ? flagTwoSided : 0));
  if (job.CollateSaved && job.PagesPerSheetItem > 0)
    Options.Print.Flags =
        static_cast<std::uint8_t>((Options.Print.Flags & ~flagCollate) | (job.SavedCollate ? flagCollate : 0));
  job.MainWindowSnapshot.reset();
  if (viewMode != vmPrintLayout) Doc.SetViewMode(viewMode);
  // The document's window has the focus back.
  if (Doc.LayoutState)
    if (HWND view = GetDocLayout(Doc).Window; view && IsWindow(view)) SetFocus(view);
  if (offer) offerEnvelopes(Doc, job.EnvelopePageCount);
}

void PrintDocumentFromShell(TDoc& Doc, const std::string& Printer) {
  if (Printer.empty()) {
    PrintDocument(Doc);
    return;
  }
  // Print-to mode: no dialog, all pages, one copy, single-sided.
  TPrintHooks& hooks = PrintHooks();
  auto saved = hooks.ShowPrintDialog;
  hooks.ShowPrintDialog = [&Printer](TDoc&, TPrintJob& J) {
    J.PrinterName = Printer;
    if (!DocumentProperties(Printer, J.Settings)) J.Settings = DEVMODE{};
    J.SavedTwoSided = (Options.Print.Flags & flagTwoSided) != 0;
    J.SavedTwoSidedRestore = true;
    Options.Print.Flags &= static_cast<std::uint8_t>(~flagTwoSided);
    return true;
  };
  PrintDocument(Doc);
  hooks.ShowPrintDialog = saved;
}

void InstallPrinting() {
  CommandRunners().PrintDocument = [](TDoc& Doc) { PrintDocument(Doc); };
  ShellFeatureHooks().PrintDocument = [](TDoc& Doc, const std::string& Printer) { PrintDocumentFromShell(Doc, Printer); };
  PrintFreezeHooks().Frozen = [] { return IsPrinting(); };
  PrintFreezeHooks().MainWindowSnapshot = []() -> TBitmap* {
    return current ? current->MainWindowSnapshot.get() : nullptr;
  };
  ViewServices().PrinterMinMargins = DefaultPrinterMinMargins;
  // Print preview shows the fields as printing would make them.
  DocServices().RefreshPreviewFields = [](TDoc* Doc) {
    if (!Doc || !(Options.General.Flags & generalUpdateFieldsOnPrint)) return;
    refreshFieldsForPrinting(*Doc);
    UpdatePageDependentFields(*Doc, true);
  };
  InstallPrintDialog();
}
