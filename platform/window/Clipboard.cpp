/*
 * Implements the Windows clipboard functions on top of the desktop's clipboard, reached through
 * CurrentBackend(). The shared clip is either local, with the program's own handles in Data, or
 * foreign, with data fetched by MIME type on request, converted and cached in Foreign. A writer
 * calls OpenClipboard, EmptyClipboard, SetClipboardData and CloseClipboard in that order, and
 * closing converts the data to MIME types and publishes them. ClipboardPoll notices a change by
 * another application, drops the local data and tells the viewer and listeners. The converters
 * work on plain bytes and leave clip alone.
 */
#include "platform/window/Clipboard.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <cstring>
#include <map>

#include "platform/files/Files.h"
#include "platform/nls/CodePages.h"
#include "platform/window/HtmlText.h"
#include "platform/window/WindowManager.h"

namespace {

// 256 MiB; DataFromMime passes over a larger answer as if that type had not been offered.
constexpr std::size_t maxForeignBytes = std::size_t{256} << 20;
// 64 * 1,048,576 pixels, so 8192 by 8192 just passes; at 4 bytes a pixel that is 256 MiB.
constexpr std::int64_t maxPixels = std::int64_t{64} << 20;

struct TClipboard {
  // May be null while the clipboard is open, which is why IsOpen is kept separately.
  HWND OpenWnd = nullptr;
  bool IsOpen = false;
  DWORD OpenThread = 0;
  // Set by EmptyClipboard and by SetClipboardData; it tells CloseClipboard that there is something
  // to publish and announce.
  bool Emptied = false;
  HWND Owner = nullptr;
  bool Local = false;  // our data are the clipboard's
  // In the order the formats were set, which is also the order of enumeration. A null handle is a
  // promise: the owner renders the data when asked.
  std::vector<std::pair<UINT, HGLOBAL>> Data;
  // The number programs see, raised by Notify. BackendSequence is the back end's own count as last
  // seen, and the two are not comparable.
  DWORD Sequence = 1;
  std::uint64_t BackendSequence = 0;
  HWND Viewer = nullptr;
  std::vector<HWND> Listeners;
  // Data converted from another application's clipboard, kept until it
  // changes, as Windows keeps rendered data.
  std::map<UINT, HGLOBAL> Foreign;

  // The blocks the clipboard owns are freed with it at exit.
  ~TClipboard() {
    // Promised formats have no block to free. Foreign needs no such test, as ForeignData stores
    // only non-null handles.
    for (auto& entry : Data)
      if (entry.second) GlobalFree(entry.second);
    for (auto& entry : Foreign) GlobalFree(entry.second);
  }
};
TClipboard clip;

// The new block belongs to the caller until it is handed on, for example to clip.
HGLOBAL FromBytes(const void* data, std::size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), data, n);
  GlobalUnlock(h);
  return h;
}

// Returns the whole block, including a terminator and whatever follows it; the text readers below
// cut at the first NUL themselves.
std::string ToBytes(HGLOBAL h) {
  std::size_t n = GlobalSize(h);
  auto* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return {};
  std::string s(p, n);
  GlobalUnlock(h);
  return s;
}

// Text of a block up to its first NUL.
std::u16string WideText(HGLOBAL h) {
  std::string raw = ToBytes(h);
  // An odd last byte is dropped: 7 bytes give 3 characters.
  std::u16string s(raw.size() / 2, u'\0');
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  auto nul = s.find(u'\0');
  if (nul != std::u16string::npos) s.resize(nul);
  return s;
}

std::string NarrowText(HGLOBAL h) {
  std::string s = ToBytes(h);
  auto nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

HGLOBAL WideBlock(const std::u16string& s) {
  // The terminator is made part of the string so that it is counted in the bytes copied.
  std::u16string z = s + u'\0';
  return FromBytes(z.data(), z.size() * 2);
}

HGLOBAL NarrowBlock(const std::string& s) { return FromBytes(s.c_str(), s.size() + 1); }

// Text ends its lines with CR LF on the clipboard and with LF outside.
std::string LinesOutside(const std::string& Text) {
  // The CR of a CR LF pair is dropped and a lone CR becomes LF, so "a\r\nb\rc" turns into
  // "a\nb\nc".
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r') {
      out.push_back(Text[i]);
    } else if (i + 1 == Text.size() || Text[i + 1] != '\n') {
      out.push_back('\n');
    }
  }
  return out;
}

// Adds a CR only where an LF lacks one: "a\nb\r\nc" becomes "a\r\nb\r\nc". A lone CR is kept.
std::string LinesInside(const std::string& Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16);
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n' && (i == 0 || Text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(Text[i]);
  }
  return out;
}

// What password managers put beside a secret: clipboard managers keep nothing of it.
constexpr const char* SecretHintMime = "x-kde-passwordManagerHint";

