/*
 * Loads the global Options record and the holder's own state from a settings store, and writes
 * both back to the registry class or an ini file. Plain values go through tables of TField rows
 * that readFields and writeFields walk in the section opened just before; values that depend on
 * the screen, on other settings or on a packed text form are handled by hand between the tables.
 * GetStorage chooses the store once, LoadSettings then runs through the sections, and SaveSettings
 * picks the target for WriteSettings. Live state of the rest of the program passes through the
 * optional callbacks in OptionsHooks. Order matters: LoadInternal must come first, because later
 * steps use or override what it read.
 */
#include "core/settings/OptionsHolder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "codecs/inflate/Inflater.h"
#include "core/Exceptions.h"
#include "core/graphics/Graphics.h"
#include "core/texts/UITexts.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/text/Languages.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"

// The index is the list number given to the RecentList hook, in loading and in saving, so the
// order here must match the hook's numbering.
const std::array<const char*, 6> RecentListSections = {"RecentDocs",      "OpenDoc_Files",         "SaveDocAs_Files",
                                                       "InsertDoc_Files", "InsertPicture_Folders", "InsertPicture_Files"};

// The hooks live in a function-local static, built on the first call, so code that registers a
// hook early does not depend on the initialisation order of source files.
TOptionsHooks& OptionsHooks() {
  static TOptionsHooks hooks;
  return hooks;
}

