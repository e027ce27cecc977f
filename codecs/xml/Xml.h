#pragma once
// TXML: the small non-validating XML element tree of the office and e-book
// formats. A file is read whole into a tree of elements with their attributes
// and text; a tree is written back as UTF-8. Names are compared as whole byte
// strings (no namespace processing: "w:p" is just a name).
//
// Nodes are compact (README.md). Element and attribute names are interned
// (TXmlName: one counted entry for each distinct name in use). The text and
// the attributes of a parsed tree lie in one buffer and one array that the
// tree's root keeps, a node's attributes side by side; the nodes look into
// them, and text or attributes a program sets are the node's own. What only a
// root needs (its file name, its relationships tree, those buffers) is a
// record of the root's. Trees are made, read and freed on one thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/List.h"

// An interned element or attribute name: equal names share one counted
// entry, so a name is one pointer and names compare by it. The empty name has
// no entry.
class TXmlName {
 public:
  TXmlName() = default;
  explicit TXmlName(std::string_view Name);
  TXmlName(const TXmlName& Other) noexcept;
  TXmlName(TXmlName&& Other) noexcept : entry_(Other.entry_) { Other.entry_ = nullptr; }
  TXmlName& operator=(const TXmlName& Other) noexcept;
  TXmlName& operator=(TXmlName&& Other) noexcept;
  TXmlName& operator=(std::string_view Name) { return *this = TXmlName(Name); }
  ~TXmlName() { letGo(entry_); }

  const std::string& str() const;
  operator const std::string&() const { return str(); }
  bool empty() const { return entry_ == nullptr; }
  std::size_t size() const { return str().size(); }

  friend bool operator==(const TXmlName& A, const TXmlName& B) { return A.entry_ == B.entry_; }
  friend bool operator==(const TXmlName& A, std::string_view B) { return A.str() == B; }

  // Distinct names interned now (for tests and measurements).
  static std::size_t InternedCount();

  struct TEntry;  // the text and its count of uses (Xml.cpp)

 private:
  static void letGo(TEntry* Entry);
  TEntry* entry_ = nullptr;
};

// An element's character data: a view into the text buffer of the tree it
// was parsed in, or text of the node's own once a program sets it.
class TXmlText {
 public:
  TXmlText() = default;
  TXmlText(const TXmlText&) = delete;
  TXmlText& operator=(const TXmlText&) = delete;
  TXmlText(TXmlText&& Other) noexcept : data_(Other.data_), size_(Other.size_), owned_(Other.owned_) {
    Other.forget();
  }
  TXmlText& operator=(TXmlText&& Other) noexcept {
    if (this != &Other) {
      release();
      data_ = Other.data_;
      size_ = Other.size_;
      owned_ = Other.owned_;
      Other.forget();
    }
    return *this;
  }
  ~TXmlText() { release(); }

  TXmlText& operator=(std::u16string_view Text);
  template <typename It>
  void assign(It First, It Last) {
    *this = std::u16string(First, Last);
  }
  TXmlText& operator+=(std::u16string_view More);
  void clear() { release(); }

