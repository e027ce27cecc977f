#pragma once
// TXML: the small non-validating XML element tree of the office and e-book
// formats. A file is read whole into a tree of elements with their attributes
// and text; a tree is written back as UTF-8. Names are compared as whole byte
// strings (no namespace processing: "w:p" is just a name).
//
// Attributes live in two program-wide lists, XmlAttrNames and XmlAttrValues;
// an element holds the range FirstAttr..LastAttr. Whoever works with trees
// creates the lists (CreateXmlAttrLists), builds or parses its trees, frees
// them and then the lists. Only one such user works at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/containers/List.h"
#include "core/containers/StringList.h"

class TXML : public TList {
 public:
  // The element name as written, prefix included ("w:tbl").
  std::string Name;
  // The element's character data, all text runs joined; for a comment element its value.
  std::u16string Text;
  std::int32_t FirstAttr = -1;
  std::int32_t LastAttr = -1;
  // Parser: 1 when xml:space on the element or an ancestor asks for
  // preservation. Writer: on the root, 1 adds xml:space="preserve" to
  // elements whose text begins or ends with a blank.
  std::uint8_t PreserveSpace = 0;
  // On a root: the file it was parsed from or is to be saved to.
  std::string FileName;
  // The relationships tree of a package part; nullptr elsewhere. Owned by whoever made it.
  TXML* Rels = nullptr;
  // 1: written as a private comment "<!-- name=text -->".
  std::uint8_t IsComment = 0;
  // 1: Name holds finished UTF-8 markup that is written as it stands (a
  // writer's own text put in its place in a tree).
  std::uint8_t IsRaw = 0;

  TXML() = default;
  explicit TXML(std::string name) : Name(std::move(name)) {}

  TXML* Child(std::int32_t Index) const { return Get<TXML>(Index); }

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
};

// The shared empty element that every look-up returns when it finds nothing.
extern TXML* const NullXml;

// The shared attribute lists (nullptr until created).
extern TStringList* XmlAttrNames;
extern TWideStringList* XmlAttrValues;
void CreateXmlAttrLists();
void FreeXmlAttrLists();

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

class TXmlScanner;

// Parses a document whose one large element is read a child at a time, so
// that its whole tree is never held at once. The tree above that element is
// built as ParseXmlText builds it, with the element itself left childless;
// Next hands out its children in order, each parsed whole, and after the last
// one the rest of the text is parsed into the tree. The switches in force when
// the reader is made apply to all of it.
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
  // Frees a child that Next gave, with its attribute slots when nothing was parsed after it.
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
  TXML* root_ = NullXml;
  TXML* element_ = NullXml;
  bool trimText_, textNodes_, odfSpaces_;
  std::int32_t attrMark_ = 0;
  std::int32_t attrEnd_ = 0;
};
