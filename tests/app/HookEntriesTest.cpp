// The hook records: every entry a lower folder calls through is filled by the
// program's own install sequence (the wiring of app/, then the start-up
// body), except the few deliberate fallbacks listed below with their reasons.
// A second test keeps the list of entries checked here complete: it reads
// the records' declarations from the headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ProgramHooks.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"

#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/text/Languages.h"
#include "core/text/ProofingHooks.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/layout/ViewServices.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/model/Statistics.h"
#include "document/model/Styles.h"
#include "document/model/TableGeometry.h"
#include "document/model/TextAccess.h"
#include "document/model/WordLists.h"
#include "document/paint/LinePaint.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "codecs/images/PictureColors.h"
#include "formats/web/Epub.h"
#include "formats/web/HtmlWriter.h"
#include "codecs/zip/Zip.h"
#include "operations/Calculator.h"
#include "operations/EditingServices.h"
#include "operations/Fields.h"
#include "operations/Hyperlinks.h"
#include "operations/Hyphenation.h"
#include "operations/ListNumbering.h"
#include "operations/ListOperations.h"
#include "operations/LocationPreview.h"
#include "operations/Paste.h"
#include "operations/SpellcheckServices.h"
#include "operations/TextConversion.h"
#include "operations/WritingStatistics.h"
#include "printing/Envelopes.h"
#include "printing/ManageAddrBooks.h"
#include "printing/PrintJob.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "proofing/OverusedHooks.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/SpellcheckSession.h"
#include "proofing/WordHelpers.h"
#include "ui/commands/ClipboardCommands.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/DocumentSetCommands.h"
#include "ui/commands/DynamicMenus.h"
#include "ui/commands/EbookCommands.h"
#include "ui/commands/EbookForms.h"
#include "ui/commands/EditCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/commands/NameChecks.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/commands/ParamCommands.h"
#include "ui/commands/PowerTypePanel.h"
#include "ui/commands/ToolCommands.h"
#include "ui/commands/ViewCommandHooks.h"
#include "ui/commands/WebPageForm.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"
#include "ui/dialogs/update/DriveControls.h"
#include "ui/docwindow/DocDragDrop.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/FastNavigation.h"
#include "ui/docwindow/PrintFreeze.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/docwindow/WordCompletion.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/panels/BatConv.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/shell/ClipLibPanel.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/Startup.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/ToolbarManager.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Compares two views of the program's hooks: a compiled table, whose rows each carry a name and a
// probe, and a set of names found by scanning the headers as text. The scan strips comments,
// collects the callable members of each record, then finds the accessors and globals that reach
// those records and joins the two into names. One test holds the table, the scan and the list of
// deliberate fallbacks against each other by name alone. The other installs and starts the program
// first and only then runs the probes, since they read the live records.
struct THookEntry {
  const char* Name;
  bool (*Filled)();
};
// Stringizing makes the name from the arguments as spelt, so PrintHooks() and CellPrinted give
// "PrintHooks().CellPrinted"; the header scan has to build exactly the same text. The lambda
// captures nothing, which lets it convert to the plain function pointer in the row, and it reads
// the member when called, not when the table is built. The cast serves std::function and function
// pointers alike.
#define HOOK_ENTRY(Record, Member) \
  THookEntry { #Record "." #Member, [] { return static_cast<bool>(Record.Member); } }

const THookEntry HookEntries[] = {
#include "tests/app/HookEntries.inc"
};

// The entries the program leaves empty on purpose, each with its reason.
// Reasons shared by several entries:
const char* const clock = "the system clock serves; tests set a clock of their own";
const char* const standIn = "the code beside it calls the real thing when empty; tests put in a stand-in";
const char* const passes = "used only by a build without the idle and update passes";
const char* const atOnce = "the document window does this at once; nothing defers it to the idle pass";
const char* const session = "set while the Customize Toolbars window is open, emptied when it closes";
const char* const holderKeeps = "the options holder keeps this list itself, which the commands read";
const char* const entropy = "keys come from the system's random source; no entropy is gathered from input";
const char* const noThesaurus = "no outside thesaurus exists on this desktop (README: no thesaurus)";
// Keys must match the names made by HOOK_ENTRY character for character, with "()" after an
// accessor. The tests look only at the keys; the reasons are there for the reader. An entry
// belongs here only while it stays empty after start-up, because a listed entry that is filled
// fails the second test.
const std::map<std::string, std::string> DeliberatelyEmpty = {
    {"BatchConversionHooks().ChooseFolder", standIn},
    {"BatchConversionHooks().MakeMobi", standIn},
    {"ClipLibPanelHooks().DragClip", standIn},
    {"CommandBarHooks().Now", clock},
    {"CommandHooks().IsOn", "every check it would answer has its own check in the command families"},
    {"CommandRunners().ShowThesaurus", noThesaurus},
    {"EbookHooks().MakeGuid", standIn},
    {"EnvelopeHooks().ShowEnvelopePrintDialog", standIn},
    {"FrameworkHooks().AddEntropy", entropy},
    {"GetInlinePreviewCache().Dropped", "told only by tests that a thumbnail left the cache"},
    {"HotKeyHooks().AddEntropy", entropy},
    {"HotKeyHooks().AltGrDown", standIn},
    {"HotKeyHooks().NumLockOn", standIn},
    {"HotKeyHooks().ShowOptionalMessage", standIn},
    {"HyphenationDialogHooks().ChooseFile", standIn},
    {"LinkServices().OpenTarget", "targets open through OpenHyperlink and the program's hyperlink host"},
    {"MainFormHooks().Idle", passes},
    {"MainFormHooks().UpdateUI", passes},
    {"MenuHooks().DropMenuClosed", "the toolbars' menu buttons end their own state when their menu returns"},
    {"MenuQueries().CaretWordLanguageName", "set each time the spelling pop-up is built; only its items read it"},
    {"OptionsHooks().GetEbookMeta", holderKeeps},
    {"OptionsHooks().SetEbookMeta", holderKeeps},
    {"OptionsHooks().GetWritingData", holderKeeps},
    {"OptionsHooks().SetWritingData", holderKeeps},
    {"OptionsHooks().SaveLanguageManager", "the holder writes the language history itself"},
    {"OptionsHooks().ScreenSize", "the window layer's primary screen serves"},
    {"ParamCommandHooks().SetBrushCharFormat", "the Format Brush's format is the command system's own"},
    {"PassHooks().FileDialogCleanUp", "the desktop's file chooser leaves no temporary names behind"},
    {"PassHooks().Now", clock},
    {"PassHooks().SortSharedFonts", "the timer sorts the font manager's cache itself"},
    {"PassHooks().StepSpotlightRequest", atOnce},
    {"PassHooks().TakeRelayoutRequest", atOnce},
    {"PassHooks().TakeRepaintRequest", atOnce},
    {"PassHooks().SyncCustomizeToolbars", session},
    {"PassHooks().ThesaurusWindowStep", noThesaurus},
    {"PassHooks().Timer12Callback", "the character map and the string browser run timers of their own"},
    {"PrintHooks().CellPrinted", "told only by tests how far a print job came"},
    {"PrintHooks().PrinterMinMargins", standIn},
    {"PrintHooks().ShowPrintDialog", standIn},
    {"PrintHooks().ShowTwoSidePrintStep", standIn},
    {"PrintHooks().ShowTwoSidePrnOptions", standIn},
    {"StartupHooks().HandOffToOtherInstance", standIn},
    {"StartupHooks().RestoreSafeCopiesAndOpenStartupFiles", standIn},
    {"ToolbarCustomizeSession().LayoutChanged", session},
    {"ToolbarCustomizeSession().SetUpComboBox", session},
    {"ToolbarCustomizeSession().ToolbarChosen", session},
    {"ToolbarDropDownSources().KeyboardLayouts", "the layout manager's layouts serve"},
    {"ViewServices().CaretScrollMargin", "controls are drawn in the classic look, which adds no margin"},
    {"WebPage().TickCount", clock},
    {"WritingStatisticsServices().TickCount", clock},
    {"WritingStatisticsServices().Today", clock},
};

// ---- Reading the declarations.

std::string withoutComments(const std::string& Text) {
  // Comments have to go before the scan, or a record or accessor mentioned in one would count as
  // declared.
  std::string out;
  out.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text.compare(i, 2, "//") == 0) {
      while (i < Text.size() && Text[i] != '\n') ++i;
      // The inner loop stops on the line break and the outer one steps past it, so it is put back
      // here; the later search for accessors works line by line.
      out += '\n';
    } else if (Text.compare(i, 2, "/*") == 0) {
      const std::size_t end = Text.find("*/", i + 2);
      // Left on the closing slash, which the loop's own step then passes. A comment that never
      // closes ends the scan.
      i = end == std::string::npos ? Text.size() : end + 1;
    } else if (Text[i] == '"') {
      // A string literal is kept whole (it may hold "//").
      std::size_t j = i + 1;
      while (j < Text.size() && Text[j] != '"') j += Text[j] == '\\' ? 2 : 1;
      out.append(Text, i, j - i + 1);
      i = j;
    } else {
      out += Text[i];
    }
  }
  return out;
}

