// The parameterised commands built so far: zoom and zoom step, the font
// family (font, size, colour, underline kind and colour), the style and the
// outline level of paragraphs, converting between keyboard layouts,
// inserting pictures, cell shading, adding a document to the Favorites and
// opening a hyperlink.
#include "ui/commands/ParamCommands.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/text/FontManager.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocServices.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "operations/DocumentSettings.h"
#include "operations/Formatting.h"
#include "operations/ListDefinitions.h"
#include "operations/Paste.h"
#include "operations/StyleOperations.h"
#include "operations/TableRows.h"
#include "operations/TextConversion.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/commands/TableCommands.h"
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
  const bool brush = BrushAppliesTo(Id);
  TCharFormat f = brush ? GetBrushCharFormat() : UnsetCharFormat;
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
    SetBrushCharFormat(f);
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

// The question before a missing style is made from the selection.
constexpr std::uint8_t optMsgAddStyle = 9;

// A list the paragraph format names that a paragraph of the selection uses
// while its style does not: the new style gets a copy of its own.
bool selectionUsesListApartFromStyle(const TDoc& Doc, std::int32_t List) {
  TCompoundFragment* fragments = GetSelectionOrCaretPar(Doc);
  bool found = false;
  for (std::int32_t i = 0; i < fragments->GetCount() && !found; ++i) {
    const TFragment& f = *fragments->GetItem(i);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && !found; ++par) {
      const TParFormat& pf = Doc.GetPar(par)->ParFormat();
      const TStyle* style = Doc.Styles->GetStyle(pf.StyleIndex);
      found = pf.List == List && (!style || style->ParFormat.List != List);
    }
  }
  ReleaseCompoundFragment(fragments);
  return found;
}

// A copy of the document's style list with a new style Name made from the
// current formats; its index in StyleIndex. When the selection uses a list
// apart from its style, ListCopy receives a copy of that list for the new
// style, not yet in the document: the style names the list it was copied
// from until the copy is added.
TStyleList* styleListWithNewStyle(TDoc& Doc, const std::string& Name, std::int32_t& StyleIndex,
                                  std::unique_ptr<TAutoList>& ListCopy) {
  auto* styles = new TStyleList(&Doc);
  styles->Refs = &Doc.Refs;
  styles->Assign(*Doc.Styles);
  auto* style = new TStyle(styles);
  style->Name = Name;
  style->DisplayName = Name;
  const std::int32_t current = Doc.CurrentParFormat.StyleIndex;
  style->BasedOn = current != FormatUnset && Doc.Styles->GetStyle(current) ? current : 0;
  style->CharFormat = Doc.CurrentCharFormat;
  style->ParFormat = Doc.CurrentParFormat;
  StyleIndex = styles->Count();
  style->ParFormat.StyleIndex = StyleIndex;
  const std::int32_t list = Doc.CurrentParFormat.List;
  if (list != 0 && list != FormatUnset && selectionUsesListApartFromStyle(Doc, list)) {
    if (const auto* used = Doc.Refs.GetAs<TAutoList>(list)) {
      ListCopy = std::make_unique<TAutoList>();
      ListCopy->AssignLevels(*used);
      ListCopy->Doc = &Doc;
    }
  }
  styles->Add(style);
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(*styles);
  return styles;
}

// A built-in style missing from the document: brought in and applied to the
// selected paragraphs as one undoable step, or given to the Format Brush
// while it is the tool. False when the program has no such style.
bool applyBuiltInStyle(TDoc& doc, std::int32_t id) {
  if (id < 0) return false;
  TStyleManager* manager = GetStyleManager();
  const TStyleList* builtIns = manager ? manager->BuiltInStyles.get() : nullptr;
  const std::int32_t at = builtIns ? builtIns->IndexOfBuiltIn(id) : -1;
  if (at < 0) return false;
  if (FormatBrushIsTool()) {
    const TStyle* style = builtIns->GetStyle(at);
    TCharFormat chars = DefaultCharFormat;
    TParFormat pars = DefaultParFormat;
    ResolveStyleFormat(*style, &chars, &pars, 0);
    SetParFormatClipboard(pars, style->DisplayName.empty() ? style->Name : style->DisplayName);
    SetBrushCharFormat(chars);
    InvalidateInterface();
    return true;
  }
  RunAsOperation(doc, unApplyStyle, [&] {
    EnsureBuiltInStyles(doc, {id});
    const std::int32_t index = doc.Styles->IndexOfBuiltIn(id);
    if (index >= 0) ApplyStyle(doc, nullptr, nullptr, index, 1, nullptr, nullptr);
  });
  return true;
}

