#pragma once
// The replaceable runners of the command families: the dialogs, windows and
// engines a command opens that later parts of the program bring (the
// formatting and insertion dialogs, the Control Board, find and go-to,
// printing, proofing, options and customization). Each family keeps its
// enabled rules and calls through its member here; while a member is empty
// (or the operation kind a command runs has no worker) the command is
// disabled with NotAvailableReason, "it is not available in this version
// yet". The part that brings a dialog only fills its runner at start-up, and
// tests fill them with stand-ins.
//
// Members are grouped by command family; a runner answers true when it ran
// (false: the user cancelled, nothing changed).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class TDoc;
class TSection;
class TAutoList;
class TFormatStyleListInfo;
class TStyleList;
class TStyle;
struct TCharFormat;
struct TListLevel;
struct TPageParams;
struct TParFormat;
class TDocObject;
class TDocObjFormatParams;
struct TInsertTableChoice;
struct TFormatRowsRequest;
class TField;
struct THyphenationSettings;
struct TGenerateTOC_Options;
struct TInsertNote_Options;
struct TFragment;
struct TDocProps;

// The word the spellcheck manager examines (after CheckWordAtCaret): where it
// starts and how long it is, the word itself, the doubled word when the case
// is a doubled word, its language (1024 none) and whether it is misspelt.
struct TExaminedWord {
  std::int32_t Par = 0, Offset = 0, Length = 0;
  std::u16string Word;
  std::u16string DoubledWord;
  bool Doubled = false;
  std::int32_t Language = 1024;
  bool Misspelt = false;
};

// The page settings leave each section's endnote switch as it is.
constexpr std::uint8_t KeepSectionEndnotes = 255;

struct TCommandRunners {
  // Tool, settings and proofing commands.
  std::function<void(bool FirstRun)> RunQuickPersonalization;
  // Page -1: the page shown last.
  std::function<void(std::int32_t Page)> ShowOptionsDialog;
  // "Sounds", "Status Bar", "File Associations".
  std::function<void(const std::string& DialogClass)> ExecuteDialogClass;
  std::function<void()> RunHotKeysDialog;
  // True on OK (the default templates record was changed).
  std::function<bool()> ShowDocFormatsDialog;
  // Shows "Customize Toolbars" without waiting (toolbar-customization mode).
  std::function<void()> ShowCustomizeToolbars;
  // "Factory Settings": true when answered Yes.
  std::function<bool()> RunFactorySettingsDialog;
  std::function<void()> RunInstallToDialog;
  std::function<void()> ShowEnvelopesDialog;
  std::function<void()> ShowOverusedWordsWindow;
  // The spellcheck manager.
  std::function<void(TDoc& Doc)> Spellcheck;  // the pending word, then the Spellcheck dialog
  std::function<bool(TDoc& Doc, TExaminedWord& Word)> CheckWordAtCaret;
  std::function<bool(TDoc& Doc, TExaminedWord& Word)> ExaminedWord;  // the word of the pop-up menu
  std::function<bool(TDoc& Doc)> IsOnMisspelledWord;
  std::function<void(const std::u16string& Word)> IgnoreAll;
  std::function<void()> ClearIgnoredWords;
  std::function<void()> ResetSpellcheck;
  // Editable dictionaries of a language's checker: whether one exists,
  // creating one, adding a word to dictionary 0, editing dictionary 0.
  std::function<bool(std::int32_t Language)> HasCustomDictionary;
  std::function<bool(std::int32_t Language)> CreateCustomDictionary;
  std::function<void(std::int32_t Language, const std::u16string& Word)> AddWordToDictionary;
  std::function<void(std::int32_t Language, const std::u16string& Word)> EditUserDictionary;
  std::function<void(std::int32_t Language, const std::u16string& Replace)> ShowAutocorrectOptionsDialog;
  std::function<void(TDoc& Doc)> AutoCorrectCommand;
  // Word completion: a checker serves the language; its list edited (true on
  // OK; Cancel restores the word-completion settings); one text added.
  std::function<bool(std::int32_t Language)> HasChecker;
  std::function<bool(std::int32_t Language)> EditPowerTypeList;
  std::function<void(std::int32_t Language, const std::u16string& Text)> AddToPowerType;
  // 0 OK, 2 "&Manual...", 1 cancelled.
  std::function<int(THyphenationSettings& Settings, std::int32_t Language)> ShowHyphenationOptionsDialog;
  std::function<void(TDoc& Doc, const THyphenationSettings& Settings)> HyphenateManually;
  // The outside thesaurus: Word in, true with Result when a replacement was chosen.
  std::function<bool(const std::string& Word, std::string& Result, bool MayReplace)> ShowThesaurus;
  // The favourites folders (the folder itself first), the folder chooser, the organizer.
  std::function<std::vector<std::string>()> GetFavoritesList;
  std::function<bool(const std::vector<std::string>& Folders, std::string& Folder)> ShowAddToFavoritesDialog;
  std::function<void()> ShowOrganizeFavoritesDialog;

