// fuzz-deps: quillora_operations
// fuzz-mutations: 30
// Reads arbitrary bytes as an RTF document into a document with a history,
// updates every field, builds a table of contents at the start and an index
// at the end, then undoes everything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "operations/StyleOperations.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {
    InstallListNumbering();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterStyleWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
  });
  TDoc doc(false);
  if (!fuzzsupport::LoadFromMemory(doc, data, size, dfRtf)) return 0;
  doc.ClearUndoHistory();
  try {
    TFragment range;
    GetMainAndNotesRange(doc, range);
    TFieldTypeSet all;
    all.set();
    doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
    doc.Selection->Clear();
    doc.Caret = TTextPos{};
    TGenerateTOC_Options toc;
    toc.RightAlign = 1;
    std::uint8_t again = 0;
    doc.PerformOperation(okTableOfContents, {&toc, &again});
    doc.Selection->Clear();
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    doc.Caret = TTextPos{last, 0, 0, 0};
    std::u16string index = u"INDEX \\c \"2\"";
    doc.PerformOperation(okIndex, {&index});
  } catch (const EQuilloraError&) {
    // A refused operation (a position it cannot take) changes nothing.
  }
  while (doc.CanUndo()) doc.UndoStep(true);
  return 0;
}
