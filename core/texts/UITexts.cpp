// The interface text tables. The non-ASCII characters are written as their
// code page 1252 bytes.
#include "core/texts/UITexts.h"

// This table and the next are writable std::string arrays, so a caption can be replaced while the
// program runs; the tables below them are constant views of literals. In the plain text tables a
// position is all that identifies a text, so inserting or reordering entries changes the meaning
// of the ones that follow.
std::array<std::string, 4> MsgDlgCaptions = {"Warning", "Error", "Information", "Confirm"};

// An ampersand marks the access key that Windows underlines. OK and Cancel go without one, as
// Enter and Esc usually serve them, and "N&o to All" takes the o because "&No" already holds the
// N.
std::array<std::string, 11> MsgDlgButtonCaptions = {
    "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"};

// The size in an array's type guards one side only: a surplus entry fails to compile, but a
// missing one leaves an empty view at the end. The first address here is the site's root and the
// other five are pages below it.
const std::array<std::string_view, 6> HelpMenuLinks = {
    "https://www.quillora.org/",
    "https://www.quillora.org/news/",
    "https://www.quillora.org/community/forum/",
    "https://www.quillora.org/community/blog/",
    "https://www.quillora.org/community/videos/",
    "https://www.quillora.org/quilltips/"};

// The product name is also written out in the install texts, the registered file types and one
// colour scheme, so changing it here doesn't change it there.
const std::string_view ProgramTitle = "Quillora Word Processor";

// Bare file names without a folder; whoever opens one has to supply the path.
const std::array<std::string_view, 2> DefaultTemplateFiles = {
    "Normal.rtf",
    "Plain.rtf"};

// Entry 0 fits while the white space is showing and entry 1 while it is hidden: the hint names
// what the double-click will do, not the present state.
const std::array<std::string_view, 2> WhiteSpaceGapHints = {
    "Double-click to hide white space",
    "Double-click to show white space"};

// Both wordings have s as their access key, so the keystroke stays the same whichever caption the
// check box carries.
const std::array<std::string_view, 2> OptionalMessageCheckBoxCaptions = {
    "Do not a&sk again",
    "Do not &show this message again"};

// Entry i joins i + 2 items, so five items use entry 3. The number of arguments must equal the
// number of %s marks, and each item stands between its own ^b and ^d. There is no form for a
// single item or for more than six.
const std::array<std::string_view, 5> BoldOrListFormats = {
    "^b%s^d or ^b%s^d",
    "^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d",
    "^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, ^b%s^d, or ^b%s^d"};

// These zooms are named by what has to fit the window, so unlike a percentage they have no fixed
// factor.
const std::array<std::string_view, 4> ZoomNames = {
    "Page Width",
    "Text Width",
    "Whole Pages",
    "Two Pages"};

// The four section breaks take indexes 2 to 5 in the order of SectionBreakKindNames, so a section
// break of kind k is entry k + 2 here: an even page break is kind 2 and entry 4.
const std::array<std::string_view, 6> BreakNames = {
    "Page Break",
    "Column Break",
    "Section Break (Continuous)",
    "Section Break (Next Page)",
    "Section Break (Even Page)",
    "Section Break (Odd Page)"};

// The caption names the action offered, so entry 0 belongs to something hidden at the moment.
const std::array<std::string_view, 2> ShowHideCaptions = {
    "&Show",
    "&Hide"};

// Entry 0 adds and entry 1 removes. SpacingAfterCaptions and SpacingBeforeAfterCaptions follow the
// same order, so one test can choose from any of the three.
const std::array<std::string_view, 2> SpacingBeforeCaptions = {
    "Add Spacing &Before",
    "Remove Spacing &Before"};

// The access key is A here and B for the spacing before, so both commands can stand in one menu.
const std::array<std::string_view, 2> SpacingAfterCaptions = {
    "Add Spacing &After",
    "Remove Spacing &After"};

// The doubled ampersand shows as a single one. With just one, Windows would drop it and underline
// the character that follows.
const std::array<std::string_view, 2> SpacingBeforeAfterCaptions = {
    "Add &Spacing Before && After",
    "Remove &Spacing Before && After"};

// The names are cased for use inside a sentence, with only the two abbreviations in capitals.
const std::array<std::string_view, 3> PictureKindNames = {
    "metafile",
    "PNG",
    "JPEG"};

// Entry 0 leads from the reference mark to the note and entry 1 from the note back to its mark.
const std::array<std::string_view, 2> FootnoteGoToCaptions = {
    "&Go To Footnote",
    "&Go To Footnote Reference"};

// Same order and access key as the footnote pair, so the two pairs can be exchanged by the kind of
// note alone.
const std::array<std::string_view, 2> EndnoteGoToCaptions = {
    "&Go To Endnote",
    "&Go To Endnote Reference"};

// Entry 0 is for one reference and entry 1 for several. The seven caption pairs that follow, up to
// DeleteEndnoteCaptions, keep this singular and plural order.
const std::array<std::string_view, 2> SelectFootnoteRefCaptions = {
    "&Select Footnote Reference",
    "&Select Footnote References"};

// Shares the access key S with the footnote form, while the captions that select the notes
// themselves use other letters.
const std::array<std::string_view, 2> SelectEndnoteRefCaptions = {
    "&Select Endnote Reference",
    "&Select Endnote References"};

// The key is l because S is taken by the command that selects the reference.
const std::array<std::string_view, 2> SelectFootnoteCaptions = {
    "Se&lect Footnote",
    "Se&lect Footnotes"};

// The key is t, which differs from both the S of the reference command and the l of the footnote
// command.
const std::array<std::string_view, 2> SelectEndnoteCaptions = {
    "Selec&t Endnote",
    "Selec&t Endnotes"};

// Reads as the target of the conversion: these captions belong to endnotes that are to become
// footnotes.
const std::array<std::string_view, 2> ConvertToFootnoteCaptions = {
    "&Convert To Footnote",
    "&Convert To Footnotes"};

// The counterpart for footnotes that are to become endnotes; the key C is the same in both
// directions.
const std::array<std::string_view, 2> ConvertToEndnoteCaptions = {
    "&Convert To Endnote",
    "&Convert To Endnotes"};

// The key D is shared with the endnote form below, so a menu that held both would have two items
// answering to it.
const std::array<std::string_view, 2> DeleteFootnoteCaptions = {
    "&Delete Footnote",
    "&Delete Footnotes"};

const std::array<std::string_view, 2> DeleteEndnoteCaptions = {
    "&Delete Endnote",
    "&Delete Endnotes"};

// Entry 0 is the outline list and entry 1 the simple one, an order that is easy to take the wrong
// way round. NumberedListCaptions follows it too.
const std::array<std::string_view, 2> BulletedListCaptions = {
    "Bulleted Outline &List",
    "Bulleted &List"};

// Has the access key L in common with the bulleted pair, as both captions mark the same word.
const std::array<std::string_view, 2> NumberedListCaptions = {
    "Numbered Outline &List",
    "Numbered &List"};

// The order is move, copy, insert. Only the move text explains the Ctrl key, since holding it is
// what turns a move into a copy.
const std::array<std::string_view, 3> DragDropStatusTexts = {
    "Move to where?   Hold the Ctrl key down to copy.",
    "Copy to where?",
    "Insert to where?"};

// Entry 0 is insert mode and entry 1 overwrite mode, both cut to three letters.
const std::array<std::string_view, 2> InsOvrStatusTexts = {
    "Ins",
    "Ovr"};

// The order is document, selected documents, selection; CharsWithSpacesHints and WordCountHints
// repeat it, so one scope index serves the three tables.
const std::array<std::string_view, 3> CharsNoSpacesHints = {
    "Number of characters (without spaces) in document",
    "Number of characters (without spaces) in selected documents",
    "Number of characters (without spaces) in selection"};

// Differs from the table above in the bracketed words alone, so a change of wording in one calls
// for the same change in the other.
const std::array<std::string_view, 3> CharsWithSpacesHints = {
    "Number of characters (with spaces) in document",
    "Number of characters (with spaces) in selected documents",
    "Number of characters (with spaces) in selection"};

const std::array<std::string_view, 3> WordCountHints = {
    "Number of words in document",
    "Number of words in selected documents",
    "Number of words in selection"};

// Has no third entry, as a selection within a document has no file size. A scope index that is
// valid for the count hints must therefore be checked before it is used here.
const std::array<std::string_view, 2> FileSizeHints = {
    "Document file size",
    "Combined file size of selected documents"};

// The panels run from the caret position to the zoom. The three view entries (14 to 16) and the
// three writing entries (11 to 13) each stand together, and the two last ones are separate panels:
// the slider and the zoom figure.
const std::array<std::string_view, 19> StatusPanelNames = {
    "Caret position (page and section)",
    "Caret position (line and column)",
    "Modified",
    "Insert/Overwrite mode",
    "Status icons",
    "Current language",
    "Spellcheck status",
    "Characters without spaces",
    "Characters with spaces",
    "Words",
    "File size",
    "Writing time",
    "Writing speed",
    "Writing target",
    "Draft View",
    "Draft View (wrap to window)",
    "Print Layout View",
    "Zoom slider",
    "Zoom"};

// Three separate facts about a document rather than steps of one process: an encrypted document
// can also have a copy.
const std::array<std::string_view, 3> DocStateTexts = {
    "Safe Copy created",
    "Restored from Safe Copy",
    "Encrypted"};

// Odd comes before even here, whereas the header and footer tables put even first, so an index
// can't be carried from one to the other.
const std::array<std::string_view, 3> PrintRangeParityNames = {
    "All pages in range",
    "Odd pages only",
    "Even pages only"};

