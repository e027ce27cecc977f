#pragma once
// The "Footnote & Endnote" dialog: the note kind to insert with its custom
// mark, and the note settings of both kinds (placement, number format, start
// number, restart rule, reference mark format). Three modes: full (insert or
// apply), options only (apply), and one section for the Sections page (OK).
#include <cstdint>

#include "document/model/Formats.h"
#include "document/model/Section.h"
#include "operations/Notes.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TComboBox;
class TDoc;
class TEdit;
class TLabel;
class TRadioButton;
class TUpDownEdit;

// Result codes of the dialog.
constexpr int nrInsert = 0, nrCancelled = 1, nrApply = 2;

// What the dialog edits: both kinds' settings, their reference mark formats
// and the note to insert (its kind in Note.Story, 1 footnote, 2 endnote).
struct TNoteDialogData {
  TNoteSettings Footnotes;
  TNoteSettings Endnotes{npEndOfDocument, nnLowerRoman, 1, nrContinuous};
  TCharFormat FootnoteRefFormat = UnsetCharFormat;
  TCharFormat EndnoteRefFormat = UnsetCharFormat;
  TInsertNote_Options Note;
};

class TFootnoteFrm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFootnoteFrm(TComponent* AOwner);
  void AfterLoad() override;

  // Fills the dialog for Doc (the "Apply changes to" choices; none in section mode).
  void Setup(TDoc* Doc, const TNoteDialogData& Data, bool OptionsMode, bool SectionMode);
  // The chosen "Apply changes to" code.
  std::uint8_t ApplyTo() const;
  // The settings of the kind shown.
  TNoteSettings& Current() { return Data.Note.Story == 2 ? Data.Endnotes : Data.Footnotes; }
  // Reads the custom mark into Data.Note once the dialog closed.
  void StoreMark();

  TNoteDialogData Data;
  int Result = nrCancelled;
  bool SymbolMark = false;
  bool SectionMode = false;
  // The document "Con&vert..." works on.
  TDoc* ConvertTarget = nullptr;

  TRadioButton* FootRadBtn = nullptr;
  TRadioButton* EndRadBtn = nullptr;
  TComboBox* FootLocatCmbBx = nullptr;
  TComboBox* EndLocatCmbBx = nullptr;
  TComboBox* NumFmtCmbBx = nullptr;
  TLabel* CustomMarkLbl = nullptr;
  TEdit* CustomMarkEdtW = nullptr;
  TButton* SymbBtn = nullptr;
  TUpDownEdit* StartAtUpDnEdt = nullptr;
  TButton* FntBtn = nullptr;
  TComboBox* NumberingCmbBx = nullptr;
  TLabel* ApplyLbl = nullptr;
  TComboBox* ApplyCmbBx = nullptr;
  TButton* InsBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TButton* ApplyBtn = nullptr;
  TButton* ConvertBtn = nullptr;

  void ControlChange(TObject* Sender);
  void BtnClick(TObject* Sender);
  void Refresh();

 private:
  bool active = false;
  std::string markFont;
};

// Runs the dialog on Data; unless cancelled Data takes the edited values
// and, outside section mode, ApplyTo the "Apply changes to" code. Returns
// nrInsert, nrApply (or OK in section mode) or nrCancelled.
int ShowFootnoteDialog(TDoc* Doc, TNoteDialogData& Data, bool OptionsMode, bool SectionMode, std::uint8_t& ApplyTo);

// The commands' dialog: the caret section's settings, applied by the dialog
// to the chosen sections as one operation; on nrInsert Options holds the
// note to insert.
int RunNoteOptionsDialog(TDoc& Doc, bool InsertMode, TInsertNote_Options& Options);

// The Sections page's dialog: Section's note settings, opened on the
// footnotes (Story 1) or endnotes (2); on OK applied to Range, the section's
// text, as one operation. True on OK.
bool RunSectionNotesDialog(TDoc& Doc, TSection& Section, std::uint8_t Story, const TFragment& Range);
