/*
 * Declares a drop-down list control and the string list that stands for its entries.
 * TComboBoxStrings overrides the storage operations of TStrings and reaches the control through
 * its ComboBox pointer, while TComboBox keeps its settings as plain fields beside Read and Write
 * members. Messages for the control come in through Dispatch, and HandlePartMessage takes those of
 * a part together with that part's window and procedure.
 */
#pragma once
// TComboBox over the layer's "COMBOBOX": its items kept by the window, the
// messages of its edit part routed through the control (keys, focus,
// hints), and the notifications of the drop-down list, including putting
// back a choice made with the keyboard when the list closes cancelled.
#include <cstdint>
#include <memory>

#include "ui/framework/controls/StdCtrls.h"

// The values run from 0 without gaps, so they can serve as indexes into a list of names, which is
// how TPropInfo describes an Enum property.
enum TComboBoxStyle : std::uint8_t {
  csDropDown = 0,
  csSimple = 1,
  csDropDownList = 2,
  csOwnerDrawFixed = 3,
  csOwnerDrawVariable = 4
};

class TComboBox;

class TComboBoxStrings : public TStrings {
 public:
  // Keeps a plain pointer and owns nothing, so the list must not be used once its control is gone.
  explicit TComboBoxStrings(TComboBox* AComboBox) : ComboBox(AComboBox) {}
  TComboBox* ComboBox;

  std::string Get(std::int32_t Index) const override;
  std::int32_t GetCount() const override;
  TStringObject GetObject(std::int32_t Index) const override;
  void PutObject(std::int32_t Index, TStringObject Obj) override;
  std::int32_t Add(const std::string& S) override;
  void Insert(std::int32_t Index, const std::string& S) override;
  void Delete(std::int32_t Index) override;
  void Clear() override;
  void SetUpdateState(bool Updating) override;
};

class TComboBox : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TComboBox(TComponent* AOwner);

  std::unique_ptr<TComboBoxStrings> Items;
  std::unique_ptr<TControlCanvas> Canvas;
  bool Sorted = false;
  TComboBoxStyle Style = csDropDown;
  std::int32_t ItemHeight = 16;
  std::uint32_t MaxLength = 0;
  std::int32_t DropDownCount = 8;
  bool HasFocus = false, FocusChanged = false, KeyboardSelection = false;
  std::int32_t SavedItemIndex = -1;
  TNotifyEvent OnChange, OnDropDown;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  HWND EditPart = nullptr, ListPart = nullptr;
  WNDPROC EditPartThunk = nullptr, ListPartThunk = nullptr;
  WNDPROC EditPartProc = nullptr, ListPartProc = nullptr;
  std::int32_t DroppedWidth = 0;
  std::int32_t DropDownExtraWidth = 10;
  TNotifyEvent OnAfterPaste;
  // The edit part is a wide window (the twin's): its procedure is called wide.
  bool WidePart = false;

  void Clear();
  bool GetDroppedDown();
  void SetDroppedDown(bool Value);
  std::int32_t GetItemIndex();
  void SetItemIndex(std::int32_t Value);
  void SetSelLength(std::int32_t Value);
  void SetSelText(const std::string& Value);
  std::uint32_t ReadMaxLength() const { return MaxLength; }
  void WriteMaxLength(std::uint32_t Value);
  bool ReadSorted() const { return Sorted; }
  void WriteSorted(bool Value);
  TComboBoxStyle ReadStyle() const { return Style; }
  virtual void WriteStyle(TComboBoxStyle Value);
  // Not const, unlike the readers around it, so its address does not fit the reader parameter of
  // IntProperty.
  std::int32_t ReadItemHeight();
  void WriteItemHeight(std::int32_t Value);
  std::int32_t ReadDropDownCount() const { return DropDownCount; }
  // Stores the number and sends nothing to the window.
  void WriteDropDownCount(std::int32_t Value) { DropDownCount = Value; }

  virtual void HandlePartMessage(TMessage& Message, HWND PartWindow, WNDPROC PartProcedure);
  virtual void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State);
  virtual void MeasureItem(std::int32_t Index, std::int32_t& Height);
  virtual void DropDown();
  virtual void Change();

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;
  void TearDownWindow() override;
  void AfterLoad() override;
  // True for styles 0 and 1; the list style and both owner-drawn styles answer false.
  bool IsEditableTarget() const override { return Style == csDropDown || Style == csSimple; }

 protected:
  // Protected, so outside code has to go through Free, which runs BeforeDestruction first.
  ~TComboBox() override;
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;

 private:
  std::unique_ptr<TStringList> SavedItems;
  void Notification(TMessage& Message);
};
