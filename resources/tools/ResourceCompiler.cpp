// Build tool: turns the files under resources/data/ into one C++ source of
// byte arrays with a table by resource type and name.
//
//   quillora_rescomp OUTPUT.cpp DATA_ROOT FILE...
//
// A file DATA_ROOT/<TYPE>/<NAME>.<ext> becomes the resource NAME of type TYPE.
// Files ending in ".strtab" are indexed string tables written as text (one
// "key<TAB>text" line per entry, UTF-8, "#" starts a comment line; "\t",
// "\n", "\r" and "\\" in a text are escapes) and are stored in the binary
// table format: the count, the keys in ascending order, the packed entries
// (offset shl 10 or length) and the texts in code page 1252. Every other file
// is stored as it is.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Code page 1252 bytes 0x80-0x9F; 0 where the byte is unassigned.
const char16_t Cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string Utf8ToCp1252(const std::string& s, const std::string& where) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    std::size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) { cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F); n = 2; }
    else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      n = 3;
    } else throw std::runtime_error(where + ": not UTF-8 or outside code page 1252");
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (Cp1252High[k] == cp) found = k;
    if (found < 0) throw std::runtime_error(where + ": a character outside code page 1252");
    out += static_cast<char>(0x80 + found);
  }
  return out;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string CompileStringTable(const fs::path& file) {
  std::map<std::int32_t, std::string> entries;
  std::istringstream in(ReadAll(file));
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const std::string where = file.string() + ":" + std::to_string(lineNo);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) throw std::runtime_error(where + ": no tab after the key");
    std::size_t used = 0;
    const long long key = std::stoll(line.substr(0, tab), &used);
    if (used != tab || key < INT32_MIN || key > INT32_MAX) throw std::runtime_error(where + ": bad key");
    std::string text;
    const std::string raw = line.substr(tab + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 1 < raw.size()) {
        const char e = raw[++i];
        text += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      } else {
        text += raw[i];
      }
    }
    text = Utf8ToCp1252(text, where);
    if (text.size() > 1023) throw std::runtime_error(where + ": text longer than 1023 bytes");
    if (!entries.emplace(static_cast<std::int32_t>(key), text).second)
      throw std::runtime_error(where + ": key given twice");
  }
  const auto n = static_cast<std::uint32_t>(entries.size());
  std::string out;
  Put32(out, n);
  for (const auto& [key, text] : entries) Put32(out, static_cast<std::uint32_t>(key));
  std::uint32_t offset = 4 + 8 * n;
  for (const auto& [key, text] : entries) {
    if (offset >= (1u << 22)) throw std::runtime_error(file.string() + ": table larger than 4 MB");
    Put32(out, (offset << 10) | static_cast<std::uint32_t>(text.size()));
    offset += static_cast<std::uint32_t>(text.size());
  }
  for (const auto& [key, text] : entries) out += text;
  return out;
}

std::string CIdentifierSafe(const std::string& s) {
  std::string out;
  for (char c : s) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: quillora_rescomp OUTPUT.cpp DATA_ROOT FILE...\n";
    return 2;
  }
  try {
    const fs::path root = fs::path(argv[2]).lexically_normal();
    struct Item {
      std::string type, name, bytes;
    };
    std::vector<Item> items;
    for (int i = 3; i < argc; ++i) {
      const fs::path file = fs::path(argv[i]).lexically_normal();
      const fs::path rel = file.lexically_relative(root);
      if (rel.empty() || std::distance(rel.begin(), rel.end()) != 2)
        throw std::runtime_error(file.string() + ": expected DATA_ROOT/<TYPE>/<NAME>.<ext>");
      Item item;
      item.type = rel.begin()->string();
      item.name = file.stem().string();
      item.bytes = file.extension() == ".strtab" ? CompileStringTable(file) : ReadAll(file);
      items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return std::tie(a.type, a.name) < std::tie(b.type, b.name); });
    for (std::size_t i = 1; i < items.size(); ++i)
      if (items[i].type == items[i - 1].type && items[i].name == items[i - 1].name)
        throw std::runtime_error("resource " + items[i].type + "/" + items[i].name + " given twice");

    std::ostringstream out;
    out << "// Generated by quillora_rescomp from resources/data/. Do not edit.\n"
        << "#include \"formats/resources/ResourceTable.h\"\n\nnamespace {\n";
    for (std::size_t i = 0; i < items.size(); ++i) {
      out << "// " << items[i].type << "/" << items[i].name << "\nalignas(4) const unsigned char r" << i << "_"
          << CIdentifierSafe(items[i].name) << "[] = {";
      const std::string& b = items[i].bytes;
      for (std::size_t k = 0; k < b.size(); ++k) {
        if (k % 20 == 0) out << "\n ";
        out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(b[k])) << ',';
      }
      out << (b.empty() ? " 0" : "") << "\n};\n";
    }
    out << "}  // namespace\n\nconst TResourceEntry ProgramResources[] = {\n";
    for (std::size_t i = 0; i < items.size(); ++i)
      out << "    {" << Quote(items[i].type) << ", " << Quote(items[i].name) << ", r" << i << "_"
          << CIdentifierSafe(items[i].name) << ", " << items[i].bytes.size() << "},\n";
    if (items.empty()) out << "    {nullptr, nullptr, nullptr, 0},\n";
    out << "};\nconst std::size_t ProgramResourceCount = " << items.size() << ";\n";

    const std::string text = out.str();
    const fs::path output(argv[1]);
    // Unchanged output keeps its time stamp, so nothing recompiles needlessly.
    if (fs::exists(output) && ReadAll(output) == text) return 0;
    std::ofstream(output, std::ios::binary) << text;
  } catch (const std::exception& e) {
    std::cerr << "quillora_rescomp: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
