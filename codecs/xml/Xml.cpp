#include "codecs/xml/Xml.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codecs/common/FileHelpers.h"
#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "platform/nls/CodePages.h"

// ---- Interned names ----

struct TXmlName::TEntry {
  std::string Text;
  std::uint32_t Uses = 0;
};

namespace {

struct TNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  std::size_t operator()(const std::unique_ptr<TXmlName::TEntry>& e) const { return (*this)(e->Text); }
};
struct TNameEqual {
  using is_transparent = void;
  static std::string_view key(std::string_view s) { return s; }
  static std::string_view key(const std::unique_ptr<TXmlName::TEntry>& e) { return e->Text; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return key(a) == key(b);
  }
};
using TNamePool = std::unordered_set<std::unique_ptr<TXmlName::TEntry>, TNameHash, TNameEqual>;

// Never destroyed: trees freed while the program exits may still let go of names.
TNamePool& namePool() {
  static auto* pool = new TNamePool();
  return *pool;
}

const std::string& emptyName() {
  static const std::string empty;
  return empty;
}

}  // namespace

TXmlName::TXmlName(std::string_view Name) {
  if (Name.empty()) return;
  TNamePool& pool = namePool();
  auto found = pool.find(Name);
  if (found == pool.end()) {
    auto entry = std::make_unique<TEntry>();
    entry->Text.assign(Name);
    found = pool.insert(std::move(entry)).first;
  }
  entry_ = found->get();
  ++entry_->Uses;
}

TXmlName::TXmlName(const TXmlName& Other) noexcept : entry_(Other.entry_) {
  if (entry_) ++entry_->Uses;
}

TXmlName& TXmlName::operator=(const TXmlName& Other) noexcept {
  if (Other.entry_) ++Other.entry_->Uses;
  letGo(entry_);
  entry_ = Other.entry_;
  return *this;
}

TXmlName& TXmlName::operator=(TXmlName&& Other) noexcept {
  if (this != &Other) {
    letGo(entry_);
    entry_ = Other.entry_;
    Other.entry_ = nullptr;
  }
  return *this;
}

void TXmlName::letGo(TEntry* Entry) {
  if (!Entry || --Entry->Uses > 0) return;
  TNamePool& pool = namePool();
  auto found = pool.find(std::string_view(Entry->Text));
  if (found != pool.end()) pool.erase(found);
}

const std::string& TXmlName::str() const { return entry_ ? entry_->Text : emptyName(); }

std::size_t TXmlName::InternedCount() { return namePool().size(); }

// ---- Text ----

TXmlText& TXmlText::operator=(std::u16string_view Text) {
  if (Text.empty()) {
    release();
    return *this;
  }
  auto* own = new char16_t[Text.size()];
  std::copy(Text.begin(), Text.end(), own);
  release();
  data_ = own;
  size_ = static_cast<std::uint32_t>(Text.size());
  owned_ = true;
  return *this;
}

TXmlText& TXmlText::operator+=(std::u16string_view More) {
  if (More.empty()) return *this;
  std::u16string joined(view());
  joined += More;
  return *this = joined;
}

void TXmlText::release() {
  if (owned_) delete[] data_;
  data_ = u"";
  size_ = 0;
  owned_ = false;
}

// ---- What only a root keeps ----

struct TXML::TRootRecord {
  std::string FileName;
  TXML* Rels = nullptr;
  std::vector<std::unique_ptr<TXmlAttr[]>> AttrArrays;
  std::vector<std::unique_ptr<char16_t[]>> TextBuffers;
};

TXML::TXML() = default;
TXML::TXML(std::string_view name) : Name(name) {}
TXML::~TXML() { releaseAttrs(); }

void TXML::releaseAttrs() {
  if (attrsOwned_) delete[] attrs_;
  attrs_ = nullptr;
  attrCount_ = 0;
  attrsOwned_ = false;
}

TXML::TRootRecord& TXML::rootRecord() {
  if (!root_) root_ = std::make_unique<TRootRecord>();
  return *root_;
}