// Registering a name again yields the same number, so these can be called wherever the format is
// needed.
UINT RichTextFormat() { return RegisterClipboardFormatW(u"Rich Text Format"); }
UINT HtmlFormat() { return RegisterClipboardFormatW(u"HTML Format"); }

// Gives an empty string for a number that is not a registered format, which the search in
// ClipboardFormatFromMime relies on.
std::u16string FormatName(UINT f) {
  WCHAR buf[256];
  int n = GetClipboardFormatNameW(f, buf, 256);
  return std::u16string(buf, static_cast<std::size_t>(std::max(0, n)));
}

// ---- pictures: DIB <-> PNG ----

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
// Does not check the length; the caller must make sure that four bytes exist at this place.
std::uint32_t Get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t Get16(const std::string& s, std::size_t at) {
  // Without the unsigned casts a byte such as 0xFF would be extended as -1 and overwrite the other
  // half.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct TPngReader {
  const std::string* Data;
  std::size_t Pos;
};
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<TPngReader*>(closure);
  // Cairo expects exactly the length it asked for, so a short rest is an error and not a partial
  // read.
  if (r->Pos + length > r->Data->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->Data->data() + r->Pos, length);
  r->Pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// A 24- or 32-bit uncompressed DIB as PNG; "" for any other kind.
std::string DibToPng(const std::string& dib) {
  // The fixed offsets read below all lie within the 40 bytes of a BITMAPINFOHEADER.
  if (dib.size() < 40) return {};
  std::uint32_t headerSize = Get32(dib, 0);
  auto width = static_cast<std::int32_t>(Get32(dib, 4));
  auto height = static_cast<std::int32_t>(Get32(dib, 8));
  std::uint16_t bits = Get16(dib, 14);
  std::uint32_t compression = Get32(dib, 16);
  // Longer headers are accepted, since the pixels are looked for after headerSize bytes.
  if (headerSize < 40 || headerSize > dib.size() || width <= 0 || height == 0 || compression != 0 ||
      (bits != 24 && bits != 32))
    return {};
  bool bottomUp = height > 0;
  // Widened before the sign changes, because the lowest 32-bit value has no positive counterpart
  // in 32 bits.
  std::int64_t h = bottomUp ? height : -static_cast<std::int64_t>(height);
  if (static_cast<std::int64_t>(width) * h > maxPixels) return {};
  // DIB rows are padded to 4 bytes. A 24-bit row of 5 pixels has 120 bits: (120 + 31) / 32 is 4,
  // so it takes 16 bytes for 15 bytes of colour.
  std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
  std::size_t offset = headerSize;
  // Proves that every row lies inside the data before the loop reads without further checks.
  if (offset + stride * static_cast<std::size_t>(h) > dib.size()) return {};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(h));
  unsigned char* out = cairo_image_surface_get_data(s);
  int outStride = cairo_image_surface_get_stride(s);
  for (std::int64_t y = 0; y < h; ++y) {
    // A positive height stores the bottom row first: with h = 3, output row 0 comes from stored
    // row 2.
    std::size_t srcRow = offset + stride * static_cast<std::size_t>(bottomUp ? h - 1 - y : y);
    auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    for (std::int32_t x = 0; x < width; ++x) {
      const auto* px = reinterpret_cast<const unsigned char*>(dib.data() + srcRow + static_cast<std::size_t>(x) * (bits / 8));
      // Pixels are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored, so
      // transparency is not carried over.
      dst[x] = 0xFF000000u | (static_cast<std::uint32_t>(px[2]) << 16) | (static_cast<std::uint32_t>(px[1]) << 8) | px[0];
    }
  }
  cairo_surface_mark_dirty(s);
  std::string png;
  cairo_surface_write_to_png_stream(s, AppendPng, &png);
  cairo_surface_destroy(s);
  return png;
}

// Builds a 32-bit DIB with a 40-byte header, or returns "" if the PNG cannot be read or is too
// large.
std::string PngToDib(const std::string& png) {
  TPngReader reader{&png, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  // On failure cairo returns a surface in an error state, not null, so the status has to be asked.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return {};
  }
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  if (static_cast<std::int64_t>(w) * h > maxPixels || w <= 0 || h <= 0) {
    cairo_surface_destroy(s);
    return {};
  }
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(rgb);
  // The picture is painted over white because the result has no alpha; transparent parts would
  // otherwise come out black.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(rgb);
  std::string dib;
  Put32(dib, 40);
  Put32(dib, static_cast<std::uint32_t>(w));
  // A positive height promises rows from the bottom up, which the loop below keeps by counting y
  // down.
  Put32(dib, static_cast<std::uint32_t>(h));
  Put16(dib, 1);
  Put16(dib, 32);
  // Compression (0, uncompressed), image size, two resolutions and two colour counts: 24 bytes
  // that complete the 40.
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  const unsigned char* data = cairo_image_surface_get_data(rgb);
  int stride = cairo_image_surface_get_stride(rgb);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) Put32(dib, row[x] & 0xFFFFFF);
  }
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(s);
  return dib;
}


