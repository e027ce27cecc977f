// The Windows Write reader. The property pages after the text are read whole
// and the text through a window, so that a load holds little beyond the
// document it builds; every position, page number, run end and record that
// the file gives is checked against the file before it is used, and the first
// one that does not fit ends the reading.
#include "formats/write/WriReader.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"

namespace {

constexpr std::int64_t pageSize = 128;
// Larger files are no Write documents (their property pages have 16-bit numbers).
constexpr std::int64_t maxFileSize = std::int64_t{256} << 20;
constexpr std::size_t parPropSize = 22 + 4 * 14;  // through the 14th tab stop
constexpr std::size_t charPropSize = 6;
constexpr int maxRunsPerPage = 20;                // (127 - 4) / 6
constexpr std::int32_t maxFontCodes = 512;        // font codes have nine bits
constexpr std::size_t maxFaceName = 33;
constexpr std::int64_t textPiece = 16384;

// Raised at the first value that does not fit the file.
struct EWriLayout : std::exception {
  const char* what() const noexcept override { return "Windows Write file does not fit its layout"; }
};

[[noreturn]] void bad() { throw EWriLayout{}; }

// The bytes of the file: a block in memory, or a file read on demand, the
// pages after the text whole and the text through a window that moves on.
class TWriBytes {
 public:
  TWriBytes(const std::uint8_t* Data, std::int64_t Size) : data_(Data), size_(Data ? Size : 0), inMemory_(true) {}
  TWriBytes(int FileHandle, std::int64_t Size) : fd_(FileHandle), size_(Size) {}

  std::int64_t Size() const { return size_; }
  // Count bytes from At, which the caller has checked lie inside the file.
  const std::uint8_t* At(std::int64_t At, std::int64_t Count) {
    if (inMemory_) return data_ + At;
    if (At >= tailStart_ && At + Count <= size_) return tail_.data() + (At - tailStart_);
    if (At < windowStart_ || At + Count > windowStart_ + static_cast<std::int64_t>(window_.size())) {
      const std::int64_t length = std::min(std::max(Count, windowSize), size_ - At);
      window_.resize(static_cast<std::size_t>(length));
      readAt(window_.data(), At, length);
      windowStart_ = At;
    }
    return window_.data() + (At - windowStart_);
  }
  // Keeps the bytes from Start to the end in memory (the property pages and font table).
  void KeepTail(std::int64_t Start) {
    if (inMemory_ || Start >= size_) return;
    tail_.resize(static_cast<std::size_t>(size_ - Start));
    readAt(tail_.data(), Start, size_ - Start);
    tailStart_ = Start;
  }

 private:
  static constexpr std::int64_t windowSize = 65536;

  void readAt(std::uint8_t* Buffer, std::int64_t At, std::int64_t Count) const {
    std::int64_t done = 0;
    while (done < Count) {
      const ssize_t n = ::pread(fd_, Buffer + done, static_cast<std::size_t>(Count - done), At + done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw EFileError("Cannot read the file.");
      done += n;
    }
  }

  const std::uint8_t* data_ = nullptr;
  int fd_ = -1;
  std::int64_t size_ = 0;
  bool inMemory_ = false;
  std::vector<std::uint8_t> window_;
  std::int64_t windowStart_ = 0;
  std::vector<std::uint8_t> tail_;
  std::int64_t tailStart_ = std::numeric_limits<std::int64_t>::max();
};

class TWriReader {
 public:
  TWriReader(TLoadContext& Context, TWriBytes& Bytes)
      : c(Context), doc(*Context.Doc), bytes(Bytes), size(Bytes.Size()) {}

  void Run();

 private:
  // One kind of property runs (paragraph or character) over its pages.
  struct TRuns {
    std::int64_t page = 0;   // the page of the current run
    int index = -1;          // the run on that page; -1 before the first
    int count = 0;           // the runs on that page
    std::int64_t end = 0;    // end of the current run
    std::int32_t record = -2;  // the property record of the current run (-1 defaults)
    std::vector<std::uint8_t> props;
  };

  TLoadContext& c;
  TDoc& doc;
  TWriBytes& bytes;
  std::int64_t size;
  std::int64_t textEnd = 0;
  std::int64_t pos = 0;
  std::vector<std::int32_t> fonts;
  TRuns parRuns, charRuns;
  TParFormat parFormat{};
  TCharFormat charFormat{};
  std::uint8_t headByte = 0;  // running-head byte of the current paragraph run
  TPar* par = nullptr;