const std::string& TXML::FileName() const { return root_ ? root_->FileName : emptyName(); }
void TXML::SetFileName(std::string Name) { rootRecord().FileName = std::move(Name); }
TXML* TXML::Rels() const { return root_ ? root_->Rels : nullptr; }
void TXML::SetRels(TXML* Tree) { rootRecord().Rels = Tree; }
void TXML::KeepParsed(std::unique_ptr<TXmlAttr[]> Attrs, std::unique_ptr<char16_t[]> Text) {
  TRootRecord& record = rootRecord();
  if (Attrs) record.AttrArrays.push_back(std::move(Attrs));
  if (Text) record.TextBuffers.push_back(std::move(Text));
}

namespace {

TXML* MakeNullXml() {
  static TXML instance;
  instance.SetRels(&instance);
  return &instance;
}

bool IsBlank(unsigned char c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Drops the blanks at both ends of the text from From on.
void TrimBlanks(std::u16string& s, std::size_t From) {
  std::size_t first = From;
  while (first < s.size() && s[first] == u' ') ++first;
  std::size_t last = s.size();
  while (last > first && s[last - 1] == u' ') --last;
  s.resize(last);
  s.erase(From, first - From);
}

// Whether a text run of the element loses its blanks at both ends.
bool ShouldTrim(const TXML& el) {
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

// The buffers of a streamed child: its text and attributes, kept by the
// reader for the children after it once it is given back.
struct TXmlUnitStore {
  TXML* Owner = nullptr;
  std::unique_ptr<char16_t[]> Text;
  std::size_t TextCapacity = 0;
  std::unique_ptr<TXmlAttr[]> Attrs;
  std::size_t AttrCapacity = 0;
  std::size_t AttrCount = 0;

  // The child is gone: the names it used are let go.
  void Release() {
    for (std::size_t i = 0; i < AttrCount; ++i) Attrs[i] = TXmlAttr();
    AttrCount = 0;
    Owner = nullptr;
  }
};

// The only reader of the bytes. It can stop at the start of the content of a
// named element (the streamed element) and hand that element's children out
// one at a time, so that a large part is never held as one tree.
//
// Text and attributes are gathered a unit at a time: a whole parse, or one
// streamed child. An element's text runs are joined at its depth while its
// content is read; when the element ends, the joined text goes to the unit's
// text, as attribute values do at once. FinishUnit puts the unit's text into
// one buffer and its attributes into one array, which the unit's root keeps,
// and points the elements' texts and attributes into them.
class TXmlScanner {
 public:
  TXmlScanner(const unsigned char* begin, const unsigned char* end) : p_(begin), end_(end) {}

  // Makes ScanElement stop at the first element with that name that has content.
  void PauseAt(std::string Name) {
    pauseName_ = TXmlName(Name);
    pausing_ = true;
  }
  TXML* Streamed() const { return streamed_; }
  // Called when the root has been scanned: the ancestors of the streamed element are known.
  void EndUnwinding() { unwinding_ = false; }
  const unsigned char* Position() const { return p_; }

  // The text and attributes gathered since the last call go into one buffer
  // and one array: the store's when one is given, else new ones that Root keeps.
  void FinishUnit(TXML* Root, TXmlUnitStore* Store = nullptr) {
    std::unique_ptr<char16_t[]> ownText;
    char16_t* text = nullptr;
    if (!unitText_.empty()) {
      text = Store ? Room(Store->Text, Store->TextCapacity, unitText_.size()) : Room(ownText, unitText_.size());
      std::copy(unitText_.begin(), unitText_.end(), text);
    }
    std::unique_ptr<TXmlAttr[]> ownAttrs;
    TXmlAttr* attrs = nullptr;
    if (!unitAttrs_.empty()) {
      attrs = Store ? Room(Store->Attrs, Store->AttrCapacity, unitAttrs_.size()) : Room(ownAttrs, unitAttrs_.size());
      if (Store) Store->AttrCount = unitAttrs_.size();
      for (std::size_t i = 0; i < unitAttrs_.size(); ++i) {
        attrs[i].Name = std::move(unitAttrs_[i].Name);
        attrs[i].Value.SetView(text + unitAttrs_[i].Start, unitAttrs_[i].Size);
      }
    }
    for (const TPendingText& t : pending_) t.Element->Text.SetView(text + t.Start, t.Size);
    for (const TPendingAttrs& a : pendingAttrs_) {
      a.Element->releaseAttrs();
      a.Element->attrs_ = attrs + a.First;
      a.Element->attrCount_ = a.Count;
    }
    if (Store) Store->Owner = Root;
    else if (ownText || ownAttrs) Root->KeepParsed(std::move(ownAttrs), std::move(ownText));
    AbandonUnit();
  }
  // An array of Count items in Array, new.
  template <typename T>
  static T* Room(std::unique_ptr<T[]>& Array, std::size_t Count) {
    Array = std::make_unique<T[]>(Count);
    return Array.get();
  }
  // Room for Count items in a store's array, grown when it is short.
  template <typename T>
  static T* Room(std::unique_ptr<T[]>& Array, std::size_t& Capacity, std::size_t Count) {
    if (Capacity < Count) {
      Array.reset();
      Room(Array, Count);
      Capacity = Count;
    }
    return Array.get();
  }

  // After a failure: the elements of the unfinished unit are gone.
  void AbandonUnit() {
    pending_.clear();
    pendingAttrs_.clear();
    unitAttrs_.clear();
    unitText_.clear();
    for (std::size_t d = static_cast<std::size_t>(streamedDepth_) + 1; d < joined_.size(); ++d) joined_[d].clear();
  }

  // The next child of the streamed element (an element, a kept comment or, with
  // XmlTextNodes, a text run); nullptr after its end tag, when the content of
  // its ancestors is read to their ends as ScanElement would have.
  TXML* NextStreamedChild() {
    if (!streamed_) return nullptr;
    TXML& el = *streamed_;
    while (p_ < end_) {
      if (*p_ == '<') {
        if (p_ + 1 < end_ && p_[1] == '/') {
          SkipEndTag();
          break;
        }
        const std::int32_t before = el.Count;
        if (TXML* child = ScanElement(&el, streamedDepth_ + 1)) return child;
        if (el.Count > before) {  // a kept comment
          TXML* comment = el.Child(el.Count - 1);
          --el.Count;
          return comment;
        }
        continue;
      }
      if (TXML* run = ScanText(el, streamedDepth_)) return run;
    }
    EndContent(el, streamedDepth_);
    streamed_ = nullptr;
    for (const auto& [ancestor, depth] : resume_) ScanContent(*ancestor, depth);
    resume_.clear();
    return nullptr;
  }

  // One element with its content; nullptr when the tag was a comment or a
  // declaration inside a parent, or when the text ended.
  TXML* ScanElement(TXML* parent, int depth) {
    for (;;) {
      while (p_ < end_ && *p_ != '<') ++p_;
      if (p_ >= end_) return nullptr;
      ++p_;
      const unsigned char* nameStart = p_;
      while (p_ < end_ && !IsBlank(*p_) && *p_ != '/' && *p_ != '>') ++p_;
      const std::string_view name(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p_ - nameStart));
      if (name.empty() || name[0] == '!' || name[0] == '?') {
        if (name == "!--")
          ScanComment(parent);
        else
          SkipDeclaration();
        if (parent) return nullptr;
        continue;
      }
      if (depth > XmlMaxDepth) throw EFormatError("The XML elements are nested too deeply.");
      auto* el = new TXML();
      el->Name = NameOf(name);
      try {
        if (parent) el->PreserveSpace = parent->PreserveSpace;
        if (!ScanAttributes(*el)) return el;
        ScanContent(*el, depth);
      } catch (...) {
        el->FreeTree();
        throw;
      }
      return el;
    }
  }

 private:
  // An ended element's text: Size units from Start of the unit's text.
  struct TPendingText {
    TXML* Element;
    std::uint32_t Start;
    std::uint32_t Size;
  };
  // An attribute: its value is Size units from Start of the unit's text.
  struct TPendingAttr {
    TXmlName Name;
    std::uint32_t Start;
    std::uint32_t Size;
  };
  // An element's attributes: Count from First of the unit's.
  struct TPendingAttrs {
    TXML* Element;
    std::uint32_t First;
    std::uint32_t Count;
  };

  const unsigned char* p_;
  const unsigned char* end_;
  // The text runs of the element open at each depth, joined so far.
  std::vector<std::u16string> joined_;
  // The unit's text (texts of ended elements and attribute values), its
  // attributes, and the elements that look into them.
  std::u16string unitText_;
  std::vector<TPendingAttr> unitAttrs_;
  std::vector<TPendingText> pending_;
  std::vector<TPendingAttrs> pendingAttrs_;
  std::array<TXmlName, 256> recent_;
  // Streaming: the name to stop at, the element stopped at and the ancestors
  // whose content is still to be read, innermost first.
  TXmlName pauseName_;
  bool pausing_ = false;
  bool unwinding_ = false;  // returning from the streamed element to the root
  TXML* streamed_ = nullptr;
  int streamedDepth_ = 0;
  std::vector<std::pair<TXML*, int>> resume_;

  // The interned name, found first among the names met lately: the elements
  // of a part repeat a few dozen names, which this finds without hashing the
  // whole table. A slot holds its name while the scanner lives.
  TXmlName NameOf(std::string_view Name) {
    std::uint32_t h = static_cast<std::uint32_t>(Name.size());
    for (char c : Name) h = h * 31 + static_cast<unsigned char>(c);
    TXmlName& slot = recent_[(h ^ (h >> 11)) % recent_.size()];
    if (slot != Name) slot = TXmlName(Name);
    return slot;
  }

  void SkipEndTag() {
    const void* close = std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_));
    p_ = close ? static_cast<const unsigned char*>(close) + 1 : end_;
  }

