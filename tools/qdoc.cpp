// qdoc: loads documents through the load driver and prints or converts them.
//   qdoc text FILE       the text as UTF-8, a paragraph a line, stories in order
//   qdoc dump FILE       a stable dump of the model
//   qdoc convert IN OUT  loads IN and saves OUT in the format of OUT's extension
//                       (.htm and .html: a web page, pictures beside it)
//   qdoc paginate FILE   the page count and, per page, its section, number of
//                        lines and first words
//   qdoc convert --interchange IN OUT
//                        the same, RTF written for other programs (metafile
//                        pictures, escaped text) instead of compact RTF
//   qdoc render FILE [--page N] [--zoom Z] --out PNG
//                        draws page N (from 1) at Z percent as the view paints it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/layout/PageSummary.h"
#include "document/paint/DocPaint.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "formats/images/PictureClasses.h"
#include "formats/web/HtmlWriter.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"

namespace {

// Questions get their default: opening a plain-text look-alike is refused,
// a file in use is read from a copy.
class TToolHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override {
    std::cerr << "qdoc: " << MessageRequest.Text << "\n";
    if (MessageRequest.OptionalIndex == 0) return mrYes;
    return (MessageRequest.Buttons & MsgButton(mbCancel)) ? mrCancel : mrNo;
  }
};

int usage() {
  std::cerr << "usage: qdoc text FILE | qdoc dump FILE | qdoc convert [--interchange] IN OUT | qdoc paginate FILE\n"
               "       qdoc render FILE [--page N] [--zoom Z] --out PNG\n";
  return 2;
}

bool load(TDoc& doc, const std::string& name) {
  doc.EnsureFinalMark = 1;
  // qdoc only reads: a file another process holds is read from a copy.
  doc.NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = name;
  o.Format = dfDetect;
  return LoadDocument(doc, o);
}

std::string parText(TPar* par) {
  std::u16string wide = par->GetWideText();
  std::u16string out;
  const std::uint8_t* t = reinterpret_cast<const std::uint8_t*>(par->CharText.Data);
  for (std::size_t i = 0; i < wide.size() && i < static_cast<std::size_t>(par->GetLength()); ++i) {
    const std::uint8_t b = t[i];
    if (b >= 32 || b == ctWideChar) out += wide[i];
    else if (b == scTab) out += u'\t';
    else if (b == scNonBreakingSpace) out += u'\u00A0';
    else if (b == scEmDash) out += u'\u2014';
    else if (b == scEnDash) out += u'\u2013';
    else if (b == scNonBreakingHyphen) out += u'\u2011';
    else if (b == scLineBreak || b == scColumnBreak) out += u'\u2028';
    else if (b == scPageBreak) out += u'\f';
    else if (b == ctCellEnd) out += u'\t';
  }
  return WideToUtf8(out);
}

void printText(TDoc& doc) {
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) std::cout << parText(doc.GetPar(i)) << "\n";
}

// Draws one page as the document view would, into a PNG file.
int render(int argc, char** argv) {
  std::string file, out;
  long page = 1, zoom = 100;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](long& Value, long Low, long High) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      Value = std::strtol(argv[++i], &end, 10);
      return end && *end == 0 && Value >= Low && Value <= High;
    };
    if (a == "--page") {
      if (!number(page, 1, 100000)) return usage();
    } else if (a == "--zoom") {
      if (!number(zoom, MinZoom, MaxZoom)) return usage();
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (file.empty() && a.rfind("--", 0) != 0) {
      file = a;
    } else {
      return usage();
    }
  }
  if (file.empty() || out.empty()) return usage();
  // A document with a view (but no window), painted into an off-screen surface.
  TDoc doc(false);
  if (!load(doc, file)) return 1;
  CreateServiceBitmaps();
  // All pages are laid out first, as the view's background layout would
  // have them: page counts in headers and footers are then final.
  PaginateIfNeeded(doc);
  TServiceBitmap surface;
  if (!RenderPage(doc, static_cast<std::int32_t>(page - 1), static_cast<std::int32_t>(zoom), surface)) {
    std::cerr << "qdoc: the document has no page " << page << "\n";
    return 1;
  }
  if (!SaveDCAsPng(surface.DC, out)) {
    std::cerr << "qdoc: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  TToolHost host;
  SetMessageBoxHost(&host);
  RegisterDocumentFormats();
  RegisterCodecPictureFormats();
  FileServices().Quiet = true;
  const std::string cmd = argv[1];
  if (cmd == "render") return render(argc, argv);
  TDoc doc(true);
  if (cmd == "paginate" && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    std::cout << FormatPageSummaries(SummarizePages(doc));
    return 0;
  }
  if ((cmd == "text" || cmd == "dump") && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    if (cmd == "text") printText(doc);
    else std::cout << DumpDocument(doc, true);
    return 0;
  }
  const bool interchange = cmd == "convert" && argc == 5 && std::strcmp(argv[2], "--interchange") == 0;
  if (cmd == "convert" && (argc == 4 || interchange)) {
    if (interchange) {
      Options.LoadSave.Flags = static_cast<std::uint16_t>(Options.LoadSave.Flags & ~0x0001);
      ++argv;
    }
    if (!load(doc, argv[2])) return 1;
    const std::string out = argv[3];
    if (IsWebPageName(out)) return WriteWebPage(doc, out) == 0 ? 0 : 1;
    TDocSavingOptions o;
    o.Format = DocFormatFromFileName(out);
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
    doc.FileName = out;
    // A text output keeps the source's text encoding only when the source was text.
    if (doc.Format < dfText) doc.TextEncoding = 0;
    return SaveDocument(doc, o) == 0 ? 0 : 1;
  }
  return usage();
}
