/*
 * Turns the text of a form definition into a tree of nodes and applies that tree to a live
 * component. A tokenizer with one token of lookahead feeds a recursive parser; the reader then
 * walks the nodes, setting properties and finding or creating child components. References between
 * components are queued, since a name may belong to a component that comes later, so Finish has to
 * run after ReadRoot to connect them and call AfterLoad. Bad input ends in an EFormatError that
 * names the source. The tables at the end supply colour names and the properties of a font.
 */
#include "ui/framework/controls/FormReader.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/Exceptions.h"
#include "platform/nls/CodePages.h"
#include "ui/framework/controls/Control.h"

namespace {

// 1048576 bytes; a text of exactly this size is still accepted.
constexpr std::size_t MaxDefinitionSize = 1 << 20;
// Bounds the recursion of ParseBlock. The root has depth 0, so 32 levels of components below it
// are allowed and the next one fails.
constexpr int MaxDepth = 32;

// Compares names without regard to case. The size test comes first because std::equal reads as
// many characters from b as a has. The casts matter because tolower is undefined for negative char
// values.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Kind tells which field counts: Text for Ident and String, Integer and Punct for their own kinds.
// A default token is End. Line is where the token starts.
struct TToken {
  enum class TKind : std::uint8_t { End, Ident, Integer, String, Punct } Kind = TKind::End;
  std::string Text;
  std::int64_t Integer = 0;
  char Punct = 0;
  int Line = 1;
};

// Tok is the current token, not yet consumed, and Pos stands just past it. Parsing methods expect
// Tok on their first token and leave it on the first one after their construct. Text and Source
// are only referred to, so both must outlive the parser.
class TParser {
 public:
  TParser(std::string_view text, const std::string& source) : Text(text), Source(source) {}

  std::unique_ptr<TFormNode> ParseFile() {
    Next();
    if (Tok.Kind != TToken::TKind::Ident) Fail("a form class name is expected");
    auto root = ParseBlock(0, true);
    // Exactly one root block is allowed; only spaces and comments may follow its closing brace.
    if (Tok.Kind != TToken::TKind::End) Fail("text after the end of the form");
    return root;
  }

 private:
  std::string_view Text;
  const std::string& Source;
  std::size_t Pos = 0;
  int Line = 1;
  TToken Tok;

  // Reports the line of the current token. Next sets that line before scanning, so an error inside
  // a token points to where the token began.
  [[noreturn]] void Fail(const std::string& what) const {
    throw EFormatError(Source + ", line " + std::to_string(Tok.Line) + ": " + what);
  }

  // A '#' starts a comment up to the end of the line. The newline itself is left for the next
  // round, so that Line is counted in one place.
  void SkipSpace() {
    while (Pos < Text.size()) {
      char c = Text[Pos];
      if (c == '\n') {
        ++Line;
        ++Pos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++Pos;
      } else if (c == '#') {
        while (Pos < Text.size() && Text[Pos] != '\n') ++Pos;
      } else {
        break;
      }
    }
  }