// The cast is needed because isalnum is undefined for negative values, which a plain char can hold
// for bytes above 127.
bool isName(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

std::string trim(const std::string& S) {
  std::size_t b = 0, e = S.size();
  while (b < e && std::isspace(static_cast<unsigned char>(S[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(S[e - 1]))) --e;
  return S.substr(b, e - b);
}

// The test for empty matters: all_of is true for an empty range, and an empty piece of a
// declaration would otherwise pass as a name.
bool allName(const std::string& S) { return !S.empty() && std::all_of(S.begin(), S.end(), isName); }

// The entries of one declaration of a record's body: the names of a
// std::function member (several may share one declaration) or of a
// function pointer; nothing for anything else (static members included).
void entriesOf(const std::string& Declaration, std::vector<std::string>& Names) {
  const std::string d = trim(Declaration);
  // Static members are dropped first, since a static std::function or function pointer would
  // otherwise fit one of the forms below.
  if (d.rfind("static ", 0) == 0) return;
  if (d.rfind("std::function<", 0) == 0) {
    // Counting brackets finds the one that closes the outermost template argument list. In
    // "std::function<int(std::pair<int, int>)> A, B = nullptr" the depth goes 1, 2, 1, 0, so the
    // comma inside the pair is passed over and the rest is " A, B = nullptr".
    int depth = 0;
    std::size_t i = 0;
    for (; i < d.size(); ++i) {
      if (d[i] == '<') ++depth;
      if (d[i] == '>' && --depth == 0) break;
    }
    std::string rest = d.substr(i + 1);
    std::size_t start = 0;
    // The last piece has no comma, so its end is set to the length and the next start lies one
    // past it, which ends the loop.
    while (start <= rest.size()) {
      std::size_t comma = rest.find(',', start);
      if (comma == std::string::npos) comma = rest.size();
      std::string name = rest.substr(start, comma - start);
      // Cuts off a default value, so "B = nullptr" gives "B". Pieces that are not a bare name,
      // such as the tail of a lambda's parameter list, are turned away by allName.
      name = trim(name.substr(0, name.find('=')));
      if (allName(name)) Names.push_back(name);
      start = comma + 1;
    }
    return;
  }
  // A function pointer: "R (*Name)(...)".
  const std::size_t open = d.find('(');
  if (open == std::string::npos) return;
  std::size_t i = open + 1;
  while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i]))) ++i;
  // An ordinary method has its parameter list, not a star, after the first parenthesis, and so
  // leaves here.
  if (i >= d.size() || d[i] != '*') return;
  const std::size_t close = d.find(')', i);
  if (close == std::string::npos) return;
  const std::string name = trim(d.substr(i + 1, close - i - 1));
  // The second parenthesis tells a pointer to a function from a pointer to an array: "int (*P)[4]"
  // has none after the name and is no entry.
  if (allName(name) && d.find('(', close) != std::string::npos) Names.push_back(name);
}

