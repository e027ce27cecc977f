// Encrypted documents: the password key derivation (aim: under 1 s on one
// core), and saving and loading the 50 MB document of the load benchmark
// (RtfBenchFile.h) encrypted against plain RTF (aim: under 100 ms more each,
// the derivation apart: the document's key is made once before timing).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/RunFolder.h"
#include "bench/SaveBenchSupport.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"

namespace {

constexpr char16_t BenchPassword[] = u"benchmark password";

bool givePassword(std::u16string& Password) {
  Password = BenchPassword;
  return true;
}

TDoc& document() {
  static TDoc& doc = []() -> TDoc& {
    TDoc& d = bench::SaveBenchDocument([] {
      FileServices().OpenFlags = ofNoInUseQuestion;
      InstallEncryptedDocuments();
      EncryptionHooks().AskOpeningPassword = givePassword;
    });
    d.ConcealedPassword = GetEncryptionManager().ConcealString(BenchPassword);
    if (!GetEncryptionManager().KeyForSaving(d.ConcealedPassword)) std::exit(1);
    return d;
  }();
  return doc;
}

std::string savedAs(TDocFormat Format) {
  TDoc& doc = document();
  const std::string name =
      bench::RunTempPath(Format == dfEncrypted ? "quillora-bench.cod" : "quillora-bench.rtf").string();
  const std::string source = doc.FileName;
  TDocSavingOptions o = bench::WholeMainTextCopy(doc, Format);
  doc.FileName = name;
  const bool ok = SaveDocument(doc, o) == 0;
  doc.FileName = source;
  return ok ? name : std::string();
}

void BM_DerivePasswordKey(benchmark::State& state) {
  for (auto _ : state) {
    TDerivedKey key;
    if (!DerivePasswordKey(BenchPassword, key)) state.SkipWithError("derivation failed");
  }
}
BENCHMARK(BM_DerivePasswordKey)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save50MB(benchmark::State& state) {
  const TDocFormat format = static_cast<TDocFormat>(state.range(0));
  document();
  std::string name;
  for (auto _ : state) {
    name = savedAs(format);
    if (name.empty()) state.SkipWithError("save failed");
  }
  state.SetLabel(format == dfEncrypted ? "encrypted" : "plain RTF");
  if (!name.empty()) std::remove(name.c_str());
}
BENCHMARK(BM_Save50MB)->Arg(dfRtf)->Arg(dfEncrypted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Load50MB(benchmark::State& state) {
  const TDocFormat format = static_cast<TDocFormat>(state.range(0));
  const std::string name = savedAs(format);
  if (name.empty()) {
    state.SkipWithError("save failed");
    return;
  }
  // The key of the saved file is derived once, outside the timing: a
  // document opened with a password keeps its key the same way.
  for (auto _ : state) {
    state.PauseTiming();
    TDoc* doc = new TDoc(true);
    if (format == dfEncrypted) doc->ConcealedPassword = document().ConcealedPassword;
    TDocOpeningOptions o;
    o.FileName = name;
    state.ResumeTiming();
    if (!LoadDocument(*doc, o)) state.SkipWithError("load failed");
    state.PauseTiming();
    delete doc;
    state.ResumeTiming();
  }
  state.SetLabel(format == dfEncrypted ? "encrypted" : "plain RTF");
  std::remove(name.c_str());
}
BENCHMARK(BM_Load50MB)->Arg(dfRtf)->Arg(dfEncrypted)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
