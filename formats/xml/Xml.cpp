/*
 * Turns XML bytes into trees of TXML elements, writes such trees back as UTF-8, and can hand out
 * the children of one chosen element one at a time. TXmlScanner does all the byte reading:
 * ParseBytes runs it once over a whole text, while TXmlChildReader keeps it alive between calls of
 * Next. Attributes are not stored in the elements: names and values go into two parallel global
 * lists, and an element holds only its first and last index there. These lists and the Xml...
 * switches are shared by the whole process, so parsing must stay on one thread at a time. Failed
 * lookups and texts without an element give NullXml instead of a null pointer.
 */
#include "formats/xml/Xml.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "formats/common/FileHelpers.h"
#include "platform/nls/CodePages.h"

namespace {

// The one shared element that stands for "nothing". Its Rels points back to itself, so code that
// follows Rels from a failed lookup lands here again and not on a null pointer.
TXML* MakeNullXml() {
  static TXML instance;
  instance.Rels = &instance;
  return &instance;
}

bool IsBlank(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Strips only U+0020. A tab at either end, which Decode lets through, stays.
void TrimBlanks(std::u16string& s) {
  std::size_t first = 0;
  while (first < s.size() && s[first] == u' ') ++first;
  std::size_t last = s.size();
  while (last > first && s[last - 1] == u' ') --last;
  if (first > 0 || last < s.size()) s = s.substr(first, last - first);
}

// Code points from 0x10000 up become a surrogate pair. 0x1F600 less 0x10000 is 0xF600, whose upper
// part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00. Callers must have ruled out
// surrogates and values above 0x10FFFF.
void AppendCodePoint(std::u16string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Whether a text run of the element loses its blanks at both ends.
bool ShouldTrim(const TXML& el) {
  // Outside ODF mode the global switch and the inherited xml:space decide together. In ODF mode
  // neither is looked at and the element name alone decides.
  if (!XmlOdfSpaces) return XmlTrimText && el.PreserveSpace == 0;
  const std::string& n = el.Name;
  if (n.size() > 5 && StartsWith(n, "text:")) {
    const bool keep = n == "text:a" || n == "text:h" || n == "text:p" || n == "text:span" ||
                      n == "text:bookmark" || StartsWith(n, "text:bookmark-e") ||
                      StartsWith(n, "text:bookmark-s") || (n.size() >= 14 && StartsWith(n, "text:ref-poin"));
    return !keep;
  }
  const bool keep = n.size() == 11 && (StartsWith(n, "numb") || n.compare(4, 4, "er:t") == 0);
  return !keep;
}

}  // namespace

// The only reader of the bytes. It can stop at the start of the content of a
// named element (the streamed element) and hand that element's children out
// one at a time, so that a large part is never held as one tree.
class TXmlScanner {
 public:
  TXmlScanner(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

  // Makes ScanElement stop at the first element with that name that has content.
  void PauseAt(std::string Name) {
    // Has to be set before the root is scanned. The pause works once, because ScanContent clears
    // pausing_ at the first match; an element closed by "/>" never gets there and is passed over.
    pauseName_ = std::move(Name);
    pausing_ = true;
  }
  TXML* Streamed() const { return streamed_; }
  // Called when the root has been scanned: the ancestors of the streamed element are known.
  void EndUnwinding() { unwinding_ = false; }
  const unsigned char* Position() const { return p_; }

  // The next child of the streamed element (an element, a kept comment or, with
  // XmlTextNodes, a text run); nullptr after its end tag, when the content of
  // its ancestors is read to their ends as ScanElement would have.
  TXML* NextStreamedChild() {
    // The child is returned without being added to the streamed element, so the caller must free
    // it. Elements, comments and text runs go through the same ScanElement and ScanText as in a
    // full parse.
    if (!streamed_) return nullptr;
    TXML& el = *streamed_;
    while (p_ < end_) {
      if (*p_ == '<') {
        if (p_ + 1 < end_ && p_[1] == '/') {
          SkipEndTag();
          break;
        }
        // ScanElement returns nullptr for a comment, but ScanComment may have added one to el. A
        // grown Count reveals it, and lowering Count detaches it again so that it is handed out
        // like any other child.
        const std::int32_t before = el.Count;
        if (TXML* child = ScanElement(&el, streamedDepth_ + 1)) return child;
        if (el.Count > before) {  // a kept comment
          TXML* comment = el.Child(el.Count - 1);
          --el.Count;
          return comment;
        }
        // The tag was a declaration or a comment that is not kept, so reading goes on behind it.
        continue;
      }
      if (TXML* run = ScanText(el)) return run;
    }
    // Cleared first, so that later calls return nullptr at once. Then the ancestors are finished
    // from the inside out: with c streamed inside b inside a, the rest of b is read up to its end
    // tag, then the rest of a.
    streamed_ = nullptr;
    for (const auto& [ancestor, depth] : resume_) ScanContent(*ancestor, depth);
    resume_.clear();
    return nullptr;
  }

  // One element with its content; nullptr when the tag was a comment or a
  // declaration inside a parent, or when the text ended.
  TXML* ScanElement(TXML* parent, int depth) {
    // Only the root search, which has no parent, goes round more than once: it passes over the
    // prolog, its comments and any bytes before the first "<". Inside a parent one tag is handled
    // per call, so that text following a comment is left to ScanContent.
    for (;;) {
      while (p_ < end_ && *p_ != '<') ++p_;
      if (p_ >= end_) return nullptr;
      ++p_;
      const unsigned char* nameStart = p_;
      while (p_ < end_ && !IsBlank(*p_) && *p_ != '/' && *p_ != '>') ++p_;
      std::string name(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p_ - nameStart));
      if (name.empty() || name[0] == '!' || name[0] == '?') {
        if (name == "!--")
          ScanComment(parent);
        else
          SkipDeclaration();
        if (parent) return nullptr;
        continue;
      }
      // Each nesting level is a further recursion of ScanElement and ScanContent, so the limit
      // bounds the stack. It is checked before the element is allocated, which leaves nothing to
      // free at this level.
      if (depth > XmlMaxDepth) throw EFormatError("The XML elements are nested too deeply.");
      auto* el = new TXML(std::move(name));
      try {
        // The parent's setting has to be in place before the attributes are read, since an
        // xml:space of the element itself overrides it.
        if (parent) el->PreserveSpace = parent->PreserveSpace;
        if (!ScanAttributes(*el)) return el;
        ScanContent(*el, depth);
      } catch (...) {
        // A child is added to its parent only after its scan has returned. On an exception each
        // level therefore frees just its own element and the finished children below it, and
        // nothing is freed twice.
        el->FreeTree();
        throw;
      }
      return el;
    }
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  // Reused for each attribute, so that scanning one allocates only what the lists keep.
  std::string attrName_;
  std::u16string attrValue_;
  // Streaming: the name to stop at, the element stopped at and the ancestors
  // whose content is still to be read, innermost first.
  std::string pauseName_;
  bool pausing_ = false;
  bool unwinding_ = false;  // returning from the streamed element to the root
  TXML* streamed_ = nullptr;
  int streamedDepth_ = 0;
  std::vector<std::pair<TXML*, int>> resume_;

  // Any end tag closes the element being read, as its name is not compared. Without a ">" the rest
  // of the text is consumed.
  void SkipEndTag() {
    const void* close = std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_));
    p_ = close ? static_cast<const unsigned char*>(close) + 1 : end_;
  }

  // One text run of the element: a "content:qlr" child with XmlTextNodes
  // (returned, not yet added), else appended to the element's text.
  TXML* ScanText(TXML& el) {
    const bool trim = ShouldTrim(el);
    if (XmlTextNodes) {
      auto* run = new TXML("content:qlr");
      // A run that holds only blanks still yields a node when trimming is on, with empty text.
      Decode(run->Text, '<');
      if (trim) TrimBlanks(run->Text);
      return run;
    }
    Decode(el.Text, '<');
    // Trims the whole text gathered so far, not just the new run. For "a ", a child element and
    // then " c", the first run leaves "a" and the second makes it "a c".
    if (trim) TrimBlanks(el.Text);
    return nullptr;
  }

  void ScanComment(TXML* parent) {
    const unsigned char* start = p_;
    const unsigned char* stop = end_;
    // Looks for the closing "-->"; a comment without one extends to the end of the text.
    for (const unsigned char* q = p_; q + 2 < end_; ++q) {
      if (q[0] == '-' && q[1] == '-' && q[2] == '>') {
        stop = q;
        break;
      }
    }
    p_ = stop < end_ ? stop + 3 : end_;
    const std::string collected(reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start));
    // Keeps only comments in the form that WriteElement produces. From "<!-- qlr:x=5 -->" the
    // collected part is " qlr:x=5 "; dropping one character at each end leaves "qlr:x=5", which
    // becomes an element named "qlr:x" with the text "5".
    if (!parent || collected.size() < 5 || collected.compare(1, 4, "qlr:") != 0) return;
    const std::string rest = collected.substr(1, collected.size() - 2);
    const std::size_t eq = rest.find('=');
    if (eq == std::string::npos) return;
    auto* el = new TXML(rest.substr(0, eq));
    const std::string value = rest.substr(eq + 1);
    // The value is taken literally, without decoding references. Bytes that are not valid UTF-8
    // are read in the system code page.
    el->Text = IsValidUtf8(value) ? Utf8ToWide(value) : AnsiToWide(value);
    parent->Add(el);
  }