namespace {

// Switch indexes of the command-line table.
constexpr int swRestored = 4, swMaximized = 5, swDontLoad = 6, swLoadIni = 7, swLoadReg = 8, swDontSave = 9,
              swSaveIni = 10, swSaveReg = 11, swSettingsFile = 14, swShutDown = 15, swPrintTo = 1;

// Callers append names such as "Backup/" directly, so the result has to end with a separator.
std::string folder4() {
  std::string f;
  GetProgramFolder(4, f);
  return f;
}

// The screen of the window layer, unless a hook answers for it.
void screenSize(std::int32_t& w, std::int32_t& h, std::int32_t& ppi) {
  if (OptionsHooks().ScreenSize) {
    // The values are preset before the call, so a hook that leaves a parameter untouched still
    // yields a usable screen.
    w = 1920;
    h = 1080;
    ppi = 96;
    OptionsHooks().ScreenSize(w, h, ppi);
  } else {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
    ppi = ScreenPixelsPerInch();
  }
  // Sizes that are zero or negative are replaced in both branches. LoadView divides by ppi, so a
  // zero must not get through.
  if (w <= 0) w = 1920;
  if (h <= 0) h = 1080;
  if (ppi <= 0) ppi = 96;
}

bool portable() { return IsPortableInstallation(); }

// ---- the table of plain values --------------------------------------------------------

enum TKind : std::uint8_t { kInt, kFlags, kBool, kStr, kPath, kWide, kLines };

// One stored value and the way to reach its field. The number kinds use GetI and SetI with Min,
// Max and Def; kStr, kPath and kLines use Str, and kWide uses Wide. The pointers a kind does not
// use are null, so the switches in readFields and writeFields must match the kind to the right
// one. Text rows carry no default: the text already in the record serves as one.
struct TField {
  const char* Name;
  TKind Kind;
  std::int32_t Min, Max, Def;
  std::int32_t (*GetI)(TOptions&);
  void (*SetI)(TOptions&, std::int32_t);
  std::string* (*Str)(TOptions&);
  std::u16string* (*Wide)(TOptions&);
};

// Builds a number row. The lambdas capture nothing, so they convert to plain function pointers and
// the tables need no set-up code. SetI casts to the field's own type, which cuts a value that does
// not fit: 0x10326 put into a 16-bit field becomes 0x0326.
#define FI(name, kind, field, mn, mx, def)                                                      \
  TField {                                                                                      \
    name, kind, mn, mx, static_cast<std::int32_t>(def),                                         \
        [](TOptions& o) -> std::int32_t { return static_cast<std::int32_t>(o.field); },         \
        [](TOptions& o, std::int32_t v) { o.field = static_cast<decltype(o.field)>(v); }, nullptr, \
        nullptr                                                                                 \
  }
#define INT(name, field, mn, mx, def) FI(name, kInt, field, mn, mx, def)
// The full integer range is allowed because a bit set has no meaningful limits; readFields
// supplies the default itself when the value is missing.
#define FLAGS(name, field, def) FI(name, kFlags, field, INT_MIN, INT_MAX, def)
#define BOOL(name, field, def) FI(name, kBool, field, 0, 1, def)
// The accessor returns the address of the field, so the same row serves for reading into it and
// for writing from it.
#define STRK(name, kind, field) \
  TField { name, kind, 0, 0, 0, nullptr, nullptr, [](TOptions& o) -> std::string* { return &o.field; }, nullptr }
#define STR(name, field) STRK(name, kStr, field)
#define PATH(name, field) STRK(name, kPath, field)
#define LINES(name, field) STRK(name, kLines, field)
#define WIDE(name, field) \
  TField { name, kWide, 0, 0, 0, nullptr, nullptr, nullptr, [](TOptions& o) -> std::u16string* { return &o.field; } }

// The rows of one section are split into groups so that hand-written values can sit between them.
// The numeric defaults repeat the member initialisers in Options.h: those apply after Reset, these
// when the store lacks the value, so change both together.
const TField internalFields1[] = {
    INT("SectMan_PropCategories", Internal.SectMan_PropCategories, 0, 255, 255),
    INT("RevealCategories", Internal.RevealCategories, 0, 255, 255),
    INT("OpenDocDlgFilter", Internal.OpenDocDlgFilter, 1, 9, 8),
    INT("OpenPictDlgFilter", Internal.OpenPictDlgFilter, 1, 12, 11),
    INT("SavePictDlgFilter", Internal.SavePictDlgFilter, 1, 7, 1),
};
const TField internalFields2[] = {
    INT("SavePict_Index", Internal.SavePict_Index, 1, MaxInt, 1),
    INT("SavePict_Digits", Internal.SavePict_Digits, 1, 10, 3),
    STR("SavePict_Template", Internal.SavePict_Template),
};
const TField internalFields3[] = {
    INT("LastFntScaleFactor", Internal.LastFntScaleFactor, 1, 1000, 200),
    STR("LastUsedDocTemplate", Internal.LastUsedDocTemplate),
    STR("ImportStyles_LastUsedFile", Internal.ImportStyles_LastUsedFile),
    INT("HiliteCol", Internal.HiliteCol, INT_MIN, INT_MAX, 0xFFFF),
    INT("FontCol", Internal.FontCol, INT_MIN, INT_MAX, 0xFF),
    WIDE("INDEX_Instr", Internal.INDEX_Instr),
    INT("OpenDlgPreview", Internal.OpenDlgPreview, 0, 3, 1),
    INT("TemplateDlgPreview", Internal.TemplateDlgPreview, 0, 3, 2),
    INT("OpenDlgSize", Internal.OpenDlgSize, 0, 0x005F005F, 0x004B004B),
    STR("LastFavSubfolder", Internal.LastFavSubfolder),
};
const TField internalFields4[] = {
    INT("DefBulList", Internal.DefBulList, 0, MaxInt, 0),
    INT("DefNumList", Internal.DefNumList, 0, MaxInt, 0),
    INT("DefOutlList", Internal.DefOutlList, 0, MaxInt, 0),
    PATH("LastBulPic", Internal.LastBulPic),
    STR("Ftn_CustomMarkFont", Internal.Ftn_CustomMarkFont),
    INT("Ftn_CustMarkSymb", Internal.Ftn_CustMarkSymb, 32, 65535, 61569),
    INT("Ftn_CustomMarkLang", Internal.Ftn_CustomMarkLang, INT_MIN, INT_MAX, 0),
};
const TField internalFields5[] = {
    INT("SideBySide_Zoom", Internal.SideBySide_Zoom, 10, 500, 100),
    INT("SideBySide_ZoomKind", Internal.SideBySide_ZoomKind, 0, 4, 2),
    INT("NavObjType", Internal.NavObjType, 0, 12, 4),
    INT("InsTableCols", Internal.InsTableCols, 1, 63, 5),
    INT("InsTableRows", Internal.InsTableRows, 1, 16384, 5),
    INT("SplitCellsCols", Internal.SplitCellsCols, 1, 63, 2),
    INT("SplitCellsRows", Internal.SplitCellsRows, 1, 63, 1),
    INT("TableToText_CellSep", Internal.TableToText_CellSep, 0, 255, 2),
    INT("WritingTarget", Internal.WritingTarget, 10, 1000000, 500),
    INT("WritingTargetType", Internal.WritingTargetType, 0, 2, 2),
    STR("HRProps", Internal.HRProps),
    INT("OpenDlg_ViewMode", Internal.OpenDlg_ViewMode, 0x7029, 0x702E, 0x702B),
};
const TField tocFields[] = {
    BOOL("PageNum", Internal.TOC.PageNum, 1),       BOOL("RightAlign", Internal.TOC.RightAlign, 1),
    INT("TabLeader", Internal.TOC.TabLeader, -1, 3, 1), INT("Levels", Internal.TOC.Levels, 1, 9, 3),
    BOOL("ShowTitle", Internal.TOC.ShowTitle, 1),   WIDE("TitleW", Internal.TOC.TitleW),
    STR("Template", Internal.TOC.Template),
};
// CSVNames is a kLines row because its text may hold line breaks, which are encoded for the store.
// AddrFont is absent here, since it is kept as a long string.
const TField envelopeFields[] = {
    PATH("LastAddrBook", Internal.Envelopes.LastAddrBook),
    STR("LastAddr", Internal.Envelopes.LastAddr),
    LINES("CSVNames", Internal.Envelopes.CSVNames),
    STR("CSVTemplate", Internal.Envelopes.CSVTemplate),
    BOOL("OmitRetAddr", Internal.Envelopes.OmitRetAddr, 0),
    STR("RetAddr", Internal.Envelopes.RetAddr),
    INT("Width", Internal.Envelopes.Width, 1440, 31680, 9360),
    INT("Height", Internal.Envelopes.Height, 1440, 31680, 5220),
    INT("DA_Left", Internal.Envelopes.DA_Left, 0, 8000, 4000),
    INT("DA_Top", Internal.Envelopes.DA_Top, 4000, 8000, 5000),
    INT("RA_Left", Internal.Envelopes.RA_Left, 0, 8000, 1000),
    INT("RA_Top", Internal.Envelopes.RA_Top, 0, 2000, 1000),
    INT("FeedMethod", Internal.Envelopes.FeedMethod, 0, 5, 5),
    BOOL("FeedFace", Internal.Envelopes.FeedFace, 0),
};
// NewDoc_Index is left out: it is stored in the "General" section and its loading depends on a bit
// of General.Flags.
const TField newDocFields[] = {
    BOOL("Maximize", NewDoc.Maximize, 1),
    INT("ViewMode", NewDoc.ViewMode, 0, 2, 0),
};
const TField generalFields[] = {
    INT("DocsToKeep", General.DocsToKeep, 0, 30, 10),
    STR("UsrName", General.UsrName),
};
const TField viewFields1[] = {
    FLAGS("Flags", View.Flags, 0x326),
    INT("SpecSymbTypesEx", View.SpecSymbTypesEx, 0, 255, 255),
    INT("FldShading", View.FldShading, 0, 2, 2),
};
const TField viewFields2[] = {
    INT("ToolbarStyle", View.ToolbarStyle, 0, 1, 0),
    INT("ToolbarAlign", View.ToolbarAlign, 0, 2, 0),
    BOOL("DocBar", View.DocBar, 1),
};
// Not const: the status bar's default panels depend on the screen
// (SetDefaultStatusPanels).
TField viewFields3[] = {
    INT("DocBarRows", View.DocBarRows, 1, 5, 1),
    INT("SBarPanels3", View.SBarPanels3, INT_MIN, INT_MAX, 0x7C075),
    BOOL("ControlBoard", View.ControlBoard, 1),
    INT("ControlBoardAlign", View.ControlBoardAlign, 0, 5, 3),
    INT("ControlBoardWidthEx", View.ControlBoardWidthEx, 0, MaxInt, 0),
};
const TField viewFields4[] = {
    INT("DocMap_Lvls", View.DocMap_Lvls, 0, 8, 8),
    INT("DocMap_FntSize", View.DocMap_FntSize, 0, 4, 2),
    INT("LstMan_ShowLists", View.LstMan_ShowLists, 0, 3, 3),
    INT("FS_GUI", View.FS_GUI, 0, MaxInt, 128),
};
const TField editFields[] = {
    FLAGS("Flags", Edit.Flags, 0x95BF),
    INT("HLinkULine", Edit.HLinkULine, INT_MIN, INT_MAX, 1),
    INT("HLinkColor", Edit.HLinkColor, INT_MIN, INT_MAX, 0xFF0000),
    INT("PowerType_SuggAddedLength", Edit.PowerType_SuggAddedLength, 1, 20, 2),
};
// Flags stands in a group of its own because it must be read first: its bits 0x40 and 0x80 decide
// how the documents to reload and the document folder are treated further on.
const TField loadSaveFields1[] = {
    FLAGS("Flags", LoadSave.Flags, 0x1AB3),
};
const TField loadSaveFields2[] = {
    INT("Backup_MaxFiles", LoadSave.Backup_MaxFiles, 0, 9, 5),
    INT("Backup_MinDiff", LoadSave.Backup_MinDiff, 0, 16, 2),
    INT("Backup_MaxAmount", LoadSave.Backup_MaxAmount, 1, MaxInt, 100),
};
const TField loadSaveFields3[] = {
    INT("AutoSave", LoadSave.AutoSave, 0, 120, 3),
};
const TField loadSaveFields4[] = {
    INT("ReuseEncPass", LoadSave.ReuseEncPass, 0, 3, 0),
    INT("EbookMargUnit", LoadSave.EbookMargUnit, 0, 5, 2),
    STR("EbookMargL", LoadSave.EbookMargL),
    STR("EbookMargR", LoadSave.EbookMargR),
    STR("EbookMargT", LoadSave.EbookMargT),
    STR("EbookMargB", LoadSave.EbookMargB),
    INT("EbookFntSave", LoadSave.EbookFntSave, 0, 2, 1),
    STR("EbookFntEmbedEx", LoadSave.EbookFntEmbedEx),
    BOOL("EbookForceManualLists", LoadSave.EbookForceManualLists, 0),
    BOOL("Ebook300KB", LoadSave.Ebook300KB, 1),
};
const TField loadSaveFields5[] = {
    STR("Ebook_LastSavedDoc", LoadSave.Ebook_LastSavedDoc),
    STR("BatConv_DestFmt", LoadSave.BatConv_DestFmt),
};
const TField printFields[] = {
    FLAGS("Flags", Print.Flags, 5),
    STR("PrnDuplexInfoEx", Print.PrnDuplexInfoEx),
};
const TField pageNumFields[] = {
    INT("PageNumPos", PageNum.PageNumPos, 0, 1, 1),
    INT("PageNumAlign", PageNum.PageNumAlign, 0, 4, 2),
    BOOL("1stPage", PageNum.FirstPage, 1),
};
// With no stored Author the text already in the record stays, which after Reset is the user name.
const TField saveAsWebFields[] = {
    STR("KWrds", SaveAsWeb.KWrds),
    STR("Author", SaveAsWeb.Author),
    BOOL("SepFldr", SaveAsWeb.SepFldr, 1),
    INT("BkClr", SaveAsWeb.BkClr, INT_MIN, INT_MAX, NoValue),
    PATH("BkImg", SaveAsWeb.BkImg),
};
const TField clipLibFields[] = {
    FLAGS("Flags", ClipLib.Flags, 3),
    PATH("RecentClip", ClipLib.RecentClip),
    STR("AddTextClip_RecentFolder", ClipLib.AddTextClip_RecentFolder),
    STR("AddGraphicClip_RecentFolder", ClipLib.AddGraphicClip_RecentFolder),
};
// The window position x and y is handled apart, because it is written only when both have been
// set.
const TField overusedFields[] = {
    FLAGS("Flags", OverusedWords.Flags, 0x5B),
    INT("MinDistance", OverusedWords.MinDistance, 1, 500, 15),
    INT("SentSize", OverusedWords.SentSize, 2, 500, 25),
};

#undef WIDE
#undef LINES
#undef PATH
#undef STR
#undef STRK
#undef BOOL
#undef FLAGS
#undef INT
#undef FI

// Reads the rows into O from the section that is open in S; the caller must have opened it. The
// array length is deduced from the table, so adding a row needs no count elsewhere.
template <size_t N>
void readFields(TSettingsStorage& S, TOptions& O, const TField (&Fields)[N]) {
  for (const TField& f : Fields) {
    switch (f.Kind) {
      case kInt:
        f.SetI(O, S.ReadInteger(f.Name, f.Min, f.Max, f.Def));
        break;
      case kFlags: {
        // A missing value takes the built-in default; any stored value is taken whole.
        std::int32_t v = S.ReadInteger(f.Name, INT_MIN, INT_MAX, NoValue);
        // NoValue doubles as the sign for "missing", so a stored 0x80000000 also ends up as the
        // default.
        f.SetI(O, v == NoValue ? f.Def : v);
        break;
      }
      case kBool:
        f.SetI(O, S.ReadBool(f.Name, f.Def != 0) ? 1 : 0);
        break;
      case kStr:
        *f.Str(O) = S.ReadString(f.Name, *f.Str(O));
        break;
      case kPath: {
        // An empty stored path keeps the path already in the record, because an empty text is also
        // what writeFields stores for an empty path.
        std::string v = S.ReadString(f.Name, "");
        *f.Str(O) = v.empty() ? *f.Str(O) : DecodeFolderPath(v);
        break;
      }
      // The current text is encoded before it is passed as the default, since whatever ReadString
      // returns is decoded afterwards.
      case kLines:
        *f.Str(O) = DecodeLineBreaks(S.ReadString(f.Name, EncodeLineBreaks(*f.Str(O))));
        break;
      case kWide:
        *f.Wide(O) = S.ReadWideString(f.Name, *f.Wide(O));
        break;
    }
  }
}

// The counterpart of readFields, for the same tables and sections. Min and Max are not checked
// here; the limits are passed on at the next load.
template <size_t N>
void writeFields(TSettingsStorage& S, TOptions& O, const TField (&Fields)[N]) {
  for (const TField& f : Fields) {
    switch (f.Kind) {
      case kInt:
      case kFlags:
        S.WriteInteger(f.Name, f.GetI(O));
        break;
      case kBool:
        S.WriteBool(f.Name, f.GetI(O) != 0);
        break;
      case kStr:
        S.WriteString(f.Name, *f.Str(O));
        break;
      case kPath:
        // An empty path is written as it is instead of going through EncodeFolderPath, so that the
        // reader can recognise it by its emptiness.
        S.WriteString(f.Name, f.Str(O)->empty() ? std::string() : EncodeFolderPath(*f.Str(O)));
        break;
      case kLines:
        S.WriteString(f.Name, EncodeLineBreaks(*f.Str(O)));
        break;
      case kWide:
        S.WriteWideString(f.Name, *f.Wide(O));
        break;
    }
  }
}

// Two digits a byte, high half first: 0x2A becomes "2a".
std::string lowerHex(const std::uint8_t* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex text of 32-bit values, eight digits each, low byte first; false on a
// length that is not a multiple of 8 or a character that is not hex.
bool hexToInts(const std::string& s, std::vector<std::uint32_t>& out) {
  // An empty text succeeds with an empty list, so callers that need values must also check the
  // size. On failure part way through, out still holds the values decoded so far, and callers must
  // not use it.
  out.clear();
  if (s.size() % 8 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 8) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) {
      int hi = hexDigit(s[i + 2 * b]), lo = hexDigit(s[i + 2 * b + 1]);
      if (hi < 0 || lo < 0) return false;
      // Each pair of digits is one byte and the first pair is the lowest: "10000000" gives 16, not
      // 0x10000000.
      v |= static_cast<std::uint32_t>(hi * 16 + lo) << (8 * b);
    }
    out.push_back(v);
  }
  return true;
}

// The inverse of hexToInts: 16 becomes "10000000". The bytes are taken by shifts, so the text does
// not depend on the machine's byte order.
std::string intsToHex(const std::uint32_t* p, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(p[i]), static_cast<std::uint8_t>(p[i] >> 8),
                         static_cast<std::uint8_t>(p[i] >> 16), static_cast<std::uint8_t>(p[i] >> 24)};
    out += lowerHex(b, 4);
  }
  return out;
}

