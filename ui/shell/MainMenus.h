#pragma once
// The main window's menu bar: made from the menu resource "MAIN", bound to
// the commands, and brought up to date (run-time lists, then item states) by
// the update pass. InstallMainMenus fills the hooks the main window and the
// passes call.
class TMainMenu;

void InstallMainMenus();
// The bar made by the main window (nil before).
TMainMenu* GetMainMenu();
