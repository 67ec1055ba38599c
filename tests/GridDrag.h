// Test support: a list's column narrowed or widened the way the user does
// it, by dragging the divider right of its title.
#pragma once

#include "pages/KVGrid.h"
#include "platform/ui/TestDriver.h"

#include <gtest/gtest.h>

// Drags the divider right of a column's title until the column is width
// pixels wide (0: dragged to nothing). The column's title must be in view.
inline void DragColumnTo(CKVGrid& grid, int column, int width) {
    // A while after the last tap, or the press would be a double tap.
    TestDriver::Advance(1000);
    const int item = grid.ColumnToHeaderItem(column);
    ASSERT_GE(item, 0) << "column " << column << " is not in view";
    CRect r;
    grid.GetHeader().GetItemRect(item, &r);
    CPoint from(r.right, r.CenterPoint().y), to(r.left + width, r.CenterPoint().y);
    grid.GetHeader().ClientToScreen(&from);
    grid.GetHeader().ClientToScreen(&to);
    TestDriver::Drag(from, to);
    ASSERT_EQ(grid.GetColumnWidth(column), width);
}