// 209050: the style named by the parameter goes to the selected paragraphs
// (made from the selection first when the document has none of that name),
// or to the Format Brush while it is the tool.
void Style(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P || !doc->Styles) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  UpdateCurrentFormat(*doc);
  std::int32_t index = doc->Styles->IndexOfDisplayName(P->Text);
  if (index < 0) index = doc->Styles->IndexOfName(P->Text);
  std::unique_ptr<TStyleList> newStyles;
  std::unique_ptr<TAutoList> listCopy;
  if (index < 0) {
    if (P->Text.empty()) {
      if (doc->CurrentParFormat.StyleIndex != FormatUnset) ShowWarning("Style name cannot be blank.");
      return;
    }
    // The name of a built-in style ("Heading 1") means that style: the
    // document takes it as the program defines it, never a user style of
    // that name.
    if (applyBuiltInStyle(*doc, BuiltInStyleIdOfName(P->Text))) return;
    const std::string question = FormatMessage(
        "Style with name \"%s\" is absent from the document style list.\rAdd as new style to the document style "
        "list using the formatting of the selected text?",
        P->Text);
    if (ShowOptionalMessage(question, mkConfirmation, optMsgAddStyle) != mrYes) return;
    newStyles.reset(styleListWithNewStyle(*doc, P->Text, index, listCopy));
  }
  if (FormatBrushIsTool()) {
    const TStyle* style = (newStyles ? newStyles.get() : doc->Styles)->GetStyle(index);
    TCharFormat chars = DefaultCharFormat;
    TParFormat pars = DefaultParFormat;
    ResolveStyleFormat(*style, &chars, &pars, 0);
    SetParFormatClipboard(pars, style->DisplayName.empty() ? style->Name : style->DisplayName);
    SetBrushCharFormat(chars);
    InvalidateInterface();
    return;
  }
  auto info = std::make_unique<TFormatStyleListInfo>();
  TStyle* made = newStyles ? newStyles->GetStyle(index) : nullptr;
  info->NewStyles = newStyles.release();
  info->StyleIndex = index;
  if (listCopy) {
    // The new style's own list joins the document in the same undoable step
    // as the style, so an undo takes both out again.
    RunAsOperation(*doc, unFormatDocumentStyles, [&] {
      TAutoList* copy = listCopy.release();
      AddListDefinition(*doc, copy);
      made->ParFormat.List = doc->Refs.IdOf(copy);
      FormatDocumentStyles(*doc, nullptr, nullptr, info.release());
    });
  } else {
    // The operation owns the information from here on.
    doc->PerformOperation(okFormatStyles, {static_cast<void*>(info.release())});
  }
  if (TStyleManager* manager = GetStyleManager()) manager->AssignBuiltInIds(*doc->Styles);
}

// A paragraph's outline level: 0-8 headings, 9 body text.
std::int32_t outlineLevelOf(const TDoc& Doc, std::int32_t Par) {
  const std::int32_t level = Doc.GetPar(Par)->ParFormat().OutlineLevel;
  return level == FormatUnset ? 9 : level;
}

// 209150: every run of paragraphs of one style and outline level in the
// selection (the caret's paragraph without one) that is not at the level
// gets it, as one undoable step.
// The Tabs dialog on the paragraphs' tab stops and the document's default
// tab distance (the stop to select first in the parameter's Value), then
// the tab operation. Paragraphs with different stops keep them while the
// dialog's empty table was left alone.
void Tabs(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  const auto& run = CommandRunners().TabsDialog;
  if (!doc || !run) return;
  UpdateCurrentFormat(*doc);
  TFormatTabsRecord record;
  record.DefaultTab = doc->DefaultTabWidth;
  const bool mixed = doc->CurrentParFormat.TabTable == FormatUnset;
  std::int32_t table = mixed ? -1 : doc->CurrentParFormat.TabTable;
  if (!run(record.DefaultTab, table, P ? P->Value : FormatUnset, 0)) return;
  record.TabTable = mixed && table == -1 ? FormatUnset : table;
  doc->PerformOperation(okTabs, {&record});
}