  std::u16string& joinedAt(int depth) {
    const auto d = static_cast<std::size_t>(depth);
    if (joined_.size() <= d) joined_.resize(d + 1);
    return joined_[d];
  }

  // A unit's text is counted in 32 bits.
  void CheckUnitSize(std::size_t More) const {
    if (unitText_.size() + More > UINT32_MAX) throw EFormatError("The XML text is too large.");
  }

  // The element's content has ended: its joined text goes to the unit's.
  void EndContent(TXML& el, int depth) {
    std::u16string& text = joinedAt(depth);
    if (text.empty()) return;
    CheckUnitSize(text.size());
    pending_.push_back({&el, static_cast<std::uint32_t>(unitText_.size()), static_cast<std::uint32_t>(text.size())});
    unitText_ += text;
    text.clear();
  }

  // One text run of the element: a "content:qlr" child with XmlTextNodes
  // (returned, not yet added), else joined to the element's text.
  TXML* ScanText(TXML& el, int depth) {
    const bool trim = ShouldTrim(el);
    if (XmlTextNodes) {
      auto* run = new TXML("content:qlr");
      std::u16string& text = joinedAt(depth + 1);
      text.clear();
      Decode(text, '<');
      if (trim) TrimBlanks(text, 0);
      EndContent(*run, depth + 1);
      return run;
    }
    std::u16string& text = joinedAt(depth);
    const std::size_t start = text.size();
    Decode(text, '<');
    if (trim) TrimBlanks(text, start);
    return nullptr;
  }

