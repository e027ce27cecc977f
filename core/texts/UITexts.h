#pragma once
// The interface texts that several windows share or that an enumeration
// indexes. Each table is read by index with the value of its enumeration; an
// empty entry is an enumeration value without a text. The texts are 8-bit in
// code page 1252.
//
// Markup inside the texts: "&" marks a caption's access key ("&&" is a literal
// ampersand); "^b" and "^d" start and end bold in rich hints and "^p" is a
// paragraph break; "^" encloses the numbers of a page-format name; \x01,
// \x02, \x03 and \x0f in the reveal texts are link and layout codes of the
// rich viewer; "%d" and "%s" are placeholders for FormatMessage; \r is a line
// break.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Texts of the message dialog. Callers may replace an entry for the length of
// one message and put it back afterwards.

// Captions by message kind (0 warning, 1 error, 2 information, 3 confirmation).
extern std::array<std::string, 4> MsgDlgCaptions;
// Button captions by button kind (Yes, No, OK, Cancel, Abort, Retry, Ignore,
// All, No to All, Yes to All, Help).
extern std::array<std::string, 11> MsgDlgButtonCaptions;

// ---------------------------------------------------------------------------
// Shared interface texts.

// Web addresses of the help menu: the web site, its news page, three
// social-media pages and the QuillTips help page.
extern const std::array<std::string_view, 6> HelpMenuLinks;

