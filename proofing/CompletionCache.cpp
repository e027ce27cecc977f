// The word-completion cache: its reader (on a low-priority thread of its
// own), its writer and the hand-over of what was read to the checker.
#include "proofing/CompletionCache.h"

#include <sched.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "codecs/inflate/Inflater.h"
#include "core/utils/Utils.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

namespace {

// Moves a checker's learned words and phrases between its two string lists and a compressed file.
// startLoader begins a read on a thread that works on its own TLoad, held per checker in loads().
// finish, reached by polling, by a wait or before a save, joins that thread, copies the result
// into the checker's lists and drops the entry. saveCache goes the other way, through
// WriteCompletionCache and a temporary file. The checker's lists are touched only outside the
// loader thread, so they need no lock.
constexpr std::size_t headerSize = 20;
// zlib inflates at most about 1032 bytes from one compressed byte.
constexpr std::uint64_t maxRatio = 1032;

// The caller makes sure four bytes exist at At. The step through uint8_t keeps a byte such as 0xBF
// from being sign-extended where char is signed.
std::uint32_t le32(const std::string& B, std::size_t At) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(B[At + 3])) << 24;
}

void put32(std::string& B, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// Splits a text part (its last byte the zero) into lines and pairs them
// with the counts; false when the numbers disagree.
bool pairUp(const char* Text, std::size_t TextSize, const char* Counts, std::size_t CountsSize,
            TCompletionEntries& Out) {
  Out.clear();
  // The closing zero is checked first because strlen below relies on it to stay inside the part.
  if (TextSize == 0 || Text[TextSize - 1] != 0 || CountsSize % 4 != 0) return false;
  const std::size_t n = CountsSize / 4;
  const std::size_t length = std::strlen(Text);  // up to the first zero byte
  if (length == 0 || n == 0) return length == 0 && n == 0;
  Out.reserve(n);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Start equal to length is still a line: a text ending in CR LF has an empty last entry.
    if (start > length) return false;  // fewer lines than counts
    const char* found = start < length ? static_cast<const char*>(std::memchr(Text + start, '\r', length - start)) : nullptr;
    // A CR without LF after it belongs to the entry, so the search goes on behind it.
    while (found && !(found + 1 < Text + length && found[1] == '\n'))
      found = static_cast<const char*>(std::memchr(found + 1, '\r', static_cast<std::size_t>(Text + length - found - 1)));
    const std::size_t end = found ? static_cast<std::size_t>(found - Text) : length;
    std::uint32_t c = 0;
    // Copied bytewise, since the counts follow a text of any length and may be unaligned.
    std::memcpy(&c, Counts + 4 * i, 4);
    Out.emplace_back(std::string(Text + start, end - start), static_cast<std::int32_t>(c));
    // Skips the CR LF. With "a\r\nb" (length 4) start goes 0, 3, 6: two counts fit, a third finds
    // 6 > 4 and fails, and a single one stops at 3 with "b" left over.
    start = end + 2;
  }
  // No line is left over.
  return start >= length;
}

// The thread writes Words and Phrases, which are read only after the join. Thread must be joined
// before a TLoad is destroyed, or the program terminates.
struct TLoad {
  std::thread Thread;
  std::atomic<bool> Done{false};
  std::string Path;
  TCompletionEntries Words, Phrases;
};

// Held by unique_ptr so that a TLoad keeps its address, which the running thread uses, while the
// map changes.
std::map<TSpellchecker*, std::unique_ptr<TLoad>>& loads() {
  static std::map<TSpellchecker*, std::unique_ptr<TLoad>> all;
  return all;
}

// The count travels in the object slot as a plain integer, not a pointer to anything; saveCache
// casts it back.
void fill(TStringList& List, const TCompletionEntries& Entries) {
  List.Clear();
  List.Sorted = false;
  for (const auto& [text, count] : Entries)
    List.AddObject(text, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(count)));
  // Written sorted by the list's own order.
  List.Sorted = true;
}

// Joins a finished (or, with Wait, any) loader and hands its lists over.
void finish(TSpellchecker& Checker, bool Wait) {
  auto& all = loads();
  const auto it = all.find(&Checker);
  // No entry means nothing was started or it was already handed over, so repeated calls do no
  // harm.
  if (it == all.end()) return;
  TLoad& load = *it->second;
  if (!Wait && !load.Done.load(std::memory_order_acquire)) return;
  if (load.Thread.joinable()) {
    if (Wait) {
      // Raised from idle to the ordinary policy for the rest of its work.
      sched_param p{};
      pthread_setschedparam(load.Thread.native_handle(), SCHED_OTHER, &p);
    }
    load.Thread.join();
  }
  // Replaces what the checker's lists held; after a failed read both become empty.
  fill(Checker.CompletionWords, load.Words);
  fill(Checker.CompletionPhrases, load.Phrases);
  all.erase(it);
}