// Turns a stored format name into its number. An empty, unknown or non-writable format falls back
// to 0, the first entry of WritableFormatNames; without a FormatNumber hook, "DOCX" gives 2 by its
// place in that table.
std::int32_t formatFromName(const std::string& name) {
  const TOptionsHooks& h = OptionsHooks();
  if (name.empty()) return 0;
  std::int32_t fmt = -1;
  if (h.FormatNumber) {
    fmt = h.FormatNumber(name);
  } else {
    for (int i = 0; i < WritableFormatCount; ++i)
      if (TextsEqual(name, WritableFormatNames[static_cast<size_t>(i)])) fmt = i;
  }
  if (fmt < 0) return 0;
  if (h.FormatWritable && !h.FormatWritable(fmt)) return 0;
  return fmt;
}

// Without a hook a number outside the table gives "RTF", the name of format 0, which matches the
// fallback of formatFromName.
std::string formatName(std::int32_t fmt) {
  if (OptionsHooks().FormatName) return OptionsHooks().FormatName(fmt);
  return fmt >= 0 && fmt < WritableFormatCount ? WritableFormatNames[static_cast<size_t>(fmt)] : "RTF";
}

std::string defaultBackupFolder() { return folder4() + "Backup/"; }
std::string defaultDocFolder() { return folder4() + "Documents/"; }

// Owns the single holder. The pointer starts out null, and OptionsHolder fills it on first use.
std::unique_ptr<TOptionsHolder>& holderSlot() {
  static std::unique_ptr<TOptionsHolder> holder;
  return holder;
}

}  // namespace

// ---- the holder ------------------------------------------------------------------------------

TOptionsHolder& OptionsHolder() {
  auto& slot = holderSlot();
  if (!slot) {
    // The slot is filled before the history source is installed, because the source's Read calls
    // OptionsHolder again and must find the finished holder.
    slot = std::make_unique<TOptionsHolder>();
    // The language history is read from the program's store on first use.
    // The spellcheckers' languages, set by the spelling code, stay.
    TLangHistorySource source = LangHistorySource();
    // Read takes Min, Default, Max while ReadInteger takes Min, Max, Default, so the last two
    // arguments change places.
    source.Read = [](const std::string& Name, std::int32_t Min, std::int32_t Default, std::int32_t Max) {
      TSettingsStorage& s = OptionsHolder().GetStorage();
      // The store is shared and stays on this section afterwards, so a caller that goes on reading
      // its own values has to open its section again.
      s.OpenSection("LangHistory");
      return s.ReadInteger(Name, Min, Max, Default);
    };
    SetLangHistorySource(std::move(source));
  }
  return *slot;
}

TOptionsHolder::TOptionsHolder() = default;

TOptionsHolder::~TOptionsHolder() = default;

// A name with a slash in it is used as given, even a relative one; a bare name is placed in
// program folder 4. So "./my.ini" stays as it is, while "my.ini" gets that folder in front.
std::string ResolveSettingsFileName(const std::string& Name) {
  if (Name.find('/') != std::string::npos) return Name;
  return folder4() + Name;
}

std::string TOptionsHolder::SettingsFileName() {
  return ResolveSettingsFileName(GetSwitchValue(swSettingsFile, DefaultIniFileName));
}

// Chooses the store on the first call and keeps it. The switches are tried in a fixed order: load
// nothing, load an ini file, load the registry. Without them a portable installation uses its ini
// file if there is one, and the remaining cases use TRegistryEx.
TSettingsStorage& TOptionsHolder::GetStorage() {
  if (!Storage) {
    if (IsSwitchPresent(swDontLoad)) {
      Storage = std::make_unique<TSettingsStorage>();
    } else if (IsSwitchPresent(swLoadIni)) {
      std::string name = SettingsFileName();
      if (IsExistingFile(name)) {
        Storage = std::make_unique<TIniFile>(name, 0);
      } else {
        // A file asked for by switch but not found does not fall through to the registry: a plain
        // TSettingsStorage is put in its place and the user is told.
        Storage = std::make_unique<TSettingsStorage>();
        ShowError(FormatMessage("Cannot open file \"%s\".", name));
      }
    } else if (IsSwitchPresent(swLoadReg)) {
      Storage = std::make_unique<TRegistryEx>();
    } else if (portable() && IsExistingFile(SettingsFileName())) {
      Storage = std::make_unique<TIniFile>(SettingsFileName(), 0);
    } else {
      Storage = std::make_unique<TRegistryEx>();
    }
  }
  // Set again on each call, because the loading code extends Prefix for a while and a read cut
  // short by an exception would otherwise leave the longer one in place.
  Storage->Prefix = SettingsPrefix;
  return *Storage;
}

// Replaces the store and destroys the previous one, so references obtained from GetStorage earlier
// are no longer valid. With null, the next GetStorage chooses by the switches again.
void TOptionsHolder::SetStorage(std::unique_ptr<TSettingsStorage> NewStorage) {
  Storage = std::move(NewStorage);
  if (Storage) Storage->Prefix = SettingsPrefix;
}

// ---- loading -------------------------------------------------------------------------------------

void TOptionsHolder::LoadInternal(TSettingsStorage& S) {
  TOptions& O = Options;
  TOptionsHooks& h = OptionsHooks();
  TInternalOptions& I = O.Internal;
  S.OpenSection("Internal");
  I.RunCount = S.ReadInteger("RunCount", 0, MaxInt, 0);
  // Kept in the holder as well, since LoadView compares it to decide whether stored bar settings
  // from an earlier program version are to be used.
  storedLastRunVer_ = S.ReadInteger("LastRunVer", 0, MaxInt, 0);
  I.LastRunVer = storedLastRunVer_;
  I.Flags = S.ReadInteger("Flags", INT_MIN, INT_MAX, NoValue);
  if (I.Flags == NoValue) I.Flags = 0x139F0;
  readFields(S, O, internalFields1);
  {
    std::string v = S.ReadString("InitDir", "");
    // An empty or missing value leads to the default documents folder; the folder is not checked
    // for existence here.
    I.InitDir = v.empty() ? defaultDocFolder() : DecodeFolderPath(v);
  }
  readFields(S, O, internalFields2);
  I.InsertSymbol.InsSymbol_Font = S.ReadString("InsSymbol_Font", "Symbol");
  I.InsertSymbol.InsSymbol_Symbol = S.ReadInteger("InsSymbol_Symbol", 32, 65535, 32);
  I.PasteSpec_Fmt =
      S.ReadInteger("PasteSpec_Fmt", INT_MIN, INT_MAX, h.RichTextClipboardFormat ? h.RichTextClipboardFormat() : 0);
  readFields(S, O, internalFields3);
  // A missing date counts as today, so a new store does not look as if the last check were long
  // ago.
  I.LastChkForUpd = S.ReadInteger("LastChkForUpd", 0, MaxInt, DateToDayCount(Now()));
  // Derived from the program folder on each load and not stored, so it follows a moved
  // installation.
  I.FavoritesFolder = folder4() + "Favorites";
  I.SaveSelAs_DefDocFmt = formatFromName(S.ReadString("SaveSelAs_DefDocFmt", ""));
  readFields(S, O, internalFields4);
  // The two note kinds are stored as a bool: true stands for 2, false or missing for 1.
  I.NoteKind = S.ReadBool("NoteKind", false) ? 2 : 1;
  {
    // The hex text goes to the message box code, which keeps one state byte for each optional
    // message; WriteSettings gets it back through OptionalMessageStatesToHex.
    std::string hex = S.ReadString(OptMsgsValueName, "");
    OptionalMessageStatesFromHex(hex);
  }
  readFields(S, O, internalFields5);
  I.CmdLineOwner = S.ReadString("kindlegen_cmdline_SetBy", "");
  if (h.LoadToolbars) h.LoadToolbars(S);

  S.OpenSection("Internal\\TOC");
  readFields(S, O, tocFields);

  S.OpenSection("Internal\\Envelopes");
  I.Envelopes.AddressBooksFolder = folder4() + "Address Books";
  readFields(S, O, envelopeFields);
  {
    std::string saved = S.Prefix;
    // The long string is addressed through Prefix, so the section path is added to it for this
    // call and taken off again. Without the restore the reads that follow would use the longer
    // prefix.
    S.Prefix += "Internal\\Envelopes\\";
    I.Envelopes.AddrFont = S.ReadLongString("AddrFont", "");
    S.Prefix = saved;
  }

  // The main window.
  {
    std::int32_t w, hgt, ppi;
    screenSize(w, hgt, ppi);
    S.OpenSection("Internal\\MainWnd");
    TMainWndPlacement& p = MainWnd;
    p.State = S.ReadInteger("State", 0, 2, 2);
    // State 1 is never restored: it becomes 0. The switches then override the stored state, and as
    // the maximize switch is tested last it wins when both are given.
    if (p.State == 1) p.State = 0;
    if (IsSwitchPresent(swRestored)) p.State = 0;
    if (IsSwitchPresent(swMaximized)) p.State = 2;
    // Position and size are kept separately for each screen size, under names such as
    // "x_1920x1080", so a change of screen does not bring back a window placed for another one.
    std::string suffix = GetScreenSizeSuffix();
    std::int32_t minW = h.MainWindowMinWidth ? h.MainWindowMinWidth() : 0;
    std::int32_t minH = h.MainWindowMinHeight ? h.MainWindowMinHeight() : 0;
    p.x = S.ReadInteger("x" + suffix, INT_MIN, INT_MAX, w / 6);
    p.y = S.ReadInteger("y" + suffix, INT_MIN, INT_MAX, hgt / 6);
    // The lower limit is capped at the screen size, so that it cannot exceed the upper one on a
    // screen smaller than the minimum window. The defaults centre a window of two thirds of the
    // screen: at 1920 wide, x is 320 and cx is 1280.
    p.cx = S.ReadInteger("cx" + suffix, std::min(minW, w), w, 4 * w / 6);
    p.cy = S.ReadInteger("cy" + suffix, std::min(minH, hgt), hgt, 4 * hgt / 6);
    if (h.ApplyMainWindow) h.ApplyMainWindow(p);
  }
  // The find window.
  {
    S.OpenSection("Internal\\FindReplace");
    TFindReplaceState& f = FindReplace;
    // NoValue marks a find window that has no stored position.
    f.x = S.ReadInteger("x", INT_MIN, INT_MAX, NoValue);
    f.y = S.ReadInteger("y", INT_MIN, INT_MAX, NoValue);
    f.Size = S.ReadInteger("Size", 0, 1, 0);
    f.FindTextFlags = S.ReadInteger("FindTextFlags", 0, 255, 0);
    // Value names end in a character counted up from 'A', so entry 2 of the search texts is
    // "Find_C". The texts are stored as hex of wide characters. The limit of 30 and the naming
    // must agree with writeHistory in WriteSettings.
    auto readHistory = [&S](const char* countName, const char* prefix, std::vector<std::u16string>& list) {
      list.clear();
      std::int32_t n = S.ReadInteger(countName, 0, 30, 0);
      for (std::int32_t i = 0; i < n; ++i)
        list.push_back(HexTextToWide(S.ReadString(std::string(prefix) + static_cast<char>('A' + i), "")));
    };
    readHistory("StringsToFindW", "Find_", f.Find);
    readHistory("StringsToReplaceW", "Replace_", f.Replace);
    if (h.ApplyFindReplace) h.ApplyFindReplace(f);
  }
}