  void SkipDeclaration() {
    // The opening "<" is already consumed and counts as one. Counting nested brackets lets a
    // DOCTYPE with declarations inside end at its own ">" and not at the first inner one.
    int depth = 1;
    while (p_ < end_) {
      const unsigned char c = *p_++;
      if (c == '<') {
        ++depth;
      } else if (c == '>') {
        if (--depth == 0) return;
      }
    }
  }

  // False when the element ended with "/>" or with the text.
  bool ScanAttributes(TXML& el) {
    for (;;) {
      while (p_ < end_ && IsBlank(*p_)) ++p_;
      if (p_ >= end_) return false;
      if (*p_ == '/') {
        while (p_ < end_ && *p_ != '>') ++p_;
        if (p_ < end_) ++p_;
        return false;
      }
      if (*p_ == '>') {
        ++p_;
        return true;
      }
      const unsigned char* nameStart = p_;
      while (p_ < end_ && !IsBlank(*p_) && *p_ != '/' && *p_ != '=' && *p_ != '>') ++p_;
      attrName_.assign(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p_ - nameStart));
      while (p_ < end_ && (IsBlank(*p_) || *p_ == '=')) ++p_;
      if (p_ < end_ && *p_ == '"') {
        ++p_;
        attrValue_.clear();
        Decode(attrValue_, '"');
        if (p_ < end_) ++p_;
        if (!attrName_.empty()) {
          // "default" switches preserving off and any other value switches it on. Children inherit
          // the result.
          if (!XmlOdfSpaces && attrName_ == "xml:space") el.PreserveSpace = attrValue_ == u"default" ? 0 : 1;
          XmlAttrNames->Add(attrName_);
          XmlAttrValues->Add(attrValue_);
          // All attributes of an element are read before its content, so its indexes are
          // contiguous. With empty lists, an element a with two attributes gets 0 to 1, and a
          // child b with one attribute gets 2 to 2.
          el.LastAttr = XmlAttrNames->Count - 1;
          if (el.FirstAttr == -1) el.FirstAttr = el.LastAttr;
        }
      }
    }
  }

  void ScanContent(TXML& el, int depth) {
    // Stops right behind the start tag with the content still unread. From here every open
    // ScanElement and ScanContent returns, until the caller of the root scan has control again.
    if (pausing_ && el.Name == pauseName_) {
      pausing_ = false;
      unwinding_ = true;
      streamed_ = &el;
      streamedDepth_ = depth;
      return;
    }
    while (p_ < end_) {
      if (*p_ == '<') {
        if (p_ + 1 < end_ && p_[1] == '/') {
          SkipEndTag();
          return;
        }
        if (TXML* child = ScanElement(&el, depth + 1)) el.Add(child);
        // Checked after the child was added, so the path from the root down to the streamed
        // element is already linked. Each ancestor notes itself on the way out, which gives
        // resume_ its innermost-first order.
        if (unwinding_) {
          resume_.emplace_back(&el, depth);
          return;
        }
        continue;
      }
      if (TXML* run = ScanText(el)) el.Add(run);
    }
  }

  // Text up to the terminator (not consumed) or the end of the text.
  void Decode(std::u16string& out, unsigned char terminator) {
    while (p_ < end_ && *p_ != terminator) {
      // A run of plain characters goes in at once.
      const unsigned char* run = p_;
      while (run < end_ && *run >= 32 && *run < 0x80 && *run != terminator && *run != '&') ++run;
      if (run > p_) {
        out.append(p_, run);
        p_ = run;
        continue;
      }
      const unsigned char c = *p_;
      if (c == '&') {
        DecodeReference(out);
        continue;
      }
      if (c < 0x80) {
        // Of the control characters only the tab is kept. Line breaks vanish without a
        // replacement, so "a", LF, "b" becomes "ab".
        if (c == 9 || c >= 32) out += static_cast<char16_t>(c);
        ++p_;
        continue;
      }
      int need;
      std::uint32_t cp;
      if ((c & 0xE0) == 0xC0) {
        need = 1;
        cp = c & 0x1F;
      } else if ((c & 0xF0) == 0xE0) {
        need = 2;
        cp = c & 0x0F;
      } else if ((c & 0xF8) == 0xF0) {
        need = 3;
        cp = c & 0x07;
      } else {
        ++p_;  // a stray continuation byte or an invalid lead byte
        continue;
      }
      // The lead byte and all its continuation bytes must lie inside the text. E2 82 AC needs two:
      // cp starts as 2, becomes 0x82 and then 0x20AC.
      bool complete = end_ - p_ > need;
      for (int k = 1; complete && k <= need; ++k) {
        if ((p_[k] & 0xC0) != 0x80)
          complete = false;
        else
          cp = (cp << 6) | (p_[k] & 0x3F);
      }
      if (!complete) {
        ++p_;  // a broken sequence loses its lead byte only
        continue;
      }
      p_ += need + 1;
      // Encoded surrogates and values beyond the Unicode range are consumed but add nothing.
      if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) continue;
      AppendCodePoint(out, cp);
    }
  }

  bool Matches(const char* s) const {
    const std::size_t n = std::strlen(s);
    return static_cast<std::size_t>(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
  }

  void DecodeReference(std::u16string& out) {
    static const struct {
      const char* text;
      char16_t c;
    } named[] = {{"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&apos;", u'\''}, {"&quot;", u'"'}};
    for (const auto& n : named) {
      if (Matches(n.text)) {
        out += n.c;
        p_ += std::strlen(n.text);
        return;
      }
    }
    if (end_ - p_ > 2 && p_[1] == '#') {
      const unsigned char* q = p_ + 2;
      const bool hex = q < end_ && *q == 'x';
      if (hex) ++q;
      std::uint32_t value = 0;
      int digits = 0;
      for (; q < end_; ++q) {
        int d;
        if (*q >= '0' && *q <= '9') d = *q - '0';
        else if (hex && *q >= 'a' && *q <= 'f') d = *q - 'a' + 10;
        else if (hex && *q >= 'A' && *q <= 'F') d = *q - 'A' + 10;
        else break;
        // Stops growing once the value is out of range, so a long row of digits cannot overflow:
        // the largest result is 0x10FFFF * 16 + 15, which fits 32 bits. The remaining digits are
        // still consumed.
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++digits;
      }
      if (digits > 0 && q < end_ && *q == ';') {
        p_ = q + 1;
        // A well-formed reference to a control character or a surrogate is consumed without
        // output. "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A.
        if (value >= 32 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) AppendCodePoint(out, value);
        return;
      }
    }
    // Any other reference is dropped up to its ";". Without one, only the "&" goes.
    const void* semi = std::memchr(p_, ';', static_cast<std::size_t>(end_ - p_));
    p_ = semi ? static_cast<const unsigned char*>(semi) + 1 : p_ + 1;
  }
};

