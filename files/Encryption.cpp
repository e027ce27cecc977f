// Encrypted documents: the container reader and writer on libsodium, the
// password keys, the concealment of remembered passwords, and the password
// step of the load driver.
#include "files/Encryption.h"

#include <sodium.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/containers/StringList.h"
#include "core/settings/Options.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"

namespace {

// The function-local static makes sodium_init run once, on the first call. It returns 0 on first
// success, 1 when already initialised and -1 on failure, hence the test for >= 0. A failure is
// remembered, so every later call throws too.
void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("the cryptographic library could not start");
}

// Writes into space that already exists: s must be at least at + bytes long. The lowest byte goes
// first, so 0x1234 in 2 bytes is stored as 0x34, 0x12.
void putLE(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Starts at the last byte and shifts towards the first, so the result does not depend on the
// machine's byte order: 0x34, 0x12 gives 0x12, then 0x1234. At most 8 bytes fit.
std::uint64_t getLE(const std::uint8_t* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// ---- TSecret

TSecret::TSecret(std::size_t Size) {
  // Must come before sodium_malloc, which needs an initialised library. Because each secret passes
  // here, building one is enough to start libsodium. A size of 0 allocates nothing.
  ensureSodium();
  if (Size == 0) return;
  Bytes = static_cast<std::uint8_t*>(sodium_malloc(Size));
  if (!Bytes) throw std::bad_alloc();
  Length = Size;
  // sodium_malloc fills new memory with a nonzero pattern, so the zeros have to be written
  // explicitly.
  sodium_memzero(Bytes, Size);
}

TSecret::~TSecret() {
  if (Bytes) sodium_free(Bytes);  // wipes
}

// The source is left empty, so exactly one object frees the block.
TSecret::TSecret(TSecret&& Other) noexcept : Bytes(Other.Bytes), Length(Other.Length) {
  Other.Bytes = nullptr;
  Other.Length = 0;
}

TSecret& TSecret::operator=(TSecret&& Other) noexcept {
  // Without this test a self-move would free the block and then keep a pointer to it.
  if (this != &Other) {
    if (Bytes) sodium_free(Bytes);
    Bytes = Other.Bytes;
    Length = Other.Length;
    Other.Bytes = nullptr;
    Other.Length = 0;
  }
  return *this;
}

// Clearing a string only resets its length and leaves the characters in its buffer, so they are
// overwritten first, while size() still tells how many there are.
void WipeText(std::u16string& Text) {
  if (!Text.empty()) sodium_memzero(Text.data(), Text.size() * sizeof(char16_t));
  Text.clear();
}

// ---- The header

TContainerResult ReadContainerHeader(const std::uint8_t* Data, std::size_t Size, TContainerHeader& Header) {
  using namespace container;
  // The checks go from the signature to the version mark to the full size. The order matters: a
  // short file without the version mark must be reported as the older format, not as damaged.
  if (Size < Signature.size() || std::memcmp(Data, Signature.data(), Signature.size()) != 0)
    return TContainerResult::Damaged;
  if (Size < VersionAt + VersionMark.size() ||
      std::memcmp(Data + VersionAt, VersionMark.data(), VersionMark.size()) != 0) {
    // The older scheme has no version mark; a future version keeps the first
    // two zero bytes and changes the mark.
    if (Size >= VersionAt + 2 && Data[VersionAt] == 0 && Data[VersionAt + 1] == 0) return TContainerResult::Damaged;
    // Reached when the bytes at the mark's place do not start with two zeros, or when the file
    // ends before both of them.
    return TContainerResult::OldFormat;
  }
  if (Size < HeaderSize) return TContainerResult::Damaged;
  if (Data[KdfAt] != KdfArgon2id13 || Data[CipherAt] != CipherSecretStream || Data[ReservedAt] != 0 ||
      Data[ReservedAt + 1] != 0)
    return TContainerResult::Damaged;
  // Nothing has authenticated these numbers yet; that happens only when the data key is unwrapped,
  // and this needs a derivation that already uses them. The range checks below therefore bound the
  // buffer, time and memory a file can demand before its password is tested.
  Header.ChunkSize = static_cast<std::uint32_t>(getLE(Data + ChunkSizeAt, 4));
  Header.OpsLimit = getLE(Data + OpsAt, 8);
  Header.MemLimit = getLE(Data + MemAt, 8);
  if (Header.ChunkSize < MinChunkSize || Header.ChunkSize > MaxChunkSize) return TContainerResult::Damaged;
  if (Header.OpsLimit < crypto_pwhash_argon2id_OPSLIMIT_MIN || Header.OpsLimit > MaxOpsLimit)
    return TContainerResult::Damaged;
  if (Header.MemLimit < crypto_pwhash_argon2id_MEMLIMIT_MIN || Header.MemLimit > MaxMemLimit)
    return TContainerResult::Damaged;
  // The header borrows the caller's buffer: Data must outlive Header and everything that reads
  // salt, nonce, wrapped key or stream header through it.
  Header.Bytes = Data;
  return TContainerResult::Ok;
}

// Decrypting the wrapped data key doubles as the password test, since the authentication tag
// matches only for the right key. The header bytes before the nonce are the additional data, so a
// change in them fails in the same way as a wrong password. DataKey is replaced only on success.
bool UnwrapDataKey(const TContainerHeader& Header, const std::uint8_t* PasswordKey, TSecret& DataKey) {
  using namespace container;
  ensureSodium();
  TSecret key(KeySize);
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(key.Data(), &length, nullptr, Header.Bytes + WrappedAt,
                                                 WrappedKeySize, Header.Bytes, NonceAt, Header.Bytes + NonceAt,
                                                 PasswordKey) != 0 ||
      length != KeySize)
    return false;
  DataKey = std::move(key);
  return true;
}

// Stored is the size of a full chunk in the file: the plain chunk size from the header plus the
// per-chunk overhead. If the stream header is rejected, Broken is set and every Pull returns
// false.
TContainerReader::TContainerReader(const TContainerHeader& Header, const std::uint8_t* DataKey)
    : State(sizeof(crypto_secretstream_xchacha20poly1305_state)),
      Stored(static_cast<std::size_t>(Header.ChunkSize) + container::ChunkOverhead) {
  ensureSodium();
  auto* st = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(State.Data());
  Broken = crypto_secretstream_xchacha20poly1305_init_pull(st, Header.Bytes + container::StreamHeaderAt, DataKey) != 0;
}

// Decrypts one stored chunk and appends its text to Plain. Chunks must come in file order, because
// the stream state advances with each one and a skipped or swapped chunk fails authentication. On
// failure Plain keeps its former length.
bool TContainerReader::Pull(const std::uint8_t* Chunk, std::size_t Count, std::string& Plain) {
  // The lower bound on Count also keeps the subtraction of the overhead below from wrapping round.
  if (Broken || Final || Count < container::ChunkOverhead || Count > Stored) return false;
  auto* st = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(State.Data());
  const std::size_t old = Plain.size();
  Plain.resize(old + Count - container::ChunkOverhead);
  unsigned long long got = 0;
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(st, reinterpret_cast<unsigned char*>(Plain.data()) + old, &got, &tag,
                                                 Chunk, Count, nullptr, 0) != 0) {
    Plain.resize(old);
    Broken = true;
    return false;
  }
  Plain.resize(old + got);
  Final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  // Only the final chunk may be short.
  if (!Final && Count < Stored) {
    // Shrinking the string would leave the decrypted bytes in its buffer, so they are wiped first.
    sodium_memzero(Plain.data() + old, got);
    Plain.resize(old);
    Broken = true;
    return false;
  }
  return true;
}

