/*
 * Declares controls that sit on system window classes, together with a group box that paints
 * itself. Their settings are plain public fields with defaults; Read methods report them, and the
 * inline Write methods store the value or pass it on to one common setter. The window-backed
 * controls override FillWindowParams and Dispatch to shape their window and handle its messages.
 * The list box goes further: its rows live in its window, reached through a string-list object it
 * owns, so it also has fields that can hold them while that window is rebuilt.
 */
#pragma once
// The standard controls over the layer's system classes: command buttons,
// check boxes and radio buttons ("BUTTON"), the list box with its items
// ("LISTBOX"), the scroll-bar control ("SCROLLBAR"), the label ("STATIC")
// and the painted group box.
#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/StringList.h"
#include "ui/framework/controls/GraphicControls.h"

// ---- buttons ---------------------------------------------------------------------------

class TButtonControl : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TButtonControl(TComponent* AOwner);
  // Set while a mouse press gives the control the focus.
  bool FocusingClick = false;

 protected:
  void Dispatch(TMessage& Message) override;
  // Whether the owner form's active control is a hot-key edit (which takes
  // every key, access keys included).
  bool HotKeyIsActive();
};

class TButton : public TButtonControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TButton(TComponent* AOwner);
  bool Default = false;
  bool Cancel = false;
  bool ShownAsDefault = false;
  std::int32_t ModalResult = 0;
  bool ClickedByDialogKey = false;

  void Click() override;
  virtual void SetButtonStyle(bool ADefault);
  bool ReadDefault() const { return Default; }
  void WriteDefault(bool Value);
  bool ReadCancel() const { return Cancel; }
  // Stores the flag and does nothing else, so no window or form hears of the change from here.
  // WriteModalResult works the same way.
  void WriteCancel(bool Value) { Cancel = Value; }
  std::int32_t ReadModalResult() const { return ModalResult; }
  void WriteModalResult(std::int32_t Value) { ModalResult = Value; }
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// The numbers equal the button messages' own check states (BST_UNCHECKED 0, BST_CHECKED 1,
// BST_INDETERMINATE 2), so keep them if a state is added.
enum TCheckBoxState : std::uint8_t { cbUnchecked = 0, cbChecked = 1, cbGrayed = 2 };

class TCheckBox : public TButtonControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCheckBox(TComponent* AOwner);
  bool AllowGrayed = false;
  TCheckBoxState State = cbUnchecked;

  virtual void Toggle();
  void Click() override;
  TCheckBoxState ReadState() const { return State; }
  void WriteState(TCheckBoxState Value);
  // A grayed box reads as not checked. Code that has to tell cbGrayed from cbUnchecked must use
  // ReadState: copying a grayed box through ReadChecked and WriteChecked yields cbUnchecked.
  bool ReadChecked() const { return State == cbChecked; }
  void WriteChecked(bool Value) { WriteState(Value ? cbChecked : cbUnchecked); }
  bool ReadAllowGrayed() const { return AllowGrayed; }
  // Leaves State as it is: turning the option off does not move a box that is grayed at that
  // moment.
  void WriteAllowGrayed(bool Value) { AllowGrayed = Value; }
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// Keeps its caption colour under visual styles by drawing itself.
class TColorCheckBox : public TCheckBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TCheckBox::TCheckBox;
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

class TRadioButton : public TButtonControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TRadioButton(TComponent* AOwner);
  // Two states are enough here, so this is a bool and not a TCheckBoxState.
  bool Checked = false;

  bool ReadChecked() const { return Checked; }
  void WriteChecked(bool Value);
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  void Dispatch(TMessage& Message) override;
};

