// Envelope sizes, checks, envelope sections and envelope printing.
#include "printing/Envelopes.h"

#include <algorithm>
#include <memory>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/paint/BoxPaint.h"
#include "document/paint/LinePaint.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/printing/Printers.h"
#include "platform/window/WinUser.h"
#include "printing/MinMargins.h"
#include "printing/PrintDialog.h"
#include "printing/PrintJob.h"
#include "printing/SheetLayout.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

// Turns a choice of addresses into envelope sections and puts them on a printer. PrintEnvelopes
// drives the job: for typed or chosen addresses it builds a hidden document through AddEnvelopes,
// in the Selected mode it takes pages of the given document, and it hands the pages one by one to
// printEnvelopePage. That helper sets the paper with SetEnvelopePaper, places the envelope with
// EnvelopeFeedOffset and paints at printer resolution. The feed method and the return address are
// read from the global options at the moment of use, so they must be stored there before these
// calls.
constexpr std::int32_t SizeTolerance = 20;  // twips

// MulDiv rounds to the nearest unit. One inch is 1440 twips or 254 tenths of a millimetre, so a
// side of 5940 twips becomes 1048 (1047.75 rounded).
std::int32_t envelopeTwipsToTenthsMm(std::int32_t T) { return MulDiv(T, 254, 1440); }
std::int32_t twipsToDevice(std::int32_t T) { return MulDiv(T, PrinterDpi, 1440); }

// Null without a main form; PrintEnvelopes then skips disabling and repainting the window.
HWND mainWindowHandle() { return App && App->MainForm ? App->MainForm->Handle : nullptr; }

// The envelope job: the printer, the pages and the paper last set.
struct TEnvelopeRun {
  TPrintJob& Job;
  // -1 matches no page size, so the first page sets the paper and the zoom; a later page does so
  // only when its size differs from the one before.
  std::int32_t LastWidth = -1, LastHeight = -1;
  double Scale = 1.0;  // what the printer DC scales beyond the document's zoom
};

// Prints one page as one sheet; an index outside the pages, or a page without a section, starts no
// sheet. The paper must be set before StartPage, because ResetDC is not allowed between StartPage
// and EndPage, and before the placement, which reads the physical page size from the DC.
void printEnvelopePage(TEnvelopeRun& Run, TDoc& Doc, std::int32_t P) {
  TPrintJob& J = Run.Job;
  if (P < 0 || P >= Doc.Pages->Count) return;
  const TSection* section = Doc.GetSectionOfPage(P);
  if (!section) return;
  const std::int32_t w = section->PageParams.PageWidth, h = section->PageParams.PageHeight;
  // 1.
  if (w != Run.LastWidth || h != Run.LastHeight) {
    SetEnvelopePaper(J, w, h);
    Run.LastWidth = w;
    Run.LastHeight = h;
    // The zoom that makes screen pixels match printer dots: 600 dpi on a 96 dpi screen needs 625
    // percent. The document takes a whole number within its zoom limits, and Scale keeps the rest:
    // with a limit of 500 it would be 1.25.
    const double wanted = PrinterDpi * 100.0 / ScreenPixelsPerInch();
    const std::int32_t zoom = std::clamp(RoundEven(wanted), MinZoom, MaxZoom);
    if (Doc.Zoom != zoom) Doc.SetZoom(zoom);
    Run.Scale = wanted / zoom;
  }
  TPage* page = Doc.Pages->Get<TPage>(P);
  if (!page) return;
  // 2.
  const POINT at = EnvelopeFeedOffset(Options.Internal.Envelopes.FeedMethod, Options.Internal.Envelopes.FeedFace != 0,
                                      twipsToDevice(w), twipsToDevice(h), GetDeviceCaps(J.DC, PHYSICALWIDTH),
                                      GetDeviceCaps(J.DC, PHYSICALHEIGHT));
  // 3.
  StartPage(J.DC);
  SetBkMode(J.DC, TRANSPARENT);
  CurrentFontDC = nullptr;
  page->UpdatePixelCoords();
  // SetWorldTransform fails unless the DC is in the advanced graphics mode.
  SetGraphicsMode(J.DC, GM_ADVANCED);
  const float k = static_cast<float>(Run.Scale);
  // The DC's origin is the corner of the printable area, but the placement counts from the corner
  // of the physical page, hence the subtraction: an envelope at x = 1312 with a physical offset of
  // 100 is painted from 1212.
  const XFORM xf{k, 0, 0, k, static_cast<float>(at.x - GetDeviceCaps(J.DC, PHYSICALOFFSETX)),
                 static_cast<float>(at.y - GetDeviceCaps(J.DC, PHYSICALOFFSETY))};
  SetWorldTransform(J.DC, &xf);
  TPaintPass pass;
  pass.DC = J.DC;
  pass.ChangeCounter = Doc.GetLastOperationSerial();
  PaintBox(*page, pass, 0, 0, nullptr);
  // Back to no scaling or shift, so that this page's transform does not carry over to later
  // drawing on the DC.
  const XFORM identity{1, 0, 0, 1, 0, 0};
  SetWorldTransform(J.DC, &identity);
  EndPage(J.DC);
}

