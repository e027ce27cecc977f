// qdoc: loads documents through the load driver and prints or converts them.
//   qdoc text FILE       the text as UTF-8, a paragraph a line (after its list
//                        number), stories in order
//   qdoc dump FILE       a stable dump of the model
//   qdoc convert IN OUT  loads IN and saves OUT in the format of OUT's extension
//                       (.htm and .html: a web page, pictures beside it;
//                       .epub: an e-book with the document's properties)
//   qdoc paginate FILE   the page count and, per page, its section, number of
//                        lines and first words
//   qdoc convert --interchange IN OUT
//                        the same, RTF written for other programs (metafile
//                        pictures, escaped text) instead of compact RTF
//   qdoc render FILE [--page N] [--zoom Z] --out PNG
//                        draws page N (from 1) at Z percent as the view paints it
//   qdoc hyphenate [--lang LANG] WORD...
//                        a line a word: the word, a space and the word with a
//                        hyphen at every break line layout may use; LANG is
//                        en (the default), de, fr, es or a language id
//   --password-file PW   (with text, dump and convert) the password of
//                        encrypted documents read or written: the file's
//                        first line, as UTF-8. Never taken from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <iostream>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/utils/Locale.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/layout/PageSummary.h"
#include "document/paint/DocPaint.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/DocDump.h"
#include "files/DocFormats.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/PictureClasses.h"
#include "formats/web/Epub.h"
#include "formats/web/HtmlWriter.h"
#include "operations/ListNumbering.h"
#include "operations/ModelEditingServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "proofing/ProofingServices.h"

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

// The book of a document with the default e-book settings, its properties as
// the metadata (the file name when it has no title).
int writeEbook(TDoc& Doc, const std::string& FileName) {
  TSaveDocAsEbook_Options meta;
  meta.Title = Doc.Props.Title;
  if (meta.Title.empty()) {
    std::string stem = FileName.substr(FileName.find_last_of('/') + 1);
    meta.Title = Utf8ToWide(stem.substr(0, stem.rfind('.')));
  }
  meta.Author = Doc.Props.Author;
  meta.Subject = Doc.Props.Subject;
  meta.Description = Doc.Props.Comments;
  try {
    SaveAsEbook(Doc, FileName, meta);
  } catch (const std::exception& e) {
    std::cerr << "qdoc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

int usage() {
  std::cerr << "usage: qdoc text FILE | qdoc dump FILE | qdoc convert [--interchange] IN OUT | qdoc paginate FILE\n"
               "       qdoc render FILE [--page N] [--zoom Z] --out PNG\n"
               "       qdoc hyphenate [--lang LANG] WORD...\n"
               "       text, dump and convert take --password-file PW for encrypted documents\n";
  return 2;
}

// The password of --password-file, concealed; each dialog gets it once.
std::string concealedPassword;
bool passwordGiven = false;

bool givePassword(std::u16string& Password) {
  if (concealedPassword.empty()) {
    std::cerr << "qdoc: an encrypted document needs --password-file\n";
    return false;
  }
  if (passwordGiven) {
    std::cerr << "qdoc: the password of --password-file does not open this document\n";
    return false;
  }
  passwordGiven = true;
  Password = GetEncryptionManager().RevealString(concealedPassword);
  return true;
}

bool giveSavingPassword(std::u16string& Password) {
  if (concealedPassword.empty()) {
    std::cerr << "qdoc: an encrypted document needs --password-file\n";
    return false;
  }
  Password = GetEncryptionManager().RevealString(concealedPassword);
  std::size_t characters = 0;
  for (char16_t u : Password)
    if (u < 0xDC00 || u > 0xDFFF) ++characters;
  if (characters < 8 || characters > 64) {
    WipeText(Password);
    std::cerr << "qdoc: the password must have 8 to 64 characters\n";
    return false;
  }
  return true;
}

// Reads the first line of the password file.
bool readPasswordFile(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  if (!in) {
    std::cerr << "qdoc: cannot read the password file \"" << Name << "\"\n";
    return false;
  }
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty() || !IsValidUtf8(line)) {
    std::cerr << "qdoc: the password file holds no UTF-8 password\n";
    return false;
  }
  std::u16string wide = Utf8ToWide(line);
  std::fill(line.begin(), line.end(), '\0');
  concealedPassword = GetEncryptionManager().ConcealString(wide);
  WipeText(wide);
  return true;
}

bool load(TDoc& doc, const std::string& name) {
  doc.EnsureFinalMark = 1;
  // qdoc only reads: a file another process holds is read from a copy.
  doc.NoCopyQuestion = 1;
  TDocOpeningOptions o;
  o.FileName = name;
  o.Format = dfDetect;
  if (!LoadDocument(doc, o)) return false;
  // Loading numbers the lists of a document with a view only; a hidden one
  // is numbered here, as before a batch conversion saves.
  if (doc.IsHidden()) RenumberLists(doc);
  return true;
}

std::string parText(TPar* par) {
  // No wide copy is kept: printing a long document would otherwise leave one
  // behind on every paragraph.
  const std::u16string wide = par->GetWideTextUncached();
  const TParTextScope textScope;
  std::u16string out;
  const std::uint8_t* t = reinterpret_cast<const std::uint8_t*>(par->CharText().Data);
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

// Each paragraph after its list label: a number as the model gives it, a
// bullet as the character it shows.
void printText(TDoc& doc) {
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
    TPar* par = doc.GetPar(i);
    std::u16string label = par->GetListLabelText();
    if (label.empty()) {
      label = par->GetListLabelAsText();
      if (!label.empty() && par->GetLength() > 1) label += u' ';
    }
    std::cout << WideToUtf8(label) << parText(par) << "\n";
  }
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

// The language id of --lang: a shipped language's code or a number.
bool hyphenationLanguage(const std::string& Name, std::int32_t& Lang) {
  static const std::pair<const char*, std::int32_t> Codes[] = {{"en", 0x409}, {"de", 0x407}, {"fr", 0x40C}, {"es", 0xC0A}};
  for (const auto& [code, id] : Codes)
    if (Name == code) {
      Lang = id;
      return true;
    }
  char* end = nullptr;
  const long id = std::strtol(Name.c_str(), &end, 0);
  if (Name.empty() || !end || *end != 0 || id <= 0 || id > 0xFFFF) return false;
  Lang = static_cast<std::int32_t>(id);
  return true;
}

// Each word as line layout would break it, through the program's own
// hyphenation hooks (the module of the program data folder and the user's
// words).
int hyphenate(int argc, char** argv) {
  std::int32_t lang = 0x409;
  std::vector<std::string> words;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--lang") {
      if (i + 1 >= argc || !hyphenationLanguage(argv[++i], lang)) return usage();
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) return usage();
  const TLineEndHyphenationServices& s = LineEndHyphenationServices();
  const std::int32_t primary = lang & 0x3FF;
  if (!s.HasData(primary)) {
    std::cerr << "qdoc: no hyphenation data for language " << lang << "\n";
    return 1;
  }
  UINT codePage = GetLocaleCodePage(static_cast<LCID>(lang));
  if (codePage == 0) codePage = DefaultCodePage;
  int status = 0;
  std::vector<std::int32_t> positions;
  for (const std::string& word : words) {
    std::u16string wide, back;
    std::string text;
    if (IsValidUtf8(word)) Utf8ToWide(word, wide);
    WideToAnsiCP(wide, codePage, text);
    AnsiToWideCP(text, codePage, back);
    if (wide.empty() || back != wide) {
      std::cerr << "qdoc: \"" << word << "\" is not a word of code page " << codePage << "\n";
      status = 1;
      continue;
    }
    positions.clear();
    if (static_cast<std::int32_t>(text.size()) <= MaxHyphenatedWordLength) s.Hyphenate(primary, text, positions);
    std::string hyphenated;
    std::size_t from = 0;
    for (std::int32_t p : positions) {
      if (p <= static_cast<std::int32_t>(from) || p >= static_cast<std::int32_t>(text.size())) continue;
      hyphenated += text.substr(from, static_cast<std::size_t>(p) - from) + "-";
      from = static_cast<std::size_t>(p);
    }
    hyphenated += text.substr(from);
    AnsiToWideCP(hyphenated, codePage, back);
    std::cout << word << " " << WideToUtf8(back) << "\n";
  }
  return status;
}

}  // namespace

