/*
 * Makes sure a document has the styles that a table of contents, headers and footers use. Both
 * Ensure functions work on a copy of the style list: they import from other documents first, fill
 * the gaps from the built-in styles, and hand the copy to FormatDocumentStyles only when something
 * changed. A default is therefore added only where the imports left a style out.
 */
#include "operations/TocStyles.h"

#include <memory>
#include <string>
#include <vector>

#include "document/history/FormatSteps.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"
#include "files/FileServices.h"
#include "operations/StyleOperations.h"

namespace {

// Left indent added for each level: over the same base, levels 1, 2 and 3 get 0, 240 and 480.
constexpr std::int32_t TocIndentStep = 240;

// Level ids run on from bsToc1, so three levels want bsToc1 to bsToc1 + 2.
bool isWantedTocStyle(std::int32_t id, std::int32_t levels) {
  return id == bsTocTitle || (id >= bsToc1 && id < bsToc1 + levels);
}

// A working copy of the document's style list.
std::unique_ptr<TStyleList> copyOfStyles(TDoc& doc) {
  auto sheet = std::make_unique<TStyleList>(&doc);
  // importStyles compares Refs to tell whether a source's list numbers mean the same here, so the
  // copy has to carry the document's own.
  sheet->Refs = doc.Styles->Refs;
  sheet->Assign(*doc.Styles);
  return sheet;
}

// The sheet replaces the document's style list when it changed.
void commitStyles(TDoc& doc, std::unique_ptr<TStyleList> sheet, bool changed) {
  if (!changed) return;
  auto* info = new TFormatStyleListInfo();
  // The unique_ptr gives the sheet up to info, which goes on to FormatDocumentStyles; an unchanged
  // sheet is freed on return instead.
  info->NewStyles = sheet.release();
  FormatDocumentStyles(doc, nullptr, nullptr, info);
}

// Imports the listed styles of From; a list of another document means
// nothing here and is dropped. True when the sheet changed.
bool importStyles(TStyleList& sheet, const TStyleList& from, TList& indices, bool replace) {
  if (indices.Count == 0) return false;
  TImportStylesInfo info;
  info.Mode = replace ? 1 : 0;
  info.Source = const_cast<TStyleList*>(&from);
  for (std::int32_t i = 0; i < indices.Count; ++i) info.ToImport.AddInt(indices.GetInt(i));
  if (!sheet.ImportStyles(info, false)) return false;
  if (from.Refs != sheet.Refs) {
    for (TList* changed : {&info.Added, &info.Replaced})
      for (std::int32_t i = 0; i < changed->Count; ++i)
        if (TStyle* s = sheet.GetStyle(static_cast<std::int32_t>(changed->GetInt(i)))) s->ParFormat.List = FormatUnset;
  }
  // An import that neither adds nor replaces a style counts as no change, so it does not cause a
  // commit by itself.
  return info.Added.Count > 0 || info.Replaced.Count > 0;
}

std::int32_t resolvedLeftIndent(const TStyle& style) {
  TParFormat format;
  ResolveStyleFormat(style, nullptr, &format, 0);
  // An unset indent counts as 0, so callers can add to the result.
  return format.LeftIndent == FormatUnset ? 0 : format.LeftIndent;
}

}  // namespace

void AddDefaultTocStyle(TStyleList& Sheet, std::int32_t Id) {
  const TStyleList& builtIn = *GetStyleManager()->BuiltInStyles;
  const TStyle* model = builtIn.GetStyle(builtIn.IndexOfBuiltIn(Id));
  if (!model) return;
  auto* style = new TStyle(&Sheet);
  style->Name = model->Name;
  style->DisplayName = model->DisplayName;
  // The count before Add is the index the style will get, so by default the style is followed by
  // itself.
  const std::int32_t index = Sheet.Count();
  style->NextStyle = index;
  if (Id == bsTocTitle) {
    style->CharFormat = model->CharFormat;
    style->ParFormat = model->ParFormat;
  } else {
    const std::int32_t level = Id - bsToc1 + 1;
    const TStyle* above = level >= 2 ? Sheet.GetStyle(Sheet.IndexOfBuiltIn(Id - 1)) : nullptr;
    if (above) {
      style->BasedOn = above->BasedOn;
      // A style above that is followed by itself passes nothing on; otherwise this level would be
      // followed by the one above it.
      if (above->NextStyle != above->ParFormat.StyleIndex) style->NextStyle = above->NextStyle;
      style->CharFormat = above->CharFormat;
      style->ParFormat = above->ParFormat;
      // Resolved, since the style above may inherit its indent: if that comes to 300, this level
      // gets 540.
      style->ParFormat.LeftIndent = resolvedLeftIndent(*above) + TocIndentStep;
    } else {
      style->BasedOn = 0;
      const TStyle* first = Sheet.GetStyle(0);
      // Without a level above, level 3 gets 2 * 240 = 480 plus the indent of style 0, on which it
      // is based.
      style->ParFormat.LeftIndent = (level - 1) * TocIndentStep + (first ? resolvedLeftIndent(*first) : 0);
    }
  }
  Sheet.Add(style);
  // The new style has only the model's names so far. IndexOfBuiltIn needs the id when the next
  // level looks for this one.
  GetStyleManager()->AssignBuiltInIds(Sheet);
}

