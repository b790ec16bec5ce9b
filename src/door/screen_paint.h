// Painting cells of the caller's screen from cells the toolkit holds (the model, a
// saved copy, a frame being drawn): for ANSI callers only. Shared by scrolling,
// boxes, windows and screen restores.
#pragma once

#include "door/screen_model.h"

// Moves the caller's cursor (rows and columns from 1, clamped).
void door_move_cursor(int row, int column);

// Paints count cells from row/column to the right in their own attributes. The
// cell at row 25, column 80 is never written (it scrolls some terminals); cells
// beyond column 80 are dropped. Leaves cursor and attribute where painting ended.
void door_paint_cells(int row, int column, const ScreenCell* cells, int count);

// Repaints the rectangle from the screen model, then puts the cursor and the
// attribute back where they were.
void door_repaint(int left, int top, int right, int bottom);
