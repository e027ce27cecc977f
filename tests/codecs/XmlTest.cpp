#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Exceptions.h"
#include "codecs/xml/Xml.h"
#include "platform/nls/CodePages.h"
#include "tests/support/TestSupport.h"

namespace {

// Clears every switch after each test; frees what the test parsed or built.
class XmlTest : public testing::Test {
 protected:
  void TearDown() override {
    for (TXML* t : trees_) t->FreeTree();
    XmlWriteLineBreaks = XmlTrimText = XmlTextNodes = XmlOdfSpaces = false;
  }
  TXML* Parse(std::string_view text) {
    TXML* root = ParseXmlText(text);
    if (root != NullXml) trees_.push_back(root);
    return root;
  }
  TXML* Build(const std::string& name) {
    auto* root = new TXML(name);
    trees_.push_back(root);
    return root;
  }
  std::vector<TXML*> trees_;
};

std::string Attr(const TXML* el, const std::string& name) {
  std::u16string v = u"<absent>";
  el->GetAttr(name, v);
  return WideToUtf8(v);
}

std::string Utf8(std::u16string_view s) { return WideToUtf8(s); }

}  // namespace

TEST_F(XmlTest, AttributesQuotedSingleQuotedAndUnquoted) {
  TXML* root = Parse(R"(<?xml version="1.0"?><a x='single' y="double" z=bare w = "spaced"/>)");
  ASSERT_NE(root, NullXml);
  EXPECT_EQ(root->Name, "a");
  EXPECT_EQ(Attr(root, "x"), "<absent>");
  EXPECT_EQ(Attr(root, "y"), "double");
  EXPECT_EQ(Attr(root, "z"), "<absent>");
  EXPECT_EQ(Attr(root, "w"), "spaced");
  EXPECT_EQ(root->Count, 0);
}

TEST_F(XmlTest, TextDecoding) {
  struct Case {
    const char* xml;
    std::u16string text;
  };
  const Case cases[] = {
      {"<t>a&lt;b&gt;c&amp;d&apos;e&quot;f</t>", u"a<b>c&d'e\"f"},
      {"<t>x&#10;y</t>", u"xy"},                     // LF by reference: nothing
      {"<t>x&#x41;&#66;y</t>", u"xABy"},
      {"<t>x&#x20AC;y</t>", u"x\u20ACy"},
      {"<t>x&#128512;y</t>", u"x\U0001F600y"},       // beyond U+FFFF: one character
      {"<t>x&#x110000;y</t>", u"xy"},                // outside Unicode: nothing
      {"<t>x&#xD800;y</t>", u"xy"},                  // a surrogate half: nothing
      {"<t>line\r\nnext\ttab</t>", u"linenext\ttab"},  // raw CR LF dropped, tab kept
      {"<t>a&nbsp;b</t>", u"ab"},                    // unknown entity dropped up to ";"
      {"<t>AT&T rocks</t>", u"ATT rocks"},           // no ";" at all: only the "&" goes
      {"<t>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</t>", u"caf\u00E9 \u20AC \U0001F600"},
      {"<t>a\xE9<b/>z</t>", u"az"},                  // a broken sequence does not eat the "<"
      {"<t>a\x80\xBF" "b</t>", u"ab"},               // stray continuation bytes
  };
  for (const auto& c : cases) {
    TXML* root = Parse(c.xml);
    ASSERT_NE(root, NullXml) << c.xml;
    EXPECT_EQ(Utf8(root->Text), Utf8(c.text)) << c.xml;
  }
}

