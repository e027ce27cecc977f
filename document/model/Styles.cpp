/*
 * Keeps the style lists of documents: it adds, deletes, finds and imports styles, works out the
 * format a style amounts to, and supplies the built-in styles. Styles refer to each other by list
 * index through BasedOn and NextStyle, and each carries its own index in ParFormat.StyleIndex, so
 * every change of order has to be followed by renumbering. ResolveStyleFormat walks the based-on
 * chain and lays each style's set fields over those of its ancestors. Import runs on a working
 * copy that is taken over only when it was not cancelled, after which the style manager reassigns
 * built-in ids and names.
 */
#include "document/model/Styles.h"

#include <strings.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/Exceptions.h"
#include "core/text/FontManager.h"
#include "core/texts/UITexts.h"
#include "document/model/AutoList.h"
#include "document/model/RefTable.h"

// The names shown to the user are the English names.
const char* const BuiltInStyleDisplayNames[BuiltInStyleNameCount] = {
    "Normal", "Heading 1", "Heading 2", "Heading 3", "Heading 4", "Heading 5", "Heading 6", "Heading 7",
    "Heading 8", "Heading 9", "Index 1", "Index 2", "Index 3", "Index 4", "Index 5", "Index 6", "Index 7",
    "Index 8", "Index 9", "TOC 1", "TOC 2", "TOC 3", "TOC 4", "TOC 5", "TOC 6", "TOC 7", "TOC 8", "TOC 9",
    "Normal Indent", "Footnote Text", "Annotation Text", "Header", "Footer", "Index Heading", "Caption",
    "Table of Figures", "Envelope Address", "Envelope Return", "Footnote Reference", "Annotation Reference",
    "Line Number", "Page Number", "Endnote Reference", "Endnote Text", "Table of Authorities", "Macro Text",
    "TOA Heading", "List", "List 2", "List 3", "List 4", "List 5", "List Bullet", "List Bullet 2",
    "List Bullet 3", "List Bullet 4", "List Bullet 5", "List Number", "List Number 2", "List Number 3",
    "List Number 4", "List Number 5", "Title", "Closing", "Signature", "Default Paragraph Font", "Body Text",
    "Body Text Indent", "List Continue", "List Continue 2", "List Continue 3", "List Continue 4",
    "List Continue 5", "Message Header", "Subtitle", "Salutation", "Date", "Body Text First Indent",
    "Body Text First Indent 2", "Note Heading", "Body Text 2", "Body Text 3", "Body Text Indent 2",
    "Body Text Indent 3", "Block Text", "Hyperlink", "Followed Hyperlink", "Strong", "Emphasis",
    "Document Map", "Plain Text", "TOC Title"};

// Code page 1252.
const char* const FrenchStyleNames[BuiltInStyleNameCount] = {
    "Normal", "Titre 1", "Titre 2", "Titre 3", "Titre 4", "Titre 5", "Titre 6", "Titre 7", "Titre 8",
    "Titre 9", "Index 1", "Index 2", "Index 3", "Index 4", "Index 5", "Index 6", "Index 7", "Index 8",
    "Index 9", "TM 1", "TM 2", "TM 3", "TM 4", "TM 5", "TM 6", "TM 7", "TM 8", "TM 9", "Retrait normal",
    "Note de bas de page", "Annotation", "En-t\xEAte", "Pied de page", "Titre d'index", "L\xE9gende",
    "Table des illustrations", "Adresse destinataire", "Adresse exp\xE9" "diteur",
    "Appel de note de bas de page", "Appel d'annotation", "Num\xE9ro de ligne", "Num\xE9ro de page",
    "Appel de note de fin", "Note de fin", "Table de r\xE9" "f\xE9rences juridiques", "Texte de macro",
    "Titre de table de r\xE9" "f\xE9rences", "Liste", "Liste 2", "Liste 3", "Liste 4", "Liste 5",
    "Liste \xE0 puces", "Liste \xE0 puces 2", "Liste \xE0 puces 3", "Liste \xE0 puces 4", "Liste \xE0 puces 5",
    "Liste \xE0 num\xE9ros", "Liste \xE0 num\xE9ros 2", "Liste \xE0 num\xE9ros 3", "Liste \xE0 num\xE9ros 4",
    "Liste \xE0 num\xE9ros 5", "Titre", "Salutations", "Signature", "Police par d\xE9" "faut", "Corps de texte",
    "Retrait corps de texte", "Liste continue", "Liste continue 2", "Liste continue 3", "Liste continue 4",
    "Liste continue 5", "En-t\xEAte de message", "Sous-titre", "Salutation", "Date",
    "Retrait corps et 1re ligne", "Retrait corps et 1re ligne 2", "Titre de note", "Corps de texte 2",
    "Corps de texte 3", "Retrait corps de texte 2", "Retrait corps de texte 3", "Normal centr\xE9",
    "Lien hypertexte", "Lien hypertexte suivi", "Gras", "Italique", "Plan de document", "Texte brut",
    "Titre TM"};

