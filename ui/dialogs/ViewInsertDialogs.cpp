// The runners of the view and insertion dialogs, filled at start-up.
#include "ui/dialogs/ViewInsertDialogs.h"

#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "core/settings/Options.h"
#include "document/model/Section.h"
#include "document/model/DocObjects.h"
#include "ui/dialogs/columns/Columns.h"
#include "ui/dialogs/pagenumbers/PageNumFrm.h"
#include "ui/dialogs/pagenumbers/PgnFmtFrm.h"
#include "ui/dialogs/spotlight/Spotlight.h"
#include "ui/dialogs/pictures/HR.h"
#include "ui/dialogs/pictures/ObjFrmat.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/dialogs/zoom/ScaleFont.h"
#include "ui/dialogs/zoom/Zoom.h"

namespace {

// The page-numbers dialog on the placement kept in the options.
bool runPageNumbersDialog(TDoc& Doc, TPageNumberOptions& Choice) {
  TPageNumOptions& kept = Options.PageNum;
  Choice.Position = kept.PageNumPos;
  Choice.Alignment = kept.PageNumAlign;
  Choice.ShowOnFirstPage = kept.FirstPage != 0;
  if (!ShowPageNumbersDialog(Doc, Choice)) return false;
  kept.PageNumPos = static_cast<std::uint8_t>(Choice.Position);
  kept.PageNumAlign = static_cast<std::uint8_t>(Choice.Alignment);
  kept.FirstPage = Choice.ShowOnFirstPage ? 1 : 0;
  return true;
}

// The numbering format: true only for a change, which the command applies.
bool runPageNumberingFormatDialog(std::int32_t& Style, std::int32_t& Start) {
  TPageNumFormat format{Style, Start};
  if (!ShowPageNumberingFormatDialog(format)) return false;
  if (format.Style == Style && format.Start == Start) return false;
  Style = format.Style;
  Start = format.Start;
  return true;
}

// The line dialog over shape properties written as RTF (a new line).
bool runLineDialogOnText(std::string& Properties, std::int32_t MaxWidth) {
  TDocObjFormatParams params;
  params.LoadFromRtf(Properties);
  if (!ShowHorizontalLineDialog(params, MaxWidth)) return false;
  Properties.clear();
  params.SaveToRtf(Properties);
  return true;
}

}  // namespace

void InstallViewAndInsertDialogs() {
  TCommandRunners& r = CommandRunners();
  r.ShowZoomDialog = ShowZoomDialog;
  r.ScaleFontDialog = ShowScaleFontDialog;
  // The Sections page opens it for its one section (the single-section flag).
  r.ColumnsDialog = [](TDoc& Doc) { return ShowColumnsDialog(Doc, (CommandManagerFlags & cmfSingleSection) != 0); };
  r.PageNumberingFormatDialog = runPageNumberingFormatDialog;
  SectionServices().PageNumbersDialog = runPageNumbersDialog;
  r.PictureFormatDialog = [](TDoc&, const std::vector<TDocObject*>& Pictures,
                             std::vector<TDocObjFormatParams*>& Params) {
    return ShowPictureFormatDialog(Pictures, Params);
  };
  r.HorizontalLineDialog = ShowHorizontalLineDialog;
  r.ShowHorizontalLineDialog = runLineDialogOnText;
  InstallInsertSymbolWindow();
  InstallSpotlightDialog();
}
