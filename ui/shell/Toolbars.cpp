// Toolbar layouts, their stored record, the layout queries and the interface
// colours derived from the toolbar background.
#include "ui/shell/Toolbars.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Settings.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/window/WinUser.h"

// Holds the toolbar tables, the settings with their byte record, the width and row queries, and
// the derived colours. Code addresses a toolbar by its index here, while the stored record uses
// the number at that index: index 13 is number 28. Sizes pass from the tables at 96 pixels per
// inch through RescaleToolbarLayoutConstants into shared constants, which the queries read with
// the column from ToolbarMetrics. A stored value of 0 means that the default applies. Colours
// follow the current settings only when ApplyToolbarColors runs.
const std::array<std::int32_t, ToolbarCount> ToolbarNumbers = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                               11, 12, 13, 28, 14, 15, 16, 17, 18, 19,
                                                               20, 29, 21, 22, 23, 24, 30, 25, 26, 27};

// Indexed like ToolbarNumbers; GetSideToolbarRows falls back to these while the settings hold 0
// for a toolbar.
const std::array<std::int32_t, ToolbarCount> DefaultSideRows = {3, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 2, 1, 1, 1,
                                                                2, 2, 2, 1, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 2};

// The search is linear, so the order is free, but the array size must match the entries: a spare
// slot would hold 0 and turn id 0 into a split button.
const std::array<TCommandId, 28> SplitButtonIds = {100,  120,  200,  300,  640,   850,   1260,  3360,  3485, 3960,
                                                   3540, 3560, 3580, 3600, 3620,  3740,  702,   704,   705,  12440,
                                                   15600, 15900, 9320, 9321, 9322, 12160, 100000, 101120};

// The position of an entry matters: layoutConstantsAt96 copies the widths to the same index of
// ComboWidths, and GetComboBoxWidth looks them up there. The six widths are ordered by button
// size, each with normal and then compact spacing.
const std::array<TToolbarComboInfo, 5> ToolbarComboBoxes = {{
    {206100, false, {60, 54, 68, 62, 76, 70}, 12},
    {209050, false, {128, 112, 143, 128, 161, 145}, 12},
    {209150, true, {80, 80, 80, 80, 80, 80}, 12},
    {212100, false, {88, 75, 103, 93, 116, 108}, 12},
    {212200, false, {44, 42, 46, 42, 51, 45}, 12},
}};

int ToolbarIndexOfNumber(std::int32_t Number) {
  for (int i = 0; i < ToolbarCount; ++i)
    if (ToolbarNumbers[i] == Number) return i;
  return -1;
}

bool IsSplitButtonId(TCommandId Id) {
  return std::find(SplitButtonIds.begin(), SplitButtonIds.end(), Id) != SplitButtonIds.end();
}

const TToolbarComboInfo* FindToolbarComboBox(TCommandId Id) {
  for (const TToolbarComboInfo& c : ToolbarComboBoxes)
    if (c.Id == Id) return &c;
  return nullptr;
}