  std::uint32_t u16(std::int64_t at) const {
    if (at < 0 || at + 2 > size) bad();
    const std::uint8_t* p = bytes.At(at, 2);
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
  }
  std::uint32_t u32(std::int64_t at) const { return u16(at) | u16(at + 2) << 16; }
  static std::int32_t s16(const std::vector<std::uint8_t>& p, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[at] | p[at + 1] << 8));
  }

  void readFonts(std::int64_t fontPage);
  void advance(TRuns& runs, std::int64_t firstPage, const std::vector<std::uint8_t>& defaults, bool paragraph);
  void mapParagraph();
  void mapCharacter();
  void advanceParagraphRunAt(std::int64_t position);
  void advanceCharRunsPast();
  void skipSpecialParagraphs();
  void readPicture(std::int64_t at);
  void writeCharFields(const TCharFormat& Against);
  void appendSpecial(std::uint8_t code) {
    AppendContentRecord(par->Content, ccSpecialChar, code);
    par->EditCharText().AppendByte(code);
  }

  std::int64_t firstParPage = 0;
  std::int64_t firstCharPage = 0;
  std::vector<std::uint8_t> parDefaults, charDefaults;
};

void TWriReader::readFonts(std::int64_t fontPage) {
  std::int64_t at = fontPage * pageSize + 2;  // after the count
  TFontManager* fm = GetFontManager();
  while (static_cast<std::int32_t>(fonts.size()) < maxFontCodes) {
    const std::uint32_t length = u16(at);
    if (length == 0) return;
    if (length == 0xFFFF) {
      at = (at / pageSize + 1) * pageSize;
      if (at >= size) bad();  // a table without end
      continue;
    }
    if (at + 2 + length > size) bad();
    std::string face;
    if (length >= 1) {
      const std::int64_t nameAt = at + 3;
      const std::int64_t nameEnd = std::min<std::int64_t>(at + 2 + length, nameAt + maxFaceName);
      const std::uint8_t* name = bytes.At(nameAt, nameEnd - nameAt);
      for (std::int64_t k = 0; k < nameEnd - nameAt && name[k] != 0; ++k) face += static_cast<char>(name[k]);
    }
    std::int32_t font = DefaultCharFormat.Font;
    if (!face.empty()) {
      font = fm->IndexOfFont(face);
      if (font < 0) font = fm->FindOrAddFont(face, TFontManager::DefaultCharset(), false);
      if (font < 0) font = c.DefaultCharFormat.Font;
    } else {
      font = c.DefaultCharFormat.Font;
    }
    fonts.push_back(font);
    at += length + 2;
  }
}

void TWriReader::advance(TRuns& runs, std::int64_t firstPage, const std::vector<std::uint8_t>& defaults,
                         bool paragraph) {
  const std::int64_t previousEnd = runs.index < 0 ? pageSize : runs.end;
  if (runs.index < 0) {
    runs.page = firstPage;
    runs.index = 0;
  } else {
    ++runs.index;
  }
  for (;;) {
    const std::int64_t base = runs.page * pageSize;
    if (runs.page < 0 || base + pageSize > size) bad();
    runs.count = bytes.At(base + 127, 1)[0];
    if (runs.count > maxRunsPerPage) bad();
    if (runs.index < runs.count) break;
    ++runs.page;  // a new page: the previous record is no longer the same
    runs.index = 0;
    runs.record = -2;
  }
  const std::int64_t base = runs.page * pageSize;
  const std::int64_t entry = base + 4 + 6 * runs.index;
  const std::int64_t end = u32(entry);
  // Empty runs (an end equal to the one before) occur in real files; an
  // end that goes backwards does not.
  if (end < previousEnd || end > size) bad();
  runs.end = end;
  const std::uint32_t offset = u16(entry + 4);
  const std::int32_t record = offset == 0xFFFF ? -1 : static_cast<std::int32_t>(offset);
  if (record == runs.record) return;
  runs.record = record;
  runs.props = defaults;
  if (record >= 0) {
    // The length byte and its bytes lie inside the page, before the run count.
    if (4 + offset >= 127) bad();
    const std::int64_t at = base + 4 + offset;
    std::size_t n = bytes.At(at, 1)[0];
    if (4 + offset + 1 + n > 127) bad();
    n = std::min(n, defaults.size());  // a longer record is cut to the bytes it overlays
    if (n > 0) std::memcpy(runs.props.data(), bytes.At(at + 1, static_cast<std::int64_t>(n)), n);
  }
  if (paragraph)
    mapParagraph();
  else
    mapCharacter();
}

