// The default-language worker (okDefaultLanguage).
#include "operations/DocumentSettings.h"

#include "document/history/Dispatcher.h"
#include "document/history/StructSteps.h"
#include "document/model/Doc.h"

namespace {

void defaultLanguageWorker(TDoc& doc, TOperationArgs& a) { ChangeDefaultLanguage(doc, a.Int(0)); }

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

void RegisterDocumentSettingsWorkers() { SetOperationWorker(okDefaultLanguage, defaultLanguageWorker); }
