// The spelling checker: definition, lexicons, user dictionaries, engine.
#include "proofing/Spellchecker.h"

#include <hunspell.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "core/settings/Settings.h"
#include "core/text/CharClasses.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"
#include "document/model/TextAccess.h"
#include "document/model/TextPos.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordHelpers.h"
#include "proofing/WordListResources.h"

namespace {

// The order of the entries does not matter, since fillSorted sorts them under the list's language.
// An entry may be a phrase, such as "there is".
const char* const EnglishSingular[] = {"a",     "an",    "eighth", "every", "everybody", "everyone", "fifth",
                                       "first", "fourth", "little", "much", "ninth",     "one",      "second",
                                       "seventh", "sixth", "tenth", "that", "there is",  "third",    "this"};
const char* const EnglishPlural[] = {"eight", "few",   "fewer", "five",      "four",  "many",  "nine", "one of the", "seven",
                                     "six",   "ten",   "there are", "these", "those", "three", "twenty", "two"};
// French in code page 1252.
const char* const FrenchSingular[] = {
    "au",       "aucun",     "aucune",   "autre",     "beau",      "bel",      "belle",     "bon",      "bonne",
    "bref",     "br\xE8ve",  "ce",       "centi\xE8me", "certain", "certaine", "cette",     "chaque",   "cinqui\xE8me",
    "court",    "courte",    "de la",    "dernier",   "derni\xE8re", "deuxi\xE8me", "dixi\xE8me", "douzi\xE8me", "du",
    "\xE9ni\xE8me", "gentil", "gentille", "grand",   "grande",    "haut",     "haute",     "huiti\xE8me", "jeune",
    "joli",     "jolie",     "laquelle", "l",         "lequel",    "leur",     "long",      "longue",   "ma",
    "maint",    "mainte",    "mauvaise", "m\xE9" "chant", "m\xE9" "chante", "meilleur", "meilleure", "m\xEAme",
    "milli\xE8me", "mon",    "neuvi\xE8me", "notre",  "nouveau",   "nouvel",   "nouvelle",  "nul",      "nulle",
    "onzi\xE8me", "petit",   "petite",   "premier",   "premi\xE8re", "quatorzi\xE8me", "quatri\xE8me", "quel",
    "quelconque", "quelle",  "quinzi\xE8me", "sa",    "seizi\xE8me", "septi\xE8me", "seul",   "seule",    "sixi\xE8me",
    "son",      "ta",        "tel",      "telle",     "ton",       "treizi\xE8me", "troisi\xE8me", "un",  "une",
    "unique",   "vieil",     "vieille",  "vingti\xE8me", "votre",  "vrai",     "vraie"};
// A hex escape takes in every hex digit that follows it, so a byte before a letter from a to f
// needs a split literal, as in "m\xE9" "chant" above. "m\xEAmes" needs none, because m is no hex
// digit.
const char* const FrenchPlural[] = {
    "autres",       "aux",           "billion de",     "billions de",    "centaine de",    "centaines de",
    "cents",        "cent-un",       "ces",            "cinq",           "cinquantaine de", "cinquantaines de",
    "cinquante",    "deux",          "dix",            "dix-huit",       "dix-neuf",       "dix-sept",
    "dizaines de",  "douzaine de",   "douzaines de",   "douze",          "huit",           "les",
    "leurs",        "maintes",       "maints",         "m\xEAmes",       "mes",            "milles",
    "milliard de",  "milliards de",  "millier de",     "milliers de",    "million de",     "millions de",
    "neuf",         "nos",           "onze",           "plusieurs",      "quarantaine de", "quarantaines de",
    "quarante",     "quatorze",      "quatre",         "quelles",        "quelques",       "quels",
    "quinze",       "seize",         "sept",           "ses",            "six",            "soixantaine de",
    "soixantaines de", "telles",     "tels",           "tes",            "tous",           "treize",
    "trentaine de", "trentaines de", "trillion de",    "trois",          "vingt",          "vingt-et-un",
    "vos"};
// LoadLexicons copies these into NonSecondWords when the primary language is 9, so both 1033 and
// 2057 get them.
const char* const EnglishNonSecondWords[] = {"able", "hood",  "ion",  "ling", "mania",   "ness",
                                             "ology", "phobia", "ship", "some", "tropism"};

// The entries are appended with sorting off and sorted once at the end. Lang has to be set before
// that, because the order of a list depends on its language.
template <std::size_t N>
void fillSorted(TStringList& List, const char* const (&Items)[N], std::int32_t Lang) {
  List.Clear();
  List.Lang = Lang;
  List.SetSorted(false);
  for (const char* s : Items) List.Add(s);
  List.SetSorted(true);
}

// A locale for which no code page is reported (0) falls back to 1252, so callers can convert
// without checking.
UINT codePageOf(std::int32_t Lang) {
  const UINT cp = GetLocaleCodePage(static_cast<LCID>(Lang));
  return cp ? cp : 1252;
}

// The file-name part of a lexicon name: after the last "\", "/" or ":".
std::string fileNamePart(const std::string& Name) {
  const auto at = Name.find_last_of("\\/:");
  return at == std::string::npos ? Name : Name.substr(at + 1);
}

// Without the hook the drive counts as present. The destructor and ReleaseLexicon ask this before
// they write, so that nothing is saved to a drive that has gone.
bool driveRemoved() { return SpellcheckHooks().ProgramDriveRemoved && SpellcheckHooks().ProgramDriveRemoved(); }

// Runs after each change to the ignored words or a user dictionary. The generation goes up before
// the hooks run, and the repaint comes after the reset so that the marks are not drawn from
// results about to be dropped.
void afterUserChange() {
  ++GetSpellcheckManager().Generation;
  if (SpellcheckHooks().ResetSpellcheck) SpellcheckHooks().ResetSpellcheck();
  if (SpellcheckHooks().RepaintSpellMarks) SpellcheckHooks().RepaintSpellMarks();
}

// The count is kept in the object slot itself, as a number cast to a pointer: 1 on the first sight
// of an item, 2 on the second. The slot must not be dereferenced or deleted.
void countItem(TStringList& List, const std::string& Item) {
  std::int32_t at = 0;
  if (List.Find(Item, at)) {
    const auto n = reinterpret_cast<std::intptr_t>(List.GetObject(at));
    List.PutObject(at, reinterpret_cast<TStringObject>(n + 1));
  } else {
    List.InsertObject(at, Item, reinterpret_cast<TStringObject>(1));
  }
}

}  // namespace

