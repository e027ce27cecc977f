// fuzz-deps: quillora_operations
// fuzz-mutations: 25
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

namespace {

// Questions get No or Cancel; nothing is shown.
class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override {
    return (MessageRequest.Buttons & MsgButton(mbCancel)) ? mrCancel : mrNo;
  }
};

}  // namespace

// Fontconfig keeps allocations of its one-time configuration parse unreachable.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TQuietHost host;
  static const bool installed = [] {
    SetMessageBoxHost(&host);
    FileServices().Quiet = true;
    InstallListNumbering();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterStyleWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
    return true;
  }();
  (void)installed;
  TDoc doc(false);
  TDocOpeningOptions options;
  options.FromMemory = 1;
  options.Format = dfRtf;
  options.Data = data;
  options.Size = static_cast<std::int32_t>(size);
  if (!LoadDocument(doc, options)) return 0;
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
