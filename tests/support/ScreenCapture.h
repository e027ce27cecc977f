#pragma once
// Reading what the X server shows, inside the test process: a screenshot
// without starting a program for it, so a test that waits for the screen to
// change or settle can look often.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The pixels (0xRRGGBB, row by row) of the window with that X id, or of the
// whole screen for "root", on the display of $DISPLAY. False when there is no
// display, no such window on the screen (one that closed meanwhile), or a
// screen of a kind this does not read; the caller may then fall back to
// another way.
bool CaptureWindow(const std::string& Window, int& Width, int& Height, std::vector<std::uint32_t>& Pixels);

}  // namespace testsupport