void OutlineLevel(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P || P->Value < 0 || P->Value > 9) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  std::vector<std::pair<std::int32_t, std::int32_t>> groups;
  TCompoundFragment* fragments = GetSelectionOrCaretPar(*doc);
  for (std::int32_t i = 0; i < fragments->GetCount(); ++i) {
    const TFragment& f = *fragments->GetItem(i);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par;) {
      const std::int32_t level = outlineLevelOf(*doc, par), style = doc->GetPar(par)->ParFormat().StyleIndex;
      std::int32_t last = par;
      while (last < f.EndPos.Par && outlineLevelOf(*doc, last + 1) == level &&
             doc->GetPar(last + 1)->ParFormat().StyleIndex == style)
        ++last;
      if (level != P->Value) groups.emplace_back(par, last);
      par = last + 1;
    }
  }
  ReleaseCompoundFragment(fragments);
  if (groups.empty()) return;
  // The caret and the selection stay as they were.
  const TTextPos caret = doc->Caret;
  TCompoundFragment* selection = AllocCompoundFragment();
  selection->Assign(*doc->Selection);
  try {
    RunAsOperation(*doc, unFormatParagraph, [&] {
      for (const auto& [first, last] : groups) SetOutlineLevel(*doc, first, last, P->Value);
      TPostActions& post = doc->GetPostActions();
      post.CaretPos = caret;
      post.Selection->Assign(*selection);
    });
  } catch (...) {
    ReleaseCompoundFragment(selection);
    throw;
  }
  ReleaseCompoundFragment(selection);
}

// 204000: the selected text, typed in one keyboard layout, becomes what the
// same keys type in another; the parameter names the pair (the layout-pair
// menu gives Mode 2 with the two layouts' indices).
void ConvertLayouts(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P || !IsOperationAvailable(okConvertText)) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  TConvertLayoutParam pair;
  pair.SubMode = P->Mode;
  pair.SourceIndex = P->Value;
  pair.TargetIndex = P->Target;
  std::uint8_t mode = cmKeyboardLayout;
  std::uint16_t flags = ctRestoreSelection;
  doc->PerformOperation(okConvertText, {doc->Selection, nullptr, &mode, &pair, &flags});
}

// 204500: the pictures chosen in the Open Picture dialog go in at the caret,
// one paste each.
void InsertPictures(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P || !ParamCommandHooks().ChoosePictures) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  std::vector<std::string> files;
  if (!ParamCommandHooks().ChoosePictures(P->Folder, files)) return;
  for (const std::string& file : files) {
    TPasteData data;
    data.Kind = pkFile;
    data.Mode = pmPaste;
    data.FileName = file;
    doc->PerformOperation(okPaste, {&data});
  }
}

// 215100: the cells of the selection (the caret's cell without one) take the
// shading colour, as one table step.
void CellShading(TCommandManager& M, TCommandId, const TCommandParam* P) {
  TDoc* doc = M.GetTargetDoc();
  if (!doc || !P) return;
  AccumulateEditingTime(*doc);
  doc->EndMultiOvertype();
  const TTouchedRows touched = GetTouchedRows(*doc);
  if (touched.Rows.empty()) return;
  TFormatRowsRequest request;
  request.Rows = touched.Rows;
  for (const TTableRow* row : touched.Rows) request.NewRows.push_back(row->Values);
  request.CellAlignment = -1;
  request.TablePar = touched.FirstPar;
  bool changed = false;
  for (std::int32_t par : GetSelectedCellStarts(*doc)) {
    const auto it = std::find(request.Rows.begin(), request.Rows.end(), GetTableRow(*doc, par));
    const std::int32_t cell = GetCellNumber(*doc, par);
    if (it == request.Rows.end() || IsRowEndPar(*doc, par) || cell < 0 || cell >= MaxRowCells) continue;
    TRowData& data = request.NewRows[static_cast<std::size_t>(it - request.Rows.begin())];
    std::int32_t& color = data[static_cast<std::size_t>(trHeaderSize + cell * trCellSize + tcBackground)];
    changed |= color != P->Value;
    color = P->Value;
  }
  if (changed) doc->PerformOperation(okTableProperties, {&request});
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

// 203600 + kind: the Go To window on that kind, or on the kind the
// parameter's text names (the status bar's "Page", "Section", "Line").
void GoToKind(TCommandManager&, TCommandId Id, const TCommandParam* P) {
  if (const auto& run = CommandRunners().SelectGoToKind) run(Id - 203600, P ? P->Text : std::string());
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
  for (TCommandId id = 203600; id <= 203607; ++id) plug(id, GoToKind);
  plug(204000, ConvertLayouts);
  plug(204500, InsertPictures);
  plug(cmParamStyle, Style);
  plug(cmParamOutlineLevel, OutlineLevel);
  plug(209100, Tabs);
  plug(215100, CellShading);
  for (TCommandId id : {cmParamFontFamily, cmParamFontSize, 212300, 212400, 212500}) plug(id, FontFamily);
}