void EnsureTocStyles(TDoc& Doc, TDoc* Source, TDoc* Template, std::int32_t Levels, TDoc* DocTemplate,
                     bool Rebuilding) {
  auto sheet = copyOfStyles(Doc);
  bool changed = false;
  for (TDoc* from : {Source, Template, DocTemplate}) {
    if (!from || !from->Styles || from == &Doc) continue;
    TList indices;
    // Source offers its whole style list, the two templates only the contents styles asked for.
    for (std::int32_t i = 0; i < from->Styles->Count(); ++i)
      if (from == Source || isWantedTocStyle(from->Styles->GetStyle(i)->BuiltInId, Levels)) indices.AddInt(i);
    // Template comes after Source and may replace what that brought. DocTemplate never asks to
    // replace, and when rebuilding none of them does.
    const bool replace = (from == Source || from == Template) && !Rebuilding;
    // The call stands before the ||, so it also runs when changed is already true.
    changed = importStyles(*sheet, *from->Styles, indices, replace) || changed;
  }
  // The title first, then the levels in order: each level can follow the one above it.
  std::vector<std::int32_t> wanted{bsTocTitle};
  for (std::int32_t k = 0; k < Levels; ++k) wanted.push_back(bsToc1 + k);
  for (const std::int32_t id : wanted) {
    if (sheet->IndexOfBuiltIn(id) >= 0) continue;
    AddDefaultTocStyle(*sheet, id);
    changed = true;
  }
  commitStyles(Doc, std::move(sheet), changed);
}

void EnsureHeaderFooterStyles(TDoc& Doc) {
  const bool missingHeader = Doc.Styles->IndexOfBuiltIn(bsHeader) < 0;
  const bool missingFooter = Doc.Styles->IndexOfBuiltIn(bsFooter) < 0;
  if (!missingHeader && !missingFooter) return;
  auto sheet = copyOfStyles(Doc);
  bool changed = false;
  bool shared = false;
  TDoc* templ = FileServices().LoadTemplate ? FileServices().LoadTemplate(Doc.Format, shared) : nullptr;
  const TStyleList& builtIn = *GetStyleManager()->BuiltInStyles;
  // The text width of the section that governs the first paragraph.
  std::int32_t width = 0;
  if (const TSection* s = Doc.GetSectionOfPar(0)) {
    const TPageParams& page = s->PageParams;
    width = page.PageWidth - page.LeftMargin - page.RightMargin;
  }
  for (const std::int32_t id : {bsHeader, bsFooter}) {
    if (sheet->IndexOfBuiltIn(id) >= 0) continue;
    TList indices;
    if (templ && templ->Styles) {
      if (const std::int32_t at = templ->Styles->IndexOfBuiltIn(id); at >= 0) {
        indices.AddInt(at);
        changed = importStyles(*sheet, *templ->Styles, indices, false) || changed;
        // If the import did not bring the style, the built-in one below is used.
        if (sheet->IndexOfBuiltIn(id) >= 0) continue;
      }
    }
    const std::int32_t at = builtIn.IndexOfBuiltIn(id);
    if (at < 0) continue;
    // The index kept so far belongs to the template's list and would pick another style in the
    // built-in one.
    indices.Clear();
    indices.AddInt(at);
    if (!importStyles(*sheet, builtIn, indices, false)) continue;
    changed = true;
    // Stops are fitted to the page only for a built-in style: a text width of 9000 gives a centred
    // stop at 4500 and a right one at 9000. A style from the template keeps its own.
    if (TStyle* made = sheet->GetStyle(sheet->IndexOfBuiltIn(id)); made && width > 0) {
      TTabTable tabs;
      tabs.AddStop(MakeTabStop(width / 2, taCenter, 0));
      tabs.AddStop(MakeTabStop(width, taRight, 0));
      made->ParFormat.TabTable = GetTabManager()->FindOrAddTable(tabs);
    }
  }
  // Deleted only after the loop, whose imports read its styles; a shared template is left alone.
  if (templ && !shared) delete templ;
  commitStyles(Doc, std::move(sheet), changed);
}
