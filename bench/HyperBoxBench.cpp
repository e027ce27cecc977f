// The hyperlink box and the tree view built on it: formatting and painting
// a box of 5,000 lines of markup (links, bold runs, colours, glyphs, expander
// boxes), and rebuilding a tree of 2,000 nodes, as the style and section
// panes do after every change.
//
// Reported: time per format and paint, and per rebuild (aim under 50 ms each).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/boxes/TreeView.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

std::string markupOf(int Lines) {
  std::string s;
  for (int i = 0; i < Lines; ++i) {
    // The literal is split because a hex escape swallows every hex digit after it; joined, the
    // number's digits would become part of \x10. The b of "bold" below needs the same split.
    if (i % 7 == 0) s += "\x10" "14155775\x10";
    s += (i % 3 == 0) ? "\x06 " : "\x0B ";
    s += MakeHyperLink(i, "Style name " + std::to_string(i));
    s += " \x0C" "bold\x0C based on \x0E" "255\x0E" "Normal\x0E\x0E \x12" + std::to_string(i % 20) + "\x12";
    if (i % 5 == 0) s += " and some more words that wrap when the box is narrow";
    s += "\r";
  }
  return s;
}

// The back end is set before the module and form are made, and the form is freed before the module
// closes. Messages left by Show are pumped here, outside the timed loops.
struct TBenchForm {
  TBenchForm() {
    SetBackend(std::make_unique<THeadlessBackend>());
    InitControlsModule();
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 640, 800);
    Form->Show();
    PumpPendingMessages();
  }
  ~TBenchForm() {
    Form->Free();
    DoneControlsModule();
  }
  TForm* Form = nullptr;
};

void BM_HyperBoxFormatAndPaint5000Lines(benchmark::State& state) {
  TBenchForm f;
  auto* box = new THyperBox(f.Form);
  box->SetParent(f.Form);
  box->SetBounds(0, 0, 400, 700);
  box->Text = markupOf(5000);
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  // The negative height makes a top-down bitmap; 400 by 700 matches the box's bounds.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 400, -700, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  for (auto _ : state) {
    box->PaintSuspended = true;
    box->FormatText(0);
    box->PaintSuspended = false;
    box->PaintTo(dc);
    // GDI may batch drawing calls; the flush completes them within the timed iteration.
    GdiFlush();
  }
  state.counters["lines"] = static_cast<double>(box->Lines.size());
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}
BENCHMARK(BM_HyperBoxFormatAndPaint5000Lines)->Unit(benchmark::kMillisecond);

// The tree has 20 * (1 + 9 * (1 + 10)) = 2,000 nodes, with Data running from 0 to 1999.
void BM_TreeRebuild2000Nodes(benchmark::State& state) {
  TBenchForm f;
  auto* tree = new TTreeViewEx(f.Form);
  tree->SetParent(f.Form);
  tree->SetBounds(0, 0, 300, 100);
  tree->MaxHeight = 700;
  std::int32_t top = 0;
  tree->TopRowVar = &top;
  int data = 0;
  for (int a = 0; a < 20; ++a) {
    auto* n = new TTreeNodeEx();
    n->Data = data++;
    n->Text = "Heading " + std::to_string(a);
    tree->Root->Add(n);
    for (int b = 0; b < 9; ++b) {
      auto* m = new TTreeNodeEx();
      m->Data = data++;
      m->Text = "Section " + std::to_string(b);
      n->Add(m);
      for (int c = 0; c < 10; ++c) {
        auto* k = new TTreeNodeEx();
        k->Data = data++;
        k->Text = "Paragraph style " + std::to_string(c);
        m->Add(k);
      }
    }
  }
  // As a Data value, 1234 is "Section 3" of "Heading 12", whose sections start at 1201 and lie 11
  // apart.
  tree->Selected = 1234;
  for (auto _ : state) tree->Rebuild();
  state.counters["nodes"] = data;
}
BENCHMARK(BM_TreeRebuild2000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