// The lists stand in index order, so a new toolbar needs its list at the matching place. The
// returned reference stays valid for the program's life; an index out of range gives a shared
// empty list.
const std::vector<TCommandId>& DefaultToolbarCommands(int Index) {
  static const std::array<std::vector<TCommandId>, ToolbarCount> lists = {{
      {100, 120, 180, 1260, 200, 300, 240, 260, 290, 280, 125, 265, 12310, 123, 231, 230, 202, 220, 1311, 1312, 233,
       160},
      {3840, 3860, 3640, 3420, 3340, 3360, 3200, 3740, 8050, 3920, 3500, 3680, 3925, 3745, 5250, 4040, 3930, 3931,
       3880, 3900, 4500, 6400, 3440, 3445, 3460, 3480, 3485},
      {212100, 212200, 12120, 12140, 12160, 12170, 704, 705, 702, 12180, 12200, 12380, 12400, 12215, 12210, 12150,
       12171, 12360, 12340, 12240, 12220, 12020, 12040, 12320, 12000},
      {209050, 9080, 9081, 9082, 9083, 9320, 9321, 9322, 9120, 9100, 9170, 9235, 9180, 9200, 9220, 9300, 9270, 9271,
       9272, 9310, 9020, 9040, 9260, 9000},
      {3580, 3540, 3560, 3620, 3600, 15600, 5050, 4540, 4531, 15900, 3520, 4600, 5300, 5295, 5051, 5052, 3630, 5000,
       3590, 15750, 5100},
      {6000, 7000, 6500, 7200, 6060, 6065, 6020, 8120, 90400, 90000, 90020, 90040},
      {800, 12440, 870, 850, 863, 600, 880, 890, 1200, 4120},
      {},
      {},
      {},
      {4546, 4547, 4548},
      {4541, 4545, 4550, 4555, 4560, 4565, 4561},
      {4601, 4650, 4640, 4645, 4620, 4655, 4630},
      {5330, 5334, 5332, 5333, 5331, 5335},
      {1313, 1314, 1316, 1315},
      {7400, 7401, 7350, 3570, 3571, 15700, 7340, 7300, 7410},
      {9560, 9562, 9564, 9370, 9371, 9380, 9340, 9341, 9535, 9530, 9531, 9532},
      {9561, 9563, 9565, 9372, 9373, 9381, 9342, 9343, 9536, 9350, 9351},
      {90405, 90401, 90402, 90403, 90406, 90407},
      {16000, 15950, 16100, 16170, 16110, 15940, 16180, 16111, 16150, 16156, 16155, 16190, 16112, 16160},
      {15000, 3700, 15045, 15046, 15049, 15047},
      {15110, 15115, 15120},
      {5074, 5075, 5080, 5085, 5058, 5063},
      {5074, 5076, 5081, 5086, 5057, 5064},
      {5074, 5059, 5080, 5085, 5081, 5086, 5062},
      {15640, 15641, 15642, 15643},
      {8121, 8122},
      {703, 291},
      {100000, 101120, 640},
      {},
  }};
  static const std::vector<TCommandId> none;
  return Index >= 0 && Index < ToolbarCount ? lists[Index] : none;
}

const std::vector<TCommandId>& ClassicToolbarCommands() {
  static const std::vector<TCommandId> list = {
      100,    120,    180,    300,    1260,   150100, 280,  290,  800,  150100, 3420, 3340,   3360, 702,   150100, 3840,
      3860,   150100, 3580,   4540,   15900,  15600,  150100, 6000, 100000, 150101, 209050, 212100, 212200, 150100,
      12120,  12140,  12160,  150100, 9080,   9081,   9082, 9083, 150100, 9321, 9320, 9120, 9100, 150100, 704, 705};
  return list;
}

// ---- Pixel constants ------------------------------------------------------------

namespace {

// The tables as given, at 96 pixels per inch.
const TToolbarLayoutConstants& layoutConstantsAt96() {
  // Built once and never changed afterwards, so that every rescaling can start from unscaled
  // values. Fields not set here keep the defaults of the struct.
  static const TToolbarLayoutConstants constants = [] {
    TToolbarLayoutConstants c{};
    const std::array<std::array<std::int32_t, 6>, ToolbarCount> widths = {{
        {138, 118, 153, 134, 171, 151}, {114, 98, 127, 111, 141, 125}, {146, 126, 163, 143, 181, 161},
        {138, 118, 153, 134, 171, 151}, {146, 126, 163, 143, 181, 161}, {70, 60, 78, 68, 86, 76},
        {82, 70, 91, 79, 101, 89},      {125, 125, 150, 150, 180, 180}, {125, 125, 150, 150, 180, 180},
        {125, 125, 150, 150, 180, 180}, {38, 32, 42, 36, 46, 40},       {70, 60, 78, 68, 86, 76},
        {70, 60, 78, 68, 86, 76},       {70, 60, 78, 68, 86, 76},       {38, 32, 42, 36, 46, 40},
        {102, 88, 114, 100, 126, 112},  {102, 88, 114, 100, 126, 112},  {102, 88, 114, 100, 126, 112},
        {70, 60, 78, 68, 86, 76},       {102, 88, 114, 100, 126, 112},  {70, 60, 78, 68, 86, 76},
        {38, 32, 42, 36, 46, 40},       {70, 60, 78, 68, 86, 76},       {70, 60, 78, 68, 86, 76},
        {70, 60, 78, 68, 86, 76},       {38, 32, 42, 36, 46, 40},       {38, 32, 42, 36, 46, 40},
        {38, 32, 42, 36, 46, 40},       {50, 42, 55, 47, 61, 53},       {270, 270, 270, 270, 270, 270},
    }};
    c.ToolbarWidths = widths;
    c.SideBandWidths = {146, 126, 163, 143, 181, 161};
    for (std::size_t i = 0; i < ToolbarComboBoxes.size(); ++i) c.ComboWidths[i] = ToolbarComboBoxes[i].Widths;
    c.LeastToolbarWidth = 36;
    c.ComboPreviewHeights = {0, 30, 0, 50, 0};
    return c;
  }();
  return constants;
}

}  // namespace