int main(int argc, char** rawArgv) {
  TToolHost host;
  SetMessageBoxHost(&host);
  RegisterDocumentFormats();
  RegisterCodecPictureFormats();
  InstallEncryptedDocuments();
  // Lists are numbered as in the program: labels are drawn, listed, dumped
  // and written.
  InstallListNumbering();
  // E-books are split into chapters by the editing operations' own steps.
  InstallModelEditingServices();
  // Automatic hyphenation at line ends, from the program's hyphenation module.
  InstallHyphenationServices();
  // Without --password-file the password questions say what is missing.
  EncryptionHooks().AskOpeningPassword = givePassword;
  EncryptionHooks().AskSavingPassword = giveSavingPassword;
  FileServices().Quiet = true;
  // --password-file is taken out wherever it stands.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(rawArgv[i], "--password-file") == 0) {
      if (i + 1 >= argc || !readPasswordFile(rawArgv[++i])) return usage();
      continue;
    }
    args.push_back(rawArgv[i]);
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  char** argv = args.data();
  if (argc < 3) return usage();
  const std::string cmd = argv[1];
  if (cmd == "render") return render(argc, argv);
  if (cmd == "hyphenate") return hyphenate(argc, argv);
  TDoc doc(true);
  if (cmd == "paginate" && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    // Printed page by page: a long document's account is not held whole.
    // The pages are all laid out before the first one is summarised.
    SummarizePages(doc, [&doc](std::int32_t I, const TPageSummary& S) {
      if (I == 0) std::cout << "pages " << doc.Pages->Count << "\n";
      std::cout << FormatPageSummary(I, S);
    });
    if (doc.Pages->Count == 0) std::cout << "pages 0\n";
    return 0;
  }
  if ((cmd == "text" || cmd == "dump") && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    if (cmd == "text") printText(doc);
    else std::cout << DumpDocument(doc, ddRowDefinitions | ddSettings);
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
    if (IsEbookName(out)) return writeEbook(doc, out);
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