void TWriReader::mapParagraph() {
  const std::vector<std::uint8_t>& p = parRuns.props;
  parFormat = c.DefaultParFormat;
  parFormat.Alignment = p[1] & 3;
  parFormat.RightIndent = s16(p, 4);
  parFormat.LeftIndent = s16(p, 6);
  parFormat.FirstIndent = s16(p, 8);
  parFormat.LineSpacing = s16(p, 10);
  headByte = p[16];
  const std::uint32_t first = static_cast<std::uint32_t>(p[22] | p[23] << 8);
  if (first != 0) {
    TTabTable table;
    for (int i = 0; i < 14; ++i) {
      const std::size_t at = 22 + 4 * static_cast<std::size_t>(i);
      const std::int32_t position = p[at] | p[at + 1] << 8;
      if (position == 0) break;
      table.AddStop(MakeTabStop(position, (p[at + 2] & 7) ? taDecimal : taLeft, 0));
    }
    table.Sort();
    parFormat.TabTable = GetTabManager()->FindOrAddTable(table);
  }
}

void TWriReader::mapCharacter() {
  const std::vector<std::uint8_t>& p = charRuns.props;
  charFormat = c.DefaultCharFormat;
  charFormat.Bold = p[1] & 1;
  charFormat.Italic = (p[1] >> 1) & 1;
  charFormat.Size = p[2];
  charFormat.Underline = p[3] & 1;
  const std::int32_t code = ((p[4] * 64) & 0x1FF) | (p[1] >> 2);
  if (code < static_cast<std::int32_t>(fonts.size())) charFormat.Font = fonts[static_cast<std::size_t>(code)];
  const auto raise = static_cast<std::int8_t>(p[5]);
  charFormat.Script = raise > 0 ? 1 : raise < 0 ? 2 : 0;
}

void TWriReader::writeCharFields(const TCharFormat& Against) {
  for (int i = 0; i < CharFormatFieldCount; ++i)
    if (charFormat.Field(i) != Against.Field(i))
      AppendContentRecord(par->Content, static_cast<std::uint8_t>(i), charFormat.Field(i));
}

void TWriReader::advanceParagraphRunAt(std::int64_t position) {
  while (parRuns.end <= position && parRuns.end < textEnd) advance(parRuns, firstParPage, parDefaults, true);
}

void TWriReader::advanceCharRunsPast() {
  if (pos < charRuns.end || charRuns.end >= textEnd) return;
  while (charRuns.end <= pos && charRuns.end < textEnd) advance(charRuns, firstCharPage, charDefaults, false);
  TCharFormat none = UnsetCharFormat;
  writeCharFields(none);  // all fields
}

void TWriReader::skipSpecialParagraphs() {
  while (pos < textEnd && (headByte & (0x02 | 0x04 | 0x10))) {
    if (parRuns.end <= pos) bad();  // the run would not move the reading on
    if (headByte & 0x10) readPicture(pos);
    pos = parRuns.end;
    advanceParagraphRunAt(pos);
    advanceCharRunsPast();
  }
}

void TWriReader::readPicture(std::int64_t at) {
  if (at + 40 > size) bad();
  const std::uint32_t mapping = u16(at);
  if (mapping == 227 || mapping == 228) return;  // bitmaps and embedded objects
  const std::int64_t dataSize = u32(at + 32);
  if (at + 40 + dataSize > size) bad();
  if (dataSize == 0) return;
  auto picture = std::make_unique<TDocPicture>(&doc);
  TDocObjFormatParams& params = *picture->Params;
  params.Width = static_cast<std::int16_t>(u16(at + 10));
  params.Height = static_cast<std::int16_t>(u16(at + 12));
  params.ScaleX = static_cast<std::int32_t>(u16(at + 36)) / 10;
  params.ScaleY = static_cast<std::int32_t>(u16(at + 38)) / 10;
  TDocObjectImage& image = *picture->Image;
  image.ImageKind = ikMetafile;
  image.FromWmf = 1;
  image.MapMode = static_cast<std::int32_t>(mapping & 15);
  image.SourceWidth = static_cast<std::int16_t>(u16(at + 2));
  image.SourceHeight = static_cast<std::int16_t>(u16(at + 4));
  image.StoreData({}, bytes.At(at + 40, dataSize), static_cast<std::size_t>(dataSize));
  const std::int32_t id = AttachObject(doc, picture.release());
  AppendContentRecord(par->Content, ccPicture, id);
  par->EditCharText().AppendByte(ctPicture);
}