// Holds the unscaled values until RescaleToolbarLayoutConstants is called.
TToolbarLayoutConstants& ToolbarLayoutConstants() {
  static TToolbarLayoutConstants constants = layoutConstantsAt96();
  return constants;
}

namespace {

std::int32_t scaleToScreen(std::int32_t Value) {
  const std::int32_t ppi = ToolbarScreen().PixelsPerInch;
  // The product is formed in 64 bits to avoid overflow, and the division drops the fraction: 138
  // at 120 pixels per inch gives 172. A resolution of 0 in ToolbarScreen leaves the scaling to the
  // system's value.
  if (ppi > 0) return static_cast<std::int32_t>(static_cast<std::int64_t>(Value) * ppi / 96);
  return ScaleByScreenDpi(Value);
}

}  // namespace

void RescaleToolbarLayoutConstants() {
  TToolbarLayoutConstants& c = ToolbarLayoutConstants();
  // Starting again from the unscaled table keeps repeated calls from adding up: at 144 pixels per
  // inch the least width of 36 becomes 54 each time, not 81 on the second call.
  c = layoutConstantsAt96();
  for (auto& row : c.ToolbarWidths)
    for (auto& w : row) w = scaleToScreen(w);
  for (auto& w : c.SideBandWidths) w = scaleToScreen(w);
  for (auto& row : c.ComboWidths)
    for (auto& w : row) w = scaleToScreen(w);
  c.LeastToolbarWidth = scaleToScreen(c.LeastToolbarWidth);
  c.TipStartWidth = scaleToScreen(c.TipStartWidth);
  c.TipLeastWidth = scaleToScreen(c.TipLeastWidth);
  for (auto& h : c.ComboPreviewHeights) h = scaleToScreen(h);
}

TToolbarMetrics& ToolbarMetrics() {
  static TToolbarMetrics metrics;
  return metrics;
}

// Returns the sizes without storing them in ToolbarMetrics. At 96 pixels per inch, size 1 with
// compact spacing gives a glyph of 24, a button of 30, a spacing of 2, a narrow part of 11 and
// width column 3.
TToolbarMetrics ComputeToolbarMetrics(std::int32_t ButtonSize, bool Compact) {
  const std::int32_t s = std::clamp(ButtonSize, 0, 2);
  TToolbarMetrics m;
  m.Glyph = scaleToScreen(20 + 4 * s);
  m.Button = scaleToScreen(Compact ? 6 : 8) + m.Glyph;
  m.Spacing = scaleToScreen(Compact ? 2 : 4);
  // Derived from the glyph, which is scaled already, so it must not go through scaleToScreen
  // again.
  m.Narrow = (Compact ? 11 : 13) * m.Glyph / 24;
  m.NarrowGlyph = m.Glyph * 9 / 24;
  m.Hatch = scaleToScreen(6);
  // Two columns per button size, the compact one second: this gives 0 to 5, the order of the
  // six-value width rows.
  m.WidthColumn = 2 * s + (Compact ? 1 : 0);
  return m;
}

// Values above 0 here replace what the system reports; the helpers below ask the system for those
// left at 0 or less.
TToolbarScreen& ToolbarScreen() {
  static TToolbarScreen screen;
  return screen;
}

std::int32_t ToolbarScreenWidth() {
  return ToolbarScreen().Width > 0 ? ToolbarScreen().Width : GetSystemMetrics(SM_CXSCREEN);
}

namespace {

std::int32_t vScrollWidth() {
  return ToolbarScreen().VScrollWidth > 0 ? ToolbarScreen().VScrollWidth : GetSystemMetrics(SM_CXVSCROLL);
}

std::int32_t screenPixelsPerInch() {
  return ToolbarScreen().PixelsPerInch > 0 ? ToolbarScreen().PixelsPerInch : ScreenPixelsPerInch();
}

// The clamp keeps the column inside the six-value rows whatever the shared metrics hold.
int widthColumn() { return std::clamp(ToolbarMetrics().WidthColumn, 0, 5); }

}  // namespace

