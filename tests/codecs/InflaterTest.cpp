// The one inflater: whole, cut-short, damaged and oversized streams, zlib and
// raw wrapping, input handed over in pieces and output taken in small rooms.
#include "codecs/inflate/Inflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

// Builds the same 91560 bytes at every call: 4000 lines whose numbers run 0, 919, 838 and so on,
// and repeat after 1000 lines. That is more than the 65536-byte room used below, so even that case
// needs several steps.
std::string sampleText() {
  std::string s;
  for (int i = 0; i < 4000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
  return s;
}

// Deflates Text with the zlib header (WindowBits 15) or raw (-15).
std::string deflated(const std::string& Text, int WindowBits = 15) {
  // The zeroed structure leaves the allocator fields null, which makes zlib use its own allocation
  // functions.
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size for the settings just initialised, so a single deflate
  // call with Z_FINISH can complete the stream. The string is cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(Text.size())), '\0');
  // zlib declares next_in without const unless told otherwise, but deflate only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
  z.avail_in = static_cast<uInt>(Text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Reads Packed handed over InPiece bytes at a time into rooms of Room bytes;
// the last step's result goes to Last.
std::string readAll(TInflater& Inflater, const std::string& Packed, std::size_t InPiece, std::size_t Room,
                    TInflateStep& Last) {
  std::string out;
  std::size_t given = 0;
  std::vector<char> buf(Room);
  for (;;) {
    // A new piece is handed over only when the last one is used up. A caller that has already set
    // the input passes an empty Packed, and then this branch never runs. InPiece must not be 0, or
    // the loop would offer empty pieces without end.
    if (Inflater.InputLeft() == 0 && given < Packed.size()) {
      const std::size_t n = std::min(InPiece, Packed.size() - given);
      Inflater.SetInput(Packed.data() + given, n);
      given += n;
    }
    std::size_t produced = 0;
    Last = Inflater.Step(buf.data(), buf.size(), produced);
    // The output is taken before the result is looked at, because the step that ends or stalls may
    // still have produced bytes.
    out.append(buf.data(), produced);
    // A stall only means that the input ran out: with more to give the loop goes on, and with
    // nothing left the stall is the final result.
    if (Last == TInflateStep::Stalled && given < Packed.size()) continue;
    if (Last != TInflateStep::Going) return out;
  }
}

TEST(Inflater, ReadsWholeStreamsWhateverThePiecesAndRooms) {
  const std::string text = sampleText();
  // The small sizes force state to be kept between steps: with a room of 1 byte, one piece of 100
  // has to last through many calls.
  struct Case {
    TInflater::TWrapping Wrapping;
    std::size_t InPiece, Room;
  } cases[] = {
      {TInflater::TWrapping::Zlib, 1 << 20, 1 << 20}, {TInflater::TWrapping::Zlib, 1, 7},
      {TInflater::TWrapping::Zlib, 100, 1},           {TInflater::TWrapping::Raw, 1 << 20, 4096},
      {TInflater::TWrapping::Raw, 3, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "piece " << c.InPiece << ", room " << c.Room);
    // The window bits must match the wrapping, since a raw stream has neither the zlib header nor
    // its checksum.
    const std::string packed = deflated(text, c.Wrapping == TInflater::TWrapping::Raw ? -15 : 15);
    TInflater inflater(c.Wrapping);
    ASSERT_TRUE(inflater.Ready());
    TInflateStep last{};
    EXPECT_EQ(readAll(inflater, packed, c.InPiece, c.Room, last), text);
    EXPECT_EQ(last, TInflateStep::Ended);
    EXPECT_EQ(inflater.TotalOut(), text.size());
  }
}

TEST(Inflater, TellsCutShortDamagedAndTrailingData) {
  const std::string text = sampleText();
  const std::string packed = deflated(text);

  TInflater cut;
  // The input is set here and readAll gets an empty string, so it can add nothing and the cut
  // shows up as a stall.
  cut.SetInput(packed.data(), packed.size() / 2);
  TInflateStep last{};
  const std::string part = readAll(cut, std::string(), 1, 1000, last);
  EXPECT_EQ(last, TInflateStep::Stalled);
  EXPECT_EQ(cut.InputLeft(), 0u);
  EXPECT_EQ(part, text.substr(0, part.size()));  // what came before the cut is right

  std::string broken = packed;
  broken[broken.size() / 2] ^= 0x55;
  broken[broken.size() / 2 + 1] ^= 0x3C;
  TInflater damaged;
  damaged.SetInput(broken.data(), broken.size());
  readAll(damaged, std::string(), 1, 1 << 20, last);
  // The test does not say how the damage is reported, only that the stream must not count as
  // properly ended.
  EXPECT_NE(last, TInflateStep::Ended);

  const std::string followed = packed + "more bytes";
  TInflater trailing;
  trailing.SetInput(followed.data(), followed.size());
  EXPECT_EQ(readAll(trailing, std::string(), 1, 1 << 20, last), text);
  EXPECT_EQ(last, TInflateStep::Ended);
  EXPECT_EQ(trailing.InputLeft(), 10u);  // left unread

  const std::string header = "\x78\x9c";  // a zlib header and nothing after it
  TInflater empty;
  empty.SetInput(header.data(), header.size());
  // Starts at 1 so that the final check for 0 proves that Step sets it even when it produces
  // nothing.
  std::size_t produced = 1;
  char out[8];
  // The first step makes progress by taking the two header bytes, though it yields no output. The
  // second finds nothing to take and stalls.
  EXPECT_EQ(empty.Step(out, sizeof out, produced), TInflateStep::Going);
  EXPECT_EQ(empty.Step(out, sizeof out, produced), TInflateStep::Stalled);
  EXPECT_EQ(produced, 0u);
}

TEST(Inflater, InflateWholeKeepsTheCallersLimit) {
  const std::string text = sampleText();
  const std::string packed = deflated(text);
  // The cut of 5 bytes removes the four-byte checksum that ends a zlib stream and one byte before
  // it. The limit of size_t(-1) is the largest there is, so adding anything to it would wrap
  // round.
  struct Case {
    std::string Packed;
    std::size_t MaxSize;
    bool Whole;
  } cases[] = {
      {packed, text.size(), true},              // exactly at the limit
      {packed, std::size_t(-1), true},          // no limit to speak of
      {packed, text.size() - 1, false},         // one byte too many
      {packed, 10, false},                      // far beyond
      {packed.substr(0, packed.size() - 5), text.size(), false},  // the checksum cut off
      {"not a stream at all", text.size(), false},
      {std::string(), text.size(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "packed " << c.Packed.size() << ", limit " << c.MaxSize);
    // Both targets start with old contents, to show that success replaces them and failure leaves
    // the target empty, with neither the old data nor a partial result.
    std::string asText = "old";
    std::vector<std::uint8_t> asBytes{1, 2};
    EXPECT_EQ(InflateWhole(c.Packed.data(), c.Packed.size(), asText, c.MaxSize), c.Whole);
    EXPECT_EQ(InflateWhole(c.Packed.data(), c.Packed.size(), asBytes, c.MaxSize), c.Whole);
    EXPECT_EQ(asText, c.Whole ? text : std::string());
    EXPECT_EQ(asBytes.size(), c.Whole ? text.size() : 0u);
  }
}

}  // namespace