  void ScanComment(TXML* parent) {
    const unsigned char* start = p_;
    const unsigned char* stop = end_;
    for (const unsigned char* q = p_; q + 2 < end_; ++q) {
      if (q[0] == '-' && q[1] == '-' && q[2] == '>') {
        stop = q;
        break;
      }
    }
    p_ = stop < end_ ? stop + 3 : end_;
    const std::string collected(reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start));
    if (!parent || collected.size() < 5 || collected.compare(1, 4, "qlr:") != 0) return;
    const std::string rest = collected.substr(1, collected.size() - 2);
    const std::size_t eq = rest.find('=');
    if (eq == std::string::npos) return;
    auto* el = new TXML(std::string_view(rest).substr(0, eq));
    const std::string value = rest.substr(eq + 1);
    el->Text = IsValidUtf8(value) ? Utf8ToWide(value) : AnsiToWide(value);
    parent->Add(el);
  }

  void SkipDeclaration() {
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
    struct TNote {
      TXML& El;
      TXmlScanner& Scanner;
      std::size_t First;
      ~TNote() {
        const std::size_t count = Scanner.unitAttrs_.size() - First;
        if (count > 0)
          Scanner.pendingAttrs_.push_back(
              {&El, static_cast<std::uint32_t>(First), static_cast<std::uint32_t>(count)});
      }
    } note{el, *this, unitAttrs_.size()};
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
      const std::string_view attrName(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(p_ - nameStart));
      while (p_ < end_ && (IsBlank(*p_) || *p_ == '=')) ++p_;
      if (p_ < end_ && *p_ == '"') {
        ++p_;
        const std::size_t start = unitText_.size();
        Decode(unitText_, '"');
        if (p_ < end_) ++p_;
        const std::size_t size = unitText_.size() - start;
        CheckUnitSize(0);
        if (attrName.empty()) {
          unitText_.resize(start);
          continue;
        }
        if (!XmlOdfSpaces && attrName == "xml:space")
          el.PreserveSpace = std::u16string_view(unitText_).substr(start) == u"default" ? 0 : 1;
        unitAttrs_.push_back({NameOf(attrName), static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)});
      }
    }
  }

  void ScanContent(TXML& el, int depth) {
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
          EndContent(el, depth);
          return;
        }
        if (TXML* child = ScanElement(&el, depth + 1)) el.Add(child);
        if (unwinding_) {
          resume_.emplace_back(&el, depth);
          return;
        }
        continue;
      }
      if (TXML* run = ScanText(el, depth)) el.Add(run);
    }
    EndContent(el, depth);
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
      if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) continue;
      AppendUtf16(out, cp);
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
        if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        ++digits;
      }
      if (digits > 0 && q < end_ && *q == ';') {
        p_ = q + 1;
        if (value >= 32 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) AppendUtf16(out, value);
        return;
      }
    }
    // Any other reference is dropped up to its ";". Without one, only the "&" goes.
    const void* semi = std::memchr(p_, ';', static_cast<std::size_t>(end_ - p_));
    p_ = semi ? static_cast<const unsigned char*>(semi) + 1 : p_ + 1;
  }
};