// ---- TToolbarSettings ----------------------------------------------------------

std::int32_t TToolbarSettings::DocumentBarWidth = 270;

// Style must be set before Reset runs, since several defaults depend on it.
TToolbarSettings::TToolbarSettings(std::uint8_t Style) : Style(Style) { Reset(); }

// Restores everything the record stores, but keeps Style and the shared DocumentBarWidth. Loading
// changes only what its records name, so an object that has been used before needs this first to
// get defaults for the rest.
void TToolbarSettings::Reset() {
  Customized = false;
  CustomizeContextToolbars = false;
  IconBrightness = Style == 0 ? 1 : 4;
  CommandRows = DefaultCommandRows();
  CompactSpacing = true;
  if (Style == 0) {
    const std::int32_t ppi = std::max(1, screenPixelsPerInch());
    // The width is compared as it would be at 96 pixels per inch: 1920 at 144 counts as 1280 and
    // gives size 0, while 1920 at 96 gives size 1. The lower bound of 1 on the resolution prevents
    // a division by zero.
    ButtonSize = static_cast<std::int64_t>(ToolbarScreenWidth()) * 96 / ppi > 1300 ? 1 : 0;
  } else {
    ButtonSize = 0;
  }
  DisabledToolbars.clear();
  // These are indexes, not stored numbers; their default command lists are empty.
  if (Style == 0) DisabledToolbars = {7, 8, 9};
  Banners = true;
  AdvancedTooltips = true;
  ToolbarWidths.fill(0);
  SideRows.fill(0);
  for (auto& list : CommandLists) list.clear();
  HasOwnCommands.fill(false);
  BackgroundColor = Style == 0 ? 0xFFFFFF : 0xC0C0C0;
  SideBandWidth = 0;
  ComboWidths.clear();
}

void TToolbarSettings::Assign(const TToolbarSettings& Other) {
  if (this != &Other) *this = Other;
}

bool TToolbarSettings::IsDisabled(int Index) const {
  return std::find(DisabledToolbars.begin(), DisabledToolbars.end(), Index) != DisabledToolbars.end();
}

const std::vector<TCommandId>& TToolbarSettings::CommandsOf(int Index) const {
  // The flag, not the list's length, decides, so a toolbar whose commands were all removed stays
  // empty instead of getting its defaults back.
  if (Index >= 0 && Index < ToolbarCount && HasOwnCommands[Index]) return CommandLists[Index];
  if (Style == 1 && Index == ClassicToolbar) return ClassicToolbarCommands();
  return DefaultToolbarCommands(Index);
}

