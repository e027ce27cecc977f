#pragma once
// String lists and the comparison locale.
//
// TStrings is the abstract list of 8-bit strings with an object each;
// TStringList its concrete, optionally sorted form; TWideStringList a separate
// list of UTF-16 strings. Every list compares under a language of its own
// (Lang / Locale, 0 = the current comparison locale). All locale-aware
// comparisons of the program run under CompareLocale, which code brackets with
// PushCompareLocale / PopCompareLocale.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/Object.h"

using TStringObject = void*;

// ---- comparison locale -----------------------------------------------------
extern std::int32_t CompareLocale;  // initially 1024, the user's default locale
void PushCompareLocale(std::int32_t Lang);
void PopCompareLocale();
// Depth of the saved-locale stack (for tests).
std::int32_t CompareLocaleDepth();

// Locale comparisons under CompareLocale with string-sort semantics: -1, 0, 1.
int LocaleCompareStr(std::string_view A, std::string_view B);   // with case
int LocaleCompareText(std::string_view A, std::string_view B);  // ignoring case
int LocaleCompareStrW(std::u16string_view A, std::u16string_view B);
int LocaleCompareTextW(std::u16string_view A, std::u16string_view B);
inline int LocaleCompare(std::string_view A, std::string_view B, bool CaseSensitive) {
  return CaseSensitive ? LocaleCompareStr(A, B) : LocaleCompareText(A, B);
}

// ---- TStrings ----------------------------------------------------------------
class TStrings : public TObject {
 public:
  std::int32_t UpdateCount = 0;
  std::int32_t Capacity = 0;
  bool CaseSensitive = false;
  bool OrdinalCompare = false;
  std::int32_t Lang = 0;

  virtual void Assign(const TStrings& Source);
  virtual std::string Get(std::int32_t Index) const = 0;
  virtual std::int32_t GetCount() const = 0;
  virtual TStringObject GetObject(std::int32_t Index) const;
  virtual std::string GetTextStr() const;
  virtual void Put(std::int32_t Index, const std::string& S);
  virtual void PutObject(std::int32_t Index, TStringObject Obj);
  virtual void SetCapacity(std::int32_t N);
  virtual void SetUpdateState(bool Updating);
  virtual void SetTextStr(std::string_view Text);
  virtual std::int32_t Add(const std::string& S);
  virtual std::int32_t AddObject(const std::string& S, TStringObject Obj);
  virtual void AddStrings(const TStrings& Other);
  virtual void Clear() = 0;
  virtual void Delete(std::int32_t Index) = 0;
  virtual void Exchange(std::int32_t I, std::int32_t J);
  virtual std::int32_t IndexOf(const std::string& S) const;
  virtual void Insert(std::int32_t Index, const std::string& S) = 0;
  // Reads the whole file as one text (others may read and write it meanwhile).
  virtual void LoadFromFile(const std::string& FileName);
  virtual void LoadFromString(std::string_view Data);
  virtual void Move(std::int32_t From, std::int32_t To);
  virtual void SaveToFile(const std::string& FileName) const;

  // The "Strings" list property of a form resource: Clear, then Add each.
  void ReadStringsProperty(const std::vector<std::string>& Stored);

  void BeginUpdate();
  void EndUpdate();
  std::int32_t IndexOfObject(TStringObject Obj) const;
  void InsertObject(std::int32_t Index, const std::string& S, TStringObject Obj);

 protected:
  // Compares under the list's case setting and current comparison locale.
  int CompareStrings(const std::string& A, const std::string& B) const;
};

// Brackets a language for the duration of a scope when it is not 0.
class TCompareLocaleScope {
 public:
  explicit TCompareLocaleScope(std::int32_t Lang) : pushed_(Lang != 0) {
    if (pushed_) PushCompareLocale(Lang);
  }
  ~TCompareLocaleScope() {
    if (pushed_) PopCompareLocale();
  }
  TCompareLocaleScope(const TCompareLocaleScope&) = delete;
  TCompareLocaleScope& operator=(const TCompareLocaleScope&) = delete;

 private:
  bool pushed_;
};

struct TStringItem {
  std::string String;
  TStringObject Object = nullptr;
};

class TStringList : public TStrings {
 public:
  std::int32_t Count = 0;
  bool Sorted = false;

  std::string Get(std::int32_t Index) const override { return Items[static_cast<size_t>(Index)].String; }
  const std::string& Ref(std::int32_t Index) const { return Items[static_cast<size_t>(Index)].String; }
  std::int32_t GetCount() const override { return Count; }
  TStringObject GetObject(std::int32_t Index) const override { return Items[static_cast<size_t>(Index)].Object; }
  void Put(std::int32_t Index, const std::string& S) override { Items[static_cast<size_t>(Index)].String = S; }
  void PutObject(std::int32_t Index, TStringObject Obj) override { Items[static_cast<size_t>(Index)].Object = Obj; }
  void SetCapacity(std::int32_t N) override;
  std::int32_t Add(const std::string& S) override;
  void Clear() override;
  void Delete(std::int32_t Index) override;
  void Exchange(std::int32_t I, std::int32_t J) override;
  std::int32_t IndexOf(const std::string& S) const override;
  void Insert(std::int32_t Index, const std::string& S) override;
  // Lower-bound binary search: Index is the insertion point; true when a
  // probed string compared equal.
  virtual bool Find(const std::string& S, std::int32_t& Index) const;
  virtual void Sort();

  void SetSorted(bool Value);
  // Sets Count, raising the capacity to exactly N when smaller; a bulk loader
  // fills every new entry itself.
  void SetCount(std::int32_t N);
  void RemoveString(const std::string& S);

 private:
  void Grow();
  // Slots 0..Capacity-1; entries at and above Count are unused.
  std::vector<TStringItem> Items;
};

struct TWideStringItem {
  std::u16string String;
  void* Object = nullptr;
};

class TWideStringList : public TObject {
 public:
  std::int32_t Capacity = 0;
  std::int32_t Count = 0;
  std::int32_t Locale = 0;
  bool CaseSensitive = false;

  // Returns the new Count (not the index).
  std::int32_t Add(const std::u16string& S);
  std::int32_t AddObject(const std::u16string& S, void* Obj);
  void Insert(std::int32_t Index, const std::u16string& S);
  void Delete(std::int32_t Index);
  void Move(std::int32_t From, std::int32_t To);
  void Exchange(std::int32_t I, std::int32_t J);
  const std::u16string& GetString(std::int32_t Index) const { return Items[static_cast<size_t>(Index)].String; }
  void SetString(std::int32_t Index, const std::u16string& S) { Items[static_cast<size_t>(Index)].String = S; }
  void* GetObject(std::int32_t Index) const { return Items[static_cast<size_t>(Index)].Object; }
  void SetObject(std::int32_t Index, void* Obj) { Items[static_cast<size_t>(Index)].Object = Obj; }
  void SetText(std::u16string_view Text);
  void Clear();
  std::int32_t IndexOf(std::u16string_view S) const;
  void Sort();
  void SetCapacity(std::int32_t N);
  void Grow();

  // -1, 0, 1 under the list's locale and case setting.
  int CompareItems(std::u16string_view A, std::u16string_view B) const;

 private:
  std::vector<TWideStringItem> Items;
};

// The index of the item that best matches text typed into a list or combo box.
std::int32_t FindBestPrefixMatch(const TStrings& Strings, const std::string& Text, bool Sorted);
std::int32_t FindBestPrefixMatchW(const TWideStringList& List, const std::u16string& Text, bool Sorted);

// Growth step shared by the string lists.
std::int32_t StringListGrowth(std::int32_t Capacity);