// Opens the job: the file first when the printer writes one.
bool startEnvelopeJob(TPrintJob& J) {
  std::string output = J.OutputFile;
  // An output file already set in the job is kept and nothing is asked.
  if ((PrinterWritesFile(J.PrinterName) || J.PrintToFile) && output.empty()) {
    const bool chosen = PrintHooks().ChooseOutputFile ? PrintHooks().ChooseOutputFile("Envelopes.pdf", output)
                                                      : ChoosePrintOutputFile("Envelopes.pdf", output);
    if (!chosen || output.empty()) return false;  // cancelled: nothing to report
  }
  const std::u16string name = u"Quillora - Envelopes", file = Utf8ToWide(output);
  DOCINFOW info;
  info.lpszDocName = reinterpret_cast<const WCHAR*>(name.c_str());
  // A null output sends the job to the printer itself. The structure only points at the two
  // strings, so they must live until StartDocW returns.
  info.lpszOutput = file.empty() ? nullptr : reinterpret_cast<const WCHAR*>(file.c_str());
  // StartDocW returns a value above zero on success. A failure is reported here, so the caller
  // must not add a message of its own when it gets false.
  if (StartDocW(J.DC, &info) > 0) return true;
  ShowError(FormatMessage("Cannot start printing on \"%s\": %s", J.PrinterName.c_str(),
                          GetPrintJobError(J.DC).c_str()));
  return false;
}

}  // namespace

// ---- sizes and positions ----------------------------------------------------------

std::vector<std::string> EnvelopeSizeItems(std::int32_t Width, std::int32_t Height, std::int32_t& Selected) {
  std::vector<std::string> items;
  // Entry i stands for paper size FirstEnvelopeSize + i; ChooseEnvelopeSize relies on this order.
  for (std::int32_t i = FirstEnvelopeSize; i <= LastEnvelopeSize; ++i) {
    std::string name;
    GetPaperSizeName(i, true, name);
    items.push_back(name);
  }
  const std::int32_t found = FindEnvelopeSize(Width, Height);
  // Sizes 13 to 34 give entries 0 to 21, so size 20 selects entry 7. A result outside that range
  // appends "custom" as entry 22.
  if (found >= FirstEnvelopeSize && found <= LastEnvelopeSize) {
    Selected = found - FirstEnvelopeSize;
  } else {
    items.push_back("custom");
    Selected = static_cast<std::int32_t>(items.size()) - 1;
  }
  return items;
}

void ChooseEnvelopeSize(TEnvelopeOptions& Env, std::int32_t Item) {
  // Entry 22, "custom", is no listed size and leaves the width and height as they are, and so does
  // -1.
  if (Item < 0 || Item > LastEnvelopeSize - FirstEnvelopeSize) return;
  const TPageFormat& f = PaperSizes[static_cast<std::size_t>(FirstEnvelopeSize + Item)];
  Env.Width = std::max(f.Width, f.Height);
  Env.Height = std::min(f.Width, f.Height);
}

// Works along the short edge for methods 1 and 2 and along the height for 3 to 5; other values use
// the top left corner. With W = 2475 and PW = 5100, method 1 gives x = 1312 and method 2 gives
// 2625. Turning the envelope over swaps the results of 3 and 5 and does not affect the others.
POINT EnvelopeFeedOffset(std::uint8_t FeedMethod, bool FaceUp, std::int32_t W, std::int32_t H, std::int32_t PW,
                         std::int32_t PH) {
  switch (FeedMethod) {
    case 1: return POINT{(PW - W) / 2, 0};
    case 2: return POINT{PW - W, 0};
    case 3: return POINT{0, FaceUp ? PH - H : 0};
    case 4: return POINT{0, (PH - H) / 2};
    case 5: return POINT{0, FaceUp ? 0 : PH - H};
    default: return POINT{0, 0};
  }
}

bool FeedsLandscape(std::uint8_t FeedMethod) { return FeedMethod >= 3; }

// ---- checks -----------------------------------------------------------------------

