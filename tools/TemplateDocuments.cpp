// The documents behind the built-in templates.
#include "tools/TemplateDocuments.h"

#include "core/containers/Memory.h"
#include "core/text/FontManager.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/SaveDriver.h"

namespace {
// The Normal style and the text in Courier New, without space around paragraphs.
void makePlain(TDoc& Doc) {
  const std::int32_t courier = GetFontManager()->FindOrAddFont("Courier New", 0, false);
  const std::int32_t normal = Doc.Styles->IndexOfBuiltIn(0);
  if (TStyle* style = Doc.Styles->GetStyle(normal)) {
    style->CharFormat.Font = courier;
    style->ParFormat.SpaceBefore = 0;
    style->ParFormat.SpaceAfter = 0;
  }
  TCharFormat font = UnsetCharFormat;
  font.Font = courier;
  TFragment all{};
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  all.EndPos.Par = last;
  all.EndPos.Offset = Doc.GetPar(last)->GetLength();
  std::uint8_t flags = 0;
  Doc.PerformOperation(okCharFormat, {nullptr, &all, &font, &flags});
  Doc.ClearUndoHistory();
}
}  // namespace

std::string BuildTemplateRtf(const std::string& Resource) {
  if (Resource != "NORMAL" && Resource != "PLAIN") return {};
  TDoc doc(true);
  doc.InitNewDocument();
  if (Resource == "PLAIN") makePlain(doc);
  // No dates: the built-in templates are the same whenever they are made.
  doc.Props.Created = doc.Props.LastModified = 0;
  doc.SetModified(false);
  TMemory out;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &out;
  o.Format = dfRtf;
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
  if (SaveDocument(doc, o) != 0) return {};
  return std::string(reinterpret_cast<const char*>(out.Data), static_cast<std::size_t>(out.Size));
}
