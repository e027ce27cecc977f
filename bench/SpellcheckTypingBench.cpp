// Spell checking in a document window on the headless back end, over a
// generated English document of about 1,000 pages (list words with Zipf
// frequencies, 1 % misspelt):
//   - the background check from its restart to its final state in its 10 ms
//     timer steps (aims: under 4 s of processor time, no step over 12 ms);
//   - a key typed in the middle with checking as you type on, from the input
//     through the check of the finished word to the painted line (aims: median
//     under 1 ms, 99th percentile under 16 ms); list words are typed, each
//     ended by a space, one in twenty misspelt; beside it the same keys with
//     checking as you type off. bench_DocWindowKeys types random letters with
//     checking off.
//
// Figures of this version, release build, 984 pages, machine shared (load
// 9-10 on 8 cores, the benchmark alone on its core): a typed key with
// checking on median 0.85-0.86 ms, 99th percentile 2.0-2.2 ms; the same keys
// with checking off median 0.80-0.84 ms; the background check 0.70-0.86 s
// of processor time, its first step (the definitions) 7.3-16.8 ms, the
// largest later one 10.0-12.8 ms in most runs. A step begins no piece of
// text that would carry it past its 10 ms, at the pace of its longest piece
// so far, and the lexicons are read over several steps; under that load a
// step is now and then held off the processor for several milliseconds
// (16-23 ms of wall time for 4-10 ms of processor time).
// With a typed key's paint clearing only the bands it copies and runs of
// plain text laid out without the general character path, beside the
// version before in turn, two runs each at a load average of 12-15: checking
// on median 0.72-1.27 -> 0.33-0.41 ms, p99 13.0-29.5 -> 5.3-17.1 ms; off
// median 0.64-1.02 -> 0.30-0.35 ms.
// With a compressed lexicon's lookups remembered (the typed word and its
// neighbours are looked up again on every key, each lookup some twenty
// comparisons under the language's collation), callgrind, the 500 keys with
// checking on and the window's set-up: 3.341 -> 3.288 billion instructions
// against 3.025 with checking off (the lexicon lookups 93 -> 39 million,
// collation comparisons 143,622 -> 53,712); wall time beside the version
// before, two runs each in turn at a load average of 7-10: checking on median
// 0.339-0.491 -> 0.325-0.489 ms, a space 0.415-0.599 -> 0.374-0.553 ms
// (off: median 0.306-0.447 ms, a space 0.308-0.442 ms).
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_SpellcheckTypingBench
#include <benchmark/benchmark.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/KeyPress.h"
#include "bench/RunFolder.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/forms/App.h"

namespace {

using clock_type = std::chrono::steady_clock;

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::filesystem::path shippedFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "Quillora" / "Spellcheck";
}

// Lower-case list words.
std::vector<std::string> listWords() {
  std::vector<std::string> out;
  std::ifstream in("/usr/share/dict/american-english");
  std::string line;
  while (std::getline(in, line))
    if (line.size() >= 2 && line.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
      out.push_back(line);
  return out;
}

const std::string& thousandPages() {
  static const std::string name = [] {
    const auto p = bench::RunTempPath("quillora-bench-spelling-1000-pages.rtf");
    const std::vector<std::string> words = listWords();
    std::ofstream out(p, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\froman Times New Roman;}}"
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 7500; ++i) {
      out << "\\pard\\sa120\\lang1033 ";
      const int n = 30 + static_cast<int>(rng() % 40);
      for (int w = 0; w < n; ++w) {
        const double x = u(rng);
        std::string word = words[static_cast<std::size_t>(x * x * x * static_cast<double>(words.size() - 1))];
        if (rng() % 100 == 0) word.insert(1, 1, word[1]);
        out << word << ' ';
      }
      out << "\\par\n";
    }
    out << "}";
    return p.string();
  }();
  return name;
}

struct TSpellingWorld {
  THeadlessBackend* Backend = nullptr;
  TForm* Frame = nullptr;
  TDoc* Doc = nullptr;
  bool Ready = false;

