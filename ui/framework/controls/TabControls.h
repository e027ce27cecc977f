#pragma once
// The tab strip over the layer's "SysTabControl32" class (TTabControl, its
// tab texts as a string list, TTabStrings) and the page control built on it
// (TPageControl), whose tabs show TTabSheet pages: one sheet is shown at a
// time, the focus moves with the page, and Ctrl+Tab steps through the pages
// whose tabs are visible.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/containers/List.h"
#include "core/containers/StringList.h"
#include "ui/framework/controls/GraphicControls.h"

class TTabControl;

// The tabs of a tab strip, read from and written to its window. A tab's
// object is the tab item's application value.
class TTabStrings : public TStrings {
 public:
  explicit TTabStrings(TTabControl* ATabControl) : TabControl(ATabControl) {}
  TTabControl* TabControl;

  std::string Get(std::int32_t Index) const override;
  std::int32_t GetCount() const override;
  TStringObject GetObject(std::int32_t Index) const override;
  void PutObject(std::int32_t Index, TStringObject Obj) override;
  void Put(std::int32_t Index, const std::string& S) override;
  void Insert(std::int32_t Index, const std::string& S) override;
  void Delete(std::int32_t Index) override;
  void Clear() override;
  void SetUpdateState(bool Updating) override;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TTabControl : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTabControl(TComponent* AOwner);

  std::unique_ptr<TTabStrings> Tabs;
  std::unique_ptr<TStringList> SavedTabs;  // while the window is re-created
  bool Updating = false;
  TNotifyEvent OnChange;
  // Kept with the control; the strip's selection-changing notice is not
  // handled, so nothing fires it.
  TTabChangingEvent OnChanging;
  std::unique_ptr<TControlCanvas> Canvas;

  std::int32_t GetTabIndex();
  void SetTabIndex(std::int32_t Value);
  void WriteTabs(const TStrings& Value) { Tabs->Assign(Value); }
  virtual void Change();
  // The area inside the page frame, where children are aligned.
  RECT DisplayRect();
  // Lays the tab rows out again and realigns the children (unless the tabs
  // are being updated).
  void TabsChanged();

  void AlignChildren(TControl* Control, RECT& Rect) override;
  void FillWindowParams(TCreateParams& Params) override;
  void BuildWindow() override;
  void TearDownWindow() override;

 protected:
  ~TTabControl() override;
  void Dispatch(TMessage& Message) override;
};

class TPageControl;

class TTabSheet : public TWinControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTabSheet(TComponent* AOwner);

  TPageControl* PageControl = nullptr;
  bool TabVisible = true;
  bool TabShowing = false;

  // The sheet's index in its page control's pages; -1 without one.
  std::int32_t ReadPageIndex() const;
  // -1 without a tab; else the number of sheets before it that have one.
  std::int32_t TabIndex() const;
  void SetPageControl(TPageControl* Control);
  bool ReadTabVisible() const { return TabVisible; }
  void WriteTabVisible(bool Value);
  void UpdateTabShowing(bool Show);

  void ReadFromStream(TFormReader& Reader) override;
  void FillWindowParams(TCreateParams& Params) override;

 protected:
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;
};

class TPageControl : public TTabControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPageControl(TComponent* AOwner);

  TTabSheet* ActivePage = nullptr;
  TList* Pages;  // the sheets in page order

  std::int32_t PageCount() const { return Pages ? Pages->Count : 0; }
  TTabSheet* GetPage(std::int32_t Index) const { return Pages->Get<TTabSheet>(Index); }
  void ForEachPage(const std::function<void(TTabSheet*)>& Proc) const;
  void InsertTab(TTabSheet* Sheet);
  void DeleteTab(TTabSheet* Sheet);
  void UpdateTab(TTabSheet* Sheet);
  void UpdateActivePage();
  TTabSheet* ReadActivePage() const { return ActivePage; }
  void WriteActivePage(TTabSheet* Sheet);
  void Change() override;
  TTabSheet* FindNextPage(TTabSheet* Current, bool GoForward, bool CheckTabVisible) const;
  void SelectNextPage(bool GoForward);
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

  // Adds a sheet at the end of the pages (a sheet calls it as it joins).
  void AddPage(TTabSheet* Sheet);
  // Takes a sheet out of the pages (a sheet that leaves or is freed).
  void RemovePage(TTabSheet* Sheet);

 protected:
  void BeforeDestruction() override;
  void Dispatch(TMessage& Message) override;
  void ChangeActivePage(TTabSheet* Sheet);
};
