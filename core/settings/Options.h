#pragma once
// The options record: the user's settings for the whole program, one global
// `Options`, filled from the settings store by the options holder
// (core/settings/OptionsHolder.h) and written back on exit.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/StringList.h"
#include "core/text/Colors.h"
#include "core/utils/DateTimeFormats.h"

constexpr std::int32_t MaxInt = 2147483647;
// A number that was never set (window positions, colours).
constexpr std::int32_t NoValue = static_cast<std::int32_t>(0x80000000u);
// The program's version code, written as "LastRunVer".
constexpr std::int32_t ProgramVersionCode = 30214000;

// The note symbols: asterisk, dagger, double dagger, section sign.
inline constexpr const char* DefaultNoteSymbols = "*\x86\x87\xA7";

struct TInsertSymbolFormState {
  std::string InsSymbol_Font = "Symbol";
  std::int32_t InsSymbol_Symbol = 32;
};

// The last table-of-contents choices ("Internal\TOC").
struct TGenerateTOCDlgOptions {
  std::uint8_t PageNum = 1;
  std::uint8_t RightAlign = 1;
  std::int8_t TabLeader = 1;
  std::int32_t Levels = 3;
  std::uint8_t ShowTitle = 1;
  std::u16string TitleW = u"Table Of Contents";
  std::string Template;
};

struct TEnvelopeOptions {
  std::string AddressBooksFolder;  // program folder 4 + "Address Books"
  std::string LastAddrBook, LastAddr, CSVNames, CSVTemplate;
  std::uint8_t OmitRetAddr = 0;
  std::string RetAddr;
  std::int32_t Width = 9360, Height = 5220;
  std::int32_t DA_Left = 4000, DA_Top = 5000, RA_Left = 1000, RA_Top = 1000;
  std::uint8_t FeedMethod = 5;
  std::uint8_t FeedFace = 0;
  std::string AddrFont;
};

// Bits of Internal.Flags that revealed formatting reads: reveal the run's own
// character format even at the caret (else the current typing format), and
// reveal only the formatting that differs from the paragraph's style (the
// Reveal formatting page's "Report only direct formatting").
constexpr std::int32_t InternalRevealRunFormat = 0x400000, InternalRevealStyleRelative = 0x40;

struct TInternalOptions {
  std::int32_t RunCount = 0;
  std::int32_t LastRunVer = 0;
  std::int32_t Flags = 0x139F0;
  std::uint8_t SectMan_PropCategories = 255;
  std::uint8_t RevealCategories = 255;
  std::int32_t OpenDocDlgFilter = 8;
  std::int32_t OpenPictDlgFilter = 11;
  std::int32_t SavePictDlgFilter = 1;
  std::string InitDir;
  std::int32_t SavePict_Index = 1;
  std::int32_t SavePict_Digits = 3;
  std::string SavePict_Template = "Picture%s.%s";
  TInsertSymbolFormState InsertSymbol;
  std::int32_t LastFntScaleFactor = 200;
  std::int32_t PasteSpec_Fmt = 0;
  std::string LastUsedDocTemplate;
  std::string ImportStyles_LastUsedFile;
  std::int32_t HiliteCol = 0xFFFF;
  std::int32_t FontCol = 0xFF;
  std::int32_t LastChkForUpd = 0;
  std::u16string INDEX_Instr = u"INDEX";
  TGenerateTOCDlgOptions TOC;
  std::uint8_t OpenDlgPreview = 1;
  std::uint8_t TemplateDlgPreview = 2;
  std::int32_t OpenDlgSize = 0x004B004B;
  std::string FavoritesFolder;  // program folder 4 + "Favorites"
  std::string LastFavSubfolder;
  std::int32_t SaveSelAs_DefDocFmt = 0;
  std::int32_t DefBulList = 0, DefNumList = 0, DefOutlList = 0;
  std::string LastBulPic;
  std::uint8_t NoteKind = 1;  // 1 or 2
  std::string Ftn_CustomMarkFont = "Wingdings";
  std::int32_t Ftn_CustMarkSymb = 61569;
  std::int32_t Ftn_CustomMarkLang = 0;
  // The symbols, in code page 1252, that notes numbered with symbols and the
  // number edits showing note symbols repeat (built in, not stored).
  std::string NoteSymbols = DefaultNoteSymbols;
  // One byte per optional message (the message box reads and sets them).
  std::vector<std::uint8_t> OptMsgs;
  TEnvelopeOptions Envelopes;
  std::int32_t SideBySide_Zoom = 100;
  std::uint8_t SideBySide_ZoomKind = 2;
  std::uint8_t NavObjType = 4;
  std::int32_t InsTableCols = 5, InsTableRows = 5, SplitCellsCols = 2, SplitCellsRows = 1;
  std::int32_t TableToText_CellSep = 2;
  std::int32_t WritingTarget = 500;
  std::uint8_t WritingTargetType = 2;
  std::string HRProps = "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}";
  std::int32_t OpenDlg_ViewMode = 0x702B;
  // Who set "kindlegen_cmdline" in the options dialog ("user@machine");
  // the command line is only used on that account.
  std::string CmdLineOwner;
};