void TWriReader::Run() {
  if (size < pageSize || size % pageSize != 0) bad();
  textEnd = u32(14);
  if (textEnd < pageSize || textEnd > size) bad();
  // A page count of 0 (plain Write 3.x files) stands for the whole file.
  const std::int64_t pageCount = u16(96) != 0 ? u16(96) : size / pageSize;
  firstParPage = u16(18);
  const std::int64_t fontPage = u16(28);
  firstCharPage = (textEnd + 127) / pageSize;
  bytes.KeepTail(firstCharPage * pageSize);
  if (firstParPage * pageSize >= size) bad();

  parDefaults.assign(parPropSize, 0);
  parDefaults[0] = 61;
  parDefaults[2] = 30;
  parDefaults[10] = 240 & 0xFF;
  parDefaults[11] = 240 >> 8;
  charDefaults.assign(charPropSize, 0);
  charDefaults[0] = 1;
  charDefaults[2] = 24;

  if (fontPage < pageCount) {
    if (fontPage * pageSize >= size) bad();
    readFonts(fontPage);
  }

  // 4.1
  pos = pageSize;
  par = c.CurrentPar;
  advance(parRuns, firstParPage, parDefaults, true);
  advanceParagraphRunAt(pos);
  advance(charRuns, firstCharPage, charDefaults, false);
  while (charRuns.end <= pos && charRuns.end < textEnd) advance(charRuns, firstCharPage, charDefaults, false);
  // 4.2
  skipSpecialParagraphs();
  writeCharFields(c.DefaultCharFormat);
  const bool progress = c.ShowProgress && FileServices().SetProgress;
  // 4.3
  while (pos < textEnd) {
    const std::uint8_t b = bytes.At(pos, 1)[0];
    if (b == 9) {
      appendSpecial(scTab);
      ++pos;
    } else if (b == 12) {
      appendSpecial(scPageBreak);
      ++pos;
    } else if (b == 13) {
      appendSpecial(scParagraphMark);
      par->SetParFormat(parFormat);
      FitLoadedPar(par);
      par = AllocPar(&doc, &doc.Refs);
      doc.Pars->Add(par);
      c.CurrentPar = par;
      pos += 2;
      advanceParagraphRunAt(pos);
      advanceCharRunsPast();
      skipSpecialParagraphs();
      writeCharFields(c.DefaultCharFormat);
      if (progress) FileServices().SetProgress(pos);
      continue;
    } else if (b < 32) {
      ++pos;
    } else {
      // Up to the run's end, a piece of the text at a time.
      const std::int64_t limit = std::min(std::max(pos + 1, std::min(charRuns.end, textEnd)), pos + textPiece);
      const std::uint8_t* text = bytes.At(pos, limit - pos);
      std::int64_t n = 0;
      while (pos + n < limit && text[n] >= 32) ++n;
      n = std::max<std::int64_t>(n, 1);
      par->Content.Append(text, static_cast<std::int32_t>(n));
      par->EditCharText().Append(text, static_cast<std::int32_t>(n));
      pos += n;
    }
    advanceCharRunsPast();
  }
  // 4.4
  par->SetParFormat(parFormat);
}

}  // namespace

bool ReadWri(TLoadContext& c) {
  TDoc& doc = *c.Doc;
  if (doc.NoTextContent) return true;
  try {
    std::unique_ptr<TWriBytes> bytes;
    if (!c.Options->FromMemory) {
      if (c.FileSize > maxFileSize) bad();
      bytes = std::make_unique<TWriBytes>(c.FileHandle, c.FileSize);
    } else {
      bytes = std::make_unique<TWriBytes>(c.Buffer, c.Limit);
    }
    TWriReader reader(c, *bytes);
    reader.Run();
    return true;
  } catch (const std::exception&) {
    if (!c.Options->FromMemory)
      ShowMessageBox(FormatMessage("Error opening document \"%s\".", c.Options->FileName), mkError, mbOKOnly);
    return false;
  }
}