TEnvelopeProblem CheckEnvelopeChoice(const TEnvelopeChoice& Choice, bool OmitReturn, const std::u16string& Return,
                                     const bool (&Valid)[6]) {
  // Selected envelopes are printed as they stand in the document, so neither addresses nor edits
  // matter.
  if (Choice.Mode == TEnvelopeMode::Selected) return {};
  const auto blank = [](const std::u16string& Text) {
    return Text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
  };
  if (Choice.Mode == TEnvelopeMode::Single && blank(Choice.Delivery))
    return {TEnvelopeField::Delivery, "Please specify delivery address."};
  if (Choice.Mode == TEnvelopeMode::Multiple && Choice.Addresses.empty())
    return {TEnvelopeField::Addresses, "No addresses are currently selected. Please select addresses and try again."};
  if (!OmitReturn && blank(Return))
    return {TEnvelopeField::Return, "Please specify return address, or check the \"Omit\" box."};
  const TEnvelopeField edits[6] = {TEnvelopeField::Width,        TEnvelopeField::Height,
                                   TEnvelopeField::DeliveryLeft, TEnvelopeField::DeliveryTop,
                                   TEnvelopeField::ReturnLeft,   TEnvelopeField::ReturnTop};
  // The two arrays share one order, so with Valid[0] and Valid[3] both false the width is the one
  // returned.
  for (int i = 0; i < 6; ++i)
    if (!Valid[i]) return {edits[i], std::string()};
  return {};
}

// ---- envelopes in documents -------------------------------------------------------

std::u16string EnvelopeReturnAddress() {
  const TEnvelopeOptions& env = Options.Internal.Envelopes;
  if (env.OmitRetAddr) return {};
  return Utf8ToWide(DecodeLineBreaks(env.RetAddr));
}