// ---- words found correct -----------------------------------------------------------

bool TKnownWords::Contains(const std::string& Word) const {
  // The oldest table first: it holds the text's commonest words.
  for (const auto& table : tables)
    if (table.contains(Word)) return true;
  return false;
}

// Words go into the newest table, and a full table is left as it is. Older tables are not searched
// first, so a word already held there would be stored again; Contains gives the same answer either
// way.
void TKnownWords::Insert(const std::string& Word) {
  // Table k holds up to 4096 << k words.
  constexpr std::size_t firstTableWords = 4096;
  // With one table the shift is 0 and the limit 4096, so the next word after 4096 opens a second
  // table for 8192, and the third takes 16384. Space is reserved up front, so a table does not
  // rehash while it fills.
  if (tables.empty() || tables.back().size() >= firstTableWords << (tables.size() - 1)) {
    const std::size_t words = firstTableWords << tables.size();
    tables.emplace_back().reserve(words);
  }
  tables.back().insert(Word);
}

// ---- lexicons read ahead ----------------------------------------------------------

struct TSpellchecker::TReadAhead {
  // Tells whether the half-read state below belongs to the lexicon wanted now; if not,
  // ReadLexiconsAhead starts over with the new path.
  std::string Path;  // the lexicon being read
  // The reader works on a view of these bytes, so they must stay until it is gone. Members are
  // destroyed in reverse order, which puts Reader before Lexicon and Bytes.
  std::unique_ptr<TMemory> Bytes;
  // Being filled by the reader, thus incomplete; it moves to Finished only after the reader
  // reports Loaded.
  std::unique_ptr<TSpellcheckLexicon> Lexicon;
  std::unique_ptr<TCompressedLexiconReader> Reader;
  // Lexicons read whole, by path. takeReadAhead moves the pointer out and leaves the entry with
  // null.
  std::vector<std::pair<std::string, std::unique_ptr<TSpellcheckLexicon>>> Finished;
  // Paths given up here: missing, too big, damaged or not compressed. LoadLexicon reads them in
  // the ordinary way and asks the user if that fails too.
  std::vector<std::string> Left;
};

// ---- names and folders -------------------------------------------------------------

std::string ResolveLexiconPath(const std::string& Name, bool Engine) {
  // A folder stored with the name is dropped: only the file name counts, looked up in the user's
  // folder, then the shipped one, then the engine's if asked. A user's copy therefore hides a
  // shipped file of the same name.
  const std::string name = fileNamePart(Name);
  const TSpellcheckFolders& f = SpellcheckFolders();
  if (!name.empty() && name != "." && name != "..") {
    if (IsExistingFile(f.User + name)) return f.User + name;
    if (!f.Shipped.empty() && IsExistingFile(f.Shipped + name)) return f.Shipped + name;
    if (Engine)
      for (const std::string& folder : f.Engine)
        if (IsExistingFile(folder + name)) return folder + name;
  }
  // A file found nowhere still gets a path in the user's folder, which is where LoadLexicon
  // creates a missing editable lexicon.
  return f.User + name;
}

// Takes the lowest free number: with 1 and 3 on disk the result is "My Dictionary 2.tlx". The file
// is not created here, so a second call before it exists returns the same name.
std::string MakeUserLexiconName() {
  const std::string& folder = SpellcheckFolders().User;
  for (int n = 1;; ++n) {
    const std::string path = folder + "My Dictionary " + std::to_string(n) + ".tlx";
    if (!IsExistingFile(path)) return path;
  }
}

// For three primary languages the text is fetched as UTF-16 and converted with the language's own
// code page; for the rest the 8-bit text of the document is taken as it is.
std::string GetSpanText(TDoc& Doc, const TTextSpan& Span, std::int32_t Lang) {
  std::string text;
  const std::int32_t primary = PrimaryLanguage(Lang);
  if (primary == 31 || primary == 38 || primary == 39) {
    std::u16string wide;
    GetRangeText(Doc, Span, 0, wide);
    WideToAnsiCP(wide, codePageOf(Lang), text);
  } else {
    GetSpanText8(Doc, Span, text);
  }
  return text;
}