// Entry 1 speaks of the side of a sheet, the wording for printing on both sides, where one sheet
// holds twice the number chosen. The access key h is the same in both.
const std::array<std::string_view, 2> PagesPerSheetLabels = {
    "Pages per s&heet:",
    "Pages per s&heet side:"};

// The position isn't the number of pages: index 3 means 6 and index 5 means 16. The steps are
// uneven, so the number has to be looked up and can't be computed as a power of two.
const std::array<std::string_view, 6> PagesPerSheetChoices = {
    "1 page",
    "2 pages",
    "4 pages",
    "6 pages",
    "8 pages",
    "16 pages"};

// The order is that of the bytes in a Windows colour value from the lowest up, so component i sits
// at bit 8 x i.
const std::array<std::string_view, 3> ColorComponentLetters = {
    "R",
    "G",
    "B"};

// The caption tells what the button will do: "More" while the extra part is folded away, "Less"
// once it is open.
const std::array<std::string_view, 2> MoreLessCaptions = {
    "More",
    "Less"};

// In this table and the seven that follow, entry 0 speaks of the text searched for and entry 1 of
// what is done to the text found. The tables come in pairs, one for nothing specified and one with
// a %s for the choice made.
const std::array<std::string_view, 2> FindFontNoneTexts = {
    "No font format specified to search for",
    "No font format specified to format found text with"};

// The %s takes the description of the font without quotation marks, since it is a list of
// properties and not a name.
const std::array<std::string_view, 2> FindFontTexts = {
    "Search for %s",
    "Format found text with %s"};

// For a language the second entry speaks of marking, not of formatting, since a language is a
// property of the text that doesn't show.
const std::array<std::string_view, 2> FindLangNoneTexts = {
    "No language specified to search for",
    "No language specified to mark found text with"};

// The quotation marks around the language are part of the text, so the argument must come without
// its own.
const std::array<std::string_view, 2> FindLangTexts = {
    "Search for text marked with the \"%s\" language",
    "Mark found text with the \"%s\" language"};

// Nearly the wording of the font table, but the two must stay apart: a search can specify one kind
// of format and leave the other open.
const std::array<std::string_view, 2> FindParFormatNoneTexts = {
    "No paragraph format specified to search for",
    "No paragraph format specified to format found text with"};

// Holds the same two texts as FindFontTexts. The %s tells the two uses apart, here with a
// description of paragraph properties.
const std::array<std::string_view, 2> FindParFormatTexts = {
    "Search for %s",
    "Format found text with %s"};

// A style is applied, not formatted with, so the second text departs from the pattern of the font
// and paragraph tables.
const std::array<std::string_view, 2> FindStyleNoneTexts = {
    "No style specified to search for",
    "No style specified to apply to found text"};

// The style name stands in quotation marks that belong to the text, which keeps a name such as
// Strong from reading as part of the sentence.
const std::array<std::string_view, 2> FindStyleTexts = {
    "Search for \"%s\" style",
    "Apply \"%s\" style to found text"};

// The order is that of FormatPaletteGroupNames: font, size, font colour, highlight colour. The
// size text adds the unit itself, so its argument is the bare number: "12" gives "Font size (12
// pt)".
const std::array<std::string_view, 4> FormatPaletteItemTexts = {
    "Font (%s)",
    "Font size (%s pt)",
    "Font color (%s)",
    "Highlight color (%s)"};

// BrowseNextHints has the same 13 targets in the same order, so a target has one index for both
// directions. A target added to one table has to be added at the same place in the other.
const std::array<std::string_view, 13> BrowsePrevHints = {
    "Previous find",
    "Previous graphic",
    "Previous heading",
    "Previous section",
    "Previous page",
    "Previous field",
    "Previous hyperlink",
    "Previous bookmark",
    "Previous footnote",
    "Previous endnote",
    "Previous repetition",
    "Previous overlong sentence",
    "Previous table"};

// The pair of BrowsePrevHints entry for entry: index 4 is the page in both, and index 12 the
// table.
const std::array<std::string_view, 13> BrowseNextHints = {
    "Next find",
    "Next graphic",
    "Next heading",
    "Next section",
    "Next page",
    "Next field",
    "Next hyperlink",
    "Next bookmark",
    "Next footnote",
    "Next endnote",
    "Next repetition",
    "Next overlong sentence",
    "Next table"};

// In this table and the five that follow, entry 0 is the removable drive and entry 1 the PC.
const std::array<std::string_view, 2> InstallKindNames = {
    "Install to removable drive",
    "Install to PC"};

// The three dots announce that a dialog follows, as is usual in Windows menus. InstallDialogTitles
// holds the same words without them.
const std::array<std::string_view, 2> InstallCommandCaptions = {
    "Install to Removable Drive...",
    "Install to PC..."};

// A title names the open dialog itself and so drops the dots of the menu command.
const std::array<std::string_view, 2> InstallDialogTitles = {
    "Install to Removable Drive",
    "Install to PC"};

// The breaks are bare carriage returns with no line feed. A display that needs CR LF, such as a
// Windows edit control, has to have them converted first.
const std::array<std::string_view, 2> InstallIntroTexts = {
    "Installed on a removable drive (memory flash drive, external hard disk, etc), Quillora Word Processor becomes portable and will travel with you.\r\r\rOnce created, such a portable copy of Quillora can be run on any computer directly from the removable drive. No further install is required. Simply plug the removable drive into the host PC, then launch Quillora from the removable drive itself: Quillora will automatically use the settings stored on the removable drive. Any change to these settings will automatically be saved back to the removable drive. No traces will be left on the host PC.\r\r\rClick \"Next\" to proceed.",
    "This will install a non-portable copy of Quillora Word Processor on the current host computer.\r\rClick \"Next\" to proceed."};

// The two prompts differ in the kind of drive, removable or fixed, which is what the user has to
// get right at this step.
const std::array<std::string_view, 2> InstallFolderPrompts = {
    "Please choose the removable drive and the folder where you want to install Quillora:",
    "Please choose the fixed drive and the folder where you want to install Quillora:"};

// Entry 0 describes a transfer from the PC to the drive and entry 1 the way back. Both warn that
// files at the destination are overwritten, so an edit to one should keep that warning.
const std::array<std::string_view, 2> InstallTransferNotes = {
    "All the settings and files of your standard copy of Quillora will automatically be transferred to that removable drive.\rIn effect, a portable clone of your current Quillora copy will be created on the removable drive.\r\rNote that Quillora files already present on the removable drive (if any) will be overwritten with the corresponding Quillora files from your PC.",
    "All the settings and files of your portable copy of Quillora will automatically be transferred to your PC. In effect, a non-portable clone of your portable Quillora copy will be created on your PC.\r\rNote that Quillora files already present on your PC (if any) will be overwritten with the corresponding Quillora files from the removable drive."};

// DocFormatFilters lists the same seven formats in the same order, so one format index finds both
// the name and the file filter.
const std::array<std::string_view, 7> DocFormatNames = {
    "Rich Text Format",
    "MS Word DOC",
    "MS Word DOCX",
    "OpenDocument ODF",
    "Encrypted Document",
    "Windows Write",
    "Plain Text"};

// Each entry is a description and a pattern parted by a bar, and several can be joined with
// further bars into one filter list. The bracketed pattern is only shown, while the one after the
// bar does the filtering, so a new extension has to go in twice.
const std::array<std::string_view, 7> DocFormatFilters = {
    "Rich Text Format (*.rtf)|*.rtf",
    "MS Word DOC (*.doc)|*.doc",
    "MS Word DOCX (*.docx)|*.docx",
    "OpenDocument ODF (*.odt)|*.odt",
    "Encrypted Documents (*.cod)|*.cod",
    "Windows Write (*.wri)|*.wri",
    "Text Files (*.txt)|*.txt"};

// Names for 14 separately coloured parts, seven of the document window followed by seven of the
// ruler. The ruler names start at index 7.
const std::array<std::string_view, 14> UIColorElementNames = {
    "Auto Text",
    "Selection",
    "Special Symbol",
    "Page Background",
    "Page Margin Border",
    "Interpage Space",
    "Page Border",
    "Ruler Background",
    "Ruler Left/Right Margin",
    "Ruler Core",
    "Ruler Text",
    "Ruler Tab Position",
    "Ruler Grayed Tab Position",
    "Ruler New Tab Position"};

// The two texts name formats that come from Windows and so look different from one user to the
// next; the actual pattern can't be written into this table.
const std::array<std::string_view, 2> SystemDateFormatNames = {
    "\"Short Date\" format from the regional settings",
    "\"Long Date\" format from the regional settings"};

// Plain text stands twice, as 8-bit and as Unicode text, because the Windows clipboard keeps these
// as two formats.
const std::array<std::string_view, 6> PasteSpecialFormatNames = {
    "Plain Text",
    "Plain UNICODE Text",
    "Rich Text Format",
    "Metafile",
    "Bitmap",
    "Files"};

// The index is the unit value of Units.h: 0 centimetres, 1 inches, 2 points, 3 picas, 4
// millimetres. The unit functions treat a value above 4 as millimetres, but here it would run past
// the end, so it has to be limited first.
const std::array<std::string_view, 5> UnitNames = {
    "Centimeters",
    "Inches",
    "Points",
    "Picas",
    "Millimeters"};

// Each name begins with the product's name, as it stands among the file types of other programs.
const std::array<std::string_view, 5> RegisteredFileTypeNames = {
    "Quillora Document",
    "Quillora Encrypted Document",
    "Quillora Document Project",
    "Quillora Spellchecker",
    "Quillora Sound Scheme"};

