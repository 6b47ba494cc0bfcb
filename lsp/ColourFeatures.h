#pragma once

#include "scan/ScanReport.h"
#include "scan/SourceScan.h"
#include "scan/SourcePositions.h"

#include <juce_core/juce_core.h>

#include <string>

// What the language server answers about one document, as the protocol's
// JSON: its colours, the JUCE forms to write a picked colour in, a hover's
// text, the diagnostics and their fixes. All of it comes from one scan of the
// text, the same as tintora --scan makes (lines and columns from 0 here, as
// the protocol counts, in the units agreed with the editor).
namespace ColourFeatures
{
    // A document with more colours than this has the first of them
    // followed, and the editor is told: what an analysis keeps (and the
    // answers made of it) grows with its colours, not only with its text
    constexpr size_t maxLiterals = 25000;

    struct Analysis
    {
        std::string text;
        ScanReport::File file;
        size_t literalsFound = 0;       // more than file.literals holds where past maxLiterals
        std::vector<ScanReport::Diagnostic> diagnostics;
        bool usesJucePrefix = true;     // how the document writes juce::Colour
    };

    // What one analysis leaves for the next: the nearest colours worked out
    // (an edit seldom brings many new ones) and the token buffer, whose memory
    // is then touched once, not once an edit
    struct Reusables
    {
        ScanReport::NearestCache nearest;
        SourceScan::Workspace workspace;
    };

    // `sinceLastAnalysis`: how the text differs from the one analysed last
    // with these reusables, when it is the same document's
    Analysis analyse (const std::string& text, SourcePositions::Unit unit, Reusables& reusables,
                      std::optional<CppTokens::Edit> sinceLastAnalysis = std::nullopt);

    // textDocument/documentColor: ColorInformation[], as JSON text (the
    // longest answer, asked for after every edit, is written straight out)
    std::string documentColours (const Analysis& analysis);

    // textDocument/colorPresentation: ColorPresentation[] for `colour` where
    // `range` (an LSP Range) stands
    juce::var colourPresentations (const Analysis& analysis, juce::Colour colour, const juce::var& range);

    // textDocument/hover: a Hover, or null where no colour is
    juce::var hover (const Analysis& analysis, SourcePositions::Position position);

    // textDocument/publishDiagnostics' diagnostics: the warnings
    juce::var diagnostics (const Analysis& analysis);

    // textDocument/codeAction: the quick fixes for the colours on the lines
    // of `range` (editors ask with the cursor's place)
    juce::var codeActions (const Analysis& analysis, const juce::String& uri, const juce::var& range);

    // An LSP Range from a scan's range (from 1) and back
    juce::var rangeOf (const ScanReport::Range& range);
    std::optional<ScanReport::Range> readRange (const juce::var& range);
}
