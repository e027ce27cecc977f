#pragma once
// The steps that follow a successful load and turn what the file said into
// the model's own conventions, whatever the format: picture bullets kept in a
// private bookmark, the caret and writing target kept in private bookmarks,
// style sheets, old-style per-paragraph numbering, list levels, linked
// pictures, note reference styles and imported tables.
#include <cstdint>
#include <string>

struct TLoadContext;
class TDoc;
class TDocObject;
class TField;

// Runs the steps in their order (the load driver calls it after the stories
// are in place, before the caret is set).
void RunPostLoadSteps(TLoadContext& Context);

// The steps, each on the document of the load context.
void ResolvePictureBullets(TLoadContext& Context);
void TakePrivateBookmarks(TLoadContext& Context);
void NormalizeStyles(TLoadContext& Context);
void NormalizeLegacyLists(TLoadContext& Context);
void NormalizeListLevels(TLoadContext& Context);
void ResolveLinkedPictures(TLoadContext& Context);
void ApplyNoteReferenceStyles(TLoadContext& Context);
// Run by the driver after the caret when a reader asked for it (TableCleanupNeeded).
void NormalizeImportedTables(TLoadContext& Context);

// Whether a picture shows nothing but white in its top and bottom thirds. A
// picture that cannot be decoded (a metafile without a player) is not blank.
bool IsPictureBlank(TDocObject& Picture);
// The program's question behind FileServices().AllowLinkedPictures: whether
// the document being opened may read the pictures it links to, naming the
// first (a confirmation with Yes and No, No the default).
bool AskLinkedPictures(TDoc* Doc, const std::string& FirstLink);
// Removes a field's marks and the field itself, keeping what it brackets.
void UnlinkPictureField(TDoc& Doc, TField* Field);
// A row-end paragraph holds the row end alone and is never the last of its
// story or followed by the end marks of notes and header/footer containers.
void IsolateRowEnd(TDoc& Doc, std::int32_t Par);

// A border as the imported tables carry it: style (0 none, 255 explicitly
// none), width in twips.
struct TImportedBorder {
  std::int32_t Style = 0;
  std::int32_t Width = 0;
  std::int32_t Color = 0;
};
// Brings an imported border into the model's range (Default may be nil).
void NormalizeBorder(TImportedBorder& Border, const TImportedBorder* Default);

// Brings every field's range up to date from its marks in the paragraphs and
// puts the field list in the order of the start marks.
void UpdateLoadedFieldRanges(TDoc& Doc);