void TOptionsHolder::LoadView(TSettingsStorage& S) {
  TOptions& O = Options;
  TViewOptions& V = O.View;
  std::int32_t w, hgt, ppi;
  screenSize(w, hgt, ppi);
  S.OpenSection("View");
  readFields(S, O, viewFields1);
  // The stored choice is used if the last run was version 30000000 or later, or if the screen is
  // at least 768 high; otherwise the value is 2. A store with no version on a 720 high screen
  // therefore gets 2.
  V.Toolbars = (storedLastRunVer_ > 29999999 || hgt > 767) ? static_cast<std::uint8_t>(S.ReadInteger("Toolbars", 0, 2, 1))
                                                            : 2;
  readFields(S, O, viewFields2);
  // The width is first converted to 96 ppi: 2560 pixels at 192 ppi count as 1280, which is below
  // 1301, so the stored choice is read even for an old version. At 1920 pixels and 96 ppi an old
  // version gets 0 instead.
  V.DocBarAlign = (storedLastRunVer_ > 30001999 || w * 96 / ppi < 1301)
                      ? static_cast<std::uint8_t>(S.ReadInteger("DocBarAlign", 0, 4, 2))
                      : 0;
  // The bar may take up to a third of the screen, and the scaled minimum is capped by that so the
  // range cannot turn upside down. At 1920 wide the upper limit is 640 and the default 170; at 600
  // wide they are 200 and 150.
  std::int32_t maxBar = w / 3;
  std::int32_t minBar = std::min(ScaleUI(100), maxBar);
  V.DocBarWidth = S.ReadInteger("DocBarWidth", minBar, maxBar, std::min(170, w / 4));
  readFields(S, O, viewFields3);
  {
    // The store holds the page's fixed number, which is searched for in ControlBoardPageNumbers to
    // get the index: a stored 7 selects page 2.
    std::int32_t fixed = S.ReadInteger("ControlBoardTab", 0, 9, 0);
    V.ControlBoardTab = 0;
    for (std::uint8_t i = 0; i < 10; ++i)
      if (ControlBoardPageNumbers[i] == fixed) V.ControlBoardTab = i;
    // The stored bits are numbered by fixed page number and are moved to page indexes here: stored
    // bit 7 (0x80) becomes bit 2 (0x04).
    std::int32_t disabled = S.ReadInteger("DisabledControlBoardTabs", 0, MaxInt, 0);
    V.DisabledControlBoardPages = 0;
    for (int i = 0; i < 10; ++i)
      if (disabled & (1 << ControlBoardPageNumbers[static_cast<size_t>(i)]))
        V.DisabledControlBoardPages |= static_cast<std::uint16_t>(1u << i);
    // If all ten pages are disabled, page 0 is enabled again so that at least one remains.
    if ((V.DisabledControlBoardPages & 0x3FF) == 0x3FF) V.DisabledControlBoardPages &= ~1u;
  }
  readFields(S, O, viewFields4);
  V.DefZoom = S.ReadInteger("DefZoom", -4, 500, 0);
  // Values from 1 to 9 are turned into 0. What is left is -4 to 0 or a number from 10 upwards.
  if (V.DefZoom >= 1 && V.DefZoom <= 9) V.DefZoom = 0;
  V.Spotlight = static_cast<std::uint16_t>(S.ReadInteger("Spotlight", 0, MaxInt, 201));
  // The height is limited to the screen, after which heights of 1 to 15 count as 0.
  V.SpotlightH = std::min(S.ReadInteger("SpotlightH", 0, MaxInt, ScaleUI(72)), hgt);
  if (V.SpotlightH >= 1 && V.SpotlightH <= 15) V.SpotlightH = 0;
  TBarsChoice bars;
  bars.Ruler = S.ReadBool("Ruler", false);
  bars.VerRuler = S.ReadBool("VerRuler", false);
  bars.ScrollBars = static_cast<std::uint8_t>(S.ReadInteger("ScrollBars", 0, 3, 3));
  bars.StatusBar = S.ReadBool("StatusBar", true);
  bars.MouseMode = 0;
  // The choice is kept in WindowBars and also applied, which copies it into Options.View;
  // WriteSettings takes the bars from there.
  WindowBars = bars;
  ApplyWindowBars(bars);
}

void TOptionsHolder::LoadColors(TSettingsStorage& S) {
  TColorOptions& C = Options.Colors;
  S.OpenSection("ColorScheme");
  // The scheme is rebuilt before the text is loaded, so nothing of an earlier scheme can remain
  // where the text has no entry.
  C.Scheme = TColorScheme();
  C.Scheme.LoadFromText(S.ReadString("Colors2", ""));
  C.SmrtClrs = S.ReadBool("SmrtClrs", true);
  {
    std::string hex = S.ReadString("ColPal", "");
    std::vector<std::uint32_t> cols;
    // Three cases share one text: "?" is a palette the user emptied, a missing or malformed text
    // gives the default colours, and anything else is the list itself. WriteSettings writes the
    // same three forms.
    if (hex == "?") {
      cols.clear();
    } else if (hex.empty() || !hexToInts(hex, cols)) {
      cols.assign(DefaultColorPalette.begin(), DefaultColorPalette.end());
    }
    C.Palette.assign(1, AutoColorMarker);
    C.Palette.insert(C.Palette.end(), cols.begin(), cols.end());
  }
  C.MoreCols = S.ReadInteger("MoreCols", 0, 0xFFFFFF, 0);
  {
    std::vector<std::uint32_t> cols;
    // The custom colours are taken only as a full set of 16; with any other number all of them are
    // reset.
    if (hexToInts(S.ReadString("ColDlg_CustCols", ""), cols) && cols.size() == 16) {
      std::copy(cols.begin(), cols.end(), C.ColDlg_CustCols.begin());
    } else {
      C.ColDlg_CustCols.fill(0xFFFFFFFFu);
    }
  }
  S.OpenSection("ColorScheme\\UsrSchemes2");
  C.UserSchemes.clear();
  std::int32_t n = S.ReadInteger("Count", 0, MaxInt, 0);
  // Each scheme needs two values: a count beyond what a store can hold is not believed.
  n = std::min<std::int32_t>(n, 100000);
  for (std::int32_t i = n - 1; i >= 0; --i) {
    std::string name = S.ReadString("Name" + std::to_string(i), "");
    // An entry without a name is skipped, so a count larger than the entries present adds no blank
    // schemes.
    if (name.empty()) continue;
    auto scheme = std::make_unique<TColorScheme>();
    scheme->Name = name;
    scheme->LoadFromText(S.ReadString("Data" + std::to_string(i), ""));
    C.UserSchemes.push_back(std::move(scheme));
  }
}