TEST_F(XmlTest, TrimmingUnderXmlTrimText) {
  const char* xml = R"(<w:r><w:t xml:space="preserve">  kept  </w:t><w:t>  cut  </w:t></w:r>)";
  {
    TXML* root = Parse(xml);
    EXPECT_EQ(Utf8(root->Child(0)->Text), "  kept  ");
    EXPECT_EQ(Utf8(root->Child(1)->Text), "  cut  ");
  }
  XmlTrimText = true;
  TXML* root = Parse(xml);
  EXPECT_EQ(Utf8(root->Child(0)->Text), "  kept  ");
  EXPECT_EQ(Attr(root->Child(0), "xml:space"), "preserve");  // the attribute itself stays
  EXPECT_EQ(Utf8(root->Child(1)->Text), "cut");
  // xml:space="default" on a child switches preservation off again.
  TXML* nested = Parse(R"(<a xml:space="preserve"><b> x </b><c xml:space="default"> y </c></a>)");
  EXPECT_EQ(Utf8(nested->FindChild("b")->Text), " x ");
  EXPECT_EQ(Utf8(nested->FindChild("c")->Text), "y");
}

TEST_F(XmlTest, OdfSpacesByElementName) {
  XmlOdfSpaces = true;
  struct Case {
    const char* name;
    bool kept;
  };
  const Case cases[] = {
      {"text:p", true},          {"text:h", true},           {"text:span", true},
      {"text:a", true},          {"text:bookmark", true},    {"text:bookmark-start", true},
      {"text:bookmark-end", true}, {"text:ref-point", true}, {"text:ref-poin", false},
      {"text:note", false},      {"text:s", false},          {"number:text", true},
      {"numb-xxxxxx", true},     {"office:text", false},     {"style:style", false},
  };
  for (const auto& c : cases) {
    const std::string xml = "<" + std::string(c.name) + " xml:space=\"preserve\"> v </" + c.name + ">";
    TXML* root = Parse(xml);
    EXPECT_EQ(Utf8(root->Text), c.kept ? " v " : "v") << c.name;
    EXPECT_EQ(root->PreserveSpace, 0) << "xml:space is not interpreted: " << c.name;
  }
}

TEST_F(XmlTest, TextNodesBecomeChildren) {
  XmlTextNodes = true;
  XmlOdfSpaces = true;
  TXML* root = Parse("<text:p>one <text:span>two</text:span> three</text:p>");
  ASSERT_EQ(root->Count, 3);
  EXPECT_EQ(root->Child(0)->Name, "content:qlr");
  EXPECT_EQ(Utf8(root->Child(0)->Text), "one ");
  EXPECT_EQ(root->Child(1)->Name, "text:span");
  EXPECT_EQ(Utf8(root->Child(1)->Child(0)->Text), "two");
  EXPECT_EQ(Utf8(root->Child(2)->Text), " three");
  EXPECT_TRUE(root->Text.empty());
}

TEST_F(XmlTest, JoinedTextAndChildOrder) {
  TXML* root = Parse("<p>first<br/>second</p>");
  EXPECT_EQ(Utf8(root->Text), "firstsecond");
  ASSERT_EQ(root->Count, 1);
  EXPECT_EQ(XmlToText(*root, ""), "<p>firstsecond<br/></p>");
  // Text around children that have text of their own, at several depths.
  TXML* nested = Parse("<a>x<b>y<c>z</c>w</b>v<d/>u</a>");
  EXPECT_EQ(Utf8(nested->Text), "xvu");
  EXPECT_EQ(Utf8(nested->FindChild("b")->Text), "yw");
  EXPECT_EQ(Utf8(nested->FindChild("b")->FindChild("c")->Text), "z");
  EXPECT_TRUE(nested->FindChild("d")->Text.empty());
}

// A parsed tree keeps its text in one buffer; text set afterwards is the
// node's own, and the tree's other texts stay as they were.
TEST_F(XmlTest, ParsedTextLiesInOneBuffer) {
  TXML* root = Parse("<r><a>one</a><b>two</b><c>three</c></r>");
  const TXML* a = root->FindChild("a");
  TXML* b = root->FindChild("b");
  const TXML* c = root->FindChild("c");
  EXPECT_EQ(a->Text.data() + 3, b->Text.data());
  EXPECT_EQ(b->Text.data() + 3, c->Text.data());
  b->Text += u" more";
  EXPECT_EQ(Utf8(b->Text), "two more");
  EXPECT_EQ(Utf8(a->Text), "one");
  EXPECT_EQ(Utf8(c->Text), "three");
  b->Text.clear();
  EXPECT_TRUE(b->Text.empty());
  EXPECT_EQ(XmlToText(*root, ""), "<r><a>one</a><b/><c>three</c></r>");
}