  void Next() {
    SkipSpace();
    // The fresh token has the kind End, which is what remains when the text has run out; further
    // calls then keep giving End.
    Tok = TToken{};
    Tok.Line = Line;
    if (Pos >= Text.size()) return;
    char c = Text[Pos];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t start = Pos;
      // Dots are part of an identifier, so a path such as Font.Color arrives as one token.
      // ParseBlock rejects them in component names.
      while (Pos < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[Pos])) || Text[Pos] == '_' || Text[Pos] == '.'))
        ++Pos;
      Tok.Kind = TToken::TKind::Ident;
      Tok.Text = std::string(Text.substr(start, Pos - start));
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+') {
      bool negative = c == '-';
      if (c == '-' || c == '+') ++Pos;
      int base = 10;
      // The sign is already consumed here, so -0x10 is read as -16.
      if (Pos + 1 < Text.size() && Text[Pos] == '0' && (Text[Pos + 1] == 'x' || Text[Pos + 1] == 'X')) {
        base = 16;
        Pos += 2;
      }
      std::size_t start = Pos;
      std::uint64_t value = 0;
      while (Pos < Text.size() && std::isxdigit(static_cast<unsigned char>(Text[Pos]))) {
        char d = Text[Pos];
        int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (std::tolower(d) - 'a' + 10);
        // A hex letter ends a decimal number without an error: 12ab gives the integer 12, and ab
        // becomes the next token.
        if (digit >= base) break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        // Checked after each digit, so the 64-bit value cannot overflow before the limit is
        // noticed.
        if (value > 0xFFFFFFFFull) Fail("number out of range");
        ++Pos;
      }
      // Catches a sign alone or a 0x with no digit after it.
      if (Pos == start) Fail("a number is expected");
      Tok.Kind = TToken::TKind::Integer;
      // The result may lie anywhere from -4294967295 to 4294967295; ReadProperty narrows it to 32
      // bits.
      Tok.Integer = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
      return;
    }
    if (c == '"') {
      ++Pos;
      std::string s;
      while (true) {
        // A string must close on its own line; a line break inside the value is written as \n.
        if (Pos >= Text.size() || Text[Pos] == '\n') Fail("unterminated string");
        char d = Text[Pos++];
        if (d == '"') break;
        if (d == '\\') {
          if (Pos >= Text.size()) Fail("unterminated string");
          char e = Text[Pos++];
          switch (e) {
            case 'n': s += '\n'; break;
            case 't': s += '\t'; break;
            case '"': s += '"'; break;
            case '\\': s += '\\'; break;
            // An unknown escape is an error rather than a literal character, so a single backslash
            // in a path has to be doubled.
            default: Fail(std::string("unknown escape \\") + e);
          }
        } else {
          s += d;
        }
      }
      Tok.Kind = TToken::TKind::String;
      Tok.Text = std::move(s);
      return;
    }
    if (std::string_view("{}=[],").find(c) != std::string_view::npos) {
      ++Pos;
      Tok.Kind = TToken::TKind::Punct;
      Tok.Punct = c;
      return;
    }
    Fail(std::string("unexpected character '") + c + "'");
  }

  bool IsPunct(char c) const { return Tok.Kind == TToken::TKind::Punct && Tok.Punct == c; }

  void Expect(char c) {
    if (!IsPunct(c)) Fail(std::string("'") + c + "' is expected");
    Next();
  }

  // Reads a class name, a component name unless this is the root, and a body in braces. In "TPanel
  // Top { Width = 100 TImage Logo { } }" the panel gets one property and one child. Properties and
  // children may be mixed; each list keeps its own order.
  std::unique_ptr<TFormNode> ParseBlock(int depth, bool root) {
    if (depth > MaxDepth) Fail("components nested too deeply");
    auto node = std::make_unique<TFormNode>();
    node->Line = Tok.Line;
    node->ClassName = Tok.Text;
    Next();
    if (!root) {
      if (Tok.Kind != TToken::TKind::Ident || Tok.Text.find('.') != std::string::npos)
        Fail("a component name is expected after " + node->ClassName);
      node->Name = Tok.Text;
      Next();
    }
    Expect('{');
    while (!IsPunct('}')) {
      if (Tok.Kind == TToken::TKind::End) Fail("'}' is missing");
      if (Tok.Kind != TToken::TKind::Ident) Fail("a property or a component is expected");
      std::string name = Tok.Text;
      int line = Tok.Line;
      // Look ahead: "Name =" is a property, anything else a component.
      std::size_t savePos = Pos;
      int saveLine = Line;
      TToken saveTok = Tok;
      Next();
      if (IsPunct('=')) {
        Next();
        TFormProperty p;
        p.Path = name;
        p.Line = line;
        p.Value = ParseValue();
        node->Properties.push_back(std::move(p));
      } else {
        // Goes back to the class name so that the nested ParseBlock finds it as its current token.
        // Position, line and token must be restored together, or the line breaks just passed would
        // be counted twice.
        Pos = savePos;
        Line = saveLine;
        Tok = saveTok;
        node->Children.push_back(ParseBlock(depth + 1, false));
      }
    }
    Next();
    return node;
  }

  // Expects Tok on the value and leaves it just after. Whether the kind suits the property is
  // decided later, in ReadProperty.
  TFormValue ParseValue() {
    TFormValue v;
    switch (Tok.Kind) {
      case TToken::TKind::Integer:
        v.Kind = TFormValue::TKind::Integer;
        v.Integer = Tok.Integer;
        break;
      case TToken::TKind::String:
        v.Kind = TFormValue::TKind::String;
        v.Text = Tok.Text;
        break;
      case TToken::TKind::Ident:
        v.Kind = TFormValue::TKind::Ident;
        v.Text = Tok.Text;
        break;
      case TToken::TKind::Punct:
        if (Tok.Punct == '[') {
          v.Kind = TFormValue::TKind::Set;
          Next();
          while (!IsPunct(']')) {
            if (Tok.Kind != TToken::TKind::Ident) Fail("a set member is expected");
            v.Items.push_back(Tok.Text);
            Next();
            // The comma may also stand before the closing bracket, so [a, b,] equals [a, b]. An
            // empty set [] skips the loop.
            if (IsPunct(',')) Next();
            else if (!IsPunct(']')) Fail("',' or ']' is expected");
          }
          // Tok is still on the closing bracket here; the shared Next below steps past it, as for
          // the other kinds.
          break;
        }
        [[fallthrough]];
      default: Fail("a value is expected");
    }
    Next();
    return v;
  }
};

}  // namespace