class TColorRadioButton : public TRadioButton {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TRadioButton::TRadioButton;
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// ---- list box ----------------------------------------------------------------------------

// lbVirtualOwnerDraw: the list keeps no items, only their number (SetCount);
// the owner draws each row from its own store.
enum TListBoxStyle : std::uint8_t { lbStandard = 0, lbOwnerDrawFixed = 1, lbOwnerDrawVariable = 2, lbVirtualOwnerDraw = 3 };
// The state bits of a drawn item.
using TOwnerDrawState = std::uint16_t;
// Single bits that are combined, equal to the system's ODS_ values for owner-drawn items. A
// selected row with the focus has 0x0001 | 0x0010 = 0x0011, so test with & and not with ==.
constexpr TOwnerDrawState odSelected = 0x0001;
constexpr TOwnerDrawState odGrayed = 0x0002;
constexpr TOwnerDrawState odDisabled = 0x0004;
constexpr TOwnerDrawState odChecked = 0x0008;
constexpr TOwnerDrawState odFocused = 0x0010;
using TDrawItemEvent = std::function<void(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, std::int32_t Index, std::int32_t& Height)>;

// The store and the control name each other: the store points back to its list box, and the list
// box owns the store. One of them therefore has to be declared ahead.
class TListBox;

// The items of a list box, kept by its window.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TListBox* AListBox) : ListBox(AListBox) {}
  // A back pointer without ownership. The list box owns this object through Items, so the store
  // must not be used after its list box is gone.
  TListBox* ListBox;

  std::string Get(std::int32_t Index) const override;
  std::int32_t GetCount() const override;
  TStringObject GetObject(std::int32_t Index) const override;
  void PutObject(std::int32_t Index, TStringObject Obj) override;
  void Put(std::int32_t Index, const std::string& S) override;
  std::int32_t Add(const std::string& S) override;
  void Insert(std::int32_t Index, const std::string& S) override;
  void Delete(std::int32_t Index) override;
  void Clear() override;
  // Told true when a batch of changes starts and false when it ends; a store kept by a window can
  // hold back repainting in between.
  void SetUpdateState(bool Updating) override;
};

class TListBox : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TListBox(TComponent* AOwner);

  // Belongs to the list box and is freed with it, so callers may use the pointer but must not
  // delete it or keep it longer than the control.
  std::unique_ptr<TListBoxStrings> Items;
  std::unique_ptr<TControlCanvas> Canvas;
  std::int32_t Columns = 0;
  std::int32_t ItemHeight = 16;
  TListBoxStyle Style = lbStandard;
  bool IntegralHeight = false;
  bool MultiSelect = false;
  bool Sorted = false;
  bool ExtendedSelect = true;
  // Both handlers may be empty, and calling an empty std::function throws std::bad_function_call,
  // so test them before the call. OnMeasureItem answers through its Height reference.
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  bool CtrlASelectsAll = false;
  bool EnterDblClicks = false;
  bool HideFocusRect = false;

  std::int32_t ReadItemIndex();
  void WriteItemIndex(std::int32_t Value);
  std::int32_t GetSelCount();
  bool GetSelected(std::int32_t Index);
  void SetSelected(std::int32_t Index, bool Value);
  std::int32_t GetTopIndex();
  void SetTopIndex(std::int32_t Index);
  std::int32_t ReadItemHeight();
  void WriteItemHeight(std::int32_t Value);
  std::int32_t ReadColumns() const { return Columns; }
  void WriteColumns(std::int32_t Value);
  bool ReadExtendedSelect() const { return ExtendedSelect; }
  void WriteExtendedSelect(bool Value);
  bool ReadIntegralHeight() const { return IntegralHeight; }
  void WriteIntegralHeight(bool Value);
  bool ReadMultiSelect() const { return MultiSelect; }
  void WriteMultiSelect(bool Value);
  bool ReadSorted() const { return Sorted; }
  void WriteSorted(bool Value);
  TListBoxStyle ReadStyle() const { return Style; }
  void WriteStyle(TListBoxStyle Value);
  // Fills the existing store from Value and does not take Value over, so pointers to Items stay
  // valid. Value is dereferenced at once and must not be null.
  void WriteItems(TStrings* Value) { Items->Assign(*Value); }
  // The number of rows of a virtual list (lbVirtualOwnerDraw).
  void SetCount(std::int32_t Count);
  std::int32_t ItemAtPos(POINT Pos);
  RECT ItemRect(std::int32_t Index);
  // The top row that brings Index into view with the least scrolling.
  std::int32_t TopIndexToShow(std::int32_t Index);
  virtual void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State);
  virtual void MeasureItem(std::int32_t Index, std::int32_t& Height);
  // The item store's own operations, which descendants may extend.
  virtual LRESULT GetItemData(std::int32_t Index);
  // LRESULT is as wide as a pointer, so the data of a row can be a number or the address of an
  // object.
  virtual void SetItemData(std::int32_t Index, LRESULT Data);
  virtual void DeleteString(std::int32_t Index);
  virtual void ResetContent();

  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;
  void TearDownWindow() override;
  void AfterLoad() override;
  bool IsEditableTarget() const override { return true; }

 protected:
  // Being protected, it keeps code outside the class from deleting a list box directly or
  // declaring one as a local variable.
  ~TListBox() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  // The rows are lost with the window that keeps them, so they can survive a rebuild only in a
  // copy outside it. Null means that no copy is held.
  std::unique_ptr<TStringList> SavedItems;
  std::int32_t SavedCount = 0;  // a virtual list's rows while its window is made again
  std::int32_t SavedTopIndex = 0;
  // -1 stands for no selected row, as in the system list box (LB_ERR); 0 would mean the first row.
  std::int32_t SavedItemIndex = -1;
  void SetColumnWidth();
};

