// The engine's reads of the options and the shell's state in the started
// program: switching each option or state changes what the engine is told.
#include <xkbcommon/xkbcommon-keysyms.h>

#include <functional>

#include "core/settings/Options.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/layout/Layout.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/ModeFlags.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/Statistics.h"
#include "document/model/TableGeometry.h"
#include "core/text/Colors.h"
#include "document/model/TextAccess.h"
#include "operations/LocationPreview.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandNames.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/clipboard/ClippyBank.h"

// Walks a table of switches. Each entry pairs a Set that turns one option or state on or off with
// an Answer that asks the engine's service hooks for the matching value; the loop checks that the
// answer changes with On and returns with Off. The entries work on the running program's own
// Options, document and window, so option values are saved first and put back at the end.
TEST_F(ShellTest, EachEngineReadFollowsItsOptionOrState) {
  ASSERT_TRUE(Start({"-dss"}));
  Pump();
  TDoc* doc = GetActiveDoc();
  TMainForm* main = GetMainForm();
  ASSERT_TRUE(doc && main);
  const std::uint16_t viewFlags = Options.View.Flags, spotlight = Options.View.Spotlight;
  const std::int32_t editFlags = Options.Edit.Flags, autoSave = Options.LoadSave.AutoSave;
  const std::uint8_t browse = Options.Internal.NavObjType;
  const std::int32_t pageColor = Options.Colors.Scheme.Colors[scPageBackground];
  std::vector<std::string> exts;
  for (std::int32_t i = 0; i < Options.Autocorrect.FileExts.GetCount(); ++i) exts.push_back(Options.Autocorrect.FileExts.Get(i));
  auto viewFlag = [](std::uint16_t Bit) {
    // Bit is captured by value: the returned function is called long after viewFlag has returned.
    // The cast below is needed because the bit operations on a 16-bit value give an int.
    return [Bit](bool On) {
      Options.View.Flags = static_cast<std::uint16_t>(On ? Options.View.Flags | Bit : Options.View.Flags & ~Bit);
    };
  };
  auto editFlag = [](std::int32_t Bit) {
    return [Bit](bool On) { Options.Edit.Flags = On ? Options.Edit.Flags | Bit : Options.Edit.Flags & ~Bit; };
  };
  // A paragraph of several lines, typed; End and Home on its first line.
  ASSERT_TRUE(doc->Form);
  // Sixty times nine characters, 540 in all, are enough to wrap; the case of End and Home needs a
  // first line that is not the paragraph's last.
  for (int i = 0; i < 60; ++i)
    for (char16_t c : std::u16string(u"wrapping ")) doc->Form->TypeUnit(c);
  Pump();
  ASSERT_GT(doc->GetPar(0)->GetLineCount(), 1);
  MoveCaretTo(*doc, 0, 0, 0, 0);
  // Posts a press and a release to the main window's surface and then empties the message queue,
  // so the caret has moved before Answer is called.
  auto key = [&](std::uint32_t Keysym) {
    App->Active = true;
    SetFocus(doc->Form->Handle);
    const auto surface = SurfaceOfWindow(main->Handle);
    HeadlessBackend()->PostKey(surface, Keysym, true);
    HeadlessBackend()->PostKey(surface, Keysym, false);
    while (App->ProcessMessage()) {
    }
  };
  struct TCase {
    const char* What;
    std::function<void(bool)> Set;
    std::function<std::int64_t()> Answer;
  };
  const std::vector<TCase> cases = {
      {"print preview lays out again with white space hidden", viewFlag(0x8),
       [] { return DocServices().PreviewInPrintLayout(); }},
      {"the centred spotlight follows the caret",
       [](bool On) {
         Options.View.Spotlight = static_cast<std::uint16_t>(On ? Options.View.Spotlight | 0x40
                                                                : Options.View.Spotlight & ~0x40);
       },
       [] { return DocServices().SpotlightFollowsCaret(); }},
      {"the highlighter is a format brush", [&](bool On) { main->MouseTool = On ? 4 : 0; },
       [] { return DocServices().FormatBrushMode(); }},
      {"the Spotlight Settings dialog holds the spotlight off",
       [](bool On) {
         CommandManagerFlags = On ? CommandManagerFlags | cmfSpotlightSettingsOpen
                                  : CommandManagerFlags & ~cmfSpotlightSettingsOpen;
       },
       [] { return ViewServices().SpotlightSuppressed(); }},
      {"picture placeholders", viewFlag(0x1), [] { return DocObjectServices().PicturePlaceholders(); }},
      {"a previewer renders the document", [&](bool On) { doc->SetFlag(mfRenderingPreview, On); },
       [&] { return DocObjectServices().IsBeingPreviewed(doc); }},
      {"Internet addresses as words", editFlag(0x100), [] { return TextAccessServices().LinkRecognition(); }},
      {"a supported file extension",
       [](bool On) {
         // Cleared in both directions, so Off leaves no extension at all. The entry is stored as
         // odt and asked for as ODT, so the match must ignore case.
         Options.Autocorrect.FileExts.Clear();
         if (On) Options.Autocorrect.FileExts.Add("odt");
       },
       [] { return TextAccessServices().IsSupportedFileExtension("ODT"); }},
      {"the browse object", [](bool On) { Options.Internal.NavObjType = On ? 7 : 4; },
       [] { return CommandTextHooks().BrowseKind(); }},
      {"the safeguard minutes", [](bool On) { Options.LoadSave.AutoSave = On ? 9 : 3; },
       [] { return CommandTextHooks().SafeguardMinutes(); }},
      {"format without selection", editFlag(0x80), [] { return CommandTextHooks().FormatWithoutSelection(); }},
      {"special symbols shown", viewFlag(0x40), [&] { return PreviewServices().SymbolsShown(*doc); }},
      {"a fixed page colour in the colour scheme",
       [](bool On) { Options.Colors.Scheme.Colors[scPageBackground] = On ? 0x203040 : DefaultSchemeColor; },
       [] { return TableGeometryServices().CustomPageColor(); }},
      {"the note symbols of the options",
       [](bool On) { Options.Internal.NoteSymbols = On ? "#+" : DefaultNoteSymbols; },
       [] {
         // Packs the length and the first byte of the text into one number, so a change of either
         // shows: two bytes beginning with # give 2 * 256 + 35 = 547. The cast keeps bytes above
         // 127 from turning negative.
         std::string text;
         FormatNoteNumber(3, 9, text);
         return static_cast<std::int64_t>(text.size()) * 256 + static_cast<unsigned char>(text[0]);
       }},
      {"End puts the caret at the end of a wrapped line", [&](bool On) { key(On ? XKB_KEY_End : XKB_KEY_Home); },
       [&] { return ViewServices().WindowAtLineEnd(*doc); }},
      {"a modal action: the main window disabled",
       [&](bool On) { EnableWindow(main->Handle, On ? FALSE : TRUE); },
       [] { return PreviewServices().ModalActionRunning(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Set(false);
    const std::int64_t off = c.Answer();
    c.Set(true);
    EXPECT_NE(c.Answer(), off);
    // Going back to Off must restore the first answer, which an answer that sticks once changed
    // would fail. It also leaves the state switched off for the next case.
    c.Set(false);
    EXPECT_EQ(c.Answer(), off);
  }
  // The switches of symbols and white space run their commands on the document.
  Options.View.Flags &= static_cast<std::uint16_t>(~0x40);
  // The bit is known to be clear, so the first call must set it and the second clear it.
  PreviewServices().ToggleSymbols(*doc);
  EXPECT_TRUE(Options.View.Flags & 0x40);
  PreviewServices().ToggleSymbols(*doc);
  EXPECT_FALSE(Options.View.Flags & 0x40);
  Options.View.Flags |= 0x8;
  // Bit 0x8 means hidden white space. The call clears it, and a second call must not set it again:
  // this is a one-way switch, unlike ToggleSymbols.
  SectionServices().ShowWhiteSpace(*doc);
  EXPECT_FALSE(Options.View.Flags & 0x8);
  SectionServices().ShowWhiteSpace(*doc);
  EXPECT_FALSE(Options.View.Flags & 0x8) << "shown already: left alone";
  // The custom page colour is the scheme's fixed one; the clipboard history's
  // statistics read the Didora Vozo's file.
  Options.Colors.Scheme.Colors[scPageBackground] = 0x203040;
  // The loop only compared answers with each other; here the exact colour is checked.
  EXPECT_EQ(TableGeometryServices().CustomPageColor(), 0x203040);
  EXPECT_EQ(StatisticsServices().ClipboardHistoryFileName(), GetClippyBankFileName());
  Options.View.Flags = viewFlags;
  Options.View.Spotlight = spotlight;
  Options.Edit.Flags = editFlags;
  Options.LoadSave.AutoSave = autoSave;
  Options.Internal.NavObjType = browse;
  Options.Colors.Scheme.Colors[scPageBackground] = pageColor;
  Options.Autocorrect.FileExts.Clear();
  for (const std::string& e : exts) Options.Autocorrect.FileExts.Add(e);
}