// SourceName is used only in error messages. The size is checked before any parsing starts.
std::unique_ptr<TFormNode> ParseFormDefinition(std::string_view Text, const std::string& SourceName) {
  if (Text.size() > MaxDefinitionSize) throw EFormatError(SourceName + ": the form definition is too large");
  return TParser(Text, SourceName).ParseFile();
}

// ---- reading ---------------------------------------------------------------------

TFormReader::TFormReader(TComponent* ARoot, std::string SourceName) : Root(ARoot), Source(std::move(SourceName)) {}

void TFormReader::Fail(int Line, const std::string& Message) const {
  throw EFormatError(Source + ", line " + std::to_string(Line) + ": " + Message);
}

// The definition may name the class of the root or one of its ancestors. The component then drives
// the reading through ReadFromStream, with the scope tied to the root's node.
void TFormReader::ReadRoot(const TFormNode& RootNode) {
  if (!Root->InheritsFrom(RootNode.ClassName))
    Fail(RootNode.Line, RootNode.ClassName + " is not the class of the form (" + Root->ClassName() + ")");
  TScope scope(*this, &RootNode, nullptr);
  Root->ReadFromStream(*this);
}

// Applies the current node to Instance: first its properties, then its children. Without a node
// nothing happens.
void TFormReader::ReadData(TComponent* Instance) {
  if (!Node) return;
  Instance->ComponentState |= csLoading | csReading;
  // An instance can be read more than once, but is listed once, so Finish calls its AfterLoad a
  // single time. Parents enter the list before their children.
  if (std::find(Loaded.begin(), Loaded.end(), Instance) == Loaded.end()) Loaded.push_back(Instance);
  // Held in a local reference because reading a child works on a different current node while
  // these loops are still running.
  const TFormNode& node = *Node;
  try {
    for (const TFormProperty& p : node.Properties) ReadProperty(Instance, p);
    for (const auto& child : node.Children) ReadChild(Instance, *child);
  } catch (...) {
    // csReading is cleared on failure too. csLoading is left set on both ways out.
    Instance->ComponentState &= ~csReading;
    throw;
  }
  Instance->ComponentState &= ~csReading;
}

// A component that already exists under this name is updated in place, provided its class fits;
// otherwise a new one is created.
void TFormReader::ReadChild(TComponent* ParentInstance, const TFormNode& Child) {
  TComponent* c = Root->FindComponent(Child.Name);
  if (c) {
    if (!c->InheritsFrom(Child.ClassName)) Fail(Child.Line, Child.Name + " is a " + c->ClassName() + ", not a " + Child.ClassName);
  } else {
    const TClassInfo* info = FindComponentClass(Child.ClassName);
    if (!info || !info->Create) Fail(Child.Line, "unknown component class " + Child.ClassName);
    // Root owns each new component, however deeply it is nested, which lets one search from Root
    // find it by name. The enclosing component is passed on only through the scope.
    c = info->Create(Root);
    c->Name = Child.Name;
  }
  TScope scope(*this, &Child, ParentInstance);
  c->ReadFromStream(*this);
}

