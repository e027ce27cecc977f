#pragma once
// The floating tool windows (find and replace, insert symbol, go to,
// overused words): each tells here how to reach its one window, so that a
// window that takes over the main window for a while (the toolbar
// customization, the quick personalization) can put them out of the way and
// bring back the ones it hid.
#include <functional>
#include <string>
#include <vector>

class TForm;

// Registers (or replaces) the way to the window called Name; Get answers
// nil while the window does not exist.
void RegisterFloatingToolWindow(const std::string& Name, std::function<TForm*()> Get);

// The windows one call hid, to be shown again.
struct THiddenToolWindows {
  std::vector<std::pair<std::string, TForm*>> Windows;
};
// Hides every shown tool window, or those of Names when given ("FindReplace",
// "InsertSymbol", "GoTo", "OverusedWords").
THiddenToolWindows HideFloatingToolWindows(const std::vector<std::string>& Names = {});
// Shows again each hidden window that still exists and is still hidden.
void ShowFloatingToolWindows(THiddenToolWindows& Hidden);
