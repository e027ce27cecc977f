// Encrypted documents: the container written and read back, and every kind of
// damage, wrong password and foreign form refused with its message, leaving no
// document and nothing changed on disk.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Par.h"
#include "files/DocDump.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "files/SaveDriver.h"
#include "core/utils/Utils.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TableHelpers.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The cheapest key derivation libsodium allows, so that tests stay quick.
constexpr std::uint64_t TestOps = 1;
constexpr std::uint64_t TestMem = 8192;

// The opening dialog, scripted: each call takes the next password, or
// cancels when none are left.
struct TScriptedDialogs {
  static inline std::deque<std::u16string> Opening;
  static inline int OpeningAsked = 0;
  static inline std::deque<std::u16string> Saving;
  static inline int SavingAsked = 0;
  static bool AskOpening(std::u16string& Password) {
    ++OpeningAsked;
    if (Opening.empty()) return false;
    Password = Opening.front();
    Opening.pop_front();
    return true;
  }
  static bool AskSaving(std::u16string& Password) {
    ++SavingAsked;
    if (Saving.empty()) return false;
    Password = Saving.front();
    Saving.pop_front();
    return true;
  }
};

std::string sealed(const std::string& plain, std::u16string_view password, const std::vector<std::size_t>& pieces = {}) {
  TDerivedKey key;
  EXPECT_TRUE(DerivePasswordKey(password, key, TestOps, TestMem));
  TContainerWriter w(key);
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; at < plain.size(); ++i) {
    const std::size_t n = pieces.empty() ? plain.size() : std::min(pieces[i % pieces.size()], plain.size() - at);
    w.Push(reinterpret_cast<const std::uint8_t*>(plain.data()) + at, n, out);
    at += n;
  }
  w.Finish(out);
  return out;
}

// Reads a container with a password: the result and the plain text.
TContainerResult opened(const std::string& file, std::u16string_view password, std::string& plain) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(file.data());
  TContainerHeader h;
  const TContainerResult r = ReadContainerHeader(d, file.size(), h);
  if (r != TContainerResult::Ok) return r;
  TDerivedKey key;
  if (!DeriveKeyForHeader(password, h, key)) return TContainerResult::OutOfMemory;
  TSecret dataKey;
  if (!UnwrapDataKey(h, key.Key.Data(), dataKey)) return TContainerResult::WrongPassword;
  return DecryptContainerBody(h, d, file.size(), dataKey.Data(), plain);
}

std::string rtfOfSize(std::size_t size) {
  std::string s = "{\\rtf1\\ansi ";
  while (s.size() + 6 < size) s += "marker ";
  s.resize(size - 1, 'x');
  return s + "}";
}

