// Clipboard history items (see ClipHistory.h).
#include "ui/shell/clipboard/ClipHistory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "core/Exceptions.h"
#include "core/utils/Utils.h"
#include "files/DocFormats.h"
#include "platform/nls/CodePages.h"
#include "platform/window/Clipboard.h"
#include "ui/shell/clipboard/ClipboardManager.h"

namespace {

// Takes snapshots of what the clipboard holds and gives their data back later. A snapshot fetches
// its bytes through the opened manager, packs a DIB into a bitmap file, and keeps the result in
// memory or in a temporary file that is deleted with the object. It then works out a caption and
// takes over the manager's HTML text and source address. Reading runs the other way: load, then
// unpack the picture or cut the text at its zero. The two bitmap functions are a pair, since
// packing leaves notes in the file header that unpacking depends on.
constexpr std::size_t CaptionLength = 75;

// An odd last byte is dropped by the halving, and the text ends at its first zero because a
// clipboard block can be larger than the text in it.
std::u16string wideText(const std::string& Bytes) {
  std::u16string w(Bytes.size() / 2, u'\0');
  if (!w.empty()) std::memcpy(w.data(), Bytes.data(), w.size() * 2);
  const auto nul = w.find(u'\0');
  if (nul != std::u16string::npos) w.resize(nul);
  return w;
}

bool isPictureFormat(std::uint32_t F) {
  return F == CF_BITMAP || F == CF_DIB || F == CF_ENHMETAFILE || F == CF_METAFILEPICT;
}


// Copied with memcpy because the offset need not be aligned. There is no bounds check here, so
// callers test the size first.
std::uint32_t get32(const std::string& S, std::size_t At) {
  std::uint32_t v = 0;
  std::memcpy(&v, S.data() + At, 4);
  return v;
}
std::uint16_t get16(const std::string& S, std::size_t At) {
  std::uint16_t v = 0;
  std::memcpy(&v, S.data() + At, 2);
  return v;
}
void put32(std::string& S, std::size_t At, std::uint32_t V) { std::memcpy(S.data() + At, &V, 4); }
void put16(std::string& S, std::size_t At, std::uint16_t V) { std::memcpy(S.data() + At, &V, 2); }

constexpr std::size_t FileHeaderSize = 14, InfoHeaderSize = 40;
// The file header's reserved words: the depth a reduced picture had, and
// whether its image size was left unset.
constexpr std::size_t OriginalDepthAt = 6, SizeUnsetAt = 8;

// An uncompressed 24- or 32-bit DIB: its width, height and row length.
struct TTrueColour {
  std::uint32_t Width = 0, Height = 0, Depth = 0;
  std::size_t Stride = 0;
};

// Accepts only a 40-byte header with no compression and no colour table, because the callers read
// the pixels directly behind the header.
bool trueColour(const std::string& Dib, TTrueColour& Out) {
  if (Dib.size() < InfoHeaderSize || get32(Dib, 0) != InfoHeaderSize || get16(Dib, 12) != 1 || get32(Dib, 16) != 0)
    return false;
  const auto width = static_cast<std::int32_t>(get32(Dib, 4));
  // A negative height means rows stored from the top down. INT32_MIN is refused below because it
  // cannot be negated.
  const auto height = static_cast<std::int32_t>(get32(Dib, 8));
  const std::uint16_t depth = get16(Dib, 14);
  if ((depth != 24 && depth != 32) || width <= 0 || height == 0 || height == INT32_MIN || get32(Dib, 32) != 0)
    return false;
  Out.Width = static_cast<std::uint32_t>(width);
  Out.Height = static_cast<std::uint32_t>(height < 0 ? -height : height);
  Out.Depth = depth;
  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
  // 12 bytes.
  Out.Stride = (static_cast<std::size_t>(Out.Width) * depth + 31) / 32 * 4;
  // The first test catches a row length that wrapped around. The second divides instead of
  // multiplying, so a huge height cannot overflow and pass.
  return Out.Stride / (depth / 8) >= Out.Width && (Dib.size() - InfoHeaderSize) / Out.Stride >= Out.Height;
}

// The reserved words stay zero, which is how BitmapFileToDib recognises a picture that was not
// reduced.
std::string fileHeader(std::size_t FileSize, std::size_t PixelsAt) {
  std::string h(FileHeaderSize, '\0');
  h[0] = 'B';
  h[1] = 'M';
  put32(h, 2, static_cast<std::uint32_t>(FileSize));
  put32(h, 10, static_cast<std::uint32_t>(PixelsAt));
  return h;
}

}  // namespace

