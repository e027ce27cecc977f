// The Control Board's Lists page on a document of 200 lists: the refresher
// rebuilding the page after the lists were renumbered, and the items in
// view drawn again, as an interface update after a list change does.
//
// Reported: time per rebuild (aim under 60 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/lists/ListManager.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Builds one RTF document whose paragraphs each belong to a different list, loads it from memory
// as the active document, and puts a list page on a form that is never shown to a user. Each timed
// pass raises the lists-changed flag, refreshes the page and draws the first three rows from the
// top index.
constexpr int listCount = 200;

// The two tables and the body grow side by side in one loop because the result needs both complete
// tables ahead of the text that refers to them.
std::string listsRtf() {
  std::string table = "{\\*\\listtable", overrides = "{\\*\\listoverridetable", body;
  for (int i = 1; i <= listCount; ++i) {
    const std::string n = std::to_string(i);
    // The number format cycles with i % 5, so list 7 gets format 2. The level text has length 2,
    // the placeholder for level 0 and a full stop; the placeholder sits at position 1.
    table += "{\\list\\listsimple{\\listlevel\\levelnfc" + std::to_string(i % 5) +
             "{\\leveltext \\'02\\'00.;}{\\levelnumbers \\'01;}\\fi-360\\li720}\\listid" + n + "}";
    // The same number serves as list id and override index, so \ls7 in the body leads to override
    // 7 and on to list 7.
    overrides += "{\\listoverride\\listid" + n + "\\listoverridecount0\\ls" + n + "}";
    body += "\\pard\\ls" + n + " item " + n + "\\par ";
  }
  return "{\\rtf1\\ansi" + table + "}" + overrides + "}" + body + "\\pard end\\par}";
}

void BM_ListPageRebuild(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  TDoc doc(true);
  const std::string rtf = listsRtf();
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  LoadDocument(doc, o);
  SetActiveDoc(&doc);
  auto* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 220, 520);
  auto* page = new TListManager(form);
  page->SetParent(form);
  page->SetBounds(0, 0, 200, 500);
  page->UpdateLayout(200, 500);
  RefreshListPage(*page);
  for (auto _ : state) {
    // Raised again before each refresh, so a pass does not depend on what the one before left in
    // the flag.
    PassState().ListsChanged = true;
    RefreshListPage(*page);
    const std::int32_t h = page->ListBox->ReadItemHeight();
    for (std::int32_t i = 0; i < 3; ++i)
      page->DrawItem(page->ListBox->GetTopIndex() + i, RECT{0, i * h, page->ListBox->Width, (i + 1) * h}, 0);
    benchmark::DoNotOptimize(page->Rebuilds);
    state.counters["lists"] = static_cast<double>(page->Lists.size());
  }
  form->Free();
  // The document is a local of this function, so the active pointer is cleared before it goes out
  // of scope.
  SetActiveDoc(nullptr);
  DoneControlsModule();
}
BENCHMARK(BM_ListPageRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
