// Printers over CUPS and the built-in PDF printer, their settings and papers,
// and the jobs behind printer DCs.
#include "platform/printing/Printers.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/files/Files.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/system/Errors.h"

// Finds printers through CUPS, adds one built-in printer that writes PDF files, and carries the
// pages of a printer DC to a queue or a file. Functions that take a printer name answer for the
// built-in printer without a connection; for others they open a short-lived TCups and look the
// name up afresh. CreatePrinterDC ties a TJob to the DC, Begin names a temporary PDF for the
// pages, and Submit delivers it or Abort drops it. Paper sizes are held in tenths of a millimetre
// and converted at the edges: hundredths for CUPS, twips for margins, pixels for the DC.
const char* const BuiltInPdfPrinter = "Save as PDF";

namespace {

// ---- CUPS ---------------------------------------------------------------------------
// A connection to the scheduler with the destination list, both released together.
struct TCups {
  http_t* Http = nullptr;
  cups_dest_t* Dests = nullptr;
  int Count = 0;
  // A failed connection leaves Http and Dests null and Count 0, so loops over the list do nothing
  // and Find returns null. Callers that only need a destination can therefore test Find's result
  // alone.
  explicit TCups(int TimeoutMs) {
    Http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, TimeoutMs, nullptr);
    if (Http) Count = cupsGetDests2(Http, &Dests);
  }
  ~TCups() {
    if (Dests) cupsFreeDests(Count, Dests);
    if (Http) httpClose(Http);
  }
  // The destructor frees the list and closes the connection, so a copy would release both twice.
  TCups(const TCups&) = delete;
  TCups& operator=(const TCups&) = delete;
  // The result points into Dests and is valid only while this object lives. The null instance asks
  // for the queue itself, not for one of its saved option sets.
  cups_dest_t* Find(const std::string& Name) const {
    return Name.empty() ? nullptr : cupsGetDest(Name.c_str(), nullptr, Count, Dests);
  }
};

constexpr int ConnectTimeoutMs = 5000;

// Hundredths of a millimetre (CUPS) to twips.
LONG hmmToTwips(int V) { return static_cast<LONG>((static_cast<long long>(V) * 1440 + 1270) / 2540); }

// ---- papers ------------------------------------------------------------------------
// The papers of the built-in printer (tenths of a millimetre).
constexpr POINT PdfPapers[] = {{2970, 4200}, {2100, 2970}, {1480, 2100}, {2500, 3530}, {1760, 2500},
                               {2159, 2794}, {2159, 3556}, {1841, 2667}, {2794, 4318}, {1048, 2413},
                               {1100, 2200}, {1620, 2290}, {1140, 1620}, {984, 1905}};

// The PWG media name of a paper (tenths of a millimetre, portrait).
std::string mediaName(std::int32_t W, std::int32_t H) {
  // CUPS measures in hundredths of a millimetre, hence the factor 10: A4 goes in as 21000 by
  // 29700. An empty result means no name was found, and sendToCups then sends no media option.
  pwg_media_t* m = pwgMediaForSize(W * 10, H * 10);
  return m && m->pwg ? m->pwg : std::string();
}

// ---- jobs --------------------------------------------------------------------------
// A job's pages go to a PDF in the private temporary folder; Submit hands it
// to CUPS or moves it onto the output file.
class TJob : public TPrinterJob {
 public:
  TJob(std::string Printer, const DEVMODE& Settings) : Printer(std::move(Printer)), Settings(Settings) {}
  // A job that is destroyed without Submit or Abort still removes its temporary file.
  ~TJob() override { dropTemp(); }
  bool Begin(const DOCINFOW& Info, std::string& PdfFile) override;
  bool Submit() override;
  void Abort() override;

  std::string Printer;
  DEVMODE Settings;      // the settings of the job's first page
  bool PaperFixed = false;  // a page's settings arrived after the job began
  // True from a successful Begin until Submit or Abort; Begin refuses a second job while it is
  // set.
  bool Started = false;
  // The reason for the last failure in words. It outlives Submit and Abort, so GetPrintJobError
  // can read it afterwards; the next Begin clears it.
  std::string Error;