// The HF tables further down follow this order: even and odd header, even and odd footer, first
// page header, first page footer. Headers are therefore 0, 1 and 4, footers 2, 3 and 5, so neither
// the parity of an index nor a comparison with 3 tells the two apart.
const std::array<std::string_view, 6> HeaderFooterKindNames = {
    "Even Page Header",
    "Odd Page Header",
    "Even Page Footer",
    "Odd Page Footer",
    "First Page Header",
    "First Page Footer"};

// Delivery addresses can be chosen one or several at a time, hence two forms; the return address
// is just one and has a single form.
const std::array<std::string_view, 3> AddressSelectionTitles = {
    "Select delivery address",
    "Select delivery addresses",
    "Select return address"};

// Only entry 0 has a %s, for the name of the address book. The other two are complete as they
// stand.
const std::array<std::string_view, 3> AddressBookTitles = {
    "Edit Address Book - %s",
    "Choose Address From Address Book",
    "Choose Addresses"};

// Entry 0 is for an address being added and entry 1 for one that exists already.
const std::array<std::string_view, 2> AddressDialogTitles = {
    "New Address",
    "Modify Address"};

// Entry 0 takes a step back and entry 1 takes it again.
const std::array<std::string_view, 2> UndoRedoCaptions = {
    "&Undo",
    "&Redo"};

// The numbered families sit in runs, so a position can be computed: heading n is at n, index n at
// 9 + n and TOC n at 18 + n, with n from 1 to 9. TOC 3, for example, is entry 21. The later
// families aren't all as regular: "Body Text" is far from "Body Text 2", so those have to be
// looked up by name.
const std::array<std::string_view, 92> BuiltInStyleNames = {
    "Normal",
    "Heading 1",
    "Heading 2",
    "Heading 3",
    "Heading 4",
    "Heading 5",
    "Heading 6",
    "Heading 7",
    "Heading 8",
    "Heading 9",
    "Index 1",
    "Index 2",
    "Index 3",
    "Index 4",
    "Index 5",
    "Index 6",
    "Index 7",
    "Index 8",
    "Index 9",
    "TOC 1",
    "TOC 2",
    "TOC 3",
    "TOC 4",
    "TOC 5",
    "TOC 6",
    "TOC 7",
    "TOC 8",
    "TOC 9",
    "Normal Indent",
    "Footnote Text",
    "Annotation Text",
    "Header",
    "Footer",
    "Index Heading",
    "Caption",
    "Table of Figures",
    "Envelope Address",
    "Envelope Return",
    "Footnote Reference",
    "Annotation Reference",
    "Line Number",
    "Page Number",
    "Endnote Reference",
    "Endnote Text",
    "Table of Authorities",
    "Macro Text",
    "TOA Heading",
    "List",
    "List 2",
    "List 3",
    "List 4",
    "List 5",
    "List Bullet",
    "List Bullet 2",
    "List Bullet 3",
    "List Bullet 4",
    "List Bullet 5",
    "List Number",
    "List Number 2",
    "List Number 3",
    "List Number 4",
    "List Number 5",
    "Title",
    "Closing",
    "Signature",
    "Default Paragraph Font",
    "Body Text",
    "Body Text Indent",
    "List Continue",
    "List Continue 2",
    "List Continue 3",
    "List Continue 4",
    "List Continue 5",
    "Message Header",
    "Subtitle",
    "Salutation",
    "Date",
    "Body Text First Indent",
    "Body Text First Indent 2",
    "Note Heading",
    "Body Text 2",
    "Body Text 3",
    "Body Text Indent 2",
    "Body Text Indent 3",
    "Block Text",
    "Hyperlink",
    "Followed Hyperlink",
    "Strong",
    "Emphasis",
    "Document Map",
    "Plain Text",
    "TOC Title"};

// Entry 0 stands for text without a line. The thick forms don't lie at one distance from the thin
// ones: dotted is 4 and thick dotted 10, but dash is 6 and thick dash 11, so a thin style can't be
// turned into its thick form by adding a constant.
const std::array<std::string_view, 18> UnderlineStyleNames = {
    "not underline",
    "single underline",
    "word underline",
    "double underline",
    "dotted underline",
    "thick underline",
    "dash underline",
    "dash-dot underline",
    "dash-dot-dot underline",
    "wave underline",
    "thick dotted underline",
    "thick dash underline",
    "thick dash-dot underline",
    "thick dash-dot-dot underline",
    "heavy wave underline",
    "long dash underline",
    "double wave underline",
    "thick long dash underline"};

// The %s is the position of the stop. Entry 0 adds no word, as a left-aligned stop is the ordinary
// case; "%s bar" is the one that draws a line and aligns nothing.
const std::array<std::string_view, 5> TabStopDescriptions = {
    "%s",
    "%s centered",
    "%s right",
    "%s decimal",
    "%s bar"};

// The first 19 captions have an access key, each a different letter, which is why some of the
// marks fall in the middle of a word. The last four have none. A new caption with a key needs a
// letter that is still free.
const std::array<std::string_view, 23> FindSpecialCharCaptions = {
    "&Paragraph End Mark",
    "&Line Break",
    "Col&umn Break",
    "P&age Break",
    "Section &Break",
    "&Tab",
    "Pi&cture",
    "&Footnote Mark",
    "Endnote Mar&k",
    "&White Space",
    "Nonbreaking &Space",
    "Nonbreaking &Hyphen",
    "Optio&nal Hyphen",
    "Long &Dash",
    "Sho&rt Dash",
    "L&id Symbol",
    "An&y Character",
    "Any Di&git",
    "Any L&etter",
    "Any Uppercase Letter",
    "Any Lowercase Letter",
    "Find What Text",
    "Clipboard Contents"};

// The order is the one for display and not that of the codes from GetSpecialCharKind: the short
// dash is entry 1 here but has code 15 there. From index 14 on the quotes come in left and right
// pairs, so a left quote has an even index and its partner the next one.
const std::array<std::string_view, 22> SpecialSymbolNames = {
    "Long Dash",
    "Short Dash",
    "Nonbreaking Hyphen",
    "Optional Hyphen",
    "Nonbreaking Space",
    "Em Space",
    "En Space",
    "1/4 Em Space",
    "Copyright",
    "Registered",
    "Trademark",
    "Section",
    "Paragraph",
    "Dots",
    "Left Quote",
    "Right Quote",
    "Left Double Quote",
    "Right Double Quote",
    "Left French Quote",
    "Right French Quote",
    "Left German Quote",
    "Right German Quote"};

// A carriage return splits a long name over two lines. The single ampersand in "Header &" and
// "Footnote &" is meant to be seen, unlike in the menu captions, so these names must be drawn
// without access key handling. The three custom toolbars take indexes 7 to 9.
const std::array<std::string_view, 31> ToolbarNames = {
    "File",
    "Edit",
    "Font",
    "Paragraph",
    "Insert",
    "View",
    "Tools",
    "Custom 1",
    "Custom 2",
    "Custom 3",
    "Hyperlink\rHistory",
    "Hyperlink",
    "Table of\rContents",
    "Index",
    "Document\rProject",
    "Header &\rFooter",
    "Bulleted List",
    "Numbered List",
    "View Side\rBy Side",
    "Table",
    "Picture",
    "Horizontal\rLine",
    "Footnote",
    "Endnote",
    "Footnote &\rEndnote",
    "Section\rBreak",
    "Spotlight",
    "Print\rPreview",
    "Help",
    "Document Bar",
    "All Commands"};

// The plural headings for the groups whose single items are worded by FormatPaletteItemTexts, in
// the same order.
const std::array<std::string_view, 4> FormatPaletteGroupNames = {
    "Fonts",
    "Font Sizes",
    "Font Colors",
    "Highlight Colors"};

// Entry 0 is for a plain caret and entry 1 for a selection. The pair ^p^p stands for the break
// between two paragraphs and is not a printf mark, so it has to be replaced before the text is
// shown.
const std::array<std::string_view, 2> FormatBrushHints = {
    "Click this command to start the Format Brush mode, and load the format at the current document location onto the Format Brush.^p^pYou can also start the Format Brush mode by choosing an item from the drop-down menu of this command.",
    "Click this command to start the Format Brush mode, and load the format of the current document selection onto the Format Brush. If entire paragraphs are selected, the Format Brush would pick both the font & paragraph formatting of the selection. Otherwise only the font formatting of the selected text gets picked.^p^pAlternatively, choose an item from the drop-down menu of this command to apply the corresponding formatting to the document selection without starting the Format Brush mode."};

