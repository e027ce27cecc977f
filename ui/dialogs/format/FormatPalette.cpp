// The Format Palette's data (see FormatPalette.h).
#include "ui/dialogs/format/FormatPalette.h"

#include <algorithm>
#include <cctype>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/text/FontManager.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/TextPos.h"
#include "document/paint/LinePaint.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/resources/ResourceData.h"
#include "operations/Formatting.h"
#include "operations/Insertion.h"
#include "operations/Typing.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/shell/CommandLine.h"

namespace {

const char* const ValueName = "FormatPalette";
// Counted in characters, not bytes: 255 letters of two UTF-8 bytes each are still accepted.
constexpr std::size_t MaxNameLength = 255;

// The store's root for a scope.
class TRootScope {
 public:
  // Saved copies the old prefix in the initialiser list, before the body overwrites it. The
  // destructor puts it back even when a read or write throws.
  explicit TRootScope(TSettingsStorage& S) : Store(S), Saved(S.Prefix) { S.Prefix = SettingsPrefix; }
  ~TRootScope() { Store.Prefix = Saved; }
  TRootScope(const TRootScope&) = delete;
  TRootScope& operator=(const TRootScope&) = delete;

 private:
  TSettingsStorage& Store;
  std::string Saved;
};

// Returns the holder by reference, so GetFormatPalette can fill it and FreeFormatPalette can empty
// it.
std::unique_ptr<TFormatPalette>& thePalette() {
  static std::unique_ptr<TFormatPalette> palette;
  return palette;
}

std::string lowered(std::string S) {
  // Works byte by byte; the cast keeps non-ASCII bytes from reaching tolower as negative values,
  // which is undefined.
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

std::string BuiltInFormatPaletteText() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("FMTPALETTE", "FMTPALETTE", data, size);
  // The size is passed explicitly, so the resource needs no terminating zero.
  return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

TFormatPalette::TFormatPalette(TSettingsStorage* Store) {
  std::string stored;
  if (Store && !IsSwitchPresent(swDontLoadSettings)) {
    TRootScope root(*Store);
    stored = Store->ReadLongString(ValueName, "");
  }
  // Set before the fallback because LoadDefaults clears it again: a stored palette that loads
  // stays customised, the built-in one does not.
  Customised = true;
  if (stored.empty() || !Load(stored)) LoadDefaults();
}

TFormatPalette::~TFormatPalette() = default;

// Leaves a usable document behind even on failure: the new document is built aside and moved into
// Doc at the end, and a false result means it is a blank one. An exception other than
// EQuilloraError passes through with the old Doc still in place.
bool TFormatPalette::Load(const std::string& Rtf) {
  auto doc = std::make_unique<TDoc>(true);
  bool loaded = false;
  // Only an RTF text with a style sheet is a palette.
  if (Rtf.rfind("{\\rtf", 0) == 0 && Rtf.size() < 0x7FFFFFFF) {
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = Rtf.data();
    o.Size = static_cast<std::int32_t>(Rtf.size());
    try {
      loaded = LoadDocument(*doc, o) && doc->Styles && doc->Styles->Count() > 0;
    } catch (const EQuilloraError&) {
      loaded = false;
    }
  }
  if (!loaded) {
    // Starts again with a fresh document, since a failed load may have filled the first one
    // partly.
    doc = std::make_unique<TDoc>(true);
    doc->InitNewDocument();
  }
  doc->SetZoom(100);
  Doc = std::move(doc);
  return loaded;
}

void TFormatPalette::LoadDefaults() {
  Load(BuiltInFormatPaletteText());
  // With the flag off, Save writes an empty value, and the constructor answers an empty value by
  // loading the defaults again.
  Customised = false;
}

std::string TFormatPalette::SaveToText() {
  TMemory memory;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &memory;
  o.Format = dfRtf;
  o.Range = MainTextRange(*Doc);
  if (SaveDocument(*Doc, o) != 0) return {};
  return std::string(reinterpret_cast<const char*>(memory.Data), static_cast<std::size_t>(memory.Size));
}

void TFormatPalette::Save(TSettingsStorage& Store) {
  // The text is produced before the store's prefix is changed, so the prefix is switched just for
  // the write.
  const std::string text = Customised ? SaveToText() : std::string();
  TRootScope root(Store);
  Store.WriteLongString(ValueName, text);
}

std::int32_t TFormatPalette::Count() const {
  // The first style is not an item: six styles make five items. The max keeps an empty style list
  // from giving -1.
  return Doc && Doc->Styles ? std::max(0, Doc->Styles->Count() - 1) : 0;
}

TStyle* TFormatPalette::Item(std::int32_t I) const {
  // The pointer refers to a style inside Doc, so it must not be kept across DeleteItem or Load.
  return I >= 0 && I < Count() ? Doc->Styles->GetStyle(I + 1) : nullptr;
}

std::int32_t TFormatPalette::AddItem() {
  TStyleList& styles = *Doc->Styles;
  // Finds the lowest free number: with "Format 1" and "Format 3" present, the new item becomes
  // "Format 2", yet it is still placed last.
  std::int32_t n = 1;
  while (styles.IndexOfName(FormatMessage("Format %d", n)) >= 0) ++n;
  auto* style = new TStyle(&styles);
  style->Name = FormatMessage("Format %d", n);
  styles.Add(style);
  styles.RenumberStyles();
  Customised = true;
  return Count() - 1;
}

void TFormatPalette::DeleteItem(std::int32_t I) {
  if (!Item(I)) return;
  Doc->Styles->DeleteStyle(I + 1);
  Customised = true;
}

namespace {
// The characters of a UTF-8 text (its bytes that start one).
std::size_t characterCount(const std::string& Text) {
  std::size_t n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte letter such as
  // C3 A9 counts once.
  for (char c : Text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

const char* TFormatPalette::NameProblem(std::int32_t I, const std::string& Name, std::string& Message) const {
  if (Name.empty()) {
    Message = "Format name cannot be blank.";
  } else if (characterCount(Name) > MaxNameLength) {
    Message = FormatMessage("Format name cannot be longer than %d characters.", static_cast<int>(MaxNameLength));
  } else {
    const std::string wanted = lowered(Name);
    for (std::int32_t j = 0; j < Count(); ++j)
      if (j != I && lowered(Item(j)->Name) == wanted) {
        Message = FormatMessage(
            "The Format Palette already includes a format with the \"%s\" name.\nPlease choose another name.", Name);
        return Message.c_str();
      }
    return nullptr;
  }
  return Message.c_str();
}

bool TFormatPalette::IsInFormatBrush(std::int32_t I) const {
  const TStyle* item = Item(I);
  if (!item || !FontFormatWasCopied() || !ParFormatClipboard.Valid) return false;
  if (!CharFormatsEqual(item->CharFormat, GetBrushCharFormat())) return false;
  // Works on a copy with the style number and list unset, so these two fields of the item cannot
  // by themselves prevent a match with the brush.
  TParFormat par = item->ParFormat;
  par.StyleIndex = FormatUnset;
  par.List = FormatUnset;
  return ParFormatsEqual(par, ParFormatClipboard.ParFormat);
}

std::int32_t TFormatPalette::IndexOfHotKey(std::int32_t Key) const {
  // Zero means no hot key. Without this test, it would match the first item that has none.
  if (Key == 0 || !Doc || !Doc->Styles) return -1;
  for (std::int32_t i = 0; i < Count(); ++i)
    if (Item(i)->HotKey == Key) return i;
  return -1;
}

void TFormatPalette::DrawItem(std::int32_t I, TServiceBitmap* Surface, std::int32_t& Width, std::int32_t Inset,
                              bool ShowHotKey, bool BrushMark, bool Selected, const RECT& R) const {
  // Zero is the answer for a missing item or an empty layout; otherwise Width is set before the
  // surface is tested, so a null surface serves for measuring.
  Width = 0;
  const TStyle* item = Item(I);
  if (!item) return;
  // 1. The text.
  std::string name = item->Name;
  if (ShowHotKey && item->HotKey)
    name += " (" + THotKeyManager::HotKeyToText(static_cast<THotKeyCode>(item->HotKey)) + ")";
  // 2-3. One paragraph of a scratch document in the item's formatting.
  TFontManager* fonts = GetFontManager();
  TCharFormat format = DefaultCharFormat;
  if (fonts) format.Font = fonts->ArialFont;
  format.Size = 22;
  // Only fields the item sets replace the base format, so an item that defines nothing but bold is
  // still drawn with a definite font and size.
  for (int f = 0; f < CharFormatFieldCount; ++f)
    if (item->CharFormat.Field(f) != FormatUnset) format.Field(f) = item->CharFormat.Field(f);
  if (fonts) {
    const TRegFont* face = fonts->GetFont(format.Font);
    // A symbol face would turn the name into unreadable signs, so it gives way to Arial, as does a
    // font that cannot be found.
    if (!face || face->Charset == SYMBOL_CHARSET) format.Font = fonts->ArialFont;
  }
  // Keeps rows legible and within their height: a size of 72 is drawn as 28.
  format.Size = std::clamp(format.Size, 8, 28);
  format.Language = FormatUnset;
  TDoc doc(true);
  doc.InitNewDocument();
  doc.SetZoom(100);
  TMemory text;
  text.AppendWideString(Utf8ToWide(name));
  InputText(doc, text, ifUnicodeText);
  TPar* par = doc.GetPar(0);
  TFragment range;
  range.StartPos = TTextPos{0, 0};
  range.EndPos = TTextPos{0, par->GetLength()};
  ApplyCharFormat(doc, nullptr, &range, format, 1);
  TLayoutContext& context = GetDocLayoutContext(doc);
  // One line however long: the width of a 22-inch page.
  LayoutParOfDoc(doc, *par, 31680);
  TLine* first = par->GetLine(0);
  if (!first) return;
  // The buffer's size is in bytes, two per UTF-16 unit: a name of 10 units gives 20 / 2 = 10. The
  // smaller value keeps the measurement within the characters the line holds.
  const std::int32_t length = std::min<std::int32_t>(first->CharCount(), static_cast<std::int32_t>(text.Size / 2));
  // 4. Measuring.
  Width = doc.ZoomValue(first->GetCharX(context, length) - first->GetCharX(context, 0)) + 10;
  if (!Surface) return;
  // 5. Drawing.
  const std::int32_t window = Options.Colors.Scheme.GetColor(scPageBackground);
  Surface->FillRect(RECT{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2}, window);
  const std::int32_t lineHeight = std::max<std::int32_t>(1, first->Height);
  TPaintPass pass;
  pass.DC = Surface->DC;
  pass.Bitmap = Surface;
  TLineBox box;
  box.PixelWidth = R.right - R.left;
  const RECT clip = Surface->ClipRect;
  // Keeps a long name off the frames, as the line was laid out far wider than the row.
  Surface->ClipRect = RECT{R.left + 2, R.top + 2, R.right - 2, R.bottom - 2};
  doc.PushFlag(mfRenderingPreview);
  try {
    // Subtracting the first character's own position puts it 10 pixels from the row's left edge.
    // Vertically, a line of 20 in a row of 28 starts 4 pixels down.
    PaintLine(*first, context, pass, box, R.left + 10 - doc.ZoomValue(first->GetCharX(context, 0)),
              R.top + (R.bottom - R.top - lineHeight) / 2);
  } catch (...) {
    // The surface may be the page's reused bitmap, so its clip is restored before the exception
    // goes on, and the flag is taken back as well.
    doc.PopFlag();
    Surface->ClipRect = clip;
    throw;
  }
  doc.PopFlag();
  Surface->ClipRect = clip;
  // Finishes GDI output still waiting in the batch, so the frames come after the text.
  GdiFlush();
  auto frame = [&](std::int32_t In, std::int32_t Colour) {
    Surface->FrameRect(RECT{R.left + In, R.top + In, R.right - In, R.bottom - In}, Colour);
  };
  // The frames overlay each other, so order matters: the border comes first at inset 1, then three
  // red rings for the brush, or a blue one that replaces the border when Inset is 1.
  frame(1, Options.Colors.Scheme.GetColor(scPageBorder));
  if (BrushMark)
    for (std::int32_t in : {0, 1, 2}) frame(in, RGB(255, 0, 0));
  else if (Selected) frame(Inset, RGB(0, 0, 255));
  else frame(0, window);
}

TFormatPalette& GetFormatPalette() {
  if (!thePalette()) thePalette() = std::make_unique<TFormatPalette>(&OptionsHolder().GetStorage());
  return *thePalette();
}

// Does not create the palette, so a save can skip one that was never used.
TFormatPalette* FormatPaletteIfMade() { return thePalette().get(); }

// A later GetFormatPalette would load a new palette from the store, and references obtained before
// this call are dangling.
void FreeFormatPalette() { thePalette().reset(); }