// Names are interned: a name is kept once however many elements and trees
// use it, and goes when the last of them is freed, so that the names of the
// files read do not pile up.
TEST_F(XmlTest, NamesAreInternedWhileInUse) {
  const std::size_t before = TXmlName::InternedCount();
  TXML* first = ParseXmlText("<zq:r zq:a=\"1\"><zq:p zq:a=\"2\"/><zq:p zq:b=\"3\"/></zq:r>");
  EXPECT_EQ(TXmlName::InternedCount(), before + 4);
  TXML* second = ParseXmlText("<zq:r><zq:p zq:a=\"4\"/></zq:r>");
  EXPECT_EQ(TXmlName::InternedCount(), before + 4);
  EXPECT_EQ(first->Child(0)->Name, second->Child(0)->Name);
  EXPECT_EQ(first->Child(0)->Attrs()[0].Name, second->Child(0)->Attrs()[0].Name);
  EXPECT_EQ(first->Child(1)->Attrs()[0].Name, "zq:b");
  first->FreeTree();
  EXPECT_EQ(TXmlName::InternedCount(), before + 3);  // zq:b went with the first tree
  second->FreeTree();
  EXPECT_EQ(TXmlName::InternedCount(), before);
}

TEST_F(XmlTest, PrivateComments) {
  TXML* root = Parse(
      "<!-- qlr:before=1 --><w:tc><!-- qlr:tcRelativeWidth=2500 --><!-- plain=3 --><!--qlr:x=1-->"
      "<!-- qlr:noequals --><w:p/></w:tc>");
  ASSERT_NE(root, NullXml);
  EXPECT_EQ(root->Name, "w:tc");
  ASSERT_EQ(root->Count, 2);
  EXPECT_EQ(root->Child(0)->Name, "qlr:tcRelativeWidth");
  EXPECT_EQ(Utf8(root->Child(0)->Text), "2500");
  EXPECT_EQ(root->Child(1)->Name, "w:p");

  // Written back as a comment when marked so, and read back as an element.
  TXML* out = Build("w:tc");
  TXML* c = out->AddChild("qlr:name");
  c->IsComment = 1;
  c->Text = u"Caf\u00E9 & <x>";
  const std::string text = XmlToText(*out, "");
  EXPECT_EQ(text, "<w:tc><!-- qlr:name=Caf\xC3\xA9 & <x> --></w:tc>");
  TXML* back = Parse(text);
  EXPECT_EQ(Utf8(back->FindChild("qlr:name")->Text), Utf8(c->Text));
  // A comment value in the system code page (older files) still reads.
  TXML* old = Parse("<a><!-- qlr:n=Caf\xE9 --></a>");
  EXPECT_EQ(Utf8(old->FindChild("qlr:n")->Text), "Caf\xC3\xA9");
}

TEST_F(XmlTest, DeclarationsDoctypeAndCdataAreSkipped) {
  TXML* root = Parse(
      "\xEF\xBB\xBFjunk<?xml version=\"1.0\"?><!DOCTYPE r [ <!ENTITY e \"x\"> ]><r>a<![CDATA[lost]]>b<?pi x?>c</r>trailing<z/>");
  EXPECT_EQ(root->Name, "r");
  EXPECT_EQ(Utf8(root->Text), "abc");
  EXPECT_EQ(root->Count, 0);
}

