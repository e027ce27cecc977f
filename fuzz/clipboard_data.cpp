// fuzz-deps: quillora_shell quillora_docformats
// fuzz-mutations: 1000
// Reads arbitrary bytes as what other programs offer on the clipboard or in
// a drop: a list of items (one byte choosing a type, two bytes of length, the
// data). The clipboard manager lists them, answers every question about
// them, captures them into the clipboard history, and the paste operation
// pastes them into a document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "operations/Paste.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Clipboard.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

namespace {

const char* const types[] = {"text/plain;charset=utf-8", "text/rtf",      "text/html",
                             "image/png",                "text/uri-list", "x-kde-passwordManagerHint",
                             "application/x-quillora-table-selection-type", "application/x-quillora-non-whole-words"};

struct TQuiet : TMessageBoxHost {
  TModalResult RunMessageDialog() override { return mrCancel; }
};

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SetBackend(std::make_unique<THeadlessBackend>());
  static TQuiet quiet;
  SetMessageBoxHost(&quiet);
  InstallEngineServices();
  InstallClipboardHooks();
  Options.Edit.Flags |= 0x800;
  Options.General.DocsToKeep = 2;
  // The registered formats of the items' types exist before they are read.
  RegisterClipboardFormatA("Table Selection Type");
  RegisterClipboardFormatA("Non-whole Words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUp();
  std::vector<TClipboardItem> items;
  std::size_t pos = 0;
  while (pos + 3 <= size && items.size() < 8) {
    const char* type = types[data[pos] % (sizeof types / sizeof *types)];
    const std::size_t n = std::min<std::size_t>(data[pos + 1] | (data[pos + 2] << 8), size - pos - 3);
    items.push_back(TClipboardItem{type, std::string(reinterpret_cast<const char*>(data + pos + 3), n)});
    pos += 3 + n;
  }
  static_cast<THeadlessBackend&>(CurrentBackend()).ForeignClipboard(items);

  TClipboardManager manager;
  SetClipboardManager(&manager);
  if (manager.Open(0)) {
    (void)manager.GetPasteKind();
    (void)manager.GetTextFormat();
    (void)manager.GetLocale();
    (void)manager.GetTableSelectionType();
    manager.ReadHtmlSourceURL();
    (void)manager.CaptureIfChanged();
    manager.AddHistoryItem();
    manager.Close();
  }
  for (const auto& item : items) {
    std::string html;
    (void)UnwrapCfHtml(item.Data, html);
    (void)ExtractSourceUrl(item.Data);
    const std::string framed = AddCfHtmlHeader(item.Data);
    if (framed.size() < item.Data.size()) std::abort();
  }
  {
    TDoc doc(false);
    doc.InitNewDocument();
    TPasteData paste;
    try {
      doc.PerformOperation(okPaste, {&paste});
    } catch (const std::exception&) {
    }
  }
  SetClipboardManager(nullptr);
  return 0;
}
