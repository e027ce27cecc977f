// The Format Palette's data (see FormatPalette.h).
#include "ui/dialogs/format/FormatPalette.h"

#include <algorithm>
#include <cctype>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Styles.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/shell/CommandLine.h"

namespace {

const char* const ValueName = "FormatPalette";
constexpr std::size_t MaxNameLength = 255;

// The store's root for a scope.
class TRootScope {
 public:
  explicit TRootScope(TSettingsStorage& S) : Store(S), Saved(S.Prefix) { S.Prefix = SettingsPrefix; }
  ~TRootScope() { Store.Prefix = Saved; }
  TRootScope(const TRootScope&) = delete;
  TRootScope& operator=(const TRootScope&) = delete;

 private:
  TSettingsStorage& Store;
  std::string Saved;
};

std::unique_ptr<TFormatPalette>& thePalette() {
  static std::unique_ptr<TFormatPalette> palette;
  return palette;
}

std::string lowered(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

}  // namespace

std::string BuiltInFormatPaletteText() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("FMTPALETTE", "FMTPALETTE", data, size);
  return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

TFormatPalette::TFormatPalette(TSettingsStorage* Store) {
  std::string stored;
  if (Store && !IsSwitchPresent(swDontLoadSettings)) {
    TRootScope root(*Store);
    stored = Store->ReadLongString(ValueName, "");
  }
  Customised = true;
  if (stored.empty() || !Load(stored)) LoadDefaults();
}

TFormatPalette::~TFormatPalette() = default;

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
    doc = std::make_unique<TDoc>(true);
    doc->InitNewDocument();
  }
  doc->SetZoom(100);
  Doc = std::move(doc);
  return loaded;
}

void TFormatPalette::LoadDefaults() {
  Load(BuiltInFormatPaletteText());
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
  const std::string text = Customised ? SaveToText() : std::string();
  TRootScope root(Store);
  Store.WriteLongString(ValueName, text);
}

std::int32_t TFormatPalette::Count() const {
  return Doc && Doc->Styles ? std::max(0, Doc->Styles->Count() - 1) : 0;
}

TStyle* TFormatPalette::Item(std::int32_t I) const {
  return I >= 0 && I < Count() ? Doc->Styles->GetStyle(I + 1) : nullptr;
}

std::int32_t TFormatPalette::AddItem() {
  TStyleList& styles = *Doc->Styles;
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

const char* TFormatPalette::NameProblem(std::int32_t I, const std::string& Name, std::string& Message) const {
  if (Name.empty()) {
    Message = "Format name cannot be blank.";
  } else if (Name.size() > MaxNameLength) {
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
  TParFormat par = item->ParFormat;
  par.StyleIndex = FormatUnset;
  par.List = FormatUnset;
  return ParFormatsEqual(par, ParFormatClipboard.ParFormat);
}

TFormatPalette& GetFormatPalette() {
  if (!thePalette()) thePalette() = std::make_unique<TFormatPalette>(&OptionsHolder().GetStorage());
  return *thePalette();
}

TFormatPalette* FormatPaletteIfMade() { return thePalette().get(); }

void FreeFormatPalette() { thePalette().reset(); }