// Each reason is a clause with a small first letter and no full stop, to be set into a longer
// sentence. Two of the reasons about headings take a level as %d and two about styles take a name
// as %s, so these four have to be formatted before use while the rest can be shown as they are. A
// reason is known by its position, so a new one belongs at the end.
const std::array<std::string_view, 105> DisabledReasons = {
    "there is no active document",
    "the active document doesn't require saving",
    "none of the open documents require saving",
    "the current view mode is not \"Print Layout\"",
    "the active document has only one page",
    "there is no operation to undo",
    "there is no operation to redo",
    "nothing is selected in the active document",
    "the selected fragment in the active document contains only \"end of row\" characters",
    "the clipboard contains no data in any of the supported formats",
    "all items of the current selection are visible in the document window",
    "the active document contains multiple selection",
    "single paragraph selected",
    "the selection contains tables",
    "the selection contains footnotes/endnotes",
    "the selection contains multiple footnotes/endnotes",
    "the selection includes the last paragraph mark of a footnote/endnote",
    "the selection contains complex bookmarks and fields",
    "the selection contains page, column or section breaks",
    "the active document is Didora Vozo",
    "the Didora Vozo is empty or not loaded",
    "no font format was previously copied",
    "no paragraph format was previously copied",
    "the Format Brush mode is on",
    "a header/footer is being edited",
    "footnotes/endnotes are selected",
    "the Print Preview mode is on",
    "this window element is disabled under the Full Screen mode",
    "the Draft (wrap to window) view is on",
    "you do not have at least two open documents",
    "the thesaurus tool is available for English text only",
    "WordWeb is not installed",
    "there are no more locations in the Hyperlink History to go to",
    "the active header/footer is the first header/footer in the document",
    "multiple hyperlinks selected",
    "selected hyperlinks already display their associated URLs in the document",
    "multiple notes selected",
    "list items of different levels selected",
    "current bullet size is too small",
    "current number size is too small",
    "current bullet size is too big",
    "current number size is too big",
    "no list items of level 2 or higher selected",
    "no list items of level 8 or lower selected",
    "the required level of the current style-controlled list is not associated with a paragraph style",
    "selected list items don't have a picture bullet",
    "current list is style-controlled",
    "selected list items are the beginning of the list",
    "there is no preceding numbered list to resume",
    "the current selection doesn't contain multiple cells",
    "selected cells cannot be merged",
    "nonadjacent rows selected",
    "only one row selected",
    "the table contains a single row",
    "selected table columns cannot be distributed evenly",
    "the table contains vertically merged cells, and the table rows have different number of cells",
    "the table contains vertically merged cells, and cell edges are not identical in all rows",
    "all the table rows have a single cell",
    "the Table of Contents doesn't include automatic page references",
    "the document contains no paragraphs associated with the \"Heading 1\" style",
    "the document contains no paragraphs associated with the \"Heading 1\" or \"Heading 2\" style",
    "the document contains no paragraphs associated with the \"Heading 1\"..\"Heading %d\" style",
    "some of the selected headings are of level 1, and can't be promoted even further",
    "some of the selected headings are of level %d, and can't be demoted even further",
    "there are no bookmarks in the document",
    "there is only one section in the document",
    "no section selected in the Control Board above",
    "the first document section selected in the Control Board above",
    "the last document section selected in the Control Board above",
    "no paragraphs are formatted with the \"%s\" style, or such paragraphs are part of currently unavailable portions of the document",
    "the \"%s\" style is the default style and cannot be deleted",
    "no list selected in the Control Board above",
    "all the items of the list selected in the Control Board above, are selected in the document",
    "the document selection already belongs to the list selected in the Control Board above",
    "the Format Palette is empty",
    "the default Format Palette is already loaded",
    "no clip selected in the Control Board above",
    "the active document is newly created, and doesn't have a corresponding file on a disk yet",
    "no font or paragraph format was previously copied",
    "no misspelt word selected",
    "selection contains fragments associated with different languages",
    "no footnote selected",
    "no endnote selected",
    "no note selected",
    "there are no document windows to minimize",
    "there are no document windows previously minimized by the \"Minimize all\" command",
    "no table selected",
    "no picture selected",
    "selected pictures contain too few different colors",
    "no section break selected",
    "no bulleted list selected",
    "no automatic list selected",
    "no header/footer selected",
    "only the table's first row or a contiguous sequence of the table's top rows can be repeated as header rows",
    "multiple bookmarks are selected in the Control Board above",
    "there are no index entries in the document",
    "multiple index entries are selected in the Control Board above",
    "no Table of Contents selected",
    "no index selected",
    "no selection locked",
    "no fragment selected in the Control Board above",
    "the current selection in the active document is already locked",
    "no bookmark selected in the Control Board above",
    "the Spotlight mode is off",
    "there is no open document associated with this number"};

// Entry 0 is the feature switched off, 1 not yet started, 2 to 4 the three outcomes of a finished
// check, and 5 a check still running. The running state comes last, so a comparison such as "2 or
// above means complete" would be wrong for it.
const std::array<std::string_view, 6> SpellcheckStatusTexts = {
    "Automatic spellchecking disabled",
    "Click to start automatic spellchecking",
    "Automatic spellchecking complete. No misspelling to report",
    "Automatic spellchecking complete. Some words have no identifiable language (<none> marking)\ror belong to a language with no installed spellchecker.\r\rClick to move on to the next item",
    "Automatic spellchecking complete. Potential misspellings detected.\r\rClick to move on to the next item",
    "Automatic spellchecking in progress"};

// The four empty texts at 12 to 15 hold their places so that the last action keeps index 16;
// closing the gap would shift it to 12. Entry 0 takes the typed and the replacing text, in this
// order, and entry 4 the style of quote. The byte \xBD is the one-half sign.
const std::array<std::string_view, 17> AutoCorrectActionTexts = {
    "Replace\r\"%s\" with\r\"%s\"",
    "Correct two initial capitals",
    "Correct accidental use of CAPS LOCK key",
    "Capitalize first letter of sentence",
    "\"Straight\" quote\rReplace with %s quote",
    "Spare space(s) or tab(s) - Remove",
    "Add missing space(s)",
    "Replace ordinary space\rwith nonbreaking space",
    "Ordinal - Format abbreviation with superscript",
    "Fraction - Format with super/sub script (\xBD)",
    "Format hyperlink",
    "Replace manual bulleting or numbering with automatic",
    "",
    "",
    "",
    "",
    "Replace hyphens with horizontal line"};

// The first two literals are split after the escape because a hexadecimal escape takes in as many
// hex digits as follow: "\x93curly" would swallow the c and "\xABFrench" the F. G is no hex digit,
// so the German entries need no split. The order is that of the quotes style, 0 to 3, in
// TAutocorrectLangOptions.
const std::array<std::string_view, 4> QuoteStyleNames = {
    "\x93" "curly\x94",
    "\xAB" "French\xBB",
    "\x84German\x93",
    "\xBBGerman guillemets\xAB"};

// The entries run from fixed scopes to ones that need a selection or sections. "This section" and
// "Selected sections" are separate entries, not one text with a plural.
const std::array<std::string_view, 5> ApplyToNames = {
    "Whole document",
    "This point forward",
    "Selected text",
    "This section",
    "Selected sections"};

// Odd column counts come first, then the even ones, each run closed by an uneven layout. The index
// therefore isn't the count: "2 columns" is entry 4 and "3 columns" entry 1.
const std::array<std::string_view, 8> ColumnPresetNames = {
    "1 column",
    "3 columns",
    "5 columns",
    "Left",
    "2 columns",
    "4 columns",
    "6 columns",
    "Right"};

// Two texts for each of eight targets: the name of target t is at 2 x t and its prompt at 2 x t +
// 1. The bookmark is target 4, with its name at 8 and its prompt at 9, and is the one that is
// chosen, not entered as a number. Additions must come in pairs.
const std::array<std::string_view, 16> GoToTargets = {
    "Page",
    "&Enter page number:",
    "Section",
    "&Enter section number:",
    "Paragraph",
    "&Enter paragraph number:",
    "Line",
    "&Enter line number:",
    "Bookmark",
    "&Choose bookmark:",
    "Footnote",
    "&Enter footnote number:",
    "Endnote",
    "&Enter endnote number:",
    "Table",
    "&Enter table number:"};

// Entry 0 is for a new index entry and entry 1 for one that is already in the document.
const std::array<std::string_view, 2> IndexEntryDialogTitles = {
    "Mark Index Entry",
    "Modify Index Entry"};

const std::string_view BulletsCaption = "Bullets";

// The %d is the number of fragments listed. Both texts end in a colon because the list follows.
const std::array<std::string_view, 2> FragmentListCaptions = {
    "Selected fragments (%d):",
    "Locked fragments (%d):"};

// The outline kind has no bulleted and numbered forms of its own, so the table has three entries
// and not four.
const std::array<std::string_view, 3> ListKindNames = {
    "simple bulleted",
    "simple numbered",
    "outline"};

const std::string_view SelectObjectCaption = "Select object";

// The groups of section properties. Those from index 1 on describe the pages of a section, while
// entry 0 is about how the section begins.
const std::array<std::string_view, 6> SectionPageGroupNames = {
    "Breaks",
    "Page Settings",
    "Column Settings",
    "Page Numbering",
    "Headers/Footers",
    "Footnotes/Endnotes"};

// The wording for the middle of a sentence, in small letters. BreakNames has the same four kinds
// with capitals, two places further on.
const std::array<std::string_view, 4> SectionBreakKindNames = {
    "continuous section break",
    "next page section break",
    "even page section break",
    "odd page section break"};

// Entry 0 is portrait and entry 1 landscape. PageFormats lists its sizes in portrait, so the
// second means that width and height are exchanged.
const std::array<std::string_view, 2> OrientationNames = {
    "portrait orientation",
    "landscape orientation"};

// For a header or footer that exists but has no content. Two %s marks take the two actions
// offered, joined by "or".
const std::array<std::string_view, 6> HFBlankHints = {
    "Blank Even Page header. %s or %s",
    "Blank Odd Page header. %s or %s",
    "Blank Even Page footer. %s or %s",
    "Blank Odd Page footer. %s or %s",
    "Blank First Page header. %s or %s",
    "Blank First Page footer. %s or %s"};

// For a section that has no header or footer of this kind itself. Only one action is offered, so
// there is a single %s, and a call made for the blank or own hints passes one argument too many
// here.
const std::array<std::string_view, 6> HFNotOwnHints = {
    "No own Even Page header. %s",
    "No own Odd Page header. %s",
    "No own Even Page footer. %s",
    "No own Odd Page footer. %s",
    "No own First Page header. %s",
    "No own First Page footer. %s"};

// For a header or footer that belongs to the section and has content. It takes two arguments like
// the blank hints, so those two tables can share a call.
const std::array<std::string_view, 6> HFOwnHints = {
    "Even Page header. %s or %s",
    "Odd Page header. %s or %s",
    "Even Page footer. %s or %s",
    "Odd Page footer. %s or %s",
    "First Page header. %s or %s",
    "First Page footer. %s or %s"};

