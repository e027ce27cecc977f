// Streaming on the null device with the fake clock: the wave header walk and
// its checks, the buffer size, the first fill, the refills until the data
// played once, silence by sample size, and restarting on a block boundary.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sound/DirectSound.h"
#include "platform/sound/WaveFile.h"
#include "platform/system/SystemTime.h"
#include "tests/ui/sound/SoundTestSupport.h"
#include "ui/shell/sound/AudioStream.h"

using namespace soundtest;

namespace {

// Waves are built here as byte strings, so that a test can state any header, even one that
// contradicts itself. The header tests pass them through TWaveStream::ReadHeader and look at the
// layout it leaves. The streaming tests load them into a TAudioStream on a null device, start it,
// and move the fake clock by hand. Time passes for the stream when a test advances that clock, and
// Update must follow for it to refill or stop. The bytes the device recorded as played are then
// compared with the wave's data.
TWaveImage Image(const std::string& Bytes) { return std::make_shared<std::vector<std::uint8_t>>(Bytes.begin(), Bytes.end()); }

// Returns the layout even when ReadHeader fails, so a caller that cares about failure must pass
// Ok.
TWaveLayout LayoutOf(const std::string& Bytes, bool* Ok = nullptr) {
  TWaveStream wave(Image(Bytes));
  const bool ok = wave.ReadHeader();
  if (Ok) *Ok = ok;
  return wave.Layout;
}

// Joins the fields into the 16-byte body of a "fmt " chunk without checking them against each
// other. The casts to signed types keep the bits, so tag 0xFFFE is written unchanged.
std::string Fmt(std::uint16_t Tag, std::uint16_t Channels, std::uint32_t Rate, std::uint32_t ByteRate, std::uint16_t Align,
                std::uint16_t Bits) {
  return Int16(static_cast<std::int16_t>(Tag)) + Int16(static_cast<std::int16_t>(Channels)) +
         Int32(static_cast<std::int32_t>(Rate)) + Int32(static_cast<std::int32_t>(ByteRate)) +
         Int16(static_cast<std::int16_t>(Align)) + Int16(static_cast<std::int16_t>(Bits));
}

// The RIFF size counts "WAVE" and the chunks but not the 8 bytes before them: a 24-byte chunk
// gives 28.
std::string Riff(const std::string& Chunks) { return "RIFF" + Int32(static_cast<std::int32_t>(4 + Chunks.size())) + "WAVE" + Chunks; }
// The size field leaves out the pad byte: the body "odd" is declared as 3 bytes but takes up 4,
// making the chunk 12 bytes long.
std::string Chunk(const std::string& Id, const std::string& Body) {
  return Id + Int32(static_cast<std::int32_t>(Body.size())) + Body + (Body.size() % 2 ? std::string(1, '\0') : "");
}

TEST(WaveHeader, OnlyConsistentPcmPlays) {
  // The explicit length 16 is needed because the bytes include zeros, at which a plain C string
  // would end.
  const std::string pcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  const std::string floatGuid("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  // These 8 bytes bring the 16 of Fmt to 24, and a GUID after them makes 40. The case that is cut
  // short stops at 24, so it has no GUID to tell its format.
  const std::string ext = Int16(22) + Int16(16) + Int32(4);
  const struct {
    const char* Case;
    std::string Format;
    bool Playable;
  } cases[] = {
      {"16-bit mono", Fmt(1, 1, 22050, 44100, 2, 16), true},
      {"8-bit stereo", Fmt(1, 2, 8000, 16000, 2, 8), true},
      {"24-bit, 8 channels, 192 kHz", Fmt(1, 8, 192000, 192000 * 24, 24, 24), true},
      {"float", Fmt(3, 1, 22050, 88200, 4, 32), false},
      {"no channels", Fmt(1, 0, 22050, 0, 0, 16), false},
      {"nine channels", Fmt(1, 9, 22050, 22050 * 18, 18, 16), false},
      {"12 bits", Fmt(1, 1, 22050, 44100, 2, 12), false},
      {"rate 0", Fmt(1, 1, 0, 0, 2, 16), false},
      {"rate 192001", Fmt(1, 1, 192001, 384002, 2, 16), false},
      {"alignment 0", Fmt(1, 1, 22050, 44100, 0, 16), false},
      {"byte rate wrong", Fmt(1, 1, 22050, 44101, 2, 16), false},
      {"byte rate 0", Fmt(1, 1, 22050, 0, 2, 16), false},
      {"huge rate would overflow 32 bits", Fmt(1, 8, 96000, 96000u * 32, 32, 32), true},
      {"extensible PCM", Fmt(0xFFFE, 2, 44100, 176400, 4, 16) + ext + pcmGuid, true},
      {"extensible float", Fmt(0xFFFE, 2, 44100, 352800, 8, 32) + ext + floatGuid, false},
      {"extensible cut short", Fmt(0xFFFE, 2, 44100, 176400, 4, 16) + ext, false},
      {"fmt too short", Fmt(1, 1, 22050, 44100, 2, 16).substr(0, 10), false},
  };
  for (const auto& c : cases) {
    const TWaveLayout l = LayoutOf(Riff(Chunk("fmt ", c.Format) + Chunk("data", "abcd")));
    // A refused format is still a RIFF wave: Riff must stay true while Playable alone tells the
    // cases apart.
    EXPECT_TRUE(l.Riff) << c.Case;
    EXPECT_EQ(l.Playable(), c.Playable) << c.Case;
  }
}

TEST(WaveHeader, ChunksAreWalkedWithinTheSource) {
  const std::string fmt = Chunk("fmt ", Fmt(1, 1, 22050, 44100, 2, 16));
  bool ok = false;
  // An odd "LIST" before "fmt ": the pad byte is skipped.
  TWaveLayout l = LayoutOf(Riff(Chunk("LIST", "odd") + fmt + Chunk("data", "0123456789")), &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(l.Playable());
  // Comes to 56: the RIFF header 12, the padded LIST chunk 8 + 4, the "fmt " chunk 24 and the data
  // chunk's own header 8.
  EXPECT_EQ(l.DataOffset, 12u + 8 + 4 + fmt.size() + 8);
  EXPECT_EQ(l.DataSize, 10u);
  // A "fmt " of 100 bytes is read up to 40, and the walk goes on after it.
  l = LayoutOf(Riff(Chunk("fmt ", Fmt(1, 1, 22050, 44100, 2, 16) + std::string(84, 'z')) + Chunk("data", "ab")));
  EXPECT_EQ(l.FormatSize, 100u);
  EXPECT_TRUE(l.Playable());
  EXPECT_EQ(l.DataSize, 2u);
  // A data chunk longer than the source is clamped to it.
  const std::string lying = Riff(fmt) + "data" + Int32(1 << 30) + "abcdef";
  // The RIFF size here is 28 and doesn't count the data chunk, yet the chunk is found: the
  // source's real length is the limit, and 6 bytes remain of the 1 << 30 declared.
  l = LayoutOf(lying);
  EXPECT_EQ(l.DataSize, 6u);
  // A chunk size past the end ends the walk (no data after it is found).
  l = LayoutOf(Riff(fmt + "JUNK" + Int32(-8) + Chunk("data", "ab")));
  // As an unsigned size, -8 is 4294967288. Adding the 8-byte chunk header in 32 bits would wrap to
  // 0 and leave the walk standing at the same chunk.
  EXPECT_FALSE(l.HasData);
  // Not RIFF WAVE: nothing, but no error; shorter than 12 bytes: an error.
  l = LayoutOf("RIFX" + Int32(20) + "WAVE" + fmt, &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(l.Riff);
  LayoutOf("RIFF", &ok);
  EXPECT_FALSE(ok);
}

class Streaming : public SoundTest {
 protected:
  std::shared_ptr<IDirectSound> Device() {
    std::shared_ptr<IDirectSound> d;
    // EXPECT is used because gtest's ASSERT macros can't return from a function that has a result.
    EXPECT_EQ(DirectSoundCreate(nullptr, &d, nullptr), DS_OK);
    return d;
  }
  // Refills every 50 ms until the stream stops; the time it took.
  std::uint64_t RunToEnd(TAudioStream& S, std::uint64_t Limit = 20000) {
    std::uint64_t t = 0;
    while (S.Playing && t < Limit) {
      AdvanceFakeClock(50);
      t += 50;
      S.Update();
    }
    return t;
  }
};

TEST_F(Streaming, TheBufferHolds8192Milliseconds) {
  TAudioStream s(Device());
  s.LoadFromMemory(Image(WaveImage(22050, 16, 1, Pcm16(100, 3))));
  // 44100 bytes a second * 8192 / 1000 = 361267.2, cut to a whole byte and not rounded to the
  // 2-byte block.
  EXPECT_EQ(s.BufferSize, 361267u);
  ASSERT_TRUE(s.HasBuffer());
  EXPECT_EQ(s.Buffer.Caps.dwBufferBytes, 361267u);
  EXPECT_EQ(s.Buffer.Format.nSamplesPerSec, 22050u);
}

TEST_F(Streaming, AShortSoundPlaysOnceThenStops) {
  const std::string data = Pcm16(300, 0x1234);
  TAudioStream s(Device());
  s.LoadFromMemory(Image(WaveImage(22050, 16, 1, data)));
  ASSERT_TRUE(s.Play());
  const std::uint64_t took = RunToEnd(s);
  EXPECT_GE(took, 300u);
  EXPECT_LE(took, 350u);
  EXPECT_FALSE(s.Playing);
  // What played: the data, then silence.
  AdvanceFakeClock(100);
  const auto played = sound::NullDeviceBuffers().at(0).Played;
  ASSERT_GE(played.size(), data.size());
  EXPECT_EQ(std::memcmp(played.data(), data.data(), data.size()), 0);
  for (std::size_t i = data.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0) << i;
}

TEST_F(Streaming, SilenceIs0x80For8BitsAnd0Otherwise) {
  const struct {
    std::uint16_t Bits;
    std::uint8_t Silence;
  } cases[] = {{8, 0x80}, {16, 0}, {24, 0}, {32, 0}};
  for (const auto& c : cases) {
    sound::ResetNullDevice();
    const std::uint16_t align = c.Bits / 8;
    TAudioStream s(Device());
    // 80 blocks at 8000 Hz last 10 ms, so 200 ms runs well past the data. The fill 0x11 differs
    // from both silence values, which makes the boundary visible: for 24 bits, byte 239 is the
    // last of the data and byte 240 the first of the silence.
    s.LoadFromMemory(Image(WaveImage(8000, c.Bits, 1, std::string(align * 80u, '\x11'))));
    ASSERT_TRUE(s.Play()) << c.Bits;
    AdvanceFakeClock(200);
    s.Update();
    const auto played = sound::NullDeviceBuffers().at(0).Played;
    ASSERT_GT(played.size(), align * 80u) << c.Bits;
    EXPECT_EQ(played[align * 80u - 1], 0x11) << c.Bits;
    EXPECT_EQ(played[align * 80u], c.Silence) << c.Bits;
  }
}

TEST_F(Streaming, AWaveThatIsNotRiffGetsNoBuffer) {
  TAudioStream s(Device());
  s.LoadFromMemory(Image("RIFX" + Int32(40) + "WAVEfmt " + std::string(40, '\0')));
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_FALSE(s.HasBuffer());
  EXPECT_FALSE(s.Play());
  EXPECT_FALSE(s.Playing);
  EXPECT_TRUE(sound::NullDeviceBuffers().empty());
  // A file that is not there: an empty wave, no buffer.
  TAudioStream f(Device());
  EXPECT_FALSE(f.LoadFromFile("/nowhere/sound.wav"));
  EXPECT_FALSE(f.HasBuffer());
}

TEST_F(Streaming, RestartStartsOnABlockBoundary) {
  TAudioStream s(Device());
  s.LoadFromMemory(Image(WaveImage(22050, 16, 2, std::string(4000, '\x01'))));
  const struct {
    std::uint64_t Asked, Got;
  } cases[] = {{0, 0}, {10, 8}, {11, 8}, {12, 12}, {3999, 3996}, {100000, 3996}};
  for (const auto& c : cases) {
    s.Restart(c.Asked);
    EXPECT_EQ(s.PlayedPosition, c.Got) << c.Asked;
  }
}

TEST_F(Streaming, ALongSoundIsStreamedThroughTheRing) {
  // 10 s of a counting pattern: more than the 8192 ms ring.
  std::string data;
  // The 80000 bytes exceed the 65536-byte ring, and 251 doesn't divide the ring's size. Byte 65536
  // is therefore 25 where the ring's first byte was 0, so old data played again would show in the
  // comparison.
  for (int i = 0; i < 8000 * 10; ++i) data += static_cast<char>(i % 251);
  TAudioStream s(Device());
  s.LoadFromMemory(Image(WaveImage(8000, 8, 1, data)));
  ASSERT_TRUE(s.Play());
  const std::uint64_t took = RunToEnd(s);
  EXPECT_LE(took, 10050u);
  const auto played = sound::NullDeviceBuffers().at(0).Played;
  ASSERT_GE(played.size(), data.size());
  EXPECT_EQ(std::memcmp(played.data(), data.data(), data.size()), 0);
}

}  // namespace