std::string DibToBitmapFile(const std::string& Dib) {
  TTrueColour p;
  if (trueColour(Dib, p)) {
    // At most 256 colours: one byte a pixel and a palette.
    const std::size_t bytes = p.Depth / 8;
    std::vector<std::uint32_t> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    // One byte a pixel, padded to four: a width of 5 gives rows of 8 bytes.
    const std::size_t stride8 = (static_cast<std::size_t>(p.Width) + 3) / 4 * 4;
    std::string pixels(stride8 * p.Height, '\0');
    bool fits = true;
    for (std::uint32_t y = 0; y < p.Height && fits; ++y) {
      const char* row = Dib.data() + InfoHeaderSize + y * p.Stride;
      for (std::uint32_t x = 0; x < p.Width; ++x) {
        // Zeroed first, so the fourth byte of a 24-bit pixel compares equal. In a 32-bit picture
        // that byte counts as part of the colour and is restored with it.
        std::uint32_t colour = 0;
        std::memcpy(&colour, row + x * bytes, bytes);
        auto found = index.find(colour);
        if (found == index.end()) {
          // An index has one byte, so the 257th different colour ends both loops and the picture
          // is stored unreduced.
          if (palette.size() == 256) {
            fits = false;
            break;
          }
          // The index is the palette's size before the colour is added, so the first colour gets
          // 0. Swapping this with the next line would shift each index by one.
          found = index.emplace(colour, static_cast<std::uint8_t>(palette.size())).first;
          palette.push_back(colour);
        }
        pixels[y * stride8 + x] = static_cast<char>(found->second);
      }
    }
    if (fits) {
      // The copied header keeps the size and the sign of the height; the depth, image size and
      // colour counts are then rewritten for the reduced form.
      std::string info = Dib.substr(0, InfoHeaderSize);
      put16(info, 14, 8);
      put32(info, 20, static_cast<std::uint32_t>(pixels.size()));
      put32(info, 32, static_cast<std::uint32_t>(palette.size()));
      put32(info, 36, 0);
      std::string colours(palette.size() * 4, '\0');
      for (std::size_t i = 0; i < palette.size(); ++i) std::memcpy(colours.data() + i * 4, &palette[i], 4);
      // With two colours the pixels start at 14 + 40 + 8 = 62.
      const std::size_t at = FileHeaderSize + info.size() + colours.size();
      std::string file = fileHeader(at + pixels.size(), at);
      put16(file, OriginalDepthAt, static_cast<std::uint16_t>(p.Depth));
      put16(file, SizeUnsetAt, get32(Dib, 20) == 0 ? 1 : 0);
      return file + info + colours + pixels;
    }
  }
  // Stored as it is: the pixels follow the header and its colour table or masks.
  std::size_t at = FileHeaderSize + Dib.size();
  if (Dib.size() >= InfoHeaderSize && get32(Dib, 0) >= InfoHeaderSize && get32(Dib, 0) <= Dib.size()) {
    const std::uint32_t header = get32(Dib, 0);
    const std::uint16_t depth = get16(Dib, 14);
    std::size_t colours = get32(Dib, 32);
    // A zero count means the full table for the depth: 8 bits give 256 entries or 1024 bytes, so
    // the pixels of a 40-byte header start at 14 + 40 + 1024 = 1078.
    if (colours == 0 && depth <= 8) colours = std::size_t{1} << depth;
    std::size_t extra = colours * 4;
    if (header == InfoHeaderSize && get32(Dib, 16) == 3) extra += 12;  // bit-field masks
    // Limited to the data's length, so a colour count that is too large cannot put the pixels
    // beyond the end of the file.
    at = std::min(Dib.size(), header + extra) + FileHeaderSize;
  }
  return fileHeader(FileHeaderSize + Dib.size(), at) + Dib;
}

std::string BitmapFileToDib(const std::string& File) {
  if (File.size() < FileHeaderSize || File[0] != 'B' || File[1] != 'M') return {};
  std::string dib = File.substr(FileHeaderSize);
  // Zero here means the picture was stored as it was, and the DIB behind the file header is
  // returned unchanged.
  const std::uint16_t depth = get16(File, OriginalDepthAt);
  if (depth != 24 && depth != 32) return dib;
  // A reduced picture gets its depth back.
  if (dib.size() < InfoHeaderSize || get16(dib, 14) != 8) return {};
  const auto width = static_cast<std::int32_t>(get32(dib, 4));
  const auto height = static_cast<std::int32_t>(get32(dib, 8));
  const std::size_t colours = get32(dib, 32);
  if (width <= 0 || height == 0 || height == INT32_MIN || colours == 0 || colours > 256) return {};
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::size_t stride8 = (static_cast<std::size_t>(w) + 3) / 4 * 4;
  const std::size_t pixelsAt = InfoHeaderSize + colours * 4;
  // Checked by division before any pixel is read; the row length is at least 4 because the width
  // is positive.
  if (dib.size() < pixelsAt || (dib.size() - pixelsAt) / stride8 < h) return {};
  const std::size_t bytes = depth / 8;
  const std::size_t stride = (static_cast<std::size_t>(w) * depth + 31) / 32 * 4;
  std::string out = dib.substr(0, InfoHeaderSize);
  put16(out, 14, depth);
  // A size that was zero in the original comes back as zero; otherwise it is computed from the
  // restored rows.
  put32(out, 20, get16(File, SizeUnsetAt) ? 0 : static_cast<std::uint32_t>(stride * h));
  put32(out, 32, 0);
  put32(out, 36, 0);
  out.resize(InfoHeaderSize + stride * h, '\0');
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // Unsigned, because an index above 127 in a plain char could turn negative and miss the
      // palette.
      const auto i = static_cast<std::uint8_t>(dib[pixelsAt + y * stride8 + x]);
      if (i >= colours) return {};
      std::memcpy(out.data() + InfoHeaderSize + y * stride + x * bytes, dib.data() + InfoHeaderSize + i * 4, bytes);
    }
  return out;
}

