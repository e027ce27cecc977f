// The text of an HTML fragment (see HtmlText.h).
#include "platform/window/HtmlText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "platform/nls/CodePages.h"

namespace {

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string lowered(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, so a char above 0x7F must pass through unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Elements whose start and end break the text into lines.
bool isBlockElement(const std::string& Name) {
  static constexpr std::string_view blocks[] = {"address", "article", "aside", "blockquote", "dd", "div", "dl",
                                                "dt", "fieldset", "figcaption", "figure", "footer", "form", "h1",
                                                "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main", "nav",
                                                "ol", "p", "pre", "section", "table", "tr", "ul"};
  return std::find(std::begin(blocks), std::end(blocks), Name) != std::end(blocks);
}

// The character a named reference stands for (the common ones), else 0.
char32_t namedReference(const std::string& Name) {
  static constexpr std::pair<std::string_view, char32_t> names[] = {
      {"amp", '&'},        {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
      {"nbsp", 0xA0},      {"copy", 0xA9},      {"reg", 0xAE},       {"trade", 0x2122},   {"hellip", 0x2026},
      {"mdash", 0x2014},   {"ndash", 0x2013},   {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"ldquo", 0x201C},
      {"rdquo", 0x201D},   {"laquo", 0xAB},     {"raquo", 0xBB},     {"bull", 0x2022},    {"middot", 0xB7},
      {"euro", 0x20AC},    {"pound", 0xA3},     {"yen", 0xA5},       {"cent", 0xA2},      {"sect", 0xA7},
      {"deg", 0xB0},       {"plusmn", 0xB1},    {"times", 0xD7},     {"divide", 0xF7},    {"shy", 0xAD},
  };
  for (const auto& [name, c] : names)
    if (name == Name) return c;
  // 0 makes reference() leave the ampersand as plain text. Names match by exact case.
  return 0;
}

void append(std::u16string& Out, char32_t C) {
  if (C >= 0x10000 && C <= 0x10FFFF) {
    // Splits a code point beyond 16 bits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
    Out += static_cast<char16_t>(0xD800 + ((C - 0x10000) >> 10));
    Out += static_cast<char16_t>(0xDC00 + ((C - 0x10000) & 0x3FF));
  } else if (C < 0xD800 || (C > 0xDFFF && C < 0x10000)) {
    Out += static_cast<char16_t>(C);
  }
}

class THtmlText {
 public:
  explicit THtmlText(std::string_view Html) : html_(Html) {}

  std::u16string Run() {
    // Each round must move at_ forward, or the loop would not end: tag() and reference() both do
    // so on every path, even for input they cannot read.
    while (at_ < html_.size()) {
      if (html_[at_] == '<') {
        tag();
        continue;
      }
      if (html_[at_] == '&') {
        text(reference());
        continue;
      }
      // A run of text up to the next tag or reference, as UTF-8.
      std::size_t end = at_;
      while (end < html_.size() && html_[end] != '<' && html_[end] != '&') ++end;
      for (char16_t u : Utf8ToWide(html_.substr(at_, end - at_))) text(u);
      at_ = end;
    }
    while (!out_.empty() && (out_.back() == u'\n' || out_.back() == u'\r' || out_.back() == u' ')) out_.pop_back();
    return out_;
  }

 private:
  void text(char32_t C) {
    if (skipping_) return;
    // Outside pre a blank is only remembered. The next visible character writes it as one space,
    // so "a", three blanks and "b" give "a b", also when tags stand between the blanks.
    if (pre_ == 0 && isBlank(C)) {
      pendingSpace_ = true;
      return;
    }
    // Within pre the line feed alone makes the break, so a CR LF pair gives one break and not two.
    if (pre_ > 0 && C == '\r') return;
    if (pre_ > 0 && C == '\n') {
      lineBreak();
      return;
    }
    // No space is written at the start of the text, of a line or of a table cell.
    if (pendingSpace_ && !out_.empty() && out_.back() != u'\n' && out_.back() != u'\t') out_ += u' ';
    pendingSpace_ = false;
    append(out_, C);
  }

  void lineBreak() {
    pendingSpace_ = false;
    while (!out_.empty() && out_.back() == u' ') out_.pop_back();
    out_ += u"\r\n";
  }

  // A break between blocks: one line break, never a second one.
  void blockBreak() {
    pendingSpace_ = false;
    while (!out_.empty() && out_.back() == u' ') out_.pop_back();
    if (!out_.empty() && out_.back() != u'\n') out_ += u"\r\n";
  }

  char32_t reference() {
    const std::size_t semicolon = html_.find(';', at_);
    // A semicolon more than 12 places on is taken to belong to other text. The ampersand is then
    // output as it is and reading goes on right behind it.
    if (semicolon == std::string_view::npos || semicolon - at_ > 12) {
      ++at_;
      return '&';
    }
    const std::string_view body = html_.substr(at_ + 1, semicolon - at_ - 1);
    char32_t c = 0;
    if (!body.empty() && body[0] == '#') {
      // For "&#x41;" the body is "#x41", the digits are "41" in base 16, and the result is 0x41,
      // the letter A.
      const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
      const std::string digits(body.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long v = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The digits must be used up to the terminator, so "12z" is refused, and so are 0 and values
      // beyond the last code point.
      if (end && *end == 0 && v > 0 && v <= 0x10FFFF) c = static_cast<char32_t>(v);
    } else {
      c = namedReference(std::string(body));
    }
    if (!c) {
      ++at_;
      return '&';
    }
    at_ = semicolon + 1;
    return c;
  }

  void tag() {
    if (html_.compare(at_, 4, "<!--") == 0) {
      // A comment without an end swallows the rest of the input, as does a tag without its closing
      // bracket below.
      const std::size_t end = html_.find("-->", at_ + 4);
      at_ = end == std::string_view::npos ? html_.size() : end + 3;
      return;
    }
    const std::size_t close = html_.find('>', at_);
    if (close == std::string_view::npos) {
      at_ = html_.size();
      return;
    }
    std::string_view inside = html_.substr(at_ + 1, close - at_ - 1);
    at_ = close + 1;
    const bool ending = !inside.empty() && inside[0] == '/';
    if (ending) inside.remove_prefix(1);
    // The name ends at the first character that is not a letter, digit or hyphen, which drops
    // attributes and the slash of "br/".
    std::size_t n = 0;
    while (n < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[n])) || inside[n] == '-')) ++n;
    const std::string name = lowered(inside.substr(0, n));
    if (name == "script" || name == "style" || name == "head" || name == "title") {
      // While this is set, text() drops characters and no breaks or tabs are written; tags are
      // still read, so that the end tag can clear it.
      skipping_ = !ending;
      return;
    }
    if (name == "br") {
      if (!skipping_) lineBreak();
    } else if (name == "td" || name == "th") {
      // Cells of a row apart by tabs.
      if (!ending && !skipping_ && !out_.empty() && out_.back() != u'\n') {
        while (!out_.empty() && out_.back() == u' ') out_.pop_back();
        out_ += u'\t';
        pendingSpace_ = false;
      }
    } else if (isBlockElement(name)) {
      if (!skipping_) blockBreak();
      // A depth rather than a flag, so nested pre elements work; a stray end tag cannot take it
      // below 0.
      if (name == "pre") pre_ = std::max(0, pre_ + (ending ? -1 : 1));
    }
  }

  // A view of the caller's bytes, not a copy, so they must outlive the object. HtmlToText keeps to
  // this by using a temporary.
  std::string_view html_;
  std::size_t at_ = 0;
  std::u16string out_;
  bool pendingSpace_ = false;
  bool skipping_ = false;
  int pre_ = 0;
};

}  // namespace

std::u16string HtmlToText(std::string_view Html) { return THtmlText(Html).Run(); }
