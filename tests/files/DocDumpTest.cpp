// The dump's settings part: document properties, the default language, the
// note separators and each list's levels, shown only when asked for.
#include <gtest/gtest.h>

#include <string>

#include "document/model/Doc.h"
#include "files/DocDump.h"
#include "files/LoadDriver.h"

TEST(DocDump, SettingsShowOnlyWhenAskedFor) {
  // The list level is the part to trace: \levelnfc4 and \levelstartat3 become style=4 and start=3,
  // the level text (two characters, the place for level 0 and a bracket) becomes "<0>)", and
  // \fi-360\li720 becomes indent=-360/720.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0\\deflang1036{\\fonttbl{\\f0 Times New Roman;}}{\\info{\\title Report}{\\author Ann}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext \\'02\\'00);}"
      "{\\levelnumbers \\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
      "\\pard\\ls1 item\\par}";
  TDoc doc(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  ASSERT_TRUE(LoadDocument(doc, o));
  // The RTF above sets no note separators, so the value is put in by hand after the load.
  doc.NoteSeparator = 2;
  const std::string plain = DumpDocument(doc), full = DumpDocument(doc, ddSettings);
  for (const char* line : {"properties title=\"Report\" subject=\"\" author=\"Ann\"", "\ndefault language 1036\n",
                           "\nnote separators 2\n", "\n    level 0 style=4 start=3 text=\"<0>)\"",
                           " indent=-360/720"}) {
    SCOPED_TRACE(line);
    // Each line is looked for in both dumps, so a setting that slipped into the plain dump fails
    // here too.
    EXPECT_NE(full.find(line), std::string::npos) << full;
    EXPECT_EQ(plain.find(line), std::string::npos);
  }
}
