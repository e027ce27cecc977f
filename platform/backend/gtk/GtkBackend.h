#pragma once
// The GTK 3 display back end. Only this folder includes GTK, GDK or X11
// headers; this header does not, so that callers see none of their names.
#include <memory>
#include <string>

#include "platform/backend/Backend.h"

// Registers the GTK back end so that CurrentBackend() makes it when
// QUILLORA_BACKEND is "gtk" or unset with a display. The program calls it
// once at start-up, before any window exists.
void RegisterGtkBackend();

// Makes the GTK back end at once; throws EQuilloraError when no display can
// be opened.
std::unique_ptr<TBackend> MakeGtkBackend();

// Saves what the display shows of a surface as PNG (tests compare it with
// what the same code paints headless). False when it cannot.
bool SaveSurfaceScreenshot(TSurfaceId Surface, const std::string& FileName);

// Saves the whole screen as PNG (tests keep it to show dialogs of the
// desktop, which are not surfaces of the program). False when it cannot.
bool SaveScreenScreenshot(const std::string& FileName);
