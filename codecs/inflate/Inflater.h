#pragma once
// TInflater: the program's one reader of deflated data, the zlib streams of
// pictures, settings, sounds and word lists and the raw deflate data of zip
// entries. It inflates a step at a time into buffers its caller gives and
// allocates no output of its own, so each caller keeps its own limits on
// sizes. InflateWhole reads a whole stream into a byte container.
#include <cstddef>
#include <cstdint>
#include <memory>

// What an inflate step ended with.
enum class TInflateStep : std::uint8_t {
  Going,    // it made progress; more may follow
  Ended,    // the stream is complete (bytes after it are left unread)
  Stalled,  // no progress was possible: the input is used up (the stream is
            // cut short when all of it was given) or there was no room
  Damaged,  // the data is not a valid stream, or memory ran out
};

class TInflater {
 public:
  // Zlib: a stream with its 2-byte header and checksum. Raw: deflate data
  // alone, as zip entries hold it.
  enum class TWrapping : std::uint8_t { Zlib, Raw };

  explicit TInflater(TWrapping Wrapping = TWrapping::Zlib);
  ~TInflater();
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // False when the inflater could not be set up (out of memory); every step
  // is then Damaged.
  bool Ready() const;
  // The next compressed bytes, replacing any not yet used. They are not
  // copied: they must stay in place until used.
  void SetInput(const void* Data, std::size_t Size);
  // Compressed bytes given and not yet used.
  std::size_t InputLeft() const;
  // Inflates into Out, at most Room bytes (any size: large rooms and inputs
  // go to zlib in parts); Produced tells how many came.
  TInflateStep Step(void* Out, std::size_t Room, std::size_t& Produced);
  // The bytes given out since the start.
  std::uint64_t TotalOut() const;

 private:
  struct TStream;
  std::unique_ptr<TStream> stream;
  const std::uint8_t* input = nullptr;  // bytes not yet handed to zlib
  std::size_t inputLeft = 0;
};

// Inflates the whole zlib stream Data into Out (a std::string or a vector
// of bytes), a chunk at a time. False, with Out empty, when the stream is
// damaged, ends before its end, or inflates to more than MaxSize bytes.
template <typename TBytes>
bool InflateWhole(const void* Data, std::size_t Size, TBytes& Out, std::size_t MaxSize) {
  constexpr std::size_t chunk = 16 * 1024;
  Out.clear();
  TInflater inflater;
  inflater.SetInput(Data, Size);
  TInflateStep step = TInflateStep::Going;
  while (step == TInflateStep::Going) {
    const std::size_t had = Out.size();
    if (had > MaxSize) break;
    // Near the limit, one byte more shows whether the stream goes beyond it.
    const std::size_t room = MaxSize - had >= chunk ? chunk : MaxSize - had + 1;
    Out.resize(had + room);
    std::size_t produced = 0;
    step = inflater.Step(Out.data() + had, room, produced);
    Out.resize(had + produced);
    if (step == TInflateStep::Going && produced == 0) break;  // input used up
  }
  if (step != TInflateStep::Ended || Out.size() > MaxSize) {
    Out.clear();
    return false;
  }
  return true;
}