// The arguments are the section number twice, then the name of the section whose header or footer
// is in use, then a closing remark. The full stop after the last %s is part of the text, so the
// remark must come without one. The first page texts say "page ... is" where the others say "pages
// ... are".
const std::array<std::string_view, 6> HFInheritedTexts = {
    "Section %d has no defined individual Even Page header. The Even pages of Section %d are currently using the Even Page header of %s. %s.",
    "Section %d has no defined individual Odd Page header. The Odd pages of Section %d are currently using the Odd Page header of %s. %s.",
    "Section %d has no defined individual Even Page footer. The Even pages of Section %d are currently using the Even Page footer of %s. %s.",
    "Section %d has no defined individual Odd Page footer. The Odd pages of Section %d are currently using the Odd Page footer of %s. %s.",
    "Section %d has no defined individual First Page header. The First page of Section %d is currently using the First Page header of %s. %s.",
    "Section %d has no defined individual First Page footer. The First page of Section %d is currently using the First Page footer of %s. %s."};

// The %d is the number of the section that gets its own header or footer.
const std::array<std::string_view, 6> HFCreateOwnCaptions = {
    "Create own Even Page header for Section %d",
    "Create own Odd Page header for Section %d",
    "Create own Even Page footer for Section %d",
    "Create own Odd Page footer for Section %d",
    "Create own First Page header for Section %d",
    "Create own First Page footer for Section %d"};

// Entry 0 is the header and entry 1 the footer. The kinds of HeaderFooterKindNames don't reduce to
// this by a simple rule: 0, 1 and 4 give 0; 2, 3 and 5 give 1.
const std::array<std::string_view, 2> HFWords = {
    "header",
    "footer"};

// Each text takes one %s, the thing to be acted on: "header" gives "Click to view header".
// Creating and creating an own one are separate entries, because in the second case the section is
// using another section's until then.
const std::array<std::string_view, 4> HFClickHints = {
    "Click to create %s for highlighted section",
    "Click to view %s",
    "Click to create own %s for highlighted section",
    "Click to delete %s"};

// Entry 0 puts the notes straight after the last line of text, which on a short page is higher up
// than the bottom that entry 1 stands for.
const std::array<std::string_view, 2> FootnotePositionNames = {
    "below text",
    "bottom of page"};

// The entries go from the widest range of numbering to the narrowest: the whole document, one
// section, one page.
const std::array<std::string_view, 3> NoteRestartNames = {
    "numbering continues from previous section",
    "numbering restarts with each new section",
    "numbering restarts on each new page"};

// A table of its own, as endnotes collect at the end of a section or document and share no
// position with footnotes.
const std::array<std::string_view, 2> EndnotePositionNames = {
    "end of section",
    "end of document"};

// Both texts begin with a preposition and complete a phrase, so they aren't fit to be shown alone.
const std::array<std::string_view, 2> RevealCaretScopes = {
    "at current cursor position",
    "of current selection"};

// Continues the scopes above for the case where a header (0) or footer (1) is active.
const std::array<std::string_view, 2> RevealHFScopes = {
    "of active header",
    "of active footer"};

// The last two entries are about things that are left over or don't work, while the first six
// describe formatting and content that is present.
const std::array<std::string_view, 8> RevealCategoryNames = {
    "Font formatting",
    "Paragraph formatting",
    "Styles",
    "Language",
    "Objects and special characters",
    "Fields",
    "Unused styles",
    "Broken bookmark links"};

// The order is document, header, footer, selection, caret position, and the other five-entry
// Reveal tables keep to it. The arguments are %d, %s, %s: the first two stand between a pair of
// \x01 bytes and are parted by \x02 and \x03, so these control bytes have to stay in place around
// them when the wording is edited.
const std::array<std::string_view, 5> RevealFormattedWithTexts = {
    "\rThe document is formatted with \x01\x02%d\x03%s\x01%s.",
    "\rThe active header is formatted with \x01\x02%d\x03%s\x01%s.",
    "\rThe active footer is formatted with \x01\x02%d\x03%s\x01%s.",
    "\rThe selection is formatted with \x01\x02%d\x03%s\x01%s.",
    "\rThe text at current cursor position is formatted with \x01\x02%d\x03%s\x01%s."};

// Has four entries and not five, as there is no form for the caret position. Index 4, valid in the
// neighbouring tables, would run past the end here.
const std::array<std::string_view, 4> RevealIncludesTexts = {
    "\rThe document includes:\r",
    "\rThe active header includes:\r",
    "\rThe active footer includes:\r",
    "\rThe selection includes:\r"};

// Complete sentences without arguments, each closed by the control byte \x0f after its full stop.
// The byte is part of the text and must be kept when a sentence is changed.
const std::array<std::string_view, 5> RevealFontMatchTexts = {
    "The font formatting of the document completely corresponds to the font formatting of the associated paragraph style(s).\x0f",
    "The font formatting of the active header completely corresponds to the font formatting of the associated paragraph style(s).\x0f",
    "The font formatting of the active footer completely corresponds to the font formatting of the associated paragraph style(s).\x0f",
    "The font formatting of the selection completely corresponds to the font formatting of the associated paragraph style(s).\x0f",
    "The font formatting of the text at current cursor position completely corresponds to the font formatting of the associated paragraph style(s).\x0f"};

// The twin of RevealFontMatchTexts with "paragraph formatting" in place of "font formatting". A
// document can match its styles in one respect and not in the other, so the two are chosen
// separately.
const std::array<std::string_view, 5> RevealParMatchTexts = {
    "The paragraph formatting of the document completely corresponds to the paragraph formatting of the associated paragraph style(s).\x0f",
    "The paragraph formatting of the active header completely corresponds to the paragraph formatting of the associated paragraph style(s).\x0f",
    "The paragraph formatting of the active footer completely corresponds to the paragraph formatting of the associated paragraph style(s).\x0f",
    "The paragraph formatting of the selection completely corresponds to the paragraph formatting of the associated paragraph style(s).\x0f",
    "The paragraph formatting of the text at current cursor position completely corresponds to the paragraph formatting of the associated paragraph style(s).\x0f"};

// The language stands between two \x01 bytes, with a number after \x02 and its name after \x03, as
// in RevealFormattedWithTexts but without the last %s.
const std::array<std::string_view, 5> RevealLanguageTexts = {
    "\rThe document is marked as belonging to the \x01\x02%d\x03%s\x01 language.",
    "\rThe active header is marked as belonging to the \x01\x02%d\x03%s\x01 language.",
    "\rThe active footer is marked as belonging to the \x01\x02%d\x03%s\x01 language.",
    "\rThe selection is marked as belonging to the \x01\x02%d\x03%s\x01 language.",
    "\rThe text at current cursor position is marked as belonging to the \x01\x02%d\x03%s\x01 language."};

// The byte \x0f stands at both ends here, where the match texts above have it at the end only. It
// comes before the carriage return, so it belongs to what precedes the new line.
const std::array<std::string_view, 5> RevealNoObjectsTexts = {
    "\x0f\rThe document contains no objects or special characters.\x0f",
    "\x0f\rThe active header contains no objects or special characters.\x0f",
    "\x0f\rThe active footer contains no objects or special characters.\x0f",
    "\x0f\rThe selection contains no objects or special characters.\x0f",
    "\x0f\rThe text at current cursor position contains no objects or special characters.\x0f"};

// Plural names in small letters for a listing within a sentence. The order is this table's own:
// long dashes are entry 7 here but entry 0 in SpecialSymbolNames, so the two can't share an index.
const std::array<std::string_view, 19> RevealObjectKindNames = {
    "section breaks",
    "column breaks",
    "page breaks",
    "line breaks",
    "tab characters",
    "nonbreaking spaces",
    "nonbreaking hyphens",
    "long dashes",
    "short dashes",
    "Em spaces",
    "En spaces",
    "thin spaces",
    "optional hyphens",
    "pictures",
    "horizontal lines",
    "tables",
    "footnote references",
    "endnote references",
    "hyperlinks"};

// Entry 0 is for footnotes and entry 1 for endnotes; both mark the n of "note", so the access key
// is the same.
const std::array<std::string_view, 2> NoteSelectPrompts = {
    "Select foot&note:",
    "Select end&note:"};

// The %s takes the words of the list. OverusedInputLabels names the same four lists in the same
// order.
const std::array<std::string_view, 4> OverusedListHeadings = {
    "Words to ignore: %s",
    "Inflected forms: %s",
    "Homophones: %s",
    "Unwanted words: %s"};

// The keys are i, I, H and U, and Windows doesn't tell capitals from small letters, so the first
// two answer to one key. The doubled ampersand shows as one.
const std::array<std::string_view, 4> OverusedInputLabels = {
    "Word to &ignore:",
    "&Inflected forms:",
    "&Homophones:",
    "&Unwanted words && phrases:"};

// Entry 0 asks for pairs, while entries 1 and 2 take sets of two or more. A line is one set, which
// is why the examples are broken with carriage returns and the words within them are parted by
// commas without a space.
const std::array<std::string_view, 3> OverusedInputInstructions = {
    "Enter word pairs.\rSeparate words with a comma.\r\rExample: problem,problematic",
    "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rclose,closing\rbad,worse,worst",
    "Enter sets of two or more words.\rSeparate words with a comma.\r\rExamples:\rI,eye\rallusion,elusion,illusion"};

// The first two entries are alternatives, as a list has one order at a time; the other four can be
// on or off independently.
const std::array<std::string_view, 6> OverusedOptionNames = {
    "Sort in alphabetical order",
    "Sort by frequency",
    "Bring unwanted words to top",
    "Group inflected forms",
    "Report numerals",
    "Report phrases"};

