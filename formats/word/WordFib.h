#pragma once
// The file information block at the start of a Word document's "WordDocument"
// stream: which layout the file has (Word 97 or Word 6/95), its flags, the
// lengths of its stories and where its tables are. Both layouts keep the same
// fields at different offsets; this is the one place that knows them.
#include <cstdint>
#include <string_view>

// The tables the reader looks up (fc = offset, lcb = length).
enum TWordTable : int {
  wtStshf, wtPlcffndRef, wtPlcffndTxt, wtPlcfsed, wtPlcfhdd, wtPlcfbteChpx, wtPlcfbtePapx, wtSttbfffn,
  wtPlcffldMom, wtPlcffldHdr, wtPlcffldFtn, wtSttbfbkmk, wtPlcfbkf, wtPlcfbkl, wtDop, wtSttbfAssoc, wtClx,
  wtPlcfendRef, wtPlcfendTxt, wtPlcffldEdn, wtPlcftxbxTxt, wtPlcffldTxbx, wtPlcfHdrtxbxTxt, wtPlcffldHdrTxbx,
  wtPlcspaMom, wtPlcspaHdr, wtDggInfo, wtPlcfLst, wtPlfLfo, WordTableCount
};

// Story numbers: the order of their character positions is main, footnotes,
// headers, annotations, endnotes, text boxes, header text boxes.
enum TWordStory : int {
  wsMain = 0, wsFootnotes = 1, wsHeaders = 2, wsAnnotations = 3, wsEndnotes = 4, wsTextBoxes = 5,
  wsHeaderTextBoxes = 6, WordStoryCount = 7
};

constexpr std::uint16_t WordIdent97 = 0xA5EC, WordIdent95 = 0xA5DC;
// The bytes of the stream that the block may occupy and that are read.
constexpr std::size_t WordFibSize = 1536;

struct TWordFib {
  bool Word97 = false;
  std::uint16_t Ident = 0;
  std::uint16_t NFib = 0;
  std::uint16_t Lid = 0;
  std::uint16_t Flags = 0;
  std::uint32_t FcMin = 0;
  std::int32_t Ccp[WordStoryCount] = {};
  std::uint32_t Fc[WordTableCount] = {};
  std::int32_t Lcb[WordTableCount] = {};

  bool Complex() const { return Flags & 0x0004; }
  bool Encrypted() const { return Flags & 0x0100; }
  bool WhichTableStream() const { return Flags & 0x0200; }
  // Lcb when positive, else 0 (an empty table).
  std::uint32_t Length(TWordTable T) const { return Lcb[T] > 0 ? static_cast<std::uint32_t>(Lcb[T]) : 0; }
  // The first character position of a story.
  std::int64_t StoryStart(int Story) const;
};

// Reads the block from the first bytes of the stream (a short stream reads
// as zeros past its end). False when the identifier is not one of the two
// layouts.
bool ParseWordFib(std::string_view Head, TWordFib& Fib);