namespace {

// Attribute escapes quotes as well as the markup characters, Text leaves quotes alone, and Raw
// writes printable ASCII untouched for use inside comments.
enum class TEscape { Text, Attribute, Raw };

// UTF-8 of the text with the XML escapes of its kind; control characters that
// XML forbids are dropped.
void EscapeInto(std::string& out, std::u16string_view s, TEscape kind) {
  const bool attribute = kind == TEscape::Attribute;
  const bool raw = kind == TEscape::Raw;
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::uint32_t c = s[i];
    if (c < 0x80) {
      if (raw && c >= 32) {
        out += static_cast<char>(c);
        continue;
      }
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
          if (attribute) out += "&quot;";
          else out += '"';
          break;
        case '\'':
          if (attribute) out += "&apos;";
          else out += '\'';
          break;
        default:
          // Control characters other than tab, LF and CR are not allowed in XML.
          if (c >= 32 || c == 9 || c == 10 || c == 13) out += static_cast<char>(c);
      }
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins the pair and skips its second half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600, written below as four bytes.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate half
    } else if (c == 0xFFFE || c == 0xFFFF) {
      // XML does not allow these two code points, so they are left out.
      continue;
    }
    if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

void WriteElement(std::string& out, const TXML& el, bool preserve) {
  if (el.IsRaw) {
    // The name of a raw element holds finished markup. It goes out unescaped, and its text,
    // attributes and children are not written.
    out += el.Name;
    return;
  }
  if (XmlWriteLineBreaks) out += "\r\n";
  if (el.IsComment) {
    out += "<!-- ";
    out += el.Name;
    out += '=';
    EscapeInto(out, el.Text, TEscape::Raw);
    out += " -->";
    return;
  }
  out += '<';
  out += el.Name;
  bool hasSpaceAttr = false;
  if (el.FirstAttr >= 0 && XmlAttrNames && XmlAttrValues) {
    // The lists can be shorter than when the element was built, because Done cuts them and they
    // can be freed and created anew. The smaller bound prevents reading past their ends.
    const std::int32_t last = std::min({el.LastAttr, XmlAttrNames->Count - 1, XmlAttrValues->Count - 1});
    for (std::int32_t i = el.FirstAttr; i <= last; ++i) {
      if (XmlAttrNames->Ref(i) == "xml:space") hasSpaceAttr = true;
      out += ' ';
      out += XmlAttrNames->Ref(i);
      out += "=\"";
      EscapeInto(out, XmlAttrValues->GetString(i), TEscape::Attribute);
      out += '"';
    }
  }
  // An element that states xml:space itself does not get it twice.
  if (preserve && !hasSpaceAttr && !el.Text.empty() && (el.Text.front() == u' ' || el.Text.back() == u' '))
    out += " xml:space=\"preserve\"";
  if (el.Text.empty() && el.Count == 0) {
    out += "/>";
    return;
  }
  out += '>';
  // The text of an element goes out in one piece ahead of its children, so text that stood between
  // children does not return to its old place.
  EscapeInto(out, el.Text, TEscape::Text);
  for (std::int32_t i = 0; i < el.Count; ++i) WriteElement(out, *el.Child(i), preserve);
  if (XmlWriteLineBreaks && el.Count > 0) out += "\r\n";
  out += "</";
  out += el.Name;
  out += '>';
}

// These own the lists. The global pointers XmlAttrNames and XmlAttrValues only refer to them and
// must change together with them.
std::unique_ptr<TStringList> attrNames;
std::unique_ptr<TWideStringList> attrValues;

}  // namespace