// The names of the files created in some folders (and in HOME, TMPDIR and
// the XDG folders) while it watches.
class TCreatedFiles {
 public:
  explicit TCreatedFiles(std::vector<std::string> Folders) : fd(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(fd, 0);
    for (const char* name : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"})
      if (const char* folder = std::getenv(name)) Folders.emplace_back(folder);
    for (const std::string& f : Folders) inotify_add_watch(fd, f.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~TCreatedFiles() { ::close(fd); }
  std::vector<std::string> Created() {
    std::vector<std::string> created;
    alignas(inotify_event) char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len && (e->mask & IN_CREATE)) created.emplace_back(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
    return created;
  }

 private:
  int fd;
};

// Whether this process is the sandboxed run of a test (see runInSandbox);
// its temporary folder is then its own.
bool inSandbox() {
  if (!std::getenv("QUILLORA_TEST_SANDBOX")) return false;
  const std::string cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
  EXPECT_NE(cache.find("/sandbox/XDG_CACHE_HOME"), std::string::npos) << cache;
  EXPECT_EQ(GetTempFolder().rfind(cache, 0), 0u) << GetTempFolder();
  return true;
}

// Runs the current test again in a fresh process whose HOME, TMPDIR and XDG
// folders are new folders under Dir, so that the files other tests make at
// the same time in the shared ones cannot show in its watch. Answers the
// child's exit status (0 when the test passed there).
int runInSandbox(const fs::path& Dir) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  static const char* const own[] = {"HOME",           "TMPDIR",         "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                     "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};
  // The inherited values go: getenv answers the first of two same names. So
  // does the test environment file, which this process has already applied
  // and which the child's main would apply again over the child's folders.
  const auto named = [](std::string_view entry, const char* name) {
    return entry.size() > std::strlen(name) && entry.rfind(name, 0) == 0 && entry[std::strlen(name)] == '=';
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const bool replaced = named(entry, "QUILLORA_TEST_ENVIRONMENT") ||
                          std::any_of(std::begin(own), std::end(own), [&](const char* name) { return named(entry, name); });
    if (!replaced) env.emplace_back(*e);
  }
  for (const char* name : own) {
    const fs::path folder = Dir / "sandbox" / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    env.push_back(std::string(name) + "=" + folder.string());
  }
  env.emplace_back("QUILLORA_TEST_SANDBOX=1");
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string filterArg = filter;
  argv = {self.data(), filterArg.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(self.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Encryption : public ::testing::Test {
 protected:
  testsupport::TRecordingHost host{mrNo};
  TMessageBoxHost* previous = nullptr;
  fs::path dir;
  void SetUp() override {
    host.CancelWhenOffered = true;  // unanswered messages: Cancel where offered, else No
    previous = SetMessageBoxHost(&host);
    FileServices() = TFileServices{};
    FileServices().Quiet = true;
    // Saved documents keep their files open; reading them again goes through a copy.
    FileServices().OpenFlags = ofNoInUseQuestion;
    InstallEncryptedDocuments();
    EncryptionHooks() = TEncryptionHooks{};
    EncryptionHooks().AskOpeningPassword = &TScriptedDialogs::AskOpening;
    EncryptionHooks().AskSavingPassword = &TScriptedDialogs::AskSaving;
    TScriptedDialogs::Opening.clear();
    TScriptedDialogs::Saving.clear();
    TScriptedDialogs::OpeningAsked = TScriptedDialogs::SavingAsked = 0;
    Options.LoadSave.ReuseEncPass = 0;
    GetEncryptionManager().SetLastOpeningPassword(u"");
    dir = testsupport::TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    EncryptionHooks() = TEncryptionHooks{};
    FileServices() = TFileServices{};
    Options.LoadSave.ReuseEncPass = 0;
    SetMessageBoxHost(previous);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static bool load(TDoc& doc, const std::string& file) {
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = file;
    return LoadDocument(doc, o);
  }
  // Gives a document a password whose key is already made with cheap limits.
  static void givePassword(TDoc& doc, std::u16string_view password) {
    TEncryptionManager& m = GetEncryptionManager();
    doc.ConcealedPassword = m.ConcealString(password);
    TDerivedKey key;
    ASSERT_TRUE(DerivePasswordKey(password, key, TestOps, TestMem));
    m.KeepKey(doc.ConcealedPassword, std::move(key));
  }
  static std::int32_t saveAs(TDoc& doc, const std::string& file, TDocFormat format = dfEncrypted) {
    TDocSavingOptions o;
    o.Format = format;
    const std::int32_t last = doc.GetStoryLastPar(StoryMain);
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
    doc.FileName = file;
    return SaveDocument(doc, o);
  }
};

using namespace container;

TEST_F(Encryption, ContainerRoundTripsWhateverThePieceSizes) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{ChunkSize - 1}, std::size_t{ChunkSize},
                                 std::size_t{ChunkSize + 1}, std::size_t{3 * ChunkSize}, std::size_t{200000}}) {
    const std::string plain = rtfOfSize(size);
    for (const std::vector<std::size_t>& pieces :
         {std::vector<std::size_t>{}, std::vector<std::size_t>{1, 7, 4096}, std::vector<std::size_t>{ChunkSize + 3}}) {
      SCOPED_TRACE(testing::Message() << size << " bytes in " << pieces.size() << " piece sizes");
      const std::string file = sealed(plain, u"correct horse");
      // Full chunks, then a final one that is shorter (or empty after full ones).
      const std::size_t chunks = size / ChunkSize + 1;
      EXPECT_EQ(file.size(), HeaderSize + size + chunks * ChunkOverhead);
      std::string back;
      ASSERT_EQ(opened(file, u"correct horse", back), TContainerResult::Ok);
      EXPECT_EQ(back, plain);
    }
  }
}

TEST_F(Encryption, TwoSavesShareNoKeyNonceOrCiphertext) {
  const std::string plain = rtfOfSize(3 * ChunkSize);
  TDerivedKey key;
  ASSERT_TRUE(DerivePasswordKey(u"same password", key, TestOps, TestMem));
  std::string a, b;
  TContainerWriter(key).Push(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), a);
  TContainerWriter(key).Push(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), b);
  ASSERT_EQ(a.size(), b.size());
  // The same salt (the document's key is kept) but a new data key and nonces.
  EXPECT_EQ(a.substr(SaltAt, SaltSize), b.substr(SaltAt, SaltSize));
  for (const auto& [at, size] : {std::pair{NonceAt, NonceSize}, std::pair{WrappedAt, WrappedKeySize},
                                 std::pair{StreamHeaderAt, StreamHeaderSize}})
    EXPECT_NE(a.substr(at, size), b.substr(at, size)) << at;
  for (std::size_t at = HeaderSize; at + 16 <= a.size(); at += 4096) EXPECT_NE(a.substr(at, 16), b.substr(at, 16)) << at;
}

TEST_F(Encryption, HeaderValuesOutOfBoundsAreDamageBeforeAnyKey) {
  const std::string good = sealed("{\\rtf1 x}", u"password");
  struct Case {
    const char* what;
    std::size_t at;
    std::uint64_t value;
    int bytes;
    TContainerResult result;
  };
  const Case cases[] = {
      {"unknown KDF", KdfAt, 2, 1, TContainerResult::Damaged},
      {"unknown cipher", CipherAt, 0, 1, TContainerResult::Damaged},
      {"reserved byte", ReservedAt + 1, 1, 1, TContainerResult::Damaged},
      {"chunk size too small", ChunkSizeAt, MinChunkSize - 1, 4, TContainerResult::Damaged},
      {"chunk size too large", ChunkSizeAt, MaxChunkSize + 1, 4, TContainerResult::Damaged},
      {"opslimit too large", OpsAt, MaxOpsLimit + 1, 8, TContainerResult::Damaged},
      {"opslimit zero", OpsAt, 0, 8, TContainerResult::Damaged},
      {"memlimit too large", MemAt, MaxMemLimit + 1, 8, TContainerResult::Damaged},
      {"memlimit too small", MemAt, 1024, 8, TContainerResult::Damaged},
      {"future version", VersionAt + 3, '3', 1, TContainerResult::Damaged},
      {"the older scheme", VersionAt, 'X', 1, TContainerResult::OldFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string f = good;
    for (int i = 0; i < c.bytes; ++i) f[c.at + static_cast<std::size_t>(i)] = static_cast<char>(c.value >> (8 * i));
    TContainerHeader h;
    EXPECT_EQ(ReadContainerHeader(reinterpret_cast<const std::uint8_t*>(f.data()), f.size(), h), c.result);
  }
}

// Every fault through the load driver: its message, no document, the file untouched.
TEST_F(Encryption, DamageAndWrongPasswordsAreRefusedWithTheirMessage) {
  const std::string plain = rtfOfSize(2 * ChunkSize + 100);
  const std::string good = sealed(plain, u"password");
  const std::size_t chunk = ChunkSize + ChunkOverhead;
  const std::size_t body = HeaderSize;
  const std::size_t lastChunk = body + 2 * chunk;
  ASSERT_EQ(good.size(), lastChunk + 100 + ChunkOverhead);
  auto flip = [&](std::size_t at) {
    std::string f = good;
    f[at] = static_cast<char>(f[at] ^ 0x04);
    return f;
  };
  enum Expect { Question, Damage, OldForm };
  struct Case {
    std::string what;
    std::string file;
    std::u16string password;
    Expect expect;
  };
  std::vector<Case> cases = {
      {"wrong password", good, u"Password", Question},
      {"signature-only older scheme", std::string(Signature) + std::string(60, '\x11'), u"password", OldForm},
      {"future version", flip(VersionAt + 2), u"password", Damage},
      {"chunk inside body", flip(body + 5000), u"password", Damage},
      {"final tag", flip(good.size() - 1), u"password", Damage},
      {"stream header", flip(StreamHeaderAt + 3), u"password", Damage},
      {"truncated inside a chunk", good.substr(0, body + 100), u"password", Damage},
      {"truncated at first boundary", good.substr(0, body + chunk), u"password", Damage},
      {"truncated at second boundary", good.substr(0, body + 2 * chunk), u"password", Damage},
      {"truncated to the header", good.substr(0, body), u"password", Damage},
      {"an appended chunk", good + good.substr(body, chunk), u"password", Damage},
      {"two chunks swapped", good.substr(0, body) + good.substr(body + chunk, chunk) + good.substr(body, chunk) +
                                  good.substr(lastChunk),
       u"password", Damage},
  };
  // A flipped bit in each field the key wrap authenticates reads as a wrong password.
  for (const auto& [name, at] : {std::pair{"kdf id", KdfAt}, std::pair{"chunk size", ChunkSizeAt + 1},
                                 std::pair{"opslimit", OpsAt}, std::pair{"memlimit", MemAt + 2},
                                 std::pair{"salt", SaltAt + 7}, std::pair{"nonce", NonceAt + 1},
                                 std::pair{"wrapped key", WrappedAt + 40}}) {
    std::string f = good;
    f[at] = static_cast<char>(f[at] ^ 0x02);
    // An unknown KDF is refused as damage before a key is derived.
    cases.push_back({std::string("header ") + name, f, u"password", at == KdfAt ? Damage : Question});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = write("doc.cod", c.file);
    host.Shown.clear();
    TScriptedDialogs::Opening = {c.password};
    TDoc doc(true);
    const bool loaded = load(doc, file);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(doc.ConcealedPassword.empty());
    ASSERT_FALSE(host.Shown.empty());
    switch (c.expect) {
      case Question: EXPECT_EQ(host.Shown.back(), WrongPasswordQuestion); break;
      case Damage: EXPECT_EQ(host.Shown.back(), FormatMessage(DamagedMessage, file)); break;
      case OldForm: EXPECT_EQ(host.Shown.back(), OldFormatMessage); break;
    }
    EXPECT_EQ(testsupport::ReadFile(file), c.file);
  }
}

TEST_F(Encryption, ThePasswordLoop) {
  const std::string file = write("doc.cod", sealed("{\\rtf1\\ansi secret text\\par}", u"r\u00E9sum\u00E9 pass"));
  struct Case {
    const char* what;
    std::vector<std::u16string> typed;
    std::vector<TModalResult> answers;
    bool loaded;
    int asked;
  };
  // The password typed decomposed still opens: passwords are compared in NFC.
  const Case cases[] = {
      {"right at once", {u"r\u00E9sum\u00E9 pass"}, {}, true, 1},
      {"decomposed form", {u"re\u0301sume\u0301 pass"}, {}, true, 1},
      {"wrong, then right", {u"nope", u"r\u00E9sum\u00E9 pass"}, {mrYes}, true, 2},
      {"wrong, then gives up", {u"nope"}, {mrNo}, false, 1},
      {"cancelled", {}, {}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedDialogs::Opening.assign(c.typed.begin(), c.typed.end());
    TScriptedDialogs::OpeningAsked = 0;
    host.Answers.assign(c.answers.begin(), c.answers.end());
    host.Shown.clear();
    TDoc doc(true);
    EXPECT_EQ(load(doc, file), c.loaded);
    EXPECT_EQ(TScriptedDialogs::OpeningAsked, c.asked);
    if (c.loaded) {
      EXPECT_EQ(doc.Format, dfEncrypted);
      EXPECT_EQ(std::string(doc.GetPar(0)->CharText().View()), "secret text\x02");
      EXPECT_FALSE(doc.ConcealedPassword.empty());
    }
  }
}

TEST_F(Encryption, TheRememberedOpeningPasswordIsTriedFirst) {
  const std::string a = write("a.cod", sealed("{\\rtf1 a\\par}", u"shared password"));
  const std::string b = write("b.cod", sealed("{\\rtf1 b\\par}", u"other password"));
  GetEncryptionManager().SetLastOpeningPassword(u"shared password");
  Options.LoadSave.ReuseEncPass = 1;
  {
    TDoc doc(true);
    EXPECT_TRUE(load(doc, a));
    EXPECT_EQ(TScriptedDialogs::OpeningAsked, 0);
  }
  // A failed automatic password is dropped without a question.
  TScriptedDialogs::Opening = {u"other password"};
  host.Shown.clear();
  {
    TDoc doc(true);
    EXPECT_TRUE(load(doc, b));
    EXPECT_EQ(TScriptedDialogs::OpeningAsked, 1);
    EXPECT_TRUE(host.Shown.empty());
  }
  // Without bit 0 the dialog asks.
  Options.LoadSave.ReuseEncPass = 0;
  TScriptedDialogs::OpeningAsked = 0;
  {
    TDoc doc(true);
    EXPECT_FALSE(load(doc, a));
    EXPECT_EQ(TScriptedDialogs::OpeningAsked, 1);
  }
  // While a save dialog saves the document of that file, its password is used.
  TScriptedDialogs::OpeningAsked = 0;
  {
    TDoc saving(true);
    saving.FileName = a;
    saving.ConcealedPassword = GetEncryptionManager().ConcealString(u"shared password");
    SetSaveDialogDocument(&saving);
    TDoc preview(true);
    EXPECT_TRUE(load(preview, a));
    SetSaveDialogDocument(nullptr);
    EXPECT_EQ(TScriptedDialogs::OpeningAsked, 0);
  }
}

TEST_F(Encryption, DocumentsRoundTripThroughSaveAndLoad) {
  const fs::path corpus = fs::path(testsupport::SharedDir()) / "corpus" / "rtf";
  std::vector<std::string> sources = {
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Latin caf\\'e9 \\u1488? \\u12354? \\u1087?\\par" +
          testsupport::RtfTableRow({"one", "two"}, 2000) + "\\pard note{\\chftn{\\footnote\\chftn text}}\\par}",
  };
  std::error_code ec;
  int taken = 0;
  for (const auto& e : fs::directory_iterator(corpus, ec)) {
    if (e.path().extension() != ".rtf" || taken >= 3) continue;
    if (e.file_size() > 400000) continue;
    sources.push_back(testsupport::ReadFile(e.path()));
    ++taken;
  }
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string plainFile = write("plain" + std::to_string(i) + ".rtf", sources[i]);
    TDoc doc(true);
    ASSERT_TRUE(load(doc, plainFile));
    givePassword(doc, u"round trip pw");
    auto body = [](const std::string& d) { return d.substr(std::min(d.size(), d.find('\n'))); };
    // The same document saved as plain RTF and read back is the reference.
    const std::string rtfFile = (dir / ("doc" + std::to_string(i) + ".rtf")).string();
    ASSERT_EQ(saveAs(doc, rtfFile, dfRtf), 0);
    TDoc reference(true);
    ASSERT_TRUE(load(reference, rtfFile));
    const std::string file = (dir / ("doc" + std::to_string(i) + ".cod")).string();
    ASSERT_EQ(saveAs(doc, file, dfEncrypted), 0);
    EXPECT_EQ(testsupport::ReadFile(file).find("rtf1"), std::string::npos);
    TScriptedDialogs::Opening = {u"round trip pw"};
    TDoc back(true);
    ASSERT_TRUE(load(back, file));
    EXPECT_EQ(back.Format, dfEncrypted);
    EXPECT_EQ(body(DumpDocument(back)), body(DumpDocument(reference)));
  }
}

TEST_F(Encryption, ASaveWithoutPasswordAsksAndCancelWritesNothing) {
  TDoc doc(true);
  const std::string plainFile = write("p.rtf", "{\\rtf1 hello\\par}");
  ASSERT_TRUE(load(doc, plainFile));
  const std::string file = (dir / "new.cod").string();
  EXPECT_NE(saveAs(doc, file), 0);
  EXPECT_EQ(TScriptedDialogs::SavingAsked, 1);
  EXPECT_FALSE(fs::exists(file));
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().extension(), ".rtf") << e.path();
}

// Save As into the encrypted format asks for a new password (Cancel saves
// nothing and keeps the old one), except for an untitled encrypted document,
// which has its password; Save Copy As asks for the copy and the document
// keeps its own password.
TEST_F(Encryption, SaveAsAndSaveCopyAsAskForThePasswordOfTheNewFile) {
  static std::string chosen;
  FileServices().RunSaveDialog = [](TDoc&, TSaveDialogRequest& Request) {
    Request.FileName = chosen;
    Request.Format = dfEncrypted;
    return true;
  };
  TDoc doc(true);
  ASSERT_TRUE(load(doc, write("p.rtf", "{\\rtf1 hello\\par}")));
  givePassword(doc, u"the old password");
  doc.Format = dfEncrypted;
  doc.Untitled = 0;
  doc.FileName = (dir / "old.cod").string();
  const std::string oldPassword = doc.ConcealedPassword;
  chosen = (dir / "renamed.cod").string();
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srNotSaved);
  EXPECT_EQ(TScriptedDialogs::SavingAsked, 1);
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_EQ(doc.ConcealedPassword, oldPassword);
  EXPECT_EQ(doc.FileName, (dir / "old.cod").string());

