#pragma once
// The CSV import of the book editor: the file's columns, the ones checked for
// import laid out on up to six address lines by dragging them in a small
// layout area, a sample address, and on OK one entry per data row. The
// layout is remembered for the next import.
#include <string>
#include <vector>

#include "printing/AddressBook.h"
#include "printing/CsvAddresses.h"
#include "ui/framework/forms/FormBases.h"

class TCheckListBox;
class TMemoW;
class TPaintBox;
class TScrollBar;

class TImportCSVForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TImportCSVForm(TComponent* AOwner);
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;

  // Reads the file; false (after saying why) when it cannot be imported.
  bool Prepare(const std::string& FileName);
  // Lays the boxes out again and refreshes the sample (after every change).
  void Build();
  // The checked names changed.
  void ChecksChanged();
  // A box dropped at (X, Y) of the layout area (the drag's state set).
  void DragOverAt(int X, int Y);
  void DropAt(int X, int Y);

  TCheckListBox* ValNameLstBx = nullptr;
  TPaintBox* TemplatePaintBx = nullptr;
  TScrollBar* TemplateScrlBar = nullptr;
  TMemoW* SampleMemo = nullptr;

  TCsvTable Table;
  TCsvLayout Layout;
  std::vector<RECT> Boxes;  // one per selected field, in unscrolled coordinates
  std::int32_t LineHeight = 16;
  std::int32_t DraggedIndex = -1, DropRow = 0, DropCount = -1;
  bool Dragging = false;
  TEnvAddressList Result;

 private:
  void paint();
  std::int32_t scroll() const;
  std::int32_t boxAt(int X, int Y) const;
};

// Runs the import on FileName: true with the entries on OK; false after
// Cancel or when the file cannot be imported.
bool ImportCsvAddresses(const std::string& FileName, TEnvAddressList& Addresses);