struct TNewDocParams {
  std::uint8_t Maximize = 1;
  std::int32_t NewDoc_Index = 1;
  std::uint8_t ViewMode = 0;
};

// The writable document formats and their template values.
constexpr int WritableFormatCount = 5;
extern const std::array<const char*, WritableFormatCount> WritableFormatNames;  // RTF DOC DOCX COD TXT

struct TDefDocTemplates {
  std::int32_t DefDocFmt = 0;
  std::array<std::string, WritableFormatCount> Templates{"Normal.rtf", "Normal.rtf", "Normal.rtf", "Normal.rtf",
                                                         "Plain.rtf"};
};

struct TGeneralOptions {
  std::uint8_t Flags = 0x25;
  std::int32_t DocsToKeep = 10;
  std::uint8_t Measurements = 1;
  TDefDocTemplates DefDocTemplates;
  std::vector<std::int32_t> FontSizes;  // half-points, ascending
  std::string UsrName;
};

struct TViewOptions {
  std::uint16_t Flags = 0x326;
  std::uint8_t SpecSymbTypesEx = 255;
  std::uint8_t FldShading = 2;
  std::uint8_t Ruler = 0, VerRuler = 0, ScrollBars = 3;
  std::uint8_t Toolbars = 1, ToolbarStyle = 0, ToolbarAlign = 0;
  std::uint8_t DocBar = 1;
  std::uint8_t DocBarAlign = 2;
  std::int32_t DocBarWidth = 170, DocBarRows = 1;
  std::uint8_t StatusBar = 1;
  std::uint32_t SBarPanels3 = 0x7C075;
  std::uint8_t ControlBoard = 1;
  std::uint8_t ControlBoardAlign = 3;
  std::int32_t ControlBoardWidthEx = 0;
  std::uint8_t ControlBoardTab = 0;                // page index 0-9
  std::uint16_t DisabledControlBoardPages = 0;     // by page index
  std::int32_t DocMap_Lvls = 8;
  std::uint8_t DocMap_FntSize = 2, LstMan_ShowLists = 3, FS_GUI = 128;
  std::int32_t DefZoom = 0;
  std::uint16_t Spotlight = 201;
  std::int32_t SpotlightH = 72;
};

struct TEditOptions {
  std::int32_t Flags = 0x95BF;
  // The hyperlink character format's underline and colour (the document
  // model applies them to a copy of its default character format).
  std::int32_t HLinkULine = 1;
  std::int32_t HLinkColor = 0xFF0000;
  std::int32_t PowerType_SuggAddedLength = 2;
};