void TOptionsHolder::LoadSettings() {
  TSettingsStorage& S = GetStorage();
  TOptions& O = Options;
  TOptionsHooks& h = OptionsHooks();
  // Must run before the rest: it reads the last version, which LoadView needs, and the picture
  // index, which the General section below may reset.
  LoadInternal(S);

  S.OpenSection("NewDocParams");
  readFields(S, O, newDocFields);

  S.OpenSection("Preview");
  PreviewZoom.ZoomFactor = S.ReadInteger("ZoomFactor", 10, 500, 100);
  PreviewZoom.ZoomKind = static_cast<std::uint8_t>(S.ReadInteger("ZoomKind", 0, 4, 4));
  PreviewBars.Ruler = S.ReadBool("Ruler", false);
  PreviewBars.VerRuler = S.ReadBool("VerRuler", false);
  PreviewBars.ScrollBars = static_cast<std::uint8_t>(S.ReadInteger("ScrollBars", 0, 3, 2));
  PreviewBars.StatusBar = S.ReadBool("StatusBar", true);
  PreviewBars.MouseMode = static_cast<std::uint8_t>(S.ReadInteger("MouseMode", 0, 6, 3));
  FontHistory = S.ReadLongString("FontHistory", "Arial||Times New Roman||Verdana");
  if (h.SetFontHistory) h.SetFontHistory(FontHistory);
  FavSymbols = S.ReadLongString("FavSymbols", "");
  if (h.SetFavSymbols) h.SetFavSymbols(FavSymbols);

  S.OpenSection("General");
  {
    std::int32_t f = S.ReadInteger("Flags", INT_MIN, INT_MAX, NoValue);
    O.General.Flags = static_cast<std::uint8_t>(f == NoValue ? 0x25 : f);
  }
  // Bit 0x04 lets the numbering of new documents go on from the last run. Without it both counters
  // start at 1, which overrides the picture index LoadInternal has already read.
  if (O.General.Flags & 0x04) {
    O.NewDoc.NewDoc_Index = S.ReadInteger("NewDoc_Index", 1, 99, 1);
  } else {
    O.NewDoc.NewDoc_Index = 1;
    O.Internal.SavePict_Index = 1;
  }
  readFields(S, O, generalFields);
  // The default is the unit now in the record, which Reset took from the locale, so a user who has
  // never chosen one keeps the local unit.
  O.General.Measurements = static_cast<std::uint8_t>(S.ReadInteger("Measurements", 0, 4, O.General.Measurements));
  {
    std::vector<std::uint32_t> raw;
    std::vector<std::int32_t> sizes;
    if (hexToInts(S.ReadString("FontSizes", ""), raw))
      for (std::uint32_t v : raw) {
        auto s = static_cast<std::int32_t>(v);
        // Sizes are half-points, so the range 2 to 2000 is 1 to 1000 points; others are dropped
        // one by one without rejecting the list.
        if (s >= 2 && s <= 2000) sizes.push_back(s);
      }
    // Sorting has to come first, because std::unique removes equal neighbours only. Stored sizes
    // of 48, 24, 24 and 3000 end up as 24 and 48.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    // An empty list, whether missing, malformed or filtered out completely, gives the default
    // sizes, so the list is never empty after loading.
    if (sizes.empty()) sizes.assign(DefaultFontSizes.begin(), DefaultFontSizes.end());
    O.General.FontSizes = std::move(sizes);
  }

  S.OpenSection("DefDocTemplates");
  O.General.DefDocTemplates.DefDocFmt = formatFromName(S.ReadString("DefDocFmt", ""));
  for (int i = 0; i < WritableFormatCount; ++i) {
    std::string& t = O.General.DefDocTemplates.Templates[static_cast<size_t>(i)];
    // Format 4 is TXT, which has the plain template as its default; the other formats share
    // "Normal.rtf".
    t = S.ReadString(std::string("Template_") + WritableFormatNames[static_cast<size_t>(i)],
                     i == 4 ? "Plain.rtf" : "Normal.rtf");
    if (t == "Brouillon.rtf" && h.TemplateExists && !h.TemplateExists(t)) t = "Plain.rtf";
  }

  if (h.RecentList)
    for (int i = 0; i < 6; ++i)
      if (TFileList* list = h.RecentList(i)) {
        S.OpenSection(RecentListSections[static_cast<size_t>(i)]);
        list->Load(S);
      }

  LoadView(S);

  S.OpenSection("Edit");
  readFields(S, O, editFields);
  if (h.AcceptDroppedFiles) h.AcceptDroppedFiles((O.Edit.Flags & 0x01) != 0);

  S.OpenSection("LoadSave");
  readFields(S, O, loadSaveFields1);
  {
    std::string v = S.ReadString("BackupFolder", "");
    BackupFolder = v.empty() ? defaultBackupFolder() : DecodeFolderPath(v);
    AddTrailingBackslash(BackupFolder);
    // Loading already creates the backup folder on disk if it is missing.
    ForceFolders(BackupFolder);
  }
  readFields(S, O, loadSaveFields2);
  // Bit 0x40 asks for the last documents to be opened again. When it is off both texts are
  // emptied, so a list left from an earlier load is not used.
  if (O.LoadSave.Flags & 0x40) {
    O.LoadSave.DocsToReload = S.ReadString("DocsToReload", "");
    O.LoadSave.ReloadDoc_ToActivate = S.ReadString("ReloadDoc_ToActivate", "");
  } else {
    O.LoadSave.DocsToReload.clear();
    O.LoadSave.ReloadDoc_ToActivate.clear();
  }
  readFields(S, O, loadSaveFields3);
  {
    std::string v = S.ReadString("DocFolder", "");
    std::string folder = v.empty() ? std::string() : DecodeFolderPath(v);
    AddTrailingBackslash(folder);
    // A stored folder that no longer exists gives way to the default one. The folder is created
    // only under flag 0x80, so otherwise the default may name a folder that is not there yet.
    if (folder.empty() || !IsExistingFolder(folder)) folder = defaultDocFolder();
    O.LoadSave.DocFolder = folder;
    if (O.LoadSave.Flags & 0x80) ForceFolders(folder);
  }
  readFields(S, O, loadSaveFields4);
  O.LoadSave.kindlegen_cmdline = S.ReadString("kindlegen_cmdline", "");
  readFields(S, O, loadSaveFields5);

  S.OpenSection("Print");
  readFields(S, O, printFields);
  {
    std::int32_t b = S.ReadInteger("BookletSize", 4, MaxInt, MaxInt);
    // MaxInt stands for no limit and is kept. Other values are rounded down to a multiple of 4,
    // the pages on one folded sheet, and capped at 64: 30 becomes 28 and 100 becomes 64.
    if (b != MaxInt) b = b <= 64 ? b / 4 * 4 : 64;
    O.Print.BookletSize = b;
  }

  S.OpenSection("PageNum");
  readFields(S, O, pageNumFields);

  LoadColors(S);

  S.OpenSection("Spellcheck");
  // Bit 0x20 is switched on whatever was stored.
  O.Spellcheck.Flags2 = static_cast<std::uint16_t>(S.ReadInteger("Flags2", 0, 65535, 0x1F0) | 0x20);
  if (!(O.Spellcheck.Flags2 & 0x80)) {
    O.Edit.Flags = (O.Edit.Flags & ~0x2000) | ((O.Edit.Flags & 0x1000) ? 0x2000 : 0);
    O.Edit.Flags &= ~0x1000;
  }

  S.OpenSection("Autocorrect");
  {
    std::int32_t f = S.ReadInteger("Flags", INT_MIN, INT_MAX, NoValue);
    O.Autocorrect.Flags = static_cast<std::uint16_t>(f == NoValue ? 0x1BFF : f);
    // The default is a text that does not occur as a real list, which tells a missing value from a
    // stored empty one: missing keeps the present list, empty clears it.
    std::string exts = S.ReadString("FileExts", "\x01");
    if (exts != "\x01") {
      O.Autocorrect.FileExts.Clear();
      size_t start = 0;
      // Splits at "||" and drops empty items: "doc||||txt" gives "doc" and "txt". The start may
      // equal the length, which happens after a trailing separator and yields one last empty item.
      while (start <= exts.size()) {
        size_t p = exts.find("||", start);
        std::string item = exts.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (!item.empty()) O.Autocorrect.FileExts.Add(item);
        if (p == std::string::npos) break;
        start = p + 2;
      }
    }
  }

  S.OpenSection("SaveAsWeb");
  readFields(S, O, saveAsWebFields);

  S.OpenSection("ClipLib");
  O.ClipLib.Folder = folder4() + "Clip Library";
  readFields(S, O, clipLibFields);

  S.OpenSection("DateTime");
  {
    TDateTimeFormatInfo& D = O.DateTime;
    D.Clear();
    D.CaseFormat = static_cast<std::uint8_t>(S.ReadInteger("LastUsedDateTimeCaseFormat", 0, 4, 0));
    D.UpdDtTm = S.ReadBool("UpdDtTm", false);
    std::int32_t n = S.ReadInteger("Count", 0, 65535, 0);
    for (std::int32_t i = n - 1; i >= 0; --i) {
      // Each language has a numbered section of its own below DateTime, so the count must be read
      // before the first of them is opened.
      S.OpenSection("DateTime\\" + std::to_string(i));
      std::int32_t defDate = S.ReadInteger("DefDateFmt", 0, MaxInt, -1);
      std::int32_t defTime = S.ReadInteger("DefTimeFmt", 0, MaxInt, -1);
      std::int32_t lastDate = S.ReadInteger("LastDateFmt", 0, MaxInt, -1);
      TStringList overrides;
      overrides.SetTextStr(DecodeLineBreaks(S.ReadString("Overrides", "")));
      std::int32_t lang = S.ReadInteger("Lang", 0, MaxInt, 0);
      auto* info = new TLangDateTimeFormatInfo(lang, defDate, defTime, lastDate, &overrides);
      // Marks the entry as one to be written back; WriteSettings leaves out entries without this
      // mark.
      info->Stored = 1;
      D.Langs.Add(info);
    }
  }

  S.OpenSection("OverusedWords");
  readFields(S, O, overusedFields);
  O.OverusedWords.x = S.ReadInteger("x", 0, MaxInt, NoValue);
  O.OverusedWords.y = S.ReadInteger("y", 0, MaxInt, NoValue);
  LoadBinaries(S);
}

// ---- the binary blocks ---------------------------------------------------------------------------

std::vector<std::uint8_t> CompressBlock(const std::vector<std::uint8_t>& Data) {
  // Empty data stays empty instead of becoming a zlib stream of nothing, and DecompressBlock
  // accepts that form.
  if (Data.empty()) return {};
  // compressBound gives the worst case, so the buffer is large enough from the start. compress2
  // then changes len to the size really used, to which the result is cut.
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  std::vector<std::uint8_t> out(len);
  if (compress2(out.data(), &len, Data.data(), static_cast<uLong>(Data.size()), Z_BEST_COMPRESSION) != Z_OK)
    throw EQuilloraError("Cannot compress the settings data.");
  out.resize(len);
  return out;
}

// A missing record counts as success with no data; false is left for data that cannot be unpacked.
// MaxSize is handed to the inflater as the limit for the output.
bool DecompressBlock(const std::vector<std::uint8_t>& Data, std::vector<std::uint8_t>& Out, std::size_t MaxSize) {
  Out.clear();
  if (Data.empty()) return true;
  return InflateWhole(Data.data(), Data.size(), Out, MaxSize);
}

