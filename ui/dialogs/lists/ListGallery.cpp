// The List Gallery (see ListGallery.h).
#include "ui/dialogs/lists/ListGallery.h"

#include <algorithm>
#include <memory>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "formats/resources/ResourceData.h"
#include "operations/Pictures.h"
#include "ui/commands/CommandRunners.h"
#include "ui/shell/ClipLibrary.h"
#include "core/utils/Utils.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/Startup.h"

namespace {

// Keeps the gallery in one lazily built object: a hidden document that holds the lists, and three
// groups of bare pointers into it, indexed by kind. LoadListGallery fetches the stored text and
// hands it to build, which falls back to the built-in text and then sorts the lists into the
// groups. The editing functions change the document, the groups and the default indexes together
// and set the changed flag; SaveListGalleryText turns the result back into RTF. Entry pointers are
// good only until the entry is deleted or the gallery freed.
struct TGallery {
  std::unique_ptr<TDoc> Doc;
  std::array<std::vector<TAutoList*>, 3> Groups;
};

// Made empty on the first call; a null Doc means that the gallery is not built.
TGallery& gallery() {
  static TGallery g;
  return g;
}

// The store's root while the stored value is read.
class TRootScope {
 public:
  // Keeps the old prefix before overwriting it, so that the destructor restores it on every exit,
  // also when the read throws.
  explicit TRootScope(TSettingsStorage& S) : Store(S), Saved(S.Prefix) { S.Prefix = SettingsPrefix; }
  ~TRootScope() { Store.Prefix = Saved; }
  TRootScope(const TRootScope&) = delete;
  TRootScope& operator=(const TRootScope&) = delete;

 private:
  TSettingsStorage& Store;
  std::string Saved;
};

// Text without the RTF opening, or too long for the 32-bit Size, is refused before loading. A load
// that throws EQuilloraError counts as a plain failure; other exceptions pass through.
bool loadRtf(TDoc& Doc, const std::string& Rtf) {
  if (Rtf.rfind("{\\rtf", 0) != 0 || Rtf.size() >= 0x7FFFFFFF) return false;
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = Rtf.data();
  o.Size = static_cast<std::int32_t>(Rtf.size());
  try {
    return LoadDocument(Doc, o);
  } catch (const EQuilloraError&) {
    return false;
  }
}

// An index outside the list is clamped to its ends. The list is registered in Refs only when it
// has no id there yet.
void addList(TDoc& Doc, TAutoList* List, std::int32_t Index) {
  List->Doc = &Doc;
  Doc.Lists->InsertItem(std::clamp(Index, 0, Doc.Lists->Count), List);
  if (!Doc.Refs.IdOf(List)) Doc.Refs.Add(List);
}

// One bulleted entry per picture of the bullet folder, after the last
// bulleted list (from the second list on).
void addPictureBullets(TDoc& Doc) {
  const std::string folder = ListGalleryBulletFolder();
  if (folder.empty() || Doc.Lists->Count == 0) return;
  const TClipLibFolder* f = GetClipLibrary().Root()->FindFolder(folder);
  if (!f) return;
  std::int32_t index = 0;
  // With the kinds 0, 0, 1, 2 index ends at 2, so the new entries go between the bulleted and the
  // numbered lists.
  for (std::int32_t i = 1; i < Doc.Lists->Count; ++i)
    if (Doc.Lists->Get<TAutoList>(i)->GetListKind() == lkBulleted) index = i + 1;
  const TAutoList& first = *Doc.Lists->Get<TAutoList>(0);
  for (const std::string& path : f->FilePaths()) {
    TDocObject* picture = nullptr;
    try {
      picture = LoadPictureFile(Doc, path, pkDetect, lpQuiet | lpNotInMemory);
    } catch (const EQuilloraError&) {
      picture = nullptr;
    }
    // A picture that cannot be loaded is skipped, and the others still get their entries.
    if (!picture) continue;
    auto* list = new TAutoList();
    list->AssignLevels(first);
    TListLevel& level = list->LevelDefs[0];
    level.PictureBullet = Doc.Refs.IdOf(picture);
    TParFormat& p = level.LevelParFormat;
    if (p.FirstIndent != FormatUnset && p.LeftIndent != FormatUnset) {
      // Widens the hanging indent until the picture plus five percent fits. A width of 400 gives
      // 420; with indents of -360 and 720 one step makes them -450 and 810. The sum stays 360, so
      // the bullet keeps its place and just the text moves right.
      const std::int64_t wide = static_cast<std::int64_t>(picture->Params->Width) * 105 / 100;
      while (wide > -static_cast<std::int64_t>(p.FirstIndent)) {
        p.FirstIndent -= 90;
        p.LeftIndent += 90;
      }
    }
    addList(Doc, list, index++);
  }
}

// The kind is used directly as the group's index, so each list must have a kind from 0 to 2.
void rebuildGroups() {
  TGallery& g = gallery();
  for (auto& group : g.Groups) group.clear();
  for (std::int32_t i = 0; i < g.Doc->Lists->Count; ++i) {
    auto* list = g.Doc->Lists->Get<TAutoList>(i);
    g.Groups[static_cast<std::size_t>(list->GetListKind())].push_back(list);
  }
}

void build(const std::string& Stored, bool FromResourceOnly) {
  TGallery& g = gallery();
  g.Doc = std::make_unique<TDoc>(true);
  // Stored text counts only when it loads and yields at least one list; otherwise a fresh document
  // replaces whatever the attempt left behind.
  bool loaded = !FromResourceOnly && !Stored.empty() && loadRtf(*g.Doc, Stored) && g.Doc->Lists->Count > 0;
  if (!loaded) {
    g.Doc = std::make_unique<TDoc>(true);
    loadRtf(*g.Doc, BuiltInListGalleryText());
    addPictureBullets(*g.Doc);
    Options.Internal.Flags &= ~InternalListGalleryChanged;
  }
  if (g.Doc->GetParCount() == 0) g.Doc->InitNewDocument();
  rebuildGroups();
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    // The reference reaches into the options, so the correction stays there: an index of 7 in a
    // group of 5 becomes 0.
    std::int32_t& d = DefaultGalleryIndex(kind);
    if (d < 0 || d >= static_cast<std::int32_t>(g.Groups[static_cast<std::size_t>(kind)].size())) d = 0;
  }
  const bool complete = std::all_of(g.Groups.begin(), g.Groups.end(), [](const auto& G) { return !G.empty(); });
  // Starts over from the built-in text. The second call passes true, which fails this test, so the
  // recursion goes one level deep at most.
  if (!complete && !FromResourceOnly) {
    for (std::int32_t kind = 0; kind < 3; ++kind) DefaultGalleryIndex(kind) = 0;
    build({}, true);
  }
}