struct TLoadSaveOptions {
  std::uint16_t Flags = 0x1AB3;
  std::int32_t Backup_MaxFiles = 5, Backup_MinDiff = 2, Backup_MaxAmount = 100, AutoSave = 3;
  std::string DocFolder;
  std::uint8_t ReuseEncPass = 0;
  std::uint8_t EbookMargUnit = 2;
  std::string EbookMargL = "0.5", EbookMargR = "0.5", EbookMargT = "0.5", EbookMargB = "0.5";
  std::uint8_t EbookFntSave = 1;
  std::string EbookFntEmbedEx;
  std::uint8_t EbookForceManualLists = 0;
  std::uint8_t Ebook300KB = 1;
  std::string kindlegen_cmdline;
  std::string Ebook_LastSavedDoc, BatConv_DestFmt;
  // The documents to reopen (read when Flags bit 0x40 is set).
  std::string DocsToReload, ReloadDoc_ToActivate;
};

struct TPrintOptions {
  std::uint8_t Flags = 5;
  std::string PrnDuplexInfoEx;
  std::int32_t BookletSize = MaxInt;
};

struct TSpellcheckOptions {
  std::uint16_t Flags2 = 0x1F0;
};

struct TPageNumOptions {
  std::uint8_t PageNumPos = 1, PageNumAlign = 2, FirstPage = 1;
};

struct TColorOptions {
  TColorScheme Scheme;
  std::vector<std::unique_ptr<TColorScheme>> UserSchemes;
  std::uint8_t SmrtClrs = 1;
  // The first entry is the automatic colour marker 0xFF000000.
  std::vector<std::uint32_t> Palette;
  std::int32_t MoreCols = 0;
  std::array<std::uint32_t, 16> ColDlg_CustCols{};
};
constexpr std::uint32_t AutoColorMarker = 0xFF000000u;
extern const std::array<std::uint32_t, 72> DefaultColorPalette;

struct TAutocorrectOptions {
  std::uint16_t Flags = 0x1BFF;
  TStringList FileExts;
  TStringList DomainEndings;
};

struct TSaveAsWebOptions {
  std::string KWrds, Author;
  std::uint8_t SepFldr = 1;
  std::int32_t BkClr = NoValue;
  std::string BkImg;
};

struct TClipLibraryOptions {
  std::uint8_t Flags = 3;
  std::string Folder;  // program folder 4 + "Clip Library"
  std::string RecentClip, AddTextClip_RecentFolder, AddGraphicClip_RecentFolder = "Images";
};

struct TOverusedWordsOptions {
  std::uint8_t Flags = 0x5B;
  std::int32_t x = NoValue, y = NoValue;
  std::int32_t MinDistance = 15, SentSize = 25;
  // "LangCustomData" as stored (zlib-compressed); written back unchanged
  // while Unpacked is false.
  std::vector<std::uint8_t> LangCustomData;
  bool Unpacked = false;
  // The per-language data once unpacked (raw, uncompressed bytes).
  std::vector<std::uint8_t> LangData;
};

struct TOptions {
  TOptions();
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;

  TInternalOptions Internal;
  TNewDocParams NewDoc;
  TGeneralOptions General;
  TViewOptions View;
  TEditOptions Edit;
  TLoadSaveOptions LoadSave;
  TPrintOptions Print;
  TSpellcheckOptions Spellcheck;
  TPageNumOptions PageNum;
  TColorOptions Colors;
  TAutocorrectOptions Autocorrect;
  TSaveAsWebOptions SaveAsWeb;
  TClipLibraryOptions ClipLib;
  TDateTimeFormatInfo DateTime;
  TOverusedWordsOptions OverusedWords;

  // Every field back to its built-in default.
  void Reset();
};

extern TOptions Options;

extern const std::array<std::int32_t, 16> DefaultFontSizes;
// The AutoCorrect defaults (lines separated by CR).
extern const char* const DefaultAutocorrectFileExts;
extern const char* const DefaultDomainEndings;
// The fixed numbers of the ten Control Board pages by page index.
extern const std::array<std::uint8_t, 10> ControlBoardPageNumbers;
