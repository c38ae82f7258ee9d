#include "host/windows/windows_cursor.h"

#include <gtest/gtest.h>

namespace tolmar::host {
namespace {

TEST(WindowsCursor, FormsBySizeAndTheStartFormGivenBack) {
    const CONSOLE_CURSOR_INFO start{37, FALSE};
    const CONSOLE_CURSOR_INFO overwrite = shownCursor(CursorShape::underline, start);
    const CONSOLE_CURSOR_INFO insert = shownCursor(CursorShape::block, start);
    EXPECT_TRUE(overwrite.bVisible);
    EXPECT_TRUE(insert.bVisible);
    // A thin bar at the bottom, and the lower half of the cell.
    EXPECT_LE(overwrite.dwSize, 20u);
    EXPECT_GE(overwrite.dwSize, 1u);
    EXPECT_EQ(insert.dwSize, 50u);
    const CONSOLE_CURSOR_INFO back = shownCursor(CursorShape::terminalDefault, start);
    EXPECT_EQ(back.dwSize, 37u);
    EXPECT_FALSE(back.bVisible);
}

}  // namespace
}  // namespace tolmar::host
