#pragma once

// The cursor's two forms on the console, told by size: the part of the cell
// it fills, counted from the bottom, in percent.

#include <windows.h>

#include "host/terminal_interface.h"

namespace tolmar::host {

constexpr DWORD overwriteCursorSize = 12;  // a thin bar at the bottom
constexpr DWORD insertCursorSize = 50;     // the lower half

// The cursor shown in the form; terminalDefault is the form the console had
// at start, given back as it was.
CONSOLE_CURSOR_INFO shownCursor(CursorShape shape, const CONSOLE_CURSOR_INFO& start);

}  // namespace tolmar::host