void startLoader(TSpellchecker& Checker) {
  // An earlier load must be gone first: replacing its map entry below would destroy a thread not
  // yet joined.
  finish(Checker, true);
  std::ifstream in(Checker.CachePath, std::ios::binary | std::ios::ate);
  if (!in) return;
  const std::streamoff size = in.tellg();
  if (size <= static_cast<std::streamoff>(headerSize)) return;
  char sig[4];
  in.seekg(0);
  // A file with another signature is turned away here, without the cost of a thread.
  if (!in.read(sig, 4) || le32(std::string(sig, 4), 0) != CompletionCacheSignature) return;
  in.close();
  auto load = std::make_unique<TLoad>();
  load->Path = Checker.CachePath;
  TLoad* l = load.get();
  // The thread gets only the TLoad, with its own copy of the path, and never touches the checker
  // or the map.
  l->Thread = std::thread([l] {
    sched_param p{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &p);
    std::ifstream f(l->Path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ReadCompletionCache(bytes, l->Words, l->Phrases);
    // Stored last; the release pairs with the acquire in finish.
    l->Done.store(true, std::memory_order_release);
  });
  loads()[&Checker] = std::move(load);
}

void saveCache(TSpellchecker& Checker) {
  // Takes over a load still running, so that the lists written include what the file held.
  finish(Checker, true);
  auto entries = [](const TStringList& List) {
    TCompletionEntries out;
    for (std::int32_t i = 0; i < List.Count; ++i)
      out.emplace_back(List.Ref(i), static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(List.GetObject(i))));
    return out;
  };
  const std::string bytes = WriteCompletionCache(entries(Checker.CompletionWords), entries(Checker.CompletionPhrases));
  if (bytes.empty() || Checker.CachePath.empty()) return;
  // Written aside and renamed after the stream has closed, so a failed write leaves the previous
  // cache in place.
  const std::string temp = Checker.CachePath + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return;
  }
  std::rename(temp.c_str(), Checker.CachePath.c_str());
}

}  // namespace

bool ReadCompletionCache(const std::string& Bytes, TCompletionEntries& Words, TCompletionEntries& Phrases) {
  Words.clear();
  Phrases.clear();
  if (Bytes.size() <= headerSize || le32(Bytes, 0) != CompletionCacheSignature) return false;
  // Widened to 64 bits so that the sum of four 32-bit sizes cannot wrap round and slip under the
  // limits.
  const std::uint64_t sizes[4] = {le32(Bytes, 4), le32(Bytes, 8), le32(Bytes, 12), le32(Bytes, 16)};
  const std::uint64_t total = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  const std::uint64_t compressed = Bytes.size() - headerSize;
  // Even an empty text has its closing zero, hence no text size of 0. The ratio ties the claim to
  // the file: 100 compressed bytes may declare at most 103200.
  if (sizes[0] == 0 || sizes[2] == 0 || sizes[1] % 4 || sizes[3] % 4 || total > CompletionCacheMaxContent ||
      total > compressed * maxRatio)
    return false;
  std::string content(static_cast<std::size_t>(total), '\0');
  TInflater inflater;
  inflater.SetInput(Bytes.data() + headerSize, static_cast<std::size_t>(compressed));
  std::size_t produced = 0;
  if (inflater.Step(content.data(), content.size(), produced) != TInflateStep::Ended || produced != total) return false;
  const char* p = content.data();
  const bool ok = pairUp(p, sizes[0], p + sizes[0], sizes[1], Words) &&
                  pairUp(p + sizes[0] + sizes[1], sizes[2], p + sizes[0] + sizes[1] + sizes[2], sizes[3], Phrases);
  // pairUp may have filled a list partly before failing, and the words may be good when the
  // phrases are not.
  if (!ok) {
    Words.clear();
    Phrases.clear();
  }
  return ok;
}

// For the words "ab" and "c" the text part takes 6 bytes (2 + CR LF + 1 + zero) and the counts
// part 8.
std::string WriteCompletionCache(const TCompletionEntries& Words, const TCompletionEntries& Phrases) {
  if (Words.empty() || Phrases.empty()) return {};
  std::string parts[4];
  auto one = [](const TCompletionEntries& List, std::string& Text, std::string& Counts) {
    for (std::size_t i = 0; i < List.size(); ++i) {
      if (i) Text += "\r\n";
      Text += List[i].first;
      put32(Counts, static_cast<std::uint32_t>(List[i].second));
    }
    Text += '\0';
  };
  one(Words, parts[0], parts[1]);
  one(Phrases, parts[2], parts[3]);
  const std::string content = parts[0] + parts[1] + parts[2] + parts[3];
  uLongf length = compressBound(static_cast<uLong>(content.size()));
  std::string packed(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(content.data()),
                static_cast<uLong>(content.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return {};
  // compress2 has set length from the worst-case bound to the size really used.
  packed.resize(length);
  std::string out;
  put32(out, CompletionCacheSignature);
  for (const std::string& p : parts) put32(out, static_cast<std::uint32_t>(p.size()));
  return out + packed;
}

// Polls without blocking, and the call that finds the thread done also hands the lists over.
bool CompletionCacheLoading(TSpellchecker& Checker) {
  finish(Checker, false);
  return loads().count(&Checker) != 0;
}

void InstallCompletionCache() {
  SpellcheckHooks().StartCompletionCacheLoader = startLoader;
  SpellcheckHooks().WaitForCompletionCache = [](TSpellchecker& Checker) { finish(Checker, true); };
  SpellcheckHooks().SaveCompletionCache = saveCache;
}
