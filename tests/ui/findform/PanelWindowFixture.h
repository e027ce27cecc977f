#pragma once
// The fixture of the tests of the Find / Replace and Go To windows: the
// headless back end, a small document loaded from RTF as the active
// document, and a message host that records every message and answers
// questions from a script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/CharClasses.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandRunners.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace paneltest {

class TPanelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    InitFormatRecords(1033);
    InitCharClasses(1033);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    // Confirmations take the answers a test sets (No once they are used up);
    // every other message is a notice.
    host.IsQuestion = [](const TMessageDlgInfo& M) { return M.Kind == mkConfirmation; };
    previousHost = SetMessageBoxHost(&host);
    savedHooks = CommandHooks();
    savedRunners = CommandRunners();
    savedOptionsHooks = OptionsHooks();
    savedKeep = Options.General.DocsToKeep;
    savedEditFlags = Options.Edit.Flags;
    savedInternalFlags = Options.Internal.Flags;
    CommandHooks().ActiveDoc = [this] { return doc.get(); };
    CommandManagerFlags = 0;
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    CommandHooks() = savedHooks;
    CommandRunners() = savedRunners;
    OptionsHooks() = savedOptionsHooks;
    Options.General.DocsToKeep = savedKeep;
    Options.Edit.Flags = savedEditFlags;
    Options.Internal.Flags = savedInternalFlags;
    CommandManagerFlags = 0;
    SetMessageBoxHost(previousHost);
    doc.reset();
    DoneControlsModule();
  }

  // A document of this RTF body as the active document, caret at its start.
  void OpenRtf(const std::string& Body) {
    const std::string rtf = "{\\rtf1\\ansi " + Body + "}";
    // The Find box starts empty: no word at the caret is taken into it.
    Options.Edit.Flags &= ~0x08;
    doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    ASSERT_TRUE(LoadDocument(*doc, o));
    SetSelection(*doc, 0, 0, 0, 0, 0);
  }
  // A document of these paragraphs.
  void Open(const std::vector<std::string>& Pars) {
    std::string body;
    for (std::size_t i = 0; i < Pars.size(); ++i) body += (i ? "\\par " : "") + Pars[i];
    OpenRtf(body);
  }
  // Selects a range with the caret at its end, as the user does.
  void Select(std::int32_t sp, std::int32_t so, std::int32_t ep, std::int32_t eo) {
    MoveCaretTo(*doc, sp, so, PlaceCaretCollapse, LastLineHint);
    SetSelection(*doc, sp, so, ep, eo, 0);
    MoveCaretTo(*doc, ep, eo, 0, LastLineHint);
  }
  void Caret(std::int32_t par, std::int32_t offset) {
    MoveCaretTo(*doc, par, offset, PlaceCaretCollapse, LastLineHint);
  }
  std::string Text(std::int32_t par) const {
    std::string t(doc->GetPar(par)->CharText().View());
    if (!t.empty() && t.back() == scParagraphMark) t.pop_back();
    return t;
  }
  std::string All() const {
    std::string out;
    for (std::int32_t i = 0; i < doc->StoryParCounts[StoryMain]; ++i) out += (i ? "|" : "") + Text(i);
    return out;
  }
  // The selection as "par:offset-par:offset" (first fragment), "-" for none.
  std::string Selected() const {
    if (!HasSelection(*doc)) return "-";
    const TFragment& f = *doc->Selection->GetItem(0);
    return std::to_string(f.StartPos.Par) + ":" + std::to_string(f.StartPos.Offset) + "-" +
           std::to_string(f.EndPos.Par) + ":" + std::to_string(f.EndPos.Offset);
  }
  std::string LastMessage() const { return host.Shown.empty() ? "" : host.Shown.back(); }
  // The optional message index of each message shown (255: not optional).
  std::vector<int> Optional() const {
    std::vector<int> r;
    for (const auto& a : host.Asked) r.push_back(a.OptionalIndex);
    return r;
  }

  std::unique_ptr<TDoc> doc;
  testsupport::TRecordingHost host{mrNo};

 private:
  TMessageBoxHost* previousHost = nullptr;
  TCommandHooks savedHooks;
  TCommandRunners savedRunners;
  TOptionsHooks savedOptionsHooks;
  std::int32_t savedKeep = 0, savedEditFlags = 0, savedInternalFlags = 0;
};

}  // namespace paneltest