namespace {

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
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate half
    } else if (c == 0xFFFE || c == 0xFFFF) {
      continue;
    }
    AppendUtf8(out, c);
  }
}

void WriteElement(std::string& out, const TXML& el, bool preserve) {
  if (el.IsRaw) {
    out += el.Name.str();
    return;
  }
  if (XmlWriteLineBreaks) out += "\r\n";
  if (el.IsComment) {
    out += "<!-- ";
    out += el.Name.str();
    out += '=';
    EscapeInto(out, el.Text, TEscape::Raw);
    out += " -->";
    return;
  }
  out += '<';
  out += el.Name.str();
  bool hasSpaceAttr = false;
  for (const TXmlAttr& a : el.Attrs()) {
    if (a.Name == "xml:space") hasSpaceAttr = true;
    out += ' ';
    out += a.Name.str();
    out += "=\"";
    EscapeInto(out, a.Value, TEscape::Attribute);
    out += '"';
  }
  // An element that states xml:space itself does not get it twice.
  if (preserve && !hasSpaceAttr && !el.Text.empty() && (el.Text.front() == u' ' || el.Text.back() == u' '))
    out += " xml:space=\"preserve\"";
  if (el.Text.empty() && el.Count == 0) {
    out += "/>";
    return;
  }
  out += '>';
  EscapeInto(out, el.Text, TEscape::Text);
  for (std::int32_t i = 0; i < el.Count; ++i) WriteElement(out, *el.Child(i), preserve);
  if (XmlWriteLineBreaks && el.Count > 0) out += "\r\n";
  out += "</";
  out += el.Name.str();
  out += '>';
}

}  // namespace

TXML* const NullXml = MakeNullXml();
bool XmlWriteLineBreaks = false;
bool XmlTrimText = false;
bool XmlTextNodes = false;
bool XmlOdfSpaces = false;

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
  // The attributes become the node's own: those parsed are copied out of the root's array.
  auto grown = std::make_unique<TXmlAttr[]>(attrCount_ + 1);
  for (std::uint32_t i = 0; i < attrCount_; ++i) {
    grown[i].Name = attrs_[i].Name;
    grown[i].Value = attrs_[i].Value.view();
  }
  grown[attrCount_].Name = TXmlName(AttrName);
  grown[attrCount_].Value = Value;
  const std::uint32_t count = attrCount_ + 1;
  releaseAttrs();
  attrs_ = grown.release();
  attrCount_ = count;
  attrsOwned_ = true;
}

