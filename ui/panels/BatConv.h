#pragma once
// Batch conversion: every document of the checked types in a folder (and,
// when asked, its subfolders) is loaded into a hidden document and written in
// one target format, or as an e-book, into a destination folder under the
// same relative path. The "Batch Conversion" dialog is made on first use and
// kept with its choices until the program ends.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;

// The source types in table order: the check box's caption and the
// extension the files must have (compared exactly).
struct TBatchSourceType {
  const char* Caption;
  const char* Extension;
};
constexpr std::int32_t BatchSourceTypeCount = 6;
extern const TBatchSourceType BatchSourceTypes[BatchSourceTypeCount];

// The targets: the combo item (its lower case is the new extension) and the
// document format, -1 for the e-book.
struct TBatchTarget {
  const char* Name;
  std::int32_t Format;
};
constexpr std::int32_t BatchTargetCount = 6;
extern const TBatchTarget BatchTargets[BatchTargetCount];

// "LoadSave" flag: the conversion takes the subfolders too.
constexpr std::uint16_t lsBatchSubfolders = 0x2000;

// What the run asks of the desktop; tests put in their own. Empty: the
// shell's folder chooser, the e-book converter.
struct TBatchConversionHooks {
  std::function<bool(const std::string& Title, std::string& Folder)> ChooseFolder;
  std::function<bool(const std::string& EpubFile)> MakeMobi;
};
TBatchConversionHooks& BatchConversionHooks();

// The files of the checked types (indexes into BatchSourceTypes, in table
// order) in Source, with the subfolders first when asked; sorted. Symbolic
// links to folders are not followed.
std::vector<std::string> CollectBatchFiles(const std::string& Source, const std::vector<std::int32_t>& Types,
                                           bool Subfolders);

// Where a source file goes: Dest plus its path after Source, with the
// target's name in lower case as its extension.
std::string BatchTargetName(const std::string& File, const std::string& Source, const std::string& Dest,
                            std::int32_t Target);

// Converts Files (found in Source) to target Target in Dest. Ends at the
// first file that cannot be loaded or saved, at a cancelled password, or at
// a target that would replace one of the run's own source files; the files
// converted before stay. Returns the number converted.
std::int32_t ConvertBatch(const std::vector<std::string>& Files, const std::string& Source, const std::string& Dest,
                          std::int32_t Target);

class TBatConvForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBatConvForm(TComponent* AOwner);
  void AfterLoad() override;

  TCheckBox* TypeChkBx[BatchSourceTypeCount] = {};
  TEdit* SrcPathEdt = nullptr;
  TEdit* DestPathEdt = nullptr;
  TCheckBox* SubFoldChkBx = nullptr;
  TComboBox* DestFmtCmbBx = nullptr;
  // The files OK found, for the run.
  std::vector<std::string> Files;

  // First use: the current folder, the settings' target and subfolder flag,
  // the documents folder. Later: folders that vanished are reset so.
  void Prepare(bool FirstUse);
  std::vector<std::int32_t> CheckedTypes() const;
  void SrcBtnClick(TObject* Sender);
  void DestBtnClick(TObject* Sender);
  // OK: a type must be checked and the folder must hold such files.
  void DlgButtonClick(TObject* Sender) override;
};

// Command 233: the dialog, then the conversion.
void RunBatchConversion();
// At shutdown.
void FreeBatConvForm();