namespace {

// Walks records made of a 16-bit tag, a 16-bit body length and the body, low bytes first. The
// bytes 05 00 04 00 01 00 00 00 are tag 5 with the value 1. Body points into the caller's data,
// which must outlive its use.
class TRecordReader {
 public:
  TRecordReader(const std::uint8_t* Data, std::size_t Size) : data_(Data), size_(Size) {}
  // The next record; false at the end or at a record that runs past it.
  bool Next(std::uint16_t& Tag, const std::uint8_t*& Body, std::size_t& Length) {
    // The position never passes the size, because a record is taken only when it fits whole; that
    // keeps this unsigned subtraction from wrapping.
    if (size_ - pos_ < 4) return false;
    Tag = static_cast<std::uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    Length = static_cast<std::size_t>(data_[pos_ + 2] | data_[pos_ + 3] << 8);
    if (Length > size_ - pos_ - 4) return false;
    Body = data_ + pos_ + 4;
    pos_ += 4 + Length;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

std::int32_t int32At(const std::uint8_t* P) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
                                   static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24);
}

void putInt32(std::vector<std::uint8_t>& Out, std::int32_t V) {
  // Shifting the unsigned form writes negative values as their plain two's complement bytes, which
  // int32At turns back.
  const auto u = static_cast<std::uint32_t>(V);
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

void putRecord(std::vector<std::uint8_t>& Out, std::uint16_t Tag, const std::vector<std::int32_t>& Values) {
  const std::size_t length = Values.size() * 4;
  Out.push_back(static_cast<std::uint8_t>(Tag));
  Out.push_back(static_cast<std::uint8_t>(Tag >> 8));
  Out.push_back(static_cast<std::uint8_t>(length));
  Out.push_back(static_cast<std::uint8_t>(length >> 8));
  for (std::int32_t v : Values) putInt32(Out, v);
}

constexpr std::int32_t MaxStoredSideRows = 100;

}  // namespace

// Applies the records in order over the present values. Unknown tags are passed over, and a
// cut-off record ends the reading while those before it stay applied. Empty data changes nothing
// but Customized, which becomes false.
void TToolbarSettings::LoadFromBytes(const std::uint8_t* Data, std::size_t Size) {
  Customized = Size != 0;
  TRecordReader reader(Data, Size);
  std::uint16_t tag = 0;
  const std::uint8_t* body = nullptr;
  std::size_t length = 0;
  std::array<bool, ToolbarCount> listRead{};
  // Raising the screen width to the least toolbar width keeps the lower bound of the clamp for tag
  // 100 from exceeding the upper one.
  const std::int32_t screenWidth = std::max<std::int32_t>(ToolbarLayoutConstants().LeastToolbarWidth,
                                                          ToolbarScreenWidth());
  while (reader.Next(tag, body, length)) {
    // Records of one value need four bytes; shorter ones are skipped.
    const bool value = length >= 4;
    const std::int32_t v = value ? int32At(body) : 0;
    switch (tag) {
      case 5:
        if (value) CustomizeContextToolbars = v != 0;
        break;
      case 10:
        // Only the low byte counts; a value above 4 falls back to the default of the style, the
        // same as in Reset.
        if (value) IconBrightness = (v & 0xFF) > 4 ? (Style == 0 ? 1 : 4) : static_cast<std::uint8_t>(v & 0xFF);
        break;
      case 20:
        if (value) {
          const int rows = v & 0xFF;
          CommandRows = rows == 0 || rows > MaxCommandRows ? DefaultCommandRows() : static_cast<std::uint8_t>(rows);
        }
        break;
      case 30:
        if (value) CompactSpacing = v != 0;
        break;
      case 35:
        if (value) ButtonSize = static_cast<std::uint8_t>(std::min(v & 0xFF, 2));
        break;
      case 40:
        DisabledToolbars.clear();
        for (std::size_t i = 0; i + 4 <= length; i += 4) {
          const int index = ToolbarIndexOfNumber(int32At(body + i));
          // Drops unknown numbers, the document bar and repeated entries, so the list holds valid
          // indexes without duplicates.
          if (index >= 0 && index != DocumentBarToolbar && !IsDisabled(index)) DisabledToolbars.push_back(index);
        }
        break;
      case 50:
        if (value) Banners = v != 0;
        break;
      case 60:
        if (value) AdvancedTooltips = v != 0;
        break;
      case 70:
        for (std::size_t i = 0; i + 8 <= length; i += 8) {
          const int index = ToolbarIndexOfNumber(int32At(body + i));
          const std::int32_t width = int32At(body + i + 4);
          // A width below the least one is ignored and leaves the slot as it was, while one wider
          // than the screen is cut to it.
          if (index >= 0 && index != HelpToolbar && width >= ToolbarLayoutConstants().LeastToolbarWidth)
            ToolbarWidths[index] = std::min(width, screenWidth);
        }
        break;
      case 75:
        for (std::size_t i = 0; i + 8 <= length; i += 8) {
          const int index = ToolbarIndexOfNumber(int32At(body + i));
          const std::int32_t rows = int32At(body + i + 4);
          if (index >= 0 && index != HelpToolbar && rows > 0) SideRows[index] = std::min(rows, MaxStoredSideRows);
        }
        break;
      case 80: {
        if (!value) break;
        const int index = ToolbarIndexOfNumber(v);
        // The first list for a toolbar wins; later records for the same one are ignored.
        if (index < 0 || listRead[index]) break;
        listRead[index] = true;
        std::vector<TCommandId>& list = CommandLists[index];
        list.clear();
        // The first four bytes are the toolbar's number, so the commands start at offset 4. A
        // record with only the number gives an own list that is empty.
        for (std::size_t i = 4; i + 4 <= length; i += 4) list.push_back(int32At(body + i));
        HasOwnCommands[index] = true;
        break;
      }
      case 90:
        if (value) BackgroundColor = static_cast<TColor>(v);
        break;
      case 100:
        if (value)
          SideBandWidth = std::clamp(v, ToolbarLayoutConstants().LeastToolbarWidth, screenWidth);
        break;
      case 110:
        // Each entry is three numbers of four bytes. A length that is no multiple of 12 leaves the
        // present widths alone, while a length of 0 clears them.
        if (length % 12 == 0) {
          ComboWidths.clear();
          for (std::size_t i = 0; i < length; i += 12)
            ComboWidths.push_back({int32At(body + i), int32At(body + i + 4), int32At(body + i + 8)});
        }
        break;
      default:
        break;
    }
  }
}

std::vector<std::uint8_t> TToolbarSettings::SaveToBytes() const {
  std::vector<std::uint8_t> out;
  // Settings that were not customized give no bytes at all, which LoadFromBytes reads back as
  // Customized being false.
  if (!Customized) return out;
  putRecord(out, 5, {CustomizeContextToolbars ? 1 : 0});
  putRecord(out, 10, {IconBrightness});
  putRecord(out, 20, {CommandRows});
  putRecord(out, 30, {CompactSpacing ? 1 : 0});
  putRecord(out, 35, {ButtonSize});
  std::vector<std::int32_t> disabled(DisabledToolbars.begin(), DisabledToolbars.end());
  // Sorting a copy makes the bytes independent of the order in which toolbars were disabled. It
  // happens by index, before the change to numbers, so the stored numbers need not ascend.
  std::sort(disabled.begin(), disabled.end());
  for (auto& d : disabled) d = ToolbarNumbers[static_cast<std::size_t>(std::clamp(d, 0, ToolbarCount - 1))];
  putRecord(out, 40, disabled);
  putRecord(out, 50, {Banners ? 1 : 0});
  putRecord(out, 60, {AdvancedTooltips ? 1 : 0});
  // Tags 70 and 75 share one shape, pairs of toolbar number and value. Slots at 0 are left out,
  // and so is a record without pairs.
  for (const auto& [tag, slots] : {std::pair<std::uint16_t, const std::array<std::int32_t, ToolbarCount>*>{70, &ToolbarWidths},
                                   {75, &SideRows}}) {
    std::vector<std::int32_t> pairs;
    for (int i = 0; i < ToolbarCount; ++i)
      if ((*slots)[i] != 0) {
        pairs.push_back(ToolbarNumbers[i]);
        pairs.push_back((*slots)[i]);
      }
    if (!pairs.empty()) putRecord(out, tag, pairs);
  }
  for (int i = 0; i < ToolbarCount; ++i) {
    // The flag is tested rather than the list, so an own list that is empty is written too and
    // survives a reload.
    if (!HasOwnCommands[i]) continue;
    std::vector<std::int32_t> record{ToolbarNumbers[i]};
    record.insert(record.end(), CommandLists[i].begin(), CommandLists[i].end());
    putRecord(out, 80, record);
  }
  putRecord(out, 90, {static_cast<std::int32_t>(BackgroundColor)});
  if (SideBandWidth > 0) putRecord(out, 100, {SideBandWidth});
  if (!ComboWidths.empty()) {
    std::vector<std::int32_t> block;
    for (const TComboWidth& c : ComboWidths) block.insert(block.end(), {c.ToolbarNumber, c.Id, c.Width});
    putRecord(out, 110, block);
  }
  return out;
}

void TToolbarSettings::Load(TSettingsStorage& Storage, const std::string& Name) {
  std::int32_t decoded = 0;
  std::vector<std::uint8_t> bytes = Storage.ReadBinary(Name, &decoded);
  // The buffer is cut to the decoded length, limited to 0 and the buffer's own size, so a negative
  // count loads as empty data and no spare bytes are parsed as records.
  bytes.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(decoded, 0, static_cast<std::int32_t>(bytes.size()))));
  LoadFromBytes(bytes.data(), bytes.size());
}