// Goes from the smallest part to the whole table. Only deleting cells has the three dots, because
// it has to ask how the remaining cells should close up.
const std::array<std::string_view, 4> TableDeleteCaptions = {
    "Delete Cells...",
    "Delete Columns",
    "Delete Rows",
    "Delete Table"};

// Entry 1 is for a selection of text that is to fill the new table, and entry 0 for an empty one.
const std::array<std::string_view, 2> TableInsertCaptions = {
    "Insert Table",
    "Convert Text to Table"};

// Entry 3 amounts to entries 1 and 2 together, and entry 0 undoes them.
const std::array<std::string_view, 4> BorderPresetNames = {
    "Remove all borders",
    "Set inside borders",
    "Set outside borders",
    "Set all borders"};

// The hyphen at index 2 is no command but the usual sign for a dividing line in a menu. It takes
// up an index all the same, so the paste commands are 3 and 4.
const std::array<std::string_view, 5> BorderCopyPasteCaptions = {
    "Copy Border",
    "Copy All Borders",
    "-",
    "Paste Border",
    "Paste All Borders"};

// The bytes \xBC, \xBD and \xBE are the quarter, half and three-quarter signs. The widths aren't
// evenly spaced, going from 1 1/2 to 2 1/4 and then to 3 points, so an index has to be translated
// to a width through a table.
const std::array<std::string_view, 9> BorderWidthNames = {
    "\xBC pt",
    "\xBD pt",
    "\xBE pt",
    "1 pt",
    "1 \xBD pt",
    "2 \xBC pt",
    "3 pt",
    "4 \xBD pt",
    "6 pt"};

// These are the topics of a settings page and not names of the parts themselves, which is why the
// wording varies between an object and one of its properties.
const std::array<std::string_view, 10> PersonalizationTopics = {
    "Toolbars style",
    "Toolbar buttons",
    "Document Bar",
    "Toolbars autohide",
    "The Control Board",
    "GUI background color",
    "Rulers",
    "Colors of the document window",
    "Sounds",
    "Backup Files"};

// Indexes 0 to 12 are sheets, 13 to 34 envelopes and 35 the custom size. FindEnvelopeSize starts
// at 13 and Units.h fixes 35 and 36, so a new sheet or envelope means changing those numbers as
// well. The sizes are in twips: 8 1/2 in is 12240 and 210 mm is 11905. The first entry within 20
// twips wins in either orientation, so two entries of one group must differ by more than that; the
// B4 sheet and envelope are 56 apart in height.
const std::array<TPageFormat, 36> PageFormats = {{
    {12240, 15840, 1, "US Letter, ^8 1/2^ x ^11^ in"},
    {12240, 20160, 5, "US Legal, ^8 1/2^ x ^14^ in"},
    {24480, 31680, 0, "C sheet, ^17^ x ^22^ in"},
    {15840, 24480, 3, "Tabloid, ^11^ x ^17^ in"},
    {7920, 12240, 6, "Statement, ^5 1/2^ x ^8 1/2^ in"},
    {10440, 15120, 7, "Executive, ^7 1/4^ x ^10 1/2^ in"},
    {12240, 18720, 14, "Folio, ^8 1/2^ x ^13^ inch"},
    {12189, 15591, 15, "Quarto, ^215^ x ^275^ mm"},
    {16838, 23811, 8, "A3 sheet, ^297^ x ^420^ mm"},
    {11905, 16838, 9, "A4 sheet, ^210^ x ^297^ mm"},
    {8391, 11905, 11, "A5 sheet, ^148^ x ^210^ mm"},
    {14173, 20069, 12, "B4 sheet, ^250^ x ^354^ mm"},
    {10318, 14570, 13, "B5 (JIS) sheet, ^182^ x ^257^ mm"},
    {5580, 12780, 19, "#9 Envelope, ^3 7/8^ x ^8 7/8^ in"},
    {5940, 13680, 20, "#10 Envelope, ^4 1/8^ x ^9 1/2^ in"},
    {6480, 14940, 21, "#11 Envelope, ^4 1/2^ x ^10 3/8^ in"},
    {6840, 15840, 22, "#12 Envelope, ^4 3/4^ x ^11^ in"},
    {7200, 16560, 23, "#14 Envelope, ^5^ x ^11 1/2^ in"},
    {5220, 9360, 38, "6 3/4 Envelope, ^3 5/8^ x ^6 1/2^ in"},
    {5580, 10800, 37, "Monarch Envelope, ^3 7/8^ x ^7 1/2^ in"},
    {18369, 25965, 29, "C3 Envelope, ^324^ x ^458^ mm"},
    {12983, 18369, 30, "C4 Envelope, ^229^ x ^324^ mm"},
    {9184, 12983, 28, "C5 Envelope, ^162^ x ^229^ mm"},
    {6463, 9184, 31, "C6 Envelope, ^114^ x ^162^ mm"},
    {6463, 12983, 32, "C65 Envelope, ^114^ x ^229^ mm"},
    {14173, 20013, 33, "B4 Envelope, ^250^ x ^353^ mm"},
    {9978, 14173, 34, "B5 Envelope, ^176^ x ^250^ mm"},
    {7087, 9978, 35, "B6 Envelope, ^125^ x ^176^ mm"},
    {12472, 17575, 0, "E4 Envelope, ^220^ x ^310^ mm"},
    {8787, 12472, 0, "E5 Envelope, ^155^ x ^220^ mm"},
    {6236, 8787, 0, "E6 Envelope, ^110^ x ^155^ mm"},
    {6236, 12472, 27, "E65 (or DL) Envelope, ^110^ x ^220^ mm"},
    {8787, 12643, 0, "M5 Envelope, ^155^ x ^223^ mm"},
    {6350, 12643, 0, "M65 Envelope, ^112^ x ^223^ mm"},
    {6236, 13039, 36, "Italian Envelope, ^110^ x ^230^ mm"},
    {-1, -1, 0, "custom"}}};

// The first number is an index into FieldKindNames, so 15 is the document title, and the second
// member holds field switches. A kind may appear more than once when the switches differ: 29 alone
// gives the file name and 29 with \p the path as well. The doubled backslash in the source is one
// backslash in the text. Rows with the same kind need both members compared to be told apart.
const std::array<TInsertableField, 25> InsertableFields = {{
    {15, "", 0, "",
     "The document title as found in the \"File | Properties...\" dialog"},
    {16, "", 0, "",
     "The document subject as found in the \"File | Properties...\" dialog"},
    {19, "", 0, "",
     "The comments found in the \"File | Properties...\" dialog"},
    {18, "", 0, "",
     "The keywords found in the \"File | Properties...\" dialog"},
    {17, "", 0, "",
     "The author's name as found in the \"File | Properties...\" dialog"},
    {20, "", 0, "",
     "The name of the user who last saved the document"},
    {29, "", 0, "",
     "The document filename (not including path)"},
    {29, "\\p", 0, "Document Filename (including path)",
     "The document filename (including path)"},
    {69, "", 2, "Document File Size (in bytes)",
     "The document size in bytes"},
    {69, "\\k", 2, "Document File Size (in kilobytes)",
     "The document size in kilobytes"},
    {21, "", 4, "",
     "The date and time when the document was first saved (\"Created\" item in the \"Tools | Word Count...\" dialog)"},
    {22, "", 4, "",
     "The date and time when the document was last saved (\"Modified\" item in the \"Tools | Word Count...\" dialog)"},
    {23, "", 4, "",
     "The date and time when the document was last printed (\"Last printed\" item in the \"Tools | Word Count...\" dialog)"},
    {31, "", 4, "",
     "The system current date"},
    {32, "", 8, "",
     "The system current time"},
    {26, "", 2, "",
     "The document total number of pages (as found in the \"Tools | Word Count...\" dialog)"},
    {27, "", 2, "",
     "The document total number of words (as found in the \"Tools | Word Count...\" dialog)"},
    {28, "", 2, "",
     "The document total number of characters (as found in the \"Tools | Word Count...\" dialog)"},
    {33, "", 2, "",
     "The number of the corresponding page"},
    {65, "", 2, "",
     "The number of the corresponding section"},
    {66, "", 2, "",
     "The total number of pages in the current section"},
    {37, "", 67, "",
     "Number of the page containing the bookmark specified below"},
    {10, "", 48, "Style Reference (without numbering)",
     "Contents of the closest paragraph with style as specified below (without its automatic number, if any)"},
    {10, "\\n", 48, "Style Reference (numbering only)",
     "Number of the closest paragraph with style as specified below (without its trailing periods, if any)"},
    {72, "", 1, "",
     "Number of a footnote or endnote"}}};