// Every struct or class of Text with its entries.
void recordsOf(const std::string& Text, std::map<std::string, std::vector<std::string>>& Records) {
  for (std::size_t at = 0; at < Text.size(); ++at) {
    std::size_t word = 0;
    if (Text.compare(at, 7, "struct ") == 0) word = 7;
    else if (Text.compare(at, 6, "class ") == 0) word = 6;
    // The character before must not belong to a name, or a longer word that merely ends in
    // "struct" or "class" would match.
    if (!word || (at > 0 && isName(Text[at - 1]))) continue;
    std::size_t i = at + word;
    while (i < Text.size() && std::isspace(static_cast<unsigned char>(Text[i]))) ++i;
    std::size_t end = i;
    while (end < Text.size() && isName(Text[end])) ++end;
    const std::string name = Text.substr(i, end - i);
    // Whichever of these characters comes first decides. A brace means a definition, also after a
    // base list; a semicolon means a forward declaration, and a parenthesis means the type is only
    // used in a function's declaration.
    const std::size_t brace = Text.find_first_of("{;()", end);
    if (name.empty() || brace == std::string::npos || Text[brace] != '{') continue;
    // The body at depth 1 only: nested bodies become one ";".
    std::string flat;
    int depth = 1;
    std::size_t j = brace + 1;
    for (; j < Text.size() && depth > 0; ++j) {
      if (Text[j] == '{') {
        ++depth;
      } else if (Text[j] == '}') {
        // The semicolon stands in for the body and ends the declaration. In "bool Ok() { return A;
        // } std::function<void()> B;" the text becomes "bool Ok() ; std::function<void()> B;", so
        // B starts a declaration of its own and is recognised by its prefix.
        if (--depth == 1) flat += ';';
      } else if (depth == 1) {
        flat += Text[j];
      }
    }
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < flat.size()) {
      std::size_t semi = flat.find(';', start);
      if (semi == std::string::npos) semi = flat.size();
      entriesOf(flat.substr(start, semi - start), names);
      start = semi + 1;
    }
    if (!names.empty()) {
      // Records are kept by bare name, without namespace or enclosing class, so those of the same
      // name in different headers pool their entries. Records without entries are left out, which
      // later makes the lookup by type fail for them.
      auto& kept = Records[name];
      kept.insert(kept.end(), names.begin(), names.end());
    }
  }
}