namespace {

// Puts an unsorted list in its own order (its language, ignoring case) and
// marks it sorted. Each word's collation key is made once: tens of thousands
// of words compared pairwise would convert and collate both sides each time.
void sortByCollationKeys(TStringList& List) {
  // CompareLocale is read after the scope has been set up for the list's language; the other way
  // round the keys would follow whatever locale was in force before.
  TCompareLocaleScope scope(List.Lang);
  const LCID locale = static_cast<LCID>(CompareLocale);
  const UINT codePage = LcidAnsiCodePage(locale);
  std::vector<std::pair<std::string, std::int32_t>> keys;
  keys.reserve(static_cast<std::size_t>(List.Count));
  for (std::int32_t i = 0; i < List.Count; ++i)
    keys.emplace_back(CollationSortKey(locale, SORT_STRINGSORT | NORM_IGNORECASE, AnsiToWide(List.Ref(i), codePage)), i);
  // Entries that differ only in case get equal keys; the stable sort keeps them in their former
  // order, so the result is the same on each run.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  // Strings and objects are copied out first, because the loop below overwrites the list in place
  // and would otherwise read entries it had already replaced.
  std::vector<std::pair<std::string, TStringObject>> entries;
  entries.reserve(keys.size());
  for (const auto& key : keys) entries.emplace_back(List.Ref(key.second), List.GetObject(key.second));
  for (std::int32_t i = 0; i < List.Count; ++i) {
    List.Put(i, entries[static_cast<std::size_t>(i)].first);
    List.PutObject(i, entries[static_cast<std::size_t>(i)].second);
  }
  // Only the flag is set: the entries are already in order, and another sort would cost the
  // pairwise comparisons this function avoids.
  List.Sorted = true;
}

}  // namespace

// ---- life ----------------------------------------------------------------------------

TSpellchecker::TSpellchecker(const std::string& Path) : DefinitionPath(Path) {
  AutocorrectMisspellings.reset(newPrivateLexicon(false));
  ChangeAllPairs.reset(newPrivateLexicon(true));
  PreferredGeneration = GetSpellcheckManager().Generation;
  // Case sensitivity is set before sorting is switched on, since it is part of how the list
  // compares its entries.
  for (TStringList* l : {&WholeCompoundWords, &SplitCompoundWords}) {
    l->CaseSensitive = true;
    l->SetSorted(true);
  }
}

// The order matters: the completion cache loader must be done with this object first, then
// unloading writes changed dictionaries, and the definition is saved last. An exception must not
// leave a destructor, as that would end the program, so a failed save is swallowed.
TSpellchecker::~TSpellchecker() {
  WaitForPowerTypeCache();
  UnloadLexicons();
  if (DefinitionModified && !driveRemoved()) {
    try {
      SaveDefinition();
    } catch (const std::exception&) {
      // The changed definition cannot be kept; nothing else is lost.
    }
  }
}

// The list has no FileName, and by that ReleaseLexicon knows it as private: it neither writes nor
// deletes it. The caller owns the result and puts it into a unique_ptr.
TSpellcheckLexicon* TSpellchecker::newPrivateLexicon(bool CaseSensitive) const {
  auto* l = new TSpellcheckLexicon;
  l->IsText = 1;
  l->Words.Lang = Language;
  l->Words.CaseSensitive = CaseSensitive;
  l->Words.SetSorted(true);
  return l;
}

// ---- definition ------------------------------------------------------------------------

bool TSpellchecker::LoadDefinition() {
  // Cleared first and set again only at the end, so a missing file or a language of 0 leaves the
  // checker marked as not loaded.
  DefinitionLoaded = false;
  if (!IsExistingFile(DefinitionPath)) return false;
  TIniFile ini(DefinitionPath, 0);
  ini.OpenSection("General");
  Language = ini.ReadInteger("Language", 0, 0xFFFF, 0);
  if (Language == 0) return false;
  const std::int32_t primary = PrimaryLanguage(Language);
  const UINT cp = codePageOf(Language);
  // Decides byte by byte, in the language's code page, what may be part of a word. Blank,
  // apostrophe, hyphen, period, underscore, digits and ASCII letters count in every language.
  auto isWordChar = [&](int c) {
    if (c == ' ' || c == '\'' || c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
        (c >= 'a' && c <= 'z'))
      return true;
    // In 1252 the gaps leave out 222, 247 (the division sign) and 254; 223, the sharp s, counts
    // only when the primary language is 7.
    if (cp == 1252)
      return (c >= 192 && c <= 221) || (c >= 224 && c <= 246) || (c >= 248 && c <= 253) || c == 255 ||
             (c == 223 && primary == 7);
    // These two pages leave out 223, 247 and 255.
    if (cp == 1250 || cp == 1257) return (c >= 192 && c <= 222) || (c >= 224 && c <= 246) || (c >= 248 && c <= 254);
    // With any other code page each byte from 128 up counts, as no table of its letters is kept
    // here.
    return c >= 128;
  };
  WordChars.Clear();
  WordChars.SetSorted(false);
  WordChars.Lang = Language;
  for (int c = 32; c < 256; ++c)
    if (isWordChar(c)) WordChars.Add(std::string(1, static_cast<char>(c)));
  WordChars.SetSorted(true);
  UsesEngine = ini.ReadString("Engine", "") == "hunspell";
  // A missing key means UTF-8 is on; SaveDefinition relies on this and writes the key only when it
  // is off.
  UTF = ini.ReadInteger("UTF", 0, 1, 1) != 0;
  // Emptied because the language may have changed; PriorityWords builds the list again when it is
  // next asked for.
  priorityWords.Clear();
  priorityWordsReady = false;
  PowerTypeCollectsWords = ini.ReadBool("PowerTypeCollectsWords", true);

  // Entries are numbered from 1: Lexicon1, Lexicon2 and so on up to Count. Opening the section
  // here moves the ini reader away from "General", so the values of that section must be read
  // before the first call.
  auto readList = [&](const char* Section, TStringList& List) {
    List.Clear();
    ini.OpenSection(Section);
    const std::int32_t count = ini.ReadInteger("Count", 0, 4096, 0);
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::string name = ini.ReadString("Lexicon" + std::to_string(i), "");
      if (!fileNamePart(name).empty()) List.Add(ResolveLexiconPath(name, UsesEngine));
    }
  };
  readList("Fixed Lexicons", FixedLexicons);
  // For these three languages the built-in lexicons replace the fixed ones of the definition, but
  // only if all of them exist. With english.zlx present and us.zlx missing, the list read above
  // stands.
  std::vector<const char*> builtIn;
  if (Language == 1033) builtIn = {"english.zlx", "us.zlx"};
  else if (Language == 2057) builtIn = {"english.zlx", "uk.zlx"};
  else if (Language == 1036) builtIn = {"fran\xC3\xA7" "ais.zlx"};
  if (!builtIn.empty() && std::all_of(builtIn.begin(), builtIn.end(), [](const char* n) {
        return IsExistingFile(ResolveLexiconPath(n, false));
      })) {
    FixedLexicons.Clear();
    for (const char* n : builtIn) FixedLexicons.Add(ResolveLexiconPath(n, false));
  }
  readList("Editable Lexicons", EditableLexicons);

  // Language and sort flag have to be right before the loader below starts to fill these lists.
  for (TStringList* l : {&CompletionWords, &CompletionPhrases}) {
    l->Lang = Language;
    l->Sorted = true;
  }
  // Must be set before the loader starts, which is handed this checker. The loader may still be at
  // work when this method returns, so CollectCompletionWord and ReplaceCompletionWords wait for it
  // before they touch the lists.
  CachePath = RemoveFileExt(DefinitionPath) + ".cache";
  if (SpellcheckHooks().StartCompletionCacheLoader) SpellcheckHooks().StartCompletionCacheLoader(*this);
  // Cleared for each language, so that one without determiners here does not keep those of a
  // definition loaded earlier.
  SingularDeterminers.Clear();
  PluralDeterminers.Clear();
  if (primary == 9) {
    fillSorted(SingularDeterminers, EnglishSingular, Language);
    fillSorted(PluralDeterminers, EnglishPlural, Language);
  } else if (primary == 12) {
    fillSorted(SingularDeterminers, FrenchSingular, Language);
    fillSorted(PluralDeterminers, FrenchPlural, Language);
  }
  DefinitionLoaded = true;
  DefinitionModified = false;
  return true;
}