std::int32_t kindOf(const TAutoList& List) { return List.GetListKind(); }

// Goes by the list's present kind and does not tell whether the list is in that group.
std::vector<TAutoList*>& groupOf(const TAutoList& List) {
  return gallery().Groups[static_cast<std::size_t>(kindOf(List))];
}

}  // namespace

std::string BuiltInListGalleryText() {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("LSTGAL", "LSTGAL", data, size);
  return data ? std::string(static_cast<const char*>(data), size) : std::string();
}

std::string ListGalleryBulletFolder() {
  TClipLibrary& library = GetClipLibrary();
  if (!library.Root()) library.Rescan();
  TClipLibFolder* root = library.Root();
  if (!root) return {};
  const std::string path = root->Path + ClipImagesFolder + "/Bullets/";
  const TClipLibFolder* folder = root->FindFolder(path);
  return folder && !folder->Files.empty() ? folder->Path : std::string();
}

// Does nothing while a gallery exists, so a caller that wants another one must free it first.
void LoadListGallery(bool FromResourceOnly) {
  if (gallery().Doc) return;
  std::string stored;
  if (!FromResourceOnly && !IsSwitchPresent(swDontLoadSettings)) {
    TSettingsStorage& store = OptionsHolder().GetStorage();
    // The block ends before build runs, so the prefix is back in place by then.
    TRootScope root(store);
    stored = store.ReadLongString("ListGallery", "");
  }
  build(stored, FromResourceOnly);
}

void LoadListGalleryFrom(const std::string& Rtf) {
  FreeListGallery();
  build(Rtf, false);
}

// The groups are emptied with the document because they point into it.
void FreeListGallery() {
  TGallery& g = gallery();
  for (auto& group : g.Groups) group.clear();
  g.Doc.reset();
}

bool ListGalleryExists() { return gallery().Doc != nullptr; }

