#pragma once
// Saving documents as Word 97 files in the writer's tests, and looking at
// what was written: the streams of the compound file and the fields of the
// file information block.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/containers/Memory.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/SaveDriver.h"
#include "platform/storage/CompoundFile.h"

namespace wordwritertest {

// The whole main text of a document as a save range.
inline TFragment MainText(TDoc& Doc) {
  TFragment r{};
  r.EndPos.Par = Doc.GetStoryLastPar(StoryMain);
  r.EndPos.Offset = Doc.GetPar(r.EndPos.Par)->GetLength();
  return r;
}

// The bytes of the document saved as .doc (empty when the save failed).
inline std::string SaveDoc(TDoc& Doc, std::optional<TFragment> Range = std::nullopt) {
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Format = dfDoc;
  o.Range = Range ? *Range : MainText(Doc);
  if (SaveDocument(Doc, o) != 0) return {};
  return std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
}

// A written file opened again, with its streams read whole.
struct TWrittenDoc {
  std::string Image;
  TCompoundFile File;
  std::string Word, Table, Data;
  bool Ok = false;

  explicit TWrittenDoc(std::string Bytes) : Image(std::move(Bytes)) {
    if (!File.Open(Image)) return;
    auto word = File.OpenStream(CompoundRoot, u"WordDocument");
    auto table = File.OpenStream(CompoundRoot, u"1Table");
    if (!word || !table) return;
    Word = word->ReadAll();
    Table = table->ReadAll();
    if (auto data = File.OpenStream(CompoundRoot, u"Data")) Data = data->ReadAll();
    Ok = true;
  }
  static std::uint32_t U16(const std::string& S, std::size_t At) {
    return static_cast<std::uint8_t>(S.at(At)) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(S.at(At + 1))) << 8;
  }
  static std::uint32_t U32(const std::string& S, std::size_t At) { return U16(S, At) | U16(S, At + 2) << 16; }
  std::uint32_t Fib16(std::size_t At) const { return U16(Word, At); }
  std::uint32_t Fib32(std::size_t At) const { return U32(Word, At); }
  // A table of "1Table" by the offset of its fc in the FIB.
  std::string TableAt(std::size_t FcOffset) const { return Table.substr(Fib32(FcOffset), Fib32(FcOffset + 4)); }
};

}  // namespace wordwritertest