// Walks a dotted path to the object that holds the last segment, then writes the value there by
// the property's kind. For Font.Color the first round finds Font on the instance and moves to the
// font object; the second finds Color in the font's own property list.
void TFormReader::ReadProperty(TComponent* Instance, const TFormProperty& P) {
  TObject* object = Instance;
  const TClassInfo* info = &Instance->ClassInfo();
  std::string_view path = P.Path;
  const TPropInfo* prop = nullptr;
  while (true) {
    std::size_t dot = path.find('.');
    std::string_view segment = path.substr(0, dot);
    prop = info ? info->FindProperty(segment) : nullptr;
    if (!prop) Fail(P.Line, "unknown property " + std::string(segment) + " of " + (info ? info->Name : "?"));
    if (dot == std::string_view::npos) break;
    if (prop->Kind != TPropKind::Object || !prop->GetObject) Fail(P.Line, std::string(segment) + " has no properties");
    object = prop->GetObject(object);
    info = prop->ObjectClass;
    path = path.substr(dot + 1);
  }
  const TFormValue& v = P.Value;
  using K = TFormValue::TKind;
  // Accepts both signed and unsigned 32-bit notation and keeps the bits: 0xFFFFFFFF becomes -1,
  // and 0x8000000F becomes -2147483633, the value of clBtnFace.
  auto int32 = [&](std::int64_t x) {
    if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::uint32_t>::max())
      Fail(P.Line, "value out of range");
    return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(x)));
  };
  switch (prop->Kind) {
    case TPropKind::Integer: {
      if (v.Kind == K::Integer) {
        prop->WriteInt(object, int32(v.Integer));
        return;
      }
      if (v.Kind == K::Ident)
        for (const auto& [name, value] : prop->IntIdents)
          if (sameText(name, v.Text)) {
            prop->WriteInt(object, value);
            return;
          }
      Fail(P.Line, prop->Name + " takes a number");
    }
    case TPropKind::Boolean:
      if (v.Kind == K::Ident && (sameText(v.Text, "true") || sameText(v.Text, "false"))) {
        prop->WriteInt(object, sameText(v.Text, "true") ? 1 : 0);
        return;
      }
      Fail(P.Line, prop->Name + " takes true or false");
    case TPropKind::Enum:
      if (v.Kind == K::Ident)
        for (std::size_t i = 0; i < prop->Names.size(); ++i)
          if (sameText(prop->Names[i], v.Text)) {
            // The index in Names is the value written, so that list must follow the order of the
            // enumeration from 0 without gaps.
            prop->WriteInt(object, static_cast<std::int64_t>(i));
            return;
          }
      Fail(P.Line, "unknown value of " + prop->Name);
    case TPropKind::Set: {
      if (v.Kind != K::Set) Fail(P.Line, prop->Name + " takes a set");
      std::int64_t bits = 0;
      for (const std::string& item : v.Items) {
        auto it = std::find_if(prop->Names.begin(), prop->Names.end(), [&](const std::string& n) { return sameText(n, item); });
        if (it == prop->Names.end()) Fail(P.Line, "unknown member " + item + " of " + prop->Name);
        // The bit number is the index in Names: fsBold and fsUnderline give 1 + 4 = 5. A repeated
        // member changes nothing, and an empty set writes 0.
        bits |= std::int64_t{1} << (it - prop->Names.begin());
      }
      prop->WriteInt(object, bits);
      return;
    }
    case TPropKind::String:
      if (v.Kind != K::String) Fail(P.Line, prop->Name + " takes a string");
      // Definitions are UTF-8, while string properties take ANSI text.
      prop->WriteString(object, WideToAnsi(Utf8ToWide(v.Text)));
      return;
    case TPropKind::Component:
      if (v.Kind != K::Ident) Fail(P.Line, prop->Name + " takes a component name");
      // nil needs no lookup, so it is written at once rather than queued.
      if (sameText(v.Text, "nil")) {
        prop->WriteComponent(object, nullptr);
        return;
      }
      // The target may not exist yet, so the link waits for Finish. The object reached by the path
      // is stored, not Instance, and must still be alive then.
      Fixups.push_back(TFixup{object, prop, v.Text, P.Line});
      return;
    case TPropKind::Event: {
      if (v.Kind != K::Ident) Fail(P.Line, prop->Name + " takes a method name");
      std::any method = Root->FindMethod(v.Text);
      if (!method.has_value()) Fail(P.Line, "the form has no method " + v.Text);
      // The setter unpacks the std::any into the handler type it needs. A method with another
      // signature surfaces as bad_any_cast and is reported with its line.
      try {
        prop->WriteEvent(object, method);
      } catch (const std::bad_any_cast&) {
        Fail(P.Line, v.Text + " is not a method of the kind " + prop->Name + " needs");
      }
      return;
    }
    // An object property is only a step in a path: its members can be set, but not the object as a
    // whole.
    case TPropKind::Object: Fail(P.Line, prop->Name + " cannot be given a value");
  }
}

// Call once the whole tree has been read. An unresolved name throws before any AfterLoad runs.
void TFormReader::Finish() {
  std::vector<TFixup> fixups = std::move(Fixups);
  Fixups.clear();
  for (const TFixup& f : fixups) {
    // Root is compared separately, so that components can also refer to the form itself by name.
    TComponent* target = sameText(f.Name, Root->Name) ? Root : Root->FindComponent(f.Name);
    if (!target) Fail(f.Line, "no component named " + f.Name);
    f.Property->WriteComponent(f.Instance, target);
  }
  // AfterLoad comes after all links are set, so a component can rely on its references there. The
  // list is moved out first, which keeps the loop independent of later changes to Loaded.
  std::vector<TComponent*> loaded = std::move(Loaded);
  Loaded.clear();
  for (TComponent* c : loaded) c->AfterLoad();
}

