#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The questions an editor's chart panel asks the server, so that its
// swatches, names, distances and contrast ratios are the program's own:
//   tintora/catalogue  {}                           -> { entries: [...] }
//   tintora/nearest    { text, count? }              -> { input, colour, css, nearest: [...] }
//   tintora/contrast   { background }                -> { background, css, entries: [...] }
//   tintora/codeFor    { id, form, qualified }       -> { text }
// A colour text that is not one answers { input, error: "not a colour" }.
namespace ChartRequests
{
    bool handles (const juce::String& method);

    // The answer, or the reason the parameters are wrong (an invalid-params
    // error). `qualified`: whether code is written with juce::, for codeFor.
    struct Answer
    {
        juce::var result;
        juce::String mistake;
    };

    Answer answer (const juce::String& method, const juce::var& params, bool qualified);
}
