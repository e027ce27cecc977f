#include <gtest/gtest.h>

#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandSystem.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/FrameworkHooks.h"

// After start-up the framework's Escape hooks reach the hot-key manager, and
// the parameterised commands built so far are plugged in.
TEST(CommandSystem, StartUpFillsTheHooks) {
  InstallCommandSystem();
  RegisterEscapeHotKey();
  EXPECT_TRUE(HotKeyManager().EscapeRegistered);
  UnregisterEscapeHotKey();
  EXPECT_FALSE(HotKeyManager().EscapeRegistered);
  EXPECT_TRUE(CommandManager().IsPlugged(206100));
  EXPECT_TRUE(CommandManager().IsPlugged(9080) && CommandManager().IsPlugged(12120));
  EXPECT_EQ(HotKeyHooks().CommandName(12120), "Bold");
  EXPECT_FALSE(FrameworkHooks().ToolbarCustomizing());
  ASSERT_TRUE(FrameworkHooks().HandleClipboardMessage);
  TMessage other{};
  other.Msg = WM_KEYDOWN;
  FrameworkHooks().HandleClipboardMessage(other);
  EXPECT_EQ(other.Result, 0);
}
