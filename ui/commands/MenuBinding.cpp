// Menus bound to commands: loading from the menu resources, binding,
// per-display state rules, access keys, separators and the paste variants.
#include "ui/commands/MenuBinding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "core/ui/MenuResources.h"
#include "core/ui/Scaling.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/widgets/Menus.h"

// Turns menu resources into live menu items and keeps them in step with the application's state
// through the command ids in their tags. LoadMenuFromResource builds the item tree, PrepareMenu
// then gives the items their click handler and hot key text, and UpdateMenu recomputes enabled
// state, check marks, visibility, default items and captions for a display. A click goes through
// MenuItemClick, which passes the tag to the command manager. Facts the command manager does not
// supply come from the one TMenuQueries object returned here, shared by the whole program. Its
// entries may be unset, so they are tested before they are called, with a neutral result
// otherwise.
TMenuQueries& MenuQueries() {
  static TMenuQueries queries;
  return queries;
}

// Markers stay in the tree as items but are not meant to be seen: UpdateMenuItem hides them and
// RemoveExtraSeparators looks past them when it decides whether a separator still divides
// anything.
bool IsListMarker(TCommandId Id) {
  return Id == cmFavoritesStart || Id == cmFavoritesEnd || Id == cmRecentStart || Id == cmRecentEnd ||
         Id == cmWindowsStart || Id == cmWindowsEnd;
}