  EXPECT_EQ(SaveCopyAs(doc), srNotSaved);
  EXPECT_EQ(TScriptedDialogs::SavingAsked, 2);
  EXPECT_FALSE(fs::exists(chosen));
  EXPECT_EQ(doc.ConcealedPassword, oldPassword);

  // Untitled and encrypted: saved with the password it has, no question.
  doc.Untitled = 1;
  EXPECT_EQ(SaveAs(doc, doc.FileName, true), srSaved);
  EXPECT_EQ(TScriptedDialogs::SavingAsked, 2);
  EXPECT_TRUE(fs::exists(chosen));
  FileServices().RunSaveDialog = nullptr;
}

// Only ciphertext reaches the disk: the save makes no file but its own
// temporary one beside the target, and the target holds the marker in no form.
TEST_F(Encryption, NoPlainTextReachesTheDisk) {
  if (!inSandbox()) {
    EXPECT_EQ(runInSandbox(dir), 0);
    return;
  }
  const std::string marker = "ZQXMARKERQZX";
  // A picture larger than those held in memory, its body a repeated run of
  // bytes that the target must not hold either.
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000001000000010804000000b51c0c020000000b4944415478da636460000000060002"
      "3081d02f0000000049454e44ae426082";
  std::string run;
  for (int i = 0; i < 32; ++i) run += static_cast<char>(0xA0 + i);
  std::string runHex;
  for (unsigned char c : run) runHex += "0123456789abcdef"[c >> 4], runHex += "0123456789abcdef"[c & 15];
  std::string pictureHex = png;
  while (pictureHex.size() < (MaxInMemoryPictureBytes + 4096) * 2) pictureHex += runHex;
  const std::string source =
      write("m.rtf", "{\\rtf1\\ansi{\\info{\\title " + marker + "}{\\author " + marker + "}}" + marker +
                         " caf\\'e9 " + marker + "{\\pict\\pngblip\\picw1\\pich1 " + pictureHex + "}\\par}");
  TDoc doc(true);
  ASSERT_TRUE(load(doc, source));
  ASSERT_EQ(std::string(doc.GetPar(0)->CharText().View()).find(marker), 0u);
  ASSERT_EQ(doc.Objects->Count, 1);
  givePassword(doc, u"no plain text");
  const fs::path target = dir / "sealed";
  fs::create_directories(target);
  TCreatedFiles watch({target.string(), GetTempFolder()});
  const std::string file = (target / "doc.cod").string();
  ASSERT_EQ(saveAs(doc, file), 0);
  const std::vector<std::string> created = watch.Created();
  // One file made: the temporary one, then renamed to the target.
  ASSERT_EQ(created.size(), 1u) << (created.empty() ? std::string() : created.front());
  EXPECT_EQ(created[0].rfind(".doc.cod.", 0), 0u) << created[0];
  const std::string bytes = testsupport::ReadFile(file);
  std::string wide;
  for (char c : marker) wide += c, wide += '\0';
  for (const std::string& form : {marker, wide, std::string("caf\\'e9"), std::string("\\rtf1"), run, runHex})
    EXPECT_EQ(bytes.find(form), std::string::npos) << form;
}