  // Typing, deletion, clipboard, insertion, selection and text commands.
  // "Paste Special": the clipboard format to paste (remembered for next time).
  std::function<bool(std::int32_t& Format)> ShowPasteSpecialDialog;
  // "Date & Time" for Language (in and out); the chosen format becomes the
  // language's last chosen format index in the date and time options.
  std::function<bool(std::int32_t& Language)> ShowDateTimeDialog;
  // The modeless "Symbols & Characters" window: made once, then shown or brought to the front.
  std::function<void()> ShowSymbolsWindow;
  // "Horizontal Line" over the line's shape properties (RTF shape-property
  // groups) with the greatest width it may take (twips).
  std::function<bool(std::string& Properties, std::int32_t MaxWidth)> ShowHorizontalLineDialog;
  // "Field" over the document: the field type (255 a new field) and the
  // argument texts, one per field (one empty text for a new field); on OK
  // the chosen type and every text rebuilt, each keeping what the dialog
  // left unchosen.
  std::function<bool(TDoc& Doc, std::uint8_t& FieldType, std::vector<std::u16string>& Texts)> ShowFieldDialog;
  // The Find / Replace window on page 0 (Find) or 1 (Replace); a search
  // command of that window (0 find next, 1 replace next, 2 the last again,
  // 3 replace all following).
  std::function<void(std::int32_t Page)> ShowFindReplace;
  std::function<void(std::int32_t Kind)> RunFindReplaceCommand;
  // Address books: whether one exists (else one is offered: false), the
  // editor choosing addresses (each a text of lines), the manager.
  std::function<bool()> EnsureAddressBooks;
  std::function<bool(std::vector<std::u16string>& Addresses)> ShowEditAddressBookDialog;
  std::function<void()> ShowManageAddressBooks;
  // "Save Selection As" (the table-selection kind set on the manager) and
  // saving the selected pictures ("Saving pictures...").
  std::function<void(TDoc& Doc)> SaveSelectionAs;
  std::function<void(TDoc& Doc)> SavePicturesAs;
  // Evaluates the selected arithmetic expression; the result goes to the clipboard with a message.
  std::function<void(TDoc& Doc)> CalculateExpression;