// Built on first use, then kept until LoadDefinition clears the ready flag. Before a definition is
// loaded the list comes back empty and is not marked ready, so a later call still fills it.
const TStringList& TSpellchecker::PriorityWords() {
  if (priorityWordsReady || !DefinitionLoaded) return priorityWords;
  // Sorted once per language: every checker of it shares the list's words.
  static std::map<std::int32_t, std::unique_ptr<TStringList>> sortedPriorityWords;
  // The key is the full language but the resource goes by the primary one: 1033 and 2057 both read
  // PRIORITYWORDS_9, yet each keeps its own copy, sorted for its locale.
  auto& cached = sortedPriorityWords[Language];
  if (!cached) {
    cached = std::make_unique<TStringList>();
    LoadTxtResource(*cached, "PRIORITYWORDS_" + std::to_string(PrimaryLanguage(Language)));
    ExpandPrefixedPairs(*cached);
    cached->Lang = Language;
    sortByCollationKeys(*cached);
  }
  priorityWords.Clear();
  // Sorting is off during the copy and only the flag is set afterwards, so the order made by
  // sortByCollationKeys is taken over without another sort.
  priorityWords.SetSorted(false);
  priorityWords.Assign(*cached);
  priorityWords.Lang = Language;
  priorityWords.Sorted = true;
  priorityWordsReady = true;
  return priorityWords;
}

void TSpellchecker::SaveDefinition() {
  // A shipped definition is kept as the user's copy from now on.
  const TSpellcheckFolders& f = SpellcheckFolders();
  std::string path = DefinitionPath;
  // A path that begins with the shipped folder is redirected to the user's folder under the same
  // file name, so the shipped file is not written.
  if (!f.Shipped.empty() && path.compare(0, f.Shipped.size(), f.Shipped) == 0) {
    ForceFolders(f.User);
    path = f.User + ExtractFileName(DefinitionPath);
  }
  TIniFile ini(path, 1);
  ini.OpenSection("General");
  ini.WriteInteger("Language", Language);
  // This key and the two below are written only when they differ from what LoadDefinition assumes
  // for a missing key.
  if (UsesEngine) ini.WriteString("Engine", "hunspell");
  if (!UTF) ini.WriteInteger("UTF", 0);
  if (!PowerTypeCollectsWords) ini.WriteInteger("PowerTypeCollectsWords", 0);
  // Only the file names are stored; ResolveLexiconPath finds the folder again on loading. The
  // numbering starts at 1, as LoadDefinition expects.
  auto writeList = [&](const char* Section, const TStringList& List) {
    ini.OpenSection(Section);
    ini.WriteInteger("Count", List.Count);
    for (std::int32_t i = 0; i < List.Count; ++i)
      ini.WriteString("Lexicon" + std::to_string(i + 1), ExtractFileName(List.Ref(i)));
  };
  writeList("Fixed Lexicons", FixedLexicons);
  writeList("Editable Lexicons", EditableLexicons);
  ini.Flush();
  // Changed only after the file has been written: if writing throws, the old path stays and
  // DefinitionModified remains set.
  DefinitionPath = path;
  // The cache lies next to the definition, also when that moved into the user's folder.
  WaitForPowerTypeCache();
  // Comes after the wait, so the path does not change under a loader that is still reading.
  CachePath = RemoveFileExt(DefinitionPath) + ".cache";
  // The cache is written only when both lists have entries; with words but no phrases yet, an
  // existing cache file is left alone.
  if (CompletionWords.Count > 0 && CompletionPhrases.Count > 0 && SpellcheckHooks().SaveCompletionCache)
    SpellcheckHooks().SaveCompletionCache(*this);
  DefinitionModified = false;
}

