#pragma once
// The List Gallery: the program's preset list formats. One hidden document
// holds them as its lists; each kind (0 bulleted, 1 numbered, 2 outline) is a
// group in the document's order with one default entry (remembered in the
// options). Built on first use from the stored "ListGallery" value, else from
// the built-in gallery plus one bulleted entry per picture of the clip
// library's Images/Bullets folder; a gallery missing a kind is replaced by
// the built-in one. Changes made in the list dialog are kept at once and
// reach the settings through the options writer.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TAutoList;
class TDoc;

constexpr std::int32_t lkBulleted = 0, lkNumbered = 1, lkOutline = 2;
// Bit of the Internal flags: the user changed the gallery.
constexpr std::int32_t InternalListGalleryChanged = 0x200;

// The built-in gallery's RTF text.
std::string BuiltInListGalleryText();

// Builds the gallery unless it exists. Unless FromResourceOnly, the stored
// value is tried first.
void LoadListGallery(bool FromResourceOnly = false);
// Builds it from Rtf (empty or unreadable: the built-in gallery with the
// picture bullets); for the settings reader and tests.
void LoadListGalleryFrom(const std::string& Rtf);
void FreeListGallery();
bool ListGalleryExists();

// The gallery document and a group (index = kind), valid after LoadListGallery.
TDoc& ListGalleryDoc();
const std::vector<TAutoList*>& ListGalleryGroup(std::int32_t Kind);
// The default entry's index within its group (the options' value) and the entry.
std::int32_t& DefaultGalleryIndex(std::int32_t Kind);
TAutoList* DefaultGalleryList(std::int32_t Kind);
bool IsDefaultGalleryList(const TAutoList& List);
// The kind of a gallery entry and its index in its group (-1 when not an entry).
std::int32_t GalleryIndexInGroup(const TAutoList& List);

// Changes (each marks the gallery changed):
// a copy of List (with its pictures) after the last entry whose kind is not
// greater than its own; the new entry.
TAutoList* AddToListGallery(const TAutoList& List);
// Removes an entry that is not its group's default; false for a default.
bool DeleteFromListGallery(TAutoList& List);
// Swaps an entry with its neighbour in its group (Step -1 left, +1 right),
// in the document too; the default index follows its list. False at an end.
bool MoveInListGallery(TAutoList& List, std::int32_t Step);
void SetDefaultGalleryList(TAutoList& List);
// An entry takes Levels' levels (with pictures).
void ReplaceGalleryEntry(TAutoList& Entry, const TAutoList& Levels);
// Back to the built-in gallery with the first entries as defaults.
void RestoreDefaultListGallery();
void MarkListGalleryChanged();
bool ListGalleryChanged();

// The gallery as RTF for the settings.
std::string SaveListGalleryText();
// The kind names of the messages: "simple bulleted", "simple numbered", "outline".
const char* GalleryKindName(std::int32_t Kind);

// The folder of picture bullets: the clip library's Images/Bullets folder, or
// empty when it has no files. Tests point the clip library elsewhere.
std::string ListGalleryBulletFolder();

// Fills the gallery runners and the settings hook.
void InstallListGallery();