 private:
  // Temp is the PDF this job must delete, empty when there is none. A non-empty Output sends the
  // pages to that file instead of a queue.
  std::string Temp, Output, Title;
  // Dest points into the list held by Cups, so this connection has to stay open for as long as
  // Dest and DestInfo are in use.
  std::unique_ptr<TCups> Cups;
  cups_dest_t* Dest = nullptr;
  cups_dinfo_t* DestInfo = nullptr;
  int JobId = 0;
  // Records the reason for GetPrintJobError and the code for GetLastError, and returns false so
  // that callers can return its result directly.
  bool fail(DWORD Code, const std::string& Reason) {
    Error = Reason;
    SetLastError(Code);
    return false;
  }
  // Releases whatever the job holds and may be called repeatedly, since each member is emptied
  // once released. DestInfo is freed before the connection it was obtained through, and Dest is
  // cleared because its list goes with Cups.
  void dropTemp() {
    if (!Temp.empty()) unlink(Temp.c_str());
    Temp.clear();
    if (DestInfo) cupsFreeDestInfo(DestInfo);
    DestInfo = nullptr;
    Cups.reset();
    Dest = nullptr;
  }
  bool moveOntoOutput();
  bool sendToCups();
};

bool TJob::Begin(const DOCINFOW& Info, std::string& PdfFile) {
  Error.clear();
  // Checked before any member but Error changes: overwriting Temp here would lose the name of the
  // open job's file.
  if (Started) return fail(ERROR_INVALID_PARAMETER, "a job is already open");
  auto utf8 = [](const WCHAR* Text) {
    std::u16string t;
    // A null pointer gives an empty text, so a missing title or output name needs no check of its
    // own.
    for (const WCHAR* p = Text; p && *p; ++p) t += static_cast<char16_t>(*p);
    return WideToUtf8(t);
  };
  Title = utf8(Info.lpszDocName);
  Output = utf8(Info.lpszOutput);
  PaperFixed = false;
  // The built-in printer has no queue to fall back on. A CUPS printer may also be given an output
  // file; the scheduler is then not contacted at all.
  if (PrinterWritesFile(Printer) && Output.empty()) return fail(ERROR_INVALID_PARAMETER, "no file was chosen");
  // The printer must be there; its job is made when the pages are complete,
  // so that a print that fails or is dropped leaves no job in its queue.
  if (Output.empty()) {
    TCups cups(ConnectTimeoutMs);
    cups_dest_t* dest = cups.Find(Printer);
    if (!cups.Http || !dest) return fail(ERROR_FILE_NOT_FOUND, "the printer cannot be reached");
    // Being in the list does not show that the queue answers, so its details are requested as well
    // and dropped again. Submit makes a new connection, as printing the pages may take long.
    cups_dinfo_t* info = cupsCopyDestInfo(cups.Http, dest);
    if (!info) return fail(ERROR_FILE_NOT_FOUND, cupsLastErrorString());
    cupsFreeDestInfo(info);
  }
  const std::string folder = GetPrivateTempFolder();
  Temp = folder.empty() ? std::string() : CreateUniqueFile(folder, "print-", ".pdf");
  if (Temp.empty()) {
    // Saved first, because the calls in dropTemp may change errno.
    const int e = errno;
    dropTemp();
    return fail(ErrnoToError(e), std::strerror(e));
  }
  Started = true;
  PdfFile = Temp;
  return true;
}

// Puts the finished PDF at Output, replacing a file of that name. A plain rename does it within
// one file system; otherwise the data is copied and the copy renamed.
bool TJob::moveOntoOutput() {
  if (rename(Temp.c_str(), Output.c_str()) == 0) {
    // The file now lives under its final name, so dropTemp must have nothing left to delete.
    Temp.clear();
    return true;
  }
  if (errno != EXDEV) return fail(ErrnoToError(errno), std::strerror(errno));
  // Another file system: a copy beside the output first, then the rename.
  std::string folder = Output.substr(0, Output.find_last_of('/') + 1);
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the folder is empty and
  // means the current one. "out/a.pdf" gives "out/".
  if (folder.empty()) folder = "./";
  int out = -1;
  // Made in the output's own folder so that the last rename stays on one file system, and Output
  // never holds a half-written PDF.
  const std::string near = CreateUniqueFile(folder, ".print-", ".pdf", &out);
  if (near.empty()) return fail(ErrnoToError(errno), std::strerror(errno));
  const int in = open(Temp.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0;
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    // A short write counts as a failure, as does a read error (n below 0).
    ok = n > 0 && write(out, buffer, static_cast<size_t>(n)) == n;
  }
  const int e = errno;
  if (in >= 0) close(in);
  // The call stands left of the && so that it runs even after a failed copy; close below does the
  // same and so never leaks the descriptor. Data is flushed before the rename makes it visible as
  // Output.
  ok = fsync(out) == 0 && ok;
  ok = close(out) == 0 && ok;
  // Temp keeps its name here, unlike after the direct rename, so that dropTemp deletes the source
  // of the copy.
  if (ok && rename(near.c_str(), Output.c_str()) == 0) return true;
  unlink(near.c_str());
  return fail(ErrnoToError(e ? e : EIO), std::strerror(e ? e : EIO));
}

