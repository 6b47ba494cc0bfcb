#pragma once

#include "PngFile.h"

// Draws the chart picture from the colour catalogue: one swatch per catalogue
// entry at its row and column, with the row letters, the column numbers and
// the side panel's emblem and title. `scale` 2 draws the same chart at twice
// the size, for screens with more than one pixel per point.
RgbaImage drawChartPicture (int scale = 1);

// The application icon, size x size: a large capital C over a rainbow
// gradient. 150 is the source of the Windows icons; the Linux icon theme
// gets one drawing per size.
RgbaImage drawIconPicture (int size = 150);
