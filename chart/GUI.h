#pragma once

#include "chart/mylaf.h"

#include <optional>

namespace ColourCatalogue { struct Swatch; }

class ChartTable;
class FinderStrip;
class LinkButton;

// The window's content: the chart picture, the drop-down naming every swatch
// and the author link. Everything is built and placed once, in the
// constructor; nothing moves afterwards.
//
// A click on a swatch selects its entry in the drop-down; a right click also
// offers its name and value for the clipboard, and Ctrl+C copies the
// selected entry as code.
//
// It also finds the nearest entry to any colour: pasted (Ctrl+V, Shift+Insert
// or the swatch menu) or typed (Ctrl+F opens an entry below the chart). The
// answer is selected as a click on its swatch would, a ring marks the swatch
// and the strip below the chart says what was found; Escape puts all of that
// away again.
class GUI : public juce::Component,
            public juce::ComboBox::Listener
{
public:
    GUI();

    // The same component, with other picture bytes in place of the embedded
    // chart, and optionally of its twice-the-size version (drawn where a
    // point has more than one pixel). Bytes that don't decode leave the chart
    // empty.
    GUI (const void* chartData, size_t chartDataSize,
         const void* largeChartData = nullptr, size_t largeChartDataSize = 0);

    ~GUI() override;

    // Starts decoding the embedded chart in the background, for the first
    // paint of a GUI to take (a faster first frame: the decode overlaps the
    // window being shown).
    static void startLoadingChart();

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    void comboBoxChanged (juce::ComboBox* comboBoxThatHasChanged) override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseMove (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Selects the entry of the swatch under `point` as if it had been picked
    // from the list; returns its ID, or 0 (and changes nothing) elsewhere.
    int selectSwatchAt (juce::Point<int> point);

    // Puts the selected entry on the clipboard as code and says so; false
    // with none selected.
    bool copySelectionAsCode();

    // Finds the entry nearest to the colour `text` holds: selects it, rings
    // its swatch and shows the answer below the chart; text that holds no
    // colour changes nothing but the strip, which says so. True for a colour.
    bool findColour (const juce::String& text);
    bool findColourOnClipboard();

    // The same for a colour picked from the screen
    void findColour (juce::Colour colour);

    // Said to a screen reader before the next answer, in one announcement
    void leadNextAnswerWith (const juce::String& text);

    // Said to a screen reader at once (JUCE's announcement, polite)
    static void announce (const juce::String& text);

    // The eyedropper: I or "Pick from the screen" in the swatch menu calls
    // this (where it is set; the program sets it). While a pick runs the
    // chart takes no clicks or keys of its own that reach it: they are the
    // pick's.
    std::function<void()> onPickFromScreen;
    void setPicking (bool isPicking);
    bool isPicking() const                  { return picking; }

    // A few words in the strip below the chart (why a pick gave no colour)
    void showMessage (const juce::String& text);

    // The entry below the chart where a colour can be typed
    void openFinderEntry();

    // Back to rest: no strip, no entry, no ring (the selection stays)
    void closeFinder();

    // Contrast: with a background set ("Use as background" in a swatch's
    // menu, B for the selected swatch's colour, Ctrl+Shift+V for a colour on
    // the clipboard), every swatch shows its WCAG ratio on it, those that
    // fail normal-text AA set back, and the strip measures the selected
    // colour, offering the nearest entries that pass AA and AAA (N and
    // Shift+N select them). Escape ends it, back to rest.
    void setContrastBackground (juce::Colour background);
    bool setContrastBackgroundFromClipboard();
    bool selectNearestPassing (bool aaa);
    void endContrast();
    std::optional<juce::Colour> getContrastBackground() const   { return contrastBackground; }

    // The entry whose swatch the ring marks, or 0; the strip, or nullptr
    // before the first find
    int getRingedId() const                 { return ringedId; }
    FinderStrip* getFinderStrip() const     { return finderStrip.get(); }
    ChartTable& getChartTable() const       { return *chartTable; }

    // The chart picture, decoded on first use (the first paint)
    const juce::Image& getChartImage();

    // The picture painted where the drawing's pixels per point are `scale`
    const juce::Image& getChartImageFor (float scale);

private:
    void showCopyMenu (int id);
    juce::Rectangle<int> ringArea() const;
    void setRingedId (int id);
    void showFound (int id);        // selected as a swatch click would, and ringed
    void showAnswer (juce::Colour colour, bool alphaLeftOut);
    FinderStrip& getOrCreateFinderStrip();
    void updateContrast();
    void leaveContrast();
    void paintContrastMarks (juce::Graphics& g);
    const ColourCatalogue::Swatch* selectedSwatch() const;

    std::unique_ptr<juce::ComboBox> comboBox;
    std::unique_ptr<LinkButton> hyperlinkButton;
    std::unique_ptr<FinderStrip> finderStrip;      // made at the first find
    std::unique_ptr<ChartTable> chartTable;
    int ringedId = 0;
    bool picking = false;
    std::optional<juce::Colour> contrastBackground;
    juce::Image chartImage;
    const void* undecodedChartData;     // until the first use
    size_t undecodedChartDataSize;

    // Decoded on first use only: most screens never need it
    const void* largeChartData;
    size_t largeChartDataSize;
    juce::Image largeChartImage;

    // Where the wash painted under the picture can show, for the picture it
    // was worked out for
    juce::RectangleList<int> washArea;
    juce::ImagePixelData* washAreaPicture = nullptr;
    const juce::RectangleList<int>& washAreaFor (const juce::Image& picture);

    // Declared last so that it outlives nothing that uses it: the drop-down is
    // deleted in the destructor, before this goes.
    mylaf comboLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUI)
};