// "Record().Entry" (or "Global.Entry") for every record reached through an
// accessor "TRecord& Record();" or a global "extern TRecord Record;".
std::set<std::string> declaredEntries() {
  namespace fs = std::filesystem;
  // All headers are read before any is examined, because an accessor may stand in a different
  // header from its record and the directory iterator promises no order.
  std::vector<std::string> texts;
  for (const char* folder : {"codecs", "core", "document", "files", "formats", "operations", "platform", "printing", "proofing",
                             "ui", "app"}) {
    const fs::path dir = testsupport::SourceDir() / folder;
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".h")
        texts.push_back(withoutComments(testsupport::ReadFile(e.path())));
  }
  std::map<std::string, std::vector<std::string>> records;
  // This pass must finish before the search for accessors below, which looks each type up in the
  // complete map.
  for (const std::string& t : texts) recordsOf(t, records);
  std::set<std::string> entries;
  for (const std::string& t : texts) {
    std::size_t lineStart = 0;
    while (lineStart < t.size()) {
      std::size_t lineEnd = t.find('\n', lineStart);
      if (lineEnd == std::string::npos) lineEnd = t.size();
      std::string line = trim(t.substr(lineStart, lineEnd - lineStart));
      lineStart = lineEnd + 1;
      bool global = false;
      if (line.rfind("extern ", 0) == 0) {
        global = true;
        line = trim(line.substr(7));
      }
      // Only declarations that fit on one line and whose type starts with T are considered. The
      // closing semicolon also guarantees that the text after the type name is never empty, which
      // the subtraction of 1 from its length below relies on.
      if (line.empty() || line[0] != 'T' || line.back() != ';') continue;
      std::size_t e = 0;
      while (e < line.size() && isName(line[e])) ++e;
      const std::string type = line.substr(0, e);
      std::string rest = trim(line.substr(e));
      std::string accessor;
      if (!global && rest.size() > 5 && rest[0] == '&' && rest.compare(rest.size() - 3, 3, "();") == 0) {
        // Drops the ampersand in front and the three characters "();" behind: "& Record();" has 11
        // characters, and the 7 taken from position 1 are " Record", trimmed to "Record". The
        // parentheses are added back afterwards to match the table's spelling.
        accessor = trim(rest.substr(1, rest.size() - 4));
        if (!allName(accessor)) continue;
        accessor += "()";
      } else if (global && allName(rest.substr(0, rest.size() - 1))) {
        accessor = rest.substr(0, rest.size() - 1);
      } else {
        continue;
      }
      const auto found = records.find(type);
      // Functions returning a reference to some other type, and globals without callable members,
      // end here.
      if (found == records.end()) continue;
      for (const std::string& member : found->second) entries.insert(accessor + "." + member);
    }
  }
  return entries;
}