// The values are 0x00BBGGRR with red in the lowest byte, the reverse of the order used on web
// pages: Orange, #FFA500 there, is 0x0000A5FF here. The rows are sorted by rising value and no
// value appears twice, so a colour has one name. A new row should go in at its place in that
// order, with its bytes turned round.
const std::array<TNamedColor, 139> NamedColors = {{
    {0x00000000, "Black"},
    {0x00000080, "Maroon"},
    {0x0000008B, "Dark Red"},
    {0x000000FF, "Red"},
    {0x000045FF, "Orange Red"},
    {0x00006400, "Dark Green"},
    {0x00008000, "Green"},
    {0x00008080, "Olive"},
    {0x00008CFF, "Dark Orange"},
    {0x0000A5FF, "Orange"},
    {0x0000D7FF, "Gold"},
    {0x0000FC7C, "Lawn Green"},
    {0x0000FF00, "Lime"},
    {0x0000FF7F, "Chartreuse"},
    {0x0000FFFF, "Yellow"},
    {0x000B86B8, "Dark Golden Rod"},
    {0x0013458B, "Saddle Brown"},
    {0x001E69D2, "Chocolate"},
    {0x0020A5DA, "Golden Rod"},
    {0x002222B2, "Fire Brick"},
    {0x00228B22, "Forest Green"},
    {0x00238E6B, "Olive Drab"},
    {0x002A2AA5, "Brown"},
    {0x002D52A0, "Sienna"},
    {0x002F6B55, "Dark Olive Green"},
    {0x002FFFAD, "Green Yellow"},
    {0x0032CD32, "Lime Green"},
    {0x0032CD9A, "Yellow Green"},
    {0x003C14DC, "Crimson"},
    {0x003F85CD, "Peru"},
    {0x004763FF, "Tomato"},
    {0x004F4F2F, "Dark Slate Gray"},
    {0x00507FFF, "Coral"},
    {0x00578B2E, "Sea Green"},
    {0x005C5CCD, "Indian Red"},
    {0x0060A4F4, "Sandy Brown"},
    {0x00696969, "Dim Gray"},
    {0x006BB7BD, "Dark Khaki"},
    {0x00701919, "Midnight Blue"},
    {0x0071B33C, "Medium Sea Green"},
    {0x007280FA, "Salmon"},
    {0x007A96E9, "Dark Salmon"},
    {0x007AA0FF, "Light Salmon"},
    {0x007FFF00, "Spring Green"},
    {0x00800000, "Navy"},
    {0x00800080, "Purple"},
    {0x00808000, "Teal"},
    {0x00808080, "Gray"},
    {0x008080F0, "Light Coral"},
    {0x0082004B, "Indigo"},
    {0x008515C7, "Medium Violet Red"},
    {0x0087B8DE, "Burly Wood"},
    {0x008B0000, "Dark Blue"},
    {0x008B008B, "Dark Magenta"},
    {0x008B3D48, "Dark Slate Blue"},
    {0x008B8B00, "Dark Cyan"},
    {0x008CB4D2, "Tan"},
    {0x008CE6F0, "Khaki"},
    {0x008F8FBC, "Rosy Brown"},
    {0x008FBC8F, "Dark Sea Green"},
    {0x00908070, "Slate Gray"},
    {0x0090EE90, "Light Green"},
    {0x009314FF, "Deep Pink"},
    {0x009370DB, "Pale Violet Red"},
    {0x0098FB98, "Pale Green"},
    {0x00993366, "Rebecca Purple"},
    {0x00998877, "Light Slate Gray"},
    {0x009AFA00, "Medium Spring Green"},
    {0x00A09E5F, "Cadet Blue"},
    {0x00A9A9A9, "Dark Gray"},
    {0x00AAB220, "Light Sea Green"},
    {0x00AACD66, "Medium Aqua Marine"},
    {0x00AAE8EE, "Pale Golden Rod"},
    {0x00ADDEFF, "Navajo White"},
    {0x00B3DEF5, "Wheat"},
    {0x00B469FF, "Hot Pink"},
    {0x00B48246, "Steel Blue"},
    {0x00B5E4FF, "Moccasin"},
    {0x00B9DAFF, "Peach Puff"},
    {0x00C0C0C0, "Silver"},
    {0x00C1B6FF, "Light Pink"},
    {0x00C4E4FF, "Bisque"},
    {0x00CBC0FF, "Pink"},
    {0x00CC3299, "Dark Orchid"},
    {0x00CCD148, "Medium Turquoise"},
    {0x00CD0000, "Medium Blue"},
    {0x00CD5A6A, "Slate Blue"},
    {0x00CDEBFF, "Blanched Almond"},
    {0x00CDFAFF, "Lemon Chiffon"},
    {0x00D0E040, "Turquoise"},
    {0x00D1CE00, "Dark Turquoise"},
    {0x00D2FAFA, "Light Golden Rod Yellow"},
    {0x00D30094, "Dark Violet"},
    {0x00D355BA, "Medium Orchid"},
    {0x00D3D3D3, "Light Gray"},
    {0x00D4FF7F, "Aquamarine"},
    {0x00D5EFFF, "Papaya Whip"},
    {0x00D670DA, "Orchid"},
    {0x00D7EBFA, "Antique White"},
    {0x00D8BFD8, "Thistle"},
    {0x00DB7093, "Medium Purple"},
    {0x00DCDCDC, "Gainsboro"},
    {0x00DCF5F5, "Beige"},
    {0x00DCF8FF, "Cornsilk"},
    {0x00DDA0DD, "Plum"},
    {0x00DEC4B0, "Light Steel Blue"},
    {0x00E0FFFF, "Light Yellow"},
    {0x00E16941, "Royal Blue"},
    {0x00E1E4FF, "Misty Rose"},
    {0x00E22B8A, "Blue Violet"},
    {0x00E6D8AD, "Light Blue"},
    {0x00E6E0B0, "Powder Blue"},
    {0x00E6F0FA, "Linen"},
    {0x00E6F5FD, "Old Lace"},
    {0x00EBCE87, "Sky Blue"},
    {0x00ED9564, "Cornflower Blue"},
    {0x00EE687B, "Medium Slate Blue"},
    {0x00EE82EE, "Violet"},
    {0x00EEEEAF, "Pale Turquoise"},
    {0x00EEF5FF, "Sea Shell"},
    {0x00F0FAFF, "Floral White"},
    {0x00F0FFF0, "Honey Dew"},
    {0x00F0FFFF, "Ivory"},
    {0x00F5F0FF, "Lavender Blush"},
    {0x00F5F5F5, "White Smoke"},
    {0x00FACE87, "Light Sky Blue"},
    {0x00FAE6E6, "Lavender"},
    {0x00FAFAFF, "Snow"},
    {0x00FAFFF5, "Mint Cream"},
    {0x00FF0000, "Blue"},
    {0x00FF00FF, "Magenta"},
    {0x00FF901E, "Dodger Blue"},
    {0x00FFBF00, "Deep Sky Blue"},
    {0x00FFF8F0, "Alice Blue"},
    {0x00FFF8F8, "Ghost White"},
    {0x00FFFF00, "Aqua"},
    {0x00FFFFE0, "Light Cyan"},
    {0x00FFFFF0, "Azure"},
    {0x00FFFFFF, "White"}}};

