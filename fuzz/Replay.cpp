// Runs a fuzz target without libFuzzer: every file given (or every file in a
// given folder) is passed to the target as it is, then, with --mutations N,
// N inputs made from them by deterministic random edits (bit flips, byte
// changes, cuts, duplications, splices). Any crash or sanitizer report fails.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Run(const std::string& input) {
  // A private copy, so that the target cannot read past what it was given.
  std::vector<std::uint8_t> copy(input.begin(), input.end());
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
}

std::string Mutate(std::mt19937& rng, const std::vector<std::string>& samples) {
  std::string s = samples[rng() % samples.size()];
  const int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    const std::size_t n = s.size();
    switch (rng() % 7) {
      case 0:
        if (n) s[rng() % n] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:
        if (n) s[rng() % n] = static_cast<char>(rng());
        break;
      case 2:
        if (n) s.erase(rng() % n, 1 + rng() % 16);
        break;
      case 3:
        if (n) {
          std::size_t at = rng() % n, len = 1 + rng() % 64;
          s.insert(rng() % (n + 1), s.substr(at, len));
        }
        break;
      case 4: {
        const char* tokens[] = {"{", "}", "\\", "\\'", "\\u", "-", "9999999999", "\0", "<", ">", "&", "PK\3\4"};
        const char* t = tokens[rng() % (sizeof tokens / sizeof *tokens)];
        s.insert(n ? rng() % (n + 1) : 0, t, std::max<std::size_t>(1, std::strlen(t)));
        break;
      }
      case 5:
        if (n) s.resize(rng() % n);
        break;
      case 6: {
        const std::string& other = samples[rng() % samples.size()];
        if (!other.empty()) s += other.substr(rng() % other.size());
        break;
      }
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  std::vector<std::string> samples;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mutations") == 0 && i + 1 < argc) {
      mutations = std::strtol(argv[++i], nullptr, 10);
      continue;
    }
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) samples.push_back(ReadAll(f));
    } else if (std::filesystem::exists(p)) {
      samples.push_back(ReadAll(p));
    }
  }
  if (samples.empty()) samples.push_back("");
  for (const auto& s : samples) Run(s);
  std::mt19937 rng(20261214);
  for (long i = 0; i < mutations; ++i) Run(Mutate(rng, samples));
  std::printf("fuzz replay: %zu samples, %ld mutations, no crash\n", samples.size(), mutations);
  return 0;
}