bool TXML::GetAttr(const std::string& AttrName, std::u16string& Value) const {
  for (const TXmlAttr& a : Attrs()) {
    if (a.Name == std::string_view(AttrName)) {
      Value = a.Value;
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
  codecs::SaveBytesReplacing(FileName(), text.data(), text.size());
}

namespace {

// The bytes up to the first zero byte (the text ends there).
const unsigned char* TextEnd(const unsigned char* Begin, std::size_t Size) {
  const void* zero = std::memchr(Begin, 0, Size);
  return zero ? static_cast<const unsigned char*>(zero) : Begin + Size;
}

TXML* ParseBytes(const void* Data, std::size_t Size) {
  const auto* begin = static_cast<const unsigned char*>(Data);
  if (!begin || Size == 0) return NullXml;
  TXmlScanner scanner(begin, TextEnd(begin, Size));
  TXML* root = scanner.ScanElement(nullptr, 0);
  if (!root) return NullXml;
  scanner.FinishUnit(root);
  return root;
}

}  // namespace

TXmlChildReader::TXmlChildReader(std::string Text, const std::string& ElementName)
    : trimText_(XmlTrimText), textNodes_(XmlTextNodes), odfSpaces_(XmlOdfSpaces) {
  if (Text.size() >= mapThreshold) {
    unsigned char* buffer = hold(Text.size());
    std::memcpy(buffer, Text.data(), Text.size());
  } else {
    size_ = Text.size();
    text_ = std::move(Text);
    bytes_ = reinterpret_cast<const unsigned char*>(text_.data());
  }
  start(ElementName);
}

TXmlChildReader::TXmlChildReader(std::size_t Size, const std::function<void(unsigned char* Buffer)>& Fill,
                                 const std::string& ElementName)
    : trimText_(XmlTrimText), textNodes_(XmlTextNodes), odfSpaces_(XmlOdfSpaces) {
  unsigned char* buffer = hold(Size);
  try {
    Fill(buffer);
  } catch (...) {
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
  if (size_ == 0) return;
  try {
    scanner_ = std::make_unique<TXmlScanner>(bytes_, TextEnd(bytes_, size_));
    scanner_->PauseAt(ElementName);
    TXML* root = scanner_->ScanElement(nullptr, 0);
    scanner_->EndUnwinding();
    if (root) {
      scanner_->FinishUnit(root);
      root_ = root;
    }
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
  const std::size_t upTo = Offset() / page * page;
  if (upTo < released_ + releaseStep) return;
  ::madvise(map_ + released_, upTo - released_, MADV_DONTNEED);
  released_ = upTo;
}

TXML* TXmlChildReader::Next() {
  if (!scanner_ || !scanner_->Streamed()) return nullptr;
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
  releaseRead();
  TXML* child;
  try {
    child = scanner_->NextStreamedChild();
  } catch (...) {
    scanner_->AbandonUnit();
    throw;
  }
  // A child's text and attributes go to a store that no child holds now;
  // after the last child, those of the streamed element and its ancestors go
  // to the root.
  if (!child) {
    scanner_->FinishUnit(root_);
    return nullptr;
  }
  TXmlUnitStore* store = nullptr;
  for (const auto& s : stores_)
    if (!s->Owner) store = s.get();
  if (!store) store = stores_.emplace_back(std::make_unique<TXmlUnitStore>()).get();
  scanner_->FinishUnit(child, store);
  return child;
}

void TXmlChildReader::Done(TXML* Child) {
  if (!Child || Child == NullXml) return;
  Child->FreeTree();
  for (const auto& s : stores_)
    if (s->Owner == Child) s->Release();
}

std::size_t TXmlChildReader::Offset() const {
  return scanner_ ? static_cast<std::size_t>(scanner_->Position() - bytes_) : size_;
}

TXML* ParseXmlText(std::string_view Text) { return ParseBytes(Text.data(), Text.size()); }

TXML* ParseXmlFile(const std::string& FileName, TList* Trees) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileName, ec)) return NullXml;
  TMemory data;
  data.LoadFromFile(FileName);
  TXML* root = ParseBytes(data.Data, static_cast<std::size_t>(data.Size));
  data.Clear();
  if (root == NullXml) return NullXml;
  root->SetFileName(FileName);
  if (Trees) Trees->Add(root);
  return root;
}