// The upper 16 bits are the last character of a block and the lower 16 the first: 0x024F0180 runs
// from U+0180 to U+024F. The blocks rise and don't overlap, but there are gaps, such as U+07C0 to
// U+08FF, so a character may belong to none. Basic Latin starts at U+0020 and leaves out the
// control characters. From 0x9FFF4E00 on the top bit is set, so the upper half has to be taken
// with an unsigned shift. Characters above U+FFFF don't fit this form.
const std::array<TUnicodeBlock, 120> UnicodeBlocks = {{
    {0x007F0020, "Basic Latin"},
    {0x00FF0080, "Latin-1"},
    {0x017F0100, "Latin Extended-A"},
    {0x024F0180, "Latin Extended-B"},
    {0x02AF0250, "IPA Extensions"},
    {0x02FF02B0, "Spacing Modifier Letters"},
    {0x036F0300, "Combining Diacritical Marks"},
    {0x03FF0370, "Greek and Coptic"},
    {0x04FF0400, "Cyrillic"},
    {0x052F0500, "Cyrillic Supplementary"},
    {0x058F0530, "Armenian"},
    {0x05FF0590, "Hebrew"},
    {0x06FF0600, "Arabic"},
    {0x074F0700, "Syriac"},
    {0x077F0750, "Arabic Supplement"},
    {0x07BF0780, "Thaana"},
    {0x097F0900, "Devanagari"},
    {0x09FF0980, "Bengali"},
    {0x0A7F0A00, "Gurmukhi"},
    {0x0AFF0A80, "Gujarati"},
    {0x0B7F0B00, "Oriya"},
    {0x0BFF0B80, "Tamil"},
    {0x0C7F0C00, "Telugu"},
    {0x0CFF0C80, "Kannada"},
    {0x0D7F0D00, "Malayalam"},
    {0x0DFF0D80, "Sinhala"},
    {0x0E7F0E00, "Thai"},
    {0x0EFF0E80, "Lao"},
    {0x0FFF0F00, "Tibetan"},
    {0x109F1000, "Myanmar"},
    {0x10FF10A0, "Georgian"},
    {0x11FF1100, "Hangul Jamo"},
    {0x137F1200, "Ethiopic"},
    {0x139F1380, "Ethiopic Supplement"},
    {0x13FF13A0, "Cherokee"},
    {0x167F1400, "Unified Canadian Aboriginal Syllabics"},
    {0x169F1680, "Ogham"},
    {0x16FF16A0, "Runic"},
    {0x171F1700, "Tagalog"},
    {0x173F1720, "Hanunoo"},
    {0x175F1740, "Buhid"},
    {0x177F1760, "Tagbanwa"},
    {0x17FF1780, "Khmer"},
    {0x18AF1800, "Mongolian"},
    {0x194F1900, "Limbu"},
    {0x197F1950, "Tai Le"},
    {0x19DF1980, "New Tai Lue"},
    {0x19FF19E0, "Khmer Symbols"},
    {0x1A1F1A00, "Buginese"},
    {0x1D7F1D00, "Phonetic Extensions"},
    {0x1DBF1D80, "Phonetic Extensions Supplement"},
    {0x1DFF1DC0, "Combining Diacritical Marks Supplement"},
    {0x1EFF1E00, "Latin Extended Additional"},
    {0x1FFF1F00, "Greek Extended"},
    {0x206F2000, "General Punctuation"},
    {0x209F2070, "Superscripts and Subscripts"},
    {0x20CF20A0, "Currency Symbols"},
    {0x20FF20D0, "Combining Diacritical Marks for Symbols"},
    {0x214F2100, "Letterlike Symbols"},
    {0x218F2150, "Number Forms"},
    {0x21FF2190, "Arrows"},
    {0x22FF2200, "Mathematical Operators"},
    {0x23FF2300, "Miscellaneous Technical"},
    {0x243F2400, "Control Pictures"},
    {0x245F2440, "Optical Character Recognition"},
    {0x24FF2460, "Enclosed Alphanumerics"},
    {0x257F2500, "Box Drawing"},
    {0x259F2580, "Block Elements"},
    {0x25FF25A0, "Geometric Shapes"},
    {0x26FF2600, "Miscellaneous Symbols"},
    {0x27BF2700, "Dingbats"},
    {0x27EF27C0, "Miscellaneous Mathematical Symbols-A"},
    {0x27FF27F0, "Supplemental Arrows-A"},
    {0x28FF2800, "Braille Patterns"},
    {0x297F2900, "Supplemental Arrows-B"},
    {0x29FF2980, "Miscellaneous Mathematical Symbols-B"},
    {0x2AFF2A00, "Supplemental Mathematical Operators"},
    {0x2BFF2B00, "Miscellaneous Symbols and Arrows"},
    {0x2C5F2C00, "Glagolitic"},
    {0x2CFF2C80, "Coptic"},
    {0x2D2F2D00, "Georgian Supplement"},
    {0x2D7F2D30, "Tifinagh"},
    {0x2DDF2D80, "Ethiopic Extended"},
    {0x2E7F2E00, "Supplemental Punctuation"},
    {0x2EFF2E80, "CJK Radicals Supplement"},
    {0x2FDF2F00, "Kangxi Radicals"},
    {0x2FFF2FF0, "Ideographic Description Characters"},
    {0x303F3000, "CJK Symbols and Punctuation"},
    {0x309F3040, "Hiragana"},
    {0x30FF30A0, "Katakana"},
    {0x312F3100, "Bopomofo"},
    {0x318F3130, "Hangul Compatibility Jamo"},
    {0x319F3190, "Kanbun"},
    {0x31BF31A0, "Bopomofo Extended"},
    {0x31EF31C0, "CJK Strokes"},
    {0x31FF31F0, "Katakana Phonetic Extensions"},
    {0x32FF3200, "Enclosed CJK Letters and Months"},
    {0x33FF3300, "CJK Compatibility"},
    {0x4DBF3400, "CJK Unified Ideographs Extension A"},
    {0x4DFF4DC0, "Yijing Hexagram Symbols"},
    {0x9FFF4E00, "CJK Unified Ideographs"},
    {0xA48FA000, "Yi Syllables"},
    {0xA4CFA490, "Yi Radicals"},
    {0xA71FA700, "Modifier Tone Letters"},
    {0xA82FA800, "Syloti Nagri"},
    {0xD7AFAC00, "Hangul Syllables"},
    {0xDB7FD800, "High Surrogates"},
    {0xDBFFDB80, "High Private Use Surrogates"},
    {0xDFFFDC00, "Low Surrogates"},
    {0xF8FFE000, "Private Use Area"},
    {0xFAFFF900, "CJK Compatibility Ideographs"},
    {0xFB4FFB00, "Alphabetic Presentation Forms"},
    {0xFDFFFB50, "Arabic Presentation Forms-A"},
    {0xFE0FFE00, "Variation Selectors"},
    {0xFE1FFE10, "Vertical Forms"},
    {0xFE2FFE20, "Combining Half Marks"},
    {0xFE4FFE30, "CJK Compatibility Forms"},
    {0xFE6FFE50, "Small Form Variants"},
    {0xFEFFFE70, "Arabic Presentation Forms-B"},
    {0xFFEFFF00, "Halfwidth and Fullwidth Forms"}}};

// A row pairs the scheme's display name with its colours in packed text. The texts differ in
// length from row to row, so the length of one says nothing about that of the next, and a name
// must be moved together with its text.
const std::array<TBuiltInColorScheme, 17> BuiltInColorSchemes = {{
    {"Standard",
     ""},
    {"Deep Blue",
     "00FFFF0000FFCC9900FFFFFF0080000000E0C1B800F1A99400FFFFFF00CA0E0400B8941600C4B65500FD1C540000FFFF00808080FFFFFFFF"},
    {"Mustard Mood",
     "00FF0000FFFFFFFF00FFFF000099C6C8006262620000800000C0C0C000ABB72000BBE16A00D9D373000000FFFFFFFFFF0000FFFFFFFFFFFF"},
    {"Tomato Rhapsody",
     "00D6D66DFFFFFFFF00FFFFFF000404DB00FFFFFF000000800000FFFF0031B5CC003AB14D0097CC80000112E2000000000000FFFF00FFFF00"},
    {"Cucumber Paradise",
     "00800000FFFFFFFF008000000094B8270000FFFF00EEC41C00808000007ABB4F006488700086DF6C008000000000000000808080000000FF"},
    {"Titanic Silence",
     "00800000FFFFFFFF0080000000C0C0C00040404000DDDFDB008080000097919100B3ACAC00CBC9C90068686800FF000000FFFFFF000000FF"},
    {"Lilac Mist",
     "FFFFFFFFFFFFFFFFFFFFFFFF00F1C5C60049370C00EB7A9E00CD3A6A00E3C99DFFFFFFFF00C5B127FFFFFFFFFFFFFFFF00FFFF00"},
    {"Quillora Wind",
     "FFFFFFFFFFFFFFFFFFFFFFFF00E4DF0EFFFFFFFF0096833400FF000000DAC52C00B8AB34FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
    {"Sleepwalker's Fantasy",
     "00E4E4E40080000000908070000000000080808000484848008B8B8B00808080005B5B5B0091919100B3DEF500FFFFFF"},
    {"Arctic Kiss",
     "00000000FFFFFFFF00FF000000FCF3E40026151100F1C29400CD917E00FD8E8800E7BE3400FFFFFF00FD1C540000000000C0C0C0FFFFFFFF"},
    {"Desert Soul",
     "00455EA5FFFFFFFF001313D700D1F8FC006800D000A4AA55FFFFFFFF00B7C0E100788CC700C9F3F5"},
    {"Shark Mouth",
     "00B12E79FFFFFFFF000000FF00D0CCB0000606FF00BFCCFDFFFFFFFF00D5ACB500FFFFFF007791F7FFFFFFFFFFFFFFFFFFFFFFFF00FFFF00"},
    {"Green Dream",
     "00000000FFFFFFFF0000000000E4FFD90080800000D2D1BDFFFFFFFF000BE005003AA63500FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000FF"},
    {"Coconut Nature",
     "00FFCC9900CC99FF00FFFFFF0040008000DCABDE007B8E8100FFFFFF00007DC80000B1EC"},
    {"Last Day of Pompeii",
     "FFFFFFFFFFFFFFFF000000CA00ADB0CD002D2D5E00B0D8FFFFFFFFFF000E25F300DBFFFF00B1B7FE00C5254500000000"},
    {"Simply Pink",
     "003F4594FFFFFFFF00FF000000EBD7FF003D67E700B4B4CD001C768C0033BBFD00007AF400FFFFFF0000000000000000"},
    {"Plum Aroma",
     "00D9D9FF00FFFFCC0000FF00009E6F0C0011F10500C5B57E007B063500FF9C3900D96C0000EAD2C80000000000000000"}}};

// The index is the number of the field kind, the same number that opens a row of InsertableFields:
// 37 is the page reference in both. Empty entries keep the numbers of the others in place, and the
// trailing comments give those numbers as a check. A kind that gains a name replaces the empty
// text at its index; inserting a line would shift all that follow.
const std::array<std::string_view, 92> FieldKindNames = {
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Style Reference",  // 10
    "",
    "",
    "TOC",  // 13
    "",
    "Document Title",  // 15
    "Document Subject",  // 16
    "Document Author",  // 17
    "Document Keywords",  // 18
    "Document Comments",  // 19
    "Last Saved By",  // 20
    "Creation Date",  // 21
    "Last Save Date",  // 22
    "Print Date",  // 23
    "",
    "",
    "Page Count",  // 26
    "Word Count",  // 27
    "Character Count",  // 28
    "Document Filename",  // 29
    "",
    "Current Date",  // 31
    "Current Time",  // 32
    "Current Page Number",  // 33
    "",
    "",
    "",
    "Page Reference",  // 37
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Symbol",  // 57
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Number of Current Section",  // 65
    "Section Page Count",  // 66
    "",
    "",
    "Document File Size",  // 69
    "",
    "",
    "Note Reference",  // 72
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "Hyperlink",  // 88
    "",
    "List Element",  // 90
    ""};

// The first number is the primary language id, 12 for French and 10 for Spanish, so a full
// language id has to be masked with 0x3FF before it is compared. The escapes are the code page
// 1252 bytes of the joined ae and oe and of the raised a and o of Spanish ordinals.
const std::array<TLangSpecificOption, 2> LangAutoCorrectOptions = {{
    {12, 3, "Replace \"ae\" with \"\xE6\", \"oe\" with \"\x9C\""},
    {10, 1, "Replace \"a\" and \"o\" in ordinals with \"\xAA\" and \"\xBA\" (\"1o\" >> \"1\xBA\")"}}};

// Has the same form as the AutoCorrect table and a single row, for French, where capitals are
// often written without their accents.
const std::array<TLangSpecificOption, 1> LangSpellcheckOptions = {{
    {12, 1, "Accept unaccented uppercase words (EDITION) as correctly spelt"}}};