TXML* const NullXml = MakeNullXml();
TStringList* XmlAttrNames = nullptr;
TWideStringList* XmlAttrValues = nullptr;
bool XmlWriteLineBreaks = false;
bool XmlTrimText = false;
bool XmlTextNodes = false;
bool XmlOdfSpaces = false;

// Replaces lists that already exist. Elements built before keep their old indexes, which then
// refer to whatever is added to the new lists.
void CreateXmlAttrLists() {
  attrNames = std::make_unique<TStringList>();
  attrNames->CaseSensitive = true;
  attrValues = std::make_unique<TWideStringList>();
  attrValues->CaseSensitive = true;
  XmlAttrNames = attrNames.get();
  XmlAttrValues = attrValues.get();
}

// The global pointers are cleared before the lists go. Elements that are still alive afterwards
// behave as if they had no attributes.
void FreeXmlAttrLists() {
  XmlAttrNames = nullptr;
  XmlAttrValues = nullptr;
  attrNames.reset();
  attrValues.reset();
}

TXML* TXML::AddChild(const std::string& ChildName) {
  auto* child = new TXML(ChildName);
  Add(child);
  return child;
}

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Text in the system code page to UTF-16; ASCII needs no converter.
std::u16string WidenAnsi(std::string_view s) {
  if (IsAscii(s)) return std::u16string(s.begin(), s.end());
  return AnsiToWide(s);
}

