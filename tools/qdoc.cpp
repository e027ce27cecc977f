// qdoc: loads documents through the load driver and prints or converts them.
//   qdoc text FILE       the text as UTF-8, a paragraph a line, stories in order
//   qdoc dump FILE       a stable dump of the model
//   qdoc convert IN OUT  loads IN and saves OUT in the format of OUT's extension
//   qdoc paginate FILE   the page count and, per page, its section, number of
//                        lines and first words
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "core/ui/MessageBox.h"
#include "document/layout/PageSummary.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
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
  std::cerr << "usage: qdoc text FILE | qdoc dump FILE | qdoc convert IN OUT | qdoc paginate FILE\n";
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

const char* storyName(int s) {
  static const char* names[] = {"main", "footnotes", "endnotes", "headers-footers"};
  return names[s];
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

std::string quoted(const std::string& s) {
  std::string q = "\"";
  for (unsigned char ch : s) {
    if (ch == '"' || ch == '\\') q += '\\', q += static_cast<char>(ch);
    else if (ch < 32) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", ch);
      q += b;
    } else q += static_cast<char>(ch);
  }
  return q + "\"";
}

void dump(TDoc& doc) {
  std::cout << "format " << doc.Format << " (" << DocFormatName(doc.Format) << ")\n";
  std::cout << "stories";
  for (int s = 0; s < StoryCount; ++s) std::cout << " " << storyName(s) << "=" << doc.StoryParCounts[s];
  std::cout << "\n";
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) {
    TPar* par = doc.GetPar(i);
    std::cout << "par " << i << " story=" << storyName(doc.GetStoryOfPar(i)) << " format:";
    for (int f = 0; f < ParFormatFieldCount; ++f) {
      const std::int32_t v = reinterpret_cast<const std::int32_t*>(&par->ParFormat)[f];
      if (v != reinterpret_cast<const std::int32_t*>(&DefaultParFormat)[f]) std::cout << " p" << f << "=" << v;
    }
    std::cout << "\n  ";
    const TMemory& m = par->Content;
    for (std::int32_t pos = 0; pos < m.Size;) {
      if (m.Data[pos] != 0) {
        const std::int32_t end = ContentRunEnd(m, pos);
        const std::string run(reinterpret_cast<const char*>(m.Data) + pos, static_cast<std::size_t>(end - pos));
        std::cout << quoted(WideToUtf8(AnsiToWide(run, 1252)));
        pos = end;
        continue;
      }
      if (pos + ContentRecordSize > m.Size) break;
      const TContentRecord r = ReadContentRecord(reinterpret_cast<const std::uint8_t*>(m.Data), pos);
      std::cout << "{" << static_cast<int>(r.Code) << ":" << r.GetValue() << "}";
      pos += ContentRecordSize;
    }
    std::cout << "\n";
  }
  std::cout << "styles " << doc.Styles->Count() << "\n";
  for (std::int32_t i = 0; i < doc.Styles->Count(); ++i) {
    const TStyle* s = doc.Styles->GetStyle(i);
    std::cout << "  style " << i << " " << quoted(s->Name) << " builtin=" << s->BuiltInId << " based=" << s->BasedOn
              << " next=" << s->NextStyle << "\n";
  }
  std::cout << "lists " << doc.Lists->Count << "\n";
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i) {
    const TAutoList* l = doc.Lists->Get<TAutoList>(i);
    std::cout << "  list " << i << " id=" << l->ListId << " kind=" << l->GetListKind() << "\n";
  }
  std::cout << "sections " << doc.Sections->Count << "\n";
  std::cout << "fields " << doc.Fields->Count << "\n";
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const auto* f = dynamic_cast<const TField*>(doc.Fields->Get<TObject>(i));
    if (f) std::cout << "  field " << i << " kind=" << static_cast<int>(f->Kind) << "\n";
  }
  std::cout << "notes footnotes=" << doc.StoryParCounts[StoryFootnotes] << " endnotes="
            << doc.StoryParCounts[StoryEndnotes] << "\n";
  std::cout << "objects " << doc.Objects->Count << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  TToolHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  const std::string cmd = argv[1];
  TDoc doc(true);
  if (cmd == "paginate" && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    std::cout << FormatPageSummaries(SummarizePages(doc));
    return 0;
  }
  if ((cmd == "text" || cmd == "dump") && argc == 3) {
    if (!load(doc, argv[2])) return 1;
    if (cmd == "text") printText(doc);
    else dump(doc);
    return 0;
  }
  if (cmd == "convert" && argc == 4) {
    if (!load(doc, argv[2])) return 1;
    const std::string out = argv[3];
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
