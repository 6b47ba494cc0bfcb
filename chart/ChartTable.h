#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The chart's swatches as a screen reader and the keyboard meet them: a
// table of 9 rows (A to I) by 17 columns, with a header of column numbers,
// whose cells are named for a screen reader's voice (SpokenText) and, in
// contrast, described by their ratio and verdict.
//
// It paints nothing of its own and takes no clicks (the chart component
// under it does both); it only holds the keyboard focus and the accessible
// objects. Tab reaches it; the arrow keys, Home/End (with Ctrl, the first and
// last swatch) and Page Up/Down move the focus from swatch to swatch, and
// Enter or Space selects the focused one, as a click would. The chart draws
// the focus mark (paintFocusMark) only while the table has the keyboard, so
// the window at rest is as it always was.
class ChartTable : public juce::Component
{
public:
    ChartTable();
    ~ChartTable() override;

    // Enter, Space or a screen reader's press on a cell
    std::function<void (int id)> onSelect;

    // The entry selected in the drop-down, or 0: the selected cell
    std::function<int()> getSelectedId;

    // The drop-down's selection moved: the cells' selected states did. Told
    // to a screen reader only while the table has the keyboard.
    void selectionChanged();

    // Contrast's background, or none: the cells' descriptions follow it
    void setContrastBackground (std::optional<juce::Colour> background);
    std::optional<juce::Colour> getContrastBackground() const     { return contrastBackground; }

    // The swatch the keyboard is on, or 0 before the table first had it
    int getFocusedId() const                { return focusedId; }
    bool showsFocusMark() const;

    // Moves the keyboard's place to that swatch (no change for an ID that
    // has no swatch); the screen reader's focus follows while the table has
    // the keyboard
    void moveFocusTo (int id);

    // The focus mark, in the chart's coordinates (drawn over the swatches)
    void paintFocusMark (juce::Graphics& g) const;

    // Where the table stands in the chart
    static juce::Rectangle<int> areaInChart();

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    class Cell;
    class Row;
    class Header;

    static constexpr int numRows = 9, numColumns = 17;

    Cell* getCell (int row, int column) const;     // 0-based; nullptr past row I's last
    Row* getRow (int row) const;
    Header* getHeader() const                      { return header.get(); }   // nullptr until the cells are made

private:
    void makeCells();
    void focusCellForScreenReader();
    int idAfterKey (const juce::KeyPress& key) const;

    std::unique_ptr<Header> header;
    std::vector<std::unique_ptr<Row>> rows;
    int focusedId = 0;
    std::optional<juce::Colour> contrastBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChartTable)
};
