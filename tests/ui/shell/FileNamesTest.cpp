// The dispatcher's tests on file names and format numbers, and the filters.
#include <gtest/gtest.h>

#include "ui/shell/FileNames.h"

// Checks the functions that tell file kinds by name and turn format numbers into suffixes and
// filter entries. They are called directly, without starting the program. Most tests run a table
// of cases, and each failure prints the case it came from.
TEST(FileNames, PictureFormatsComeFromTheExtension) {
  struct TCase {
    const char* Name;
    std::uint8_t Format;
  };
  // 255 means no picture format. Case is ignored, and only a dot in the last part of the path
  // counts: "dir.png/file" has no extension.
  const TCase cases[] = {{"a.bmp", 0},     {"a.EMF", 1},       {"/x/y.wmf", 2},     {"photo.jpeg", 3},
                         {"photo.JPG", 3},  {"a.gif", 4},       {"a.png", 5},        {"scan.tiff", 6},
                         {"scan.tif", 6},   {"a.pcd", 7},       {"a.pcx", 8},        {"a.tga", 9},
                         {"a.rtf", 255},    {"noextension", 255}, {"dir.png/file", 255}};
  for (const TCase& c : cases) EXPECT_EQ(GetPictureFormatFromExtension(c.Name), c.Format) << c.Name;
}

TEST(FileNames, DocumentProjectAndWebNames) {
  EXPECT_TRUE(IsProjectFile("/home/u/Book.QDPR"));
  // Only the last extension decides.
  EXPECT_FALSE(IsProjectFile("/home/u/Book.qdpr.rtf"));
  for (const char* n : {"a.rtf", "a.DOC", "a.docx", "a.odt", "a.cod", "a.wri", "a.txt"})
    EXPECT_TRUE(IsDocumentFileName(n)) << n;
  // Not a document name here, although the open filter's "All Document Types" does list *.dot.
  EXPECT_FALSE(IsDocumentFileName("a.dot"));
  EXPECT_TRUE(IsWebOrMediaFileName("page.shtml"));
  EXPECT_TRUE(IsWebOrMediaFileName("song.MP3"));
  EXPECT_FALSE(IsWebOrMediaFileName("a.rtf"));
}

TEST(FileNames, SuffixesAndTheSaveFilterSkipTheFormatsThatCannotBeWritten) {
  EXPECT_EQ(FormatFromSuffix("DOCX"), 2);
  // An unknown suffix gives the lowest 32-bit integer, so a caller must pass the suffix in
  // capitals.
  EXPECT_EQ(FormatFromSuffix("docx"), static_cast<std::int32_t>(0x80000000u)) << "exact comparison";
  EXPECT_EQ(SuffixOfFormat(6), "TXT");
  struct TCase {
    std::int32_t Format, Index;
  };
  // Filter indexes count from 1 and leave no gap for formats 3 and 5, so format 4 has index 4 but
  // format 6 has index 5. Both directions are checked, as they must stay inverse to each other.
  for (const TCase& c : {TCase{0, 1}, TCase{1, 2}, TCase{2, 3}, TCase{4, 4}, TCase{6, 5}}) {
    EXPECT_EQ(SaveFilterIndexOfFormat(c.Format), c.Index) << c.Format;
    EXPECT_EQ(FormatOfSaveFilterIndex(c.Index), c.Format) << c.Index;
  }
  EXPECT_EQ(SaveDocumentFilter(),
            "Rich Text Format (*.rtf)|*.rtf|MS Word DOC (*.doc)|*.doc|MS Word DOCX (*.docx)|*.docx|Encrypted Documents "
            "(*.cod)|*.cod|Text Files (*.txt)|*.txt");
  // Only parts of the open filter are compared: the ODF entry directly before the encrypted one,
  // and the two collective entries.
  const std::string open = OpenDocumentFilter();
  EXPECT_NE(open.find("OpenDocument ODF (*.odt)|*.odt|Encrypted Documents"), std::string::npos);
  EXPECT_NE(open.find("|All Document Types|*.rtf;*.doc;*.docx;*.dot;*.odt;*.cod;*.wri;*.txt|All Files (*.*)|*.*"),
            std::string::npos);
}

TEST(FileNames, SaveAsNamesAndTypesAgree) {
  // Save filter indexes: 1 RTF, 2 DOC, 3 DOCX, 4 encrypted, 5 text.
  struct TCase {
    const char* Name;
    std::int32_t Index;
    const char* WantName;
    std::int32_t WantIndex;
  };
  const TCase cases[] = {
      // A typed extension of a listed type chooses that type.
      {"/d/report.rtf", 3, "/d/report.rtf", 1},
      {"/d/report.DOCX", 1, "/d/report.DOCX", 3},
      {"/d/notes.txt", 1, "/d/notes.txt", 5},
      {"/d/secret.cod", 2, "/d/secret.cod", 4},
      // No extension, or a bare dot: the chosen type's extension.
      {"/d/report", 3, "/d/report.docx", 3},
      {"/d/report.", 2, "/d/report.doc", 2},
      {"/d.x/report", 1, "/d.x/report.rtf", 1},
      // A hidden name's dot is no extension.
      {"/d/.report", 5, "/d/.report.txt", 5},
      // An extension of no listed type leaves name and type as they are.
      {"/d/report.odt", 1, "/d/report.odt", 1},
      {"/d/v1.2", 3, "/d/v1.2", 3},
  };
  for (const TCase& c : cases) {
    // MatchSaveNameAndType changes both arguments in place, so it gets copies and the table keeps
    // the input for the messages.
    std::string name = c.Name;
    std::int32_t index = c.Index;
    MatchSaveNameAndType(name, index);
    EXPECT_EQ(name, c.WantName) << c.Name;
    EXPECT_EQ(index, c.WantIndex) << c.Name;
  }
}
