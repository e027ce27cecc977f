/*
 * Reads and writes menu trees in a compact byte format and splices named menus into certain items.
 * An item is a length byte, the caption and a four-byte tag; a submenu follows its item between a
 * start and an end mark. Loading runs through parseLevel, which calls InsertMenuResource for the
 * two special tags, and that loads another resource the same way. Malformed or too deeply nested
 * data throws EFormatError.
 */
#include "core/ui/MenuResources.h"

#include <utility>

#include "core/Exceptions.h"

namespace {

// Nesting of menus spliced into menus (a resource that splices itself).
thread_local int spliceDepth = 0;

// Item stays valid while the tree grows, because the vectors move only the owning pointers.
// ChildCount is the number of children right after the splice.
struct TSplice {
  TMenuResourceItem* Item;
  std::size_t ChildCount;
};

std::size_t parseLevel(TMenuResourceItem& parent, std::string_view data, const TMenuResourceLookup& lookup,
                       std::vector<TSplice>* splices, int depth) {
  if (depth > MenuMaxDepth) throw EFormatError("The menu resource is nested too deeply.");
  std::size_t pos = 0;
  while (pos < data.size()) {
    auto b = static_cast<std::uint8_t>(data[pos]);
    if (b == MenuSubmenuEnd) break;
    if (b == MenuSubmenuStart) {
      if (parent.Children.empty()) throw EFormatError("The menu resource has a submenu without an item.");
      std::size_t used = parseLevel(*parent.Children.back(), data.substr(pos + 1), lookup, splices, depth + 1);
      // The nested level returns its length without marks, so 2 adds both: one item with a
      // 3-letter caption uses 8 bytes and moves pos by 10.
      pos += used + 2;
      continue;
    }
    std::size_t n = b;
    // Needs the length byte, n caption bytes and 4 tag bytes.
    if (data.size() - pos < n + 5) throw EFormatError("The menu resource is truncated.");
    std::string caption(data.substr(pos + 1, n));
    const auto* idBytes = reinterpret_cast<const unsigned char*>(data.data() + pos + 1 + n);
    auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(idBytes[0]) |
                                        (static_cast<std::uint32_t>(idBytes[1]) << 8) |
                                        (static_cast<std::uint32_t>(idBytes[2]) << 16) |
                                        (static_cast<std::uint32_t>(idBytes[3]) << 24));
    auto item = std::make_unique<TMenuResourceItem>();
    item->Caption = std::move(caption);
    item->Tag = id;
    const char* spliced = nullptr;
    if (id == PasteOptionsCommand) {
      item->Caption = "Pa&ste Options";
      spliced = "PASTEOPTIONS";
    } else if (id == CellAlignCommand) {
      item->Caption = "Cell Alignment";
      spliced = "CELLALIGN";
    }
    if (spliced) {
      // Done before a following submenu is read, so the item's own entries land behind the spliced
      // ones and can be told apart by the count. An unknown resource splices nothing and the count
      // is 0.
      InsertMenuResource(*item, spliced, lookup);
      if (splices) splices->push_back({item.get(), item->Children.size()});
    }
    parent.Children.push_back(std::move(item));
    pos += n + 5;
  }
  return pos;
}

void writeLevel(const TMenuResourceItem& parent, std::string& out, int depth) {
  if (depth > MenuMaxDepth) throw EFormatError("The menu is nested too deeply for a menu resource.");
  for (const auto& child : parent.Children) {
    // The length goes into the byte that parseLevel also tests for the submenu marks, so it must
    // stay clear of them.
    if (child->Caption.size() > MenuMaxCaption) {
      throw EFormatError(FormatMessage("The menu caption \"%s\" is too long for a menu resource.", child->Caption));
    }
    out += static_cast<char>(child->Caption.size());
    out += child->Caption;
    auto id = static_cast<std::uint32_t>(child->Tag);
    // Low byte first, as parseLevel reads it: tag 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((id >> (8 * i)) & 0xFF);
    if (!child->Children.empty()) {
      out += static_cast<char>(MenuSubmenuStart);
      writeLevel(*child, out, depth + 1);
      out += static_cast<char>(MenuSubmenuEnd);
    }
  }
}

}  // namespace

// The pointer returned stays owned by Children and survives adding further items.
TMenuResourceItem* TMenuResourceItem::Add(std::string ACaption, std::int32_t ATag) {
  auto item = std::make_unique<TMenuResourceItem>();
  item->Caption = std::move(ACaption);
  item->Tag = ATag;
  Children.push_back(std::move(item));
  return Children.back().get();
}

std::size_t ParseMenuItems(TMenuResourceItem& Parent, std::string_view Data, const TMenuResourceLookup& Lookup) {
  return parseLevel(Parent, Data, Lookup, nullptr, 0);
}

bool LoadMenuItems(TMenuResourceItem& Root, std::string_view Data, const TMenuResourceLookup& Lookup) {
  // An outer splice is recorded before those in its own submenu, so the backward walk reaches
  // inner items before they are freed.
  std::vector<TSplice> splices;
  parseLevel(Root, Data, Lookup, &splices, 0);
  bool freed = false;
  // Innermost first: a spliced item inside a dropped submenu goes with it.
  for (auto it = splices.rbegin(); it != splices.rend(); ++it) {
    const TSplice& s = *it;
    if (s.Item->Children.size() > s.ChildCount) {
      s.Item->Children.resize(s.ChildCount);
      freed = true;
    }
  }
  return freed;
}

bool LoadMenuFromResource(TMenuResourceItem& Root, const std::string& Name, const TMenuResourceLookup& Lookup) {
  std::string data;
  if (!Lookup || !Lookup(Name, data)) return false;
  LoadMenuItems(Root, data, Lookup);
  return true;
}

void InsertMenuResource(TMenuResourceItem& Item, const std::string& Name, const TMenuResourceLookup& Lookup) {
  if (spliceDepth >= MenuMaxDepth) throw EFormatError("The menu resources splice each other without end.");
  // Loading into a temporary leaves Item unchanged when the resource is malformed.
  TMenuResourceItem temp;
  ++spliceDepth;
  try {
    LoadMenuFromResource(temp, Name, Lookup);
  } catch (...) {
    // Restored on failure too, or later loads on this thread would reach the limit too early.
    --spliceDepth;
    throw;
  }
  --spliceDepth;
  Item.Children.insert(Item.Children.begin(), std::make_move_iterator(temp.Children.begin()),
                       std::make_move_iterator(temp.Children.end()));
}

std::string BuildMenuResource(const TMenuResourceItem& Root) {
  std::string out;
  writeLevel(Root, out, 0);
  return out;
}

// Searches backwards and children before their parent, so of several items with the same tag the
// last one in menu order is found. Root itself is not tested.
TMenuResourceItem* FindMenuItemByTag(TMenuResourceItem& Root, std::int32_t Tag) {
  for (auto it = Root.Children.rbegin(); it != Root.Children.rend(); ++it) {
    if (TMenuResourceItem* found = FindMenuItemByTag(**it, Tag)) return found;
    if ((*it)->Tag == Tag) return it->get();
  }
  return nullptr;
}
