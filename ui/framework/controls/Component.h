#pragma once
// TComponent: ownership, names and free notification, with the class
// information that form definitions need (class names, a factory for the
// classes a definition may name, and the published properties each class
// offers by name).
//
// Components are freed with Free(), never with delete: Free runs
// BeforeDestruction while the whole object is still alive (so the overrides
// of the window tear-down run), then destroys it. An owner frees what it
// owns; TOwned<T> holds a component that has no owner.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/graphics/Persistent.h"

class TComponent;
class TFormReader;
struct TClassInfo;

// ---- published properties ---------------------------------------------------

enum class TPropKind : std::uint8_t {
  Integer,    // 32-bit integer; identifiers of IntIdents may stand for values
  Boolean,    // true / false
  Enum,       // one of Names, by index
  Set,        // members of Names, bit = index
  String,     // 8-bit text in the ANSI code page (written as UTF-8)
  Component,  // a component of the same form, bound by name after reading
  Event,      // a method of the form, bound by name
  Object,     // a persistent sub-object with properties of its own (Font)
};

struct TPropInfo {
  std::string Name;
  TPropKind Kind = TPropKind::Integer;
  std::vector<std::string> Names;                              // Enum and Set
  std::vector<std::pair<std::string, std::int64_t>> IntIdents;  // Integer
  std::function<void(TObject*, std::int64_t)> WriteInt;          // Integer, Boolean, Enum, Set
  std::function<std::int64_t(TObject*)> ReadInt;
  std::function<void(TObject*, const std::string&)> WriteString;
  std::function<std::string(TObject*)> ReadString;
  std::function<void(TObject*, TComponent*)> WriteComponent;
  std::function<TComponent*(TObject*)> ReadComponent;
  // Receives the method the form registered under the handler's name; a
  // method of the wrong kind raises EFormatError.
  std::function<void(TObject*, const std::any&)> WriteEvent;
  std::function<TPersistent*(TObject*)> GetObject;  // Object
  const TClassInfo* ObjectClass = nullptr;
  // A property an ancestor publishes and this class does not.
  bool Hidden = false;
};
inline TPropInfo HiddenProperty(const char* Name) {
  TPropInfo p;
  p.Name = Name;
  p.Hidden = true;
  return p;
}

struct TClassInfo {
  const char* Name = "";
  const TClassInfo* Parent = nullptr;
  // Makes an instance with an owner; nullptr for classes a definition cannot name.
  TComponent* (*Create)(TComponent* Owner) = nullptr;
  std::vector<TPropInfo> Properties;

  // Searched in this class, then in its ancestors; names compare without case.
  const TPropInfo* FindProperty(std::string_view PropName) const;
  bool InheritsFrom(std::string_view ClassName) const;
};

// The classes a form definition may name. Registration is explicit (the
// framework registers its own in InitControlsModule).
void RegisterComponentClass(const TClassInfo& Info);
const TClassInfo* FindComponentClass(std::string_view Name);

// Declares the class information of a component class inside its body.
#define QUILLORA_COMPONENT_CLASS()            \
 public:                                      \
  static const TClassInfo& StaticClass();     \
  const TClassInfo& ClassInfo() const override { return StaticClass(); }