void TSpellchecker::WaitForPowerTypeCache() {
  if (SpellcheckHooks().WaitForCompletionCache) SpellcheckHooks().WaitForCompletionCache(*this);
}

// These hold results worked out from the lexicons, so UnloadLexicons drops them; kept on, they
// would accept words from a lexicon no longer in use.
void TSpellchecker::ClearWordCaches() {
  KnownWords.Clear();
  WholeCompoundWords.Clear();
  SplitCompoundWords.Clear();
}

// ---- lexicons ------------------------------------------------------------------------------

bool TSpellchecker::LoadLexicons() {
  // Unloading first makes a second call a full reload. If a check below then returns false, the
  // checker is left with nothing loaded.
  UnloadLexicons();
  if (!DefinitionLoaded) LoadDefinition();
  if (!DefinitionLoaded) return false;
  if (UsesEngine) {
    // The engine works with exactly one word list and an affix file of the same name beside it:
    // words.dic needs words.aff. Without both the load fails before the engine is created.
    if (FixedLexicons.Count != 1) return false;
    const std::string dic = FixedLexicons.Ref(0);
    const std::string aff = RemoveFileExt(dic) + ".aff";
    if (!IsExistingFile(dic) || !IsExistingFile(aff)) return false;
    EngineHandle = Hunspell_create(aff.c_str(), dic.c_str());
    if (!EngineHandle) return false;
  }
  // A single lexicon that fails to load does not clear this; the checker then works with the
  // others.
  LexiconsLoaded = true;
  if (PrimaryLanguage(Language) == 9) fillSorted(NonSecondWords, EnglishNonSecondWords, Language);
  // Backwards, because LoadLexicon may delete the entry at the index it is given; the entries
  // still to come have lower indexes and do not move.
  for (std::int32_t i = FixedLexicons.Count - 1; i >= 0; --i) LoadLexicon(FixedLexicons, i, false);
  for (std::int32_t i = EditableLexicons.Count - 1; i >= 0; --i) LoadLexicon(EditableLexicons, i, true);
  IgnoredWords.reset(newPrivateLexicon(false));
  // LexiconsInUse holds a plain pointer here; the unique_ptr member stays the owner.
  LexiconsInUse.push_back(IgnoredWords.get());
  // Whatever was read ahead and not taken by LoadLexicon is freed here.
  readAhead.reset();
  AutocorrectExceptions.reset(newPrivateLexicon(false));
  LexiconsInUse.push_back(AutocorrectExceptions.get());
  if (SpellcheckHooks().AutocorrectExceptions) {
    TStringList capSent, other;
    SpellcheckHooks().AutocorrectExceptions(Language, capSent, other);
    // A phrase or an item with another separator than the period is no word;
    // the hyphen joins words here.
    for (const TStringList* list : {&capSent, &other})
      for (std::int32_t i = 0; i < list->Count; ++i) {
        const std::string& item = list->Ref(i);
        const bool word = !item.empty() && std::none_of(item.begin(), item.end(), [](char ch) {
          // Plain char may be signed, and a byte above 127 would then reach the class lookup as a
          // negative number.
          const auto c = static_cast<std::uint8_t>(ch);
          return c != '.' && c != '-' && InClass(WordSeparators, c);
        });
        if (word) AutocorrectExceptions->Words.Add(item);
      }
  }
  return true;
}

// Reads the fixed lexicons in portions, so that LoadLexicons later finds them ready. True means
// something was read in this step and another call may be worthwhile; false means nothing was left
// to do. The results stay in readAhead and are not shared with other checkers until LoadLexicon
// takes them. The engine reads its own files, so it is excluded.
bool TSpellchecker::ReadLexiconsAhead(TSpellStepBudget& Step) {
  if (LexiconsLoaded || !DefinitionLoaded || UsesEngine) return false;
  if (!readAhead) readAhead = std::make_unique<TReadAhead>();
  TReadAhead& r = *readAhead;
  const TStringList& shared = GetSpellcheckManager().SharedLexicons;
  // A path needs no reading if another checker already shares it, if it was given up, or if it is
  // finished.
  auto done = [&](const std::string& Path) {
    std::int32_t at = 0;
    return shared.Find(Path, at) || std::find(r.Left.begin(), r.Left.end(), Path) != r.Left.end() ||
           std::any_of(r.Finished.begin(), r.Finished.end(), [&](const auto& F) { return F.first == Path; });
  };
  Step.PiecesBegin();
  bool read = false;
  // In LoadLexicons' order.
  for (std::int32_t i = FixedLexicons.Count - 1; i >= 0; --i) {
    const std::string path = FixedLexicons.Get(i);
    if (done(path)) continue;
    // A reader for the same path goes on where the last step stopped; otherwise a new file is
    // begun.
    if (!r.Reader || r.Path != path) {
      // The reader goes first, as it refers to both the lexicon and the bytes.
      r.Reader.reset();
      r.Lexicon.reset();
      r.Path = path;
      const std::int64_t size = GetFileSizeByName(path);
      // A negative size means the file could not be found or measured; a file of exactly
      // MaxLexiconBytes is still accepted.
      bool ok = size >= 0 && size <= static_cast<std::int64_t>(MaxLexiconBytes);
      if (ok) {
        try {
          r.Bytes = std::make_unique<TMemory>();
          r.Bytes->LoadFromFile(path);
        } catch (const std::exception&) {
          ok = false;
        }
      }
      if (!ok) {
        // No question is put to the user during background work; LoadLexicon does that when the
        // lexicon is really needed.
        r.Left.push_back(path);
        continue;
      }
      r.Lexicon = std::make_unique<TSpellcheckLexicon>();
      r.Lexicon->FileName = path;
      r.Reader = std::make_unique<TCompressedLexiconReader>(*r.Lexicon, r.Bytes->View());
    }
    read = true;
    for (;;) {
      constexpr std::uint32_t portionEntries = 4096;
      // An empty result means there is more to read; a value means the reader has ended, well or
      // badly.
      if (const auto result = r.Reader->Read(portionEntries)) {
        r.Reader.reset();
        if (*result == TSpellcheckLexicon::TLoad::Loaded)
          r.Finished.emplace_back(path, std::move(r.Lexicon));
        else
          r.Left.push_back(path);
        r.Lexicon.reset();
        r.Bytes.reset();
        break;
      }
      // The budget is checked after a portion, not before, so each step that finds work makes some
      // progress even when time is short.
      if (!Step.RoomForAnother()) return true;
    }
    if (!Step.RoomForAnother()) return true;
  }
  return read;
}