void TToolbarSettings::Save(TSettingsStorage& Storage, const std::string& Name) const {
  const std::vector<std::uint8_t> bytes = SaveToBytes();
  Storage.WriteBinary(Name, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// ---- Layout queries ---------------------------------------------------------------

std::int32_t TToolbarSettings::DefaultToolbarWidth(int Index, bool ClassicRule) const {
  const TToolbarMetrics& m = ToolbarMetrics();
  // With a button of 30, a narrow part of 11 and a spacing of 2 this is 600 + 165 + 52 + 2 = 819.
  // The counts are fixed and do not follow a changed command list.
  if (ClassicRule && Style == 1 && Index == ClassicToolbar) return 20 * m.Button + 15 * m.Narrow + 26 * m.Spacing + 2;
  if (Index < 0 || Index >= ToolbarCount) return 0;
  return ToolbarLayoutConstants().ToolbarWidths[Index][widthColumn()];
}

// The width needed by the widest single item, plus spacing on both sides and 2 pixels. In width
// column 3, unscaled, the default commands of toolbar 3 have a box of 128, which gives 128 + 4 + 2
// = 134, the same as its default width.
std::int32_t TToolbarSettings::GetToolbarMinWidth(int Index) const {
  if (Index == DocumentBarToolbar) return DocumentBarWidth;
  const TToolbarMetrics& m = ToolbarMetrics();
  std::int32_t widest = m.Button;
  for (TCommandId id : CommandsOf(Index)) {
    // Id 0 ends the list; items after it do not count.
    if (id == 0) break;
    std::int32_t w = m.Button;
    if (FindToolbarComboBox(id)) w = GetComboBoxWidth(Index, id);
    else if (IsSplitButtonId(id)) w = m.Button + m.Narrow;
    widest = std::max(widest, w);
  }
  return widest + 2 * m.Spacing + 2;
}

// A stored width is raised to what the widest item needs at the current metrics, so it still fits
// after the buttons grow. The default from the table is returned without that check.
std::int32_t TToolbarSettings::GetToolbarWidth(int Index) const {
  if (Index >= 0 && Index < ToolbarCount && ToolbarWidths[Index] != 0)
    return std::max(ToolbarWidths[Index], GetToolbarMinWidth(Index));
  return DefaultToolbarWidth(Index);
}

std::int32_t TToolbarSettings::GetSideBandWidth() const {
  return SideBandWidth > 0 ? SideBandWidth : ToolbarLayoutConstants().SideBandWidths[widthColumn()];
}

std::int32_t TToolbarSettings::GetSideToolbarRows(int Index) const {
  if (Index < 0 || Index >= ToolbarCount) return 1;
  return SideRows[Index] > 0 ? SideRows[Index] : DefaultSideRows[Index];
}

std::int32_t TToolbarSettings::GetComboBoxWidth(int Index, TCommandId Id) const {
  const std::int32_t number = Index >= 0 && Index < ToolbarCount ? ToolbarNumbers[Index] : -1;
  // The search runs backwards, so the last of several loaded entries for one box wins. The upper
  // limit is applied last: on a screen 1920 wide with scroll bars of 17, the result lies between
  // 34 and 480.
  for (auto it = ComboWidths.rbegin(); it != ComboWidths.rend(); ++it)
    if (it->ToolbarNumber == number && it->Id == Id)
      return std::min(std::max(it->Width, 2 * vScrollWidth()), ToolbarScreenWidth() / 4);
  for (std::size_t i = 0; i < ToolbarComboBoxes.size(); ++i)
    if (ToolbarComboBoxes[i].Id == Id) return ToolbarLayoutConstants().ComboWidths[i][widthColumn()];
  return 0;
}

// Removes every earlier entry of the box, so at most one remains; a width of 0 or less thus brings
// back the default. Customized is not touched, and SaveToBytes writes nothing while that is false.
void TToolbarSettings::SetComboBoxWidth(int Index, TCommandId Id, std::int32_t Width) {
  if (Index < 0 || Index >= ToolbarCount) return;
  const std::int32_t number = ToolbarNumbers[Index];
  std::erase_if(ComboWidths, [&](const TComboWidth& c) { return c.ToolbarNumber == number && c.Id == Id; });
  if (Width > 0) ComboWidths.push_back({number, Id, Width});
}

TToolbarLayouts& ToolbarLayouts() {
  static TToolbarLayouts layouts;
  return layouts;
}

// ---- Colours -------------------------------------------------------------------

bool IsDarkColor(TColor Color) {
  // All three channels must be at most 80, so a strong pure colour such as full blue does not
  // count as dark.
  return GetRValue(Color) <= 80 && GetGValue(Color) <= 80 && GetBValue(Color) <= 80;
}

TToolbarBackground ComputeToolbarBackground(TColor LayoutColor) {
  TToolbarBackground b;
  b.R = GetRValue(LayoutColor);
  b.G = GetGValue(LayoutColor);
  b.B = GetBValue(LayoutColor);
  // Runs from 0 for white to 1 for black; 765 is three times 255.
  b.Darkness = 1.0f - static_cast<float>(b.R + b.G + b.B) / 765.0f;
  const float t = b.Darkness;
  auto mix = [t](std::uint8_t c) {
    // Blends towards white, the more so the lighter the colour is: 0xC0C0C0 has a darkness of
    // about 0.247 and each channel goes from 192 to 239, while black stays black.
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(c) * t + (1.0f - t) * 255.0f));
  };
  b.Color = RGB(mix(b.R), mix(b.G), mix(b.B));
  return b;
}