  std::u16string_view view() const { return {data_, size_}; }
  operator std::u16string_view() const { return view(); }
  std::u16string str() const { return std::u16string(view()); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const char16_t* data() const { return data_; }
  char16_t front() const { return data_[0]; }
  char16_t back() const { return data_[size_ - 1]; }
  std::u16string_view substr(std::size_t Pos, std::size_t Count = std::u16string_view::npos) const {
    return view().substr(Pos, Count);
  }

  friend bool operator==(const TXmlText& A, std::u16string_view B) { return A.view() == B; }

  // The parser's: the text is Size units at Data, in a buffer its tree keeps.
  void SetView(const char16_t* Data, std::uint32_t Size) {
    release();
    if (Size == 0) return;
    data_ = Data;
    size_ = Size;
  }

 private:
  void release();
  void forget() {
    data_ = u"";
    size_ = 0;
    owned_ = false;
  }
  const char16_t* data_ = u"";
  std::uint32_t size_ = 0;
  bool owned_ = false;
};

struct TXmlAttr {
  TXmlName Name;
  TXmlText Value;
};

class TXmlScanner;

class TXML : public TList {
 public:
  // The element name as written, prefix included ("w:tbl").
  TXmlName Name;
  // The element's character data, all text runs joined; for a comment element its value.
  TXmlText Text;
  // Parser: 1 when xml:space on the element or an ancestor asks for
  // preservation. Writer: on the root, 1 adds xml:space="preserve" to
  // elements whose text begins or ends with a blank.
  std::uint8_t PreserveSpace = 0;
  // 1: written as a private comment "<!-- name=text -->".
  std::uint8_t IsComment = 0;
  // 1: Name holds finished UTF-8 markup that is written as it stands (a
  // writer's own text put in its place in a tree).
  std::uint8_t IsRaw = 0;

  TXML();
  explicit TXML(std::string_view name);
  ~TXML() override;

  TXML* Child(std::int32_t Index) const { return Get<TXML>(Index); }

  // On a root: the file it was parsed from or is to be saved to.
  const std::string& FileName() const;
  void SetFileName(std::string Name);
  // The relationships tree of a package part; nullptr elsewhere. Owned by whoever made it.
  TXML* Rels() const;
  void SetRels(TXML* Tree);

  // Writes Header (exactly as given) and the tree as UTF-8 to FileName,
  // creating missing folders and replacing an existing file. Throws EFileError.
  void SaveToFile(const std::string& Header);
  // Frees the element and all its descendants (never NullXml).
  void FreeTree();

  TXML* AddChild(const std::string& ChildName);
  TXML* AddWChild(const std::string& ChildName) { return AddChild("w:" + ChildName); }
  // The value is widened in the system code page.
  void AddAttr(const std::string& AttrName, const std::string& Value);
  void AddAttrWide(const std::string& AttrName, const std::u16string& Value);
  void AddWAttr(const std::string& AttrName, const std::string& Value) { AddAttr("w:" + AttrName, Value); }

  // The attributes in the order written.
  std::span<const TXmlAttr> Attrs() const { return {attrs_, attrCount_}; }
  std::span<TXmlAttr> EditAttrs() { return {attrs_, attrCount_}; }

  // The first attribute with exactly that name; when absent, false and Value unchanged.
  bool GetAttr(const std::string& AttrName, std::u16string& Value) const;
  // "w:" + name; when absent Value is cleared and the result is false.
  bool GetWAttr(const std::string& AttrName, std::u16string& Value) const;
  // As GetWAttr, narrowed to the system code page.
  bool GetWAttrAnsi(const std::string& AttrName, std::string& Value) const;

  // First child with exactly that name, else NullXml.
  TXML* FindChild(const std::string& ChildName) const;
  // First child with that name that has an attribute AttrName equal to AttrValue, else NullXml.
  TXML* FindChildByAttr(const std::string& ChildName, const std::string& AttrName,
                        const std::u16string& AttrValue) const;

  // On a root: the attribute array and the text buffer that the elements
  // of its tree parsed together look into.
  void KeepParsed(std::unique_ptr<TXmlAttr[]> Attrs, std::unique_ptr<char16_t[]> Text);

