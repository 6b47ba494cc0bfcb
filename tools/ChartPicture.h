#pragma once

#include "PngFile.h"

// Draws the chart picture from the colour catalogue: one swatch per catalogue
// entry at its row and column, with the row letters, the column numbers and
// the side panel's emblem and title.
RgbaImage drawChartPicture();

// The 150 x 150 application icon: a large capital C over a rainbow gradient.
RgbaImage drawIconPicture();