// ---- links offered by a browser: text/x-moz-url, text/uri-list ----

UINT LinkDescriptorFormat() { return RegisterClipboardFormatW(u"FileGroupDescriptor"); }
UINT LinkContentsFormat() { return RegisterClipboardFormatW(u"FileContents"); }

}  // namespace

// Only web and mail addresses become links; local files come as file lists,
// and no other scheme may reach a link that a click would open.
bool IsLinkableWebAddress(const std::string& Url) {
  if (Url.empty() || Url.size() > 2048) return false;
  // A line break in the address would start a new line in the shortcut text that DataFromMime
  // builds around it.
  for (unsigned char c : Url)
    if (c <= 0x20 || c == 0x7F || c == '"') return false;
  std::string lower;
  for (char c : Url.substr(0, 8)) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (lower.rfind(scheme, 0) == 0) return Url.size() > std::strlen(scheme);
  return false;
}

namespace {

// A browser's text/x-moz-url is UTF-16 (the address, a line break, the
// title); some programs write UTF-8.
std::string mozUrlText(const std::string& Bytes) {
  // An address starts with an ASCII letter, so in UTF-16 with the low byte first its second byte
  // is zero: "h" is 68 00.
  const bool wide = Bytes.size() >= 2 && Bytes.size() % 2 == 0 && Bytes[1] == '\0' && Bytes[0] != '\0';
  if (!wide) return Bytes;
  std::u16string w(Bytes.size() / 2, u'\0');
  std::memcpy(w.data(), Bytes.data(), w.size() * 2);
  return WideToUtf8(w);
}

std::string firstLine(const std::string& Text) {
  std::string line = Text.substr(0, Text.find_first_of("\r\n"));
  if (const std::size_t zero = line.find('\0'); zero != std::string::npos) line.resize(zero);
  return line;
}

// The web address of a dragged or copied link, "" when none is offered.
std::string offeredWebAddress(const std::function<std::optional<std::string>(const std::vector<std::string>&)>& Fetch) {
  // When this type is offered but holds no linkable address, the URI list still gets its turn.
  if (auto moz = Fetch({"text/x-moz-url"})) {
    const std::string url = firstLine(mozUrlText(*moz));
    if (IsLinkableWebAddress(url)) return url;
  }
  if (auto list = Fetch({"text/uri-list"})) {
    std::size_t pos = 0;
    while (pos < list->size()) {
      std::size_t end = list->find('\n', pos);
      if (end == std::string::npos) end = list->size();
      std::string line = list->substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Lines that start with # are comments in a URI list.
      if (line.empty() || line[0] == '#') continue;
      // The first entry decides: a file list is no link.
      return IsLinkableWebAddress(line) ? line : std::string();
    }
  }
  return {};
}

// One described file with the link flag, as a dragged link is described.
std::string linkDescriptor() {
  constexpr std::size_t descriptorSize = 332;  // flags, class, size, point, attributes, times, sizes, name
  std::string d;
  // The count of descriptors comes first, so the result is 4 + 332 = 336 bytes.
  Put32(d, 1);
  std::string one(descriptorSize, '\0');
  const std::uint32_t linkFlag = 0x8000;
  std::memcpy(one.data(), &linkFlag, 4);
  const std::string name = "Internet Shortcut.url";
  // The name field is the last 260 bytes, from offset 72. The 21 characters are followed by zeros,
  // which terminate the name.
  std::memcpy(one.data() + descriptorSize - 260, name.data(), name.size());
  return d + one;
}

// ---- file lists: DROPFILES <-> text/uri-list ----

}  // namespace

// File lists are shared with drag and drop.
std::vector<std::u16string> DropFilesToList(const std::string& drop) {
  std::vector<std::u16string> files;
  // The DROPFILES header takes 20 bytes: the offset of the names at 0 and the flag for wide
  // characters at 16.
  if (drop.size() < 20) return files;
  std::uint32_t offset = Get32(drop, 0);
  bool wide = Get32(drop, 16) != 0;
  if (offset < 20 || offset >= drop.size()) return files;
  if (wide) {
    std::size_t n = (drop.size() - offset) / 2;
    std::u16string all(n, u'\0');
    std::memcpy(all.data(), drop.data() + offset, n * 2);
    std::size_t pos = 0;
    // Each name ends with a NUL and an empty name ends the list, so "a\0b\0\0" gives two files. A
    // list cut short ends with the data.
    while (pos < all.size() && all[pos]) {
      std::size_t end = all.find(u'\0', pos);
      if (end == std::u16string::npos) end = all.size();
      files.push_back(all.substr(pos, end - pos));
      pos = end + 1;
    }
  } else {
    std::string all = drop.substr(offset);
    std::size_t pos = 0;
    while (pos < all.size() && all[pos]) {
      std::size_t end = all.find('\0', pos);
      if (end == std::string::npos) end = all.size();
      files.push_back(AnsiToWide(all.substr(pos, end - pos)));
      pos = end + 1;
    }
  }
  return files;
}

