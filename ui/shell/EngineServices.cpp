// The installers of the engine and the command system that start-up calls
// before any window exists.
#include "core/text/CharClasses.h"
#include "core/text/Colors.h"
#include "core/ui/Keys.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/Formats.h"
#include "core/settings/Options.h"
#include "document/model/OptionServices.h"
#include "files/Encryption.h"
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "operations/Calculator.h"
#include "operations/Editing.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/Hyphenation.h"
#include "operations/LocationPreview.h"
#include "operations/ListOperations.h"
#include "operations/LoadServices.h"
#include "operations/Paragraphs.h"
#include "operations/PictureFormat.h"
#include "operations/SimilarFormat.h"
#include "operations/SmartSpacing.h"
#include "operations/TextConversion.h"
#include "operations/CellNavigation.h"
#include "operations/ModelEditingServices.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "platform/nls/Nls.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/CommandSystem.h"
#include "ui/shell/FileAssociations.h"
#include "ui/shell/HttpDownload.h"
#include "ui/shell/UpdateCheck.h"
#include "ui/shell/MainMenus.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/Startup.h"
#include "ui/shell/BarInstallers.h"
#include "ui/shell/ToolbarDropDownsSources.h"
#include "ui/shell/Uninstall.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/ToolbarHooks.h"
#include "ui/shell/passes/PassHooks.h"

namespace {
// The language of the user's locale, 1033 (U.S. English) when it gives none.
std::int32_t userDefaultLanguage() {
  const LANGID id = GetUserDefaultLangID();
  return id ? static_cast<std::int32_t>(id) : 1033;
}

// Adapts GetSysColor to the unsigned 32-bit result that SetSysColorSource is handed below; the
// cast keeps the colour's bits as they are.
std::uint32_t layerSysColor(int Index) { return static_cast<std::uint32_t>(GetSysColor(Index)); }
}  // namespace

// Start-up's fixed sequence: locale-dependent tables come first, then the model's services and the
// editing workers, then the command system and the shell's menus, bars and downloads. The lambdas
// stored along the way capture nothing, so each reads the options, the keys or the document it is
// given at the moment it is called, not at the moment of installing.
void InstallEngineServices() {
  // Read once and handed to both the format records and the character classes, so that the two
  // start from the same language.
  const std::int32_t language = userDefaultLanguage();
  InitLocaleDefaults();
  InitFormatRecords(language);
  InitCharClasses(language);
  // The 16-bit cast keeps the high bit of the key state as the sign: 0x8000 becomes -32768, so a
  // key that is held down reads as a negative number.
  SetKeyStateFunctions([](int Key) { return static_cast<std::int16_t>(GetKeyState(Key)); },
                       [](int Key) { return static_cast<std::int16_t>(GetAsyncKeyState(Key)); });
  SetSysColorSource(layerSysColor);
  InstallModelOptionServices();
  InstallDocumentLoadServices();
  InstallModelEditingServices();
  InstallEncryptedDocuments();
  InstallFieldWorkers();
  RegisterFieldResultWorkers();
  // Long documents wait for a longer pause before their page-dependent fields' pass.
  PassHooks().UpdatePageDependentFields = [](TDoc* Doc) { UpdatePageDependentFields(*Doc, IsIdleFor(30000)); };
  // Runs before the PreviewServices assignments below, so these have the last word over anything
  // this call may put into the same slots.
  InstallLocationPreview();
  // The instances of the selected text are searched while the option is on
  // (the find window installs the paragraph search itself).
  // (Edit option 0x10000 switches the highlighting off.)
  PreviewServices().HighlightInstances = [] { return (Options.Edit.Flags & 0x10000) == 0; };
  PreviewServices().RefreshInterface = [] { InvalidatePassUI(); };
  // The due test sits inside the hook, so the pass may call it for a document that has nothing to
  // preview and no step is taken.
  PassHooks().StepLocationPreview = [](TDoc* Doc) {
    if (LocationPreviewDue(*Doc)) StepLocationPreview(*Doc);
  };
  // The picture file loader that the editing workers install reads through the codecs.
  RegisterCodecPictureFormats();
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  RegisterParagraphWorkers();
  RegisterTextConversionWorkers();
  InstallSmartSpacing();
  RegisterPictureFormatWorkers();
  RegisterTableRowWorkers();
  RegisterTableCreationWorkers();
  RegisterTableRowsColumnsWorkers();
  RegisterCellNavigationWorkers();
  RegisterListWorkers();
  // These lambdas drop any result of the functions they call, so whoever runs a command through
  // the slots learns nothing of its outcome.
  CommandRunners().CalculateExpression = [](TDoc& Doc) { CalculateExpression(Doc); };
  CommandRunners().SelectSimilarFormatting = [](TDoc& Doc, bool Font, bool Paragraph) {
    SelectSimilarFormatting(Doc, Font, Paragraph);
  };
  CommandRunners().HyphenateManually = [](TDoc& Doc, const THyphenationSettings& Settings) {
    HyphenateManually(Doc, Settings);
  };
  InstallLineEndQuery();
  InstallSharedGlyphServices();
  RegisterDocumentFormats();
  // By now the workers and the CommandRunners slots of this function are filled; the menus and
  // bars follow the command system.
  InstallCommandSystem();
  InstallQueuedMessages();
  InstallMainMenus();
  InstallToolbars();
  InstallDocBar();
  InstallFloatingToolbar();
  InstallListPreviews();
  InstallToolbarDropDownSources();
  InstallStatusBar();
  InstallDownloadService();
  InstallUpdateCheck();
  InstallFileAssociations();
  InstallUninstaller();
  InstallFrameworkFills();
}

