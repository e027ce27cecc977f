// The help commands (see HelpCommands.h).
#include "ui/commands/HelpCommands.h"

#include <functional>

#include "formats/resources/ResourceData.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ViewCommandHooks.h"

namespace {

// Plugs handlers for the help ids in overlapping ranges, an inert one for the whole family first
// and narrower ones over it. PlugHelpCommands therefore counts on a later Plug replacing an
// earlier one for the ids they share. Page commands and their enabled tests read addresses from
// the same WebAddresses() table, which is built on first use.
constexpr TCommandId cmHelp = 100000, cmHelpContextFirst = 100060, cmHelpContextLast = 101000, cmSupport = 100090, cmWebFirst = 101120,
                     cmWebLast = 101125, cmTips = 101125, cmCheckForUpdates = 101210, cmAbout = 101220;
constexpr std::int32_t soundAbout = 9000;

TCommandRunners& runners() { return CommandRunners(); }

std::string webAddress(TCommandId Id) {
  // A lookup with find leaves the table unchanged for an unknown id, where operator[] would add an
  // empty entry.
  auto it = WebAddresses().find(Id);
  return it == WebAddresses().end() ? std::string() : it->second;
}

// A null Run or Test leaves that function of the handler empty, which the inert range uses.
void plug(TCommandManager& M, TCommandId First, TCommandId Last, std::function<void(TCommandManager&, TCommandId)> Run,
          std::function<bool(TCommandManager&, TCommandId)> Test) {
  TCommandHandler h;
  h.Execute = std::move(Run);
  h.IsEnabled = std::move(Test);
  M.Plug(First, Last, h);
}

}  // namespace

std::map<TCommandId, std::string>& WebAddresses() {
  // The lambda runs once, on the first call. Callers share the one map by reference, so a change
  // made through it shows in later lookups.
  static std::map<TCommandId, std::string> addresses = [] {
    std::map<TCommandId, std::string> table;
    const void* data = nullptr;
    std::size_t size = 0;
    GetResourceData("WEBADDRESSES", "WEBADDRESSES", data, size);
    for (TCommandId id : {cmHelp, cmSupport, 101120, 101121, 101122, 101123, 101124, 101125}) {
      std::string text;
      // Without the resource data stays null, and each listed id still gets an entry, with empty
      // text.
      if (data) LookupIndexedString(data, size, id, text);
      table[id] = text;
    }
    return table;
  }();
  return addresses;
}

void PlugHelpCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  // Ids without a row of their own are enabled and do nothing.
  plug(m, 100000, 102999, nullptr, nullptr);
  plug(
      m, cmHelp, cmHelp, [](TCommandManager&, TCommandId) { runners().ShowHelpContents(); },
      [](TCommandManager& mm, TCommandId) { return RunnerReady(mm, runners().ShowHelpContents); });
  // A command of the help range is itself the help context of its page
  // (100070 the hot keys).
  plug(
      m, cmHelpContextFirst, cmHelpContextLast,
      [](TCommandManager&, TCommandId id) { runners().ShowHelpContext(id); },
      [](TCommandManager& mm, TCommandId) { return RunnerReady(mm, runners().ShowHelpContext); });
  const auto openPage = [](TCommandManager&, TCommandId id) { runners().OpenWebPage(webAddress(id)); };
  const auto pageKnown = [](TCommandManager& mm, TCommandId id) {
    if (!RunnerReady(mm, runners().OpenWebPage)) return false;
    if (!webAddress(id).empty()) return true;
    SetNotAvailable(mm);
    return false;
  };
  // Id 101125 belongs to this range and is plugged again below with a fallback, so this call has
  // to come first.
  plug(m, cmWebFirst, cmWebLast, openPage, pageKnown);
  // Technical support and the tips are pages of the help as well: without a
  // web address of their own the help page of the command's context opens.
  for (TCommandId id : {cmSupport, cmTips})
    plug(
        m, id, id,
        [](TCommandManager&, TCommandId id) {
          if (!webAddress(id).empty()) runners().OpenWebPage(webAddress(id));
          else runners().ShowHelpContext(id);
        },
        [](TCommandManager& mm, TCommandId id) {
          // The test takes the same branch as the action, so it asks for the handler that will
          // really be called.
          return webAddress(id).empty() ? RunnerReady(mm, runners().ShowHelpContext)
                                        : RunnerReady(mm, runners().OpenWebPage);
        });
  plug(
      m, cmCheckForUpdates, cmCheckForUpdates, [](TCommandManager&, TCommandId) { runners().RunUpdateCheckDialog(); },
      [](TCommandManager& mm, TCommandId) {
        if (!RunnerReady(mm, runners().RunUpdateCheckDialog)) return false;
        // A missing UpdateCheckAvailable counts as no: the command is enabled only if it exists
        // and answers true.
        if (runners().UpdateCheckAvailable && runners().UpdateCheckAvailable()) return true;
        SetNotAvailable(mm);
        return false;
      });
  plug(
      m, cmAbout, cmAbout,
      [](TCommandManager&, TCommandId) {
        // The sound is optional and tested here; the dialog handler is covered by the enabled
        // test.
        if (ViewCommandHooks().PlaySoundEvent) ViewCommandHooks().PlaySoundEvent(soundAbout);
        runners().ShowAboutDialog();
      },
      [](TCommandManager& mm, TCommandId) { return RunnerReady(mm, runners().ShowAboutDialog); });
}