// Writes the form DropFilesToList reads: names at offset 20, point and client flag zero, wide flag
// 1, then each name with its NUL and one more NUL to close the list.
std::string ListToDropFiles(const std::vector<std::u16string>& files) {
  std::string drop;
  Put32(drop, 20);
  Put32(drop, 0);
  Put32(drop, 0);
  Put32(drop, 0);
  Put32(drop, 1);
  std::u16string all;
  for (const auto& f : files) all += f + u'\0';
  all += u'\0';
  drop.append(reinterpret_cast<const char*>(all.data()), all.size() * 2);
  return drop;
}

std::string FilesToUriList(const std::vector<std::u16string>& files) {
  std::string out;
  for (const auto& f : files) out += FileUriOfPath(WideToUtf8(f)) + "\r\n";
  return out;
}

// Accepts lines ending in LF as well as CR LF, and passes over entries for which PathOfFileUri
// yields no path.
std::vector<std::u16string> UriListToFiles(const std::string& list) {
  std::vector<std::u16string> files;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\n', pos);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only local files: file:///path or file://localhost/path.
    std::string path = PathOfFileUri(line);
    if (!path.empty()) files.push_back(Utf8ToWide(path));
  }
  return files;
}

// Keeps the order in which the types were offered. For "text/html" alone the result is HTML
// Format, CF_UNICODETEXT, CF_TEXT.
std::vector<UINT> FormatsFromMimes(const std::vector<std::string>& Mimes) {
  std::vector<UINT> formats;
  bool linkListed = false;
  for (const auto& mime : Mimes) {
    // A link a browser offers is described as an internet shortcut, ahead of
    // any file list (its data exists only when a web address is offered).
    if ((mime == "text/x-moz-url" || mime == "text/uri-list") && !linkListed) {
      linkListed = true;
      formats.push_back(LinkDescriptorFormat());
      formats.push_back(LinkContentsFormat());
    }
    UINT f = ClipboardFormatFromMime(mime);
    // Several text types map to CF_UNICODETEXT, which is to be listed once, at the place of the
    // first.
    if (f && std::find(formats.begin(), formats.end(), f) == formats.end()) formats.push_back(f);
  }
  // A web page without plain text beside it (as some programs copy) is
  // offered as its text too.
  if (std::find(formats.begin(), formats.end(), HtmlFormat()) != formats.end() &&
      std::find(formats.begin(), formats.end(), CF_UNICODETEXT) == formats.end())
    formats.push_back(CF_UNICODETEXT);
  // No MIME type maps to CF_TEXT itself, so adding it here cannot create a duplicate.
  if (std::find(formats.begin(), formats.end(), CF_UNICODETEXT) != formats.end()) formats.push_back(CF_TEXT);
  return formats;
}

// Fetch hides where the bytes come from, so nothing here depends on clip. The caller owns the
// returned block; null means that no offered type could be converted.
HGLOBAL DataFromMime(UINT Format, const std::vector<std::string>& Offered,
                     const std::function<std::optional<std::string>(const std::string&)>& Fetch) {
  // Tries the types in the order given, the preferred one first. A type that is not offered, fails
  // or is too large gives way to the next.
  auto fetch = [&](const std::vector<std::string>& mimes) -> std::optional<std::string> {
    for (const auto& m : mimes)
      if (std::find(Offered.begin(), Offered.end(), m) != Offered.end()) {
        auto data = Fetch(m);
        if (data && data->size() <= maxForeignBytes) return data;
      }
    return std::nullopt;
  };
  HGLOBAL result = nullptr;
  const std::vector<std::string> textTypes{"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING", "TEXT"};
  if (Format == CF_UNICODETEXT || Format == CF_TEXT) {
    if (auto t = fetch(textTypes)) {
      std::u16string w = Utf8ToWide(LinesInside(*t));
      result = Format == CF_UNICODETEXT ? WideBlock(w) : NarrowBlock(WideToAnsi(w));
    } else if (auto h = fetch({"text/html"})) {
      const std::u16string w = HtmlToText(*h);
      result = Format == CF_UNICODETEXT ? WideBlock(w) : NarrowBlock(WideToAnsi(w));
    }
  } else if (Format == CF_DIB) {
    if (auto p = fetch({"image/png"})) {
      std::string dib = PngToDib(*p);
      if (!dib.empty()) result = FromBytes(dib.data(), dib.size());
    }
  } else if (Format == CF_HDROP) {
    if (auto l = fetch({"text/uri-list"})) {
      auto files = UriListToFiles(*l);
      if (!files.empty()) {
        std::string drop = ListToDropFiles(files);
        result = FromBytes(drop.data(), drop.size());
      }
    }
  } else if (Format == LinkDescriptorFormat() || Format == LinkContentsFormat()) {
    // Descriptor and contents are requested separately, but both depend on the same address, so
    // either both exist or neither does.
    const std::string url = offeredWebAddress(fetch);
    if (!url.empty()) {
      const std::string data =
          Format == LinkDescriptorFormat() ? linkDescriptor() : "[InternetShortcut]\r\nURL=" + url + "\r\n";
      result = FromBytes(data.data(), data.size());
    }
  } else if (Format == RichTextFormat()) {
    if (auto r = fetch({"text/rtf", "application/rtf"})) result = NarrowBlock(*r);
  } else if (Format == HtmlFormat()) {
    if (auto h = fetch({"text/html"})) result = NarrowBlock(WrapCfHtml(*h));
  } else {
    // Other registered formats travel under a type made from their name, with their bytes
    // unchanged.
    std::string mime = ClipboardFormatMime(Format);
    if (!mime.empty())
      if (auto d = fetch({mime})) result = FromBytes(d->data(), d->size());
  }
  return result;
}

