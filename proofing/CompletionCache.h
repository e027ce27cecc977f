#pragma once
// The word-completion cache of a checker: the learned words and phrases with
// their counts, kept next to the checker's definition (".cache") between runs.
//
// The file: a 20-byte header (signature 0xBFE54B04, then the byte sizes of
// the words text, the words' counts, the phrases text and the phrases'
// counts, little-endian) and a zlib stream of those four parts in that
// order. A text is the list's entries joined by CR LF with one closing zero
// byte, in the checker's code page; a count is an int32 per entry.
//
// The file comes from outside: the sizes are checked against each other and
// against the file, and capped, before anything is allocated; a damaged
// stream, or counts that do not match the text's lines, leave both lists
// empty. Reading runs on a thread of its own at the lowest priority the
// system grants; it fills lists of its own, which the main thread takes over
// once the thread has ended (its end is an atomic flag and a join).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TSpellchecker;

inline constexpr std::uint32_t CompletionCacheSignature = 0xBFE54B04u;
// The largest inflated content a cache may declare.
inline constexpr std::uint64_t CompletionCacheMaxContent = 256u << 20;

// One list as read from a cache: entries in file order with their counts.
using TCompletionEntries = std::vector<std::pair<std::string, std::int32_t>>;

// Reads a cache file's bytes; false (both lists empty) for anything damaged.
bool ReadCompletionCache(const std::string& Bytes, TCompletionEntries& Words, TCompletionEntries& Phrases);
// The bytes of a cache of two lists (empty when either list is empty).
std::string WriteCompletionCache(const TCompletionEntries& Words, const TCompletionEntries& Phrases);

// The checker's cache is still being read: it offers no completions.
bool CompletionCacheLoading(TSpellchecker& Checker);
// Fills the checker's hooks: the loader started when a definition is read,
// the wait for it (which hands the lists to the checker) and the writer.
void InstallCompletionCache();