// Program title.
extern const std::string_view ProgramTitle;
// Default template files (normal, plain).
extern const std::array<std::string_view, 2> DefaultTemplateFiles;
// Hint of the white-space gap between pages (hide, show).
extern const std::array<std::string_view, 2> WhiteSpaceGapHints;
// Check box of optional messages (for questions, for other messages).
extern const std::array<std::string_view, 2> OptionalMessageCheckBoxCaptions;
// Lists of 2 to 6 highlighted items joined with "or" (^b and ^d mark bold).
extern const std::array<std::string_view, 5> BoldOrListFormats;
// Zoom names.
extern const std::array<std::string_view, 4> ZoomNames;
// Break names.
extern const std::array<std::string_view, 6> BreakNames;
// Show/hide caption pair.
extern const std::array<std::string_view, 2> ShowHideCaptions;
// Spacing-before command captions (add, remove).
extern const std::array<std::string_view, 2> SpacingBeforeCaptions;
// Spacing-after command captions (add, remove).
extern const std::array<std::string_view, 2> SpacingAfterCaptions;
// Spacing before-and-after command captions (add, remove).
extern const std::array<std::string_view, 2> SpacingBeforeAfterCaptions;
// Picture kinds.
extern const std::array<std::string_view, 3> PictureKindNames;
// Footnote go-to captions (note, reference).
extern const std::array<std::string_view, 2> FootnoteGoToCaptions;
// Endnote go-to captions (note, reference).
extern const std::array<std::string_view, 2> EndnoteGoToCaptions;
// Select footnote reference captions (one, several).
extern const std::array<std::string_view, 2> SelectFootnoteRefCaptions;
// Select endnote reference captions (one, several).
extern const std::array<std::string_view, 2> SelectEndnoteRefCaptions;
// Select footnote captions (one, several).
extern const std::array<std::string_view, 2> SelectFootnoteCaptions;
// Select endnote captions (one, several).
extern const std::array<std::string_view, 2> SelectEndnoteCaptions;
// Convert to footnote captions (one, several).
extern const std::array<std::string_view, 2> ConvertToFootnoteCaptions;
// Convert to endnote captions (one, several).
extern const std::array<std::string_view, 2> ConvertToEndnoteCaptions;
// Delete footnote captions (one, several).
extern const std::array<std::string_view, 2> DeleteFootnoteCaptions;
// Delete endnote captions (one, several).
extern const std::array<std::string_view, 2> DeleteEndnoteCaptions;
// Bulleted list captions (outline, simple).
extern const std::array<std::string_view, 2> BulletedListCaptions;
// Numbered list captions (outline, simple).
extern const std::array<std::string_view, 2> NumberedListCaptions;
// Drag-and-drop status texts (move, copy, insert).
extern const std::array<std::string_view, 3> DragDropStatusTexts;
// Insert/overwrite status texts.
extern const std::array<std::string_view, 2> InsOvrStatusTexts;
// Status hints: characters without spaces (document, selected documents, selection).
extern const std::array<std::string_view, 3> CharsNoSpacesHints;
// Status hints: characters with spaces (document, selected documents, selection).
extern const std::array<std::string_view, 3> CharsWithSpacesHints;
// Status hints: words (document, selected documents, selection).
extern const std::array<std::string_view, 3> WordCountHints;
// Status hints: file size (document, selected documents).
extern const std::array<std::string_view, 2> FileSizeHints;
// Status-bar panel names.
extern const std::array<std::string_view, 19> StatusPanelNames;
// Document state texts.
extern const std::array<std::string_view, 3> DocStateTexts;
// Print range parity.
extern const std::array<std::string_view, 3> PrintRangeParityNames;
// Pages-per-sheet labels (one-sided, two-sided).
extern const std::array<std::string_view, 2> PagesPerSheetLabels;
// Pages-per-sheet choices.
extern const std::array<std::string_view, 6> PagesPerSheetChoices;
// Colour component letters.
extern const std::array<std::string_view, 3> ColorComponentLetters;
// More/less button captions.
extern const std::array<std::string_view, 2> MoreLessCaptions;
// Find font format: nothing specified (find, replace).
extern const std::array<std::string_view, 2> FindFontNoneTexts;
// Find font format: description (find, replace).
extern const std::array<std::string_view, 2> FindFontTexts;
// Find language: nothing specified (find, replace).
extern const std::array<std::string_view, 2> FindLangNoneTexts;
// Find language: description (find, replace).
extern const std::array<std::string_view, 2> FindLangTexts;
// Find paragraph format: nothing specified (find, replace).
extern const std::array<std::string_view, 2> FindParFormatNoneTexts;
// Find paragraph format: description (find, replace).
extern const std::array<std::string_view, 2> FindParFormatTexts;
// Find style: nothing specified (find, replace).
extern const std::array<std::string_view, 2> FindStyleNoneTexts;
// Find style: description (find, replace).
extern const std::array<std::string_view, 2> FindStyleTexts;
// Format-palette item descriptions.
extern const std::array<std::string_view, 4> FormatPaletteItemTexts;
// Browse-previous hints (by navigation object).
extern const std::array<std::string_view, 13> BrowsePrevHints;
// Browse-next hints (by navigation object).
extern const std::array<std::string_view, 13> BrowseNextHints;
// Installation kinds (portable, on the PC).
extern const std::array<std::string_view, 2> InstallKindNames;
// Installation command captions (portable, on the PC).
extern const std::array<std::string_view, 2> InstallCommandCaptions;
// Installation dialog titles (portable, on the PC).
extern const std::array<std::string_view, 2> InstallDialogTitles;
// Installation introductions (portable, on the PC).
extern const std::array<std::string_view, 2> InstallIntroTexts;
// Installation folder prompts (portable, on the PC).
extern const std::array<std::string_view, 2> InstallFolderPrompts;
// Installation transfer notes (to the removable drive, to the PC).
extern const std::array<std::string_view, 2> InstallTransferNotes;
// Document format names (by format number).
extern const std::array<std::string_view, 7> DocFormatNames;
// Document format filters (by format number).
extern const std::array<std::string_view, 7> DocFormatFilters;
// Interface colour element names.
extern const std::array<std::string_view, 14> UIColorElementNames;
// System date format names (short, long).
extern const std::array<std::string_view, 2> SystemDateFormatNames;
// Paste-special format names.
extern const std::array<std::string_view, 6> PasteSpecialFormatNames;
// Measurement unit names (by unit number).
extern const std::array<std::string_view, 5> UnitNames;
// File type names registered with the system.
extern const std::array<std::string_view, 5> RegisteredFileTypeNames;
// Header and footer kinds.
extern const std::array<std::string_view, 6> HeaderFooterKindNames;
// Address selection titles.
extern const std::array<std::string_view, 3> AddressSelectionTitles;
// Address book window titles.
extern const std::array<std::string_view, 3> AddressBookTitles;
// Address dialog titles (new, modify).
extern const std::array<std::string_view, 2> AddressDialogTitles;
// Undo and redo captions.
extern const std::array<std::string_view, 2> UndoRedoCaptions;
// Built-in style names (by style number).
extern const std::array<std::string_view, 92> BuiltInStyleNames;
// Underline style names (by underline kind).
extern const std::array<std::string_view, 18> UnderlineStyleNames;
// Tab stop descriptions (left, centred, right, decimal, bar).
extern const std::array<std::string_view, 5> TabStopDescriptions;
// Special-character menu of the find window.
extern const std::array<std::string_view, 23> FindSpecialCharCaptions;
// Special-symbol names of the insert-symbol window.
extern const std::array<std::string_view, 22> SpecialSymbolNames;
// Toolbar names and toolbar-button captions (CR marks a line break).
extern const std::array<std::string_view, 31> ToolbarNames;
// Format-palette group names.
extern const std::array<std::string_view, 4> FormatPaletteGroupNames;
// Format Brush hints (at a location, for a selection; ^p marks a paragraph break).
extern const std::array<std::string_view, 2> FormatBrushHints;
// Reasons why a command is disabled (shown in its hint).
extern const std::array<std::string_view, 105> DisabledReasons;
// Spellcheck status texts.
extern const std::array<std::string_view, 6> SpellcheckStatusTexts;
// AutoCorrect action descriptions (by action; four actions have none).
extern const std::array<std::string_view, 17> AutoCorrectActionTexts;
// Quote styles.
extern const std::array<std::string_view, 4> QuoteStyleNames;
// Apply-to choices.
extern const std::array<std::string_view, 5> ApplyToNames;
// Column presets.
extern const std::array<std::string_view, 8> ColumnPresetNames;
// Go-to targets and their prompts (pairs).
extern const std::array<std::string_view, 16> GoToTargets;
// Index entry dialog titles.
extern const std::array<std::string_view, 2> IndexEntryDialogTitles;
// Bullets caption.
extern const std::string_view BulletsCaption;
// Fragment list captions.
extern const std::array<std::string_view, 2> FragmentListCaptions;
// List kinds.
extern const std::array<std::string_view, 3> ListKindNames;
// Select-object caption.
extern const std::string_view SelectObjectCaption;
// Section page groups.
extern const std::array<std::string_view, 6> SectionPageGroupNames;
// Section break kinds.
extern const std::array<std::string_view, 4> SectionBreakKindNames;
// Page orientations.
extern const std::array<std::string_view, 2> OrientationNames;
// Header/footer hints: blank (by kind).
extern const std::array<std::string_view, 6> HFBlankHints;
// Header/footer hints: not own (by kind).
extern const std::array<std::string_view, 6> HFNotOwnHints;
// Header/footer hints: own (by kind).
extern const std::array<std::string_view, 6> HFOwnHints;
// Header/footer explanations: inherited (by kind).
extern const std::array<std::string_view, 6> HFInheritedTexts;
// Header/footer commands: create own (by kind).
extern const std::array<std::string_view, 6> HFCreateOwnCaptions;
// Header/footer words.
extern const std::array<std::string_view, 2> HFWords;
// Header/footer click hints.
extern const std::array<std::string_view, 4> HFClickHints;
// Footnote positions.
extern const std::array<std::string_view, 2> FootnotePositionNames;
// Note numbering restarts.
extern const std::array<std::string_view, 3> NoteRestartNames;
// Endnote positions.
extern const std::array<std::string_view, 2> EndnotePositionNames;
// Reveal scopes (cursor, selection).
extern const std::array<std::string_view, 2> RevealCaretScopes;
// Reveal scopes (header, footer).
extern const std::array<std::string_view, 2> RevealHFScopes;
// Reveal categories.
extern const std::array<std::string_view, 8> RevealCategoryNames;
// Reveal texts: formatted with (by scope).
extern const std::array<std::string_view, 5> RevealFormattedWithTexts;
// Reveal texts: includes (by scope).
extern const std::array<std::string_view, 4> RevealIncludesTexts;
// Reveal texts: font formatting matches styles (by scope).
extern const std::array<std::string_view, 5> RevealFontMatchTexts;
// Reveal texts: paragraph formatting matches styles (by scope).
extern const std::array<std::string_view, 5> RevealParMatchTexts;
// Reveal texts: language (by scope).
extern const std::array<std::string_view, 5> RevealLanguageTexts;
// Reveal texts: no objects (by scope).
extern const std::array<std::string_view, 5> RevealNoObjectsTexts;
// Reveal object kinds.
extern const std::array<std::string_view, 19> RevealObjectKindNames;
// Note selection prompts.
extern const std::array<std::string_view, 2> NoteSelectPrompts;
// Overused-words list headings.
extern const std::array<std::string_view, 4> OverusedListHeadings;
// Overused-words input labels.
extern const std::array<std::string_view, 4> OverusedInputLabels;
// Overused-words input instructions.
extern const std::array<std::string_view, 3> OverusedInputInstructions;
// Overused-words sort and report options.
extern const std::array<std::string_view, 6> OverusedOptionNames;
// Table delete commands.
extern const std::array<std::string_view, 4> TableDeleteCaptions;
// Table insert commands.
extern const std::array<std::string_view, 2> TableInsertCaptions;
// Border presets.
extern const std::array<std::string_view, 4> BorderPresetNames;
// Border copy and paste commands ("-" is a separator).
extern const std::array<std::string_view, 5> BorderCopyPasteCaptions;
// Border widths.
extern const std::array<std::string_view, 9> BorderWidthNames;
// Personalization topics.
extern const std::array<std::string_view, 10> PersonalizationTopics;

