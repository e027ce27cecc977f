// Build tool: turns the files under resources/data/ into one C++ source of
// byte arrays with a table by resource type and name.
//
//   quillora_rescomp OUTPUT.cpp DATA_ROOT [--root=DIR] FILE...
//
// A file DATA_ROOT/<TYPE>/<NAME>.<ext> becomes the resource NAME of type TYPE.
// Files ending in ".strtab" are indexed string tables written as text (one
// "key<TAB>text" line per entry, UTF-8, "#" starts a comment line; "\t",
// "\n", "\r" and "\\" in a text are escapes) and are stored in the binary
// table format: the count, the keys in ascending order, the packed entries
// (offset shl 10 or length) and the texts in code page 1252. Every other file
// is stored as it is.
// Files ending in ".hotkeys" are hot-key tables written as text (one
// "key<TAB>command id" line per entry, keys as "Ctrl+Shift+K then Y") and are
// stored as the 32-bit key codes followed by the 32-bit ids, little-endian,
// sorted by id (equal ids keep their order).
// Files ending in ".menu" are menus written as text (one item a line, nesting
// by indentation of two blanks a level, "caption<TAB>command id", "-" a
// separator) and are stored in the "_MENU" format of core/ui/MenuResources.h.
// Files ending in ".list" are word lists written as text (UTF-8, one item,
// "key<TAB>value" pair or comma-separated group a line) and are stored in
// code page 1252, sorted by byte and front-coded: an item that starts with a
// byte c of 14..31 repeats the first c - 13 characters of the item before it.
// The name says the kind: "RplcTxt_" lists are pairs (key and value each coded
// against the same half of the line before), "HOMOPHONES_" and
// "INFLECTEDFORMS_" lists groups (each item coded against the item before it,
// across lines), "Ordinals_" lists plain lines, every other list items.
// "--root=DIR" among the files adds a data root for generated files.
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
#include <utility>
#include <vector>

#include "resources/tools/WordListCompiler.h"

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

// ---- hot-key tables ------------------------------------------------------------

int KeyOfName(const std::string& Name) {
  static const std::map<std::string, int> names = {
      {"Backspace", 0x08}, {"Tab", 0x09},        {"Clear", 0x0C},        {"Enter", 0x0D},
      {"Space", 0x20},     {"Page Up", 0x21},    {"Page Down", 0x22},    {"End", 0x23},
      {"Home", 0x24},      {"Left", 0x25},       {"Up", 0x26},           {"Right", 0x27},
      {"Down", 0x28},      {"Insert", 0x2D},     {"Delete", 0x2E},       {"keypad star", 0x6A},
      {"keypad plus", 0x6B}, {"keypad minus", 0x6D}, {"keypad slash", 0x6F}, {"equals", 0xBB},
      {"comma", 0xBC},     {"minus", 0xBD},      {"period", 0xBE},       {"[", 0xDB},
      {"]", 0xDD},         {"Escape", 0x1B}};
  if (auto it = names.find(Name); it != names.end()) return it->second;
  if (Name.size() == 1 && (std::isupper(static_cast<unsigned char>(Name[0])) || std::isdigit(static_cast<unsigned char>(Name[0]))))
    return Name[0];
  if (Name.size() >= 2 && Name[0] == 'F' && std::all_of(Name.begin() + 1, Name.end(), ::isdigit)) {
    const int n = std::stoi(Name.substr(1));
    if (n >= 1 && n <= 24) return 0x6F + n;
  }
  if (Name.rfind("keypad ", 0) == 0 && Name.size() == 8 && std::isdigit(static_cast<unsigned char>(Name[7])))
    return 0x60 + (Name[7] - '0');
  if (Name.rfind("with key code ", 0) == 0) {
    const int code = std::stoi(Name.substr(14));
    if (code > 0 && code < 256) return code;
  }
  throw std::runtime_error("unknown key \"" + Name + "\"");
}

std::uint32_t ParseHotKey(const std::string& Text) {
  std::string first = Text, second;
  if (const auto p = Text.find(" then "); p != std::string::npos) {
    first = Text.substr(0, p);
    second = Text.substr(p + 6);
  }
  std::uint32_t mods = 0;
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, bit] : {std::pair<std::string, std::uint32_t>{"Ctrl+", 4}, {"Shift+", 1}, {"Alt+", 2}}) {
      if (first.rfind(prefix, 0) == 0) {
        mods |= bit;
        first.erase(0, prefix.size());
        more = true;
      }
    }
  }
  if (first.rfind("Alt with ", 0) == 0) {  // "Alt with key code 61"
    mods |= 2;
    first.erase(0, 4);
  }
  std::uint32_t key = mods | static_cast<std::uint32_t>(KeyOfName(first)) << 8;
  if (!second.empty()) key |= static_cast<std::uint32_t>(KeyOfName(second)) << 16;
  return key;
}