std::string NarrowAnsi(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= 0x80) return WideToAnsi(s);
  return std::string(s.begin(), s.end());
}

}  // namespace

void TXML::AddAttr(const std::string& AttrName, const std::string& Value) { AddAttrWide(AttrName, WidenAnsi(Value)); }

void TXML::AddAttrWide(const std::string& AttrName, const std::u16string& Value) {
  // Copies first: the arguments may be items of the lists themselves.
  std::string name = AttrName;
  std::u16string value = Value;
  if (!XmlAttrNames || !XmlAttrValues) CreateXmlAttrLists();
  XmlAttrNames->Add(name);
  XmlAttrValues->Add(value);
  // The range of an element covers everything added between its first and last attribute. All
  // attributes of one element must therefore be added before another element gets any, or the
  // foreign ones count as its own.
  LastAttr = XmlAttrNames->Count - 1;
  if (FirstAttr == -1) FirstAttr = LastAttr;
}

// With duplicate names the first one wins. On failure Value keeps what it held, whereas GetWAttr
// empties it.
bool TXML::GetAttr(const std::string& AttrName, std::u16string& Value) const {
  if (FirstAttr < 0 || !XmlAttrNames || !XmlAttrValues) return false;
  const std::int32_t last = std::min({LastAttr, XmlAttrNames->Count - 1, XmlAttrValues->Count - 1});
  for (std::int32_t i = FirstAttr; i <= last; ++i) {
    if (XmlAttrNames->Ref(i) == AttrName) {
      Value = XmlAttrValues->GetString(i);
      return true;
    }
  }
  return false;
}

