// Growth of the byte buffer and the pointer list against std::vector on the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/Memory.h"

namespace {

// Sets TMemory and TList beside std::vector on the same work, so the times of each pair can be
// compared. The containers are made inside the timed loop, so growing from empty and giving the
// memory back count in every pass. The first pair appends 100 MB byte by byte, the second fills
// and empties 10,000 short lists, and the third drains one list of a million items from the front.
constexpr std::int32_t kHundredMB = 100 * 1024 * 1024;

void BM_TMemoryAppendByte100MB(benchmark::State& state) {
  for (auto _ : state) {
    TMemory m;
    // The cast keeps the low eight bits, so the values run from 0 to 255 and start again: 256 is
    // stored as 0.
    for (std::int32_t i = 0; i < kHundredMB; ++i) m.AppendByte(static_cast<std::uint8_t>(i));
    benchmark::DoNotOptimize(m.Data);
  }
  state.SetBytesProcessed(state.iterations() * kHundredMB);
}
BENCHMARK(BM_TMemoryAppendByte100MB)->Unit(benchmark::kMillisecond);

void BM_VectorPushBack100MB(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> v;
    for (std::int32_t i = 0; i < kHundredMB; ++i) v.push_back(static_cast<std::uint8_t>(i));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(state.iterations() * kHundredMB);
}
BENCHMARK(BM_VectorPushBack100MB)->Unit(benchmark::kMillisecond);

// Many short lists, as layout and editing build them: acquire, fill, empty, release.
void BM_TListPoolShortLists(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n) {
      TList* list = AcquireList();
      for (int i = 0; i < items; ++i) list->AddInt(i);
      while (list->Count > 0) list->DeleteAt(list->Count - 1);
      list->Release();
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000 * items);
}
BENCHMARK(BM_TListPoolShortLists)->Arg(3)->Arg(8)->Arg(64);

void BM_VectorShortLists(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n) {
      // A new vector has no storage, so the first push_back of each round allocates; pop_back
      // keeps the capacity until the destructor frees it.
      std::vector<void*> v;
      for (int i = 0; i < items; ++i) v.push_back(reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
      while (!v.empty()) v.pop_back();
      benchmark::DoNotOptimize(v.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000 * items);
}
BENCHMARK(BM_VectorShortLists)->Arg(3)->Arg(8)->Arg(64);

// One long list: add a million items, then remove them from the front in blocks.
void BM_TListLong(benchmark::State& state) {
  for (auto _ : state) {
    TList list;
    for (int i = 0; i < 1000000; ++i) list.AddInt(i);
    while (list.Count > 0) list.DeleteRange(0, list.Count < 1000 ? list.Count : 1000);
    benchmark::DoNotOptimize(list.Items);
  }
}
BENCHMARK(BM_TListLong)->Unit(benchmark::kMillisecond);

void BM_VectorLong(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<void*> v;
    // Each erase below moves the rest to the front: the first shifts 999,000 pointers down by
    // 1,000 places.
    for (int i = 0; i < 1000000; ++i) v.push_back(reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    while (!v.empty()) v.erase(v.begin(), v.begin() + static_cast<long>(v.size() < 1000 ? v.size() : 1000));
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_VectorLong)->Unit(benchmark::kMillisecond);

}  // namespace