std::string CompileHotKeyTable(const fs::path& File) {
  std::istringstream in(ReadAll(File));
  std::vector<std::pair<std::int32_t, std::uint32_t>> entries;  // id, key
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    try {
      const auto tab = line.find('\t');
      if (tab == std::string::npos) throw std::runtime_error("expected key<TAB>id");
      std::size_t used = 0;
      const long id = std::stol(line.substr(tab + 1), &used);
      if (used != line.size() - tab - 1 || id < 0 || id > INT32_MAX) throw std::runtime_error("bad command id");
      entries.emplace_back(static_cast<std::int32_t>(id), ParseHotKey(line.substr(0, tab)));
    } catch (const std::exception& e) {
      throw std::runtime_error(File.string() + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const auto& e : entries) put(e.second);
  for (const auto& e : entries) put(static_cast<std::uint32_t>(e.first));
  return out;
}

// ---- menus ------------------------------------------------------------------------

// One menu: a line is an item, "caption<TAB>id" (the id is 0 when the tab and
// id are left out: a separator "-" or an item that only opens a submenu);
// lines indented by two more blanks than an item are its submenu. Blank lines
// and lines starting with "#" are skipped.
std::string CompileMenu(const fs::path& File) {
  std::istringstream in(ReadAll(File));
  std::string out, line;
  int depth = 0;          // submenus open in the output
  bool haveItem = false;  // an item was written at the current depth
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto first = line.find_first_not_of(' ');
      if (first == std::string::npos || line[first] == '#') continue;
      if (line[first] == '\t') throw std::runtime_error("indent with blanks, not tabs");
      if (first % 2 != 0) throw std::runtime_error("indentation is not a multiple of two blanks");
      const int level = static_cast<int>(first / 2);
      if (level > depth + 1) throw std::runtime_error("indented more than one level below the item before");
      if (level == depth + 1) {
        if (!haveItem) throw std::runtime_error("a submenu without an item before it");
        if (depth + 1 >= 16) throw std::runtime_error("submenus nested too deeply");
        out += static_cast<char>(0xFE);
        ++depth;
      }
      while (depth > level) {
        out += static_cast<char>(0xFF);
        --depth;
      }
      std::string caption = line.substr(first);
      long long id = 0;
      if (const auto tab = caption.find('\t'); tab != std::string::npos) {
        std::string number = caption.substr(tab + 1);
        caption.erase(tab);
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        const auto start = number.find_first_not_of("\t ");
        if (start == std::string::npos) throw std::runtime_error("no command id after the tab");
        number.erase(0, start);
        std::size_t used = 0;
        try {
          id = std::stoll(number, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || number.find_first_not_of(' ', used) != std::string::npos || id < INT32_MIN || id > INT32_MAX)
          throw std::runtime_error("bad command id \"" + number + "\"");
      }
      if (caption.empty()) throw std::runtime_error("an item without a caption");
      caption = Utf8ToCp1252(caption, "caption");
      if (caption.size() > 253) throw std::runtime_error("caption longer than 253 bytes");
      out += static_cast<char>(caption.size());
      out += caption;
      Put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
      haveItem = true;
    } catch (const std::exception& e) {
      throw std::runtime_error(File.string() + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  while (depth-- > 0) out += static_cast<char>(0xFF);
  return out;
}

// ---- word lists -----------------------------------------------------------------

std::string CompileWordList(const fs::path& File) {
  const TListKind kind = ListKindOfName(File.stem().string());
  std::istringstream in(ReadAll(File));
  std::vector<std::string> lines;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = File.string() + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    line = Utf8ToCp1252(line, where);
    for (const char c : line)
      if (static_cast<unsigned char>(c) < 32 && c != '\t')
        throw std::runtime_error(where + ": a control character");
    if (kind != TListKind::Pairs && line.find('\t') != std::string::npos)
      throw std::runtime_error(where + ": a tab in a list that is not a list of pairs");
    if (kind == TListKind::Pairs && std::count(line.begin(), line.end(), '\t') > 1)
      throw std::runtime_error(where + ": more than one tab");
    lines.push_back(line);
  }
  return CompileWordListLines(kind, std::move(lines));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: quillora_rescomp OUTPUT.cpp DATA_ROOT [--root=DIR] FILE...\n";
    return 2;
  }
  try {
    std::vector<fs::path> roots{fs::path(argv[2]).lexically_normal()};
    for (int i = 3; i < argc; ++i)
      if (std::string(argv[i]).rfind("--root=", 0) == 0) roots.push_back(fs::path(argv[i] + 7).lexically_normal());
    struct Item {
      std::string type, name, bytes;
    };
    std::vector<Item> items;
    for (int i = 3; i < argc; ++i) {
      if (std::string(argv[i]).rfind("--root=", 0) == 0) continue;
      const fs::path file = fs::path(argv[i]).lexically_normal();
      fs::path rel;
      for (const fs::path& root : roots) {
        rel = file.lexically_relative(root);
        if (!rel.empty() && *rel.begin() != "..") break;
      }
      if (rel.empty() || *rel.begin() == ".." || std::distance(rel.begin(), rel.end()) != 2)
        throw std::runtime_error(file.string() + ": expected DATA_ROOT/<TYPE>/<NAME>.<ext>");
      Item item;
      item.type = rel.begin()->string();
      item.name = file.stem().string();
      if (file.extension() == ".strtab") {
        item.bytes = CompileStringTable(file);
      } else if (file.extension() == ".menu") {
        item.bytes = CompileMenu(file);
      } else if (file.extension() == ".list") {
        item.bytes = CompileWordList(file);
      } else if (file.extension() == ".hotkeys") {
        item.bytes = CompileHotKeyTable(file);
      } else {
        item.bytes = ReadAll(file);
      }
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