namespace {

TCommandId TagOf(const TMenuItem* Item) { return static_cast<TCommandId>(Item->Tag); }

// Ids that no executor knows: markers, placeholders and plain headers.
bool IsMenuOnlyId(TCommandId Id) {
  // PrepareMenu looks up no hot key for these ids, and UpdateMenuItem treats them as enabled
  // without asking the command manager.
  return IsListMarker(Id) || (Id >= MenuPlaceholderFirst && Id <= MenuPlaceholderLast) || Id == cmSubmenuHeader ||
         Id == cmPlainSeparator;
}

// Both ends belong to the range, so InRange(id, 3381, 3384) covers four ids.
bool InRange(TCommandId Id, TCommandId First, TCommandId Last) { return Id >= First && Id <= Last; }

// Commands start at 100: smaller and negative tags are the indices that
// run-time items (recent files, suggestions, languages, folders) carry.
bool IsCommandTag(TCommandId Id) { return Id >= 100; }

// Children before their parent, last child first.
template <typename F>
void ForEachItemReversed(TMenuItem* Item, const F& Visit) {
  // The root itself is visited too, as the very last item, so callers that must leave it alone
  // have to test for it. The child count is read once per level, before any child is visited.
  for (std::int32_t i = Item->GetCount() - 1; i >= 0; --i) ForEachItemReversed(Item->GetItem(i), Visit);
  Visit(Item);
}

// Copies only the children of From; the caption and tag of the top node are not applied to Parent.
// New items are appended after whatever Parent already holds, so loading twice into one root gives
// both sets. Each item's subtree is complete before the item is added to its parent.
void MakeItems(TMenuItem* Parent, const TMenuResourceItem& From, TComponent* Owner) {
  for (const auto& child : From.Children) {
    auto* item = new TMenuItem(Owner);
    item->Caption = child->Caption;
    item->Tag = child->Tag;
    MakeItems(item, *child, Owner);
    Parent->Add(item);
  }
}

// Code page 1252 upper case of one byte.
char UpperChar(char C) {
  // The cast comes first because a plain char may be signed, and std::toupper is undefined for
  // negative values other than EOF.
  const auto u = static_cast<unsigned char>(C);
  if (u < 0x80) return static_cast<char>(std::toupper(u));
  // Lower-case accented letters lie 0x20 above their capitals, for example 0xE9 becomes 0xC9. 0xF7
  // is the division sign and has no capital; 0xFF is handled apart, since its capital lies at
  // 0x9F.
  if ((u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
  if (u == 0xFF) return static_cast<char>(0x9F);
  return C;
}

// Tells which characters FixMnemonic may underline. Above 0x7F it follows code page 1252, where
// 0xD7 and 0xF7 are the multiplication and division signs amid the accented letters.
bool IsLetterOrDigit(char C) {
  const auto u = static_cast<unsigned char>(C);
  if (u < 0x80) return std::isalnum(u) != 0;
  return (u >= 0xC0 && u != 0xD7 && u != 0xF7) || u == 0x8A || u == 0x8C || u == 0x8E || u == 0x9A || u == 0x9C ||
         u == 0x9E || u == 0x9F || u == 0x83;
}

// A single ampersand in a menu caption marks the access key, so names that come from data must
// have theirs doubled to be shown literally: "R&D" becomes "R&&D".
std::string DoubleAmpersands(const std::string& S) {
  std::string out;
  for (char c : S) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// Pattern must hold exactly one %lld conversion and no other. Text beyond 255 characters is cut
// off by snprintf, not written past the buffer.
std::string Format(const char* Pattern, long long A) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, Pattern, A);
  return buffer;
}

// Ids whose check mark is simply the check state, wherever the menu is.
bool IsPlainCheckId(TCommandId Id) {
  static constexpr TCommandId singles[] = {290,  291,  825,  828,  875,  3485, 3486, 4534, 4535, 5315, 5316,
                                           6000, 6020, 6131, 6132, 6500, 6505, 6506, 6510, 7000, 7200, 7300,
                                           7340, 8110, 8120, 16100};
  // Both ends of each pair are included. An id listed here is matched first in UpdateMenuItem's
  // check mark chain, so a special rule added there for the same id would not be reached.
  static constexpr std::pair<TCommandId, TCommandId> ranges[] = {
      {700, 706},   {5801, 5803}, {6070, 6072}, {6075, 6079}, {6120, 6125}, {6170, 6190},
      {6470, 6495}, {6520, 6528}, {6560, 6564}, {8100, 8102}, {9320, 9322}};
  if (std::find(std::begin(singles), std::end(singles), Id) != std::end(singles)) return true;
  return std::any_of(std::begin(ranges), std::end(ranges), [&](const auto& r) { return InRange(Id, r.first, r.second); });
}

// In a pop-up menu these ids are always written as unchecked, whatever their check state.
bool IsMainMenuOnlyCheckId(TCommandId Id) {
  return Id == 6060 || Id == 6065 || Id == 6080 || Id == 6081 || Id == 6100 || Id == 6140;
}

// Falls back to the bare "&Undo" or "&Redo" whenever no operation name can be found: command
// disabled, no document or history, index out of range, or an operation without a name.
std::string UndoCaption(TCommandManager& Commands, bool Redo, bool Enabled) {
  std::string caption = Redo ? "&Redo" : "&Undo";
  if (!Enabled) return caption;
  TDoc* doc = Commands.GetTargetDoc();
  if (!doc || !doc->History) return caption;
  // HistoryIndex is the operation that undo would take back, and the one after it is next for
  // redo. With HistoryIndex 4 and five entries, undo names entry 4, while redo asks for entry 5,
  // fails the range test and stays plain.
  const std::int32_t index = Redo ? doc->HistoryIndex + 1 : doc->HistoryIndex;
  if (index < 0 || index >= doc->History->Count) return caption;
  const TOperation* op = doc->GetOperation(index);
  if (!op || op->UndoName >= OperationNameCount || !OperationNames[op->UndoName]) return caption;
  return caption + " " + DoubleAmpersands(OperationNames[op->UndoName]);
}

// The caption rules: true when the caption was computed (Caption holds it).
bool ComputeCaption(TCommandManager& Commands, TMenuItem* Item, TCommandId Id, std::string& Caption) {
  const TMenuQueries& q = MenuQueries();
  const auto& keys = HotKeyManager();
  // Without the query the count is 0, which the captions treat like a single note.
  auto notes = [&](bool Endnotes) { return q.NotesAtSelection ? q.NotesAtSelection(Endnotes) : 0; };
  auto plural = [&](const char* One, const char* Many, bool Endnotes) {
    Caption = notes(Endnotes) > 1 ? Many : One;
    return true;
  };
  switch (Id) {
    case 660:
      Caption = q.PortableInstallation && q.PortableInstallation() ? "Install to PC..." : "Install to Removable Drive...";
      return true;
    case 811: {
      // The resource's own caption holds "%s"; it is kept for the next display.
      static const std::string Pattern = "< no spellchecker for %s >";
      // The name is inserted into a fresh copy of the pattern, so each display starts from the
      // placeholder again and not from the previous language.
      const std::string name = q.CaretWordLanguageName ? q.CaretWordLanguageName() : std::string();
      std::string text = Pattern;
      text.replace(text.find("%s"), 2, DoubleAmpersands(name));
      Caption = text;
      return true;
    }
    case 3360:
      // The general paste item takes the name of the variant that would apply now, such as "Paste
      // Cells" for 3383; when no table variant applies, the lookup ends at "&Paste".
      Caption = keys.AppendHotKeyText(Id, GetEditCommandCaption(GetPasteVariant(Commands)));
      return true;
    case 3840:
    case 3860:
      // Item->Enabled has to be current here, because it decides whether an operation name is
      // added. UpdateMenuItem therefore writes the enabled state before it asks for the caption.
      Caption = keys.AppendHotKeyText(Id, UndoCaption(Commands, Id == 3860, Item->Enabled));
      return true;
    // Converting to footnotes acts on endnotes, so the endnote count chooses between singular and
    // plural; 5058 is the reverse.
    case 5057: return plural("&Convert To Footnote", "&Convert To Footnotes", true);
    case 5058: return plural("&Convert To Endnote", "&Convert To Endnotes", false);
    case 5063: return plural("&Delete Footnote", "&Delete Footnotes", false);
    case 5064: return plural("&Delete Endnote", "&Delete Endnotes", true);
    case 5080: return plural("&Select Footnote Reference", "&Select Footnote References", false);
    case 5081: return plural("&Select Endnote Reference", "&Select Endnote References", true);
    case 5085: return plural("Se&lect Footnote", "Se&lect Footnotes", false);
    case 5086: return plural("Selec&t Endnote", "Selec&t Endnotes", true);
    case 5075:
      Caption = q.CaretInNote && q.CaretInNote(false) ? "&Go To Footnote Reference" : "&Go To Footnote";
      return true;
    case 5076:
      Caption = q.CaretInNote && q.CaretInNote(true) ? "&Go To Endnote Reference" : "&Go To Endnote";
      return true;
    case 6400:
      Caption = q.DidoraVozoShown && q.DidoraVozoShown() ? "&Hide" : "&Show";
      return true;
    case 9240:
    case 9243:
    case 9246: {
      std::int32_t before = 0, after = 0;
      if (q.ParagraphSpacing) q.ParagraphSpacing(before, after);
      if (Id == 9240) Caption = before == 240 ? "Remove Spacing &Before" : "Add Spacing &Before";
      if (Id == 9243) Caption = after == 240 ? "Remove Spacing &After" : "Add Spacing &After";
      if (Id == 9246) {
        // The combined item is offered only when one action suits both sides. With 240 before and
        // 0 after it is hidden, as one side would need removing and the other adding; with 240 and
        // 240 it reads Remove, and with 120 and 60 it reads Add.
        Item->WriteVisible(before == after || (before != 240 && after != 240));
        Caption = before == 240 && after == 240 ? "Remove &Spacing Before && After" : "Add &Spacing Before && After";
      }
      Caption = keys.AppendHotKeyText(Id, Caption);
      return true;
    }
    case 16150: {
      static const char* const names[] = {"Delete Cells...", "Delete Columns", "Delete Rows", "Delete Table"};
      const std::int32_t kind = Commands.GetTargetDoc() && q.TableSelectionKind ? q.TableSelectionKind() : 0;
      // A kind outside 0 to 3 falls back to the first name, which keeps the array index in bounds.
      Caption = names[kind >= 0 && kind <= 3 ? kind : 0];
      return true;
    }
    case 90400: {
      const auto files = q.OpenDocumentFileNames ? q.OpenDocumentFileNames() : std::vector<std::string>();
      // The other document can be named only when exactly two are open; with any other number the
      // caption ends in dots. An active side by side view takes precedence over both.
      if (q.SideBySide && q.SideBySide()) Caption = "Close Side by Side";
      else if (files.size() == 2) {
        // The other document: the active one comes first.
        std::string name = files[1];
        if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
        Caption = "View Side by Side With \"" + DoubleAmpersands(name) + "\"";
      } else Caption = "View Side by Side With ...";
      Caption = keys.AppendHotKeyText(Id, Caption);
      return true;
    }
    case 150200:
    case 150201: {
      const std::int32_t n = q.ObjectsSelected ? q.ObjectsSelected(Id == 150201) : 0;
      if (Id == 150200) Caption = n <= 1 ? "Pic&ture" : Format("Pic&tures (%lld)", n);
      else Caption = n <= 1 ? "Horizon&tal Line" : Format("Horizon&tal Lines (%lld)", n);
      return true;
    }
    case 150210:
    case 150211: {
      const bool single = q.SingleLevelList && q.SingleLevelList();
      if (Id == 150210) Caption = single ? "Bulleted &List" : "Bulleted Outline &List";
      else Caption = single ? "Numbered &List" : "Numbered Outline &List";
      return true;
    }
    case 150220: {
      // Stays 0 when the query is missing, which selects the singular form with an empty name in
      // the parentheses.
      std::int32_t count = 0;
      const std::string name = q.FieldAtSelection ? DoubleAmpersands(q.FieldAtSelection(count)) : std::string();
      if (count <= 1) Caption = "&Field (" + name + ")";
      else Caption = "&Fields (" + name + ") (" + std::to_string(count) + ")";
      return true;
    }
    case 150222: {
      const std::int32_t n = q.HyperlinksAtSelection ? q.HyperlinksAtSelection() : 0;
      Caption = n <= 1 ? "&Hyperlink" : Format("&Hyperlinks (%lld)", n);
      return true;
    }
    case 150224:
      Caption = notes(false) <= 1 ? "&Footnote" : Format("&Footnotes (%lld)", notes(false));
      return true;
    case 150225:
      Caption = notes(true) <= 1 ? "&Endnote" : Format("&Endnotes (%lld)", notes(true));
      return true;
    case 150226:
      // The doubled ampersand between the two counts is displayed as one and does not become an
      // access key.
      Caption = "&Footnotes (" + std::to_string(notes(false)) + ") && Endnotes (" + std::to_string(notes(true)) + ")";
      return true;
    case 150340:
      Caption = Format("Se&lected Documents (%lld)", q.SelectedOnDocumentBar ? q.SelectedOnDocumentBar() : 0);
      return true;
    default:
      return false;
  }
}

// UpdateMenuItem shows 4900 and 4930 only while the first field's code is in this set.
bool FieldCodeShowsUpdate(std::int32_t Code) {
  return Code == 10 || InRange(Code, 15, 23) || InRange(Code, 26, 29) || InRange(Code, 31, 33) || Code == 37 ||
         Code == 65 || Code == 66 || Code == 69 || Code == 72;
}

}  // namespace

// Returns false and leaves Root untouched when the resource is not found or cannot be read,
// because the whole tree is loaded before the first item is made. The created items belong to
// Owner.
bool LoadMenuFromResource(TMenuItem* Root, const std::string& Name, TComponent* Owner) {
  const TMenuResourceLookup lookup = [](const std::string& N, std::string& Data) {
    const void* bytes = nullptr;
    std::size_t size = 0;
    GetResourceData(N, "_MENU", bytes, size);
    if (!bytes) return false;
    // The explicit size keeps zero bytes inside the binary data; assigning from the pointer alone
    // would stop at the first one.
    Data.assign(static_cast<const char*>(bytes), size);
    return true;
  };
  TMenuResourceItem tree;
  // The three-argument overload from the resource code does the parsing; this function supplies
  // the lookup and turns the result into items.
  if (!::LoadMenuFromResource(tree, Name, lookup)) return false;
  MakeItems(Root, tree, Owner);
  return true;
}

// May be run again on the same menu: handlers already present are kept, and hot key text is
// replaced, not added twice. The handlers hold Commands by reference, so it must outlive the menu
// items.
void PrepareMenu(TCommandManager& Commands, TMenuItem* Root) {
  ForEachItemReversed(Root, [&](TMenuItem* Item) {
    const TCommandId id = TagOf(Item);
    if (!IsCommandTag(id) || Item == Root) return;
    if (!Item->OnClick) Item->OnClick = [&Commands](TObject* Sender) { MenuItemClick(Commands, Sender); };
    std::string caption = Item->Caption;
    // Everything from the tab on is the hot key text of an earlier run or of the resource. Cutting
    // it first lets changed hot keys show up and prevents a second copy.
    if (const auto tab = caption.find('\t'); tab != std::string::npos) caption.erase(tab);
    if (!InRange(id, 90105, 90113) && !IsMenuOnlyId(id)) caption = HotKeyManager().AppendHotKeyText(id, caption);
    Item->WriteCaption(caption);
    if (InRange(id, 16120, 16128)) {
      // The cell-alignment grid: a glyph cell a command, drawn from the toolbar strip.
      const auto image = MenuQueries().CommandImageIndex;
      Item->ImageIndex = image ? image(id) : -1;
      Item->OnMeasureItem = [](TObject*, TCanvas*, std::int32_t& Height, std::int32_t& Width) {
        Width = ScaleUI(23);
        Height = ScaleUI(33);
      };
    }
  });
}

// Meant for each display of a menu. Access keys are settled last, since the captions computed on
// the way may bring in new letters that clash.
void UpdateMenu(TCommandManager& Commands, TMenuItem* Root, bool PopupMenu) {
  ForEachItemReversed(Root, [&](TMenuItem* Item) {
    if (Item != Root) UpdateMenuItem(Commands, Item, PopupMenu);
  });
  // Covers only the direct children of Root. Going from the last item up, with item 0 left out,
  // lets the upper items keep their letters: if items 0, 1 and 2 all use S, item 2 gives way
  // first, then item 1, and item 0 keeps S.
  for (std::int32_t i = Root->GetCount() - 1; i >= 1; --i) FixMnemonic(Root->GetItem(i));
}

// Applies separate chains for check marks, visibility and default state, so one id can be matched
// in more than one of them, while inside a chain the first match wins. Properties that no rule
// names for an id keep their former value. Tags below 100 are left entirely alone.
void UpdateMenuItem(TCommandManager& Commands, TMenuItem* Item, bool PopupMenu) {
  const TCommandId id = TagOf(Item);
  if (!IsCommandTag(id)) return;
  const TMenuQueries& q = MenuQueries();
  if (IsListMarker(id)) {
    Item->WriteVisible(false);
    return;
  }
  const bool menuOnly = IsMenuOnlyId(id);
  // Menu-only ids are unknown to the executors, so asking about them would give no useful answer;
  // they count as enabled.
  const bool enabled = menuOnly ? true : Commands.IsEnabled(id);
  Item->WriteEnabled(enabled);
  auto checkState = [&] { return Commands.GetCheckState(id) == csChecked; };

  // Check marks.
  if (IsPlainCheckId(id)) Item->WriteChecked(checkState());
  else if (id == 5800) {
    Item->WriteChecked(checkState());
    Item->WriteDefault(true);
  } else if (id == 6133) {
    Item->WriteChecked(checkState());
    Item->WriteVisible(enabled);
  } else if (IsMainMenuOnlyCheckId(id)) Item->WriteChecked(!PopupMenu && checkState());
  else if (id == 3720) Item->WriteChecked(!(q.OverwriteMode && q.OverwriteMode()));
  else if (InRange(id, 15650, 15653))
    Item->WriteChecked(enabled && q.SectionBreakKind && q.SectionBreakKind() == id - 15650);
  else if (InRange(id, 16120, 16128)) {
    // The ids run row by row, three to a row, so 16121 and 16122 head the second and third
    // columns; the bar break makes each start a new column.
    Item->WriteBreak(id == 16121 || id == 16122 ? mbBarBreak : mbNone);
    Item->WriteCaption("");
    std::int32_t vertical = -1, paragraph = -1;
    if (enabled) GetCellAlignment(Commands, vertical, paragraph);
    // The offset from 16120 splits into row and column: 16125 has offset 5, so it is checked for
    // vertical 1 and paragraph 2. When nothing could be determined both values are -1 and no cell
    // matches.
    Item->WriteChecked(enabled && vertical == (id - 16120) / 3 && paragraph == (id - 16120) % 3);
  }

  // Visibility.
  auto visibleWhile = [&](bool (*Query)()) { Item->WriteVisible(Query && Query()); };
  if (id == 349 || id == 350 || id == 150315 || id == 150320) visibleWhile(q.InsertPictureHistory);
  else if (id == 646 || id == 150333) {
    const auto& hooks = CommandHooks();
    Item->WriteVisible(!hooks.State || hooks.State(TShellState::DocBarPosition) == 0);
  } else if (id == 814) visibleWhile(q.IgnoredWords);
  else if (id == 880 || id == 150330) Item->WriteVisible(Commands.IsEnabled(880));
  else if (InRange(id, 3381, 3384)) {
    Item->WriteVisible(enabled);
    Item->WriteDefault(enabled && id == GetPasteVariant(Commands));
  } else if (InRange(id, 15050, 15057)) Item->WriteVisible(enabled);
  else if (id == 4510 || id == 4511) {
    // Without a target document the visibility from the previous display is kept.
    if (Commands.GetTargetDoc()) visibleWhile(q.HasBookmarks);
  } else if (id == 4900 || id == 4930) {
    Item->WriteVisible(Commands.GetTargetDoc() && q.FirstFieldCode && FieldCodeShowsUpdate(q.FirstFieldCode()));
  } else if (InRange(id, 12600, 12602)) visibleWhile(q.LanguageHistory);
  else if (id == 150205) Item->WriteVisible(Commands.IsEnabled(15050));
  else if (id == 150310 || id == 150311) Item->WriteVisible(Commands.IsEnabled(15650));
  else if (id == 150340) Item->WriteVisible(q.SelectedOnDocumentBar && q.SelectedOnDocumentBar() > 1);

  // Default items.
  if (InRange(id, 1000, 1099))
    Item->WriteDefault(PopupMenu && q.NewDocumentFormat && id == 1000 + q.NewDocumentFormat());
  else if (id == 5200) Item->WriteDefault(true);
  else if (id == 15000) {
    TDoc* doc = Commands.GetTargetDoc();
    Item->WriteDefault(PopupMenu && enabled && doc && IsObjectSelected(*doc));
  }

  std::string caption;
  // Must come after the enabled state is written, which the undo and redo captions read back from
  // the item.
  if (ComputeCaption(Commands, Item, id, caption)) Item->WriteCaption(caption);
}

// Sender may be any component whose Tag holds a command id, not just a menu item; a null sender or
// one of another type is ignored.
void MenuItemClick(TCommandManager& Commands, TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (!component) return;
  const auto id = static_cast<TCommandId>(component->Tag);
  // While toolbars are customized, a click on a toolbar's control chooses that toolbar for the dialog.
  if (Commands.ToolbarCustomizationMode && MenuQueries().ChooseToolbarOf) MenuQueries().ChooseToolbarOf(Sender);
  bool fromPopup = false;
  if (auto* item = dynamic_cast<TMenuItem*>(Sender)) {
    TMenuItem* root = item;
    while (root->Parent) root = root->Parent;
    // Every menu that is not a window's bar is a pop-up.
    fromPopup = root->Menu && !dynamic_cast<TMainMenu*>(root->Menu);
  }
  // Remembers whether an outer call had already set the flag. Only the call that turned it on
  // turns it off again, so a command that leads to another menu click does not lose the flag
  // halfway.
  const bool wasSet = Commands.HasFlag(cmfFromPopupMenu);
  if (fromPopup) Commands.SetFlags(cmfFromPopupMenu, true);
  try {
    Commands.Execute(id);
  } catch (...) {
    // The flag must not survive a failed command, or the next one would seem to come from a pop-up
    // menu. The exception is then passed on.
    if (fromPopup && !wasSet) Commands.SetFlags(cmfFromPopupMenu, false);
    throw;
  }
  if (fromPopup && !wasSet) Commands.SetFlags(cmfFromPopupMenu, false);
}

// Returns the access key in upper case, so "&s" and "&S" count as the same letter, or 0 if there
// is none. Doubled ampersands are skipped as pairs: "Save && E&xit" gives X. A lone ampersand at
// the end marks nothing.
char MenuAccelerator(const std::string& Caption) {
  for (std::size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return UpperChar(Caption[i + 1]);
  }
  return 0;
}

// Moves the item's access key to another letter if a sibling already uses it. Items without a key
// or without a clash are not changed. Hidden siblings count as well, because visibility is not
// looked at.
void FixMnemonic(TMenuItem* Item) {
  TMenuItem* parent = Item->Parent;
  if (!parent) return;
  std::string taken;
  for (std::int32_t i = 0; i < parent->GetCount(); ++i) {
    TMenuItem* other = parent->GetItem(i);
    if (other == Item) continue;
    if (const char c = MenuAccelerator(other->Caption)) taken += c;
  }
  const char own = MenuAccelerator(Item->Caption);
  if (!own || taken.find(own) == std::string::npos) return;
  // Drop the single ampersands, keep the doubled ones.
  std::string plain;
  const std::string& caption = Item->Caption;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        plain += "&&";
        ++i;
      }
      continue;
    }
    plain += caption[i];
  }
  // The first free letter or digit wins: "&Save" beside a sibling using S becomes "S&ave". The
  // search stops at the tab so that a letter of the hot key text is never marked. If all
  // characters are taken, the caption stays without an access key.
  for (std::size_t i = 0; i < plain.size() && plain[i] != '\t'; ++i) {
    if (plain[i] == '&') {
      ++i;  // a doubled pair
      continue;
    }
    if (IsLetterOrDigit(plain[i]) && taken.find(UpperChar(plain[i])) == std::string::npos) {
      plain.insert(i, 1, '&');
      break;
    }
  }
  Item->WriteCaption(plain);
}

