#pragma once

#include "colour/NearestColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The strip below the chart that answers "what is this colour called?": an
// entry to type a colour into, and what was found: a patch of the colour as
// understood with its #rrggbb, the nearest entry with its distance, and the
// next two, either of which a click selects instead. Or, for text that is
// no colour, a few words saying so.
//
// For the keyboard and screen readers the strip (named by its answer, worded
// for the voice) and each offer that a click selects follow the link in the
// Tab order; Enter or Space on an offer selects it.
class FinderStrip : public juce::Component
{
public:
    FinderStrip();
    ~FinderStrip() override;

    std::function<void (const juce::String& text)> onFind;      // Enter in the entry
    std::function<void (int id)> onPick;                        // a click on a runner-up
    std::function<void()> onClose;                              // Escape in the entry

    // Shows the entry, with the keyboard focus
    void openEntry();
    void closeEntry();
    bool isEntryOpen() const;

    void showMatches (juce::Colour understood, const std::vector<NearestColour::Match>& matches);

    // A colour whose JUCE code left alpha out, so JUCE reads it as
    // transparent: the nearest as read, a note saying why, and the nearest
    // to the opaque colour, which a click selects
    void showAlphaLeftOut (juce::Colour understood, const std::vector<NearestColour::Match>& matches,
                           const std::vector<NearestColour::Match>& opaqueMatches);
    void showNotAColour (const juce::String& text);

    // Contrast: a sample of `foreground` text on `background` (large and
    // normal size), the ratio and its five verdicts, and where the colour
    // fails normal-text AA the nearest entries that pass AA and AAA, which a
    // click selects. With no foreground, the background alone.
    void showContrast (const ColourCatalogue::Swatch* foreground, juce::Colour background,
                       const ColourCatalogue::Swatch* nearestAA, const ColourCatalogue::Swatch* nearestAAA);
    void showMessage (const juce::String& text);
    void clearResult();

    // What the strip says, as plain text
    juce::String getResultText() const;

    // The same worded for a screen reader's voice: its accessible name and
    // what is announced
    juce::String getSpokenText() const;

    // Said first in the next announcement, with the next answer if there is
    // one (two announcements at once, and the second may cut the first)
    void leadNextAnnouncement (const juce::String& text);

    // The offers that select an entry, in the strip's order (for tests and
    // the tree tool: they are the keyboard's way to them)
    std::vector<juce::Component*> getOffers() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    // A screen reader reads the strip as text whose name is the answer
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    struct Run
    {
        juce::String text;
        juce::Colour colour;
        int pickId = 0;                         // a runner-up's entry, or 0
        juce::Rectangle<float> area;
        juce::String spoken;                    // empty: nothing to say
    };

    class Offer;

    void addRun (const juce::String& text, juce::Colour colour, const juce::String& spoken, int pickId = 0);
    void updateOffers();
    void layOut();
    int pickAt (juce::Point<float> point) const;
    juce::Font font() const;
    void tellScreenReader();

    std::unique_ptr<juce::LookAndFeel> entryLookAndFeel;     // outlives the entry
    std::unique_ptr<juce::TextEditor> entry;
    std::optional<juce::Colour> patchColour;
    juce::Rectangle<float> patchArea;

    struct Sample
    {
        std::optional<juce::Colour> foreground;
        juce::Colour background;
    };

    std::optional<Sample> sample;       // contrast: text on the background
    juce::Rectangle<float> sampleArea;
    std::vector<Run> runs;
    std::vector<std::unique_ptr<Offer>> offers;     // one per run with a pickId, kept while the strip lives
    juce::String lastToldText, announcementLead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FinderStrip)
};
