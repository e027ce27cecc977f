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
class TAutoList;
class TFormatStyleListInfo;
class TStyleList;
struct TCharFormat;
struct TListLevel;
struct TPageParams;
struct TParFormat;
class TDocObject;
class TDocObjFormatParams;
struct TInsertTableChoice;
struct TFormatRowsRequest;

struct TCommandRunners {
  // Tool, settings and proofing commands.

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
  // "Field": the chosen field type and its instruction.
  std::function<bool(std::uint8_t& FieldType, std::u16string& Instruction)> ShowFieldDialog;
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
  // The two keyboard layouts text is converted between.
  std::function<bool(std::int32_t& From, std::int32_t& To)> ChooseKeyboardLayouts;

  // Navigation, bookmark, hyperlink, field and note commands; clips, index
  // and locked selections.

  // View commands.

  // Paragraph, list and style commands.
  // The Paragraph Format dialog on Format with the caret's page; Mode 0
  // normal, 1 search criteria, 2 a heading is selected, 3 the Format Brush.
  std::function<bool(TParFormat& Format, const TPageParams& Page, std::int32_t Mode, std::int32_t HelpId)>
      ParagraphFormatDialog;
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
  // "Insert Table" / "Convert Text to Table" on Choice (see TableCommands.h).
  std::function<bool(TInsertTableChoice& Choice)> InsertTableDialog;
  // "Insert Cells" (ShiftDown in and out), "Split Cells", "Delete Cells"
  // (ShiftLeft in and out), "Convert Table to Text" (the separator: 2
  // paragraph ends, 9 tabs, 44 commas, else that character; 0 an empty
  // "Other" field).
  std::function<bool(bool& ShiftDown)> InsertCellsDialog;
  std::function<bool(std::int32_t& Columns, std::int32_t& Rows)> SplitCellsDialog;
  std::function<bool(bool& ShiftLeft)> DeleteCellsDialog;
  std::function<bool(std::int32_t& Separator)> TableToTextDialog;
  // "Table Properties" on copies of the touched rows' records (Request's
  // NewRows), which it changes.
  std::function<bool(TDoc& Doc, TFormatRowsRequest& Request)> TablePropertiesDialog;

  // Window and help commands.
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