  TSpellingWorld() {
    const auto shipped = shippedFolder();
    if (!std::filesystem::exists(shipped / "english-us.asc") || listWords().empty()) return;
    const auto user = bench::RunTempPath("quillora-spelling-typing-bench");
    std::filesystem::create_directories(user);
    SetSpellcheckFolders({user.string() + "/", shipped.string() + "/", {}});
    Options.Spellcheck.Flags2 = 0x80 | 0x100 | 0x40;
    SetBackend(std::make_unique<THeadlessBackend>());
    Backend = HeadlessBackend();
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    InstallDocWindow();
    // The spelling's own part of the program's set-up: marks painted and
    // checked, typed words checked once finished.
    InstallBackgroundSpellcheck();
    DocFormHooks().CharacterTyped = [](TDoc* D, char16_t Char, bool) {
      if (D) SpellcheckCharacterTyped(*D, Char);
    };
    DocFormHooks().OpenDocuments = [this] { return std::vector<TDoc*>{Doc}; };
    DocFormHooks().ActiveDoc = [this] { return Doc; };
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 1000, 800);
    App->MainForm = Frame;
    Frame->Show();
    Doc = new TDoc(false);
    TDocOpeningOptions o;
    o.FileName = thousandPages();
    LoadDocument(*Doc, o);
    Doc->Form->RelayoutView();
    Doc->Form->ActivateWindow();
    PaginateIfNeeded(*Doc);
    MoveCaretTo(*Doc, Doc->GetParCount() / 2, 10, 0, 0);
    ScrollCaretIntoView(*Doc, ScrollHalfWay);
    Doc->Form->SetFocus();
    Run();
    Ready = true;
  }

  void Run() { keybench::RunPendingMessages(); }

  double Press(std::uint32_t Keysym) { return keybench::TimedKeyPress(*Backend, *Frame, Keysym); }
};

TSpellingWorld& world() {
  static TSpellingWorld w;
  return w;
}

double percentile(std::vector<double> Times, int Percent) {
  std::sort(Times.begin(), Times.end());
  return Times[std::min(Times.size() - 1, Times.size() * static_cast<std::size_t>(Percent) / 100)];
}

void BM_BackgroundCheckInSteps(benchmark::State& State) {
  TSpellingWorld& w = world();
  if (!w.Ready) {
    State.SkipWithError("no English lexicons or word list");
    return;
  }
  std::vector<double> steps;
  double cpu = 0;
  for (auto _ : State) {
    GetSpellcheckManager().ResetSpellcheck();
    RestartBackgroundSpellcheck(*w.Doc);
    steps.clear();
    const double cpuStart = threadCpuMs();
    while (w.Doc->SpellState == 5) {
      const auto start = clock_type::now();
      BackgroundSpellStep(*w.Doc);
      steps.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - start).count());
    }
    cpu = threadCpuMs() - cpuStart;
  }
  State.counters["cpu s"] = cpu / 1000.0;
  State.counters["steps"] = static_cast<double>(steps.size());
  // The first steps set the spelling up (the definitions, then the lexicons
  // of the language at the check position), each in a step of its own.
  State.counters["first step ms"] = steps.front();
  State.counters["max later step ms"] = steps.size() > 1 ? *std::max_element(steps.begin() + 1, steps.end()) : 0.0;
  State.counters["p99 step ms"] = percentile(steps, 99);
  State.counters["state"] = w.Doc->SpellState;
  State.counters["pages"] = w.Doc->Pages->Count;
}
BENCHMARK(BM_BackgroundCheckInSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

void typeKeys(benchmark::State& State, bool Checking) {
  TSpellingWorld& w = world();
  if (!w.Ready) {
    State.SkipWithError("no English lexicons or word list");
    return;
  }
  const std::uint16_t flags = Options.Spellcheck.Flags2;
  // Checking as you type is bit 0x80 (0x40 is the doubled-word test).
  if (!Checking) Options.Spellcheck.Flags2 &= static_cast<std::uint16_t>(~0x80);
  // Each run types into a paragraph of its own, so that one does not find
  // the words the other typed.
  MoveCaretTo(*w.Doc, w.Doc->GetParCount() / 2 + (Checking ? 0 : 40), 10, 0, 0);
  ScrollCaretIntoView(*w.Doc, ScrollHalfWay);
  w.Run();
  // List words typed letter by letter, each ended by a space; one word in
  // twenty has a letter doubled.
  static const std::vector<std::string> words = listWords();
  std::vector<double> times, letters, spaces;
  std::mt19937 rng(3);
  std::string pending;
  for (auto _ : State) {
    if (pending.empty()) {
      pending = words[rng() % words.size()];
      if (rng() % 20 == 0) pending.insert(1, 1, pending[1]);
      pending += ' ';
    }
    const char c = pending.front();
    pending.erase(0, 1);
    const bool space = c == ' ';
    const double ms = w.Press(space ? XKB_KEY_space : XKB_KEY_a + (c - 'a'));
    State.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    (space ? spaces : letters).push_back(ms);
  }
  State.counters["median ms"] = percentile(times, 50);
  State.counters["p99 ms"] = percentile(times, 99);
  State.counters["letter median ms"] = percentile(letters, 50);
  State.counters["space median ms"] = percentile(spaces, 50);
  Options.Spellcheck.Flags2 = flags;
}

void BM_TypedKeyWithCheckingOn(benchmark::State& State) { typeKeys(State, true); }
BENCHMARK(BM_TypedKeyWithCheckingOn)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

// The same keys in the same window with checking as you type off: what the
// window itself costs.
void BM_TypedKeyWithCheckingOff(benchmark::State& State) { typeKeys(State, false); }
BENCHMARK(BM_TypedKeyWithCheckingOff)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
