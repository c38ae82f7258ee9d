/*
 * Turns a cursor shape into console cursor settings; the fixed shapes are made visible, the
 * default keeps the start visibility.
 */
#include "host/windows/windows_cursor.h"

namespace tolmar::host {

CONSOLE_CURSOR_INFO shownCursor(CursorShape shape, const CONSOLE_CURSOR_INFO& start) {
    switch (shape) {
        case CursorShape::underline: return {overwriteCursorSize, TRUE};
        case CursorShape::block: return {insertCursorSize, TRUE};
        case CursorShape::terminalDefault: break;
    }
    return start;
}

}  // namespace tolmar::host
