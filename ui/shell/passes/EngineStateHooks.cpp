// What the document engine, painting, text access and the command texts
// read of the options and of the shell's state: each member answers from
// the option or the state its declaration names.
#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/Colors.h"
#include "core/utils/Utils.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/ModeFlags.h"
#include "document/model/Section.h"
#include "document/model/Statistics.h"
#include "document/model/TableGeometry.h"
#include "document/model/TextAccess.h"
#include "operations/LocationPreview.h"
#include "platform/nls/Nls.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandNames.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/Ruler.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/clipboard/ClippyBank.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/passes/PassHooks.h"
#include "ui/shell/passes/Passes.h"
#include "ui/shell/passes/UpdatePass.h"

namespace {

// View flags: picture placeholders, white space between pages hidden,
// special symbols.
constexpr std::uint16_t viewPlaceholders = 0x0001, viewWhiteSpaceHidden = 0x0008, viewSpecialSymbols = 0x0040;
// Edit flags: format the word at the caret without a selection, Internet
// addresses read as words.
constexpr std::int32_t editFormatWithoutSelection = 0x80, editLinkRecognition = 0x100;
// The spotlight option that keeps it centred vertically, so that it follows the caret.
constexpr std::uint16_t spotlightCentred = 0x40;
// Commands: special symbols, white space between pages.
constexpr TCommandId cmSpecialSymbols = 6000, cmWhiteSpace = 8110;
// The mouse tools that are format brushes: picked format, highlighter, font colour.
constexpr std::int32_t toolFormatBrush = 2, toolHighlighter = 4, toolFontColor = 5;

std::int32_t mouseTool() {
  const TMainForm* main = GetMainForm();
  return main ? main->MouseTool : 0;
}

// Runs a command with Doc as its target.
void executeOn(TDoc& Doc, TCommandId Id) {
  TCommandManager& m = CommandManager();
  m.PushTargetDoc(&Doc);
  try {
    m.Execute(Id);
  } catch (...) {
    m.PopTargetDoc();
    throw;
  }
  m.PopTargetDoc();
}

// The auto-hiding band at the top: its height, and the top of the
// document's text area in the main window's client coordinates.
bool autoHideToolbarBand(TDoc& Doc, std::int32_t& BandHeight, std::int32_t& TextAreaTop) {
  TCommandBarBand* band = GetCommandBarBand();
  TMainForm* main = GetMainForm();
  if (!band || !main || !main->Handle || !ToolbarsAutoHide() || Options.View.ToolbarAlign != 0) return false;
  if (!Doc.Form || !Doc.Form->Handle) return false;
  BandHeight = band->Height;
  POINT top{0, Doc.Form->ViewRect.top};
  ClientToScreen(Doc.Form->Handle, &top);
  ScreenToClient(main->Handle, &top);
  TextAreaTop = top.y;
  return true;
}

}  // namespace

void InstallEngineStateHooks() {
  TDocServices& d = DocServices();
  d.PreviewInPrintLayout = [] { return (Options.View.Flags & viewWhiteSpaceHidden) != 0; };
  d.SpotlightFollowsCaret = [] { return (Options.View.Spotlight & spotlightCentred) != 0; };
  d.FormatBrushMode = []() -> std::int32_t {
    const std::int32_t tool = mouseTool();
    return tool == toolFormatBrush || tool == toolHighlighter || tool == toolFontColor ? tool : 0;
  };
  d.PickedFormat = []() -> const TCharFormat* {
    return CommandHooks().BrushCharFormat ? CommandHooks().BrushCharFormat() : nullptr;
  };
  d.HighlighterColor = []() -> std::int32_t {
    const TToolbarManager* m = GetToolbarManager();
    return static_cast<std::int32_t>(m ? m->LastHighlightColor : 0x00FFFF);
  };
  d.FontBrushColor = []() -> std::int32_t {
    const TToolbarManager* m = GetToolbarManager();
    return static_cast<std::int32_t>(m ? m->LastFontColor : 0x0000FF);
  };
  d.FormPaintedDuringOperation = [](TDocForm* Form) {
    if (!Form) return;
    for (TRuler* r : {Form->Ruler, Form->VerRuler})
      if (r) r->Invalidate();
    PassState().RelayoutAll = true;
  };

  TViewServices& v = ViewServices();
  v.SpotlightSuppressed = [] { return (CommandManagerFlags & cmfSpotlightSettingsOpen) != 0; };
  v.AutoHideToolbarBand = autoHideToolbarBand;

  DocObjectServices().PicturePlaceholders = [] { return (Options.View.Flags & viewPlaceholders) != 0; };
  DocObjectServices().IsBeingPreviewed = [](const TDoc* Doc) { return Doc && Doc->Flag(mfRenderingPreview); };

  TTextAccessServices& t = TextAccessServices();
  t.LinkRecognition = [] { return (Options.Edit.Flags & editLinkRecognition) != 0; };
  t.IsSupportedFileExtension = [](const std::string& Ext) { return Options.Autocorrect.FileExts.IndexOf(Ext) >= 0; };

  // The scheme's page colour counts as custom once it is fixed rather than the system's window colour.
  TableGeometryServices().CustomPageColor = []() -> std::int32_t {
    const TColorScheme& scheme = Options.Colors.Scheme;
    return scheme.Colors[scPageBackground] != DefaultSchemeColor ? scheme.GetColor(scPageBackground)
                                                                  : static_cast<std::int32_t>(AutoColorMarker);
  };
  StatisticsServices().ClipboardHistoryFileName = [] { return GetClippyBankFileName(); };

  FieldServices().FootnoteSymbols = [] { return Options.Internal.NoteSymbols; };
  FieldServices().DefaultLanguage = []() -> std::int32_t {
    const LANGID id = GetUserDefaultLangID();
    return id ? static_cast<std::int32_t>(id) : 1033;
  };

  TCommandTextHooks& c = CommandTextHooks();
  c.BrowseKind = []() -> std::int32_t { return Options.Internal.NavObjType; };
  c.SafeguardMinutes = []() -> std::int32_t { return Options.LoadSave.AutoSave; };
  c.FormatWithoutSelection = [] { return (Options.Edit.Flags & editFormatWithoutSelection) != 0; };

  SectionServices().ShowWhiteSpace = [](TDoc& Doc) {
    if (Options.View.Flags & viewWhiteSpaceHidden) executeOn(Doc, cmWhiteSpace);
  };

  TPreviewServices& p = PreviewServices();
  p.SymbolsShown = [](TDoc&) { return (Options.View.Flags & viewSpecialSymbols) != 0; };
  p.ToggleSymbols = [](TDoc& Doc) { executeOn(Doc, cmSpecialSymbols); };
  p.ModalActionRunning = [] {
    TMainForm* main = GetMainForm();
    return GetCapture() != nullptr || (main && main->Handle && !IsWindowEnabled(main->Handle));
  };
}
