/*
 * Writes shortcuts with CreateShortcut, reads the resulting text back and follows them with
 * ResolveShortcut. The shortcuts are desktop entry files whatever their extension: a document
 * gives a Link entry, a program an Application entry with its command line. ResolveShortcut always
 * leaves a name in its output, the target where it finds one and otherwise the name it was given.
 * The files go into temporary folders, and the portable path context is set for one part only.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/shell/URL.h"
#include "core/utils/Utils.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

TEST(Shortcuts, DocumentShortcutsOfTheFavourites) {
  fs::path dir = testsupport::TempDir("shortcuts-docs");
  // The blank, the percent sign and the quotes all need care in a link address, so getting this
  // name back unchanged proves that writing and reading escape alike.
  std::string doc = (dir / "My Letters" / "50% off \"sale\".rtf").string();
  fs::create_directories(dir / "My Letters");
  std::ofstream(doc) << "{\\rtf1}";
  std::string link = (dir / "sale.lnk").string();
  ASSERT_TRUE(CreateShortcut(link, doc, "", (dir / "My Letters").string(), "My Letters"));
  EXPECT_TRUE(IsShortcutFile(link));
  std::string text = testsupport::ReadFile(link);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("Type=Link\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=My Letters\n"), std::string::npos);
  std::string target;
  ResolveShortcut(link, target);
  EXPECT_EQ(target, doc);

  // The favourites store the document's path in the arguments, encoded for
  // a portable installation; the decoded path wins.
  SetPortablePathContext(dir.string(), "");
  std::string encoded = EncodeFolderPath(doc);
  // Shows that the path was really encoded; a plain absolute path here would leave the decoding
  // below untested.
  ASSERT_EQ(encoded[0], '%');
  // The target differs from the document on purpose: only the arguments can yield doc.
  ASSERT_TRUE(CreateShortcut(link, "/elsewhere/old.rtf", encoded, "", ""));
  ResolveShortcut(link, target);
  EXPECT_EQ(target, doc);
  // The context is shared by the whole process, so it is emptied again for later tests.
  SetPortablePathContext("", "");
}

TEST(Shortcuts, ProgramsSymbolicLinksAndWhatIsNoShortcut) {
  fs::path dir = testsupport::TempDir("shortcuts-programs");
  std::string program = (dir / "bin dir" / "qlr").string();
  fs::create_directories(dir / "bin dir");
  std::ofstream(program) << "#!/bin/sh\n";
  ::chmod(program.c_str(), 0755);
  std::string link = (dir / "Quillora.desktop").string();
  ASSERT_TRUE(CreateShortcut(link, program, "-ui \"two words\"", (dir / "bin dir").string(), "Word processor"));
  std::string text = testsupport::ReadFile(link);
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
  // Each argument stands on its own in the program's command line.
  EXPECT_NE(text.find("Exec=\"" + program + "\" -ui \"two words\"\n"), std::string::npos) << text;
  // The argument text is also stored as it was passed in, beside the command line built from it.
  EXPECT_NE(text.find("X-Quillora-Arguments=-ui \"two words\"\n"), std::string::npos);
  std::string target;
  ResolveShortcut(link, target);
  EXPECT_EQ(target, program);

  // A symbolic link points at its target, relative ones from their folder.
  fs::create_symlink("bin dir/qlr", dir / "relative.lnk");
  // The link holds "bin dir/qlr", so the result must be joined to the link's own folder and not to
  // the working directory.
  ResolveShortcut((dir / "relative.lnk").string(), target);
  EXPECT_EQ(target, program);

  // Anything else gives its own name.
  const char* const notShortcuts[] = {"plain.lnk", "other-group.lnk", "missing.lnk"};
  std::ofstream(dir / "plain.lnk") << "just text\n";
  std::ofstream(dir / "other-group.lnk") << "[Other]\nType=Link\nURL=file:///etc/passwd\n";
  for (const char* name : notShortcuts) {
    std::string file = (dir / name).string();
    // target still holds the result of the previous call, so each call has to overwrite it even
    // when it finds nothing.
    ResolveShortcut(file, target);
    EXPECT_EQ(target, file) << name;
  }
  // A missing parent folder is reported as failure.
  EXPECT_FALSE(CreateShortcut((dir / "no such folder" / "x.lnk").string(), program, "", "", ""));
}