// Creates the job, streams the temporary PDF as its single document and finishes it. Cups, Dest
// and DestInfo stay set on return; Submit releases them through dropTemp.
bool TJob::sendToCups() {
  Cups = std::make_unique<TCups>(ConnectTimeoutMs);
  Dest = Cups->Find(Printer);
  if (!Cups->Http || !Dest) return fail(ERROR_FILE_NOT_FOUND, "the printer cannot be reached");
  DestInfo = cupsCopyDestInfo(Cups->Http, Dest);
  if (!DestInfo) return fail(ERROR_FILE_NOT_FOUND, cupsLastErrorString());
  // The job's attributes: sides and paper of its first page, one copy (the
  // program makes its copies itself), then what the user chose among the
  // printer's own options, which wins.
  cups_option_t* options = nullptr;
  int count = 0;
  const char* sides = Settings.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                      : Settings.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                              : "one-sided";
  count = cupsAddOption("sides", sides, count, &options);
  std::int32_t w = 0, h = 0;
  GetSettingsPaper(Settings, w, h);
  // GetSettingsPaper has already turned the sheet for landscape, while mediaName wants portrait,
  // so the sides are sorted again: 2970 by 2100 becomes 2100 by 2970.
  const std::string media = mediaName(std::min(w, h), std::max(w, h));
  if (!media.empty()) count = cupsAddOption("media", media.c_str(), count, &options);
  count = cupsAddOption("copies", "1", count, &options);
  // Added last because cupsAddOption replaces an earlier value of the same name; a "sides" or
  // "media" chosen by the user thus displaces the one above.
  for (const auto& [name, value] : Settings.JobOptions) count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  const char* title = Title.empty() ? "Document" : Title.c_str();
  bool ok = cupsCreateDestJob(Cups->Http, Dest, DestInfo, &JobId, title, count, options) == IPP_STATUS_OK &&
            cupsStartDestDocument(Cups->Http, Dest, DestInfo, JobId, title, CUPS_FORMAT_PDF, 0, nullptr, 1) ==
                HTTP_STATUS_CONTINUE;
  cupsFreeOptions(count, options);
  const int in = ok ? open(Temp.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  ok = in >= 0;
  char buffer[65536];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    ok = n > 0 && cupsWriteRequestData(Cups->Http, buffer, static_cast<size_t>(n)) == HTTP_STATUS_CONTINUE;
  }
  if (in >= 0) close(in);
  // JobId is still 0 if no job was created, and there is then nothing to finish or cancel. After a
  // failed transfer the request is finished all the same, before the job is cancelled.
  const bool finished = JobId && cupsFinishDestDocument(Cups->Http, Dest, DestInfo) == IPP_STATUS_OK;
  if (ok && finished) return true;
  // Read before the cancel request, which would replace the message with its own outcome.
  Error = cupsLastErrorString();
  if (JobId) cupsCancelDestJob(Cups->Http, Dest, JobId);
  SetLastError(ERROR_WRITE_FAULT);
  return false;
}

bool TJob::Submit() {
  if (!Started) return fail(ERROR_INVALID_PARAMETER, "no job is open");
  // Cleared before the outcome is known: a failed Submit also ends the job and loses its pages, so
  // another try needs a new Begin.
  Started = false;
  const bool ok = Output.empty() ? sendToCups() : moveOntoOutput();
  JobId = 0;
  dropTemp();
  return ok;
}

// Needs no request to CUPS, since a queue only gets a job during Submit.
void TJob::Abort() {
  Started = false;
  JobId = 0;
  dropTemp();
}

std::int32_t toPixels(std::int32_t TenthsMm) {
  // 254 tenths of a millimetre are one inch, and 127 rounds to nearest: 2540 gives exactly ten
  // times PrinterDpi.
  return static_cast<std::int32_t>((static_cast<long long>(TenthsMm) * PrinterDpi + 127) / 254);
}

}  // namespace