  // Navigation, bookmark, hyperlink, field and note commands; clips, index
  // and locked selections.
  // The floating browse toolbar at the window's browse button; hiding it.
  std::function<void(TDoc& Doc)> ShowBrowseToolbar;
  std::function<void()> HideBrowseToolbar;
  // Browsing by find: searches once more; false when the find window holds no valid search.
  std::function<bool(TDoc& Doc, bool Backward)> FindAgain;
  // The overused-words window steps through its repetitions (page 0) or long sentences (page 1).
  std::function<void(std::int32_t Page, bool Backward)> StepOverusedWords;
  std::function<void()> ShowGoToWindow;
  // The Go To window shown on a kind of target (203600 + kind): the kind's
  // number, or the kind whose row reads Name when Name is not empty.
  std::function<void(std::int32_t Kind, const std::string& Name)> SelectGoToKind;
  // The Control Board's bookmark list: the number selected, and its commands
  // 4530 (go to), 4532 (rename), 4533 (delete), 4536 (link the selection).
  std::function<std::int32_t()> SelectedBookmarkCount;
  std::function<void(TCommandId Id)> RunBookmarkListCommand;
  // Shows where the bookmarks are (4538).
  std::function<void(TDoc& Doc)> ShowBookmarks;
  // The one-line text dialog: Text in and out, at most MaxLength characters,
  // Check may refuse the text (and say why); true on OK.
  std::function<bool(std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                     const std::function<bool(std::string&)>& Check)>
      ShowStrEditDialog;
  std::function<void(TDoc& Doc, bool Edit)> RunHyperlinkDialog;
  std::function<void(TDoc& Doc, TField& Link)> FollowHyperlink;
  // The hyperlink history: whether a step is possible, taking it, emptying it.
  std::function<bool(TDoc& Doc, bool Forward)> CanGoHyperlinkHistory;
  std::function<void(TDoc& Doc, bool Forward)> GoHyperlinkHistory;
  std::function<void(TDoc& Doc)> CloseHyperlinkHistory;
  std::function<bool(TGenerateTOC_Options& Options)> ShowTocDialog;
  // The note options of the caret's section, applied by the dialog to its
  // "Apply to" choice: 0 insert, 2 applied only, 1 cancelled. On 0 the dialog
  // has filled Options with the note to insert (story and custom mark).
  std::function<int(TDoc& Doc, bool InsertMode, TInsertNote_Options& Options)> ShowNoteOptionsDialog;
  // The note options of one section (Story 1 footnotes, 2 endnotes first),
  // applied on OK to Range, that section's text, as one operation.
  std::function<bool(TDoc& Doc, TSection& Section, std::uint8_t Story, const TFragment& Range)>
      ShowSectionNotesDialog;
  // The Control Board's clip library page: the selected clip's file (empty:
  // none); whether the page is shown and its folder holds clips; that
  // folder's clips in list order; choosing the selected clip; rescanning.
  std::function<std::string()> SelectedClip;
  std::function<bool()> ClipPageHasClips;
  std::function<std::vector<std::string>()> ClipFolderFiles;
  std::function<void(const std::string& File)> SelectClip;
  std::function<void()> RefreshClipLibrary;
  std::function<void()> ShowClipLibraryOptionsDialog;
  // The status bar's message kept and shown again around work that shows its
  // own (nested pairs: the outermost keeps, the last pop shows it again).
  std::function<void()> PushStatusMessage;
  std::function<void()> PopStatusMessage;
  // Saves the selection as a new clip (the clip-name pop-up, the folder).
  std::function<void(TDoc& Doc)> AddSelectionToClipLibrary;
  // The clip library page on its "Tables" folder.
  std::function<void()> ShowQuickTables;
  // The index dialogs for Doc: the INDEX instruction (true on OK; columns
  // are offered when ColumnsAllowed); the XE instruction, marked (Mode 0:
  // 1 insert it, 8 mark all occurrences) or modified (Mode 1: 1 OK), else
  // cancelled.
  std::function<bool(TDoc& Doc, std::u16string& Instruction, bool ColumnsAllowed)> ShowIndexDialog;
  std::function<int(TDoc& Doc, std::u16string& Instruction, std::int32_t Mode)> ShowIndexEntryDialog;
  // The Control Board's index page: the number of entries selected, and its
  // commands 5305 (edit), 5310 (delete), 5320 (go to).
  std::function<std::int32_t()> SelectedIndexEntryCount;
  std::function<void(TCommandId Id)> RunIndexPageCommand;
  // Makes Entry the highlighted entry of Doc's index page.
  std::function<void(TDoc& Doc, TField* Entry)> HighlightIndexEntry;
  // The Open dialog for one document (Index AutoMark); false when cancelled.
  std::function<bool(std::string& FileName)> ChooseDocumentFile;
  // The locked fragments selected on the Control Board's selection page.
  std::function<std::vector<TFragment>()> SelectedLockedFragments;