// Frees separators that divide nothing: those with only markers before or after them, and those
// directly following another separator, markers aside. Of a run in the middle the first one
// survives. Hidden items count as content, since only tags are tested.
void RemoveExtraSeparators(TMenuItem* Item) {
  for (std::int32_t i = Item->GetCount() - 1; i >= 0; --i) {
    // Freeing shortens the list while the loop runs, so the index is checked against the current
    // count before it is used.
    if (i >= Item->GetCount()) continue;
    TMenuItem* sep = Item->GetItem(i);
    if (!sep->IsSeparator()) continue;
    bool onlyMarkersBefore = true, onlyMarkersAfter = true;
    TMenuItem* nearestBefore = nullptr;
    for (std::int32_t k = i - 1; k >= 0; --k) {
      TMenuItem* it = Item->GetItem(k);
      if (IsListMarker(TagOf(it))) continue;
      onlyMarkersBefore = false;
      if (!nearestBefore) nearestBefore = it;
    }
    for (std::int32_t k = i + 1; k < Item->GetCount(); ++k)
      if (!IsListMarker(TagOf(Item->GetItem(k)))) onlyMarkersAfter = false;
    if (onlyMarkersBefore || onlyMarkersAfter || (nearestBefore && nearestBefore->IsSeparator())) sep->Free();
  }
}