std::vector<std::string> EnumPrinterNames(int TimeoutMs) {
  std::vector<std::string> names;
  TCups cups(TimeoutMs);
  // Instances are saved option sets of a queue already listed under the same name, so they are
  // left out. The built-in printer follows last, and is the whole list when the scheduler cannot
  // be reached.
  for (int i = 0; i < cups.Count; ++i)
    if (!cups.Dests[i].instance) names.emplace_back(cups.Dests[i].name);
  names.emplace_back(BuiltInPdfPrinter);
  return names;
}

std::string GetDefaultPrinterName() {
  TCups cups(ConnectTimeoutMs);
  for (int i = 0; i < cups.Count; ++i)
    if (cups.Dests[i].is_default && !cups.Dests[i].instance) return cups.Dests[i].name;
  // Also the answer when there is no connection, or when the default is an instance rather than a
  // plain queue.
  return BuiltInPdfPrinter;
}

bool PrinterWritesFile(const std::string& Printer) { return Printer == BuiltInPdfPrinter; }

// Yields the sheet as the page is seen, in tenths of a millimetre. A Letter or A4 size code
// overrides the stored width and length; any other code leaves them in force.
void GetSettingsPaper(const DEVMODE& S, std::int32_t& Width, std::int32_t& Height) {
  std::int32_t w = S.dmPaperWidth, h = S.dmPaperLength;
  if (S.dmPaperSize == DMPAPER_LETTER) w = 2159, h = 2794;
  else if (S.dmPaperSize == DMPAPER_A4) w = 2100, h = 2970;
  // One unusable side discards both, giving A4 rather than a mixture.
  if (w <= 0 || h <= 0) w = 2100, h = 2970;
  // Sorting first makes the result depend on dmOrientation alone, not on the order in which the
  // sides were stored. Letter in landscape gives 2794 by 2159.
  const std::int32_t lo = std::min(w, h), hi = std::max(w, h);
  const bool landscape = S.dmOrientation == DMORIENT_LANDSCAPE;
  Width = landscape ? hi : lo;
  Height = landscape ? lo : hi;
}

bool DocumentProperties(const std::string& Printer, DEVMODE& Settings) {
  // Starts from defaults, so nothing of the caller's earlier settings survives, even when the
  // printer is not found. Of the queue's own options only the paper is taken over.
  Settings = DEVMODE{};
  Settings.dmDeviceName = Printer;
  if (PrinterWritesFile(Printer)) return true;
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return false;
  if (const char* media = cupsGetOption("media", dest->num_options, dest->options))
    if (pwg_media_t* m = pwgMediaForPWG(media); m && m->width > 0 && m->length > 0) {
      Settings.dmPaperWidth = static_cast<short>(m->width / 10);
      Settings.dmPaperLength = static_cast<short>(m->length / 10);
      // Sizes other than these two get code 0, which makes GetSettingsPaper use the width and
      // length just stored.
      Settings.dmPaperSize = Settings.dmPaperWidth == 2159 && Settings.dmPaperLength == 2794 ? DMPAPER_LETTER
                             : Settings.dmPaperWidth == 2100 && Settings.dmPaperLength == 2970 ? DMPAPER_A4
                                                                                                : 0;
    }
  return true;
}