  // View commands.
  // The Zoom dialog, applying the chosen zoom to the active document.
  std::function<bool()> ShowZoomDialog;
  // The Spotlight Settings dialog over the "Spotlight" option.
  std::function<bool()> ShowSpotlightDialog;
  // The Control Board, when it exists: lays itself out again, shows a page
  // (0-9), repaints its current page.
  std::function<void()> ControlBoardRelayout;
  std::function<void(std::int32_t Page)> ControlBoardShowPage;
  std::function<void()> ControlBoardRepaintPage;
  // The document map: the number of headings it lists for the target
  // document (-1 while it shows no document); its items expanded or
  // collapsed and laid out again; rebuilt after a change of levels, laid out
  // after a change of text size.
  std::function<std::int32_t()> DocMapHeadingCount;
  std::function<void(bool Expand)> DocMapExpandAll;
  std::function<void()> DocMapRebuild;
  std::function<void()> DocMapUpdateLayout;
  // The selected headings: deleted (with their body text), turned into body
  // text, selected in the document (with their body text), copied as an
  // outline; the levels a shift by Delta gives (false: out of range) and then
  // applied.
  std::function<void(bool WithBody)> DocMapDeleteHeadings;
  std::function<void()> DocMapConvertToBodyText;
  std::function<void(bool WithBody)> DocMapSelectHeadings;
  std::function<void()> DocMapCopyOutline;
  std::function<bool(std::int32_t Delta)> DocMapCanShiftLevels;
  std::function<void()> DocMapApplyLevels;
  // The current hyperlink box's Expand All and Collapse All (6590, 6591).
  std::function<void(TCommandId Id)> HyperlinkBoxCommand;

  // Paragraph, list and style commands.
  // The Paragraph Format dialog on Format with the caret's page; Mode 0
  // normal, 1 search criteria, 2 a heading is selected, 3 the Format Brush.
  std::function<bool(TParFormat& Format, const TPageParams& Page, std::int32_t Mode, std::int32_t HelpId)>
      ParagraphFormatDialog;
  // The Tabs dialog on a default tab distance and a tab table index (both in
  // and out), the stop to select first (FormatUnset: the first) and its
  // options (1: the default distance is not shown); true on OK.
  std::function<bool(std::int32_t& DefaultTab, std::int32_t& TabTable, std::int32_t SelectIndex,
                     std::int32_t Options)>
      TabsDialog;
  // The Find and Replace window's criteria (Replace false: the find side):
  // the Paragraph Format dialog on their paragraph format (9001, 9002) or the
  // style chooser for their style (9301, 9302); the window refreshes.
  std::function<bool(bool Replace)> FindCriteriaParagraphFormat;
  std::function<bool(bool Replace)> FindCriteriaStyle;
  // Drops down a toolbar box (209050 styles, 212100 fonts, 212200 sizes) or
  // the menu of a toolbar button (9235) while the toolbar band is shown.
  std::function<bool(TCommandId Item)> DropDownToolbarItem;
  // The style list editor on a copy of Styles; true when Info holds a new
  // style sheet to apply.
  std::function<bool(TFormatStyleListInfo& Info, TStyleList& Styles)> EditStyleList;
  // The Control Board's Styles page: the highlighted style (-1 none), its
  // commands 9600, 9601 and 9625, deleting the highlighted style, and
  // selecting (or with CountOnly counting) the text in that style.
  std::function<std::int32_t()> HighlightedStyle;
  std::function<void(TCommandId Command)> RunStylePageCommand;
  std::function<void()> DeleteHighlightedStyle;
  std::function<std::int32_t(bool CountOnly)> SelectStyleInstances;
  // The style dialogs the style list editor and the Styles page share: the
  // New/Edit Style dialog on Style, a style of the working list Styles
  // (Flags 1: a new style); deleting the style at Index of Info's working
  // list (with its questions); importing styles into Info's working list.
  // True on OK.
  std::function<bool(TStyle& Style, TStyleList& Styles, std::int32_t Flags)> EditStyleDialog;
  std::function<bool(TFormatStyleListInfo& Info, std::int32_t Index)> DeleteStyle;
  // The same without questions (the Reveal formatting page's unused styles).
  std::function<bool(TFormatStyleListInfo& Info, std::int32_t Index)> DeleteStyleQuietly;
  std::function<bool(TFormatStyleListInfo& Info)> ImportStylesIntoList;
  // The Control Board's Lists page (nil: not made): the highlighted list
  // (nil none), the kind of lists it shows (3 all) and selecting the
  // paragraphs of the highlighted list.
  std::function<TAutoList*()> HighlightedList;
  std::function<void()> SelectHighlightedList;
  // The List Gallery's chosen entry of a kind (0 bullets, 1 numbering, 2
  // outline), nil when the gallery has none; the gallery keeps it.
  std::function<const TAutoList*(std::int32_t Kind)> GalleryList;
  // The list dialog titled Title on List; WholeList tells whether the change
  // is to replace the whole list's definition. Mode as the Lists page asks.
  std::function<bool(TAutoList& List, std::int32_t& Level, TDoc& Doc, const std::string& Title, bool& WholeList,
                     std::int32_t Mode)>
      ListDialog;
  // A bullet character and font, or a picture, for one list level.
  std::function<bool(TListLevel& Level)> ChooseBulletSymbol;
  std::function<bool(TListLevel& Level, TDoc& Doc)> ChooseBulletPicture;
  // The list format of style Style (the list dialog titled "\"%s\" Style -
  // List Format", applied as a format-styles operation).
  std::function<bool(TDoc& Doc, std::int32_t Style)> EditStyleListFormat;
  // Gives the keyboard focus back to the active document window.
  std::function<void()> FocusDocumentWindow;

