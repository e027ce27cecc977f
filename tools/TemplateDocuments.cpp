// The documents behind the built-in templates.
#include "tools/TemplateDocuments.h"

#include "core/containers/Memory.h"
#include "core/text/FontManager.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"

namespace {
// The Normal style and the text in Courier New, without space around paragraphs.
void makePlain(TDoc& Doc) {
  const std::int32_t courier = GetFontManager()->FindOrAddFont("Courier New", 0, false);
  const std::int32_t normal = Doc.Styles->IndexOfBuiltIn(0);
  if (TStyle* style = Doc.Styles->GetStyle(normal)) {
    style->CharFormat.Font = courier;
    style->ParFormat.SpaceBefore = 0;
    style->ParFormat.SpaceAfter = 0;
  }
  TCharFormat font = UnsetCharFormat;
  font.Font = courier;
  TFragment all{};
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  all.EndPos.Par = last;
  all.EndPos.Offset = Doc.GetPar(last)->GetLength();
  std::uint8_t flags = 0;
  Doc.PerformOperation(okCharFormat, {nullptr, &all, &font, &flags});
  Doc.ClearUndoHistory();
}
// The sample text of the index preview: thirty pages, each with a sentence
// or two holding a few index entries (people, scientific terms and grouped
// entries such as "Birds:Parrot" that recur), one entry over a page range
// given by a bookmark and one cross-reference.
std::string indexPreviewSource() {
  static const char* const people[] = {"Darwin, Charles", "Curie, Marie", "Newton, Isaac", "Linnaeus, Carl",
                                       "Mendel, Gregor", "Humboldt, Alexander", "Franklin, Rosalind",
                                       "Faraday, Michael", "Galilei, Galileo", "Lovelace, Ada"};
  static const char* const terms[] = {"Photosynthesis", "Entropy", "Mitosis", "Refraction", "Osmosis",
                                      "Catalysis", "Isotope", "Symbiosis", "Erosion", "Magnetism", "Evolution",
                                      "Gravitation", "Fermentation", "Pollination", "Tectonics"};
  static const char* const groups[] = {"Birds:Parrot", "Bears:Polar bear", "Birds:Owl", "Mammals:Whale",
                                       "Bears:Brown bear", "Birds:Heron", "Mammals:Bat", "Insects:Beetle"};
  auto entry = [](const std::string& Text, const std::string& Switches = {}) {
    return "{\\field{\\*\\fldinst {XE \"" + Text + "\"" + Switches + "}}{\\fldrslt }}";
  };
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
      "{\\stylesheet{\\s0\\sa120 Normal;}}\\paperw12240\\paperh15840 ";
  for (int page = 0; page < 30; ++page) {
    const std::string person = people[page % 10], term = terms[page % 15], group = groups[page % 8];
    const std::string group2 = groups[(page * 3 + 1) % 8];
    rtf += "\\pard\\plain\\s0\\sa120 ";
    if (page == 11) rtf += "{\\*\\bkmkstart Migration}";
    rtf += "Page " + std::to_string(page + 1) + " of the notes mentions " + entry(person) + "the work on " +
           entry(term) + "a theme of the chapter, with a few remarks on " + entry(group) + "one group and " +
           entry(group2) + "another.";
    if (page == 13) rtf += "{\\*\\bkmkend Migration}" + entry("Migration", " \\\\r \"Migration\"");
    if (page == 20) rtf += " " + entry("Ursidae", " \\\\t \"See Bears\"");
    rtf += page == 29 ? "\\par " : "\\par \\pard\\plain\\s0\\sa120 \\page\\par ";
  }
  rtf += "\\pard\\plain\\s0\\par}";
  return rtf;
}

// The index preview's sample as a document of the engine.
bool loadIndexPreview(TDoc& Doc) {
  const std::string source = indexPreviewSource();
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = source.data();
  o.Size = static_cast<std::int32_t>(source.size());
  return LoadDocument(Doc, o);
}

}  // namespace

std::string BuildTemplateRtf(const std::string& Resource) {
  if (Resource != "NORMAL" && Resource != "PLAIN" && Resource != "INDEXPREVIEW") return {};
  TDoc doc(true);
  if (Resource == "INDEXPREVIEW") {
    if (!loadIndexPreview(doc)) return {};
  } else {
    doc.InitNewDocument();
  }
  if (Resource == "PLAIN") makePlain(doc);
  // No dates: the built-in templates are the same whenever they are made.
  doc.Props.Created = doc.Props.LastModified = 0;
  doc.SetModified(false);
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Format = dfRtf;
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
  if (SaveDocument(doc, o) != 0) return {};
  return std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
}
