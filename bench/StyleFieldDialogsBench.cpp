// Opening the style list editor on a document of 1,000 styles (a working
// copy, the tree built with every base expanded up to the highlighted style,
// the description) and the Field dialog on a document of 2,000 footnotes
// (pagination, the note lines with their pages, the style, bookmark and date
// lists). The documents are generated.
//
// Reported: time per opening (aims: under 100 ms and under 200 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>

#include "core/text/CharClasses.h"
#include "core/ui/Scaling.h"
#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/fields/FieldFrm.h"
#include "ui/dialogs/styles/EditStyleListFrm.h"
#include "ui/dialogs/styles/StyleListWork.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/forms/App.h"

namespace {

std::unique_ptr<TDoc> load(const std::string& Rtf) {
  auto doc = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Rtf.data();
  o.Size = static_cast<std::int32_t>(Rtf.size());
  if (!LoadDocument(*doc, o)) return nullptr;
  SetSelection(*doc, 0, 0, 0, 0, 0);
  return doc;
}

void setUp() {
  InitFormatRecords(1033);
  InitCharClasses(1033);
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
}

void BM_OpenStyleListEditor(benchmark::State& state) {
  setUp();
  // Style i is based on style (i - 1) / 4: a tree four wide.
  std::ostringstream rtf;
  rtf << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}";
  for (int i = 1; i < 1000; ++i) rtf << "{\\s" << i << "\\sbasedon" << (i - 1) / 4 << " Style number " << i << ";}";
  rtf << "}\\pard\\s999 text\\par}";
  const auto doc = load(rtf.str());
  THotKeyEditor keys(HotKeyManager());
  for (auto _ : state) {
    TFormatStyleListInfo info;
    info.NewStyles = new TStyleList(doc.get());
    info.NewStyles->Refs = &doc->Refs;
    info.NewStyles->Assign(*doc->Styles);
    TStyleListWork work(info);
    work.Highlighted = 999;
    auto* form = CreateForm<TEditStyleListForm>(nullptr);
    form->Setup(work, keys);
    benchmark::DoNotOptimize(form->Tree->Root->Count());
    form->Free();
  }
  DoneControlsModule();
}
BENCHMARK(BM_OpenStyleListEditor)->Unit(benchmark::kMillisecond);

void BM_OpenFieldDialogOnNotes(benchmark::State& state) {
  setUp();
  std::ostringstream rtf;
  rtf << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
  for (int i = 0; i < 2000; ++i)
    rtf << "\\pard Paragraph " << i << "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} The text of note "
        << i << " which is somewhat longer than the list shows}\\par";
  rtf << "}";
  const auto doc = load(rtf.str());
  for (auto _ : state) {
    auto* form = CreateForm<TFieldForm>(nullptr);
    form->Setup(*doc, 255, {std::u16string()});
    benchmark::DoNotOptimize(form->Notes[0].size());
    form->Free();
  }
  DoneControlsModule();
}
BENCHMARK(BM_OpenFieldDialogOnNotes)->Unit(benchmark::kMillisecond);

}  // namespace