// Puts the CF_HTML header before the page. Its offsets are bytes from the start of the header, so
// the header's own length has to be known first.
std::string WrapCfHtml(const std::string& Html) {
  const std::string start = "<html><body>\r\n<!--StartFragment-->";
  const std::string end = "<!--EndFragment-->\r\n</body></html>";
  char header[200];
  const char* format =
      "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n";
  // Formatted with zeros just to measure it: the ten-digit fields keep the length the same for the
  // real numbers. The header is 105 bytes and start 34, so a 5-byte page runs from 139 to 144 and
  // EndHTML is 178.
  std::size_t headerLen = static_cast<std::size_t>(std::snprintf(header, sizeof header, format, std::size_t{0},
                                                                  std::size_t{0}, std::size_t{0}, std::size_t{0}));
  std::size_t startHtml = headerLen, startFragment = headerLen + start.size();
  std::size_t endFragment = startFragment + Html.size(), endHtml = endFragment + end.size();
  std::snprintf(header, sizeof header, format, startHtml, endHtml, startFragment, endFragment);
  return std::string(header) + start + Html + end;
}

// Cuts out the fragment by the offsets in the header. Html is left untouched when the result is
// false.
bool UnwrapCfHtml(const std::string& CfHtml, std::string& Html) {
  auto field = [&](const char* name, std::size_t& value) {
    auto at = CfHtml.find(name);
    // A name found further in belongs to the page and not to the header.
    if (at == std::string::npos || at > 1024) return false;
    at += std::strlen(name);
    std::size_t v = 0;
    int digits = 0;
    // Twelve digits at most, so that the value cannot overflow a 64-bit size.
    while (at < CfHtml.size() && std::isdigit(static_cast<unsigned char>(CfHtml[at])) && digits < 12) {
      v = v * 10 + static_cast<std::size_t>(CfHtml[at++] - '0');
      ++digits;
    }
    value = v;
    return digits > 0;
  };
  std::size_t startFragment = 0, endFragment = 0;
  if (!field("StartFragment:", startFragment) || !field("EndFragment:", endFragment)) return false;
  // With both tests passed, the substring lies wholly inside the data.
  if (startFragment > endFragment || endFragment > CfHtml.size()) return false;
  Html = CfHtml.substr(startFragment, endFragment - startFragment);
  return true;
}

