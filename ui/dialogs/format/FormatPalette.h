#pragma once
// The Format Palette: the user's named character-and-paragraph formats. The
// items are the styles of a hidden document of the palette's own (style 0,
// "Normal", is never an item; item i is style i + 1), so that each item is a
// whole style with name, hot key and both formats, and the palette is stored
// as one RTF text in the settings value "FormatPalette" (empty while the
// palette is the built-in one).
#include <cstdint>
#include <memory>
#include <string>

class TDoc;
class TServiceBitmap;
struct RECT;
class TSettingsStorage;
class TStyle;

class TFormatPalette {
 public:
  // Loads the stored palette (not with the switch that forbids loading
  // settings); an empty or broken stored value gives the built-in one.
  explicit TFormatPalette(TSettingsStorage* Store);
  ~TFormatPalette();
  TFormatPalette(const TFormatPalette&) = delete;
  TFormatPalette& operator=(const TFormatPalette&) = delete;

  std::unique_ptr<TDoc> Doc;
  // The items differ from the built-in set; only then is the palette stored.
  bool Customised = true;

  // Replaces the palette by the one RTF text holds; false (and an empty
  // palette) when it does not load.
  bool Load(const std::string& Rtf);
  void LoadDefaults();
  // The palette as RTF text.
  std::string SaveToText();
  // Writes "FormatPalette" under the program's root key: the palette when
  // customised, else an empty text. The store's root is put back on every exit.
  void Save(TSettingsStorage& Store);

  std::int32_t Count() const;
  // Item I, nil outside the palette.
  TStyle* Item(std::int32_t I) const;
  // Adds an item of undefined fields named "Format %d" with the smallest
  // number no style has; its index.
  std::int32_t AddItem();
  void DeleteItem(std::int32_t I);
  // Nil when Name may be item I's new name, else what is wrong with it.
  const char* NameProblem(std::int32_t I, const std::string& Name, std::string& Message) const;
  // The item's formats are the Format Brush's: its character format in all
  // fields, its paragraph format with style and list left out.
  bool IsInFormatBrush(std::int32_t I) const;
  // The item with this hot key (-1 none).
  std::int32_t IndexOfHotKey(std::int32_t Key) const;
  // Lays item I's name (with ShowHotKey and a key, "%s (%s)" with the key's
  // text) out in the item's own formatting: Arial 11 pt where the item says
  // nothing, a symbol face as Arial, the size held within 4 to 14 pt. With a
  // Surface it draws the item into R there (the text 10 pixels in, centred
  // in height; BrushMark three red frames, Selected a blue frame at Inset);
  // without one it only measures: Width is the text's width plus 10 pixels.
  void DrawItem(std::int32_t I, TServiceBitmap* Surface, std::int32_t& Width, std::int32_t Inset, bool ShowHotKey,
                bool BrushMark, bool Selected, const RECT& R) const;
};

// The built-in palette's RTF text (the FMTPALETTE resource).
std::string BuiltInFormatPaletteText();

// The program's palette, made on first use from the settings store; nil
// until then (FormatPaletteIfMade).
TFormatPalette& GetFormatPalette();
TFormatPalette* FormatPaletteIfMade();
// At shutdown, after the settings were saved.
void FreeFormatPalette();