// Hands over ownership. The entry stays behind with a null pointer, so a second request for the
// same path returns null and the caller reads the file itself.
std::unique_ptr<TSpellcheckLexicon> TSpellchecker::takeReadAhead(const std::string& Path) {
  if (!readAhead) return nullptr;
  for (auto& [path, lexicon] : readAhead->Finished)
    if (path == Path && lexicon) return std::move(lexicon);
  return nullptr;
}

// Does nothing unless the lexicons are loaded. Each release takes its lexicon off LexiconsInUse,
// which is what ends the loop below.
void TSpellchecker::UnloadLexicons() {
  if (!LexiconsLoaded) return;
  WaitForPowerTypeCache();
  while (!LexiconsInUse.empty()) ReleaseLexicon(LexiconsInUse.back());
  // The loop only took the private lists off LexiconsInUse; they are freed here, once no pointer
  // to them is left there.
  IgnoredWords.reset();
  AutocorrectExceptions.reset();
  // The slots still hold pointers to lexicons that may have been deleted by the release, so they
  // are emptied while the paths stay for the next load.
  for (TStringList* list : {&FixedLexicons, &EditableLexicons})
    for (std::int32_t i = 0; i < list->Count; ++i) list->PutObject(i, nullptr);
  ClearWordCaches();
  if (EngineHandle) {
    Hunspell_destroy(EngineHandle);
    EngineHandle = nullptr;
  }
  LexiconsLoaded = false;
}

void TSpellchecker::ReloadLexicons() {
  if (!LexiconsLoaded) return;
  // The ignored words survive: taken out before the release, put back after.
  auto kept = std::move(IgnoredWords);
  LexiconsInUse.erase(std::remove(LexiconsInUse.begin(), LexiconsInUse.end(), kept.get()), LexiconsInUse.end());
  LoadLexicons();
  if (!LexiconsLoaded) return;
  // LoadLexicons made a new, empty ignored list. Its pointer has to leave LexiconsInUse before the
  // assignment below destroys it, or a dangling pointer would stay behind.
  LexiconsInUse.erase(std::remove(LexiconsInUse.begin(), LexiconsInUse.end(), IgnoredWords.get()), LexiconsInUse.end());
  IgnoredWords = std::move(kept);
  LexiconsInUse.push_back(IgnoredWords.get());
}

// Tries the sources in turn: a lexicon another checker has loaded, one read ahead, then the file
// as compressed or as text. A missing editable file is created empty, and if all this fails the
// user is asked. The entry at Index may be gone on return, so callers must not rely on it.
void TSpellchecker::LoadLexicon(TStringList& List, std::int32_t Index, bool Editable) {
  const std::string path = List.Get(Index);
  TSpellcheckManager& manager = GetSpellcheckManager();
  TSpellcheckLexicon* lexicon = nullptr;
  std::int32_t at = 0;
  // One lexicon per path serves all checkers; RefCount below tells how many uses there are.
  if (manager.SharedLexicons.Find(path, at)) {
    lexicon = static_cast<TSpellcheckLexicon*>(manager.SharedLexicons.GetObject(at));
  } else {
    std::unique_ptr<TSpellcheckLexicon> made = takeReadAhead(path);
    bool ok = made != nullptr;
    if (!ok) {
      made = std::make_unique<TSpellcheckLexicon>();
      made->FileName = path;
    }
    // A lexicon read ahead sets the size to -1, which skips the whole reading block.
    const std::int64_t size = ok ? -1 : GetFileSizeByName(path);
    if (size >= 0 && size <= static_cast<std::int64_t>(MaxLexiconBytes)) {
      try {
        TMemory data;
        data.LoadFromFile(path);
        switch (made->LoadCompressed(data.View())) {
          case TSpellcheckLexicon::TLoad::Loaded: ok = true; break;
          case TSpellcheckLexicon::TLoad::Damaged: break;
          case TSpellcheckLexicon::TLoad::NotCompressed:
            if (UsesEngine && !Editable) {
              // With IsText 0 it is neither saved by ReleaseLexicon nor opened by EditUserLexicon.
              made->IsText = 0;  // the engine's dictionary: a placeholder
              ok = true;
            } else if (made->LoadText(path, Language)) {
              for (std::int32_t i = 0; i < made->Words.Count; ++i) UpdateContextWords(made->Words.Ref(i));
              ok = true;
            }
            break;
        }
      } catch (const std::exception&) {
        ok = false;
      }
    }
    // Only a file that does not exist is created; one that exists but cannot be read is left as it
    // is and leads to the question.
    if (!ok && Editable && !IsExistingFile(path)) {
      try {
        SaveTextToFile(path, "");
        made = std::make_unique<TSpellcheckLexicon>();
        made->FileName = path;
        made->Words.Lang = Language;
        made->Words.SetSorted(true);
        ok = true;
      } catch (const std::exception&) {
        ok = false;
      }
    }
    if (!ok) {
      const std::string question = FormatMessage(
          "Error loading spellcheck dictionary \"%s\".\r\rDo you wish to retain this dictionary and make another "
          "attempt later?",
          path);
      // Any answer but Yes removes the entry and marks the definition as changed, so the lexicon
      // is not asked about again after the definition is saved.
      if (ShowMessageBox(question, mkWarning, mbYesNo) != mrYes) {
        List.Delete(Index);
        DefinitionModified = true;
        return;
      }
      // A fixed lexicon that is retained stays in the list without an object, so the next
      // LoadLexicons tries it again. An editable one goes on with an empty word list.
      if (!Editable) return;
      made = std::make_unique<TSpellcheckLexicon>();
      made->FileName = path;
      made->Words.Lang = Language;
      made->Words.SetSorted(true);
    }
    // Ownership passes to the shared list here; ReleaseLexicon deletes the lexicon when its last
    // use ends.
    lexicon = made.release();
    manager.SharedLexicons.AddObject(path, lexicon);
  }
  ++lexicon->RefCount;
  LexiconsInUse.push_back(lexicon);
  List.PutObject(Index, lexicon);
}