std::u16string ClipCaptionOfText(const std::u16string& Text) {
  // The cut comes before the trimming, so leading blanks use up part of the 75 characters.
  std::u16string t = Text.substr(0, CaptionLength);
  const auto nul = t.find(u'\0');
  if (nul != std::u16string::npos) t.resize(nul);
  std::size_t start = 0;
  while (start < t.size() && t[start] <= 32) ++start;
  t.erase(0, start);
  std::size_t cut = t.find(u'\r');
  if (cut == std::u16string::npos) cut = t.find(u'\n');
  if (cut != std::u16string::npos) t.resize(cut);
  while (!t.empty() && t.back() <= 32) t.pop_back();
  start = 0;
  while (start < t.size() && t[start] <= 32) ++start;
  t.erase(0, start);
  // An empty result has no quotes, which tells the history item to use a numbered caption instead.
  if (t.empty()) return t;
  // Judged by the whole text's length, not by the line cut: "one", a line end and "two" give "one"
  // without dots.
  if (Text.size() > CaptionLength) t += u"...";
  return u"\"" + t + u"\"";
}

// The manager must be open. A failed fetch or write does not throw but leaves Format at
// NoCapturedFormat, so the creator has to ask Captured().
TClipHistoryItem::TClipHistoryItem(TClipboardManager& Manager, std::uint32_t AskedFormat) {
  // 1. The data, with the fallback.
  UINT format = AskedFormat;
  // The call may replace the format by the one it could fetch, and the rest of the capture goes by
  // that one.
  HGLOBAL h = Manager.GetDataWithFallback(format);
  if (!h) {
    Format = NoCapturedFormat;
    return;
  }
  Format = static_cast<std::int32_t>(format);
  // 2. Copies of an encrypted document stay in memory; everything else goes
  // to a temporary file.
  // A picture goes into a bitmap file, with a palette when it has few colours.
  const std::string data = format == CF_DIB ? DibToBitmapFile(ClipboardBlockBytes(h)) : ClipboardBlockBytes(h);
  // The last copy came from an encrypted document and our window still owns the clipboard. The
  // window is tested too, because without an owner the null owner would equal a null window.
  InMemory = Manager.SourceFormat == dfEncrypted && GetClipboardOwner() == Manager.Window() && Manager.Window();
  if (InMemory) {
    Memory = data;
  } else {
    File = MakeTempFileName(".tmp");
    std::ofstream out(File, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(File, ec);
      File.clear();
      Format = NoCapturedFormat;
      return;
    }
  }
  // 3. The caption.
  if (Manager.HasFormat(CF_UNICODETEXT)) {
    Caption = ClipCaptionOfText(wideText(ClipboardBlockBytes(Manager.GetData(CF_UNICODETEXT))));
  } else if (Manager.HasFormat(CF_TEXT)) {
    Caption = ClipCaptionOfText(AnsiToWide(TextUpToZero(ClipboardBlockBytes(Manager.GetData(CF_TEXT)), false)));
  }
  // Pictures and blank text end up here. The counter belongs to the manager and moves only for
  // such items.
  if (Caption.empty()) {
    ++Manager.ClipCounter;
    const bool picture = isPictureFormat(format) || Manager.HasFormat(CF_BITMAP) || Manager.HasFormat(CF_DIB);
    const std::string text = (picture ? "Clip %d (picture)" : "Clip %d");
    Caption = Utf8ToWide(FormatMessage(text, Manager.ClipCounter));
  }
  // 4.
  Manager.ReadHtmlSourceURL();
  HtmlText = Manager.HtmlText;
  SourceUrl = Manager.SourceUrl;
  // ReadHtmlSourceURL leaves HtmlText alone when no HTML is listed, so without this the next item
  // could take over this one's page.
  Manager.HtmlText.clear();
  Manager.SourceUrl.clear();
}

// The item is the one owner of its file, as copying is deleted. The error code keeps a failed
// removal from throwing.
TClipHistoryItem::~TClipHistoryItem() {
  if (File.empty()) return;
  std::error_code ec;
  std::filesystem::remove(File, ec);
}

bool TClipHistoryItem::Captured() const { return Format != NoCapturedFormat; }

std::string TClipHistoryItem::ReadData() const {
  std::string data;
  if (InMemory) {
    data = Memory;
  } else if (!File.empty()) {
    std::ifstream in(File, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Undoes the packing of the constructor. A missing or broken file gives an empty string, not an
  // exception.
  if (Format == static_cast<std::int32_t>(CF_DIB)) return BitmapFileToDib(data);
  if (Format == static_cast<std::int32_t>(CF_TEXT)) return TextUpToZero(data, false);
  if (Format == static_cast<std::int32_t>(CF_UNICODETEXT)) return TextUpToZero(data, true);
  return data;
}