// A picture too big to be held in memory otherwise stays in memory once its
// document is encrypted: saving gives up its temporary file, and opening the
// encrypted file makes none.
TEST_F(Encryption, PicturesOfAnEncryptedDocumentStayInMemory) {
  if (!inSandbox()) {
    EXPECT_EQ(runInSandbox(dir), 0);
    return;
  }
  const std::string png =
      "89504e470d0a1a0a0000000d4948445200000001000000010804000000b51c0c020000000b4944415478da636460000000060002"
      "3081d02f0000000049454e44ae426082";
  const std::string padding((MaxInMemoryPictureBytes + 1024) * 2, '0');
  const std::string source =
      write("p.rtf", "{\\rtf1\\ansi before{\\pict\\pngblip\\picw1\\pich1 " + png + padding + "}after\\par}");
  const std::string file = (dir / "pictures.cod").string();
  std::vector<std::uint8_t> bytes;
  {
    TDoc doc(true);
    ASSERT_TRUE(load(doc, source));
    ASSERT_EQ(doc.Objects->Count, 1);
    const TDocObjectImage& image = *doc.Objects->Get<TDocObject>(0)->Image;
    const std::string pictureFile = image.FileName;
    ASSERT_FALSE(pictureFile.empty());
    bytes = image.ReadData();
    givePassword(doc, u"pictures pw");
    ASSERT_EQ(saveAs(doc, file), 0);
    EXPECT_TRUE(image.FileName.empty());
    EXPECT_FALSE(fs::exists(pictureFile));
    EXPECT_EQ(image.ReadData(), bytes);
  }
  // Opened again (the saved document is closed, so no in-use copy is made).
  TCreatedFiles watch({GetTempFolder(), dir.string()});
  TScriptedDialogs::Opening = {u"pictures pw"};
  TDoc back(true);
  ASSERT_TRUE(load(back, file));
  EXPECT_EQ(watch.Created(), std::vector<std::string>{});
  ASSERT_EQ(back.Objects->Count, 1);
  EXPECT_TRUE(back.Objects->Get<TDocObject>(0)->Image->FileName.empty());
  EXPECT_EQ(back.Objects->Get<TDocObject>(0)->Image->ReadData(), bytes);
}

}  // namespace
