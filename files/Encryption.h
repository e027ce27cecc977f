#pragma once
// Encrypted documents: the password container (see EncryptedContainer.md),
// the keys derived from passwords, and the concealment of remembered
// passwords in memory. Everything secret lives in guarded memory (TSecret).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct TLoadContext;
class TDoc;

// Bytes in guarded memory (sodium_malloc: guard pages, locked, never swapped
// where the system allows it), wiped when dropped.
class TSecret {
 public:
  TSecret() = default;
  explicit TSecret(std::size_t Size);
  ~TSecret();
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;
  TSecret(TSecret&& Other) noexcept;
  TSecret& operator=(TSecret&& Other) noexcept;
  std::uint8_t* Data() { return Bytes; }
  const std::uint8_t* Data() const { return Bytes; }
  std::size_t Size() const { return Length; }
  bool Empty() const { return Length == 0; }

 private:
  std::uint8_t* Bytes = nullptr;
  std::size_t Length = 0;
};

// The container's layout and limits.
namespace container {
constexpr std::string_view Signature = "987D Ttcad";
constexpr std::string_view VersionMark{"\0\0v2\r\n", 6};
constexpr std::uint8_t KdfArgon2id13 = 1;
constexpr std::uint8_t CipherSecretStream = 1;
constexpr std::uint32_t ChunkSize = 65536;
constexpr std::uint32_t MinChunkSize = 4096;
constexpr std::uint32_t MaxChunkSize = 1024 * 1024;
constexpr std::uint64_t OpsLimit = 3;
constexpr std::uint64_t MemLimit = 256ull * 1024 * 1024;
constexpr std::uint64_t MaxOpsLimit = 8;
constexpr std::uint64_t MaxMemLimit = 1024ull * 1024 * 1024;
constexpr std::size_t SaltSize = 16;
constexpr std::size_t KeySize = 32;
constexpr std::size_t NonceSize = 24;
constexpr std::size_t WrappedKeySize = KeySize + 16;
constexpr std::size_t StreamHeaderSize = 24;
constexpr std::size_t ChunkOverhead = 17;
// Offsets of the header's fields.
constexpr std::size_t VersionAt = 10, KdfAt = 16, CipherAt = 17, ReservedAt = 18, ChunkSizeAt = 20, OpsAt = 24,
                      MemAt = 32, SaltAt = 40, NonceAt = 56, WrappedAt = 80, StreamHeaderAt = 128, HeaderSize = 152;
}  // namespace container

// A password key and the parameters it was derived with.
struct TDerivedKey {
  std::uint8_t Salt[container::SaltSize] = {};
  std::uint64_t OpsLimit = container::OpsLimit;
  std::uint64_t MemLimit = container::MemLimit;
  TSecret Key;
};

// What reading a container came to.
enum class TContainerResult {
  Ok,
  WrongPassword,  // the data key did not unwrap: a wrong password or a damaged header
  Damaged,        // header values out of bounds, or a body that fails authentication
  OldFormat,      // the signature of the older scheme, which is not read
  OutOfMemory,    // the key derivation could not get its memory
};

// The header's fields, read and checked.
struct TContainerHeader {
  std::uint32_t ChunkSize = 0;
  std::uint64_t OpsLimit = 0;
  std::uint64_t MemLimit = 0;
  const std::uint8_t* Bytes = nullptr;  // the header itself (HeaderSize bytes)
};

// Checks a header before any key is derived: values other than those written
// are damage, so a file cannot make us allocate or compute without bound.
TContainerResult ReadContainerHeader(const std::uint8_t* Data, std::size_t Size, TContainerHeader& Header);

// The data key, unwrapped with a password key: false when it did not unwrap.
bool UnwrapDataKey(const TContainerHeader& Header, const std::uint8_t* PasswordKey, TSecret& DataKey);

// Reads a container's body one stored chunk at a time (ChunkSize +
// ChunkOverhead bytes, the final one shorter or empty), authenticating each
// and appending its plain bytes, so a file is never held whole in memory.
class TContainerReader {
 public:
  TContainerReader(const TContainerHeader& Header, const std::uint8_t* DataKey);
  TContainerReader(const TContainerReader&) = delete;
  TContainerReader& operator=(const TContainerReader&) = delete;
  // The size of every stored chunk but the final one.
  std::size_t StoredChunkSize() const { return Stored; }
  // One stored chunk: false (Plain unchanged) when the stream header was
  // damaged, the chunk fails authentication, comes after the final one or is
  // short without being final.
  bool Pull(const std::uint8_t* Chunk, std::size_t Count, std::string& Plain);
  // True once the final chunk was read.
  bool Finished() const { return Final; }

 private:
  TSecret State;
  std::size_t Stored = 0;
  bool Broken = false;
  bool Final = false;
};

// Decrypts and authenticates the body after the header, appending it to
// Plain: Ok, or Damaged when a chunk fails, the final chunk is missing or
// something follows it (Plain then holds only what it held before).
TContainerResult DecryptContainerBody(const TContainerHeader& Header, const std::uint8_t* Data, std::size_t Size,
                                      const std::uint8_t* DataKey, std::string& Plain);