bool TXML::GetWAttr(const std::string& AttrName, std::u16string& Value) const {
  if (GetAttr("w:" + AttrName, Value)) return true;
  Value.clear();
  return false;
}

bool TXML::GetWAttrAnsi(const std::string& AttrName, std::string& Value) const {
  std::u16string wide;
  const bool found = GetWAttr(AttrName, wide);
  Value = NarrowAnsi(wide);
  return found;
}

// Looks at direct children only and returns the first match. A miss gives NullXml, so lookups can
// be chained without a check after each step.
TXML* TXML::FindChild(const std::string& ChildName) const {
  for (std::int32_t i = 0; i < Count; ++i)
    if (Child(i)->Name == ChildName) return Child(i);
  return NullXml;
}

TXML* TXML::FindChildByAttr(const std::string& ChildName, const std::string& AttrName,
                            const std::u16string& AttrValue) const {
  for (std::int32_t i = 0; i < Count; ++i) {
    TXML* child = Child(i);
    std::u16string value;
    if (child->Name == ChildName && child->GetAttr(AttrName, value) && value == AttrValue) return child;
  }
  return NullXml;
}

// Works only on elements made with new, and the pointer is dead afterwards. A parent is not told,
// so the caller must make sure that none still lists this element. The attribute slots stay in the
// global lists.
void TXML::FreeTree() {
  for (std::int32_t i = Count - 1; i >= 0; --i) Child(i)->FreeTree();
  if (this == NullXml) return;
  // Elements are not kept for reuse: a freed tree gives its memory back at once.
  Count = 0;
  delete this;
}

