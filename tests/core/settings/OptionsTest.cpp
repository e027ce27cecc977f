/*
 * Checks how the global Options record and a TOptionsHolder travel through the registry and an ini
 * file: values are put in a store, Options is reset, and a newly opened store is loaded and
 * compared. Tables of integers and flags drive the default, clamping and round-trip tests, while
 * other tests cover store selection, packed blocks and hooks. Options, the hooks, the command line
 * and the holder returned by OptionsHolder() are shared by the whole process, so the fixture sets
 * them up and puts them back around its tests. The two OptionsWiring tests run without the fixture
 * and undo their own changes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/settings/OptionsHolder.h"
#include "core/text/Languages.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

namespace {

// A store that a test opens directly needs this as its Prefix before OpenSection, or it would not
// meet the sections the holder uses. SwitchesChooseTheStore checks that the holder's own store
// carries the same text.
const std::string kPrefix = "\\Software\\Quillora Word Processor\\";

// One integer option: where it is stored, its bounds and default, and the
// record field it lands in.
struct IntCase {
  const char* section;
  const char* name;
  // 64 bits wide so that one above INT_MAX or one below INT_MIN can be computed without overflow.
  // A default of -1 stands for a value chosen by locale, which AbsentValuesGiveTheDefaults looks
  // up at run time.
  std::int64_t min, max, def;
  std::function<std::int64_t(TOptions&)> get;
};

// Makes a getter that widens a field of whatever integer type to 64 bits. It reads through its
// argument, so the same table works after Options has been reset or loaded again. Undefined after
// the two tables because the name is so short.
#define F(expr) [](TOptions& o) -> std::int64_t { return static_cast<std::int64_t>(o.expr); }

// The bounds and defaults here are the expectations themselves, so a change of a limit in the
// holder needs the same change in its row. Rows spanning INT_MIN to INT_MAX cannot be tested for
// clamping, since no 32-bit value lies outside them.
std::vector<IntCase> IntCases() {
  return {
      {"Internal", "SectMan_PropCategories", 0, 255, 255, F(Internal.SectMan_PropCategories)},
      {"Internal", "RevealCategories", 0, 255, 255, F(Internal.RevealCategories)},
      {"Internal", "OpenDocDlgFilter", 1, 9, 8, F(Internal.OpenDocDlgFilter)},
      {"Internal", "OpenPictDlgFilter", 1, 12, 11, F(Internal.OpenPictDlgFilter)},
      {"Internal", "SavePictDlgFilter", 1, 7, 1, F(Internal.SavePictDlgFilter)},
      {"Internal", "SavePict_Digits", 1, 10, 3, F(Internal.SavePict_Digits)},
      {"Internal", "InsSymbol_Symbol", 32, 65535, 32, F(Internal.InsertSymbol.InsSymbol_Symbol)},
      {"Internal", "LastFntScaleFactor", 1, 1000, 200, F(Internal.LastFntScaleFactor)},
      {"Internal", "HiliteCol", INT_MIN, INT_MAX, 0xFFFF, F(Internal.HiliteCol)},
      {"Internal", "FontCol", INT_MIN, INT_MAX, 0xFF, F(Internal.FontCol)},
      {"Internal", "OpenDlgPreview", 0, 3, 1, F(Internal.OpenDlgPreview)},
      {"Internal", "TemplateDlgPreview", 0, 3, 2, F(Internal.TemplateDlgPreview)},
      {"Internal", "OpenDlgSize", 0, 0x005F005F, 0x004B004B, F(Internal.OpenDlgSize)},
      {"Internal", "DefBulList", 0, INT_MAX, 0, F(Internal.DefBulList)},
      {"Internal", "DefNumList", 0, INT_MAX, 0, F(Internal.DefNumList)},
      {"Internal", "DefOutlList", 0, INT_MAX, 0, F(Internal.DefOutlList)},
      {"Internal", "Ftn_CustMarkSymb", 32, 65535, 61569, F(Internal.Ftn_CustMarkSymb)},
      {"Internal", "Ftn_CustomMarkLang", INT_MIN, INT_MAX, 0, F(Internal.Ftn_CustomMarkLang)},
      {"Internal", "SideBySide_Zoom", 10, 500, 100, F(Internal.SideBySide_Zoom)},
      {"Internal", "SideBySide_ZoomKind", 0, 4, 2, F(Internal.SideBySide_ZoomKind)},
      {"Internal", "NavObjType", 0, 12, 4, F(Internal.NavObjType)},
      {"Internal", "InsTableCols", 1, 63, 5, F(Internal.InsTableCols)},
      {"Internal", "InsTableRows", 1, 16384, 5, F(Internal.InsTableRows)},
      {"Internal", "SplitCellsCols", 1, 63, 2, F(Internal.SplitCellsCols)},
      {"Internal", "SplitCellsRows", 1, 63, 1, F(Internal.SplitCellsRows)},
      {"Internal", "TableToText_CellSep", 0, 255, 2, F(Internal.TableToText_CellSep)},
      {"Internal", "WritingTarget", 10, 1000000, 500, F(Internal.WritingTarget)},
      {"Internal", "WritingTargetType", 0, 2, 2, F(Internal.WritingTargetType)},
      {"Internal", "OpenDlg_ViewMode", 0x7029, 0x702E, 0x702B, F(Internal.OpenDlg_ViewMode)},
      {"Internal\\TOC", "TabLeader", -1, 3, 1, F(Internal.TOC.TabLeader)},
      {"Internal\\TOC", "Levels", 1, 9, 3, F(Internal.TOC.Levels)},
      {"Internal\\Envelopes", "Width", 1440, 31680, 9360, F(Internal.Envelopes.Width)},
      {"Internal\\Envelopes", "Height", 1440, 31680, 5220, F(Internal.Envelopes.Height)},
      {"Internal\\Envelopes", "DA_Left", 0, 8000, 4000, F(Internal.Envelopes.DA_Left)},
      {"Internal\\Envelopes", "DA_Top", 4000, 8000, 5000, F(Internal.Envelopes.DA_Top)},
      {"Internal\\Envelopes", "RA_Left", 0, 8000, 1000, F(Internal.Envelopes.RA_Left)},
      {"Internal\\Envelopes", "RA_Top", 0, 2000, 1000, F(Internal.Envelopes.RA_Top)},
      {"Internal\\Envelopes", "FeedMethod", 0, 5, 5, F(Internal.Envelopes.FeedMethod)},
      {"NewDocParams", "ViewMode", 0, 2, 0, F(NewDoc.ViewMode)},
      {"General", "DocsToKeep", 0, 30, 10, F(General.DocsToKeep)},
      {"General", "Measurements", 0, 4, -1, F(General.Measurements)},
      {"View", "SpecSymbTypesEx", 0, 255, 255, F(View.SpecSymbTypesEx)},
      {"View", "FldShading", 0, 2, 2, F(View.FldShading)},
      {"View", "Toolbars", 0, 2, 1, F(View.Toolbars)},
      {"View", "ToolbarStyle", 0, 1, 0, F(View.ToolbarStyle)},
      {"View", "ToolbarAlign", 0, 2, 0, F(View.ToolbarAlign)},
      {"View", "DocBarAlign", 0, 4, 2, F(View.DocBarAlign)},
      {"View", "DocBarRows", 1, 5, 1, F(View.DocBarRows)},
      {"View", "ControlBoardAlign", 0, 5, 3, F(View.ControlBoardAlign)},
      {"View", "ControlBoardWidthEx", 0, INT_MAX, 0, F(View.ControlBoardWidthEx)},
      {"View", "DocMap_Lvls", 0, 8, 8, F(View.DocMap_Lvls)},
      {"View", "DocMap_FntSize", 0, 4, 2, F(View.DocMap_FntSize)},
      {"View", "LstMan_ShowLists", 0, 3, 3, F(View.LstMan_ShowLists)},
      {"View", "DefZoom", -4, 500, 0, F(View.DefZoom)},
      {"View", "ScrollBars", 0, 3, 3, F(View.ScrollBars)},
      {"Edit", "HLinkULine", INT_MIN, INT_MAX, 1, F(Edit.HLinkULine)},
      {"Edit", "HLinkColor", INT_MIN, INT_MAX, 0xFF0000, F(Edit.HLinkColor)},
      {"Edit", "PowerType_SuggAddedLength", 1, 20, 2, F(Edit.PowerType_SuggAddedLength)},
      {"LoadSave", "Backup_MaxFiles", 0, 9, 5, F(LoadSave.Backup_MaxFiles)},
      {"LoadSave", "Backup_MinDiff", 0, 16, 2, F(LoadSave.Backup_MinDiff)},
      {"LoadSave", "Backup_MaxAmount", 1, INT_MAX, 100, F(LoadSave.Backup_MaxAmount)},
      {"LoadSave", "AutoSave", 0, 120, 3, F(LoadSave.AutoSave)},
      {"LoadSave", "ReuseEncPass", 0, 3, 0, F(LoadSave.ReuseEncPass)},
      {"LoadSave", "EbookMargUnit", 0, 5, 2, F(LoadSave.EbookMargUnit)},
      {"LoadSave", "EbookFntSave", 0, 2, 1, F(LoadSave.EbookFntSave)},
      {"PageNum", "PageNumPos", 0, 1, 1, F(PageNum.PageNumPos)},
      {"PageNum", "PageNumAlign", 0, 4, 2, F(PageNum.PageNumAlign)},
      {"ColorScheme", "MoreCols", 0, 0xFFFFFF, 0, F(Colors.MoreCols)},
      {"SaveAsWeb", "BkClr", INT_MIN, INT_MAX, static_cast<std::int32_t>(0x80000000u), F(SaveAsWeb.BkClr)},
      {"OverusedWords", "MinDistance", 1, 500, 15, F(OverusedWords.MinDistance)},
      {"OverusedWords", "SentSize", 2, 500, 25, F(OverusedWords.SentSize)},
  };
}

// One flag word. Unlike an IntCase it has no bounds: the stored bits are expected back unchanged.
struct FlagCase {
  const char* section;
  const char* name;
  std::int64_t def;
  // The bits the test may use in this word. The pattern 0x5A5A5A5A becomes 0x5A5A under 0xFFFF and
  // 0x5A under 0xFF.
  std::int64_t mask;
  std::function<std::int64_t(TOptions&)> get;
};

std::vector<FlagCase> FlagCases() {
  return {
      {"Internal", "Flags", 0x139F0, 0xFFFFFFFF, F(Internal.Flags)},
      {"View", "Flags", 0x326, 0xFFFF, F(View.Flags)},
      {"LoadSave", "Flags", 0x1AB3, 0xFFFF, F(LoadSave.Flags)},
      {"Print", "Flags", 5, 0xFF, F(Print.Flags)},
      {"Autocorrect", "Flags", 0x1BFF, 0xFFFF, F(Autocorrect.Flags)},
      {"ClipLib", "Flags", 3, 0xFF, F(ClipLib.Flags)},
      {"OverusedWords", "Flags", 0x5B, 0xFF, F(OverusedWords.Flags)},
  };
}

#undef F

// One kind of store, seen from both sides: writer and reader open it directly, and save goes
// through the holder's own writing code. Running the same test body over both kinds keeps registry
// and ini behaviour alike.
struct Backend {
  const char* name;
  // Each call makes a new store object, so a reader shares no object with the writer whose values
  // it must find.
  std::function<std::unique_ptr<TSettingsStorage>()> writer, reader;
  std::function<void(TOptionsHolder&)> save;
};

// Gives each test its own configuration, home and ini folders and a fixed screen, and restores the
// process afterwards.
class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into the folder names, so tests do not find one another's settings.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      savedEnv_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // Done before the variables change, so that a hive loaded under the previous configuration
    // folder is not carried into the test.
    RegUnloadUserHive();
    setenv("XDG_CONFIG_HOME", testsupport::TempDir("opt-config-" + test).c_str(), 1);
    setenv("HOME", testsupport::TempDir("opt-home-" + test).c_str(), 1);
    // Must follow the setenv calls: program folders worked out from the previous HOME would
    // otherwise stay in use.
    ResetProgramFolders();
    ini_ = (testsupport::TempDir("opt-ini-" + test) / "Quillora.ini").string();
    // A file left by an earlier run would supply values where a test expects none.
    std::filesystem::remove(ini_);
    SetCommandLineArgs({});
    OptionsHooks() = TOptionsHooks{};
    // Several expectations rest on this size: the 1080 limit of SpotlightH, the document bar's
    // place on a screen 1920 wide, and the suffix "_1920x1080".
    OptionsHooks().ScreenSize = [](std::int32_t& w, std::int32_t& h, std::int32_t& ppi) {
      w = 1920;
      h = 1080;
      ppi = 96;
    };
    Options.Reset();
  }
  void TearDown() override {
    // Hooks go first. A test may leave lambdas that refer to its local variables, such as the list
    // in ApplyOptionsCutsTheRecentLists, and those are gone by now, so nothing below may call
    // them.
    OptionsHooks() = TOptionsHooks{};
    Options.Reset();
    SetCommandLineArgs({});
    // The shared holder must let go of a store opened on this test's files before the environment
    // is switched back.
    OptionsHolder().SetStorage(nullptr);
    RegUnloadUserHive();
    for (const auto& [name, value] : savedEnv_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    ResetProgramFolders();
  }
  // Environment values found by SetUp. An empty optional marks a variable that was not set, which
  // TearDown unsets again instead of leaving it as an empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;

  std::vector<Backend> Backends() {
    // The lambdas take a copy of the path, so they do not depend on the fixture object.
    std::string ini = ini_;
    // The registry reader unloads the user hive before opening, so it does not start from the hive
    // the writer was using. For TIniFile, the tests pass 1 as second argument to stores they write
    // and 0 to stores they read.
    return {
        {"registry", [] { return std::unique_ptr<TSettingsStorage>(std::make_unique<TRegistryEx>()); },
         [] {
           RegUnloadUserHive();
           return std::unique_ptr<TSettingsStorage>(std::make_unique<TRegistryEx>());
         },
         [](TOptionsHolder& h) { h.SaveToRegistry(Options); }},
        {"ini", [ini] { return std::unique_ptr<TSettingsStorage>(std::make_unique<TIniFile>(ini, 1)); },
         [ini] { return std::unique_ptr<TSettingsStorage>(std::make_unique<TIniFile>(ini, 0)); },
         [ini](TOptionsHolder& h) { h.SaveToIni(Options, ini); }},
    };
  }

  // Stores values with one store, then loads the options from a fresh one.
  void StoreAndLoad(const Backend& b, const std::function<void(TSettingsStorage&)>& write, TOptionsHolder& holder) {
    {
      // The inner scope destroys the writer, after its Flush, before the reader is created; two
      // open stores could otherwise see different states of the same file.
      auto w = b.writer();
      w->Prefix = kPrefix;
      write(*w);
      w->Flush();
    }
    // Without this reset a value left in Options by an earlier step could pass for one that was
    // loaded.
    Options.Reset();
    holder.SetStorage(b.reader());
    holder.LoadSettings();
  }

  // Empties both kinds of store whichever one was in use, so the next save or case starts from
  // nothing. An ini file that is already absent is no error, as remove then just returns false.
  void Clear() {
    RegUnloadUserHive();
    RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Quillora Word Processor");
    std::filesystem::remove(ini_);
  }

  std::string ini_;
};

TEST_F(OptionsTest, AbsentValuesGiveTheDefaults) {
  TOptionsHolder holder;
  // A plain TSettingsStorage serves as the store that holds nothing, so what LoadSettings puts
  // into the record must be the defaults.
  holder.SetStorage(std::make_unique<TSettingsStorage>());
  Options.General.Measurements = 3;  // must come back as the locale's choice
  Options.Reset();
  // Taken after the reset, because the right default depends on the locale and cannot be a
  // constant in the table.
  std::int64_t measurements = Options.General.Measurements;
  holder.LoadSettings();
  for (const IntCase& c : IntCases()) {
    std::int64_t def = c.def == -1 ? measurements : c.def;
    // Without a stored version the document bar's place is read only on a
    // narrow screen; the test screen is 1920 pixels wide.
    if (std::string(c.name) == "DocBarAlign") def = 0;
    EXPECT_EQ(c.get(Options), def) << c.section << "/" << c.name;
  }
  for (const FlagCase& c : FlagCases()) EXPECT_EQ(c.get(Options), c.def) << c.section << "/" << c.name;
  EXPECT_EQ(Options.Print.BookletSize, MaxInt);
  // 0x20 is already one of the bits of 0x1F0, so the expected value is 0x1F0. StoredValueEdgeCases
  // shows the same bit coming back set when 0 was stored.
  EXPECT_EQ(Options.Spellcheck.Flags2, 0x1F0 | 0x20);
  EXPECT_EQ(Options.Internal.OptMsgs.size(), 54u);
  EXPECT_EQ(Options.General.FontSizes.size(), 16u);
  EXPECT_EQ(Options.Colors.Palette.size(), 73u);
  EXPECT_EQ(Options.Colors.Palette[0], AutoColorMarker);
  EXPECT_EQ(Options.Autocorrect.FileExts.GetCount(), 55);
  EXPECT_EQ(Options.Autocorrect.DomainEndings.GetCount(), 11);
  EXPECT_EQ(Options.Internal.HRProps, "{\\sp{\\sn fillColor}{\\sv 8421504}}{\\sp{\\sn alignHR}{\\sv 1}}");
  EXPECT_EQ(Options.Internal.INDEX_Instr, u"INDEX");
  EXPECT_EQ(Options.Internal.TOC.TitleW, u"Table Of Contents");
  EXPECT_EQ(Options.Internal.NoteKind, 1);
  EXPECT_EQ(Options.ClipLib.AddGraphicClip_RecentFolder, "Images");
  EXPECT_EQ(holder.FontHistory, "Arial||Times New Roman||Verdana");
  EXPECT_EQ(holder.PreviewBars.MouseMode, 3);
  EXPECT_EQ(holder.PreviewBars.ScrollBars, 2);
  EXPECT_EQ(Options.General.DefDocTemplates.Templates[4], "Plain.rtf");
  EXPECT_NE(Options.Internal.InitDir.find("Quillora/Documents/"), std::string::npos);
  EXPECT_EQ(Options.View.DocBarWidth, 170);
}

std::int64_t InsideValue(const IntCase& c) {
  // A value inside the bounds, away from the default.
  if (std::string(c.name) == "DefZoom") return 150;  // 1-9 read as 0
  // DocsToKeep, 0 to 30, gives 0 + 15 + 1 = 16. Over the full 32-bit range this midpoint would be
  // 0, which is the default of Ftn_CustomMarkLang, hence the fixed -12345 there.
  std::int64_t v = c.min == INT_MIN ? -12345 : c.min + (c.max - c.min) / 2 + 1;
  // Needed when both bounds are equal, where the + 1 would step past them.
  if (v > c.max) v = c.max;
  // A value equal to the default would prove nothing, since a failed load gives it too.
  // ControlBoardAlign, 0 to 5, yields 3, its default, so 5 is used; PageNumPos, 0 to 1, yields 1,
  // both default and maximum, so 0 is used.
  if (v == c.def) v = v == c.max ? c.min : c.max;
  return v;
}

// All integers at once: stored inside their bounds, then written by the
// holder and read again; then stored one above and one below their bounds.
TEST_F(OptionsTest, EveryIntegerRoundTripsAndClamps) {
  const std::vector<IntCase> cases = IntCases();
  for (const Backend& b : Backends()) {
    SCOPED_TRACE(b.name);
    // Builds a write function for StoreAndLoad from a rule that gives a value for each row. The
    // rule is copied into the result, while cases is held by reference and must outlive it.
    auto storeAll = [&](const std::function<std::int64_t(const IntCase&)>& value) {
      return [&cases, value](TSettingsStorage& s) {
        s.OpenSection("Internal");
        s.WriteInteger("LastRunVer", ProgramVersionCode);  // the stored version gates some view values
        for (const IntCase& c : cases) {
          std::int64_t v = value(c);
          // One beyond a 32-bit bound cannot be stored, so that row is left out here. The check
          // after loading skips the same rows, as they hold their defaults.
          if (v > INT_MAX || v < INT_MIN) continue;
          s.OpenSection(c.section);
          s.WriteInteger(c.name, static_cast<std::int32_t>(v));
        }
      };
    };
    {
      TOptionsHolder holder;
      StoreAndLoad(b, storeAll(InsideValue), holder);
      for (const IntCase& c : cases) EXPECT_EQ(c.get(Options), InsideValue(c)) << c.section << "/" << c.name;
      // Removes what the test wrote by hand; from here on the values can be found again only if
      // the holder wrote them itself.
      Clear();
      b.save(holder);
      Options.Reset();
      TOptionsHolder again;
      again.SetStorage(b.reader());
      again.LoadSettings();
      for (const IntCase& c : cases) EXPECT_EQ(c.get(Options), InsideValue(c)) << "written " << c.section << "/" << c.name;
      Clear();
    }
    // Above the bounds first, then below. DocsToKeep is stored as 31 and must load as 30, then as
    // -1 and must load as 0.
    for (int side : {1, -1}) {
      auto outside = [side](const IntCase& c) { return side > 0 ? c.max + 1 : c.min - 1; };
      TOptionsHolder holder;
      StoreAndLoad(b, storeAll(outside), holder);
      for (const IntCase& c : cases) {
        std::int64_t out = outside(c);
        // A row can drop out on one side alone: DefBulList, 0 to INT_MAX, is skipped above but
        // still checked with -1.
        if (out > INT_MAX || out < INT_MIN) continue;
        EXPECT_EQ(c.get(Options), side > 0 ? c.max : c.min) << "clamp " << c.section << "/" << c.name << " " << out;
      }
      Clear();
    }
  }
}

TEST_F(OptionsTest, FlagsAreTakenWholeAndRoundTrip) {
  const std::vector<FlagCase> cases = FlagCases();
  for (const Backend& b : Backends()) {
    SCOPED_TRACE(b.name);
    TOptionsHolder holder;
    StoreAndLoad(b, [&](TSettingsStorage& s) {
      for (const FlagCase& c : cases) {
        s.OpenSection(c.section);
        // The pattern mixes set and clear bits in every byte and has its top bit clear, so it fits
        // a signed 32-bit integer. It differs from the default in every row; for OverusedWords
        // that is 0x5A against 0x5B.
        s.WriteInteger(c.name, static_cast<std::int32_t>(0x5A5A5A5A & c.mask));
      }
    }, holder);
    for (const FlagCase& c : cases) EXPECT_EQ(c.get(Options), 0x5A5A5A5A & c.mask) << c.section;
    Clear();
    b.save(holder);
    Options.Reset();
    TOptionsHolder again;
    again.SetStorage(b.reader());
    again.LoadSettings();
    for (const FlagCase& c : cases) EXPECT_EQ(c.get(Options), 0x5A5A5A5A & c.mask) << "written " << c.section;
    Clear();
  }
}

// Every text, wide text, boolean and composite value survives a save and a load.
TEST_F(OptionsTest, WholeRecordRoundTrips) {
  for (const Backend& b : Backends()) {
    Options.Reset();
    // A reference to the global record, not a copy: the checks after the load read through the
    // same name and see the loaded values.
    TOptions& O = Options;
    O.Internal.SavePict_Template = "Bild%s.%s";
    O.Internal.InsertSymbol.InsSymbol_Font = "DejaVu Sans";
    O.Internal.LastUsedDocTemplate = "Letter.rtf";
    O.Internal.ImportStyles_LastUsedFile = "/tmp/styles.rtf";
    O.Internal.INDEX_Instr = u"INDEX \\c \"2\" \u00e9\u4e2d";
    O.Internal.LastFavSubfolder = "Sub";
    O.Internal.LastBulPic = "/tmp/bullet.png";
    O.Internal.NoteKind = 2;
    O.Internal.Ftn_CustomMarkFont = "Symbol";
    O.Internal.HRProps = "{\\sp}";
    O.Internal.SaveSelAs_DefDocFmt = 2;
    O.Internal.TOC.PageNum = 0;
    O.Internal.TOC.ShowTitle = 0;
    O.Internal.TOC.TitleW = u"Inhalt \u00fc";
    O.Internal.TOC.Template = "toc.rtf";
    O.Internal.Envelopes.LastAddr = "Ann";
    // A line break inside a value must not end its line in an ini file, so it has to be stored in
    // some other form and restored on reading.
    O.Internal.Envelopes.CSVNames = "a\r\nb";
    O.Internal.Envelopes.RetAddr = "Here";
    O.Internal.Envelopes.OmitRetAddr = 1;
    O.Internal.Envelopes.FeedFace = 1;
    O.Internal.Envelopes.AddrFont = std::string(1500, 'f');
    O.NewDoc.Maximize = 0;
    O.General.UsrName = "Tester";
    O.General.FontSizes = {20, 30, 2000};
    O.General.DefDocTemplates.DefDocFmt = 4;
    O.General.DefDocTemplates.Templates[1] = "Report.rtf";
    O.View.DocBar = 0;
    O.View.ControlBoard = 0;
    O.View.ControlBoardTab = 2;
    O.View.DisabledControlBoardPages = 0x0006;
    O.View.SBarPanels3 = 0x12345;
    O.View.Spotlight = 300;
    O.View.SpotlightH = 100;
    O.LoadSave.EbookMargL = "1";
    O.LoadSave.EbookFntEmbedEx = "Arial";
    O.LoadSave.EbookForceManualLists = 1;
    O.LoadSave.Ebook300KB = 0;
    O.LoadSave.Ebook_LastSavedDoc = "x.epub";
    O.LoadSave.BatConv_DestFmt = "DOCX";
    O.LoadSave.kindlegen_cmdline = "conv %1";
    O.Print.PrnDuplexInfoEx = "dup";
    O.Print.BookletSize = 16;
    O.PageNum.FirstPage = 0;
    O.Colors.SmrtClrs = 0;
    O.Colors.Palette = {AutoColorMarker, 0x123456, 0xABCDEF};
    O.Colors.ColDlg_CustCols.fill(0x00102030);
    auto scheme = std::make_unique<TColorScheme>();
    scheme->Name = "Mine";
    O.Colors.UserSchemes.push_back(std::move(scheme));
    O.Autocorrect.FileExts.Clear();
    O.Autocorrect.FileExts.Add("abc");
    O.Autocorrect.FileExts.Add("xyz");
    O.SaveAsWeb.KWrds = "k";
    O.SaveAsWeb.Author = "A";
    O.SaveAsWeb.SepFldr = 0;
    O.ClipLib.AddTextClip_RecentFolder = "T";
    O.ClipLib.AddGraphicClip_RecentFolder = "G";
    O.DateTime.CaseFormat = 3;
    O.DateTime.UpdDtTm = 1;
    O.OverusedWords.x = 10;
    O.OverusedWords.y = 20;
    // The field holds a compressed block, so the check below unpacks it and compares the three
    // original bytes.
    O.OverusedWords.LangCustomData = CompressBlock({1, 2, 3});
    SetOptionalMessageState(3, 0x81);

    TOptionsHolder holder;
    // These values belong to the holder and not to Options; they are saved by this object and must
    // turn up in the separate object named loaded.
    holder.PreviewZoom = {250, 1};
    holder.PreviewBars = {1, 1, 0, 0, 5};
    holder.FontHistory = "A||B";
    holder.FavSymbols = "Symbol\t65";
    holder.FindReplace.Find = {u"one", u"two \u00e9"};
    holder.FindReplace.Replace = {u"three"};
    holder.FindReplace.x = 5;
    // Dated today because entries that are too old are dropped on the way, as
    // OldWritingEntriesAreDropped shows.
    holder.WritingData = {{"/home/u/a.rtf", 60, 7, DateToDayCount(Now())}};
    holder.EbookMeta = {{"/home/u/a.rtf", {9, 8, 7}}};
    Clear();
    b.save(holder);

    Options.Reset();
    TOptionsHolder loaded;
    loaded.SetStorage(b.reader());
    loaded.LoadSettings();
    SCOPED_TRACE(b.name);
    // The test sets neither this nor LastRunVer. Both come from the save and load themselves: one
    // save into an empty store counts as one run.
    EXPECT_EQ(O.Internal.RunCount, 1);
    EXPECT_EQ(O.Internal.LastRunVer, ProgramVersionCode);
    EXPECT_EQ(O.Internal.SavePict_Template, "Bild%s.%s");
    EXPECT_EQ(O.Internal.InsertSymbol.InsSymbol_Font, "DejaVu Sans");
    EXPECT_EQ(O.Internal.LastUsedDocTemplate, "Letter.rtf");
    EXPECT_EQ(O.Internal.ImportStyles_LastUsedFile, "/tmp/styles.rtf");
    EXPECT_EQ(O.Internal.INDEX_Instr, u"INDEX \\c \"2\" \u00e9\u4e2d");
    EXPECT_EQ(O.Internal.LastFavSubfolder, "Sub");
    EXPECT_EQ(O.Internal.LastBulPic, "/tmp/bullet.png");
    EXPECT_EQ(O.Internal.NoteKind, 2);
    EXPECT_EQ(O.Internal.Ftn_CustomMarkFont, "Symbol");
    EXPECT_EQ(O.Internal.HRProps, "{\\sp}");
    EXPECT_EQ(O.Internal.SaveSelAs_DefDocFmt, 2);
    EXPECT_EQ(O.Internal.TOC.PageNum, 0);
    EXPECT_EQ(O.Internal.TOC.ShowTitle, 0);
    EXPECT_EQ(O.Internal.TOC.TitleW, u"Inhalt \u00fc");
    EXPECT_EQ(O.Internal.TOC.Template, "toc.rtf");
    EXPECT_EQ(O.Internal.Envelopes.LastAddr, "Ann");
    EXPECT_EQ(O.Internal.Envelopes.CSVNames, "a\r\nb");
    EXPECT_EQ(O.Internal.Envelopes.RetAddr, "Here");
    EXPECT_EQ(O.Internal.Envelopes.OmitRetAddr, 1);
    EXPECT_EQ(O.Internal.Envelopes.FeedFace, 1);
    EXPECT_EQ(O.Internal.Envelopes.AddrFont, std::string(1500, 'f'));
    EXPECT_EQ(GetOptionalMessageState(3), 0x81);
    EXPECT_EQ(O.NewDoc.Maximize, 0);
    EXPECT_EQ(O.General.UsrName, "Tester");
    EXPECT_EQ(O.General.FontSizes, (std::vector<std::int32_t>{20, 30, 2000}));
    EXPECT_EQ(O.General.DefDocTemplates.DefDocFmt, 4);
    EXPECT_EQ(O.General.DefDocTemplates.Templates[1], "Report.rtf");
    EXPECT_EQ(O.View.DocBar, 0);
    EXPECT_EQ(O.View.ControlBoard, 0);
    EXPECT_EQ(O.View.ControlBoardTab, 2);
    EXPECT_EQ(O.View.DisabledControlBoardPages, 0x0006);
    EXPECT_EQ(O.View.SBarPanels3, 0x12345u);
    EXPECT_EQ(O.View.Spotlight, 300);
    EXPECT_EQ(O.View.SpotlightH, 100);
    EXPECT_EQ(O.LoadSave.EbookMargL, "1");
    EXPECT_EQ(O.LoadSave.EbookFntEmbedEx, "Arial");
    EXPECT_EQ(O.LoadSave.EbookForceManualLists, 1);
    EXPECT_EQ(O.LoadSave.Ebook300KB, 0);
    EXPECT_EQ(O.LoadSave.Ebook_LastSavedDoc, "x.epub");
    EXPECT_EQ(O.LoadSave.BatConv_DestFmt, "DOCX");
    EXPECT_EQ(O.LoadSave.kindlegen_cmdline, "conv %1");
    EXPECT_EQ(O.Print.PrnDuplexInfoEx, "dup");
    EXPECT_EQ(O.Print.BookletSize, 16);
    EXPECT_EQ(O.PageNum.FirstPage, 0);
    EXPECT_EQ(O.Colors.SmrtClrs, 0);
    EXPECT_EQ(O.Colors.Palette, (std::vector<std::uint32_t>{AutoColorMarker, 0x123456, 0xABCDEF}));
    EXPECT_EQ(O.Colors.ColDlg_CustCols[15], 0x00102030u);
    ASSERT_EQ(O.Colors.UserSchemes.size(), 1u);
    EXPECT_EQ(O.Colors.UserSchemes[0]->Name, "Mine");
    ASSERT_EQ(O.Autocorrect.FileExts.GetCount(), 2);
    EXPECT_EQ(O.Autocorrect.FileExts.Get(1), "xyz");
    EXPECT_EQ(O.SaveAsWeb.KWrds, "k");
    EXPECT_EQ(O.SaveAsWeb.Author, "A");
    EXPECT_EQ(O.SaveAsWeb.SepFldr, 0);
    EXPECT_EQ(O.ClipLib.AddTextClip_RecentFolder, "T");
    EXPECT_EQ(O.ClipLib.AddGraphicClip_RecentFolder, "G");
    EXPECT_EQ(O.DateTime.CaseFormat, 3);
    EXPECT_EQ(O.DateTime.UpdDtTm, 1);
    EXPECT_EQ(O.OverusedWords.x, 10);
    EXPECT_EQ(O.OverusedWords.y, 20);
    std::vector<std::uint8_t> raw;
    // Asserted, not just expected, because raw is meaningless when unpacking fails.
    ASSERT_TRUE(DecompressBlock(O.OverusedWords.LangCustomData, raw));
    EXPECT_EQ(raw, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(loaded.PreviewZoom.ZoomFactor, 250);
    EXPECT_EQ(loaded.PreviewZoom.ZoomKind, 1);
    EXPECT_EQ(loaded.PreviewBars.Ruler, 1);
    EXPECT_EQ(loaded.PreviewBars.MouseMode, 5);
    EXPECT_EQ(loaded.PreviewBars.StatusBar, 0);
    EXPECT_EQ(loaded.FontHistory, "A||B");
    EXPECT_EQ(loaded.FavSymbols, "Symbol\t65");
    EXPECT_EQ(loaded.FindReplace.Find, (std::vector<std::u16string>{u"one", u"two \u00e9"}));
    EXPECT_EQ(loaded.FindReplace.Replace, (std::vector<std::u16string>{u"three"}));
    EXPECT_EQ(loaded.FindReplace.x, 5);
    ASSERT_EQ(loaded.EbookMeta.size(), 1u);
    EXPECT_EQ(loaded.EbookMeta[0].Data, (std::vector<std::uint8_t>{9, 8, 7}));
    Clear();
  }
}

// The cases the stored values must meet exactly.
TEST_F(OptionsTest, StoredValueEdgeCases) {
  struct Case {
    const char* section;
    const char* name;
    std::string text;  // written as a string when not a number
    std::int32_t number;
    // Takes no arguments and looks at the global Options or the shared holder, so the load must
    // have gone into those.
    std::function<void()> check;
  };
  // Booklet sizes are brought to a multiple of four from 4 to 64: 18 gives 16, 100 gives 64 and 2
  // gives 4. Font sizes come back sorted, without duplicates and without sizes out of range, so
  // 24, 24 and 20 give {20, 24} and a stored 1 is dropped. A palette text of seven digits is
  // refused and the default 73 colours stay, while "?" leaves the automatic colour alone.
  std::vector<Case> cases = {
      {"General", "DocsToKeep", "", 50, [] { EXPECT_EQ(Options.General.DocsToKeep, 30); }},
      {"Print", "BookletSize", "", 18, [] { EXPECT_EQ(Options.Print.BookletSize, 16); }},
      {"Print", "BookletSize", "", 100, [] { EXPECT_EQ(Options.Print.BookletSize, 64); }},
      {"Print", "BookletSize", "", 2, [] { EXPECT_EQ(Options.Print.BookletSize, 4); }},
      {"Internal", "OptMsgs", "8001", 0,
       [] {
         // Two hex digits make one message state. A shorter text fills the first entries, and the
         // list keeps its full length of 54 with zeros after them.
         ASSERT_EQ(Options.Internal.OptMsgs.size(), 54u);
         EXPECT_EQ(Options.Internal.OptMsgs[0], 0x80);
         EXPECT_EQ(Options.Internal.OptMsgs[1], 0x01);
         EXPECT_EQ(Options.Internal.OptMsgs[53], 0);
       }},
      {"General", "FontSizes", "18000000010000001800000000bb000014000000", 0,
       [] { EXPECT_EQ(Options.General.FontSizes, (std::vector<std::int32_t>{20, 24})); }},
      {"General", "FontSizes", "0100000002000000", 0,
       [] { EXPECT_EQ(Options.General.FontSizes, (std::vector<std::int32_t>{2})); }},
      {"ColorScheme", "ColPal", "1234567", 0, [] { EXPECT_EQ(Options.Colors.Palette.size(), 73u); }},
      {"ColorScheme", "ColPal", "?", 0,
       [] { EXPECT_EQ(Options.Colors.Palette, (std::vector<std::uint32_t>{AutoColorMarker})); }},
      {"ColorScheme", "ColDlg_CustCols", "00ff", 0, [] { EXPECT_EQ(Options.Colors.ColDlg_CustCols[0], 0xFFFFFFFFu); }},
      {"View", "DefZoom", "", 5, [] { EXPECT_EQ(Options.View.DefZoom, 0); }},
      {"View", "SpotlightH", "", 10, [] { EXPECT_EQ(Options.View.SpotlightH, 0); }},
      {"View", "SpotlightH", "", 5000, [] { EXPECT_EQ(Options.View.SpotlightH, 1080); }},
      {"View", "DisabledControlBoardTabs", "", 0x3FF, [] { EXPECT_EQ(Options.View.DisabledControlBoardPages, 0x3FE); }},
      {"View", "ControlBoardTab", "", 7, [] { EXPECT_EQ(Options.View.ControlBoardTab, 2); }},
      {"Spellcheck", "Flags2", "", 0, [] {
         EXPECT_EQ(Options.Spellcheck.Flags2, 0x20);
         // Bit 0x80 clear: Edit's 0x1000 moves to 0x2000 (default 0x95BF has 0x1000 set).
         EXPECT_EQ(Options.Edit.Flags & 0x3000, 0x2000);
       }},
      {"Internal\\MainWnd", "State", "", 1, [] { EXPECT_EQ(OptionsHolder().MainWnd.State, 0); }},
      {"Internal", "SaveSelAs_DefDocFmt", "NOSUCH", 0, [] { EXPECT_EQ(Options.Internal.SaveSelAs_DefDocFmt, 0); }},
  };
  for (const Backend& b : Backends()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(b.name) + " " + c.section + "/" + c.name + " " + c.text);
      // Loads into the shared holder instead of a local one, because the MainWnd case reads its
      // result from OptionsHolder().
      StoreAndLoad(b, [&](TSettingsStorage& s) {
        s.OpenSection(c.section);
        if (c.text.empty())
          s.WriteInteger(c.name, c.number);
        else
          s.WriteString(c.name, c.text);
      }, OptionsHolder());
      c.check();
      // Several cases store different values under the same name, and one case's leftovers could
      // change what the next one loads.
      Clear();
    }
  }
}

TEST_F(OptionsTest, SwitchesChooseTheStore) {
  {
    SetCommandLineArgs({"-dls"});
    TOptionsHolder h;
    // typeid compares the exact type. A dynamic_cast to the base class would succeed for the
    // registry and ini stores as well and so prove nothing.
    EXPECT_EQ(typeid(h.GetStorage()), typeid(TSettingsStorage));
    EXPECT_EQ(h.GetStorage().Prefix, kPrefix);
  }
  {
    SetCommandLineArgs({"-lsr"});
    TOptionsHolder h;
    EXPECT_NE(dynamic_cast<TRegistryEx*>(&h.GetStorage()), nullptr);
  }
  {
    // A named ini file that exists is read; "Main window started with m" opens maximised.
    { TIniFile f(ini_, 1); f.Prefix = kPrefix; f.OpenSection("Internal\\MainWnd"); f.WriteInteger("State", 0); f.Flush(); }
    // The file stores State 0, so the 2 found after loading can come only from the -m switch.
    SetCommandLineArgs({"-lsi", "-sfn", ini_, "-m"});
    TOptionsHolder h;
    EXPECT_NE(dynamic_cast<TIniFile*>(&h.GetStorage()), nullptr);
    h.LoadSettings();
    EXPECT_EQ(h.MainWnd.State, 2);
  }
  {
    // A named file that does not exist leads to the plain store. Messages are held back meanwhile
    // so that none can stop the test, and the switch is put back below because it is global.
    MessagesSuppressed = true;
    SetCommandLineArgs({"-lsi", "-sfn", ini_ + ".missing"});
    TOptionsHolder h;
    EXPECT_EQ(typeid(h.GetStorage()), typeid(TSettingsStorage));
    MessagesSuppressed = false;
  }
  // A bare name is placed in program folder 4, while a full path is returned unchanged.
  EXPECT_EQ(ResolveSettingsFileName("My.ini"), [] { std::string f; GetProgramFolder(4, f); return f + "My.ini"; }());
  EXPECT_EQ(ResolveSettingsFileName("/x/My.ini"), "/x/My.ini");
  SetCommandLineArgs({});
}

// A portable installation keeps its settings in the ini file beside the program.
TEST_F(OptionsTest, PortableInstallationUsesTheIniFile) {
  const std::string data = testsupport::TempDir("opt-portable-data").string() + "/";
  SetPortableInstallation(true, data);
  // Differs from the default of 10, so finding 7 again shows that the file was read.
  Options.General.DocsToKeep = 7;
  {
    TOptionsHolder holder;
    holder.SaveSettings();
  }
  // Asked for while the portable mode is still on, since the answer depends on it.
  const std::string file = TOptionsHolder::SettingsFileName();
  EXPECT_TRUE(IsExistingFile(file)) << file;
  Options.Reset();
  {
    TOptionsHolder holder;
    EXPECT_NE(dynamic_cast<TIniFile*>(&holder.GetStorage()), nullptr);
    holder.LoadSettings();
    EXPECT_EQ(Options.General.DocsToKeep, 7);
  }
  // Neither this file nor the portable mode is undone by TearDown, and both would affect later
  // tests.
  std::filesystem::remove(file);
  SetPortableInstallation(false, "");
}

TEST_F(OptionsTest, WritingDataKeepsLongNamesAndFrontCodes) {
  // 8 + 400 + 4 = 412 characters, more than a length held in a single byte could express.
  std::string longName = "/home/u/" + std::string(400, 'n') + ".rtf";
  std::vector<TWritingDataEntry> in = {
      {"/home/u/docs/alpha.rtf", 100, 2, 700000}, {"/home/u/docs/beta.rtf", 5, 0, 700001}, {longName, 1, 1, 1}};
  std::vector<std::uint8_t> block = EncodeWritingData(in);
  // The block starts with the size of the numbers kept for each entry: three of four bytes each
  // make 12.
  EXPECT_EQ(block[0], 12);
  // The second name shares its start with the first: one byte 18 + 13 replaces it.
  std::vector<TWritingDataEntry> out = DecodeWritingData(block);
  // The shared start "/home/u/docs/" is 13 characters long, so the second name needs just the code
  // 31 and then "beta.rtf".
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].FileName, "/home/u/docs/beta.rtf");
  EXPECT_EQ(out[2].FileName, longName);
  EXPECT_EQ(out[0].WritingTime, 100);
  EXPECT_EQ(out[1].LastUpdate, 700001);
  // A truncated block gives the entries that are whole.
  block.resize(block.size() - 3);
  // The cut falls inside the last number of the third entry, so that entry is given up and the two
  // before it remain.
  EXPECT_EQ(DecodeWritingData(block).size(), 2u);
  // A smaller record size leaves the rest zero.
  std::vector<std::uint8_t> small = {4, 0, 1, 'a', 7, 0, 0, 0};
  // The size is 4 here, so the name "a" is followed by one number, 7, and no more. Fields without
  // stored bytes must read as zero.
  auto e = DecodeWritingData(small);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].WritingTime, 7);
  EXPECT_EQ(e[0].LastUpdate, 0);

  std::vector<TEbookMetaEntry> meta = {{longName, {1, 2}}, {"/a", {}}};
  auto back = DecodeEbookMeta(EncodeEbookMeta(meta));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].FileName, longName);
  EXPECT_EQ(back[0].Data, (std::vector<std::uint8_t>{1, 2}));
  // A data length beyond the block is not believed.
  std::vector<std::uint8_t> bad = {2, '/', 'a', 0xFF, 0xFF, 0xFF, 0x7F};
  // The four bytes after the name "/a" give a length of 0x7FFFFFFF with no data behind it.
  // Checking it against the bytes left, rather than adding it to a position, also keeps clear of
  // overflow.
  EXPECT_TRUE(DecodeEbookMeta(bad).empty());
  std::vector<std::uint8_t> junk = {1, 2, 3}, raw;
  // Bytes that are not a compressed block are reported by the result, which callers must check
  // before using the output.
  EXPECT_FALSE(DecompressBlock(junk, raw));
}

TEST_F(OptionsTest, OldWritingEntriesAreDropped) {
  TOptionsHolder holder;
  std::int32_t today = DateToDayCount(Now());
  // The ages lie on both sides of the limit: 10 days is kept and 181 is dropped. Counting from
  // today keeps the test independent of the date it runs on.
  holder.WritingData = {{"/home/u/new.rtf", 1, 0, today - 10}, {"/home/u/old.rtf", 1, 0, today - 181}};
  holder.SaveToIni(Options, ini_);
  TOptionsHolder loaded;
  loaded.SetStorage(std::make_unique<TIniFile>(ini_, 0));
  loaded.LoadSettings();
  ASSERT_EQ(loaded.WritingData.size(), 1u);
  EXPECT_EQ(loaded.WritingData[0].FileName, "/home/u/new.rtf");
}

TEST_F(OptionsTest, CommandLineFromAnotherAccountIsIgnored) {
  // Besides the command, the setter has to record the current account as its owner, because the
  // getter hands out a stored command only when the owner matches.
  SetKindlegenCmdLine("conv --x %1");
  EXPECT_EQ(GetKindlegenCmdLine(), "conv --x %1");
  TOptionsHolder holder;
  holder.SaveToIni(Options, ini_);
  Options.Reset();
  {
    // The owner must be saved with the command; if it were lost, the getter would fall back to the
    // plain "%1" in quotes.
    TOptionsHolder loaded;
    loaded.SetStorage(std::make_unique<TIniFile>(ini_, 0));
    loaded.LoadSettings();
    EXPECT_EQ(GetKindlegenCmdLine(), "conv --x %1");
  }
  // A settings file brought from elsewhere names a program but not this account.
  Options.LoadSave.kindlegen_cmdline = "evil %1";
  Options.Internal.CmdLineOwner = "someone@elsewhere";
  EXPECT_EQ(GetKindlegenCmdLine(), "\"%1\"");
  // A missing owner counts as a foreign one, so a file that leaves the name out is treated the
  // same way.
  Options.Internal.CmdLineOwner.clear();
  EXPECT_EQ(GetKindlegenCmdLine(), "\"%1\"");
}

TEST_F(OptionsTest, ApplyOptionsCutsTheRecentLists) {
  TFileList list(false);
  for (int i = 0; i < 12; ++i) list.Items.Add("/f" + std::to_string(i));
  // Only list 0 exists here. The null returned for the other indexes makes ApplyOptions pass over
  // lists that are not there.
  OptionsHooks().RecentList = [&list](int i) { return i == 0 ? &list : nullptr; };
  int cut = -1;
  OptionsHooks().TruncateFindHistories = [&cut](std::int32_t n) { cut = n; };
  // The same number limits the recent files and the search histories, so 12 files are cut to 10
  // and the hook receives 10.
  Options.General.DocsToKeep = 10;
  OptionsHolder().ApplyOptions();
  EXPECT_EQ(list.Items.GetCount(), 10);
  EXPECT_EQ(cut, 10);
  EXPECT_EQ(GetToolbarAlign(), 0);
  Options.View.ToolbarAlign = 2;
  EXPECT_EQ(GetToolbarAlign(), 2);
  Options.View.ToolbarStyle = 1;
  // With ToolbarStyle 1 the alignment reads as 0, although ToolbarAlign still holds 2.
  EXPECT_EQ(GetToolbarAlign(), 0);
  EXPECT_EQ(GetScreenSizeSuffix(), "_1920x1080");
  // Without the hook, the window layer's screen (the test desktop's monitor).
  OptionsHooks().ScreenSize = nullptr;
  EXPECT_EQ(GetScreenSizeSuffix(), "_" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
                                       std::to_string(GetSystemMetrics(SM_CYSCREEN)));
  // Fixes the size of the test desktop as well; the comparison above would hold for any size as
  // long as both sides agree.
  EXPECT_EQ(GetScreenSizeSuffix(), "_1280x1024");
}

}  // namespace

TEST(OptionsWiring, BackupFolderAndLanguageHistoryUseTheHolder) {
  std::string folder;
  GetBackupFolder(folder);
  // Callers can append a file name directly, so the folder has to end with a slash. back() also
  // needs a string that is not empty.
  EXPECT_EQ(folder.back(), '/');
  OptionsHolder().BackupFolder = "/tmp/qbackup/";
  GetBackupFolder(folder);
  EXPECT_EQ(folder, "/tmp/qbackup/");
  // There is no fixture here to clear the shared holder, so a folder left in place would reach
  // later tests.
  OptionsHolder().BackupFolder.clear();

  // The language history is read from the holder's store.
  auto store = std::make_unique<TIniFile>((testsupport::TempDir("opt-langhist") / "none.ini").string(), 0);
  store->Prefix = kPrefix;
  OptionsHolder().SetStorage(std::move(store));
  // A manager that already exists has read its history from the previous store; freeing it makes
  // GetLangManager build a new one from this store.
  FreeLangManager();
  TLangManager* langs = GetLangManager();
  ASSERT_NE(langs, nullptr);
  // The ini file does not exist, yet the history must have at least one entry.
  EXPECT_GE(langs->History.Count, 1);
  FreeLangManager();
  // Takes the test's store away from the shared holder, after the manager that read from it has
  // been freed.
  OptionsHolder().SetStorage(nullptr);
}

TEST(OptionsWiring, ListGalleryIsKeptOnOneLine) {
  const std::string ini = (testsupport::TempDir("opt-gallery") / "g.ini").string();
  bool askedToCreate = false;
  OptionsHooks().GetListGallery = [&](std::string& Rtf, bool Create) {
    askedToCreate = Create;
    // In RTF a backslash before a line break means the same as \par. Written as it is, the break
    // would split the value over two lines of the ini file.
    Rtf = "{\\rtf1 a\\\r\nb}";
    return true;
  };
  TOptionsHolder holder;
  holder.SaveToIni(Options, ini);
  // The hook refers to askedToCreate, a local variable, so it is removed before the test ends.
  OptionsHooks() = TOptionsHooks{};
  EXPECT_TRUE(askedToCreate);  // an ini file always gets the gallery
  TIniFile f(ini, 0);
  f.Prefix = kPrefix;
  // The backslash and line break have become "\par " with a space, which ends the control word;
  // without it the following b would be read as part of the word.
  EXPECT_EQ(f.ReadLongString("ListGallery", ""), "{\\rtf1 a\\par b}");
}
