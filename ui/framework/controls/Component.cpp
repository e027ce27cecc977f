/*
 * Implements component ownership, mutual free notification, the class registry and the watches
 * that tell whether a component still exists. Free marks the component and then deletes it; the
 * destructor clears the watches, tells the components in Notified, frees the owned ones and
 * finally leaves its owner. Names of classes, properties, components and methods all compare
 * without case, either through sameName or through lowered map keys. The registry and the watch
 * list are shared by the whole program and have no locking.
 */
#include "ui/framework/controls/Component.h"
#include "ui/framework/controls/ComponentWatch.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 may have.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::map<std::string, const TClassInfo*>& registry() {
  // Built on the first call, so a class can be registered during static initialization without
  // depending on the order of source files.
  static std::map<std::string, const TClassInfo*> classes;
  return classes;
}

// The watches alive now, the newest first.
TComponentWatch* watches = nullptr;

}  // namespace

TComponentWatch::TComponentWatch(const TComponent* Component) : Target(Component), Next(watches) { watches = this; }

// Walks the links rather than the watches, so the head and a middle entry are unlinked alike and
// watches may end in any order.
TComponentWatch::~TComponentWatch() {
  for (TComponentWatch** w = &watches; *w; w = &(*w)->Next)
    if (*w == this) {
      *w = Next;
      return;
    }
}

// Clears the target but leaves the watch in the list; its own destructor unlinks it.
void TComponentWatch::ComponentFreed(const TComponent* Component) {
  for (TComponentWatch* w = watches; w; w = w->Next)
    if (w->Target == Component) w->Target = nullptr;
}

// The nearest class wins. A Hidden record there ends the search with nullptr, even if an ancestor
// publishes the property.
const TPropInfo* TClassInfo::FindProperty(std::string_view PropName) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    for (const TPropInfo& p : c->Properties)
      if (sameName(p.Name, PropName)) return p.Hidden ? nullptr : &p;
  return nullptr;
}

bool TClassInfo::InheritsFrom(std::string_view ClassName) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (sameName(c->Name, ClassName)) return true;
  return false;
}

// Keeps the address of Info, which must therefore outlive the registry. Registering the same name
// again replaces the earlier entry.
void RegisterComponentClass(const TClassInfo& Info) { registry()[lowered(Info.Name)] = &Info; }

const TClassInfo* FindComponentClass(std::string_view Name) {
  auto it = registry().find(lowered(Name));
  return it == registry().end() ? nullptr : it->second;
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info{"TComponent", nullptr, nullptr, {}};
  return info;
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  TComponentWatch::ComponentFreed(this);
  // Whoever asked to be told hears of the end first.
  while (!Notified.empty()) {
    // The entry is taken off both lists before the call, so neither side keeps a pointer to the
    // other and the loop ends even if the handler changes Notified.
    TComponent* c = Notified.back();
    Notified.pop_back();
    auto& theirs = c->Notified;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    c->ComponentNotify(this, TComponentOperation::Remove);
  }
  // Frees the newest first. Each one is removed before Free, so its destructor finds no Owner and
  // does not come back here.
  while (!Owned.empty()) {
    TComponent* c = Owned.back();
    RemoveComponent(c);
    c->Free();
  }
  if (Owner) Owner->RemoveComponent(this);
}

void TComponent::Free() {
  // A second Free during destruction does nothing, which prevents a double delete.
  if (ComponentState & csDestroying) return;
  BeforeDestruction();
  delete this;
}

void TComponent::BeforeDestruction() { ComponentState |= csDestroying; }

TComponent* TComponent::FindComponent(std::string_view ComponentName) const {
  // Unnamed components have an empty Name, so an empty search must not match them.
  if (ComponentName.empty()) return nullptr;
  for (TComponent* c : Owned)
    if (sameName(c->Name, ComponentName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* Component) {
  if (!Component || Component->Owner == this) return;
  if (Component->Owner) Component->Owner->RemoveComponent(Component);
  Owned.push_back(Component);
  Component->Owner = this;
  ComponentNotify(Component, TComponentOperation::Insert);
}

void TComponent::RemoveComponent(TComponent* Component) {
  auto it = std::find(Owned.begin(), Owned.end(), Component);
  if (it == Owned.end()) return;
  ComponentNotify(Component, TComponentOperation::Remove);
  // Searched again because the notification may have run overrides that changed Owned and made the
  // first iterator invalid.
  Owned.erase(std::find(Owned.begin(), Owned.end(), Component));
  Component->Owner = nullptr;
}

// Registers both ways: whichever of the two is freed first tells the other and takes itself off
// its list.
void TComponent::FreeNotification(TComponent* Component) {
  if (!Component || Component == this) return;
  if (std::find(Notified.begin(), Notified.end(), Component) == Notified.end()) Notified.push_back(Component);
  if (std::find(Component->Notified.begin(), Component->Notified.end(), this) == Component->Notified.end())
    Component->Notified.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* Component) {
  if (!Component) return;
  Notified.erase(std::remove(Notified.begin(), Notified.end(), Component), Notified.end());
  auto& theirs = Component->Notified;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  // Owned components hear of each other's removal.
  if (Operation == TComponentOperation::Remove)
    for (std::size_t i = 0; i < Owned.size(); ++i)
      if (Owned[i] != Component) Owned[i]->ComponentNotify(Component, Operation);
}

void TComponent::ReadFromStream(TFormReader&) {}
void TComponent::AfterLoad() { ComponentState &= ~csLoading; }
void TComponent::SetParentComponent(TComponent*) {}

std::any TComponent::FindMethod(std::string_view MethodName) const {
  auto it = Methods.find(lowered(MethodName));
  return it == Methods.end() ? std::any() : it->second;
}

void TComponent::RegisterMethod(std::string MethodName, std::any Method) { Methods[lowered(MethodName)] = std::move(Method); }