// ---------------------------------------------------------------------------
// Record tables.

// A page format: size in twips (-1 for the custom size), the system's paper
// code (0 where it has none) and the name with its numbers enclosed in "^".
struct TPageFormat {
  std::int32_t Width;
  std::int32_t Height;
  std::int16_t PaperCode;
  std::string_view Name;
};
// The page formats; the last entry stands for a custom size.
extern const std::array<TPageFormat, 36> PageFormats;

// A field that the field dialog offers. An empty Name shows the name of the
// field kind (FieldKindNames).
struct TInsertableField {
  std::uint8_t FieldKind;
  std::string_view Switch;
  std::uint8_t FormatKind;
  std::string_view Name;
  std::string_view Description;
};
// The insertable fields in the order the field dialog lists them.
extern const std::array<TInsertableField, 25> InsertableFields;

// Names of the field kinds, by field kind (most are empty).
extern const std::array<std::string_view, 92> FieldKindNames;

// A named colour, 0x00BBGGRR.
struct TNamedColor {
  std::uint32_t Color;
  std::string_view Name;
};
// The named colours, sorted by their colour value.
extern const std::array<TNamedColor, 139> NamedColors;

// A block of the Unicode standard: the first code point in the low 16 bits
// of Range, the last in the high 16 bits.
struct TUnicodeBlock {
  std::uint32_t Range;
  std::string_view Name;
  constexpr std::uint16_t First() const { return static_cast<std::uint16_t>(Range & 0xFFFF); }
  constexpr std::uint16_t Last() const { return static_cast<std::uint16_t>(Range >> 16); }
};
extern const std::array<TUnicodeBlock, 120> UnicodeBlocks;

// A built-in colour scheme: its name and its colours in the text form of a
// colour scheme (8 hexadecimal digits a colour; empty for the system colours).
struct TBuiltInColorScheme {
  std::string_view Name;
  std::string_view Colors;
};
extern const std::array<TBuiltInColorScheme, 17> BuiltInColorSchemes;

// An option of AutoCorrect or of the spelling checker that only one language
// has: the primary language, the option's bit number and its description.
struct TLangSpecificOption {
  std::uint16_t Lang;
  std::uint8_t OptionBit;
  std::string_view Description;
};
extern const std::array<TLangSpecificOption, 2> LangAutoCorrectOptions;
extern const std::array<TLangSpecificOption, 1> LangSpellcheckOptions;