TDoc& ListGalleryDoc() {
  LoadListGallery();
  return *gallery().Doc;
}

// A Kind out of range is clamped: -1 reads the bulleted group, 7 the outline group. The reference
// shows later changes too.
const std::vector<TAutoList*>& ListGalleryGroup(std::int32_t Kind) {
  LoadListGallery();
  return gallery().Groups[static_cast<std::size_t>(std::clamp(Kind, 0, 2))];
}

std::int32_t& DefaultGalleryIndex(std::int32_t Kind) {
  TInternalOptions& o = Options.Internal;
  return Kind == lkBulleted ? o.DefBulList : Kind == lkNumbered ? o.DefNumList : o.DefOutlList;
}

// Checks the index again, since it lives in the options and can change after build. A bad index
// gives the first entry; null comes back just for an empty group.
TAutoList* DefaultGalleryList(std::int32_t Kind) {
  const auto& group = ListGalleryGroup(Kind);
  if (group.empty()) return nullptr;
  const std::int32_t d = DefaultGalleryIndex(Kind);
  return group[static_cast<std::size_t>(d >= 0 && d < static_cast<std::int32_t>(group.size()) ? d : 0)];
}

// Compares addresses, so a copy with equal levels is not the default.
bool IsDefaultGalleryList(const TAutoList& List) { return DefaultGalleryList(kindOf(List)) == &List; }

std::int32_t GalleryIndexInGroup(const TAutoList& List) {
  if (!gallery().Doc) return -1;
  const auto& group = groupOf(List);
  const auto it = std::find(group.begin(), group.end(), &List);
  return it == group.end() ? -1 : static_cast<std::int32_t>(it - group.begin());
}

void MarkListGalleryChanged() { Options.Internal.Flags |= InternalListGalleryChanged; }
bool ListGalleryChanged() { return (Options.Internal.Flags & InternalListGalleryChanged) != 0; }

// The document position follows the last list of the same or a lower kind: with the kinds 0, 0, 1,
// 2 a numbered list goes in at 3. No list of its own kind comes later, so appending to the group
// keeps the document's order.
TAutoList* AddToListGallery(const TAutoList& List) {
  TDoc& doc = ListGalleryDoc();
  auto* copy = new TAutoList();
  copy->AssignToDoc(List, doc);
  const std::int32_t kind = kindOf(*copy);
  std::int32_t index = 0;
  for (std::int32_t i = 0; i < doc.Lists->Count; ++i)
    if (doc.Lists->Get<TAutoList>(i)->GetListKind() <= kind) index = i + 1;
  addList(doc, copy, index);
  gallery().Groups[static_cast<std::size_t>(kind)].push_back(copy);
  MarkListGalleryChanged();
  return copy;
}

bool DeleteFromListGallery(TAutoList& List) {
  if (IsDefaultGalleryList(List)) return false;
  const std::int32_t kind = kindOf(List);
  auto& group = groupOf(List);
  const auto it = std::find(group.begin(), group.end(), &List);
  if (it == group.end()) return false;
  // The default is remembered by pointer because its index can shift: with the default at 2,
  // deleting entry 0 moves it to 1.
  TAutoList* def = DefaultGalleryList(kind);
  group.erase(it);
  DefaultGalleryIndex(kind) =
      static_cast<std::int32_t>(std::find(group.begin(), group.end(), def) - group.begin());
  TDoc& doc = *gallery().Doc;
  // Takes the list out of both tables before freeing it, so neither keeps a dead pointer. The
  // caller's reference is dead after a true result.
  doc.Lists->RemoveItem(&List);
  doc.Refs.Remove(doc.Refs.IdOf(&List));
  delete &List;
  MarkListGalleryChanged();
  return true;
}

bool MoveInListGallery(TAutoList& List, std::int32_t Step) {
  const std::int32_t kind = kindOf(List);
  auto& group = groupOf(List);
  const std::int32_t i = GalleryIndexInGroup(List);
  const std::int32_t j = i + Step;
  if (i < 0 || j < 0 || j >= static_cast<std::int32_t>(group.size())) return false;
  TAutoList* def = DefaultGalleryList(kind);
  TAutoList* other = group[static_cast<std::size_t>(j)];
  std::swap(group[static_cast<std::size_t>(i)], group[static_cast<std::size_t>(j)]);
  TList& lists = *gallery().Doc->Lists;
  // Neighbours in a group can have lists of other kinds between them in the document, so both
  // positions are looked up.
  lists.SwapItems(lists.IndexOfItem(&List), lists.IndexOfItem(other));
  DefaultGalleryIndex(kind) =
      static_cast<std::int32_t>(std::find(group.begin(), group.end(), def) - group.begin());
  MarkListGalleryChanged();
  return true;
}