TContainerResult DecryptContainerBody(const TContainerHeader& Header, const std::uint8_t* Data, std::size_t Size,
                                      const std::uint8_t* DataKey, std::string& Plain) {
  using namespace container;
  // Plain may already hold text. Everything from start on belongs to this call and is wiped and
  // cut off again on failure.
  const std::size_t start = Plain.size();
  if (Size < HeaderSize) return TContainerResult::Damaged;
  TContainerReader reader(Header, DataKey);
  std::size_t at = HeaderSize;
  bool ok = true;
  try {
    // The plain text is never longer than the body: the memory is bounded by the file.
    Plain.reserve(start + Size - HeaderSize);
    while (ok && !reader.Finished() && at < Size) {
      // Only the last piece can be shorter. With stored chunks of 1000 bytes, a body of 2500 is
      // pulled as 1000, 1000 and 500.
      const std::size_t n = std::min(reader.StoredChunkSize(), Size - at);
      ok = reader.Pull(Data + at, n, Plain);
      at += n;
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  // All three tests are needed. A body cut exactly between two chunks passes each Pull but never
  // shows the final tag, and bytes appended after the final chunk leave at short of Size.
  if (!ok || !reader.Finished() || at != Size) {
    sodium_memzero(Plain.data() + start, Plain.size() - start);
    Plain.resize(start);
    return TContainerResult::Damaged;
  }
  return TContainerResult::Ok;
}

// ---- Keys

TSecret PasswordBytes(std::u16string_view Password) {
  UErrorCode err = U_ZERO_ERROR;
  // The same password can be typed as different code points, and the key depends on the exact
  // bytes. NFC makes them equal: U+00E9 and "e" followed by U+0301 both become the bytes C3 A9. If
  // ICU reports an error, the text is used as it stands.
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
  // This constructor aliases the caller's characters instead of copying them, so Password must
  // stay alive until the normalisation is done.
  icu::UnicodeString source(false, Password.data(), static_cast<int32_t>(Password.size()));
  icu::UnicodeString normal;
  if (U_SUCCESS(err)) nfc->normalize(source, normal, err);
  if (U_FAILURE(err)) normal = source;
  std::string utf8;
  normal.toUTF8String(utf8);
  TSecret out(utf8.size());
  if (!utf8.empty()) std::memcpy(out.Data(), utf8.data(), utf8.size());
  sodium_memzero(utf8.data(), utf8.size());
  if (normal.length() > 0) {
    // Wipe ICU's copy of the text as well.
    char16_t* buf = normal.getBuffer(normal.length());
    if (buf) sodium_memzero(buf, static_cast<std::size_t>(normal.length()) * sizeof(char16_t));
    normal.releaseBuffer(0);
  }
  return out;
}

namespace {
// Takes salt and limits from Key, so the caller must fill them in first. On failure, typically
// because the memory for Argon2id could not be had, Key.Key keeps its old value.
bool derive(std::u16string_view Password, TDerivedKey& Key) {
  TSecret bytes = PasswordBytes(Password);
  TSecret key(container::KeySize);
  static const char empty = 0;
  // An empty password has no allocated bytes, so a pointer to a static byte stands in for the null
  // pointer, with a length of 0.
  const char* p = bytes.Empty() ? &empty : reinterpret_cast<const char*>(bytes.Data());
  if (crypto_pwhash(key.Data(), key.Size(), p, bytes.Size(), Key.Salt, Key.OpsLimit, Key.MemLimit,
                    crypto_pwhash_ALG_ARGON2ID13) != 0)
    return false;
  Key.Key = std::move(key);
  return true;
}
}  // namespace

// For new containers: the random salt makes two derivations from one password give different keys.
// Salt and limits stay in Key because the writer has to store them in the header.
bool DerivePasswordKey(std::u16string_view Password, TDerivedKey& Key, std::uint64_t OpsLimit,
                       std::uint64_t MemLimit) {
  ensureSodium();
  randombytes_buf(Key.Salt, sizeof Key.Salt);
  Key.OpsLimit = OpsLimit;
  Key.MemLimit = MemLimit;
  return derive(Password, Key);
}

// For existing containers: repeats the derivation with the salt and limits the file records.
// Header must have passed ReadContainerHeader, which bounds those limits.
bool DeriveKeyForHeader(std::u16string_view Password, const TContainerHeader& Header, TDerivedKey& Key) {
  ensureSodium();
  std::memcpy(Key.Salt, Header.Bytes + container::SaltAt, container::SaltSize);
  Key.OpsLimit = Header.OpsLimit;
  Key.MemLimit = Header.MemLimit;
  return derive(Password, Key);
}

// ---- The writer

TContainerWriter::TContainerWriter(const TDerivedKey& PasswordKey)
    : State(sizeof(crypto_secretstream_xchacha20poly1305_state)), Pending(container::ChunkSize) {
  using namespace container;
  // Each writer makes its own random data key and stores it wrapped in the password key. One slow
  // password derivation can so serve many saves while no two containers share a data key.
  TSecret dataKey(KeySize);
  crypto_secretstream_xchacha20poly1305_keygen(dataKey.Data());
  Header.assign(HeaderSize, '\0');
  std::memcpy(Header.data(), Signature.data(), Signature.size());
  std::memcpy(Header.data() + VersionAt, VersionMark.data(), VersionMark.size());
  Header[KdfAt] = static_cast<char>(KdfArgon2id13);
  Header[CipherAt] = static_cast<char>(CipherSecretStream);
  putLE(Header, ChunkSizeAt, ChunkSize, 4);
  putLE(Header, OpsAt, PasswordKey.OpsLimit, 8);
  putLE(Header, MemAt, PasswordKey.MemLimit, 8);
  std::memcpy(Header.data() + SaltAt, PasswordKey.Salt, SaltSize);
  auto* h = reinterpret_cast<unsigned char*>(Header.data());
  randombytes_buf(h + NonceAt, NonceSize);
  unsigned long long wrapped = 0;
  // Everything before NonceAt is authenticated here as additional data, so those fields must have
  // their final values by now. A field changed afterwards would make UnwrapDataKey fail with the
  // right password.
  crypto_aead_xchacha20poly1305_ietf_encrypt(h + WrappedAt, &wrapped, dataKey.Data(), KeySize, h, NonceAt, nullptr,
                                             h + NonceAt, PasswordKey.Key.Data());
  auto* st = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(State.Data());
  // Also writes the stream header into Header, so the header is complete only after this call.
  crypto_secretstream_xchacha20poly1305_init_push(st, h + StreamHeaderAt, dataKey.Data());
}

TContainerWriter::~TContainerWriter() = default;

// Both Push and Finish call this, so the header comes out exactly once and before the first chunk,
// even for an empty document.
void TContainerWriter::emitHeader(std::string& Out) {
  if (HeaderOut) return;
  Out += Header;
  HeaderOut = true;
}

// Encrypts straight into the grown end of Out. Every chunk but the final one must be full, because
// the reader rejects a short one without the final tag.
void TContainerWriter::emitChunk(const std::uint8_t* Data, std::size_t Count, bool Final, std::string& Out) {
  const std::size_t at = Out.size();
  Out.resize(at + Count + container::ChunkOverhead);
  unsigned long long n = 0;
  auto* st = reinterpret_cast<crypto_secretstream_xchacha20poly1305_state*>(State.Data());
  crypto_secretstream_xchacha20poly1305_push(st, reinterpret_cast<unsigned char*>(Out.data()) + at, &n, Data, Count,
                                             nullptr, 0,
                                             Final ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
  Out.resize(at + n);
}

// Cuts input of any size into full chunks and keeps the rest in Pending. If chunks were 100 bytes,
// pushes of 30 and 250 would go: 30 wait; 70 complete and emit that chunk; 100 are emitted
// directly; 80 wait. Data is not needed after the call.
void TContainerWriter::Push(const std::uint8_t* Data, std::size_t Count, std::string& Out) {
  emitHeader(Out);
  const std::size_t chunk = container::ChunkSize;
  while (Count > 0) {
    // A full chunk straight from the caller's bytes when nothing waits.
    if (PendingCount == 0 && Count >= chunk) {
      emitChunk(Data, chunk, false, Out);
      Data += chunk;
      Count -= chunk;
      continue;
    }
    const std::size_t take = std::min(Count, chunk - PendingCount);
    std::memcpy(Pending.Data() + PendingCount, Data, take);
    PendingCount += take;
    Data += take;
    Count -= take;
    if (PendingCount == chunk) {
      emitChunk(Pending.Data(), chunk, false, Out);
      PendingCount = 0;
    }
  }
}

// Call once, after the last Push. The final chunk is written even when nothing is pending, as for
// an empty document or a length that is an exact multiple of the chunk size; without its tag the
// reader reports damage.
void TContainerWriter::Finish(std::string& Out) {
  emitHeader(Out);
  emitChunk(Pending.Data(), PendingCount, true, Out);
  sodium_memzero(Pending.Data(), Pending.Size());
  PendingCount = 0;
}

// ---- The manager

TEncryptionHooks& EncryptionHooks() {
  static TEncryptionHooks hooks;
  return hooks;
}

// The key is random and lives only in this object, so a concealed password means nothing to
// another run of the program. Constructing MemoryKey has already initialised libsodium when the
// key is generated.
TEncryptionManager::TEncryptionManager() : MemoryKey(crypto_stream_xchacha20_KEYBYTES) {
  crypto_stream_xchacha20_keygen(MemoryKey.Data());
}

TEncryptionManager::~TEncryptionManager() = default;

TEncryptionManager& GetEncryptionManager() {
  static TEncryptionManager manager;
  return manager;
}

void TEncryptionManager::AddEntropy(std::uint8_t Byte) {
  Pool[PoolIndex] ^= Byte;
  PoolIndex = static_cast<std::uint8_t>((PoolIndex + 1) % sizeof Pool);
}

// The result is the 24-byte nonce followed by the encrypted UTF-16 units: "ab" gives 24 + 4 = 28
// bytes. The nonce is new each time, so concealing one password twice gives different strings, and
// a key kept under one is not found under the other.
std::string TEncryptionManager::ConcealString(std::u16string_view Text) const {
  const std::size_t bytes = Text.size() * sizeof(char16_t);
  std::string out(crypto_stream_xchacha20_NONCEBYTES + bytes, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(o, crypto_stream_xchacha20_NONCEBYTES);
  crypto_stream_xchacha20_xor(o + crypto_stream_xchacha20_NONCEBYTES, reinterpret_cast<const unsigned char*>(Text.data()),
                              bytes, o, MemoryKey.Data());
  return out;
}

// Reverses ConcealString: 28 bytes leave 4 after the nonce, so 2 characters. Input too short for a
// nonce gives an empty text, the same as a concealed empty password; callers tell them apart by
// whether the concealed string itself is empty.
std::u16string TEncryptionManager::RevealString(std::string_view Concealed) const {
  if (Concealed.size() < crypto_stream_xchacha20_NONCEBYTES) return {};
  const std::size_t bytes = Concealed.size() - crypto_stream_xchacha20_NONCEBYTES;
  std::u16string out(bytes / sizeof(char16_t), u'\0');
  const auto* c = reinterpret_cast<const unsigned char*>(Concealed.data());
  crypto_stream_xchacha20_xor(reinterpret_cast<unsigned char*>(out.data()), c + crypto_stream_xchacha20_NONCEBYTES,
                              out.size() * sizeof(char16_t), c, MemoryKey.Data());
  return out;
}

void TEncryptionManager::store(TSecret& To, const std::string& Concealed) {
  TSecret s(Concealed.size());
  if (!Concealed.empty()) std::memcpy(s.Data(), Concealed.data(), Concealed.size());
  To = std::move(s);
}

std::string TEncryptionManager::load(const TSecret& From) {
  return From.Empty() ? std::string() : std::string(reinterpret_cast<const char*>(From.Data()), From.Size());
}

// An empty text is remembered too, as its bare nonce.
void TEncryptionManager::SetSuggestedSavingPassword(std::u16string_view Text) { store(SuggestedSaving, ConcealString(Text)); }
std::u16string TEncryptionManager::SuggestedSavingPassword() const { return RevealString(load(SuggestedSaving)); }
// Unlike the suggested saving password, an empty text here removes the remembered one.
void TEncryptionManager::SetLastOpeningPassword(std::u16string_view Text) {
  if (Text.empty()) LastOpening = TSecret();
  else store(LastOpening, ConcealString(Text));
}
std::u16string TEncryptionManager::LastOpeningPassword() const { return RevealString(load(LastOpening)); }

// Derives at most once per concealed password and keeps the result in Keys. Null means either no
// password or a failed derivation; a failure is not kept, so the next call tries again. The
// manager owns the returned key.
const TDerivedKey* TEncryptionManager::KeyForSaving(const std::string& ConcealedPassword) {
  if (ConcealedPassword.empty()) return nullptr;
  const auto found = Keys.find(ConcealedPassword);
  if (found != Keys.end()) return found->second.get();
  std::u16string password = RevealString(ConcealedPassword);
  auto key = std::make_unique<TDerivedKey>();
  const TFileServices& fs = FileServices();
  // Progress is shown because the derivation is slow by design; the window must be closed on
  // failure as well, which is why EndProgress comes before the test of ok.
  const bool progress = !fs.Quiet && fs.BeginProgress;
  if (progress) fs.BeginProgress(1, "Initializing encryption ...");
  const bool ok = DerivePasswordKey(password, *key);
  if (progress && fs.EndProgress) fs.EndProgress(ok);
  WipeText(password);
  if (!ok) return nullptr;
  return Keys.emplace(ConcealedPassword, std::move(key)).first->second.get();
}

// Takes the key bytes out of Key. An existing entry for the same concealed password is destroyed,
// and pointers handed out for it by KeyForSaving or KeptKey end with it.
void TEncryptionManager::KeepKey(const std::string& ConcealedPassword, TDerivedKey&& Key) {
  auto kept = std::make_unique<TDerivedKey>();
  std::memcpy(kept->Salt, Key.Salt, sizeof Key.Salt);
  kept->OpsLimit = Key.OpsLimit;
  kept->MemLimit = Key.MemLimit;
  kept->Key = std::move(Key.Key);
  Keys[ConcealedPassword] = std::move(kept);
}

const TDerivedKey* TEncryptionManager::KeptKey(const std::string& ConcealedPassword) const {
  const auto found = Keys.find(ConcealedPassword);
  return found == Keys.end() ? nullptr : found->second.get();
}

// ---- The password step of the load driver

namespace {

// Name and concealed password of the document in an open Save As dialog, set by
// SetSaveDialogDocument. An empty password means there is none to offer.
std::string saveDialogName;
std::string saveDialogPassword;

// The whole file the load holds open, bounded by its size.
// Reads Count bytes at Offset of the file the load holds open; false on an
// error or an early end.
bool readAt(TLoadContext& c, std::uint8_t* Data, std::size_t Count, std::int64_t Offset) {
  // pread may deliver less than asked, so the loop goes on until Count bytes are there. A call
  // interrupted by a signal is repeated; a return of 0 is the end of the file and counts as
  // failure.
  std::size_t at = 0;
  while (at < Count) {
    const ssize_t n = ::pread(c.FileHandle, Data + at, Count - at, static_cast<off_t>(Offset + at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// The body, read and authenticated chunk by chunk after the header and
// appended to Plain: Ok, or Damaged (Plain as it was; ReadFailed tells a
// file that could not be read, or memory that could not be had, from damage).
TContainerResult readBody(TLoadContext& c, const TContainerHeader& Header, const std::uint8_t* DataKey,
                          std::string& Plain, bool& ReadFailed) {
  ReadFailed = false;
  const std::size_t start = Plain.size();
  // Holds at least HeaderSize, since the header was accepted before this is called, so the
  // subtraction in the reserve below cannot wrap.
  const auto size = static_cast<std::size_t>(c.FileSize);
  TContainerReader reader(Header, DataKey);
  std::vector<std::uint8_t> chunk(reader.StoredChunkSize());
  std::size_t at = container::HeaderSize;
  TContainerResult result = TContainerResult::Ok;
  try {
    // The plain text is never longer than the body: the memory is bounded by the file.
    Plain.reserve(start + size - container::HeaderSize);
    while (!reader.Finished() && at < size) {
      const std::size_t n = std::min(chunk.size(), size - at);
      if (!readAt(c, chunk.data(), n, static_cast<std::int64_t>(at))) {
        ReadFailed = true;
        result = TContainerResult::Damaged;
        break;
      }
      if (!reader.Pull(chunk.data(), n, Plain)) {
        result = TContainerResult::Damaged;
        break;
      }
      at += n;
    }
  } catch (const std::bad_alloc&) {
    ReadFailed = true;
    result = TContainerResult::Damaged;
  }
  // The loop can also end without an error when the file stops between two chunks or has bytes
  // after the final one; both count as damage.
  if (result == TContainerResult::Ok && (!reader.Finished() || at != size)) result = TContainerResult::Damaged;
  if (result != TContainerResult::Ok) {
    sodium_memzero(Plain.data() + start, Plain.size() - start);
    Plain.resize(start);
  }
  return result;
}

// Tries a password: Ok with the data key, WrongPassword, or OutOfMemory.
TContainerResult tryPassword(const TContainerHeader& Header, std::u16string_view Password, TSecret& DataKey,
                             TDerivedKey& Key) {
  // False from the derivation says nothing about the password, so it is reported separately and
  // the user is not told that a password was wrong.
  if (!DeriveKeyForHeader(Password, Header, Key)) return TContainerResult::OutOfMemory;
  return UnwrapDataKey(Header, Key.Key.Data(), DataKey) ? TContainerResult::Ok : TContainerResult::WrongPassword;
}

}  // namespace

// Checks the header, finds a password that unwraps the data key, then decrypts the body into
// Plain. True leaves the working password concealed in the document, where later saves find it.
// Each failure shows a message, except when the user gives up or no password prompt is installed.
bool UnlockEncryptedDocument(TLoadContext& Context, std::string& Plain) {
  TDoc& doc = *Context.Doc;
  const std::string name = Context.Options ? Context.Options->FileName : doc.FileName;
  if (Context.FileHandle < 0 || Context.FileSize <= 0 || Context.FileSize > static_cast<std::int64_t>(INT32_MAX)) {
    ShowMessageBox(FormatMessage("Error reading file \"%s\".", name), mkError, mbOKOnly);
    return false;
  }
  std::uint8_t headerBytes[container::HeaderSize];
  // A file smaller than the header is read as far as it goes, so that ReadContainerHeader can
  // still tell the older format from damage.
  const std::size_t headerRead =
      std::min(container::HeaderSize, static_cast<std::size_t>(Context.FileSize));
  if (!readAt(Context, headerBytes, headerRead, 0)) {
    ShowMessageBox(FormatMessage("Error reading file \"%s\".", name), mkError, mbOKOnly);
    return false;
  }
  // Points into headerBytes once read, so that array has to live until the body is decrypted.
  TContainerHeader header;
  const TContainerResult read = ReadContainerHeader(headerBytes, headerRead, header);
  if (read == TContainerResult::OldFormat) {
    ShowMessageBox(OldFormatMessage, mkError, mbOKOnly);
    return false;
  }
  if (read != TContainerResult::Ok) {
    // Values we never write: refused before any key is derived.
    ShowMessageBox(FormatMessage(DamagedMessage, name), mkError, mbOKOnly);
    return false;
  }

  TEncryptionManager& m = GetEncryptionManager();
  const TEncryptionHooks& hooks = EncryptionHooks();
  // 1. A password given without asking: the document's own, the one of the
  // document an open Save As dialog saves, or the last opening password.
  bool automatic = false;
  if (doc.ConcealedPassword.empty()) {
    // The concealed string is copied unchanged, so a key kept under it can still be found below.
    // The last opening password is concealed anew instead and therefore gets a fresh derivation.
    if (!saveDialogPassword.empty() && LocaleCompareText(saveDialogName, name) == 0) {
      doc.ConcealedPassword = saveDialogPassword;
      automatic = true;
    } else if ((Options.LoadSave.ReuseEncPass & 1) && m.HasLastOpeningPassword()) {
      std::u16string last = m.LastOpeningPassword();
      doc.ConcealedPassword = m.ConcealString(last);
      WipeText(last);
      automatic = true;
    }
  } else {
    automatic = true;
  }

  // 2. The loop.
  TSecret dataKey;
  TDerivedKey key;
  bool usedKept = false;
  for (;;) {
    // An empty concealed password means "ask". A typed empty password is not empty once concealed,
    // as it holds the nonce, so it is tried like any other.
    if (doc.ConcealedPassword.empty()) {
      std::u16string typed;
      if (!hooks.AskOpeningPassword || !hooks.AskOpeningPassword(typed)) return false;
      doc.ConcealedPassword = m.ConcealString(typed);
      WipeText(typed);
      automatic = false;
    }
    // A file saved in this run with this password needs no new derivation.
    const TDerivedKey* kept = m.KeptKey(doc.ConcealedPassword);
    TContainerResult r = TContainerResult::WrongPassword;
    // A key depends on salt and limits as well as the password, so a kept key fits only a file
    // whose header has the same values. The unwrap comes last and decides; if any test fails, the
    // password is derived afresh.
    usedKept = kept && kept->OpsLimit == header.OpsLimit && kept->MemLimit == header.MemLimit &&
               sodium_memcmp(kept->Salt, header.Bytes + container::SaltAt, container::SaltSize) == 0 &&
               UnwrapDataKey(header, kept->Key.Data(), dataKey);
    if (usedKept) {
      r = TContainerResult::Ok;
    } else {
      std::u16string password = m.RevealString(doc.ConcealedPassword);
      r = tryPassword(header, password, dataKey, key);
      WipeText(password);
    }
    if (r == TContainerResult::Ok) break;
    if (r == TContainerResult::OutOfMemory) {
      ShowMessageBox(FormatMessage("Cannot open \"%s\": there is not enough memory to check its password.", name),
                     mkError, mbOKOnly);
      doc.ConcealedPassword.clear();
      return false;
    }
    // A wrong automatic password is dropped silently and the prompt follows, since the user has
    // typed nothing yet. Only a wrong typed password brings up the question, and Yes leads back to
    // the prompt.
    const bool wasAutomatic = automatic;
    doc.ConcealedPassword.clear();
    automatic = false;
    if (wasAutomatic) continue;
    if (ShowMessageBox(WrongPasswordQuestion, mkConfirmation, mbYesNo) != mrYes) return false;
  }

  // 3. The whole body, authenticated before any byte reaches the reader.
  bool readFailed = false;
  if (readBody(Context, header, dataKey.Data(), Plain, readFailed) != TContainerResult::Ok) {
    // The password was right, but the document was not loaded, so it must not stay attached to it.
    doc.ConcealedPassword.clear();
    ShowMessageBox(readFailed ? FormatMessage("Error reading file \"%s\".", name) : FormatMessage(DamagedMessage, name),
                   mkError, mbOKOnly);
    return false;
  }
  // The document's later saves reuse the key.
  if (!usedKept) m.KeepKey(doc.ConcealedPassword, std::move(key));
  return true;
}

// Copies name and password, so later changes to Doc are not seen. Null ends the offer by emptying
// both.
void SetSaveDialogDocument(const TDoc* Doc) {
  saveDialogName = Doc ? Doc->FileName : std::string();
  saveDialogPassword = Doc ? Doc->ConcealedPassword : std::string();
}

void InstallEncryptedDocuments() { FileServices().DecipherDocument = UnlockEncryptedDocument; }