// Helpers that build property records from member functions.
template <class C, class V>
TPropInfo IntProperty(const char* Name, V (C::*Read)() const, void (C::*Write)(V)) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TPropKind::Integer;
  p.ReadInt = [Read](TObject* o) { return static_cast<std::int64_t>((static_cast<C*>(o)->*Read)()); };
  p.WriteInt = [Write](TObject* o, std::int64_t v) { (static_cast<C*>(o)->*Write)(static_cast<V>(v)); };
  return p;
}
template <class C>
TPropInfo BoolProperty(const char* Name, bool (C::*Read)() const, void (C::*Write)(bool)) {
  TPropInfo p = IntProperty<C, bool>(Name, Read, Write);
  p.Kind = TPropKind::Boolean;
  return p;
}
template <class C, class V>
TPropInfo EnumProperty(const char* Name, std::vector<std::string> Names, V (C::*Read)() const, void (C::*Write)(V)) {
  TPropInfo p = IntProperty<C, V>(Name, Read, Write);
  p.Kind = TPropKind::Enum;
  p.Names = std::move(Names);
  return p;
}
template <class C, class V>
TPropInfo SetProperty(const char* Name, std::vector<std::string> Names, V (C::*Read)() const, void (C::*Write)(V)) {
  TPropInfo p = IntProperty<C, V>(Name, Read, Write);
  p.Kind = TPropKind::Set;
  p.Names = std::move(Names);
  return p;
}
template <class C>
TPropInfo StringProperty(const char* Name, std::string (C::*Read)() const, void (C::*Write)(const std::string&)) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TPropKind::String;
  p.ReadString = [Read](TObject* o) { return (static_cast<C*>(o)->*Read)(); };
  p.WriteString = [Write](TObject* o, const std::string& v) { (static_cast<C*>(o)->*Write)(v); };
  return p;
}
// An event field of type E (a std::function) bound to a method of that type.
template <class C, class E>
TPropInfo EventProperty(const char* Name, E C::*Field);

// ---- components ---------------------------------------------------------------

// ComponentState bits.
constexpr std::uint16_t csLoading = 0x0001;  // being loaded from a form definition
constexpr std::uint16_t csReading = 0x0002;
constexpr std::uint16_t csDestroying = 0x0008;

// What a component is told of another: it was inserted into or removed from
// its owner (or a component it refers to is being freed).
enum class TComponentOperation : std::uint8_t { Insert, Remove };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* Owner);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassInfo() const { return StaticClass(); }
  const char* ClassName() const { return ClassInfo().Name; }
  bool InheritsFrom(std::string_view Name) const { return ClassInfo().InheritsFrom(Name); }

  // Runs BeforeDestruction, then destroys the component.
  void Free();

  TComponent* Owner = nullptr;
  std::string Name;
  std::intptr_t Tag = 0;
  std::uint16_t ComponentState = 0;

  // Owned components in the order they were inserted.
  const std::vector<TComponent*>& Components() const { return Owned; }
  std::int32_t ComponentCount() const { return static_cast<std::int32_t>(Owned.size()); }
  // The owned component of that name (without case), or nullptr.
  TComponent* FindComponent(std::string_view ComponentName) const;
  template <class T>
  T* FindComponentAs(std::string_view ComponentName) const {
    return dynamic_cast<T*>(FindComponent(ComponentName));
  }
  void InsertComponent(TComponent* Component);
  void RemoveComponent(TComponent* Component);

  // Component is told (ComponentNotify with Remove) when this one is freed.
  void FreeNotification(TComponent* Component);
  void RemoveFreeNotification(TComponent* Component);
  virtual void ComponentNotify(TComponent* Component, TComponentOperation Operation);

  // Form streaming.
  virtual void ReadFromStream(TFormReader& Reader);
  virtual void AfterLoad();
  virtual void SetParentComponent(TComponent* Value);
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return false; }
  // The method a form definition names as an event handler; empty when none.
  std::any FindMethod(std::string_view MethodName) const;
  // Registers a method for FindMethod (a form does so in its constructor).
  void RegisterMethod(std::string MethodName, std::any Method);

 protected:
  virtual ~TComponent();
  // Called by Free with the object whole; the overrides tear down what needs
  // their own virtual operations and call the inherited one.
  virtual void BeforeDestruction();

 private:
  std::vector<TComponent*> Owned;
  std::vector<TComponent*> Notified;
  std::map<std::string, std::any> Methods;
};

struct TFreeComponent {
  void operator()(TComponent* C) const {
    if (C) C->Free();
  }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeComponent>;

template <class C, class E>
TPropInfo EventProperty(const char* Name, E C::*Field) {
  TPropInfo p;
  p.Name = Name;
  p.Kind = TPropKind::Event;
  p.WriteEvent = [Field](TObject* o, const std::any& m) {
    static_cast<C*>(o)->*Field = std::any_cast<const E&>(m);
  };
  return p;
}