void SetDefaultGalleryList(TAutoList& List) {
  const std::int32_t i = GalleryIndexInGroup(List);
  if (i < 0) return;
  DefaultGalleryIndex(kindOf(List)) = i;
  MarkListGalleryChanged();
}

// The entry keeps its address, so pointers to it stay good. The old kind must be read before the
// levels are overwritten.
void ReplaceGalleryEntry(TAutoList& Entry, const TAutoList& Levels) {
  const std::int32_t oldKind = kindOf(Entry);
  TDoc& doc = ListGalleryDoc();
  Entry.AssignToDoc(Levels, doc);
  // A changed kind moves the entry to its new group.
  if (kindOf(Entry) != oldKind) rebuildGroups();
  MarkListGalleryChanged();
}

// The gallery is freed first because LoadListGallery returns at once while one exists. The rebuild
// also clears the changed flag.
void RestoreDefaultListGallery() {
  FreeListGallery();
  for (std::int32_t kind = 0; kind < 3; ++kind) DefaultGalleryIndex(kind) = 0;
  LoadListGallery(true);
}

// Empty text is returned when there is nothing to save and also when any step fails.
std::string SaveListGalleryText() {
  if (!gallery().Doc) return {};
  TDoc& doc = *gallery().Doc;
  const std::int32_t count = doc.Lists->Count;
  if (count == 0) return {};
  // The writer keeps the lists paragraphs use: a document of one paragraph
  // per list is made from a skeleton and takes the gallery's levels.
  std::string skeleton = "{\\rtf1\\ansi{\\*\\listtable";
  // List, override and paragraph share the number i, so paragraph 2 uses \ls2, which leads to list
  // id 2.
  for (std::int32_t i = 1; i <= count; ++i)
    skeleton += "{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'01\\'00;}{\\levelnumbers \\'01;}}\\listid" +
                std::to_string(i) + "}";
  skeleton += "}{\\*\\listoverridetable";
  for (std::int32_t i = 1; i <= count; ++i)
    skeleton += "{\\listoverride\\listid" + std::to_string(i) + "\\listoverridecount0\\ls" + std::to_string(i) + "}";
  skeleton += "}";
  for (std::int32_t i = 1; i <= count; ++i)
    skeleton += "\\pard\\ls" + std::to_string(i) + " List " + std::to_string(i) + "\\par ";
  skeleton += "}";
  TDoc copy(true);
  // The counts must match, since the next loop pairs the lists by position.
  if (!loadRtf(copy, skeleton) || copy.Lists->Count != count) return {};
  for (std::int32_t i = 0; i < count; ++i)
    copy.Lists->Get<TAutoList>(i)->AssignToDoc(*doc.Lists->Get<TAutoList>(i), copy);
  TMemory memory;
  TDocSavingOptions o;
  o.ToMemory = 1;
  o.Target = &memory;
  o.Format = dfRtf;
  o.Range = MainTextRange(copy);
  if (SaveDocument(copy, o) != 0) return {};
  return std::string(reinterpret_cast<const char*>(memory.Data), static_cast<std::size_t>(memory.Size));
}

const char* GalleryKindName(std::int32_t Kind) {
  return Kind == lkBulleted ? "simple bulleted" : Kind == lkNumbered ? "simple numbered" : "outline";
}

void InstallListGallery() {
  CommandRunners().GalleryList = [](std::int32_t Kind) -> const TAutoList* { return DefaultGalleryList(Kind); };
  // Without Create a gallery that is not built yet stays so, and Rtf is left untouched.
  OptionsHooks().GetListGallery = [](std::string& Rtf, bool Create) {
    if (!ListGalleryExists() && !Create) return false;
    LoadListGallery();
    Rtf = SaveListGalleryText();
    return !Rtf.empty();
  };
  StartupHooks().FreeListGallery = FreeListGallery;
}
