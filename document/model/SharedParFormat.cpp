#include "document/model/SharedParFormat.h"

#include <cstddef>
#include <unordered_set>

namespace {

using TParFormatRecord = TSharedParFormat::TRecord;

std::size_t hashParFormat(const TParFormat& F) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (int i = 0; i < ParFormatFieldCount; ++i) {
    h ^= static_cast<std::uint32_t>(F.Field(i));
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  }
  return static_cast<std::size_t>(h);
}

// The table hashes and compares the records' formats, so that a format is
// looked up without a record made for it. Equal means every field equal.
struct TFormatHash {
  using is_transparent = void;
  std::size_t operator()(const TParFormatRecord* R) const { return hashParFormat(R->Format); }
  std::size_t operator()(const TParFormat& F) const { return hashParFormat(F); }
};
struct TFormatEqual {
  using is_transparent = void;
  static const TParFormat& of(const TParFormatRecord* R) { return R->Format; }
  static const TParFormat& of(const TParFormat& F) { return F; }
  template <class A, class B>
  bool operator()(const A& X, const B& Y) const {
    return ParFormatsEqual(of(X), of(Y));
  }
};
using TInternTable = std::unordered_set<TParFormatRecord*, TFormatHash, TFormatEqual>;

TInternTable& internTable() {
  static auto* table = new TInternTable();  // lives to the end of the run, like the paragraph pool
  return *table;
}

void intern(TParFormatRecord* R) {
  internTable().insert(R);
  R->Interned = true;
}

void unintern(TParFormatRecord* R) {
  internTable().erase(R);
  R->Interned = false;
}

// The default record: interned at first use, and held by the table itself
// (one use more than its paragraphs), so it is never freed.
TParFormatRecord* defaultRecord() {
  static TParFormatRecord* record = [] {
    auto* r = new TParFormatRecord{DefaultParFormat, 1, false};
    intern(r);
    return r;
  }();
  return record;
}

}  // namespace

TSharedParFormat::TSharedParFormat() : Rec(defaultRecord()) { ++Rec->Uses; }

void TSharedParFormat::Release(TParFormatRecord* Record) {
  if (--Record->Uses > 0) return;
  if (Record->Interned) unintern(Record);
  delete Record;
}

TParFormat& TSharedParFormat::MakeOwn() {
  if (Rec->Uses == 1) {
    // The only holder of an interned record takes it out of the table.
    unintern(Rec);
    return Rec->Format;
  }
  auto* own = new TParFormatRecord{Rec->Format, 1, false};
  --Rec->Uses;  // others still hold it
  Rec = own;
  return own->Format;
}

void TSharedParFormat::Set(const TParFormat& Format) {
  if (Rec->Interned && ParFormatsEqual(Rec->Format, Format)) return;
  TInternTable& table = internTable();
  if (const auto it = table.find(Format); it != table.end()) {
    TParFormatRecord* shared = *it;
    ++shared->Uses;
    Release(Rec);
    Rec = shared;
    return;
  }
  if (Rec->Uses == 1) {
    // A record only this holder holds takes the new format (the default
    // record always has another use).
    if (Rec->Interned) unintern(Rec);
    Rec->Format = Format;
    intern(Rec);
    return;
  }
  auto* fresh = new TParFormatRecord{Format, 1, false};
  intern(fresh);
  Release(Rec);
  Rec = fresh;
}

void TSharedParFormat::Share() {
  if (Rec->Interned) return;
  TInternTable& table = internTable();
  if (const auto it = table.find(Rec->Format); it != table.end()) {
    TParFormatRecord* shared = *it;
    ++shared->Uses;
    Release(Rec);
    Rec = shared;
    return;
  }
  intern(Rec);
}

void TSharedParFormat::Reset() {
  TParFormatRecord* def = defaultRecord();
  if (Rec == def) return;
  ++def->Uses;
  Release(Rec);
  Rec = def;
}

std::int32_t SharedParFormatCount() {
  defaultRecord();
  return static_cast<std::int32_t>(internTable().size());
}