// The Selected mode leaves the list of deliveries empty, so nothing is added.
void AddEnvelopes(TDoc& Doc, const TEnvelopeChoice& Choice, bool NewDocument) {
  std::vector<std::u16string> deliveries;
  if (Choice.Mode == TEnvelopeMode::Single) deliveries.push_back(Choice.Delivery);
  else if (Choice.Mode == TEnvelopeMode::Multiple)
    for (const TEnvAddress& a : Choice.Addresses) deliveries.push_back(a.Address);
  const std::string ret = WideToUtf8(EnvelopeReturnAddress());
  std::uint8_t keep = NewDocument ? 1 : 0, utf8 = 1;
  for (std::size_t i = 0; i < deliveries.size(); ++i) {
    // The operation gets pointers to these strings, so each round passes fresh copies and the
    // encoded return address stays unchanged for the next one.
    std::string address = WideToUtf8(deliveries[i]);
    std::string returnText = ret;
    const std::int32_t before = Doc.HistoryIndex;
    Doc.PerformOperation(okEnvelope, {&address, &returnText, &keep, &utf8});
    // With three addresses the second and third operations are chained and the first is not. The
    // check that the history has grown keeps the mark off an older operation when this one
    // recorded nothing.
    if (i > 0 && Doc.HistoryIndex > before && Doc.HistoryIndex > 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
  }
}

// ---- printing ---------------------------------------------------------------------

TEnvelopeHooks& EnvelopeHooks() {
  static TEnvelopeHooks hooks;
  return hooks;
}

// Changes the DC as well as the settings of the job, so call it only between pages. An envelope of
// 13680 x 5940 twips is looked up as 1048 x 2413 tenths of a millimetre, short side first.
void SetEnvelopePaper(TPrintJob& J, std::int32_t Width, std::int32_t Height) {
  const std::uint8_t feed = Options.Internal.Envelopes.FeedMethod;
  const std::int32_t shortSide = envelopeTwipsToTenthsMm(std::min(Width, Height)),
                     longSide = envelopeTwipsToTenthsMm(std::max(Width, Height));
  bool notFound = false;
  const POINT paper = FindSmallestPrinterPaper(GetPrinterPaperSizes(J.PrinterName), shortSide, longSide, notFound);
  DEVMODE s = J.Settings;
  s.dmFields = DM_ORIENTATION;
  s.dmOrientation = FeedsLandscape(feed) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The paper is described upright, short side as the width; dmOrientation alone turns it.
  const std::int32_t pw = std::min(paper.x, paper.y), ph = std::max(paper.x, paper.y);
  const std::int32_t code = GetPaperCode(MulDiv(pw, 1440, 254), MulDiv(ph, 1440, 254));
  if (code == DMPAPER_LETTER || code == DMPAPER_A4) {
    s.dmPaperSize = static_cast<short>(code);
    s.dmFields |= DM_PAPERSIZE;
  } else {
    // Paper size 0 makes the width and length fields count instead of a standard paper code.
    s.dmPaperSize = 0;
    s.dmPaperWidth = static_cast<short>(pw);
    s.dmPaperLength = static_cast<short>(ph);
    s.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
  }
  // The stored settings follow the DC, so the next call starts from what was last applied.
  ResetDC(J.DC, s);
  J.Settings = s;
}

bool PrintEnvelopes(const TEnvelopeChoice& Choice, TDoc* Doc) {
  if (IsPrinting()) return false;
  if (Choice.Mode == TEnvelopeMode::Selected && !Doc) return false;
  // 1.
  TPrintJob job;
  TakeMainWindowSnapshot(job);
  // 2.
  auto& dialog = EnvelopeHooks().ShowEnvelopePrintDialog;
  if (!(dialog ? dialog(job) : ShowEnvelopePrintDialog(job))) return false;
  // 3.
  job.DC = CreatePrinterDC(job.PrinterName, job.Settings);
  if (!job.DC) {
    ShowError("Cannot initialize printer.");
    return false;
  }
  // 4.-7. Whatever fails on the way (a page that cannot be drawn, a job
  // that cannot be written), the job is dropped, the message names the
  // printer, and the document, the screen and the main window are put back.
  std::unique_ptr<TDoc> hidden;
  TDoc* printed = nullptr;
  std::int32_t savedZoom = 0;
  bool printedAny = false, started = false, flagsPushed = false;
  HWND main = mainWindowHandle();
  std::string failure;
  try {
    // 4. The pages.
    printed = Doc;
    // An empty range until the pages are known; no job is started while last is below first.
    std::int32_t first = 0, last = -1;
    if (Choice.Mode == TEnvelopeMode::Selected) {
      // Page numbers are valid only after pagination, so this precedes the lookup of both ends.
      // Without a selection both ends are the caret, which gives a single page.
      PaginateIfNeeded(*Doc);
      TTextPos a = Doc->Caret, b = Doc->Caret;
      if (HasSelection(*Doc)) {
        TFragment bounds;
        Doc->Selection->GetBounds(bounds);
        a = bounds.StartPos;
        b = bounds.EndPos;
      }
      LocatePos(*Doc, a, false);
      LocatePos(*Doc, b, true);
      first = a.Page;
      last = b.Page;
    } else {
      hidden = std::make_unique<TDoc>(true);
      hidden->EnsureFinalMark = 1;
      // The envelopes go in before the view mode and the pagination, since the page count read
      // below must include them.
      AddEnvelopes(*hidden, Choice, true);
      hidden->SetViewMode(vmPrintLayout);
      PaginateIfNeeded(*hidden);
      printed = hidden.get();
      first = 0;
      last = hidden->Pages->Count - 1;
    }
    job.Doc = job.PrintedDoc = printed;
    // 5.
    SetCurrentPrintJob(&job);
    printed->PushFlag(mfNoView);
    printed->PushFlag(mfRenderingPreview);
    // Tells the cleanup that two flags must be popped and the zoom restored; a failure before this
    // point skips both.
    flagsPushed = true;
    savedZoom = printed->Zoom;
    GetColorManager()->UsePrintColors();
    if (main) EnableWindow(main, FALSE);
    if (first <= last && startEnvelopeJob(job)) {
      started = true;
      // 6.
      TEnvelopeRun run{job};
      const std::int32_t copies = std::max(1, job.Copies);
      std::int32_t count = 0;
      const auto page = [&](std::int32_t P) {
        printEnvelopePage(run, *printed, P);
        if (PrintHooks().CellPrinted) PrintHooks().CellPrinted(++count);
      };
      // For two copies of pages 0 and 1, collated printing gives 0, 1, 0, 1 and the other order 0,
      // 0, 1, 1.
      if (job.Collated) {
        for (std::int32_t c = 0; c < copies; ++c)
          for (std::int32_t p = first; p <= last; ++p) page(p);
      } else {
        for (std::int32_t p = first; p <= last; ++p)
          for (std::int32_t c = 0; c < copies; ++c) page(p);
      }
      // 7.
      CurrentFontDC = nullptr;
      // Cleared before EndDoc, so that the cleanup does not abort a job that has already been
      // ended.
      started = false;
      printedAny = EndDoc(job.DC) > 0;
      if (!printedAny) {
        failure = GetPrintJobError(job.DC);
        if (failure.empty()) failure = "the job could not be finished";
      }
    }
  } catch (const EAbort&) {
    printedAny = false;
  } catch (const std::exception& e) {
    failure = e.what();
    printedAny = false;
  } catch (...) {
    failure = "an unknown error";
    printedAny = false;
  }
  if (started) AbortDoc(job.DC);
  CurrentFontDC = nullptr;
  SetCurrentPrintJob(nullptr);
  DeleteDC(job.DC);
  GetColorManager()->UseScreenColors();
  if (flagsPushed) {
    // Must run before the hidden document is released, because printed may point at it.
    printed->SetZoom(savedZoom);
    printed->PopFlag();
    printed->PopFlag();
  }
  hidden.reset();
  if (main) {
    EnableWindow(main, TRUE);
    InvalidateRect(main, nullptr, FALSE);
  }
  if (!failure.empty())
    ShowError(FormatMessage("Printing on \"%s\" failed: %s", job.PrinterName.c_str(), failure.c_str()));
  // 8.
  job.MainWindowSnapshot.reset();
  return printedAny;
}
