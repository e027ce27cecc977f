#pragma once
// The Tabs dialog's private copy of a tab table, kept sorted by position,
// with the edits the dialog makes and the hand-over to the tab manager. Kept
// apart from the form, whose control names clash with the tab alignments.
#include <cstdint>
#include <memory>
#include <string>

class TTabManager;
class TTabTable;

class TTabStopList {
 public:
  TTabStopList();
  ~TTabStopList();
  TTabStopList(const TTabStopList&) = delete;
  TTabStopList& operator=(const TTabStopList&) = delete;

  // A copy of the manager's table Index (empty for -1 or an unknown index).
  void Load(const TTabManager& Manager, std::int32_t Index);
  std::int32_t Count() const;
  // The packed stop of row I.
  std::int32_t Stop(std::int32_t I) const;
  std::int32_t Position(std::int32_t I) const;
  std::int32_t Alignment(std::int32_t I) const;
  std::int32_t Leader(std::int32_t I) const;
  bool IsBar(std::int32_t I) const;
  // The row of the stop at Position, -1 when none.
  std::int32_t IndexOfPosition(std::int32_t Position) const;
  // The table cannot take another stop; the message that says so.
  bool Full() const;
  static std::string FullMessage();
  // A left stop without leader at Position, unless one is there already.
  void Add(std::int32_t Position);
  // Row I with another alignment and leader (a bar stop has no leader).
  void Change(std::int32_t I, std::int32_t Alignment, std::int32_t Leader);
  // Row I moved to Position, keeping alignment and leader; onto another
  // stop it merges into the one already there.
  void Move(std::int32_t I, std::int32_t Position);
  void Delete(std::int32_t I);
  // The manager's index of an equal table (added when new); -1 when empty.
  std::int32_t Commit(TTabManager& Manager) const;

 private:
  std::unique_ptr<TTabTable> table;
};

// The program's one tab manager.
TTabManager& ProgramTabManager();

// A packed stop: position in twips, alignment (0 left .. 4 bar), leader.
std::int32_t PackTabStop(std::int32_t Position, std::int32_t Alignment, std::int32_t Leader);