// ---- scroll bar --------------------------------------------------------------------------

enum TScrollBarKind : std::uint8_t { sbHorizontal = 0, sbVertical = 1 };
// The codes count up from 0 to scEndScroll = 8 and match the system's SB_ codes from SB_LINEUP to
// SB_ENDSCROLL. A new name in the middle would shift those after it and break that match.
enum TScrollCode : std::uint8_t {
  scLineUp = 0, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll
};
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, std::int32_t& ScrollPos)>;

class TScrollBar : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TScrollBar(TComponent* AOwner);
  TScrollBarKind Kind = sbHorizontal;
  std::int32_t Position = 0;
  std::int32_t Min = 0;
  std::int32_t Max = 100;
  // The steps are 16-bit while the position and range are 32-bit, so a step cannot exceed 32767
  // however wide the range is.
  std::int16_t SmallChange = 1;
  std::int16_t LargeChange = 1;
  TNotifyEvent OnChange;
  // ScrollPos is passed by reference, so a handler can replace the proposed position as well as
  // read it.
  TScrollEvent OnScroll;

  // Takes position and range together, and the three single writers go through it with the other
  // two values unchanged. To move a 0..100 bar to 200..300, call it once: WriteMin(200) on its own
  // would pass a minimum of 200 with a maximum of 100.
  void SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax);
  std::int32_t ReadPosition() const { return Position; }
  void WritePosition(std::int32_t Value) { SetParams(Value, Min, Max); }
  std::int32_t ReadMin() const { return Min; }
  void WriteMin(std::int32_t Value) { SetParams(Position, Value, Max); }
  std::int32_t ReadMax() const { return Max; }
  void WriteMax(std::int32_t Value) { SetParams(Position, Min, Value); }
  TScrollBarKind ReadKind() const { return Kind; }
  void WriteKind(TScrollBarKind Value);
  std::int16_t ReadSmallChange() const { return SmallChange; }
  void WriteSmallChange(std::int16_t Value) { SmallChange = Value; }
  std::int16_t ReadLargeChange() const { return LargeChange; }
  void WriteLargeChange(std::int16_t Value) { LargeChange = Value; }
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;

 protected:
  virtual void Change();
  void Dispatch(TMessage& Message) override;
};

// ---- label and group box -----------------------------------------------------------------

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenterJustify = 2 };

class TLabel : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment = taLeftJustify;
  bool AutoSize = true;
  // Points to a control that the label does not own, so it has to be reset before that control is
  // freed.
  TWinControl* FocusControl = nullptr;

  void AdjustBounds();
  TAlignment ReadAlignment() const { return Alignment; }
  void WriteAlignment(TAlignment Value);
  bool ReadAutoSize() const { return AutoSize; }
  void WriteAutoSize(bool Value);
  TWinControl* ReadFocusControl() const { return FocusControl; }
  void WriteFocusControl(TWinControl* Value);
  void FillWindowParams(TCreateParams& Params) override;
  void AfterLoad() override;
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// A label that shows "&" as it is.
class TNonDlgLabel : public TLabel {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TLabel::TLabel;
  void FillWindowParams(TCreateParams& Params) override;
};

class TGroupBox : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGroupBox(TComponent* AOwner);
  void Paint() override;
  // Rect comes by reference, so the override can reduce the area that the children are laid out
  // in, for instance to keep them off the frame and caption.
  void AlignChildren(TControl* Control, RECT& Rect) override;
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  void Dispatch(TMessage& Message) override;
};

// The caption without its access-key marks: each "&" goes and the character
// after it stays, so "&&" leaves one "&".
std::string StripAccelerators(const std::string& Caption);
// Registers the standard controls for form definitions.
void RegisterStandardControls();