std::string ClipboardFormatMime(UINT Format) {
  switch (Format) {
    case CF_UNICODETEXT:
    case CF_TEXT: return "text/plain;charset=utf-8";
    case CF_DIB: return "image/png";
    case CF_HDROP: return "text/uri-list";
    default: break;
  }
  // Registered formats start at 0xC000; the standard formats not handled above have no type
  // outside, which "" reports.
  if (Format < 0xC000) return {};
  if (Format == RichTextFormat()) return "text/rtf";
  if (Format == HtmlFormat()) return "text/html";
  std::string name = WideToUtf8(FormatName(Format));
  // The desktop's mark of secret content keeps its own name.
  if (name == SecretHintMime) return name;
  std::string mime = "application/x-quillora-";
  // Letters and digits are kept in lower case and the rest become dashes: "My Format" ends as
  // "my-format". Two names may therefore share a type.
  for (char c : name) mime.push_back(std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-');
  return mime;
}

UINT ClipboardFormatFromMime(const std::string& Mime) {
  if (Mime == "text/plain;charset=utf-8" || Mime == "UTF8_STRING" || Mime == "text/plain" || Mime == "STRING" ||
      Mime == "TEXT")
    return CF_UNICODETEXT;
  if (Mime == "text/rtf" || Mime == "application/rtf") return RichTextFormat();
  if (Mime == "text/html") return HtmlFormat();
  if (Mime == "image/png") return CF_DIB;
  if (Mime == "text/uri-list") return CF_HDROP;
  if (Mime == SecretHintMime) return RegisterClipboardFormatA(SecretHintMime);
  const std::string prefix = "application/x-quillora-";
  if (Mime.rfind(prefix, 0) == 0) {
    // Find the registered format whose name maps to this type.
    for (UINT f = 0xC000; f <= 0xFFFF; ++f) {
      if (FormatName(f).empty()) continue;
      if (ClipboardFormatMime(f) == Mime) return f;
    }
  }
  return 0;
}

// The counterpart of DataFromMime. The block is only read and stays with its owner; no value means
// the format has no type outside or its content cannot be converted.
std::optional<std::string> MimeBytesFromData(UINT Format, HGLOBAL Data) {
  std::string mime = ClipboardFormatMime(Format);
  if (mime.empty() || !Data) return std::nullopt;
  std::string bytes;
  if (Format == CF_UNICODETEXT) {
    bytes = LinesOutside(WideToUtf8(WideText(Data)));
  } else if (Format == CF_TEXT) {
    bytes = LinesOutside(WideToUtf8(AnsiToWide(NarrowText(Data))));
  } else if (Format == CF_DIB) {
    bytes = DibToPng(ToBytes(Data));
    if (bytes.empty()) return std::nullopt;
  } else if (Format == CF_HDROP) {
    bytes = FilesToUriList(DropFilesToList(ToBytes(Data)));
  } else if (mime == "text/html") {
    if (!UnwrapCfHtml(NarrowText(Data), bytes)) return std::nullopt;
  } else if (mime == "text/rtf") {
    bytes = NarrowText(Data);
  } else {
    bytes = ToBytes(Data);
  }
  return bytes;
}

namespace {

void FreeAll(std::vector<std::pair<UINT, HGLOBAL>>& data) {
  for (auto& [f, h] : data)
    if (h) GlobalFree(h);
  data.clear();
}

// ForeignData hands out these same handles, so the ones a program got earlier end here.
void FreeForeign() {
  for (auto& [f, h] : clip.Foreign) GlobalFree(h);
  clip.Foreign.clear();
}

void Notify() {
  // Raised first, so that a viewer asking for the number while it handles the message gets the new
  // one.
  ++clip.Sequence;
  if (clip.Viewer && IsWindow(clip.Viewer)) SendMessageW(clip.Viewer, WM_DRAWCLIPBOARD, 0, 0);
  // Works on a copy, so the loop does not depend on Listeners staying unchanged.
  for (HWND h : std::vector<HWND>(clip.Listeners))
    if (IsWindow(h)) PostMessageW(h, WM_CLIPBOARDUPDATE, 0, 0);
}

// What other applications get of our data.
void Publish() {
  std::vector<TClipboardItem> items;
  bool haveUnicode = std::any_of(clip.Data.begin(), clip.Data.end(), [](auto& d) { return d.first == CF_UNICODETEXT; });
  for (auto& [f, h] : clip.Data) {
    // Both text formats map to one type, so CF_TEXT gives way to the Unicode form. Entries still
    // without a handle are left out.
    if (!h || (f == CF_TEXT && haveUnicode)) continue;
    std::optional<std::string> bytes = MimeBytesFromData(f, h);
    if (bytes) items.push_back(TClipboardItem{ClipboardFormatMime(f), std::move(*bytes)});
  }
  // A change another application made meanwhile is not taken for ours: the
  // next poll sees it (the back end counts only other owners' changes).
  CurrentBackend().ClipboardSet(items);
}

// Polls first, so the answer takes in a change made outside. That poll can send messages and free
// Data, so nothing taken from clip beforehand may be kept across the call.
bool Local() {
  ClipboardPoll();
  return clip.Local;
}

std::vector<UINT> ForeignFormats() { return FormatsFromMimes(CurrentBackend().ClipboardTargets()); }

std::vector<UINT> LocalFormats() {
  std::vector<UINT> formats;
  for (auto& [f, h] : clip.Data) formats.push_back(f);
  // Text in one form is offered in the other too.
  bool hasU = std::find(formats.begin(), formats.end(), CF_UNICODETEXT) != formats.end();
  bool hasA = std::find(formats.begin(), formats.end(), CF_TEXT) != formats.end();
  if (hasU && !hasA) formats.push_back(CF_TEXT);
  if (hasA && !hasU) formats.push_back(CF_UNICODETEXT);
  return formats;
}

// Returns h as it is unless it is null and a live owner can be asked.
HGLOBAL Render(UINT Format, HGLOBAL h) {
  // Delayed rendering: ask the owner.
  if (!h && clip.Owner && IsWindow(clip.Owner)) {
    SendMessageW(clip.Owner, WM_RENDERFORMAT, Format, 0);
    // The owner answers through SetClipboardData, which fills the entry in Data. It is looked up
    // again because h is a copy and the vector may have changed meanwhile.
    for (auto& [f, d] : clip.Data)
      if (f == Format) return d;
  }
  return h;
}

// Converts a format once and returns the same handle until the clipboard changes. A failure is not
// stored, so the next call tries again.
HGLOBAL ForeignData(UINT Format) {
  auto it = clip.Foreign.find(Format);
  if (it != clip.Foreign.end()) return it->second;
  std::vector<std::string> targets = CurrentBackend().ClipboardTargets();
  HGLOBAL result = DataFromMime(Format, targets, [](const std::string& mime) -> std::optional<std::string> {
    auto data = CurrentBackend().ClipboardGet(mime);
    if (data && data->size() <= maxForeignBytes) return data;
    return std::nullopt;
  });
  if (result) clip.Foreign[Format] = result;
  return result;
}

}  // namespace

void ClipboardPoll() {
  if (!HasBackend()) return;
  std::uint64_t seq = CurrentBackend().ClipboardSequence();
  if (seq == clip.BackendSequence) return;
  // Recorded before any message goes out: a handler that calls a clipboard function polls again
  // and must find nothing new.
  clip.BackendSequence = seq;
  // Another application took the clipboard.
  if (clip.Local) {
    // State and owner are cleared before the old owner is told, so its handler already sees the
    // clipboard as foreign.
    clip.Local = false;
    HWND owner = clip.Owner;
    clip.Owner = nullptr;
    if (owner && IsWindow(owner)) SendMessageW(owner, WM_DESTROYCLIPBOARD, 0, 0);
    FreeAll(clip.Data);
  }
  FreeForeign();
  Notify();
}

void ClipboardForgetWindow(HWND Wnd) {
  // The clipboard stays open, only without a window.
  if (clip.OpenWnd == Wnd && clip.IsOpen) clip.OpenWnd = nullptr;
  if (clip.Owner == Wnd) {
    // Data set for delayed rendering die with their owner.
    clip.Owner = nullptr;
    // Format 0 can serve as the mark for removal because SetClipboardData refuses it. Entries with
    // real data stay, as they no longer need the owner.
    for (auto& [f, h] : clip.Data)
      if (!h) f = 0;
    clip.Data.erase(std::remove_if(clip.Data.begin(), clip.Data.end(), [](auto& d) { return d.first == 0; }),
                    clip.Data.end());
  }
  if (clip.Viewer == Wnd) clip.Viewer = nullptr;
  clip.Listeners.erase(std::remove(clip.Listeners.begin(), clip.Listeners.end(), Wnd), clip.Listeners.end());
}

BOOL OpenClipboard(HWND NewOwner) {
  // Open on another thread, or for another window, means refused; the same thread may open again
  // with the same window.
  if (clip.IsOpen && clip.OpenThread != GetCurrentThreadId()) return FALSE;
  if (clip.IsOpen && clip.OpenWnd != NewOwner) return FALSE;
  if (NewOwner && !IsWindow(NewOwner)) return FALSE;
  ClipboardPoll();
  clip.IsOpen = true;
  clip.OpenWnd = NewOwner;
  clip.OpenThread = GetCurrentThreadId();
  clip.Emptied = false;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!clip.IsOpen || clip.OpenThread != GetCurrentThreadId()) return FALSE;
  // Closed before publishing and notifying, so a viewer can open the clipboard while it handles
  // the message.
  clip.IsOpen = false;
  clip.OpenWnd = nullptr;
  if (clip.Emptied) {
    clip.Emptied = false;
    Publish();
    Notify();
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!clip.IsOpen || clip.OpenThread != GetCurrentThreadId()) return FALSE;
  HWND oldOwner = clip.Owner;
  // Sent while the old data still exist. The window that opened the clipboard is not told about
  // its own emptying.
  if (oldOwner && oldOwner != clip.OpenWnd && IsWindow(oldOwner)) SendMessageW(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  FreeAll(clip.Data);
  FreeForeign();
  clip.Owner = clip.OpenWnd;
  // From here on SetClipboardData is allowed; it refuses while the data belong to another
  // application.
  clip.Local = true;
  clip.Emptied = true;
  return TRUE;
}

// On success the clipboard owns Mem and frees it later. A null Mem promises the format, to be
// rendered through WM_RENDERFORMAT.
HANDLE SetClipboardData(UINT Format, HANDLE Mem) {
  if (!clip.IsOpen || !clip.Local || Format == 0) return nullptr;
  for (auto& [f, h] : clip.Data)
    if (f == Format) {
      // Setting the same handle again must not free the block that is being kept.
      if (h && h != Mem) GlobalFree(h);
      h = Mem;
      clip.Emptied = true;
      // A promise has no handle to return, so a non-null 1 tells it from a failure.
      return Mem ? Mem : reinterpret_cast<HANDLE>(1);
    }
  clip.Data.push_back({Format, Mem});
  clip.Emptied = true;
  return Mem ? Mem : reinterpret_cast<HANDLE>(1);
}

// The handle remains the clipboard's; a caller that freed it would leave a dead one in Data or
// Foreign.
HANDLE GetClipboardData(UINT Format) {
  if (!clip.IsOpen) return nullptr;
  if (!Local()) return ForeignData(Format);
  for (auto& [f, h] : clip.Data)
    if (f == Format) return Render(Format, h);
  // The other form of text, made once and kept with the data.
  if (Format == CF_TEXT || Format == CF_UNICODETEXT) {
    UINT other = Format == CF_TEXT ? CF_UNICODETEXT : CF_TEXT;
    for (auto& [f, h] : clip.Data)
      if (f == other) {
        HGLOBAL src = Render(other, h);
        if (!src) return nullptr;
        HGLOBAL made = Format == CF_TEXT ? NarrowBlock(WideToAnsi(WideText(src))) : WideBlock(AnsiToWide(NarrowText(src)));
        // May move the vector that the loop is walking, so the function returns at once.
        clip.Data.push_back({Format, made});
        return made;
      }
  }
  return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT Format) {
  auto formats = Local() ? LocalFormats() : ForeignFormats();
  return std::find(formats.begin(), formats.end(), Format) != formats.end();
}

// Format 0 asks for the first format, and a result of 0 means the end or an unknown format. With
// CF_UNICODETEXT and CF_TEXT listed, the calls give those two and then 0. The list is rebuilt on
// each call.
UINT EnumClipboardFormats(UINT Format) {
  if (!clip.IsOpen) return 0;
  auto formats = Local() ? LocalFormats() : ForeignFormats();
  if (Format == 0) return formats.empty() ? 0 : formats.front();
  auto it = std::find(formats.begin(), formats.end(), Format);
  if (it == formats.end() || it + 1 == formats.end()) return 0;
  return *(it + 1);
}

int CountClipboardFormats() {
  return static_cast<int>((Local() ? LocalFormats() : ForeignFormats()).size());
}

UINT RegisterClipboardFormatW(const WCHAR* Name) {
  if (!Name || !*Name || IS_INTRESOURCE(Name)) return 0;
  // Formats share their numbers with registered window messages, which is why
  // GetClipboardFormatNameW can look a name up as an atom.
  return RegisterWindowMessageW(Name);
}

UINT RegisterClipboardFormatA(const char* Name) {
  if (!Name) return 0;
  std::u16string w = AnsiToWide(Name);
  return RegisterClipboardFormatW(w.c_str());
}

int GetClipboardFormatNameW(UINT Format, WCHAR* Buffer, int MaxCount) {
  // Tested before the cast to a 16-bit ATOM, which would cut 0x1C001 down to 0xC001 and name
  // another format.
  if (Format < 0xC000 || Format > 0xFFFF) return 0;
  return static_cast<int>(GetAtomNameW(static_cast<ATOM>(Format), Buffer, MaxCount));
}

// Null while another application holds the clipboard, since its owner is no window of this
// program.
HWND GetClipboardOwner() { return Local() ? clip.Owner : nullptr; }
HWND GetOpenClipboardWindow() { return clip.IsOpen ? clip.OpenWnd : nullptr; }

DWORD GetClipboardSequenceNumber() {
  ClipboardPoll();
  return clip.Sequence;
}

// Returns the previous viewer, which the new one must remember so that it can pass messages along
// the chain. The new viewer gets its first WM_DRAWCLIPBOARD at once.
HWND SetClipboardViewer(HWND NewViewer) {
  if (!IsWindow(NewViewer)) return nullptr;
  HWND old = clip.Viewer;
  clip.Viewer = NewViewer;
  SendMessageW(NewViewer, WM_DRAWCLIPBOARD, 0, 0);
  return old;
}

// Only the head of the chain is known here. For another window the request goes to the head, and
// the viewers relink themselves.
BOOL ChangeClipboardChain(HWND Remove, HWND Next) {
  if (clip.Viewer == Remove) {
    clip.Viewer = Next;
    return TRUE;
  }
  if (clip.Viewer && IsWindow(clip.Viewer))
    SendMessageW(clip.Viewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(Remove), reinterpret_cast<LPARAM>(Next));
  return TRUE;
}

HWND GetClipboardViewer() { return clip.Viewer; }

BOOL AddClipboardFormatListener(HWND Wnd) {
  if (!IsWindow(Wnd)) return FALSE;
  // A window is entered once, so each change posts it a single message and one removal is enough.
  if (std::find(clip.Listeners.begin(), clip.Listeners.end(), Wnd) == clip.Listeners.end()) clip.Listeners.push_back(Wnd);
  return TRUE;
}

BOOL RemoveClipboardFormatListener(HWND Wnd) {
  auto it = std::find(clip.Listeners.begin(), clip.Listeners.end(), Wnd);
  if (it == clip.Listeners.end()) return FALSE;
  clip.Listeners.erase(it);
  return TRUE;
}