// Chooses which paste command applies now; 3360, the ordinary paste, is the answer whenever 3383
// is disabled. Kind 1 gives 3382 if that is enabled and otherwise 3383. Kinds 2 and 3 give 3381,
// except with the caret at a row end and no selection, where 3383 is returned.
TCommandId GetPasteVariant(TCommandManager& Commands) {
  if (!Commands.IsEnabled(3383)) return 3360;
  const std::uint8_t kind = Commands.PasteTableKind;
  if (kind == 1 && Commands.IsEnabled(3382)) return 3382;
  if (kind != 2 && kind != 3) return 3383;
  TDoc* doc = Commands.GetTargetDoc();
  // Tested before the row end, so an existing selection decides regardless of where the caret
  // stands.
  if (doc && HasSelection(*doc)) return 3381;
  if (doc && IsAtRowEnd(*doc)) return 3383;
  return 3381;
}

std::string GetEditCommandCaption(TCommandId Id) {
  switch (Id) {
    case 3200: return "&Delete";
    case 3340: return "&Copy";
    case 3381: return "Paste As New Rows";
    case 3382: return "Paste As New Columns";
    case 3383: return "Paste Cells";
    case 3420: return "C&ut";
    default: return "&Paste";
  }
}

void GetCellAlignment(TCommandManager& Commands, std::int32_t& Vertical, std::int32_t& Paragraph) {
  // Both outputs are set before any early return, so callers can rely on -1 meaning that no
  // alignment is known.
  Vertical = Paragraph = -1;
  TDoc* doc = Commands.GetTargetDoc();
  if (!doc || !IsCellwiseSelection(*doc)) return;
  if (MenuQueries().CellAlignment) MenuQueries().CellAlignment(Vertical, Paragraph);
}