// ---- fonts and colours ----------------------------------------------------------------

const std::vector<std::pair<std::string, std::int64_t>>& ColorIdents() {
  // Plain colours hold blue, green and red from the high byte down, so clRed is 0x0000FF. System
  // colours are the Windows colour index with the top bit set, written as a negative number:
  // clBtnFace, index 15, is -2147483633. That matches what ReadProperty makes of 0x8000000F.
  static const std::vector<std::pair<std::string, std::int64_t>> idents = {
      {"clBlack", 0x000000},       {"clMaroon", 0x000080},      {"clGreen", 0x008000},
      {"clOlive", 0x008080},       {"clNavy", 0x800000},        {"clPurple", 0x800080},
      {"clTeal", 0x808000},        {"clGray", 0x808080},        {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},         {"clLime", 0x00FF00},        {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},        {"clFuchsia", 0xFF00FF},     {"clAqua", 0xFFFF00},
      {"clWhite", 0xFFFFFF},       {"clScrollBar", -0x80000000ll + 0},
      {"clBackground", -0x80000000ll + 1},                      {"clActiveCaption", -0x80000000ll + 2},
      {"clInactiveCaption", -0x80000000ll + 3},                 {"clMenu", -0x80000000ll + 4},
      {"clWindow", -0x80000000ll + 5},                          {"clWindowFrame", -0x80000000ll + 6},
      {"clMenuText", -0x80000000ll + 7},                        {"clWindowText", -0x80000000ll + 8},
      {"clCaptionText", -0x80000000ll + 9},                     {"clActiveBorder", -0x80000000ll + 10},
      {"clInactiveBorder", -0x80000000ll + 11},                 {"clAppWorkSpace", -0x80000000ll + 12},
      {"clHighlight", -0x80000000ll + 13},                      {"clHighlightText", -0x80000000ll + 14},
      {"clBtnFace", -0x80000000ll + 15},                        {"clBtnShadow", -0x80000000ll + 16},
      {"clGrayText", -0x80000000ll + 17},                       {"clBtnText", -0x80000000ll + 18},
      {"clInactiveCaptionText", -0x80000000ll + 19},            {"clBtnHighlight", -0x80000000ll + 20},
      {"cl3DDkShadow", -0x80000000ll + 21},                     {"cl3DLight", -0x80000000ll + 22},
      {"clInfoText", -0x80000000ll + 23},                       {"clInfoBk", -0x80000000ll + 24}};
  return idents;
}

const TClassInfo& FontClassInfo() {
  static const TClassInfo info = [] {
    // No parent and no factory: a font cannot be created by name from a definition, only reached
    // through a property of another object.
    TClassInfo i{"TFont", nullptr, nullptr, {}};
    TPropInfo name;
    name.Name = "Name";
    name.Kind = TPropKind::String;
    // The accessors cast without a check, so this list may be used only with objects that really
    // are fonts.
    name.ReadString = [](TObject* o) { return static_cast<TFont*>(o)->ReadName(); };
    name.WriteString = [](TObject* o, const std::string& v) { static_cast<TFont*>(o)->WriteName(v); };
    TPropInfo height;
    height.Name = "Height";
    height.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TFont*>(o)->ReadHeight(); };
    height.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TFont*>(o)->WriteHeight(static_cast<std::int32_t>(v)); };
    TPropInfo size;
    size.Name = "Size";
    size.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TFont*>(o)->ReadSize(); };
    size.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TFont*>(o)->WriteSize(static_cast<std::int32_t>(v)); };
    TPropInfo style;
    style.Name = "Style";
    style.Kind = TPropKind::Set;
    // The order fixes the bits, from fsBold as 1 to fsStrikeOut as 8, and must agree with
    // TFontStyles, to which the number is cast.
    style.Names = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    style.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TFont*>(o)->ReadStyle(); };
    style.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TFont*>(o)->WriteStyle(static_cast<TFontStyles>(v)); };
    TPropInfo color;
    color.Name = "Color";
    // Lets a definition give the colour by name as well as by number.
    color.IntIdents = ColorIdents();
    color.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TFont*>(o)->Color; };
    color.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TFont*>(o)->WriteColor(static_cast<TColor>(v)); };
    TPropInfo charset;
    charset.Name = "Charset";
    charset.ReadInt = [](TObject* o) -> std::int64_t { return static_cast<TFont*>(o)->ReadCharset(); };
    charset.WriteInt = [](TObject* o, std::int64_t v) { static_cast<TFont*>(o)->WriteCharset(static_cast<std::uint8_t>(v)); };
    i.Properties = {name, height, size, style, color, charset};
    return i;
  }();
  return info;
}
