// The default-language worker (okDefaultLanguage).
#include "operations/DocumentSettings.h"

#include <memory>
#include <vector>

#include "core/Exceptions.h"
#include "document/history/Dispatcher.h"
#include "document/history/FormatSteps.h"
#include "document/history/StructSteps.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "operations/Formatting.h"

namespace {

void defaultLanguageWorker(TDoc& doc, TOperationArgs& a) { ChangeDefaultLanguage(doc, a.Int(0)); }

// The template of the document's format, freed afterwards unless the shell keeps it.
struct TTemplateDoc {
  TDoc* Doc = nullptr;
  bool Shared = false;
  explicit TTemplateDoc(TDoc& doc) {
    if (FileServices().LoadTemplate) Doc = FileServices().LoadTemplate(doc.Format, Shared);
  }
  ~TTemplateDoc() {
    if (!Shared) delete Doc;
  }
  TTemplateDoc(const TTemplateDoc&) = delete;
  TTemplateDoc& operator=(const TTemplateDoc&) = delete;
};

void ensureBuiltInStyles(TDoc& doc, std::initializer_list<std::int32_t> ids) { EnsureBuiltInStyles(doc, ids); }

void applyLevelOnly(TDoc& doc, const TFragment& range, std::int32_t level) {
  TParFormat f = UnsetParFormat;
  f.OutlineLevel = level;
  ApplyParFormat(doc, nullptr, &range, f);
}

}  // namespace

void ChangeDefaultLanguage(TDoc& Doc, std::int32_t Language) {
  if (Language == Doc.DocCharFormat.Language || !Doc.CurrentOperation) return;
  auto* step = new TChangeDefLangOperation(&Doc);
  step->Language = Language;
  step->Redo();
  Doc.AddSubOperation(step);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Doc.Caret;
  pa.Selection->Assign(*Doc.Selection);
}

bool EnsureBuiltInStyles(TDoc& Doc, std::initializer_list<std::int32_t> Ids) {
  std::vector<std::int32_t> missing;
  for (std::int32_t id : Ids)
    if (Doc.Styles->IndexOfBuiltIn(id) < 0) missing.push_back(id);
  if (missing.empty()) return true;
  auto sheet = std::make_unique<TStyleList>(&Doc);
  sheet->Refs = Doc.Styles->Refs;
  sheet->Assign(*Doc.Styles);
  TTemplateDoc templ(Doc);
  bool all = true;
  for (std::int32_t id : missing) {
    TImportStylesInfo info;
    std::int32_t at = templ.Doc ? templ.Doc->Styles->IndexOfBuiltIn(id) : -1;
    if (at >= 0) {
      info.Mode = 1;
      info.Source = templ.Doc->Styles;
    } else {
      info.Source = GetStyleManager()->BuiltInStyles.get();
      at = info.Source->IndexOfBuiltIn(id);
    }
    if (at < 0) {
      all = false;
      continue;
    }
    info.ToImport.AddInt(at);
    if (!sheet->ImportStyles(info, false)) {
      all = false;
      continue;
    }
    // A list of the template means nothing in this document.
    if (const std::int32_t index = sheet->IndexOfBuiltIn(id); index >= 0) sheet->GetStyle(index)->ParFormat.List = FormatUnset;
  }
  if (sheet->Count() == Doc.Styles->Count()) return all;
  auto* styleInfo = new TFormatStyleListInfo();
  styleInfo->NewStyles = sheet.release();
  FormatDocumentStyles(Doc, nullptr, nullptr, styleInfo);
  return all;
}

void SetOutlineLevel(TDoc& Doc, std::int32_t FirstPar, std::int32_t LastPar, std::int32_t Level) {
  if (FirstPar < 0 || LastPar >= Doc.GetParCount() || FirstPar > LastPar || Level < 0 || Level > 9)
    throw EQuilloraError("Invalid outline level change.");
  TFragment range;
  MakeFragment(FirstPar, 0, LastPar, 1, range);
  const TParFormat& first = Doc.GetPar(FirstPar)->ParFormat;
  const TStyle* style = Doc.Styles->GetStyle(first.StyleIndex);
  if (Level == 9) {
    if (style && style->ParFormat.OutlineLevel != FormatUnset && style->ParFormat.OutlineLevel != 9)
      ApplyStyle(Doc, nullptr, &range, 0, 1, nullptr, nullptr);
    if (Doc.GetPar(FirstPar)->ParFormat.OutlineLevel != 9) applyLevelOnly(Doc, range, 9);
    return;
  }
  if (style && style->IsHeading()) {
    EnsureBuiltInStyles(Doc, {Level + 1});
    const std::int32_t heading = Doc.Styles->IndexOfBuiltIn(Level + 1);
    if (heading >= 0) {
      ApplyStyle(Doc, nullptr, &range, heading, 1, nullptr, nullptr);
    } else {
      applyLevelOnly(Doc, range, Level);
    }
    return;
  }
  const std::int32_t current = first.OutlineLevel;
  if (style && current >= 0 && current < 9) {
    const std::string& name = style->Name;
    if (!name.empty() && name.back() == static_cast<char>('1' + current)) {
      const std::string sibling = name.substr(0, name.size() - 1) + static_cast<char>('1' + Level);
      const std::int32_t index = Doc.Styles->IndexOfName(sibling);
      if (const TStyle* s = Doc.Styles->GetStyle(index); s && s->ParFormat.OutlineLevel == Level) {
        ApplyStyle(Doc, nullptr, &range, index, 1, nullptr, nullptr);
        return;
      }
    }
  }
  applyLevelOnly(Doc, range, Level);
}

void GoToLastEdit(TDoc& Doc) {
  const TTextPos caret = Doc.Caret;
  TTextPos target = caret;
  if (Doc.HistoryIndex >= 0) {
    target = Doc.GetOperation(Doc.HistoryIndex)->CaretAfter;
  } else if (Doc.History->Count > 0) {
    target = Doc.GetOperation(0)->CaretBefore;
  }
  TFragment story;
  GetCaretStoryRange(Doc, story);
  if (target.Par < story.StartPos.Par || target.Par > story.EndPos.Par) target = caret;
  MoveCaretTo(Doc, target.Par, target.Offset, PlaceCaretLight | PlaceCaretCollapse, target.Line);
}

void RegisterDocumentSettingsWorkers() {
  SetOperationWorker(okDefaultLanguage, defaultLanguageWorker);
  SectionServices().EnsureBuiltInStyles = ensureBuiltInStyles;
}
