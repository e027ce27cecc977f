#pragma once
// The text-entry controls over the system "EDIT" class: TEdit (one line),
// TMemo (several lines) and TMemoStrings, the memo's lines as a string list
// that talks to the window directly.
#include <memory>
#include <string>

#include "core/containers/StringList.h"
#include "ui/framework/controls/WinControl.h"

class TListBox;

class TEdit : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TEdit(TComponent* AOwner);

  std::uint32_t MaxLength = 0;
  char PasswordChar = 0;
  bool ReadOnly = false;
  bool AutoHeight = true;
  bool AutoSelect = true;
  TNotifyEvent OnChange;
  // The list the edit steers from the keyboard (font names, sizes, words).
  TListBox* AttachedList = nullptr;

  virtual void SetTextLimit(std::uint32_t N);
  virtual std::int32_t GetSelLength();
  virtual std::int32_t GetSelStart();
  virtual std::string GetSelText();
  virtual void SetSelLength(std::int32_t N);
  virtual void SetSelStart(std::int32_t N);
  virtual void ClearText();
  void SelectAll();
  void AdjustHeight();
  virtual void Change();

  std::uint32_t ReadMaxLength() const { return MaxLength; }
  void WriteMaxLength(std::uint32_t Value);
  std::string ReadPasswordChar() const { return PasswordChar ? std::string(1, PasswordChar) : std::string(); }
  void WritePasswordChar(char Value);
  bool ReadReadOnly() const { return ReadOnly; }
  void WriteReadOnly(bool Value);
  bool IsEditableTarget() const override { return !ReadOnly; }
  void WriteAttachedList(TListBox* Value);
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;
  void TearDownWindow() override;

 protected:
  ~TEdit() override = default;
  void Dispatch(TMessage& Message) override;
  bool Creating = false;  // the window is being built: its notifications are ignored
  // The selection kept while the window is re-created.
  std::int32_t KeptSelStart = -1, KeptSelEnd = -1;
};

enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo;

// The memo's lines, read from and written to its window.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TMemo* AMemo) : Memo(AMemo) {}
  std::string Get(std::int32_t Index) const override;
  std::int32_t GetCount() const override;
  void Put(std::int32_t Index, const std::string& S) override;
  void Insert(std::int32_t Index, const std::string& S) override;
  void Delete(std::int32_t Index) override;
  void Clear() override;
  void SetUpdateState(bool Updating) override;
  std::string GetTextStr() const override;
  void SetTextStr(std::string_view Text) override;

 private:
  TMemo* Memo;
};

class TMemo : public TEdit {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TMemo(TComponent* AOwner);
  std::unique_ptr<TMemoStrings> Lines;
  TScrollStyle ScrollBars = ssNone;

  void WriteLines(const TStrings& Value) { Lines->Assign(Value); }
  TScrollStyle ReadScrollBars() const { return ScrollBars; }
  void WriteScrollBars(TScrollStyle Value);

  void FillWindowParams(TCreateParams& Params) override;
  void CreateWindowHandle(const TCreateParams& Params) override;

 protected:
  ~TMemo() override;
  void Dispatch(TMessage& Message) override;
};

// Registers TEdit, TMemo and their wide twins for form definitions.
void RegisterEditClasses();
