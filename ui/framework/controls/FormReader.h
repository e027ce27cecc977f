#pragma once
// Form definitions: the published properties of a form and the components it
// owns, nested by parent, in a small text format of the program's own:
//
//   # The about box.
//   TAboutForm {
//     Caption = "About"
//     ClientWidth = 300
//     Font.Height = -11
//     BorderIcons = [biSystemMenu]
//     OnClose = FormClose
//     TPanel TopPanel {
//       Align = alTop
//       Height = 41
//     }
//   }
//
// A block is a class name, for components also a name, and braces around
// "Property = Value" lines and nested blocks. Values are integers (decimal or
// 0x hexadecimal, with an optional sign), "strings" in UTF-8 (\" \\ \n \t
// escapes), identifiers (enumeration values, true/false, colour and cursor
// names, components of the form, methods of the form) and [sets]. "A.B"
// names property B of the sub-object A. "#" starts a comment line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/controls/Component.h"

struct TFormValue {
  enum class TKind : std::uint8_t { Integer, String, Ident, Set } Kind = TKind::Integer;
  std::int64_t Integer = 0;
  std::string Text;                // string (UTF-8) or identifier
  std::vector<std::string> Items;  // set members
};

struct TFormProperty {
  std::string Path;
  TFormValue Value;
  int Line = 0;
};

struct TFormNode {
  std::string ClassName;
  std::string Name;  // empty for the form itself
  std::vector<TFormProperty> Properties;
  std::vector<std::unique_ptr<TFormNode>> Children;
  int Line = 0;
};

// Parses a definition; a malformed one raises EFormatError naming the source
// and the line. Nesting deeper than 32 blocks or a text over 1 MB is refused.
std::unique_ptr<TFormNode> ParseFormDefinition(std::string_view Text, const std::string& SourceName);

// Reads definitions into a root component (a form) and the components it
// owns. Components are bound by name after every level was read; each
// component read gets AfterLoad once, at the end.
class TFormReader {
 public:
  TFormReader(TComponent* Root, std::string SourceName);
  TFormReader(const TFormReader&) = delete;
  TFormReader& operator=(const TFormReader&) = delete;

  TComponent* Root;
  // The parent the component being read is placed in.
  TComponent* Parent = nullptr;

  // Reads one level of the root's definition (Root->ReadFromStream runs).
  void ReadRoot(const TFormNode& Node);
  // Reads the current node's properties into Instance, then its children.
  // Called by TComponent::ReadFromStream overrides.
  void ReadData(TComponent* Instance);
  // Binds component references and runs AfterLoad of every component read.
  void Finish();

 private:
  std::string Source;
  const TFormNode* Node = nullptr;
  std::vector<TComponent*> Loaded;
  struct TFixup {
    TObject* Instance;
    const TPropInfo* Property;
    std::string Name;
    int Line;
  };
  std::vector<TFixup> Fixups;
  // The node being read and the parent of its component, for one block.
  struct TScope {
    TFormReader& Reader;
    const TFormNode* SavedNode;
    TComponent* SavedParent;
    TScope(TFormReader& R, const TFormNode* N, TComponent* P) : Reader(R), SavedNode(R.Node), SavedParent(R.Parent) {
      R.Node = N;
      R.Parent = P;
    }
    ~TScope() {
      Reader.Node = SavedNode;
      Reader.Parent = SavedParent;
    }
  };
  void ReadProperty(TComponent* Instance, const TFormProperty& Property);
  void ReadChild(TComponent* ParentInstance, const TFormNode& Child);
  [[noreturn]] void Fail(int Line, const std::string& Message) const;
};

// The class information of a font's published properties (Name, Height,
// Size, Style, Color, Charset).
const TClassInfo& FontClassInfo();
// Colour names (clBlack, clWindow, clBtnFace ...) for colour properties.
const std::vector<std::pair<std::string, std::int64_t>>& ColorIdents();