TColor GetToolbarBaseColorFor(TColor Color) {
  return IsDarkColor(Color) ? ComputeToolbarBackground(Color).Color : Color;
}

// Pushes X further to the side of Shade it is already on, lighter when they are equal. The push
// grows as the two get closer, up to 25 per channel. For 0xB8B8B8 against channels of 229 the sum
// differs by -135, t becomes -630 and each channel drops by 21 to 163.
TColor MoveColorAwayFrom(TColor X, TColor Shade) {
  std::int32_t t = (GetRValue(X) - GetRValue(Shade)) + (GetGValue(X) - GetGValue(Shade)) +
                   (GetBValue(X) - GetBValue(Shade));
  t = t >= 0 ? 765 - t : -(t + 765);
  const std::int32_t d = t / 30;
  auto ch = [d](std::int32_t c) { return static_cast<BYTE>(std::clamp(c + d, 0, 255)); };
  return RGB(ch(GetRValue(X)), ch(GetGValue(X)), ch(GetBValue(X)));
}

// Background alone decides between the dark and the light set, while Base supplies the colour that
// the menu shade is made from.
TToolbarColors ComputeToolbarColors(TColor Background, TColor Base) {
  TToolbarColors c;
  c.Dark = IsDarkColor(Background);
  static constexpr std::array<TColor, 10> light = {0x000000, 0x808080, 0xFFFFFF, 0xFF902A, 0xFF0000,
                                                   0x0000FF, 0x808080, 0x0000FF, 0x0000E0, 0xFF8080};
  static constexpr std::array<TColor, 10> dark = {0xF0F0F0, 0xC0C0C0, 0x000000, 0xF7DFC8, 0xFFC0A0,
                                                  0xD0D0FF, 0xC0C0C0, 0x8080FF, 0xB0B0FF, 0xFFD0D0};
  c.Interface = c.Dark ? dark : light;
  c.StockBrush = c.Dark ? LTGRAY_BRUSH : GRAY_BRUSH;
  auto shade = [&](std::int32_t v) {
    // Dark sets lighten the base by at most 48, so 10 becomes 22 and 50 becomes 98; light sets
    // take off a tenth, so 255 becomes 229.
    return static_cast<BYTE>(c.Dark ? std::min(255, v + std::min(48, v * 12 / 10)) : v * 9 / 10);
  };
  c.MenuShade = RGB(shade(GetRValue(Base)), shade(GetGValue(Base)), shade(GetBValue(Base)));
  // The texts are derived from the finished shade, so MenuShade has to be set first.
  c.MenuText = MoveColorAwayFrom(c.Interface[0], c.MenuShade);
  c.MenuDisabledText = MoveColorAwayFrom(c.Dark ? 0xA0A0A0 : 0xB8B8B8, c.MenuShade);
  return c;
}

namespace {
TToolbarColors& colors() {
  // Starts with the colours for a white background, so ToolbarColors can be read before
  // ApplyToolbarColors has run.
  static TToolbarColors c = ComputeToolbarColors(0xFFFFFF, 0xFFFFFF);
  return c;
}
}  // namespace

const TToolbarColors& ToolbarColors() { return colors(); }

// Has to run again after BackgroundColor changes, by loading or otherwise. It overwrites the
// shared object, so references from ToolbarColors stay valid and show the new values.
void ApplyToolbarColors() {
  const TColor background = CurrentToolbarSettings().BackgroundColor;
  // Darkness is judged on the chosen colour itself, since the blended one is lighter: 0x505050
  // counts as dark but blends to channels of 134.
  colors() = ComputeToolbarColors(background, ComputeToolbarBackground(background).Color);
}
