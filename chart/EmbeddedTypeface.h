#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The typeface Tintora draws its text with on Linux, embedded in the program
// (see cmake/EmbeddedFont.cmake): the same on every machine, with or without
// fonts installed, and without JUCE reading every font file on the machine
// the first time it draws text (FTTypefaceList::scanFontPaths over
// getDefaultFontDirectories, in juce_linux_Fonts.cpp).
namespace EmbeddedTypeface
{
    juce::Typeface::Ptr regular();
    juce::Typeface::Ptr bold();

    // Makes `regular` the look-and-feel's sans-serif typeface, the one every
    // widget's text uses unless told otherwise.
    void useFor (juce::LookAndFeel& lookAndFeel);
}