 private:
  friend class TXmlScanner;
  struct TRootRecord;
  TRootRecord& rootRecord();
  void releaseAttrs();
  // The node's own array (attrsOwned_) or a part of its root's.
  TXmlAttr* attrs_ = nullptr;
  std::uint32_t attrCount_ = 0;
  bool attrsOwned_ = false;
  std::unique_ptr<TRootRecord> root_;
};

// The shared empty element that every look-up returns when it finds nothing.
extern TXML* const NullXml;

// Program-wide switches, off unless one reader or writer sets them for its work.
extern bool XmlWriteLineBreaks;  // writer: CR LF before elements and end tags of parents
extern bool XmlTrimText;         // parser: trim blanks of text unless PreserveSpace
extern bool XmlTextNodes;        // parser: each text run becomes a "content:qlr" child
extern bool XmlOdfSpaces;        // parser: the element name decides whether blanks stay

// Elements nested deeper than this make the parser give up (EFormatError).
inline constexpr int XmlMaxDepth = 1024;

// Parses the file. On success the root gets FileName and is appended to Trees
// (when given). NullXml when the file does not exist or holds no element.
// Throws EFileError when the file cannot be read and EFormatError when its
// elements are nested deeper than XmlMaxDepth.
TXML* ParseXmlFile(const std::string& FileName, TList* Trees);
// The same on bytes in memory (FileName is left empty).
TXML* ParseXmlText(std::string_view Text);
// The bytes SaveToFile writes.
std::string XmlToText(const TXML& Root, const std::string& Header);
// Appends the text of Element (as XmlToText writes it, without a header) to Out.
void XmlAppendText(std::string& Out, const TXML& Element);
// Appends Text as UTF-8 with the escapes of character data, or of an attribute
// value in double quotes; characters that XML forbids are dropped.
void XmlAppendEscaped(std::string& Out, std::u16string_view Text, bool Attribute = false);

// Parses a document whose one large element is read a child at a time, so
// that its whole tree is never held at once. The tree above that element is
// built as ParseXmlText builds it, with the element itself left childless;
// Next hands out its children in order, each parsed whole, and after the last
// one the rest of the text is parsed into the tree. The switches in force when
// the reader is made apply to all of it.
//
// A child's text and attributes lie in buffers of the reader's, which serve
// the next children once it is given back: children are given back with Done
// before the reader goes.
struct TXmlUnitStore;

class TXmlChildReader {
 public:
  // Parses Text up to the content of the first element named ElementName.
  // Throws EFormatError as ParseXmlText does.
  TXmlChildReader(std::string Text, const std::string& ElementName);
  // The same on a text of Size bytes that Fill writes into the buffer it is given.
  TXmlChildReader(std::size_t Size, const std::function<void(unsigned char* Buffer)>& Fill,
                  const std::string& ElementName);
  ~TXmlChildReader();
  TXmlChildReader(const TXmlChildReader&) = delete;
  TXmlChildReader& operator=(const TXmlChildReader&) = delete;

  // The tree (NullXml when the text holds no element); its owner is whoever takes it.
  TXML* Root() const { return root_; }
  // The element read a child at a time; NullXml when the text has none with content.
  TXML* Element() const { return element_; }
  // The next child, the caller's until handed to Done; nullptr after the last.
  // Throws EFormatError as ParseXmlText does.
  TXML* Next();
  // Frees a child that Next gave; its buffers serve the next children.
  void Done(TXML* Child);
  // Bytes of the text read so far, and all of them.
  std::size_t Offset() const;
  std::size_t Size() const { return size_; }

 private:
  // Texts from this size on are held in pages of their own.
  static constexpr std::size_t mapThreshold = std::size_t{1} << 20;
  // Read pages are given back this many bytes at a time.
  static constexpr std::size_t releaseStep = std::size_t{1} << 20;
  void releaseRead();
  // Holds Size bytes for the text and returns where they go.
  unsigned char* hold(std::size_t Size);
  void start(const std::string& ElementName);

  std::size_t size_ = 0;
  std::string text_;  // the text, when it is not mapped
  unsigned char* map_ = nullptr;
  const unsigned char* bytes_ = nullptr;
  std::size_t released_ = 0;
  std::unique_ptr<TXmlScanner> scanner_;
  std::vector<std::unique_ptr<TXmlUnitStore>> stores_;
  TXML* root_ = NullXml;
  TXML* element_ = NullXml;
  bool trimText_, textNodes_, odfSpaces_;
};
