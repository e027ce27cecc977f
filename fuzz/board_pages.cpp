// fuzz-deps: quillora_panels quillora_shell
// fuzz-mutations: 1500
// Reads arbitrary bytes as an RTF document and builds the texts of the
// Control Board's Reveal formatting and Sections pages for it: the report
// for the whole document, for the caret at the start and at the end, and in
// direct-only mode, and the description of every section with every
// category expanded. Each text is laid out in a hyper box and its links are
// decoded: every link lies within the text and every fragment-set number of
// the report's fragment links names a set that was built with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "fuzz/FuzzSupport.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/boxes/HyperBox.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/RevealReport.h"
#include "ui/panels/Sections.h"
#include "ui/shell/Startup.h"

namespace {

THyperBox* theBox = nullptr;

void setUp() {
  SetBackend(std::make_unique<THeadlessBackend>());
  InstallEngineServices();
  InitControlsModule();
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 400, 600);
  theBox = new THyperBox(form);
  theBox->SetParent(form);
  theBox->SetBounds(0, 0, 300, 500);
}

// Lays Text out and checks its links; Sets > 0: the links' second numbers of
// the fragment links must name one of them.
void layOut(const std::string& Text, const TRevealText* Report) {
  theBox->Text = Text;
  theBox->PaintSuspended = true;
  theBox->FormatText(300);
  const auto size = static_cast<std::int32_t>(Text.size());
  for (const auto& link : theBox->Links) {
    if (link->Start < 1 || link->End < link->Start || link->End > size) {
      std::fprintf(stderr, "link %d:%d %d..%d of %d\n", link->Id, link->Id2, link->Start, link->End, size);
      std::abort();
    }
    // The links that act on a set of fragments built with the text: a line's
    // fragments (200), its font (5000), one fragment (8000) and its font
    // (9000), the paragraphs of a style (10500).
    const std::int32_t id = link->Id;
    const bool fragments = id == 200 || id == 5000 || id == 8000 || id == 9000 || id == 10500;
    if (Report && fragments && !Report->SetOf(link->Id2)) {
      std::fprintf(stderr, "link %d:%d names no fragment set\n", id, link->Id2);
      std::abort();
    }
  }
}

void report(TDoc& Doc) {
  TRevealText out;
  BuildRevealText(Doc, TRevealColors{}, out);
  layOut(out.Text, &out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly(setUp);
  TDoc doc(false);
  if (!fuzzsupport::LoadFromMemory(doc, data, size, dfRtf)) return 0;
  const std::int32_t savedFlags = Options.Internal.Flags;
  const std::uint8_t savedCategories = Options.Internal.SectMan_PropCategories;
  try {
    Options.Internal.Flags |= InternalRevealWholeScope;
    report(doc);
    Options.Internal.Flags |= InternalRevealStyleRelative;
    report(doc);
    Options.Internal.Flags &= ~(InternalRevealWholeScope | InternalRevealStyleRelative);
    doc.Caret = TTextPos{};
    report(doc);
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    if (last >= 0) {
      // Placed directly: the pages' texts do not need the text laid out.
      doc.Caret = TTextPos{last, 0, 0, 0};
      doc.Selection->SetFragment(last, 0, last, 0);
      report(doc);
    }
    Options.Internal.SectMan_PropCategories = 63;
    doc.UpdateSectionBounds();
    for (std::int32_t i = 0; doc.Sections && i < doc.Sections->Count && i < 64; ++i)
      layOut(BuildSectionText(doc, i), nullptr);
  } catch (const EQuilloraError&) {
    // A document the reader took but a page cannot describe is reported, not a crash.
  }
  Options.Internal.Flags = savedFlags;
  Options.Internal.SectMan_PropCategories = savedCategories;
  return 0;
}
