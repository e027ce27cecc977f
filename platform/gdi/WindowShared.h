#pragma once
// Declarations the drawing layer shares with the window layer: the handles of
// device contexts, brushes, regions and bitmaps, points, sizes and rectangles
// with their helpers, and the system colours. They are the window layer's own.
#include "platform/window/WinGeometry.h"
#include "platform/window/WinUser.h"