TEST_F(XmlTest, MalformedInputIsAccepted) {
  // Mismatched end tags are not compared; unclosed elements end with the text.
  TXML* root = Parse("<a><b>x</c><d>y");
  ASSERT_NE(root, NullXml);
  ASSERT_EQ(root->Count, 2);
  EXPECT_EQ(root->Child(0)->Name, "b");
  EXPECT_EQ(root->Child(1)->Name, "d");
  EXPECT_EQ(Utf8(root->Child(1)->Text), "y");
  for (const char* text : {"", "no elements here", "<?xml?>", "<!-- qlr:a=1 -->", "<", "<a", "<a x=\"", "<a>&#", "<a>&"}) {
    TXML* t = Parse(text);
    if (t == NullXml) continue;
    EXPECT_FALSE(t->Name.empty()) << text;
  }
  // Text ends at the first zero byte.
  TXML* z = Parse(std::string_view("<a>x\0<b/></a>", 13));
  EXPECT_EQ(Utf8(z->Text), "x");
  EXPECT_EQ(z->Count, 0);
}

TEST_F(XmlTest, DepthIsBounded) {
  std::string deep;
  for (int i = 0; i < XmlMaxDepth; ++i) deep += "<a>";
  TXML* ok = Parse(deep);
  EXPECT_NE(ok, NullXml);
  const std::string tooDeep = deep + "<a><a>";
  EXPECT_THROW(ParseXmlText(tooDeep), EFormatError);
}

TEST_F(XmlTest, LookupsAndNullXml) {
  TXML* root = Parse(R"(<r><i id="1" v="a"/><i id="2" v="b"/><j/></r>)");
  EXPECT_EQ(root->FindChild("j")->Name, "j");
  EXPECT_EQ(root->FindChild("J"), NullXml);
  EXPECT_EQ(Attr(root->FindChildByAttr("i", "id", u"2"), "v"), "b");
  EXPECT_EQ(root->FindChildByAttr("i", "id", u"3"), NullXml);
  EXPECT_EQ(NullXml->FindChild("x"), NullXml);
  EXPECT_EQ(NullXml->FindChild("x")->FindChild("y"), NullXml);
  EXPECT_EQ(NullXml->Rels(), NullXml);
  std::u16string preset = u"preset";
  EXPECT_FALSE(NullXml->GetAttr("x", preset));
  EXPECT_EQ(preset, u"preset");
  EXPECT_FALSE(NullXml->GetWAttr("x", preset));
  EXPECT_TRUE(preset.empty());

  TXML* w = Parse(R"(<w:p w:val="Caf&#xE9;" val="plain"/>)");
  std::string ansi;
  EXPECT_TRUE(w->GetWAttrAnsi("val", ansi));
  EXPECT_EQ(ansi, "Caf\xE9");
  NullXml->FreeTree();  // never freed
  EXPECT_EQ(NullXml->Rels(), NullXml);
}

TEST_F(XmlTest, WriterEscapingAndForms) {
  TXML* root = Build("r");
  root->PreserveSpace = 1;
  TXML* a = root->AddChild("a");
  a->AddAttrWide("q", u"say \"hi\" <now> & 'then'");
  a->Text = u"say \"hi\" <now> & 'then'";
  TXML* b = root->AddWChild("t");
  b->AddWAttr("x", "1");
  b->Text = u" lead";
  root->AddChild("empty");
  TXML* c = root->AddChild("ctl");
  c->Text = u"a\u0001b\u000Bc\td\uFFFEe\U0001F600f";
  c->Text += std::u16string(1, static_cast<char16_t>(0xD83D));  // a lone surrogate half
  EXPECT_EQ(XmlToText(*root, "<?xml version=\"1.0\"?>\r"),
            "<?xml version=\"1.0\"?>\r<r><a q=\"say &quot;hi&quot; &lt;now&gt; &amp; &apos;then&apos;\">"
            "say \"hi\" &lt;now&gt; &amp; 'then'</a>"
            "<w:t w:x=\"1\" xml:space=\"preserve\"> lead</w:t><empty/>"
            "<ctl>abc\tde\xF0\x9F\x98\x80" "f\xEF\xBF\xBD</ctl></r>");

  // Without PreserveSpace on the root no xml:space is written.
  root->PreserveSpace = 0;
  EXPECT_EQ(XmlToText(*b, ""), "<w:t w:x=\"1\"> lead</w:t>");

  XmlWriteLineBreaks = true;
  TXML* pkg = Build("package");
  pkg->AddChild("metadata")->AddChild("title")->Text = u"T";
  pkg->AddChild("spine");
  EXPECT_EQ(XmlToText(*pkg, ""),
            "\r\n<package>\r\n<metadata>\r\n<title>T</title>\r\n</metadata>\r\n<spine/>\r\n</package>");
}

TEST_F(XmlTest, FileRoundTrip) {
  const auto dir = testsupport::TempDir("xml-roundtrip");
  TXML* root = Build("w:document");
  root->SetFileName((dir / "word" / "sub" / "document.xml").string());
  root->AddAttr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  TXML* t = root->AddWChild("body")->AddWChild("p")->AddWChild("r")->AddWChild("t");
  t->Text = u"Gr\u00FC\u00DFe \U0001F600 & <more>";
  root->SaveToFile("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r");

  TList trees;
  TXML* back = ParseXmlFile(root->FileName(), &trees);
  ASSERT_NE(back, NullXml);
  trees_.push_back(back);
  EXPECT_EQ(back->FileName(), root->FileName());
  ASSERT_EQ(trees.Count, 1);
  EXPECT_EQ(trees.GetItem(0), back);
  TXML* t2 = back->FindChild("w:body")->FindChild("w:p")->FindChild("w:r")->FindChild("w:t");
  EXPECT_EQ(t2->Text, t->Text);
  // Saving again replaces the file and leaves no temporary file behind.
  root->SaveToFile("");
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "word" / "sub")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  EXPECT_EQ(ParseXmlFile((dir / "missing.xml").string(), &trees), NullXml);
  EXPECT_EQ(trees.Count, 1);
}