// Sizes are in tenths of a millimetre. An empty list can mean an unknown printer, an unreachable
// one or one that reports no media.
std::vector<POINT> GetPrinterPaperSizes(const std::string& Printer) {
  if (PrinterWritesFile(Printer)) return std::vector<POINT>(std::begin(PdfPapers), std::end(PdfPapers));
  std::vector<POINT> papers;
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return papers;
  cups_dinfo_t* info = cupsCopyDestInfo(cups.Http, dest);
  if (!info) return papers;
  const int n = cupsGetDestMediaCount(cups.Http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
  for (int i = 0; i < n; ++i) {
    cups_size_t size;
    if (cupsGetDestMediaByIndex(cups.Http, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) && size.width > 0)
      papers.push_back(POINT{size.width / 10, size.length / 10});
  }
  cupsFreeDestInfo(info);
  return papers;
}

// Margins are in twips and stay zero on failure; false then tells them apart from the true zero
// margins of the built-in printer.
bool GetPrinterMinMargins(const std::string& Printer, const DEVMODE& Settings, RECT& Margins) {
  Margins = RECT{0, 0, 0, 0};
  if (PrinterWritesFile(Printer)) return true;
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return false;
  cups_dinfo_t* info = cupsCopyDestInfo(cups.Http, dest);
  if (!info) return false;
  std::int32_t w = 0, h = 0;
  GetSettingsPaper(Settings, w, h);
  cups_size_t size;
  const bool found = cupsGetDestMediaBySize(cups.Http, dest, info, std::min(w, h) * 10, std::max(w, h) * 10,
                                            CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
  cupsFreeDestInfo(info);
  if (!found) return false;
  // CUPS gives the margins of the portrait sheet; a landscape page turns them.
  const RECT portrait{hmmToTwips(size.left), hmmToTwips(size.top), hmmToTwips(size.right), hmmToTwips(size.bottom)};
  // The sheet is turned so that its top edge becomes the left one. Portrait margins of left 100,
  // top 200, right 300, bottom 400 become left 200, top 300, right 400, bottom 100.
  Margins = w > h ? RECT{portrait.top, portrait.right, portrait.bottom, portrait.left} : portrait;
  return true;
}

bool GetPrinterInfo(const std::string& Printer, TPrinterInfo& Info) {
  Info = TPrinterInfo{};
  if (PrinterWritesFile(Printer)) {
    Info.Status = "Ready";
    Info.Type = "PDF file";
    Info.Where = "a file you choose";
    return true;
  }
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return false;
  auto option = [&](const char* Name) {
    const char* v = cupsGetOption(Name, dest->num_options, dest->options);
    return std::string(v ? v : "");
  };
  const std::string state = option("printer-state");
  // A state other than these three is shown as CUPS gave it. Reasons are appended below, so state
  // 3 with "media-low" reads "Ready (media-low)".
  Info.Status = state == "3" ? "Ready" : state == "4" ? "Printing" : state == "5" ? "Stopped" : state;
  const std::string reasons = option("printer-state-reasons");
  if (!reasons.empty() && reasons != "none") Info.Status += " (" + reasons + ")";
  Info.Type = option("printer-make-and-model");
  Info.Where = option("printer-location");
  Info.Comment = option("printer-info");
  return true;
}

namespace {

// The options the print dialog decides itself, or that are no choice of paper or output.
bool dialogOwnsOption(const std::string& Name) {
  static const char* const owned[] = {"copies", "page-ranges", "orientation-requested", "number-up", "job-name",
                                      "job-priority", "job-hold-until", "job-sheets", "ipp-attribute-fidelity",
                                      "multiple-document-handling", "media-col", "finishings-col",
                                      "document-format", "job-account-id", "job-accounting-user-id",
                                      "job-password", "job-password-encryption", "overrides", "pages-per-subset"};
  return std::find_if(std::begin(owned), std::end(owned), [&](const char* o) { return Name == o; }) != std::end(owned);
}

// A value of an option as cupsAddOption takes it (enums by number).
std::string optionValue(ipp_attribute_t* Attr, int Index) {
  // Value types not handled here, such as ranges and collections, give an empty string, which
  // GetPrinterOptions skips.
  switch (ippGetValueTag(Attr)) {
    case IPP_TAG_ENUM:
    case IPP_TAG_INTEGER: return std::to_string(ippGetInteger(Attr, Index));
    case IPP_TAG_KEYWORD:
    case IPP_TAG_NAME:
    case IPP_TAG_NAMELANG: {
      const char* v = ippGetString(Attr, Index, nullptr);
      return v ? v : "";
    }
    default: return "";
  }
}

// A caption for a keyword the printer gives none for: "two-sided-long-edge"
// reads "Two sided long edge".
std::string readable(const std::string& Keyword) {
  std::string text = Keyword;
  std::replace(text.begin(), text.end(), '-', ' ');
  std::replace(text.begin(), text.end(), '_', ' ');
  // Only a to z is raised, so the result does not depend on the process locale.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

}  // namespace

// Lists the options worth offering: those the printer accepts at job creation, that the dialog
// does not decide itself, and that have at least two usable values.
bool GetPrinterOptions(const std::string& Printer, std::vector<TPrinterOption>& Options) {
  Options.clear();
  if (PrinterWritesFile(Printer)) return true;
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return false;
  cups_dinfo_t* info = cupsCopyDestInfo(cups.Http, dest);
  if (!info) return false;
  // The attributes and strings found here belong to info, which is therefore freed only after the
  // loop.
  ipp_attribute_t* names = cupsFindDestSupported(cups.Http, dest, info, "job-creation-attributes");
  for (int n = 0; names && n < ippGetCount(names); ++n) {
    const char* name = ippGetString(names, n, nullptr);
    if (!name || dialogOwnsOption(name)) continue;
    ipp_attribute_t* supported = cupsFindDestSupported(cups.Http, dest, info, name);
    if (!supported) continue;
    const ipp_tag_t tag = ippGetValueTag(supported);
    if (tag != IPP_TAG_KEYWORD && tag != IPP_TAG_ENUM && tag != IPP_TAG_NAME && tag != IPP_TAG_NAMELANG) continue;
    TPrinterOption option;
    option.Name = name;
    const char* caption = cupsLocalizeDestOption(cups.Http, dest, info, name);
    // A caption equal to the option's own name counts as no translation and is replaced by the
    // readable form; values are treated the same way below.
    option.Caption = caption && *caption && option.Name != caption ? caption : readable(name);
    for (int i = 0; i < ippGetCount(supported); ++i) {
      const std::string value = optionValue(supported, i);
      if (value.empty()) continue;
      // Enums are shown by their keyword.
      const char* keyword = tag == IPP_TAG_ENUM ? ippEnumString(name, ippGetInteger(supported, i)) : value.c_str();
      if (!keyword) continue;
      const char* shown = cupsLocalizeDestValue(cups.Http, dest, info, name, keyword);
      std::string text = shown && *shown && std::strcmp(shown, keyword) != 0 ? shown : readable(keyword);
      // Papers by their common names ("A4", "Letter") where they have one.
      if (option.Name == "media")
        if (pwg_media_t* m = pwgMediaForPWG(keyword); m && m->ppd) text = m->ppd;
      // The first part is the raw value for the job, such as an enum's number; the second is only
      // for display.
      option.Choices.emplace_back(value, text);
    }
    // With fewer than two choices there is nothing to decide.
    if (option.Choices.size() < 2) continue;
    if (ipp_attribute_t* d = cupsFindDestDefault(cups.Http, dest, info, name); d && ippGetValueTag(d) == tag)
      option.Default = optionValue(d, 0);
    Options.push_back(std::move(option));
  }
  cupsFreeDestInfo(info);
  return true;
}

bool PrinterTakesPaper(const std::string& Printer, std::int32_t Width, std::int32_t Height) {
  if (PrinterWritesFile(Printer)) return true;
  TCups cups(ConnectTimeoutMs);
  cups_dest_t* dest = cups.Find(Printer);
  if (!dest) return false;
  cups_dinfo_t* info = cupsCopyDestInfo(cups.Http, dest);
  if (!info) return false;
  cups_size_t size;
  // Sides are sorted because CUPS lists sheets in portrait, so either orientation of a paper gets
  // the same answer.
  const bool takes = cupsGetDestMediaBySize(cups.Http, dest, info, std::min(Width, Height) * 10,
                                            std::max(Width, Height) * 10, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0;
  cupsFreeDestInfo(info);
  return takes;
}

// Only checks that the queue is listed; whether it answers is tested in TJob::Begin. The page is
// sized from the oriented paper.
HDC CreatePrinterDC(const std::string& Printer, const DEVMODE& Settings) {
  if (!PrinterWritesFile(Printer)) {
    TCups cups(ConnectTimeoutMs);
    if (!cups.Find(Printer)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
  }
  std::int32_t w = 0, h = 0;
  GetSettingsPaper(Settings, w, h);
  return CreateJobPrinterDC(new TJob(Printer, Settings), toPixels(w), toPixels(h), PrinterDpi, PrinterDpi);
}

HDC ResetDC(HDC DC, const DEVMODE& Settings) {
  auto* job = dynamic_cast<TJob*>(GetPrinterJob(DC));
  // Null for a DC whose job is not a TJob, which is then left unchanged.
  if (!job) return nullptr;
  std::int32_t w = 0, h = 0;
  GetSettingsPaper(Settings, w, h);
  // Done before the job's settings are touched, so a refused page size leaves them as they were.
  if (!SetPrinterPageSize(DC, toPixels(w), toPixels(h))) return nullptr;
  // The job's paper and sides are those of its first page.
  if (!job->PaperFixed) job->Settings = Settings;
  // Before Begin each call replaces the job's settings. The first call after it still does and
  // then fixes them; later calls change only the page size.
  if (job->Started) job->PaperFixed = true;
  return DC;
}

std::string GetPrintJobError(HDC DC) {
  auto* job = dynamic_cast<TJob*>(GetPrinterJob(DC));
  return job ? job->Error : std::string();
}
