// The parameterised commands built so far: zoom and zoom step, the font
// family (font, size, colour, underline kind and colour), adding a document
// to the Favorites and opening a hyperlink.
#include "ui/commands/ParamCommands.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/text/FontManager.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/DocServices.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "operations/WritingStatistics.h"

TParamCommandHooks& ParamCommandHooks() {
  static TParamCommandHooks hooks;
  return hooks;
}

namespace {

void UpdateUI() {
  if (DocServices().UpdateUI) DocServices().UpdateUI();
}

void ArrangeWindow(TDoc& Doc) {
  if (ParamCommandHooks().ArrangeDocWindow) ParamCommandHooks().ArrangeDocWindow(Doc);
}

void Zoom(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P) return;
  const std::uint8_t oldMode = doc->ZoomMode;
  if (P->Mode != zmFixed && P->Mode <= zmTwoPages) {
    SetZoomMode(*doc, P->Mode);
  } else {
    if (doc->ZoomMode != zmFixed) SetZoomMode(*doc, zmFixed);
    doc->SetZoom(std::clamp(P->Value, MinZoom, MaxZoom));
  }
  if (doc->PrintPreview && DocServices().SetPreviewZoom) DocServices().SetPreviewZoom(doc->Zoom, doc->ZoomMode);
  if (doc->ZoomMode != oldMode) ArrangeWindow(*doc);
  if (ParamCommandHooks().ZoomPartner) {
    if (TDoc* partner = ParamCommandHooks().ZoomPartner(*doc)) {
      M.PushTargetDoc(partner);
      const TZoomPartnerGuard guard;
      TCommandParam same = *P;
      M.ExecuteWithParam(cmParamZoom, &same);
      M.PopTargetDoc();
    }
  }
  UpdateUI();
}

void ZoomStep(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P) return;
  const std::int32_t step = P->ZoomIn ? P->Value : -P->Value;
  const std::int32_t percent = std::clamp(doc->Zoom + step, MinZoom, MaxZoom);
  if (percent == doc->Zoom) return;
  const std::uint8_t oldMode = doc->ZoomMode;
  doc->ZoomMode = zmFixed;
  doc->ApplyZoom(percent, P->HasAnchor ? &P->Anchor : nullptr);
  if (oldMode != zmFixed) ArrangeWindow(*doc);
}

// 212100-212500: a character format with only the changed field set.
void FontFamily(TCommandManager& M, TCommandId Id, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!P) return;
  const auto& hooks = CommandHooks();
  const bool brush = hooks.State && hooks.State(TShellState::MouseTool) == MouseToolFormatBrush &&
                     IsFormatBrushCommand(Id) && ParamCommandHooks().SetBrushCharFormat;
  TCharFormat f = UnsetCharFormat;
  if (brush && hooks.BrushCharFormat && hooks.BrushCharFormat()) f = *hooks.BrushCharFormat();
  switch (Id) {
    case cmParamFontFamily: {
      std::int32_t font = FormatUnset;
      TFontManager* fonts = GetFontManager();
      if (fonts && fonts->CheckFontName(font, P->Text)) {
        f.Font = font;
      } else {
        f.Font = FormatUnset;
      }
      break;
    }
    case cmParamFontSize: f.Size = P->Value; break;
    case 212300: f.Color = P->Value == -1 ? FormatUnset : P->Value; break;
    case 212400: f.Underline = P->Value == -1 ? FormatUnset : P->Value; break;
    case 212500: f.UnderlineColor = P->Value == -1 ? FormatUnset : P->Value; break;
    default: return;
  }
  if (brush) {
    ParamCommandHooks().SetBrushCharFormat(f);
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    return;
  }
  if (!doc) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  UpdateCurrentFormat(*doc);
  SubtractCharFormat(f, doc->CurrentCharFormat);
  f.Language = FormatUnset;
  if (IsCharFormatUnset(f)) return;
  std::uint8_t flags = 0;
  doc->PerformOperation(okCharFormat, {nullptr, nullptr, &f, &flags});
}

void AddToFavorites(TCommandManager& M, TCommandId, const TCommandParam* P) {
  if (!P || P->Text.empty() || Options.Internal.FavoritesFolder.empty()) return;
  // The subfolder stays inside the Favorites folder.
  const std::filesystem::path base(Options.Internal.FavoritesFolder);
  const std::filesystem::path folder = (base / P->Folder).lexically_normal();
  const auto rel = folder.lexically_relative(base.lexically_normal());
  if (rel.empty() || *rel.begin() == "..") return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return;
  const std::filesystem::path file(P->Text);
  const std::string link = (folder / (file.filename().string() + ".lnk")).string();
  CreateShortcut(link, P->Text, EncodeFolderPath(P->Text), "", file.parent_path().string());
  M.SetFlags(0x20, true);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void OpenLink(TCommandManager&, TCommandId, const TCommandParam* P) {
  if (P) OpenHyperlink(P->Text);
}

}  // namespace

TZoomPartnerGuard::TZoomPartnerGuard() : Saved(ParamCommandHooks().ZoomPartner) {
  ParamCommandHooks().ZoomPartner = nullptr;
}
TZoomPartnerGuard::~TZoomPartnerGuard() { ParamCommandHooks().ZoomPartner = Saved; }

void PlugParamCommands(TCommandManager& Manager) {
  auto plug = [&Manager](TCommandId Id, void (*Run)(TCommandManager&, TCommandId, const TCommandParam*)) {
    TCommandHandler h;
    h.ExecuteWithParam = Run;
    Manager.Plug(Id, h);
  };
  plug(200600, AddToFavorites);
  plug(202500, OpenLink);
  plug(cmParamZoom, Zoom);
  plug(cmParamZoomStep, ZoomStep);
  for (TCommandId id : {cmParamFontFamily, cmParamFontSize, 212300, 212400, 212500}) plug(id, FontFamily);
}