std::string XmlToText(const TXML& Root, const std::string& Header) {
  std::string out = Header;
  WriteElement(out, Root, Root.PreserveSpace == 1);
  return out;
}

void XmlAppendText(std::string& Out, const TXML& Element) {
  WriteElement(Out, Element, Element.PreserveSpace == 1);
}

void XmlAppendEscaped(std::string& Out, std::u16string_view Text, bool Attribute) {
  EscapeInto(Out, Text, Attribute ? TEscape::Attribute : TEscape::Text);
}

void TXML::SaveToFile(const std::string& Header) {
  const std::string text = XmlToText(*this, Header);
  formats::SaveBytesReplacing(FileName, text.data(), text.size());
}

namespace {

// The bytes up to the first zero byte (the text ends there).
const unsigned char* TextEnd(const unsigned char* Begin, std::size_t Size) {
  // Both whole-text parsing and streaming cut the input here, so anything behind a zero byte is
  // ignored.
  const void* zero = std::memchr(Begin, 0, Size);
  return zero ? static_cast<const unsigned char*>(zero) : Begin + Size;
}

TXML* ParseBytes(const void* Data, std::size_t Size) {
  const auto* begin = static_cast<const unsigned char*>(Data);
  if (!begin || Size == 0) return NullXml;
  if (!XmlAttrNames || !XmlAttrValues) CreateXmlAttrLists();
  TXmlScanner scanner(begin, TextEnd(begin, Size));
  TXML* root = scanner.ScanElement(nullptr, 0);
  return root ? root : NullXml;
}

}  // namespace

// The parsing switches are remembered here because Next may run much later, when other code has
// set them differently.
TXmlChildReader::TXmlChildReader(std::string Text, const std::string& ElementName)
    : trimText_(XmlTrimText), textNodes_(XmlTextNodes), odfSpaces_(XmlOdfSpaces) {
  if (Text.size() >= mapThreshold) {
    unsigned char* buffer = hold(Text.size());
    std::memcpy(buffer, Text.data(), Text.size());
  } else {
    // The size is read before the move, and bytes_ is taken from text_ after it, because a short
    // string keeps its characters inside the object itself.
    size_ = Text.size();
    text_ = std::move(Text);
    bytes_ = reinterpret_cast<const unsigned char*>(text_.data());
  }
  start(ElementName);
}

TXmlChildReader::TXmlChildReader(std::size_t Size, const std::function<void(unsigned char* Buffer)>& Fill,
                                 const std::string& ElementName)
    : trimText_(XmlTrimText), textNodes_(XmlTextNodes), odfSpaces_(XmlOdfSpaces) {
  // The buffer starts out filled with zeros. If Fill writes less than Size bytes, the text ends at
  // the first zero left.
  unsigned char* buffer = hold(Size);
  try {
    Fill(buffer);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the mapping is released by hand.
    // The call of start stays outside this try because it does its own unmapping.
    if (map_) ::munmap(map_, size_);
    throw;
  }
  start(ElementName);
}

unsigned char* TXmlChildReader::hold(std::size_t Size) {
  size_ = Size;
  // A large text goes into pages of its own, which are given back to the
  // system as the reading passes them; should that fail, a string holds it.
  void* map = Size >= mapThreshold
                  ? ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : MAP_FAILED;
  if (map != MAP_FAILED) {
    map_ = static_cast<unsigned char*>(map);
    bytes_ = map_;
    return map_;
  }
  text_.assign(Size, '\0');
  bytes_ = reinterpret_cast<const unsigned char*>(text_.data());
  return reinterpret_cast<unsigned char*>(text_.data());
}

void TXmlChildReader::start(const std::string& ElementName) {
  // Without a scanner Next returns nullptr at once and Offset gives 0.
  if (size_ == 0) return;
  try {
    if (!XmlAttrNames || !XmlAttrValues) CreateXmlAttrLists();
    scanner_ = std::make_unique<TXmlScanner>(bytes_, TextEnd(bytes_, size_));
    scanner_->PauseAt(ElementName);
    // Reads up to the content of the named element. If no such element with content exists, the
    // whole text is read into the tree here and Next has nothing to hand out.
    TXML* root = scanner_->ScanElement(nullptr, 0);
    scanner_->EndUnwinding();
    if (root) root_ = root;
    if (scanner_->Streamed()) element_ = scanner_->Streamed();
  } catch (...) {
    if (map_) ::munmap(map_, size_);
    throw;
  }
}