TEST(HookEntries, EveryDeclaredEntryIsChecked) {
  const std::set<std::string> declared = declaredEntries();
  // Folders that do not exist are skipped silently, so a wrong source directory gives an empty
  // set. Stopping here reports that cause instead of one failure for each checked entry.
  ASSERT_GT(declared.size(), 100u) << "the headers were not found under " << testsupport::SourceDir();
  std::set<std::string> checked;
  for (const THookEntry& e : HookEntries) checked.insert(e.Name);
  // The two loops check both directions. An entry missing from the table would never be probed,
  // and the scan is the only thing that notices it.
  for (const std::string& name : declared)
    EXPECT_TRUE(checked.count(name)) << name << " is declared but not checked: add it to HookEntries.inc";
  for (const std::string& name : checked)
    EXPECT_TRUE(declared.count(name)) << name << " is checked but no longer declared: take it out of HookEntries.inc";
  // Catches a fallback whose entry was renamed or removed; the other test walks the table only and
  // would not see the leftover key.
  for (const auto& [name, reason] : DeliberatelyEmpty)
    EXPECT_TRUE(checked.count(name)) << name << " is listed as a deliberate fallback but is no hook entry";
}

// TEST_F takes the suite's name from the fixture class, so this gives the test a name of its own
// on top of the shell's set-up.
class ProgramHooksTest : public ShellTest {};

TEST_F(ProgramHooksTest, TheProgramFillsEveryEntry) {
  InstallProgram();
  // Both steps must be done before the first probe; if the start fails, the test ends here, as the
  // entries would say nothing about a running program.
  ASSERT_TRUE(Start());
  // Names are gathered first so that one run reports every offender in a single message, unlisted
  // empty entries apart from listed ones that are filled.
  std::vector<std::string> empty, needlesslyListed;
  for (const THookEntry& e : HookEntries) {
    const bool listed = DeliberatelyEmpty.count(e.Name) != 0;
    if (!e.Filled() && !listed) empty.push_back(e.Name);
    if (e.Filled() && listed) needlesslyListed.push_back(e.Name);
  }
  std::string report;
  for (const std::string& n : empty) report += "  " + n + "\n";
  EXPECT_TRUE(empty.empty()) << empty.size() << " entries are empty after the program's install sequence:\n"
                             << report;
  report.clear();
  for (const std::string& n : needlesslyListed) report += "  " + n + "\n";
  EXPECT_TRUE(needlesslyListed.empty()) << "filled now, take them out of the deliberate fallbacks:\n" << report;
}

}  // namespace