  // Font and language commands.
  // The Font Format dialog on Format; Options bit 0 offers "undefined"
  // choices (the Format Brush).
  std::function<bool(TCharFormat& Format, std::int32_t Options, std::int32_t HelpId)> FontFormatDialog;
  // The Find and Replace window's criteria: the Font Format dialog on their
  // character format (12001, 12002) or the language chooser for their
  // language (12441, 12442); the window refreshes.
  std::function<bool(bool Replace)> FindCriteriaFont;
  std::function<bool(bool Replace)> FindCriteriaLanguage;
  // "Proportional Font Scaling": true on OK with a percentage other than 100.
  std::function<bool(std::int32_t& Percentage)> ScaleFontDialog;
  // The language chooser; true on OK with a changed language.
  std::function<bool(std::int32_t& Language, std::int32_t Options, const std::string& Caption, std::int32_t HelpId)>
      ChooseLanguage;
  // The "Default Language" dialog.
  std::function<void()> DefaultLanguageDialog;
  // The last colour chosen in a toolbar colour drop-down: 704 the highlight,
  // 705 the font colour.
  std::function<std::int32_t(TCommandId Tool)> LastToolbarColor;

  // Picture, section, page-number and Format Palette commands; tables.

  // The "Picture" dialog on the pictures (the caret's first) and a copy of
  // the format parameters of each, which it changes.
  std::function<bool(TDoc& Doc, const std::vector<TDocObject*>& Pictures, std::vector<TDocObjFormatParams*>& Params)>
      PictureFormatDialog;
  // The "Horizontal Line" dialog on a line's parameters; Width is the
  // greatest width the line may take (twips).
  std::function<bool(TDocObjFormatParams& Params, std::int32_t Width)> HorizontalLineDialog;
  // "Apply Document Template" and "Columns" on the target document (each
  // applies its own result).
  std::function<bool(TDoc& Doc)> ApplyTemplateDialog;
  std::function<bool(TDoc& Doc)> ColumnsDialog;
  // "Page Numbering Format": true on OK when the style or the start changed.
  std::function<bool(std::int32_t& Style, std::int32_t& Start)> PageNumberingFormatDialog;
  // The Format Palette: its item count, whether it differs from the default
  // one, and the item highlighted on its Control Board page (-1 none).
  std::function<std::int32_t()> FormatPaletteCount;
  std::function<bool()> FormatPaletteChanged;
  std::function<std::int32_t()> FormatPaletteHighlighted;
  // Adds an item of default formatting; edits the highlighted item (15811
  // font, 15812 paragraph, 15813 name, 15814 hot key); deletes it or
  // restores the default palette (each asks first); applies an item to the
  // target document's selection; loads an item into the Format Brush.
  std::function<void()> FormatPaletteAdd;
  std::function<void(TCommandId Id)> FormatPaletteEdit;
  std::function<void()> FormatPaletteDelete;
  std::function<void()> FormatPaletteRestore;
  std::function<void(std::int32_t Item)> FormatPaletteApply;
  std::function<void(std::int32_t Item)> LoadFormatBrushFromPalette;
  // Selects, as a multiple selection, all text formatted like the selection
  // (the font, the paragraph format or both).
  std::function<void(TDoc& Doc, bool Font, bool Paragraph)> SelectSimilarFormatting;
  // "Insert Table" / "Convert Text to Table" on Choice (see TableCommands.h)
  // for the target document (whose selected paragraphs a conversion reads).
  std::function<bool(TDoc& Doc, TInsertTableChoice& Choice)> InsertTableDialog;
  // "Insert Cells" (ShiftDown in and out), "Split Cells", "Delete Cells"
  // (ShiftLeft in and out), "Convert Table to Text" (the separator: 2
  // paragraph ends, 9 tabs, 44 commas, else that character; 0 an empty
  // "Other" field).
  std::function<bool(bool& ShiftDown)> InsertCellsDialog;
  std::function<bool(TDoc& Doc, std::int32_t& Columns, std::int32_t& Rows)> SplitCellsDialog;
  std::function<bool(bool& ShiftLeft)> DeleteCellsDialog;
  std::function<bool(std::int32_t& Separator)> TableToTextDialog;
  // "Table Properties" on copies of the touched rows' records (Request's
  // NewRows), which it changes.
  std::function<bool(TDoc& Doc, TFormatRowsRequest& Request)> TablePropertiesDialog;