TXmlChildReader::~TXmlChildReader() {
  if (map_) ::munmap(map_, size_);
}

void TXmlChildReader::releaseRead() {
  if (!map_) return;
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounds down to a page boundary, so the page still being read stays: with pages of 4096 bytes,
  // offset 10000 gives 8192. Released pages would read as zeros, which does no harm because the
  // scanner only moves forward and copies what it keeps.
  const std::size_t upTo = Offset() / page * page;
  // Waits until at least releaseStep bytes can go, to avoid a system call for every child.
  if (upTo < released_ + releaseStep) return;
  ::madvise(map_ + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

TXML* TXmlChildReader::Next() {
  if (!scanner_ || !scanner_->Streamed()) return nullptr;
  // Saves the caller's switches and puts them back on every way out, including an exception from
  // the scanner.
  struct TSwitches {
    bool Trim = XmlTrimText, Nodes = XmlTextNodes, Odf = XmlOdfSpaces;
    ~TSwitches() {
      XmlTrimText = Trim;
      XmlTextNodes = Nodes;
      XmlOdfSpaces = Odf;
    }
  } restore;
  XmlTrimText = trimText_;
  XmlTextNodes = textNodes_;
  XmlOdfSpaces = odfSpaces_;
  if (!XmlAttrNames || !XmlAttrValues) CreateXmlAttrLists();
  // Marks where the attributes of this child and its descendants begin and, after the scan, where
  // they end. Done needs both to take them off again.
  attrMark_ = XmlAttrNames->Count;
  releaseRead();
  TXML* child = scanner_->NextStreamedChild();
  attrEnd_ = XmlAttrNames->Count;
  return child;
}

void TXmlChildReader::Done(TXML* Child) {
  if (!Child || Child == NullXml) return;
  // Has to be worked out before FreeTree, after which Child may not be touched. Attributes that
  // begin before the mark belong to a child from an earlier call of Next.
  const bool last = Child->FirstAttr < 0 || Child->FirstAttr >= attrMark_;
  Child->FreeTree();
  // The attributes of the child are the last in the lists unless something
  // was parsed since: then their slots stay.
  if (last && XmlAttrNames && XmlAttrValues && XmlAttrNames->Count == attrEnd_ &&
      XmlAttrValues->Count == attrEnd_ && attrMark_ <= attrEnd_) {
    // With a mark of 10 and an end of 14, both lists shrink back to 10 entries, so they do not
    // grow with the number of children read. Had another parse raised the count to 20, cutting
    // would take away attributes of living elements.
    XmlAttrNames->SetCount(attrMark_);
    while (XmlAttrValues->Count > attrMark_) XmlAttrValues->Delete(XmlAttrValues->Count - 1);
    attrEnd_ = attrMark_;
  }
}

std::size_t TXmlChildReader::Offset() const {
  return scanner_ ? static_cast<std::size_t>(scanner_->Position() - bytes_) : size_;
}

TXML* ParseXmlText(std::string_view Text) { return ParseBytes(Text.data(), Text.size()); }

TXML* ParseXmlFile(const std::string& FileName, TList* Trees) {
  std::error_code ec;
  // A missing file, a directory or a failed query all give NullXml; the error code variant keeps
  // the check from throwing.
  if (!std::filesystem::is_regular_file(FileName, ec)) return NullXml;
  TMemory data;
  data.LoadFromFile(FileName);
  TXML* root = ParseBytes(data.Data, static_cast<std::size_t>(data.Size));
  data.Clear();
  // The shared null element must not receive a file name or enter Trees, where it would pass for a
  // parsed document.
  if (root == NullXml) return NullXml;
  root->FileName = FileName;
  if (Trees) Trees->Add(root);
  return root;
}