namespace {

// Names are front-coded against the previous one: a shared start of n (2-18)
// characters becomes one byte n + 13. The length of a coded name is one byte;
// 255 is followed by a 16-bit length so that long paths survive.
void putName(std::vector<std::uint8_t>& out, const std::string& enc, const std::string& prev) {
  // For example, after "docs/a.rtf" the name "docs/b.rtf" shares 5 characters, so it is coded as
  // byte 18 followed by "b.rtf", 6 bytes in all.
  size_t n = 0;
  while (n < 18 && n < enc.size() && n < prev.size() && enc[n] == prev[n]) ++n;
  std::string coded;
  // A single shared character is not coded, as the marker byte would save nothing.
  if (n > 1) {
    coded += static_cast<char>(n + 13);
    coded += enc.substr(n);
  } else {
    coded = enc;
  }
  if (coded.size() > 0xFFFF) coded.resize(0xFFFF);
  // A length of exactly 255 must also use the long form, because that byte value announces it. The
  // two length bytes are stored low byte first.
  if (coded.size() < 255) {
    out.push_back(static_cast<std::uint8_t>(coded.size()));
  } else {
    out.push_back(255);
    out.push_back(static_cast<std::uint8_t>(coded.size()));
    out.push_back(static_cast<std::uint8_t>(coded.size() >> 8));
  }
  out.insert(out.end(), coded.begin(), coded.end());
}

// Reads one name at pos and moves pos behind it. False means the block ends too early or the name
// refers to more characters than the previous one has; the caller then stops. prev is updated
// here, so the same string must be passed for all names of a block.
bool getName(const std::vector<std::uint8_t>& b, size_t& pos, std::string& prev, std::string& name) {
  if (pos >= b.size()) return false;
  size_t len = b[pos++];
  if (len == 255) {
    if (pos + 2 > b.size()) return false;
    len = b[pos] | (static_cast<size_t>(b[pos + 1]) << 8);
    pos += 2;
  }
  if (pos + len > b.size()) return false;
  std::string coded(reinterpret_cast<const char*>(b.data() + pos), len);
  pos += len;
  // Bytes 15 to 31 are the markers for 2 to 18 shared characters. The comparison is made on an
  // unsigned byte, since char may be signed.
  if (!coded.empty() && static_cast<std::uint8_t>(coded[0]) >= 15 && static_cast<std::uint8_t>(coded[0]) <= 31) {
    size_t n = static_cast<std::uint8_t>(coded[0]) - 13;
    if (n > prev.size()) return false;
    coded = prev.substr(0, n) + coded.substr(1);
  }
  prev = coded;
  name = coded;
  return true;
}

// Low byte first on any machine; the value is made unsigned so that negative numbers are shifted
// as plain bits.
void putInt(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

std::int32_t getInt(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, because a byte of 128 or more would not
  // fit into a signed int after moving up by 24.
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

std::vector<std::uint8_t> EncodeWritingData(const std::vector<TWritingDataEntry>& Entries) {
  std::vector<std::uint8_t> out;
  if (Entries.empty()) return out;
  // The block opens with the record size as a 16-bit number, low byte first: 12 bytes for the
  // three integers that follow each name. A change to the record must change this number too.
  out.push_back(12);
  out.push_back(0);
  std::string prev;
  for (const TWritingDataEntry& e : Entries) {
    std::string enc = EncodeFolderPath(e.FileName);
    putName(out, enc, prev);
    // The encoded path is remembered, not the original, because the decoder rebuilds names in
    // their encoded form.
    prev = enc;
    putInt(out, e.WritingTime);
    putInt(out, e.Value2);
    putInt(out, e.LastUpdate);
  }
  return out;
}

std::vector<TWritingDataEntry> DecodeWritingData(const std::vector<std::uint8_t>& Block) {
  std::vector<TWritingDataEntry> result;
  if (Block.size() < 2) return result;
  size_t recSize = Block[0] | (Block[1] << 8);
  size_t pos = 2;
  std::string prev, name;
  while (pos < Block.size()) {
    // Damaged or cut data ends the loop, and the entries decoded before it are kept.
    if (!getName(Block, pos, prev, name) || pos + recSize > Block.size()) break;
    // The record size comes from the block, so other sizes can be read as well: of a 16-byte
    // record the last 4 bytes are skipped, and an 8-byte record leaves LastUpdate at 0.
    std::uint8_t rec[12] = {};
    std::memcpy(rec, Block.data() + pos, std::min<size_t>(recSize, 12));
    pos += recSize;
    TWritingDataEntry e;
    e.FileName = DecodeFolderPath(name);
    e.WritingTime = getInt(rec);
    e.Value2 = getInt(rec + 4);
    e.LastUpdate = getInt(rec + 8);
    result.push_back(std::move(e));
  }
  return result;
}

// Unlike the writing data there is no header: each entry is a name, a 32-bit length and that many
// bytes. No entries give an empty block.
std::vector<std::uint8_t> EncodeEbookMeta(const std::vector<TEbookMetaEntry>& Entries) {
  std::vector<std::uint8_t> out;
  std::string prev;
  for (const TEbookMetaEntry& e : Entries) {
    std::string enc = EncodeFolderPath(e.FileName);
    putName(out, enc, prev);
    prev = enc;
    putInt(out, static_cast<std::int32_t>(e.Data.size()));
    out.insert(out.end(), e.Data.begin(), e.Data.end());
  }
  return out;
}

std::vector<TEbookMetaEntry> DecodeEbookMeta(const std::vector<std::uint8_t>& Block) {
  std::vector<TEbookMetaEntry> result;
  size_t pos = 0;
  std::string prev, name;
  while (pos < Block.size()) {
    if (!getName(Block, pos, prev, name) || pos + 4 > Block.size()) break;
    std::int32_t len = getInt(Block.data() + pos);
    pos += 4;
    // The length is compared with the bytes that remain rather than added to pos, which rules out
    // an overflow; pos cannot be past the end here because of the check above.
    if (len < 0 || static_cast<size_t>(len) > Block.size() - pos) break;
    TEbookMetaEntry e;
    e.FileName = DecodeFolderPath(name);
    e.Data.assign(Block.begin() + static_cast<std::ptrdiff_t>(pos), Block.begin() + static_cast<std::ptrdiff_t>(pos) + len);
    pos += static_cast<size_t>(len);
    result.push_back(std::move(e));
  }
  return result;
}

void TOptionsHolder::LoadBinaries(TSettingsStorage& S) {
  TOptionsHooks& h = OptionsHooks();
  {
    std::string saved = S.Prefix;
    S.Prefix += "OverusedWords\\";
    // The data stays compressed until it is needed. As long as Unpacked is false, WriteSettings
    // returns these same bytes to the store.
    Options.OverusedWords.LangCustomData = S.ReadBinary("LangCustomData");
    Options.OverusedWords.Unpacked = false;
    S.Prefix = saved;
  }
  std::vector<std::uint8_t> raw;
  // If a block cannot be unpacked, the list in memory stays as it was and its hook is not called.
  // A missing block does unpack, to nothing, and so empties the list.
  if (DecompressBlock(S.ReadBinary("WritingData"), raw)) {
    WritingData = DecodeWritingData(raw);
    if (h.SetWritingData) h.SetWritingData(std::vector<TWritingDataEntry>(WritingData));
  }
  if (DecompressBlock(S.ReadBinary("EbookMeta"), raw)) {
    EbookMeta = DecodeEbookMeta(raw);
    if (h.SetEbookMeta) h.SetEbookMeta(std::vector<TEbookMetaEntry>(EbookMeta));
  }
}

void TOptionsHolder::WriteBinaries(TSettingsStorage& S) {
  TOptionsHooks& h = OptionsHooks();
  auto drop = [](const std::string& name) {
    // A missing file is dropped: every one in a portable installation,
    // otherwise only those on a removable drive (it may just be unplugged elsewhere).
    if (IsExistingFile(name)) return false;
    return IsPortableInstallation() || IsOnRemovableDrive(name);
  };
  // The live list from the hook has priority; without a hook the list from loading is written
  // back.
  std::vector<TWritingDataEntry> writing = h.GetWritingData ? h.GetWritingData() : WritingData;
  std::int32_t today = DateToDayCount(Now());
  // Entries go when their last update is more than 180 days old, so one of exactly 180 days stays,
  // or when drop rejects their file. The pruning works on a copy and leaves WritingData unchanged.
  std::erase_if(writing, [&](const TWritingDataEntry& e) { return today - e.LastUpdate > 180 || drop(e.FileName); });
  std::vector<std::uint8_t> block = CompressBlock(EncodeWritingData(writing));
  S.WriteBinary("WritingData", block.data(), static_cast<std::int32_t>(block.size()));

  std::vector<TEbookMetaEntry> meta = h.GetEbookMeta ? h.GetEbookMeta() : EbookMeta;
  // The e-book data has no age limit; entries are dropped for their missing file alone.
  std::erase_if(meta, [&](const TEbookMetaEntry& e) { return drop(e.FileName); });
  block = CompressBlock(EncodeEbookMeta(meta));
  S.WriteBinary("EbookMeta", block.data(), static_cast<std::int32_t>(block.size()));
}

// ---- writing -------------------------------------------------------------------------------------

void TOptionsHolder::WriteSettings(TOptions& O, TSettingsStorage& S) {
  TOptionsHooks& h = OptionsHooks();
  // Bit 1 of Flags is on while settings are being written. The local guard below clears it on any
  // way out, including an exception from one of the hooks.
  Flags |= 1;
  struct TClear {
    std::uint8_t& f;
    ~TClear() { f &= static_cast<std::uint8_t>(~1); }
  } clearFlag{Flags};
  S.Prefix = SettingsPrefix;
  TInternalOptions& I = O.Internal;

  S.OpenSection("Internal");
  // The raised count goes to the store only, so saving several times in one run counts as one run.
  // At MaxInt it stops instead of overflowing.
  S.WriteInteger("RunCount", I.RunCount < MaxInt ? I.RunCount + 1 : MaxInt);
  // The running program's version is written, not the one that was loaded; at the next start
  // LoadView compares it with its limits.
  S.WriteInteger("LastRunVer", ProgramVersionCode);
  if (h.CommandManagerFlags && (h.CommandManagerFlags() & 0x40000)) I.Flags |= 0x200000;
  S.WriteInteger("Flags", I.Flags);
  writeFields(S, O, internalFields1);
  {
    // The folder the user last worked in: the current folder.
    std::string dir = GetCurrentFolder();
    AddTrailingBackslash(dir);
    I.InitDir = dir;
    // Outside a portable installation a folder on a removable drive is not stored, as the drive
    // may be gone next time; program folder 4 is written instead. The record in memory keeps the
    // real folder.
    if (!IsPortableInstallation() && IsOnRemovableDrive(dir)) dir = folder4();
    S.WriteString("InitDir", EncodeFolderPath(dir));
  }
  writeFields(S, O, internalFields2);
  {
    std::string font = I.InsertSymbol.InsSymbol_Font;
    std::int32_t symbol = I.InsertSymbol.InsSymbol_Symbol;
    if (h.GetInsertSymbolState) h.GetInsertSymbolState(font, symbol);
    S.WriteString("InsSymbol_Font", font);
    S.WriteInteger("InsSymbol_Symbol", symbol);
  }
  S.WriteInteger("PasteSpec_Fmt", I.PasteSpec_Fmt);
  writeFields(S, O, internalFields3);
  S.WriteInteger("LastChkForUpd", I.LastChkForUpd);
  S.WriteString("SaveSelAs_DefDocFmt", formatName(I.SaveSelAs_DefDocFmt));
  writeFields(S, O, internalFields4);
  S.WriteBool("NoteKind", I.NoteKind == 2);
  S.WriteString(OptMsgsValueName, OptionalMessageStatesToHex());
  writeFields(S, O, internalFields5);
  S.WriteString("kindlegen_cmdline_SetBy", I.CmdLineOwner);
  if (h.SaveToolbars) h.SaveToolbars(S);

  S.OpenSection("Internal\\TOC");
  writeFields(S, O, tocFields);
  S.OpenSection("Internal\\Envelopes");
  writeFields(S, O, envelopeFields);
  {
    std::string saved = S.Prefix;
    S.Prefix += "Internal\\Envelopes\\";
    S.WriteLongString("AddrFont", I.Envelopes.AddrFont);
    S.Prefix = saved;
  }

  {
    S.OpenSection("Internal\\MainWnd");
    // Works on a copy, so neither the hook nor the print switch changes the holder's placement.
    TMainWndPlacement p = MainWnd;
    if (h.GetMainWindow) h.GetMainWindow(p);
    std::int32_t startState;
    // startState has no initial value and may be used only when the hook returns true, which the
    // order of the && terms ensures.
    if (IsSwitchPresent(swPrintTo) && h.StartupWindowState && h.StartupWindowState(startState)) p.State = startState;
    std::string suffix = GetScreenSizeSuffix();
    S.WriteInteger("State", p.State);
    S.WriteInteger("x" + suffix, p.x);
    S.WriteInteger("y" + suffix, p.y);
    S.WriteInteger("cx" + suffix, p.cx);
    S.WriteInteger("cy" + suffix, p.cy);
  }

  S.OpenSection("DefDocTemplates");
  S.WriteString("DefDocFmt", formatName(O.General.DefDocTemplates.DefDocFmt));
  for (int i = 0; i < WritableFormatCount; ++i)
    S.WriteString(std::string("Template_") + WritableFormatNames[static_cast<size_t>(i)],
                  O.General.DefDocTemplates.Templates[static_cast<size_t>(i)]);

  if (h.RecentList)
    for (int i = 0; i < 6; ++i)
      if (TFileList* list = h.RecentList(i)) {
        S.OpenSection(RecentListSections[static_cast<size_t>(i)]);
        list->Save(S);
      }

  {
    S.OpenSection("Internal\\FindReplace");
    TFindReplaceState f = FindReplace;
    if (h.GetFindReplace) h.GetFindReplace(f);
    S.WriteInteger("x", f.x);
    S.WriteInteger("y", f.y);
    S.WriteInteger("Size", f.Size);
    S.WriteInteger("FindTextFlags", f.FindTextFlags);
    auto writeHistory = [&S](const char* countName, const char* prefix, const std::vector<std::u16string>& list) {
      // Entries beyond the thirtieth are not written, since the reader accepts a count of 30 at
      // most.
      size_t n = std::min<size_t>(list.size(), 30);
      S.WriteInteger(countName, static_cast<std::int32_t>(n));
      for (size_t i = 0; i < n; ++i)
        S.WriteString(std::string(prefix) + static_cast<char>('A' + i), WideToHexText(list[i]));
    };
    writeHistory("StringsToFindW", "Find_", f.Find);
    writeHistory("StringsToReplaceW", "Replace_", f.Replace);
  }

  S.OpenSection("NewDocParams");
  writeFields(S, O, newDocFields);

  S.OpenSection("Preview");
  S.WriteInteger("ZoomFactor", PreviewZoom.ZoomFactor);
  S.WriteInteger("ZoomKind", PreviewZoom.ZoomKind);
  S.WriteBool("Ruler", PreviewBars.Ruler);
  S.WriteBool("VerRuler", PreviewBars.VerRuler);
  S.WriteInteger("ScrollBars", PreviewBars.ScrollBars);
  S.WriteBool("StatusBar", PreviewBars.StatusBar);
  S.WriteInteger("MouseMode", PreviewBars.MouseMode);

  S.OpenSection("General");
  S.WriteInteger("Flags", O.General.Flags);
  S.WriteInteger("NewDoc_Index", O.NewDoc.NewDoc_Index);
  writeFields(S, O, generalFields);
  S.WriteInteger("Measurements", O.General.Measurements);
  {
    const auto& sizes = O.General.FontSizes;
    // The default sizes are stored as an empty text, so a user who never changed them follows the
    // program's table if it changes later.
    bool isDefault = std::equal(sizes.begin(), sizes.end(), DefaultFontSizes.begin(), DefaultFontSizes.end());
    std::vector<std::uint32_t> u(sizes.begin(), sizes.end());
    S.WriteString("FontSizes", isDefault ? std::string() : intsToHex(u.data(), u.size()));
  }

  S.OpenSection("View");
  // Bit 0x10 is refreshed from the state of command 6400 before the flags are written with
  // viewFields1.
  if (h.CommandChecked) O.View.Flags = static_cast<std::uint16_t>((O.View.Flags & ~0x10) | (h.CommandChecked(6400) ? 0x10 : 0));
  writeFields(S, O, viewFields1);
  S.WriteInteger("Toolbars", O.View.Toolbars);
  writeFields(S, O, viewFields2);
  S.WriteInteger("DocBarAlign", O.View.DocBarAlign);
  S.WriteInteger("DocBarWidth", O.View.DocBarWidth);
  writeFields(S, O, viewFields3);
  // The index is limited to 9 because it is used to address the ten-entry table.
  S.WriteInteger("ControlBoardTab", ControlBoardPageNumbers[std::min<size_t>(O.View.ControlBoardTab, 9)]);
  {
    // Moves the bits from page indexes back to fixed page numbers, the reverse of LoadView: page 2
    // sets bit 7.
    std::int32_t disabled = 0;
    for (int i = 0; i < 10; ++i)
      if (O.View.DisabledControlBoardPages & (1u << i)) disabled |= 1 << ControlBoardPageNumbers[static_cast<size_t>(i)];
    S.WriteInteger("DisabledControlBoardTabs", disabled);
  }
  writeFields(S, O, viewFields4);
  S.WriteInteger("DefZoom", O.View.DefZoom);
  S.WriteInteger("Spotlight", O.View.Spotlight);
  S.WriteInteger("SpotlightH", O.View.SpotlightH);
  S.WriteBool("Ruler", O.View.Ruler);
  S.WriteBool("VerRuler", O.View.VerRuler);
  S.WriteInteger("ScrollBars", O.View.ScrollBars);
  S.WriteBool("StatusBar", O.View.StatusBar);

  S.OpenSection("Edit");
  writeFields(S, O, editFields);

  S.OpenSection("LoadSave");
  writeFields(S, O, loadSaveFields1);
  {
    std::string def = defaultBackupFolder();
    // The default folder is written as an empty text, so it is worked out anew at loading and
    // moves with the program.
    S.WriteString("BackupFolder", BackupFolder == def ? std::string() : EncodeFolderPath(BackupFolder));
  }
  writeFields(S, O, loadSaveFields2);
  {
    // With flag 0x40 off both texts are written empty, which also clears a list stored by an
    // earlier run. With it on, the hook can replace the loaded lists by the documents open now.
    std::string reload, activate;
    if (O.LoadSave.Flags & 0x40) {
      reload = O.LoadSave.DocsToReload;
      activate = O.LoadSave.ReloadDoc_ToActivate;
      if (h.GetDocsToReload) h.GetDocsToReload(reload, activate);
    }
    S.WriteString("DocsToReload", reload);
    S.WriteString("ReloadDoc_ToActivate", activate);
  }
  writeFields(S, O, loadSaveFields3);
  S.WriteString("DocFolder",
                O.LoadSave.DocFolder == defaultDocFolder() ? std::string() : EncodeFolderPath(O.LoadSave.DocFolder));
  writeFields(S, O, loadSaveFields4);
  S.WriteString("kindlegen_cmdline", O.LoadSave.kindlegen_cmdline);
  writeFields(S, O, loadSaveFields5);

  S.OpenSection("Print");
  writeFields(S, O, printFields);
  S.WriteInteger("BookletSize", O.Print.BookletSize);

  S.OpenSection("PageNum");
  writeFields(S, O, pageNumFields);

  S.WriteLongString("FontHistory", h.GetFontHistory && h.GetFontHistory(FontHistory) ? FontHistory : FontHistory);
  S.WriteLongString("FavSymbols", h.GetFavSymbols && h.GetFavSymbols(FavSymbols) ? FavSymbols : FavSymbols);
  if (h.SaveLanguageManager) h.SaveLanguageManager(S);
  if (TLangManager* langs = GetLangManager()) {
    S.OpenSection("LangHistory");
    langs->SaveHistory([&S](const std::string& Name, std::int32_t Value) { S.WriteInteger(Name, Value); });
  }
  if (h.SaveHotKeys) h.SaveHotKeys(S);

  {
    TColorOptions& C = O.Colors;
    S.OpenSection("ColorScheme");
    S.WriteString("Colors2", ColorSchemeToText(C.Scheme));
    S.WriteBool("SmrtClrs", C.SmrtClrs);
    // Stays empty when the colours after the marker equal the default palette. Entry 0 is the
    // marker in all cases and is not stored; the loader puts it back.
    std::string pal;
    if (C.Palette.size() <= 1) {
      pal = "?";
    } else if (!std::equal(C.Palette.begin() + 1, C.Palette.end(), DefaultColorPalette.begin(),
                           DefaultColorPalette.end())) {
      pal = intsToHex(C.Palette.data() + 1, C.Palette.size() - 1);
    }
    S.WriteString("ColPal", pal);
    S.WriteInteger("MoreCols", C.MoreCols);
    S.WriteString("ColDlg_CustCols", intsToHex(C.ColDlg_CustCols.data(), C.ColDlg_CustCols.size()));
    S.OpenSection("ColorScheme\\UsrSchemes2");
    S.WriteInteger("Count", static_cast<std::int32_t>(C.UserSchemes.size()));
    for (size_t i = 0; i < C.UserSchemes.size(); ++i) {
      S.WriteString("Name" + std::to_string(i), C.UserSchemes[i]->Name);
      S.WriteString("Data" + std::to_string(i), ColorSchemeToText(*C.UserSchemes[i]));
    }
  }

  S.OpenSection("Spellcheck");
  S.WriteInteger("Flags2", O.Spellcheck.Flags2);

  S.OpenSection("Autocorrect");
  S.WriteInteger("Flags", O.Autocorrect.Flags);
  {
    std::string exts;
    for (std::int32_t i = 0; i < O.Autocorrect.FileExts.GetCount(); ++i) {
      if (i) exts += "||";
      exts += O.Autocorrect.FileExts.Get(i);
    }
    S.WriteString("FileExts", exts);
  }
  if (h.SaveAutocorrectManager) h.SaveAutocorrectManager(S);

  S.OpenSection("SaveAsWeb");
  writeFields(S, O, saveAsWebFields);
  S.OpenSection("ClipLib");
  writeFields(S, O, clipLibFields);

  {
    TDateTimeFormatInfo& D = O.DateTime;
    S.OpenSection("DateTime");
    S.WriteInteger("LastUsedDateTimeCaseFormat", D.CaseFormat);
    S.WriteBool("UpdDtTm", D.UpdDtTm);
    // The entries to store are gathered first, because the count must match the numbered sections
    // and these must run without gaps from 0.
    std::vector<TLangDateTimeFormatInfo*> stored;
    for (std::int32_t i = 0; i < D.Langs.Count; ++i) {
      auto* info = D.Langs.Get<TLangDateTimeFormatInfo>(i);
      if (info && info->Stored) stored.push_back(info);
    }
    S.WriteInteger("Count", static_cast<std::int32_t>(stored.size()));
    for (size_t i = 0; i < stored.size(); ++i) {
      S.OpenSection("DateTime\\" + std::to_string(i));
      S.WriteInteger("Lang", stored[i]->LangId);
      S.WriteInteger("DefDateFmt", stored[i]->DefDateFmt);
      S.WriteInteger("DefTimeFmt", stored[i]->DefTimeFmt);
      S.WriteInteger("LastDateFmt", stored[i]->LastDateFmt);
      std::string lines;
      for (std::int32_t k = 0; k < stored[i]->Formats.GetCount(); ++k) {
        if (k) lines += "||";
        lines += stored[i]->Formats.Get(k);
      }
      S.WriteString("Overrides", lines);
    }
  }

  {
    std::string rtf;
    // Bit 2 of Flags is set by SaveToIni. Together with the shutdown switch it tells the hook to
    // create the list gallery text if need be.
    bool create = (Flags & 2) || IsSwitchPresent(swShutDown);
    bool have = h.GetListGallery && h.GetListGallery(rtf, create);
    if (have) {
      // Kept on one line: a backslash before a line break is a paragraph mark.
      std::string flat;
      // Backslash CR, with or without a following LF, becomes "\par ". Other characters are copied
      // unchanged, a backslash before a lone LF included.
      for (size_t i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\' && i + 1 < rtf.size() && rtf[i + 1] == '\r') {
          flat += "\\par ";
          ++i;
          if (i + 1 < rtf.size() && rtf[i + 1] == '\n') ++i;
        } else {
          flat += rtf[i];
        }
      }
      rtf = std::move(flat);
    } else if (Storage && Storage.get() != &S) {
      // With no live gallery and a target other than the store the settings came from, the text is
      // copied across, as it would otherwise be missing from the new store.
      rtf = Storage->ReadLongString("ListGallery", "");
    }
    // An empty text is not written, so a gallery already in the target is left as it is.
    if (!rtf.empty()) S.WriteLongString("ListGallery", rtf);
  }

  if (h.SaveOverusedWordsPosition) h.SaveOverusedWordsPosition(O.OverusedWords.x, O.OverusedWords.y);
  S.OpenSection("OverusedWords");
  writeFields(S, O, overusedFields);
  // A window that was never placed has NoValue here and nothing is written for it.
  if (O.OverusedWords.x != NoValue && O.OverusedWords.y != NoValue) {
    S.WriteInteger("x", O.OverusedWords.x);
    S.WriteInteger("y", O.OverusedWords.y);
  }
  {
    std::vector<std::uint8_t> block = O.OverusedWords.LangCustomData;
    // Once the data has been unpacked the loaded bytes are out of date, so the block is packed
    // again from the live data, or from LangData when there is no hook.
    if (O.OverusedWords.Unpacked) {
      const std::vector<std::uint8_t> raw = h.PackLangCustomData ? h.PackLangCustomData() : O.OverusedWords.LangData;
      // No record: the value is written empty.
      block = raw.empty() ? std::vector<std::uint8_t>() : CompressBlock(raw);
    }
    std::string saved = S.Prefix;
    S.Prefix += "OverusedWords\\";
    S.WriteBinary("LangCustomData", block.data(), static_cast<std::int32_t>(block.size()));
    S.Prefix = saved;
  }
  WriteBinaries(S);
  if (h.SaveHyphenation) h.SaveHyphenation(S);
  if (h.SaveSounds) h.SaveSounds(S);
  if (h.SaveFormatPalette) h.SaveFormatPalette(S, (Flags & 2) || IsSwitchPresent(swShutDown));
}

void TOptionsHolder::SaveToRegistry(TOptions& O) {
  TRegistryEx reg;
  WriteSettings(O, reg);
  reg.Flush();
}

bool TOptionsHolder::SaveToIni(TOptions& O, const std::string& FileName) {
  // Bit 2 is on for the whole write and asks the list gallery and format palette hooks for
  // complete output. The guard removes it again even if writing throws.
  Flags |= 2;
  struct TClear {
    std::uint8_t& f;
    ~TClear() { f &= static_cast<std::uint8_t>(~2); }
  } clearFlag{Flags};
  TIniFile ini(FileName, 1);
  WriteSettings(O, ini);
  return ini.Flush();
}

void TOptionsHolder::SaveSettings() {
  // The switch against saving is tested first and beats the two that name a target. Without any of
  // them the kind of installation decides between the ini file and the registry.
  if (IsSwitchPresent(swDontSave)) return;
  if (IsSwitchPresent(swSaveIni)) {
    SaveToIni(Options, SettingsFileName());
  } else if (IsSwitchPresent(swSaveReg)) {
    SaveToRegistry(Options);
  } else if (IsPortableInstallation()) {
    SaveToIni(Options, SettingsFileName());
  } else {
    SaveToRegistry(Options);
  }
}

void TOptionsHolder::ApplyWindowBars(const TBarsChoice& Bars) {
  Options.View.Ruler = Bars.Ruler;
  Options.View.VerRuler = Bars.VerRuler;
  Options.View.ScrollBars = Bars.ScrollBars;
  Options.View.StatusBar = Bars.StatusBar;
  TOptionsHooks& h = OptionsHooks();
  // The mouse mode commands are numbered from 700, so mode 3 is command 703. The command runs only
  // if the mode differs, which avoids a needless switch.
  if (h.MainWindowMouseMode && h.ExecuteCommand && h.MainWindowMouseMode() != Bars.MouseMode)
    h.ExecuteCommand(700 + Bars.MouseMode);
}

// Brings the running program in line with changed options. The colour scheme is applied before the
// relayout and the repaints, so that they already use the new colours.
void TOptionsHolder::ApplyOptions() {
  TOptionsHooks& h = OptionsHooks();
  std::int32_t keep = Options.General.DocsToKeep;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
  if (h.RelayoutAll) h.RelayoutAll();
  if (h.RecentList)
    for (int i = 0; i < 6; ++i)
      if (TFileList* list = h.RecentList(i)) list->Truncate(keep);
  // With flag 0x800 off the clipboard history is cut to 0 entries; with it on, it has the same
  // limit as the recent lists.
  if (h.TruncateClipboardHistory) h.TruncateClipboardHistory((Options.Edit.Flags & 0x800) ? keep : 0);
  if (h.UpdateUI) h.UpdateUI();
  if (h.UpdateDocumentCaptions) h.UpdateDocumentCaptions();
  if (h.RepaintControlBoardPage) h.RepaintControlBoardPage();
  if (h.ClearToolbarCache) h.ClearToolbarCache();
  if (h.TruncateFindHistories) h.TruncateFindHistories(keep);
  if (h.RefreshCommandBar) h.RefreshCommandBar();
  if (h.ReloadLexicons) h.ReloadLexicons();
}

// ---- helpers ---------------------------------------------------------------------------------------

void GetBackupFolder(std::string& Folder) {
  Folder = OptionsHolder().BackupFolder;
  // Before LoadSettings has run the holder's folder may still be empty, and the default then
  // stands in. Unlike loading, this does not create the folder.
  if (Folder.empty()) Folder = defaultBackupFolder();
  AddTrailingBackslash(Folder);
}

std::string GetInitialDocFolder() {
  // Flag 0x80 selects the fixed document folder, which is created if needed; without it the
  // process's current folder is used.
  if (Options.LoadSave.Flags & 0x80) {
    std::string f = Options.LoadSave.DocFolder.empty() ? defaultDocFolder() : Options.LoadSave.DocFolder;
    ForceFolders(f);
    return f;
  }
  std::string f = GetCurrentFolder();
  AddTrailingBackslash(f);
  return f;
}

std::string GetDefaultTableFileName() { return folder4() + "Default Table.rtf"; }

// Toolbar style 1 always gives alignment 0, while the user's stored alignment stays untouched for
// the other style.
std::uint8_t GetToolbarAlign() { return Options.View.ToolbarStyle == 1 ? 0 : Options.View.ToolbarAlign; }

// Changes both the default in the table and the present value. It has to be called before
// LoadSettings to have an effect on a store without the value; a stored value still replaces it on
// loading.
void SetDefaultStatusPanels(std::uint32_t Panels) {
  for (TField& f : viewFields3)
    if (std::string_view(f.Name) == "SBarPanels3") f.Def = static_cast<std::int32_t>(Panels);
  Options.View.SBarPanels3 = Panels;
}

// Gives for example "_1920x1080". Loading and saving both use it, so a change to its form makes
// stored window positions unreachable.
std::string GetScreenSizeSuffix() {
  std::int32_t w, h, ppi;
  screenSize(w, h, ppi);
  return "_" + std::to_string(w) + "x" + std::to_string(h);
}

std::string CurrentAccountTag() {
  std::string user;
  GetWindowsUserName(user);
  char host[256] = {};
  // The buffer is zeroed and one byte is held back, so the name is terminated even if it is cut.
  // On failure the host part is empty and the tag ends with "@".
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  return user + "@" + host;
}

std::string GetKindlegenCmdLine() {
  const std::string& cmd = Options.LoadSave.kindlegen_cmdline;
  // Settings can come from a portable folder: a command line is only used
  // when this program's own options dialog set it on this account.
  if (cmd.empty() || Options.Internal.CmdLineOwner.empty() || Options.Internal.CmdLineOwner != CurrentAccountTag())
    return "\"%1\"";
  return cmd;
}

// The account tag is renewed together with the command, as GetKindlegenCmdLine compares the two.
// Code that sets the command directly would leave the tag out of step. An empty command clears the
// tag too.
void SetKindlegenCmdLine(const std::string& CmdLine) {
  Options.LoadSave.kindlegen_cmdline = CmdLine;
  Options.Internal.CmdLineOwner = CmdLine.empty() ? std::string() : CurrentAccountTag();
}
