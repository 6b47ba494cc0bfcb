#pragma once

#include "chart/GUI.h"

// The chart component painted as the window shows it: 1200 x 740 points over
// the window's background, children included, at `scale` pixels per point.
// The paint tests check it and the window tests compare screenshots with it
// (through tintora_render_chart), so both hold the screen to one reference.
juce::Image paintAsInWindow (GUI& gui, float scale = 1.0f);