// A freed tree gives its memory back: a large part read a child at a time
// would otherwise leave a million elements waiting in the spare-list pool.
TEST_F(XmlTest, FreedElementsAreNotKeptInTheSparePool) {
  TXML* root = ParseXmlText("<a><b/><c><d/></c></a>");
  const std::int32_t before = SpareListCount();
  root->FreeTree();
  EXPECT_EQ(SpareListCount(), before);
}

// Our writer's output, byte for byte as committed after checking it with
// xmllint (tests/fixtures/formats/README.md).
TEST_F(XmlTest, WrittenFileIsWellFormed) {
  const auto fixtures = testsupport::SourceDir() / "tests" / "fixtures" / "formats" / "xml";
  const auto dir = testsupport::TempDir("xml-golden");
  TXML* root = Build("w:document");
  root->PreserveSpace = 1;
  root->SetFileName((dir / "written.xml").string());
  root->AddAttr("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  TXML* p = root->AddWChild("body")->AddWChild("p");
  TXML* comment = p->AddChild("qlr:parId");
  comment->IsComment = 1;
  comment->Text = u"12";
  TXML* t = p->AddWChild("r")->AddWChild("t");
  t->Text = u" <a> & \"b\" 'c' \u00E9\u20AC\U0001F600 \u0001\u0008\u000B\u001F\uFFFF end ";
  TXML* attrs = p->AddWChild("hyperlink");
  attrs->AddAttrWide("w:tooltip", u"x=\"1\" & y<2 'z' \u0002\U0001F600");
  attrs->AddWChild("r");
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
  root->SaveToFile(header);
  XmlWriteLineBreaks = true;
  TXML* opf = Build("package");
  opf->SetFileName((dir / "lines.xml").string());
  opf->AddAttr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
  opf->AddChild("metadata")->AddChild("dc:title")->Text = u"Book";
  opf->SaveToFile("<?xml version=\"1.0\"?>");
  XmlWriteLineBreaks = false;
  for (const char* name : {"written.xml", "lines.xml"}) {
    const std::string made = testsupport::ReadFile(dir / name);
    if (std::getenv("QUILLORA_WRITE_GOLDEN")) {
      std::filesystem::create_directories(fixtures);
      std::ofstream(fixtures / name, std::ios::binary) << made;
    }
    EXPECT_EQ(made, testsupport::ReadFile(fixtures / name)) << name;
  }
}

// Reading an element a child at a time gives the tree that parsing the whole
// text gives, with the switches in force when the reader was made.
TEST_F(XmlTest, ChildReaderGivesTheWholeParse) {
  struct TCase {
    const char* text;
    bool textNodes;
  } cases[] = {
      {"<d><pre x=\"1\"/><b a=\"&amp;\"><p>one</p> <!--qlr:k=v--><p><r>two</r></p><t>x</t></b><post>end</post></d>", false},
      {"<d><b><p>one</p>loose text<p/></b></d>", true},
      {"<d><w><b><p/></b><after/></w><tail/></d>", false},  // nested two levels below the root
      {"<d><b/><after/></d>", false},                         // an empty element has nothing to read
      {"<d><other/></d>", false},                              // no such element
      {"<b><p>root itself</p></b>", false},
      {"<d><b><p>unclosed", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    XmlTextNodes = c.textNodes;
    const std::string whole = XmlToText(*Parse(c.text), "");
    TXmlChildReader reader(c.text, "b");
    XmlTextNodes = false;  // the reader keeps what was in force when it was made
    TXML* root = reader.Root();
    ASSERT_NE(root, NullXml);
    trees_.push_back(root);
    TXML* element = reader.Element();
    while (TXML* child = reader.Next()) element->Add(child);
    EXPECT_EQ(reader.Offset(), reader.Size());
    EXPECT_EQ(XmlToText(*root, ""), whole);
  }
}

TEST_F(XmlTest, ChildReaderFreesEachChildWithItsAttributes) {
  // Over a megabyte: the text is held in pages given back as they are read.
  std::string text = "<d><b>";
  for (int i = 0; i < 40000; ++i) text += "<p a=\"1\" b=\"2\"><r c=\"3\">t" + std::to_string(i) + "</r></p>";
  text += "</b><end z=\"9\">tail</end></d>";
  TXmlChildReader reader(text, "b");
  trees_.push_back(reader.Root());
  int read = 0;
  std::size_t names = 0;
  while (TXML* child = reader.Next()) {
    EXPECT_EQ(Attr(child, "a"), "1");
    EXPECT_EQ(Attr(child->Child(0), "c"), "3");
    EXPECT_EQ(Utf8(child->Child(0)->Text), "t" + std::to_string(read));
    reader.Done(child);
    if (read == 0) names = TXmlName::InternedCount();
    EXPECT_EQ(TXmlName::InternedCount(), names);
    ++read;
  }
  EXPECT_EQ(read, 40000);
  EXPECT_EQ(Attr(reader.Root()->FindChild("end"), "z"), "9");
  EXPECT_EQ(Utf8(reader.Root()->FindChild("end")->Text), "tail");
  // Children are the caller's until given back, in any order: each keeps its
  // own text and attributes, and freeing one leaves the others and other trees alone.
  TXmlChildReader second("<d>before<b>in<p a=\"1\">x</p>b<p a=\"2\">y</p>c</b>after</d>", "b");
  trees_.push_back(second.Root());
  TXML* first = second.Next();
  TXML* other = Parse("<x y=\"7\">o</x>");
  TXML* next = second.Next();
  second.Done(first);
  EXPECT_EQ(Attr(other, "y"), "7");
  EXPECT_EQ(Utf8(other->Text), "o");
  EXPECT_EQ(Attr(next, "a"), "2");
  EXPECT_EQ(Utf8(next->Text), "y");
  second.Done(next);
  EXPECT_EQ(second.Next(), nullptr);
  EXPECT_EQ(Utf8(second.Root()->Text), "beforeafter");
  EXPECT_EQ(Utf8(second.Element()->Text), "inbc");
}

TEST_F(XmlTest, ChildReaderStopsAtDeepNesting) {
  std::string text = "<d><b><p/>";
  for (int i = 0; i < XmlMaxDepth + 2; ++i) text += "<x>";
  TXmlChildReader reader(text, "b");
  trees_.push_back(reader.Root());
  TXML* first = reader.Next();
  ASSERT_NE(first, nullptr);
  reader.Done(first);
  EXPECT_THROW(reader.Next(), EFormatError);
}