TStyleServices& StyleServices() {
  static TStyleServices services;
  return services;
}

namespace {
constexpr const char* ReplaceStyleQuestion =
    "Replace style \"%s\" in destination style list with corresponding style from source style list?";

bool isSet(std::int32_t V) { return V != FormatUnset; }

// Lower case of a code page 1252 byte (letters of Latin-1 included).
unsigned char lower1252(unsigned char C) {
  // Works on bytes without asking the system locale: 0xC9 becomes 0xE9 and 0x8A becomes 0x9A. 0xD7
  // is the multiplication sign and has no lower case, and the capital at 0x9F has its small letter
  // at 0xFF, outside the regular offsets.
  if (C >= 'A' && C <= 'Z') return static_cast<unsigned char>(C + 32);
  if (C >= 0xC0 && C <= 0xDE && C != 0xD7) return static_cast<unsigned char>(C + 32);
  if (C == 0x8A || C == 0x8C || C == 0x8E) return static_cast<unsigned char>(C + 16);
  if (C == 0x9F) return 0xFF;
  return C;
}

bool equalNoCase1252(std::string_view A, std::string_view B) {
  // Lower case maps one byte to one byte, so names of different length can never be equal.
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (lower1252(static_cast<unsigned char>(A[i])) != lower1252(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

template <typename Table>
std::int32_t builtInIndexOf(const Table& Names, const std::string& Name) {
  // Returns the first match in table order, or -1. The position in the table is the built-in id.
  for (std::int32_t i = 0; i < BuiltInStyleNameCount; ++i)
    if (equalNoCase1252(Names[static_cast<std::size_t>(i)], Name)) return i;
  return -1;
}
}  // namespace

std::int32_t BuiltInStyleIdOfName(const std::string& Name) {
  // The names shown to the user are tried before the internal ones; a name found in neither table
  // gives -1.
  const std::int32_t id = builtInIndexOf(BuiltInStyleDisplayNames, Name);
  return id >= 0 ? id : builtInIndexOf(BuiltInStyleNames, Name);
}

// ---- TStyle -----------------------------------------------------------------

TStyle::TStyle(TStyleList* List) : Owner(List) {
  // A new style sets nothing of its own, so ResolveStyleFormat takes its values from the ancestors
  // or the base. List starts at 0 because it is not inherited: the resolved format takes it from
  // the style itself.
  CharFormat = UnsetCharFormat;
  ParFormat = UnsetParFormat;
  ParFormat.List = 0;
}

TStyle::TStyle(TStyleList* List, const TStyle& Source) : Owner(List) { Assign(Source); }

// Owner is left alone, but StyleIndex, BasedOn and NextStyle are copied as plain numbers. They fit
// only a list in the same order as the source's, so callers must renumber or translate them
// afterwards.
void TStyle::Assign(const TStyle& Source) {
  BuiltInId = Source.BuiltInId;
  BasedOn = Source.BasedOn;
  NextStyle = Source.NextStyle;
  Name = Source.Name;
  DisplayName = Source.DisplayName;
  HotKey = Source.HotKey;
  FileNumber = Source.FileNumber;
  CharFormat = Source.CharFormat;
  ParFormat = Source.ParFormat;
}

void ResolveStyleFormat(const TStyle& Style, TCharFormat* CharFormat, TParFormat* ParFormat, std::uint32_t Flags) {
  TCharFormat cf = UnsetCharFormat;
  TParFormat pf = UnsetParFormat;
  // With rsfUnsetBase the result shows only what the chain sets, and everything else stays unset;
  // without it the gaps are filled with defaults.
  if (!(Flags & rsfUnsetBase)) {
    cf = DefaultCharFormat;
    pf = DefaultParFormat;
    pf.WidowControl = 0;
    pf.InTable = FormatUnset;
  }
  // The chain from the root down to the style.
  std::vector<const TStyle*> chain{&Style};
  // The chain is looked up by StyleIndex, which must therefore match the style's place in its
  // list. A style without an owner resolves from its own fields alone.
  if (Style.Owner) {
    TList ancestors;
    Style.Owner->GetBasedOnChain(Style.ParFormat.StyleIndex, ancestors);
    for (std::int32_t i = 0; i < ancestors.Count; ++i)
      chain.push_back(Style.Owner->GetStyle(static_cast<std::int32_t>(ancestors.GetInt(i))));
  }
  // The chain holds the style first and the root last, so it is walked backwards and a nearer
  // style overrides a farther one.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const TStyle& s = **it;
    for (int f = 0; f < CharFormatFieldCount; ++f)
      if (isSet(s.CharFormat.Field(f))) cf.Field(f) = s.CharFormat.Field(f);
    // The two indents depend on each other, since a negative first indent hangs to the left of the
    // left indent. When a style sets just one of them, the code below moves the left indent so
    // that the hanging part is allowed for.
    const bool setsFirst = isSet(s.ParFormat.FirstIndent), setsLeft = isSet(s.ParFormat.LeftIndent);
    const bool hasFirst = isSet(pf.FirstIndent), hasLeft = isSet(pf.LeftIndent);
    if ((setsFirst && setsLeft) || (!hasFirst && !hasLeft)) {
      pf.FirstIndent = s.ParFormat.FirstIndent;
      pf.LeftIndent = s.ParFormat.LeftIndent;
    } else if (setsLeft) {
      // The style's left indent is taken as the edge of the hanging first line: with an inherited
      // first indent of -240 and a new left indent of 480, the result is 720, and the first line
      // starts at 480.
      pf.LeftIndent = s.ParFormat.LeftIndent - (hasFirst && pf.FirstIndent < 0 ? pf.FirstIndent : 0);
    } else if (setsFirst) {
      if (hasLeft) {
        // The old hang is taken out before the new one goes in. From left 720 and first -240, a
        // new first indent of -360 gives 480 and then 840, so the first line still starts at 480.
        if (hasFirst && pf.FirstIndent < 0) pf.LeftIndent += pf.FirstIndent;
        if (s.ParFormat.FirstIndent < 0) pf.LeftIndent -= s.ParFormat.FirstIndent;
      }
      pf.FirstIndent = s.ParFormat.FirstIndent;
    }
    for (int f = pfLineSpacing; f < ParFormatFieldCount; ++f)
      if (isSet(s.ParFormat.Field(f))) pf.Field(f) = s.ParFormat.Field(f);
  }
  // These two come from the style itself and replace whatever the chain gave, so a style based on
  // a heading does not become a heading by inheritance.
  pf.OutlineLevel = Style.ParFormat.OutlineLevel;
  pf.List = Style.ParFormat.List;
  if (!(Flags & rsfKeepLanguage)) cf.Language = FormatUnset;
  // The indents of the list level replace those of the chain. When the list or the level cannot be
  // found, the chain's indents stay.
  if ((Flags & rsfListIndents) && Style.HasList() && Style.Owner && Style.Owner->Refs) {
    if (const auto* list = Style.Owner->Refs->GetAs<TAutoList>(Style.ParFormat.List)) {
      if (const TListLevel* level = list->GetLevel(Style.ParFormat.ListLevel)) {
        pf.FirstIndent = level->LevelParFormat.FirstIndent;
        pf.LeftIndent = level->LevelParFormat.LeftIndent;
      }
    }
  }
  // 9 lies just past the levels 0 to 8 that the built-in headings use.
  if (!(Flags & rsfUnsetBase) && !isSet(pf.OutlineLevel)) pf.OutlineLevel = 9;
  // A list level taken over from the chain has no meaning without a list, so it is cleared.
  if (!Style.HasList()) pf.ListLevel = (Flags & rsfUnsetBase) ? FormatUnset : 0;
  // Either pointer may be null when the caller wants just one of the formats.
  if (CharFormat) *CharFormat = cf;
  if (ParFormat) *ParFormat = pf;
}

// ---- TStyleList -------------------------------------------------------------

TStyleList::TStyleList(TDoc* Doc) : Doc(Doc) {}

TStyleList::~TStyleList() { Styles.FreeEachItem(); }

// Takes ownership of the style. The index is read before the style is appended, so it equals the
// place the style gets: the third style gets 2.
void TStyleList::Add(TStyle* Style) {
  Style->Owner = this;
  Style->ParFormat.StyleIndex = Styles.Count;
  Styles.Add(Style);
}

void TStyleList::Clear() {
  Styles.FreeEachItem();
  Styles.Clear();
}

void TStyleList::Assign(const TStyleList& Source) {
  // Clear would free the very styles about to be copied if the list were assigned to itself.
  if (&Source == this) return;
  Clear();
  // The copies keep the source's order, so their BasedOn and NextStyle indexes remain right
  // without translation.
  for (std::int32_t i = 0; i < Source.Count(); ++i) Styles.Add(new TStyle(this, *Source.GetStyle(i)));
  RenumberStyles();
}

void TStyleList::RenumberStyles() {
  for (std::int32_t i = 0; i < Styles.Count; ++i) GetStyle(i)->ParFormat.StyleIndex = i;
}

// Adjusts the references between styles before the style goes, while the old numbering still
// applies. An index without a style changes nothing.
void TStyleList::DeleteStyle(std::int32_t Index) {
  TStyle* gone = GetStyle(Index);
  if (!gone) return;
  const std::int32_t goneBasedOn = gone->BasedOn;
  for (std::int32_t i = 0; i < Styles.Count; ++i) {
    if (i == Index) continue;
    TStyle* s = GetStyle(i);
    const std::int32_t newIndex = i > Index ? i - 1 : i;
    // Children of the deleted style move to its parent, in old numbering, and the next line then
    // shifts that. Deleting 2, which is based on 4, turns a child's BasedOn from 2 to 4 and then
    // to 3. A style based on itself leaves its children without a parent.
    if (s->BasedOn == Index) s->BasedOn = goneBasedOn == Index ? -1 : goneBasedOn;
    if (s->BasedOn > Index) --s->BasedOn;
    // Style 0 becomes the next style in place of the deleted one. If style 0 is itself deleted,
    // the style follows itself, under the index it will have afterwards.
    if (s->NextStyle == Index)
      s->NextStyle = Index == 0 ? newIndex : 0;
    else if (s->NextStyle > Index)
      --s->NextStyle;
  }
  Styles.DeleteAt(Index);
  delete gone;
  RenumberStyles();
}

std::int32_t TStyleList::IndexOfName(const std::string& Name) const {
  // Searches from the end, so the last of several equal names wins.
  for (std::int32_t i = Styles.Count - 1; i >= 0; --i)
    if (LocaleCompareText(GetStyle(i)->Name, Name) == 0) return i;
  return -1;
}

std::int32_t TStyleList::IndexOfDisplayName(const std::string& Name) const {
  for (std::int32_t i = Styles.Count - 1; i >= 0; --i)
    if (LocaleCompareText(GetStyle(i)->DisplayName, Name) == 0) return i;
  return -1;
}

std::int32_t TStyleList::IndexOfBuiltIn(std::int32_t Id) const {
  for (std::int32_t i = Styles.Count - 1; i >= 0; --i)
    if (GetStyle(i)->BuiltInId == Id) return i;
  return -1;
}

std::int32_t TStyleList::IndexOfHotKey(std::int32_t Key) const {
  for (std::int32_t i = Styles.Count - 1; i >= 0; --i)
    if (GetStyle(i)->HotKey == Key) return i;
  return -1;
}

void TStyleList::GetBasedOnChain(std::int32_t Index, TList& List) const {
  // A chain read from a file may loop back on itself: each style is visited once.
  std::unordered_set<std::int32_t> seen{Index};
  const TStyle* s = GetStyle(Index);
  // The list receives the nearest parent first and not the style itself: for 3 based on 1 based on
  // 0 it gets 1, 0. The walk ends at an index outside the list or at a style already seen.
  while (s && s->BasedOn >= 0 && s->BasedOn < Styles.Count && seen.insert(s->BasedOn).second) {
    List.AddInt(s->BasedOn);
    s = GetStyle(s->BasedOn);
  }
}

// Appends each derived style ahead of its own descendants: with 1 and 3 based on 0, and 2 based on
// 1, style 0 gives 1, 2, 3. Without Recursive just the direct children are listed, here 1 and 3.
void TStyleList::GetDerivedStyles(std::int32_t Index, TList& List, bool Recursive) const {
  std::unordered_set<std::int32_t> seen{Index};
  // Depth-first with an explicit stack so that a long chain cannot exhaust the call stack.
  struct Frame {
    std::int32_t Parent;
    std::int32_t Next;
  };
  std::vector<Frame> stack{{Index, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    bool descended = false;
    while (f.Next < Styles.Count) {
      // The position is moved on before any descent, so the scan resumes behind this child when
      // the stack comes back to it.
      const std::int32_t i = f.Next++;
      if (GetStyle(i)->BasedOn != f.Parent || !seen.insert(i).second) continue;
      List.AddInt(i);
      if (Recursive) {
        // This may reallocate the stack and leave f dangling, so the inner loop has to be left
        // without touching f again.
        stack.push_back({i, 0});
        descended = true;
        break;
      }
    }
    if (!descended) stack.pop_back();
  }
}

std::int32_t TStyleList::FindStyleForListLevel(std::int32_t List, std::int32_t Level) const {
  // Searches from the start, unlike the name look-ups: the first style tied to the level wins.
  for (std::int32_t i = 0; i < Styles.Count; ++i) {
    const TStyle* s = GetStyle(i);
    if (s->ParFormat.List == List && s->ParFormat.ListLevel == Level) return i;
  }
  return -1;
}

void TStyleList::FillDisplayNames(TStrings& Strings) const {
  Strings.Clear();
  // Each name carries its style index as its object, so an entry leads back to its style without a
  // search by name.
  for (std::int32_t i = 0; i < Styles.Count; ++i)
    Strings.AddObject(GetStyle(i)->DisplayName, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(i)));
}

namespace {
// The import follows based-on and next-style references depth first, with
// its own stack so that long chains from a file cannot exhaust the call stack.
struct TImporter {
  TImportStylesInfo& Info;
  TStyleList& Work;
  bool Prompt;
  // Destination indexes already added, replaced or asked about. It keeps a second visit from
  // replacing or asking again and ends loops between styles that refer to each other.
  std::unordered_set<std::int32_t> Handled;
  bool NoToAll = false;
  bool YesToAll = false;
  struct Frame {
    std::int32_t Dest;
    std::int32_t Source;
    int Stage;  // 0: based-on next, 1: next style next, 2: done
  };
  std::vector<Frame> Frames;

  // The destination index of a source style, adding or replacing it first
  // when it has to; its references are resolved afterwards by run().
  std::int32_t enter(std::int32_t SourceIndex) {
    const TStyle* src = Info.Source->GetStyle(SourceIndex);
    if (!src) return -1;
    std::int32_t d = Work.IndexOfName(src->Name);
    if (d == -1) {
      auto* copy = new TStyle(&Work, *src);
      Work.Add(copy);
      d = copy->ParFormat.StyleIndex;
      Info.Added.AddInt(d);
      // Marked before its references are followed: if A's next style is B and B is based on A, the
      // way back to A just returns its index.
      Handled.insert(d);
      Frames.push_back({d, SourceIndex, 0});
      return d;
    }
    // An existing style that must not be replaced still yields its index, so references from
    // imported styles reach it. Only Mode 1 replaces.
    if (Handled.count(d) || Info.Mode != 1 || NoToAll) return d;
    // With ListedOnly, a style reached merely through a reference is used as the destination has
    // it.
    if (Info.ListedOnly &&
        !Info.ToImport.ContainsItem(reinterpret_cast<TListItem>(static_cast<std::intptr_t>(SourceIndex))))
      return d;
    // Marked before the question, so a style that was refused is not asked about again.
    Handled.insert(d);
    if (Prompt && !YesToAll) {
      auto ask = StyleServices().AskReplaceStyle;
      // Without an installed callback the answer counts as yes.
      const std::int32_t answer = ask ? ask(FormatMessage(ReplaceStyleQuestion, src->DisplayName)) : srYes;
      // Leaves through all pending frames at once; ImportStyles catches it and drops the working
      // copy.
      if (answer == srCancel) throw EAbort();
      if (answer == srNo) return d;
      if (answer == srNoToAll) {
        NoToAll = true;
        return d;
      }
      if (answer == srYesToAll) YesToAll = true;
    }
    TStyle* dest = Work.GetStyle(d);
    dest->Assign(*src);
    // Assign brought the source's index along, so the destination's own is put back.
    dest->ParFormat.StyleIndex = d;
    Info.Replaced.AddInt(d);
    Frames.push_back({d, SourceIndex, 0});
    return d;
  }

  void importStyle(std::int32_t SourceIndex) {
    enter(SourceIndex);
    while (!Frames.empty()) {
      const std::size_t top = Frames.size() - 1;
      // A copy, because enter may push a frame and reallocate the vector. For the same reason the
      // stage is advanced through the index, before enter is called.
      const Frame f = Frames[top];
      if (f.Stage == 2) {
        Frames.pop_back();
        continue;
      }
      Frames[top].Stage = f.Stage + 1;
      const TStyle* src = Info.Source->GetStyle(f.Source);
      // References are translated through names: if the source's BasedOn is 7 and that style's
      // name stands at 2 in the destination, 2 is stored. A negative reference becomes -1.
      const std::int32_t ref = f.Stage == 0 ? src->BasedOn : src->NextStyle;
      const std::int32_t mapped = ref >= 0 ? enter(ref) : -1;
      TStyle* dest = Work.GetStyle(f.Dest);
      (f.Stage == 0 ? dest->BasedOn : dest->NextStyle) = mapped;
    }
  }
};
}  // namespace

// Returns false only when the user cancels, and the list is then unchanged. Without a source there
// is nothing to do, and that counts as success.
bool TStyleList::ImportStyles(TImportStylesInfo& Info, bool Prompt) {
  Info.Added.Clear();
  Info.Replaced.Clear();
  if (!Info.Source) return true;
  TStyleList work(Doc);
  work.Refs = Refs;
  work.Assign(*this);
  TImporter importer{Info, work, Prompt, {}, false, false, {}};
  try {
    std::vector<std::int32_t> pending;
    for (std::int32_t i = 0; i < Info.ToImport.Count; ++i) pending.push_back(static_cast<std::int32_t>(Info.ToImport.GetInt(i)));
    for (std::int32_t s : pending) importer.importStyle(s);
  } catch (const EAbort&) {
    Info.Added.Clear();
    Info.Replaced.Clear();
    return false;
  }
  // The import only appends to the working copy, so indexes below the old count still mean the
  // same styles. Those are overwritten in place, which keeps their TStyle objects alive for
  // whoever points to them.
  const std::int32_t oldCount = Count();
  for (std::int32_t i = 0; i < work.Count(); ++i) {
    if (i < oldCount) {
      GetStyle(i)->Assign(*work.GetStyle(i));
    } else {
      Styles.Add(new TStyle(this, *work.GetStyle(i)));
    }
  }
  RenumberStyles();
  GetStyleManager()->AssignBuiltInIds(*this);
  return true;
}

// ---- TStyleManager ----------------------------------------------------------

TStyleManager::TStyleManager() : BuiltInStyles(std::make_unique<TStyleList>(nullptr)) {
  TStyleList& l = *BuiltInStyles;
  // The order of the calls fixes the indexes: Normal must come first, because the later calls name
  // it as 0 and AddNormalStyle imports index 0.
  auto add = [&](const std::string& name, std::int32_t basedOn, std::int32_t nextStyle) {
    auto* s = new TStyle(&l);
    s->Name = s->DisplayName = name;
    s->BasedOn = basedOn;
    l.Add(s);
    // Has to follow Add, which gives the style its index.
    s->NextStyle = nextStyle == -2 ? s->ParFormat.StyleIndex : nextStyle;  // -2: the style itself
    return s;
  };
  TStyle* normal = add("Normal", -1, 0);
  normal->CharFormat.Font = GetFontManager()->FindOrAddFont("Arial", ANSI_CHARSET, false);
  normal->CharFormat.Size = 20;
  for (std::int32_t n = 1; n <= 9; ++n) {
    TStyle* s = add("Heading " + std::to_string(n), 0, 0);
    s->ParFormat.OutlineLevel = n - 1;
    s->ParFormat.ListLevel = n - 1;
  }
  add("Header", 0, -2);
  add("Footer", 0, -2);
  TStyle* tocTitle = add("TOC Title", -1, -1);
  tocTitle->CharFormat.Size = 24;
  tocTitle->CharFormat.Bold = 1;
  tocTitle->ParFormat.Alignment = 1;
  tocTitle->ParFormat.KeepWithNext = 1;
  tocTitle->ParFormat.SpaceBefore = 120;
  // Each level steps in by 240: TOC 1 starts at 0 and TOC 3 at 480.
  for (std::int32_t n = 1; n <= 9; ++n) add("TOC " + std::to_string(n), -1, -1)->ParFormat.LeftIndent = 240 * (n - 1);
  for (std::int32_t n = 1; n <= 9; ++n) {
    TStyle* s = add("Index " + std::to_string(n), 0, -2);
    // The left indent allows for the hang of 240: Index 1 has 480 with its first line at 240,
    // Index 3 has 960 with its first line at 720.
    s->ParFormat.LeftIndent = 240 * (n + 1);
    s->ParFormat.FirstIndent = -240;
    s->ParFormat.WidowControl = 1;
  }
  TStyle* indexHeading = add("Index Heading", 0, -2);
  indexHeading->CharFormat.Bold = 1;
  indexHeading->ParFormat.Alignment = 1;
  indexHeading->ParFormat.KeepWithNext = 1;
  indexHeading->ParFormat.SpaceBefore = 144;
  indexHeading->ParFormat.SpaceAfter = 72;
  add("Footnote Text", 0, -2)->CharFormat.Size = 20;
  add("Endnote Text", 0, -2)->CharFormat.Size = 20;
  // Called directly and not through GetStyleManager, whose static is still being initialised while
  // this constructor runs.
  AssignBuiltInIds(l);
}

TStyleManager::~TStyleManager() = default;

// Recognises built-in styles by name, ignoring case, and brings Name and DisplayName to the
// standard spelling. While Locked is set, the list is left as it is.
void TStyleManager::AssignBuiltInIds(TStyleList& List) const {
  if (Locked) return;
  for (std::int32_t i = 0; i < List.Count(); ++i) {
    TStyle* s = List.GetStyle(i);
    std::int32_t id = builtInIndexOf(BuiltInStyleDisplayNames, s->Name);
    if (id == -1) id = builtInIndexOf(BuiltInStyleNames, s->Name);
    s->BuiltInId = id;
    // A style of the user's own is shown under its plain name and has the id -1.
    if (id == -1) {
      s->DisplayName = s->Name;
      continue;
    }
    s->Name = std::string(BuiltInStyleNames[static_cast<std::size_t>(id)]);
    s->DisplayName = BuiltInStyleDisplayNames[id];
    // Heading 1 has id 1 and gets outline level 0.
    if (s->IsHeading()) s->ParFormat.OutlineLevel = id - 1;
  }
}

void TStyleManager::AddNormalStyle(TStyleList& List) const {
  TImportStylesInfo info;
  // Mode 0 adds the style when its name is absent and otherwise keeps the one there. No question
  // comes up, since enter returns before asking.
  info.Mode = 0;
  info.Source = BuiltInStyles.get();
  info.ToImport.AddInt(0);
  List.ImportStyles(info, true);
}

TStyleManager* GetStyleManager() {
  // Made on first use and never deleted, so it remains usable until the process ends.
  static TStyleManager* manager = new TStyleManager();
  return manager;
}

void FrenchStyleNameToEnglish(const std::string& Name, std::string& English) {
  // Cleared before the search, so English stays empty when nothing matches and must not be the
  // same string as Name. Name has to be in code page 1252, because accented letters are compared
  // as single bytes.
  English.clear();
  for (std::int32_t i = 0; i < BuiltInStyleNameCount; ++i) {
    const std::string_view french = FrenchStyleNames[i];
    if (french.size() == Name.size() && equalNoCase1252(french, Name)) {
      English = std::string(BuiltInStyleNames[static_cast<std::size_t>(i)]);
      return;
    }
  }
}
