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
class TField;
struct THyphenationSettings;
struct TGenerateTOC_Options;
struct TFragment;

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

  // Navigation, bookmark, hyperlink, field and note commands; clips, index
  // and locked selections.
  // The floating browse toolbar at the window's browse button; hiding it.
  std::function<void(TDoc& Doc)> ShowBrowseToolbar;
  std::function<void()> HideBrowseToolbar;
  // Browsing by find: searches once more; false when the find window holds no valid search.
  std::function<bool(TDoc& Doc, bool Backward)> FindAgain;
  // The overused-words window steps through its repetitions (page 0) or long sentences (page 1).
  std::function<void(std::int32_t Page, bool Backward)> StepOverusedWords;
  // Browsing by page (print layout only).
  std::function<void(TDoc& Doc, bool Backward)> BrowsePage;
  std::function<void()> ShowGoToWindow;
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
  std::function<bool(std::uint8_t& FieldType, std::u16string& Instruction)> ShowFieldDialog;
  // The note options of the caret's section, applied by the dialog to its
  // "Apply to" choice: 0 insert, 2 applied only, 1 cancelled.
  std::function<int(TDoc& Doc, bool InsertMode)> ShowNoteOptionsDialog;
  // The Control Board's clip library page: the selected clip's file (empty:
  // none); whether the page is shown and its folder holds clips; that
  // folder's clips in list order; choosing the selected clip; rescanning.
  std::function<std::string()> SelectedClip;
  std::function<bool()> ClipPageHasClips;
  std::function<std::vector<std::string>()> ClipFolderFiles;
  std::function<void(const std::string& File)> SelectClip;
  std::function<void()> RefreshClipLibrary;
  std::function<void()> ShowClipLibraryOptionsDialog;
  // Saves the selection as a new clip (the clip-name pop-up, the folder).
  std::function<void(TDoc& Doc)> AddSelectionToClipLibrary;
  // The clip library page on its "Tables" folder.
  std::function<void()> ShowQuickTables;
  // The index dialogs: the INDEX instruction (true on OK); the XE
  // instruction (1 insert it, 8 mark all occurrences, else cancelled).
  std::function<bool(std::u16string& Instruction, bool OutsideTable)> ShowIndexDialog;
  std::function<int(std::u16string& Instruction)> ShowIndexEntryDialog;
  // The Control Board's index page: the number of entries selected, and its
  // commands 5305 (edit), 5310 (delete), 5320 (go to).
  std::function<std::int32_t()> SelectedIndexEntryCount;
  std::function<void(TCommandId Id)> RunIndexPageCommand;
  // The Open dialog for one document (Index AutoMark); false when cancelled.
  std::function<bool(std::string& FileName)> ChooseDocumentFile;
  // The locked fragments selected on the Control Board's selection page.
  std::function<std::vector<TFragment>()> SelectedLockedFragments;

  // View commands.

  // Paragraph, list and style commands.

  // Font and language commands.

  // Picture, section, page-number and Format Palette commands; tables.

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