// Writes a container: the header first, then the plain bytes in whole chunks
// as they come, whatever sizes they come in, and the final chunk last.
class TContainerWriter {
 public:
  // A new data key and new nonces for every writer.
  explicit TContainerWriter(const TDerivedKey& PasswordKey);
  ~TContainerWriter();
  TContainerWriter(const TContainerWriter&) = delete;
  TContainerWriter& operator=(const TContainerWriter&) = delete;
  // Appends to Out what can be encrypted so far (the header with the first call).
  void Push(const std::uint8_t* Data, std::size_t Count, std::string& Out);
  // Appends the rest and the final chunk.
  void Finish(std::string& Out);

 private:
  void emitHeader(std::string& Out);
  void emitChunk(const std::uint8_t* Data, std::size_t Count, bool Final, std::string& Out);
  std::string Header;
  bool HeaderOut = false;
  TSecret State;    // the secret stream's state
  TSecret Pending;  // plain bytes of the chunk being filled
  std::size_t PendingCount = 0;
};

// Passwords: the UTF-16 text typed, normalised to NFC, as UTF-8 in guarded memory.
TSecret PasswordBytes(std::u16string_view Password);

// Derives a password key with a new random salt (Limits: the container's
// unless a caller such as a test lowers them). False when memory is lacking.
bool DerivePasswordKey(std::u16string_view Password, TDerivedKey& Key, std::uint64_t OpsLimit = container::OpsLimit,
                       std::uint64_t MemLimit = container::MemLimit);
// Derives the password key for a container's header.
bool DeriveKeyForHeader(std::u16string_view Password, const TContainerHeader& Header, TDerivedKey& Key);

// The messages of the reading side.
constexpr const char* OldFormatMessage = "This document was encrypted in an older form that Quillora cannot open.";
constexpr const char* DamagedMessage = "The encrypted document \"%s\" is damaged and cannot be opened.";
constexpr const char* WrongPasswordQuestion =
    "Incorrect password. Would you like to try opening this encrypted document with another password?";

// What the encryption code asks of the layers above: the password dialogs.
// Unset dialogs count as cancelled.
struct TEncryptionHooks {
  // The opening and saving dialogs: true on OK, with the password typed.
  bool (*AskOpeningPassword)(std::u16string& Password) = nullptr;
  bool (*AskSavingPassword)(std::u16string& Password) = nullptr;
};
TEncryptionHooks& EncryptionHooks();

// The one manager of the run: remembered passwords, concealment, and the
// password keys documents keep for their later saves.
class TEncryptionManager {
 public:
  TEncryptionManager();
  ~TEncryptionManager();
  // Mixed into nothing that makes keys (those come from the system's random
  // source); kept for the window code that feeds it.
  void AddEntropy(std::uint8_t Byte);
  // Concealment of passwords kept in memory: XChaCha20 under a random key of
  // the run, which protects against casual reading of memory only (the key
  // is in the same process). A concealed text is valid only within the run.
  std::string ConcealString(std::u16string_view Text) const;
  std::u16string RevealString(std::string_view Concealed) const;

  // The passwords the dialogs remember, concealed.
  void SetSuggestedSavingPassword(std::u16string_view Text);
  std::u16string SuggestedSavingPassword() const;
  void SetLastOpeningPassword(std::u16string_view Text);
  std::u16string LastOpeningPassword() const;
  bool HasLastOpeningPassword() const { return !LastOpening.Empty(); }

  // The password key of a concealed password, derived once and kept for the
  // run (a document's later saves then draw only a new data key and nonces).
  // Nil when it could not be derived.
  const TDerivedKey* KeyForSaving(const std::string& ConcealedPassword);
  void KeepKey(const std::string& ConcealedPassword, TDerivedKey&& Key);
  // The key kept for a concealed password, or nil.
  const TDerivedKey* KeptKey(const std::string& ConcealedPassword) const;

 private:
  static void store(TSecret& To, const std::string& Concealed);
  static std::string load(const TSecret& From);
  TSecret MemoryKey;
  TSecret SuggestedSaving;
  TSecret LastOpening;
  std::map<std::string, std::unique_ptr<TDerivedKey>> Keys;
  std::uint8_t Pool[32] = {};
  std::uint8_t PoolIndex = 0;
};
TEncryptionManager& GetEncryptionManager();

// The password step of the load driver for encrypted documents: asks for the
// password as needed and gives the document's RTF in Plain.
bool UnlockEncryptedDocument(TLoadContext& Context, std::string& Plain);

// Wipes a password held in ordinary memory once it is no longer needed.
void WipeText(std::u16string& Text);

// While a save dialog is open, the document it saves: a document opened
// from that document's file (a preview) takes its password. Nil clears it.
void SetSaveDialogDocument(const TDoc* Doc);

// Makes the load driver decipher encrypted documents (fills its hook).
void InstallEncryptedDocuments();
