// The style rows of the paragraph commands: the style list editor, updating
// a style from the selection, and the commands of the Control Board's Styles
// page, which act on the style highlighted there.
#include <string>

#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/ParagraphCommandFrame.h"
#include "ui/commands/ParamCommands.h"

namespace {

// The command manager's flag: the Styles page changed the styles.
constexpr std::uint32_t cmfStylePageChangedStyles = 0x100000;

// Gives an empty string while the hook is not installed; highlightedStyle turns that into -1, so
// its callers need no separate check.
std::string highlightedName() {
  const auto& hooks = CommandHooks();
  return hooks.SelectedStyleName ? hooks.SelectedStyleName() : std::string();
}

// The index of the style highlighted on the Styles page; -1 when the page
// shows none.
std::int32_t highlightedStyle(const TDoc& Doc) {
  const std::string name = highlightedName();
  if (name.empty() || !Doc.Styles) return -1;
  // The name is tried first and the display name only when that fails, so if one style's name
  // equals another's display name, the first lookup wins.
  const std::int32_t index = Doc.Styles->IndexOfName(name);
  return index >= 0 ? index : Doc.Styles->IndexOfDisplayName(name);
}

// A true result also means that Doc.Styles is set and the index is not negative, which the test
// for 9610 relies on when it fetches the style.
bool styleHighlighted(TCommandManager& M, const TDoc& Doc) {
  // Without the Styles page there is nothing to highlight.
  if (!RunnerReady(M, CommandHooks().SelectedStyleName)) return false;
  if (highlightedStyle(Doc) >= 0) return true;
  M.SetDisabledReason(ReasonNoStyleHighlighted);
  return false;
}

void editStyleList(TParagraphFrame& F) {
  auto* info = new TFormatStyleListInfo();
  // An unset style keeps the index the constructor gave, so FormatUnset is not copied in as if it
  // were an index.
  if (F.Current.StyleIndex != FormatUnset) info->StyleIndex = F.Current.StyleIndex;
  // Until the operation is started info belongs to this function, so each early return has to
  // delete it.
  if (!CommandRunners().EditStyleList(*info, *F.Doc.Styles)) {
    delete info;
    return;
  }
  // OK on an unchanged list: nothing to install, nothing to apply.
  if (!info->NewStyles && info->StyleIndex < 0) {
    delete info;
    return;
  }
  // The operation owns the information from here on.
  F.Doc.PerformOperation(okFormatStyles, {info});
}

void focusDocumentWindow() {
  if (CommandRunners().FocusDocumentWindow) CommandRunners().FocusDocumentWindow();
}

}  // namespace

// An id that has a case in the two switches below but lies outside these ranges would not be
// recognised here.
bool IsStyleCommand(TCommandId Id) {
  return (Id >= 9300 && Id <= 9302) || Id == 9310 || (Id >= 9600 && Id <= 9625);
}

// Runners are called without a null check, because IsStyleCommandEnabled asks for them under the
// same id. A new case that calls a runner needs its RunnerReady test there.
void RunStyleCommand(TParagraphFrame& F) {
  TDoc& doc = F.Doc;
  const TCommandRunners& r = CommandRunners();
  switch (F.Id) {
    case 9300: return editStyleList(F);
    case 9301: case 9302: r.FindCriteriaStyle(F.Id == 9302); return;
    case 9310: {
      // -1 names no particular style, unlike 9609, which passes the highlighted index.
      std::int32_t style = -1;
      doc.PerformOperation(okUpdateStyle, {&style});
      return;
    }
    case 9600: case 9601: case 9625: r.RunStylePageCommand(F.Id); return;
    case 9609: {
      std::int32_t style = highlightedStyle(doc);
      // The highlight is read afresh here; without one neither the styles nor the manager's flag
      // are touched.
      if (style < 0) return;
      doc.PerformOperation(okUpdateStyle, {&style});
      F.Manager.SetFlags(cmfStylePageChangedStyles, true);
      return;
    }
    case 9610: r.DeleteHighlightedStyle(); return;
    case 9615: {
      TCommandParam param;
      param.Text = highlightedName();
      // The style is applied by whatever is plugged under cmParamStyle, which the enabled test
      // checks. The parameter is a local, so it is valid only until this call returns.
      F.Manager.ExecuteWithParam(cmParamStyle, &param);
      focusDocumentWindow();
      return;
    }
    case 9620: r.SelectStyleInstances(false); return;
    default: return;
  }
}

// Each chain stops at its first failure, so the order of the tests decides which reason is left in
// the manager.
bool IsStyleCommandEnabled(TCommandManager& M, TDoc& Doc, TCommandId Id) {
  const TCommandRunners& r = CommandRunners();
  switch (Id) {
    case 9300: return NotWithBrush(M) && RunnerReady(M, r.EditStyleList) && OperationReady(M, okFormatStyles);
    case 9301: case 9302: return RunnerReady(M, r.FindCriteriaStyle);
    case 9310: return NotWithBrush(M) && OperationReady(M, okUpdateStyle);
    // Unlike 9601, this needs no highlighted style.
    case 9600: return RunnerReady(M, r.RunStylePageCommand) && RunnerReady(M, r.EditStyleDialog);
    case 9625: return RunnerReady(M, r.RunStylePageCommand) && RunnerReady(M, r.ImportStylesIntoList);
    case 9601:
      return RunnerReady(M, r.RunStylePageCommand) && RunnerReady(M, r.EditStyleDialog) && styleHighlighted(M, Doc);
    case 9609: return styleHighlighted(M, Doc) && OperationReady(M, okUpdateStyle);
    case 9610: {
      if (!RunnerReady(M, r.DeleteHighlightedStyle) || !RunnerReady(M, r.DeleteStyle) || !styleHighlighted(M, Doc))
        return false;
      const TStyle* style = Doc.Styles->GetStyle(highlightedStyle(Doc));
      // Refuses both index 0 and a style marked bsNormal, wherever that one stands in the list.
      if (highlightedStyle(Doc) != 0 && style->BuiltInId != bsNormal) return true;
      M.SetDisabledReason(ReasonDefaultStyle);
      return false;
    }
    case 9615:
      if (!styleHighlighted(M, Doc)) return false;
      if (M.IsPlugged(cmParamStyle)) return true;
      SetNotAvailable(M);
      return false;
    case 9620:
      if (!RunnerReady(M, r.SelectStyleInstances) || !styleHighlighted(M, Doc)) return false;
      // Passing true asks for the count, and more than zero means the style is in use; the command
      // itself passes false.
      if (r.SelectStyleInstances(true) > 0) return true;
      M.SetDisabledReason(ReasonStyleUnused);
      return false;
    default: return true;
  }
}