  // Window and help commands.
  // The list of open documents (Excluded left out) in a modal dialog with
  // that caption; the chosen one, nil when cancelled.
  std::function<TDoc*(const std::string& Caption, TDoc* Excluded, std::int32_t HelpContext)> ShowDocumentListDialog;
  // The help start page; the help page of a context id.
  std::function<void()> ShowHelpContents;
  std::function<void(std::int32_t Context)> ShowHelpContext;
  // Opens a web address.
  std::function<void(const std::string& Address)> OpenWebPage;
  // The "Check for Updates" dialog, shown only while the internet library is there.
  std::function<bool()> UpdateCheckAvailable;
  std::function<void()> RunUpdateCheckDialog;
  // The About dialog, modal.
  std::function<void()> ShowAboutDialog;

  // File commands.
  // The backup options (on the load/save options).
  std::function<void()> ShowBackupFilesDialog;
  // The document properties dialog over a copy of the document's; true on OK.
  std::function<bool(TDoc& Doc, TDocProps& Props)> ShowDocPropertiesDialog;
  // The page settings dialog over the page parameters at the caret; on OK
  // also the "Apply to" choice and, for some choices, its range (HasRange).
  // NoEndnotes comes in as the caret section's endnote switch and goes back
  // as the one chosen, or KeepSectionEndnotes when the user left it alone.
  std::function<bool(TDoc& Doc, TPageParams& Params, std::uint8_t& ApplyTo, TFragment& Range, bool& HasRange,
                     std::uint8_t& NoEndnotes)>
      ShowPageSettingsDialog;
  // Chooses the tab the page settings dialog opens on next (0 margins,
  // 1 paper format).
  std::function<void(std::int32_t Tab)> SetPageSettingsTab;
  // Prints a document (the print dialog, or the printer chosen there).
  std::function<void(TDoc& Doc)> PrintDocument;
  // The batch conversion dialog.
  std::function<void()> RunBatchConversion;
};

TCommandRunners& CommandRunners();

// True when Runner is filled; otherwise records NotAvailableReason on the
// manager and answers false. For enabled tests.
template <class Signature>
bool RunnerReady(TCommandManager& Manager, const std::function<Signature>& Runner);

// True when operation kind Kind has a worker; otherwise records
// NotAvailableReason and answers false.
bool OperationReady(TCommandManager& Manager, std::uint8_t Kind);

// Records NotAvailableReason on Manager (the body of RunnerReady).
void SetNotAvailable(TCommandManager& Manager);

template <class Signature>
bool RunnerReady(TCommandManager& Manager, const std::function<Signature>& Runner) {
  if (Runner) return true;
  SetNotAvailable(Manager);
  return false;
}
