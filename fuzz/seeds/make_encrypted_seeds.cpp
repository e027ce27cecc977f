// Writes the seeds of the encrypted-document fuzz targets: containers whose
// key wrap uses FuzzPasswordKey and whose body uses FuzzDataKey, with the
// smallest chunk size so that a small seed holds several chunks.
//   g++ -std=c++20 -I. fuzz/seeds/make_encrypted_seeds.cpp -lsodium -o /tmp/seeds && /tmp/seeds tests/fixtures/fuzz
#include <sodium.h>

#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/EncryptedFuzzKeys.h"

namespace {
// Writes the low n bytes of v with the lowest first: 4096 in four bytes becomes 00 10 00 00.
void put(std::string& s, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Builds a 152-byte header followed by the sealed chunks. The header's parts must meet exactly:
// the wrapped key takes 48 bytes from 80 (32 of key, 16 of tag) and the stream header 24 bytes
// from 128.
std::string container(const std::string& plain, std::uint32_t chunk) {
  std::string h(152, '\0');
  // The length is given because the text holds zero bytes.
  std::memcpy(h.data(), "987D Ttcad\0\0v2\r\n", 16);
  h[16] = 1;
  h[17] = 1;
  put(h, 20, chunk, 4);
  put(h, 24, 1, 8);
  put(h, 32, 8192, 8);
  auto* u = reinterpret_cast<unsigned char*>(h.data());
  randombytes_buf(u + 40, 16);
  randombytes_buf(u + 56, 24);
  unsigned long long n = 0;
  // The first 56 bytes are authenticated along with the key, so every field below that offset must
  // be final before this call.
  crypto_aead_xchacha20poly1305_ietf_encrypt(u + 80, &n, FuzzDataKey(), 32, u, 56, nullptr, u + 56,
                                             FuzzPasswordKey());
  crypto_secretstream_xchacha20poly1305_state st;
  crypto_secretstream_xchacha20poly1305_init_push(&st, u + 128, FuzzDataKey());
  std::string out = h;
  std::size_t at = 0;
  for (;;) {
    const std::size_t take = std::min<std::size_t>(chunk, plain.size() - at);
    // Only a short chunk is the last one. A text of exactly 8192 bytes therefore gets two full
    // chunks and an empty final one.
    const bool last = take < chunk;
    // Each sealed chunk is 17 bytes longer than its plain text.
    std::string c(take + 17, '\0');
    crypto_secretstream_xchacha20poly1305_push(&st, reinterpret_cast<unsigned char*>(c.data()), &n,
                                               reinterpret_cast<const unsigned char*>(plain.data()) + at, take,
                                               nullptr, 0, last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    out += c;
    at += take;
    if (last) break;
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || sodium_init() < 0) return 2;
  const std::string dir = argv[1];
  // Grown past 9000 bytes to give two chunks of 4096 and a shorter third.
  std::string text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 ";
  while (text.size() < 9000) text += "Some text of the fuzzing seed. ";
  text += "\\par}";
  const std::string small = container("{\\rtf1 small\\par}", 4096);
  const std::string chunks = container(text, 4096);
  for (const char* target : {"encrypted_header", "encrypted_body"}) {
    // The target folders must already exist, as opening a stream does not create them.
    std::ofstream(dir + "/" + target + "/small.cod", std::ios::binary) << small;
    std::ofstream(dir + "/" + target + "/three_chunks.cod", std::ios::binary) << chunks;
  }
  return 0;
}
