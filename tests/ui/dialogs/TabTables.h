#pragma once
// Tab tables for the dialog tests, made in a file of their own: the tab
// alignments' names clash with the controls' alignments.
#include <cstdint>
#include <memory>
#include <vector>

class TTabManager;

std::unique_ptr<TTabManager, void (*)(TTabManager*)> MakeTestTabManager();
// The manager's index of a table of these packed stops.
std::int32_t AddTestTabTable(TTabManager& Manager, const std::vector<std::int32_t>& Stops);
std::int32_t TestTabTableCount(const TTabManager& Manager);
std::int32_t TestMaxTabStops();
// The packed stops of the program's table at Index (none for -1).
std::vector<std::int32_t> ProgramTabTableStops(std::int32_t Index);