void TSpellchecker::ReleaseLexicon(TSpellcheckLexicon* Lexicon) {
  if (!Lexicon) return;
  // Searched from the back, because UnloadLexicons releases the last one first.
  const auto it = std::find(LexiconsInUse.rbegin(), LexiconsInUse.rend(), Lexicon);
  // A reverse iterator's base lies one past its element. In A, B, C with B found, it.base() is at
  // C and std::next(it).base() at B, the one to erase.
  if (it != LexiconsInUse.rend()) LexiconsInUse.erase(std::next(it).base());
  // The private lists belong to the checker.
  if (Lexicon->FileName.empty()) return;
  // Saving and deleting wait for the last user; until then other checkers still work with this
  // lexicon.
  if (--Lexicon->RefCount > 0) return;
  if (Lexicon->IsText && Lexicon->Modified && !driveRemoved()) {
    // Written through a temporary file: a failure leaves the old file whole,
    // and the user may try again rather than lose the added words.
    for (;;) {
      try {
        Lexicon->SaveText();
        break;
      } catch (const std::exception&) {
        // Only Retry goes round again. Any other answer ends the loop, and the unsaved words go
        // with the lexicon below.
        if (ShowMessageBox(FormatMessage("Error writing file \"%s\".", Lexicon->FileName), mkError,
                           MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
          break;
      }
    }
  }
  TStringList& shared = GetSpellcheckManager().SharedLexicons;
  std::int32_t at = 0;
  // The entry is removed only if it holds this very object, and before the delete, so no other
  // checker can find a freed lexicon by its path.
  if (shared.Find(Lexicon->FileName, at) && shared.GetObject(at) == Lexicon) shared.Delete(at);
  delete Lexicon;
}

// Kind 0 adds a fixed lexicon, 1 and 2 an editable one; 2 also creates a missing file at once. A
// path already in either list is ignored. Without loaded lexicons only the entry is made, and
// LoadLexicons reads it later.
void TSpellchecker::AddLexicon(const std::string& FileName, int Kind) {
  if (FixedLexicons.IndexOf(FileName) >= 0 || EditableLexicons.IndexOf(FileName) >= 0) return;
  TStringList& list = Kind == 0 ? FixedLexicons : EditableLexicons;
  if (Kind == 2 && !IsExistingFile(FileName)) {
    try {
      SaveTextToFile(FileName, "");
    } catch (const std::exception&) {
      // The load below asks what to do.
    }
  }
  const std::int32_t index = list.Add(FileName);
  if (LexiconsLoaded) LoadLexicon(list, index, Kind != 0);
  DefinitionModified = true;
}

void TSpellchecker::RemoveLexicon(std::int32_t Index, bool Editable) {
  TStringList& list = Editable ? EditableLexicons : FixedLexicons;
  if (Index < 0 || Index >= list.Count) return;
  // The object is null while the lexicons are not loaded, which ReleaseLexicon accepts. It has to
  // be read before the entry that holds it is deleted.
  ReleaseLexicon(static_cast<TSpellcheckLexicon*>(list.GetObject(Index)));
  list.Delete(Index);
  DefinitionModified = true;
}

// ---- user dictionaries ---------------------------------------------------------------------

void TSpellchecker::IgnoreAll(const std::string& Word) {
  std::string w = Word;
  // The word is normalised with the same arguments as in AddWord, so both kinds of list hold words
  // in one form. The ignored list has no file name and is therefore not written to disk.
  NormalizeSpellWord(w, Language, true);
  if (!IgnoredWords) IgnoredWords.reset(newPrivateLexicon(false));
  IgnoredWords->AddWord(w);
  afterUserChange();
}

// A negative Index makes a new user dictionary, selects it and adds the word there. The result is
// false when the index is out of range, the case hook refuses, or the dictionary is not loaded.
bool TSpellchecker::AddWord(const std::string& Word, std::int32_t Index) {
  if (Index < 0) {
    AddLexicon(MakeUserLexiconName(), 1);
    SelectedUserLexicon = EditableLexicons.Count - 1;
    Index = EditableLexicons.Count - 1;
  }
  if (Index < 0 || Index >= EditableLexicons.Count) return false;
  std::string w = Word;
  NormalizeSpellWord(w, Language, true);
  // The hook may change the capitalisation of w as well as refuse. After a refusal the word is not
  // added, but a dictionary created above remains.
  if (SpellcheckHooks().AdjustWordCase && !SpellcheckHooks().AdjustWordCase(w, Language)) return false;
  auto* lexicon = static_cast<TSpellcheckLexicon*>(EditableLexicons.GetObject(Index));
  if (!lexicon) return false;
  lexicon->AddWord(w);
  UpdateContextWords(w);
  afterUserChange();
  return true;
}

bool TSpellchecker::EditUserLexicon(std::int32_t Index) {
  if (!SpellcheckHooks().EditWordList) return false;
  if (Index < 0) {
    AddLexicon(MakeUserLexiconName(), 1);
    SelectedUserLexicon = EditableLexicons.Count - 1;
    Index = EditableLexicons.Count - 1;
  }
  if (Index < 0 || Index >= EditableLexicons.Count) return false;
  auto* lexicon = static_cast<TSpellcheckLexicon*>(EditableLexicons.GetObject(Index));
  if (!lexicon || !lexicon->IsText) return false;
  TStringList words;
  // The user edits a copy, so cancelling leaves the dictionary and its Modified flag as they were.
  words.Assign(lexicon->Words);
  const std::string caption = FormatMessage("Dictionary \"%s\"", ExtractFileName(lexicon->FileName));
  if (!SpellcheckHooks().EditWordList(words, caption, "&Words:", Language)) return false;
  TStringList& kept = lexicon->Words;
  kept.Clear();
  // The words are added unsorted and sorted once at the end; empty lines are dropped on the way.
  kept.SetSorted(false);
  for (std::int32_t i = 0; i < words.Count; ++i)
    if (!words.Ref(i).empty()) kept.Add(words.Ref(i));
  kept.SetSorted(true);
  for (std::int32_t i = 0; i < kept.Count; ++i) UpdateContextWords(kept.Ref(i));
  // Without this flag ReleaseLexicon would not write the edited words to the file.
  lexicon->Modified = true;
  afterUserChange();
  return true;
}

// The blanks of an entry tell how many words follow its first: "there is" gives 1. The largest
// count seen is kept, at most 11, so an entry with 14 blanks counts as 11. It does not go down
// when an entry is removed.
void TSpellchecker::UpdateContextWords(const std::string& Line) {
  const auto blanks = static_cast<std::int32_t>(std::count(Line.begin(), Line.end(), ' '));
  if (blanks > ContextWords) ContextWords = std::min(blanks, 11);
}

void TSpellchecker::CollectCompletionWord(const std::string& Word) {
  // Measured in bytes of the code page; one or two bytes are not worth completing.
  if (Word.size() < 3) return;
  WaitForPowerTypeCache();
  countItem(CompletionWords, Word);
  // The counts are kept in the completion cache, which SaveDefinition writes; the flag makes the
  // destructor call it.
  DefinitionModified = true;
}

void TSpellchecker::ReplaceCompletionWords(const TStrings& Words) {
  WaitForPowerTypeCache();
  // Counts by the exact entry (the list's order ignores case).
  std::map<std::string, TStringObject> counts;
  for (std::int32_t i = 0; i < CompletionWords.Count; ++i)
    counts.emplace(CompletionWords.Ref(i), CompletionWords.GetObject(i));
  TStringList next;
  next.Lang = Language;
  next.SetSorted(false);
  for (std::int32_t i = 0; i < Words.GetCount(); ++i) {
    const std::string w = Words.Get(i);
    if (w.empty()) continue;
    // A word already known keeps its count, a new one starts at 1, and one that is not in Words
    // disappears. With "House" at 5, the new words "House" and "house" get 5 and 1.
    const auto known = counts.find(w);
    next.AddObject(w, known != counts.end() ? known->second : reinterpret_cast<TStringObject>(1));
  }
  next.SetSorted(true);
  CompletionWords.Clear();
  CompletionWords.SetSorted(false);
  CompletionWords.Assign(next);
  // next was already sorted for the same language, so the copy needs only the flag.
  CompletionWords.Sorted = true;
  DefinitionModified = true;
}

void TSpellchecker::CountCompletionPhrase(const std::string& Phrase) { countItem(CompletionPhrases, Phrase); }

std::u16string TSpellchecker::ToWide(std::string_view Text) const {
  std::u16string w;
  AnsiToWideCP(Text, codePageOf(Language), w);
  return w;
}

std::string TSpellchecker::FromWide(std::u16string_view Text) const {
  std::string s;
  WideToAnsiCP(Text, codePageOf(Language), s);
  return s;
}

// ---- the outside engine ----------------------------------------------------------------------

bool TSpellchecker::EngineSpell(const std::string& Word) const {
  // Without an engine each word counts as not found, so a false here does not by itself prove a
  // misspelling.
  if (!EngineHandle) return false;
  std::string text = Word;
  // Word is in the checker's code page. For a UTF-8 engine it goes through UTF-16 to UTF-8;
  // otherwise its bytes are passed on as they are.
  if (UTF) WideToUtf8(ToWide(Word), text);
  return Hunspell_spell(EngineHandle, text.c_str()) != 0;
}

std::vector<std::string> TSpellchecker::EngineSuggest(const std::string& Word) const {
  std::vector<std::string> out;
  if (!EngineHandle) return out;
  std::string text = Word;
  if (UTF) WideToUtf8(ToWide(Word), text);
  char** list = nullptr;
  const int n = Hunspell_suggest(EngineHandle, &list, text.c_str());
  for (int i = 0; i < n; ++i) {
    if (!list[i]) continue;
    if (UTF) {
      std::u16string wide;
      Utf8ToWide(list[i], wide);
      // Suggestions come back in the checker's code page, like the word that was passed in.
      out.push_back(FromWide(wide));
    } else {
      out.emplace_back(list[i]);
    }
  }
  // The array and its strings were allocated by Hunspell and must be freed by it; by now each
  // suggestion has been copied into out.
  if (list) Hunspell_free_list(EngineHandle, &list, n);
  return out;
}
