/*
 * Gives the chart a keyboard focus and a tree of accessible objects: a table with a header of
 * column numbers and rows of cells, made in one go when the table's accessibility handler is first
 * created. The keyboard's place is held in focusedId alone. A key goes from keyPressed to
 * idAfterKey, which looks up the target in a shared grid of IDs, and on to moveFocusTo, which has
 * the parent repaint the old and new places and passes the screen reader's focus to the cell.
 * Selections leave by onSelect and are read back through getSelectedId, so the table stores no
 * selection itself.
 */
#include "chart/ChartTable.h"
#include "chart/ChartLayout.h"
#include "chart/SwatchLocator.h"
#include "chart/SpokenText.h"
#include "colour/ColourCatalogue.h"
#include "colour/Contrast.h"

namespace
{
    // The swatch IDs by place: 0 where row I has no swatch
    struct Grid
    {
        // Both indices are 0-based, while the catalogue has letters and 1-based columns: the
        // swatch at C 5 is in ids[2][4]. Places the constructor doesn't fill stay 0.
        int ids[ChartTable::numRows][ChartTable::numColumns] {};

        // Indexes without a check, so the catalogue must keep to rows 'A' to 'I' and columns 1 to
        // 17; 'I' - 'A' is 8, the last row.
        Grid()
        {
            for (const auto& swatch : ColourCatalogue::getSwatches())
                ids[swatch.row - 'A'][swatch.column - 1] = swatch.id;
        }

        // A place off the grid gives the same 0 as an empty one, so idAfterKey can step by one
        // without testing for edges: left of column 0 asks for column -1 and gets 0.
        int at (int row, int column) const
        {
            if (row < 0 || row >= ChartTable::numRows || column < 0 || column >= ChartTable::numColumns)
                return 0;

            return ids[row][column];
        }
    };

    const Grid& grid()
    {
        // Built from the catalogue at the first call and shared from then on.
        static const Grid g;
        return g;
    }
}

//==============================================================================
class ChartTable::Cell : public juce::Component
{
public:
    // The swatch is kept by reference, so the catalogue's entry must outlive the cell. The row and
    // column become 0-based here: B 3 is row 1, column 2.
    Cell (ChartTable& t, const ColourCatalogue::Swatch& s)
        : table (t), swatch (s), id (s.id), row (s.row - 'A'), column (s.column - 1)
    {
        setInterceptsMouseClicks (false, false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<Handler> (*this);
    }

    ChartTable& table;
    const ColourCatalogue::Swatch& swatch;
    const int id, row, column;

private:
    // Leads from a cell to its table. The cell's parent component is its Row, so the table is
    // reached through the reference the cell was given.
    struct CellInterface : public juce::AccessibilityCellInterface
    {
        explicit CellInterface (Cell& c) : cell (c) {}

        int getDisclosureLevel() const override     { return 0; }

        const juce::AccessibilityHandler* getTableHandler() const override
        {
            return cell.table.getAccessibilityHandler();
        }

        Cell& cell;
    };

    // Title, description and state are worked out each time they are asked for, so a new selection
    // or contrast background needs no update of the cells.
    struct Handler : public juce::AccessibilityHandler
    {
        explicit Handler (Cell& c)
            : AccessibilityHandler (c, juce::AccessibilityRole::cell,
                                    juce::AccessibilityActions()
                                        .addAction (juce::AccessibilityActionType::press,
                                                    [&c] { c.table.moveFocusTo (c.id);
                                                           // The focus has moved by now, so the keyboard's
                                                           // place is already this swatch when onSelect runs.
                                                           if (c.table.onSelect != nullptr) c.table.onSelect (c.id); })
                                        .addAction (juce::AccessibilityActionType::focus,
                                                    [&c] { c.table.moveFocusTo (c.id); }),
                                    { std::make_unique<CellInterface> (c) }),
              cell (c)
        {
        }

        // Worded for the voice, not as the drop-down's entry reads
        juce::String getTitle() const override      { return SpokenText::swatch (cell.swatch); }

        // In contrast, the ratio and verdict its swatch shows
        juce::String getDescription() const override
        {
            // No background means the chart is not in contrast, and the description is then empty.
            if (const auto background = cell.table.getContrastBackground())
                return SpokenText::ratioAndVerdict (Contrast::measure (cell.swatch.colour, *background).ratio);

            return {};
        }

        juce::AccessibleState getCurrentState() const override
        {
            // Selectable is added whether or not the cell is selected, so that a screen reader can
            // tell "not selected" from "can't be".
            auto state = AccessibilityHandler::getCurrentState().withSelectable();
            const auto selected = cell.table.getSelectedId != nullptr && cell.table.getSelectedId() == cell.id;
            return selected ? state.withSelected() : state;
        }

        Cell& cell;
    };
};

//==============================================================================
// A row of swatches, named by its letter: the row's header. "Row A", as a
// lone "A" is read as the article.
class ChartTable::Row : public juce::Component
{
public:
    explicit Row (int index) : letter (juce::String::charToString ((juce::juce_wchar) ('A' + index)))
    {
        setInterceptsMouseClicks (false, false);
        // JUCE builds the accessible tree from focus containers: this is what makes the cells
        // children of their row instead of the table.
        setFocusContainerType (FocusContainerType::focusContainer);
        setTitle (TRANS ("Row") + " " + letter);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::row);
    }

    // Filled in the catalogue's order. getCell compares columns rather than indexing, so it
    // doesn't depend on that order.
    std::vector<std::unique_ptr<Cell>> cells;
    const juce::String letter;
};

//==============================================================================
// The column numbers printed above row A: one header per column
class ChartTable::Header : public juce::Component
{
public:
    Header()
    {
        setInterceptsMouseClicks (false, false);
        setFocusContainerType (FocusContainerType::focusContainer);
        setTitle (TRANS ("Columns"));

        // Counts from 1 because the number is also the spoken title; in the vector, column 1 is at
        // index 0. The titles get their bounds later, in makeCells.
        for (int column = 1; column <= numColumns; ++column)
        {
            auto& title = columns.emplace_back (std::make_unique<ColumnTitle>());
            title->setTitle (juce::String (column));
            addAndMakeVisible (title.get());
        }
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::tableHeader);
    }

    struct ColumnTitle : public juce::Component
    {
        ColumnTitle()       { setInterceptsMouseClicks (false, false); }

        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::column);
        }
    };

    std::vector<std::unique_ptr<ColumnTitle>> columns;
};

//==============================================================================
namespace
{
    // Answers JUCE's questions about the table by looking up the components. getHeaderHandler uses
    // the header without a null check, which holds because createAccessibilityHandler calls
    // makeCells before it makes this object.
    struct TableInterface : public juce::AccessibilityTableInterface
    {
        explicit TableInterface (const ChartTable& t) : table (t) {}

        int getNumRows() const override      { return ChartTable::numRows; }
        int getNumColumns() const override   { return ChartTable::numColumns; }

        // Places in the grid that have no swatch, at the end of row I, give nullptr.
        const juce::AccessibilityHandler* getCellHandler (int row, int column) const override
        {
            if (auto* cell = table.getCell (row, column))
                return cell->getAccessibilityHandler();

            return nullptr;
        }

        const juce::AccessibilityHandler* getRowHandler (int row) const override
        {
            if (auto* r = table.getRow (row))
                return r->getAccessibilityHandler();

            return nullptr;
        }

        const juce::AccessibilityHandler* getHeaderHandler() const override
        {
            return table.getHeader()->getAccessibilityHandler();
        }

        // A span is a 0-based start and a length, here one row. Handlers of rows and headers
        // belong to components that aren't a Cell, fail the cast and get no span.
        juce::Optional<Span> getRowSpan (const juce::AccessibilityHandler& handler) const override
        {
            if (auto* cell = dynamic_cast<const ChartTable::Cell*> (&handler.getComponent()))
                return Span { cell->row, 1 };

            return juce::nullopt;
        }

        juce::Optional<Span> getColumnSpan (const juce::AccessibilityHandler& handler) const override
        {
            if (auto* cell = dynamic_cast<const ChartTable::Cell*> (&handler.getComponent()))
                return Span { cell->column, 1 };

            return juce::nullopt;
        }

        void showCell (const juce::AccessibilityHandler&) const override {}  // all of it is always shown

        const ChartTable& table;
    };
}

//==============================================================================
ChartTable::ChartTable()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);
    setTitle (TRANS ("Colour chart"));

    // The hint in both places: screen readers speak one or the other
    setDescription (TRANS ("The JUCE colours by row and column; the arrow keys move, Enter selects one"));
    setHelpText (getDescription());
    // The bounds must be set before makeCells runs: it subtracts the table's position to place the
    // children.
    setBounds (areaInChart());
}

// The cells, rows and headers are made with the table's accessible object,
// the first time anything asks for it (a screen reader, the chart's first
// keyboard focus or the drop-down's first change), not with the window: the
// first frame doesn't wait for them
void ChartTable::makeCells()
{
    // The header doubles as the sign that all is made. It is set before any child is added, so a
    // call nested in the work below would return here too.
    if (header != nullptr)
        return;

    // ChartLayout gives places in the chart, but bounds are relative to the parent. Rows and
    // header subtract the table's origin, cells and column titles their own parent's position as
    // well: with the table at 10 and a row at 5 in it, a swatch at 200 is placed at 185.
    const auto origin = getPosition();

    header = std::make_unique<Header>();
    header->setBounds (ChartLayout::numberSlot ('A', 1).getUnion (ChartLayout::numberSlot ('A', numColumns)) - origin);
    addAndMakeVisible (header.get());

    // Comes after the header's own setBounds, as its position enters the sum.
    for (int column = 1; column <= numColumns; ++column)
        header->columns[(size_t) column - 1]->setBounds (ChartLayout::numberSlot ('A', column) - origin - header->getPosition());

    for (int index = 0; index < numRows; ++index)
    {
        const auto letter = (char) ('A' + index);
        auto& row = rows.emplace_back (std::make_unique<Row> (index));
        row->setBounds (ChartLayout::letterSlot (letter).getUnion (ChartLayout::swatch (letter, numColumns)) - origin);
        addAndMakeVisible (row.get());
    }

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        // The row owns the cell and is its parent; the table keeps no list of cells of its own.
        auto& row = *rows[(size_t) (swatch.row - 'A')];
        auto& cell = row.cells.emplace_back (std::make_unique<Cell> (*this, swatch));
        cell->setBounds (ChartLayout::swatch (swatch.row, swatch.column) - origin - row.getPosition());
        row.addAndMakeVisible (cell.get());
    }

    // Their handlers too, all at once: otherwise each would be made the first
    // time the keyboard reaches its cell, and the memory would creep up over
    // a long session instead of being taken once
    for (auto& row : rows)
        for (auto& cell : row->cells)
            cell->getAccessibilityHandler();
}

// Defined here because Cell, Row and Header are only declared in the header, and deleting them
// through unique_ptr needs the whole types.
ChartTable::~ChartTable() = default;

juce::Rectangle<int> ChartTable::areaInChart()
{
    const auto& first = ChartLayout::rows[0];
    const auto& last  = ChartLayout::rows[numRows - 1];
    // From the row letters' left edge and the top of row A's numbers to the last swatches. The
    // layout's ends are the last pixels inside, a rectangle's right and bottom the first outside,
    // hence + 1: pixels 10 to 29 are 20 wide, ending at 30.
    return juce::Rectangle<int>::leftTopRightBottom (ChartLayout::rowLetterX.first, first.numbers.first,
                                                     ChartLayout::columns[numColumns - 1].last + 1, last.swatches.last + 1);
}

ChartTable::Cell* ChartTable::getCell (int row, int column) const
{
    if (auto* r = getRow (row))
        for (auto& cell : r->cells)
            if (cell->column == column)
                return cell.get();

    return nullptr;
}

ChartTable::Row* ChartTable::getRow (int row) const
{
    // Accepts 0 to 8. The index is taken as present in rows, which holds once makeCells has run.
    return juce::isPositiveAndBelow (row, numRows) ? rows[(size_t) row].get() : nullptr;
}

//==============================================================================
bool ChartTable::showsFocusMark() const
{
    // false leaves out the children: the keyboard focus stays on the table itself, as the cells
    // don't ask for it.
    return focusedId != 0 && hasKeyboardFocus (false);
}

void ChartTable::paintFocusMark (juce::Graphics& g) const
{
    if (! showsFocusMark())
        return;

    // Dashes, unlike the finder's solid ring, black on white so that they
    // show on any swatch
    const auto area = SwatchLocator::areaOf (focusedId).toFloat().reduced (2.5f);
    // The outline runs 2.5 px inside the swatch. Half of the 3 px white stroke reaches 1.5 px
    // outwards, so the mark ends 1 px short of the edge and stays within the area moveFocusTo
    // repaints.
    juce::Path outline;
    outline.addRoundedRectangle (area, ChartLayout::cornerRadius - 1.0f);

    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (3.0f));

    // Dashes of 4 px with gaps of 3 px. At 1.5 px wide they leave 0.75 px of white on either side,
    // and white shows in the gaps. The dashed stroke comes out as a shape to fill, hence fillPath.
    juce::Path dashes;
    const float pattern[] { 4.0f, 3.0f };
    juce::PathStrokeType (1.5f).createDashedStroke (dashes, outline, pattern, 2);
    g.setColour (juce::Colours::black);
    g.fillPath (dashes);
}

void ChartTable::moveFocusTo (int id)
{
    // Staying on the same swatch returns too, which spares a repaint and a second reading of the
    // same cell.
    if (ColourCatalogue::findById (id) == nullptr || id == focusedId)
        return;

    // The parent draws the mark, so the parent is repainted: the old place now, while focusedId
    // still names it, and the new one after the change.
    if (auto* parent = getParentComponent())
        parent->repaint (SwatchLocator::areaOf (focusedId));

    focusedId = id;

    if (auto* parent = getParentComponent())
        parent->repaint (SwatchLocator::areaOf (focusedId));

    // Without the keyboard only the remembered place changes, and focusGained starts from it next
    // time.
    if (hasKeyboardFocus (false))
        focusCellForScreenReader();
}

// Each step may find nothing, and then the screen reader's focus stays where it is. The
// catalogue's place is turned into getCell's 0-based one: D 7 is row 3, column 6.
void ChartTable::focusCellForScreenReader()
{
    if (const auto* swatch = ColourCatalogue::findById (focusedId))
        if (auto* cell = getCell (swatch->row - 'A', swatch->column - 1))
            if (auto* handler = cell->getAccessibilityHandler())
                handler->grabFocus();
}

// Nothing is stored here, as getSelectedId already gives the new selection; this only passes the
// news on.
void ChartTable::selectionChanged()
{
    // The cells' selected states are read when asked. A screen reader hears
    // of the change from the table only while the keyboard is here: it moves
    // to the selected cell and reads its row, wherever the user is. Elsewhere
    // the drop-down's new value says it.
    if (! hasKeyboardFocus (true))
        return;

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::rowSelectionChanged);
}

void ChartTable::setContrastBackground (std::optional<juce::Colour> background)
{
    contrastBackground = background;
}

void ChartTable::focusGained (FocusChangeType)
{
    // Back where the keyboard was, or on the selected swatch, or the first
    if (focusedId == 0)
        focusedId = (getSelectedId != nullptr && ColourCatalogue::findById (getSelectedId()) != nullptr)
                      ? getSelectedId() : grid().at (0, 0);

    // The mark depends on having the keyboard focus, so gaining it needs a repaint even when
    // focusedId is unchanged.
    if (auto* parent = getParentComponent())
        parent->repaint (SwatchLocator::areaOf (focusedId));

    // JUCE gives the table the screen reader's focus once this returns; the
    // swatch's cell takes it straight after
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ChartTable> (this)]
                                     {
                                         // By the time this runs the table may be gone, which the
                                         // SafePointer shows as null, or the keyboard may have
                                         // moved on; taking the focus then would pull the screen
                                         // reader back.
                                         if (safeThis != nullptr && safeThis->hasKeyboardFocus (false))
                                             safeThis->focusCellForScreenReader();
                                     });
}

void ChartTable::focusLost (FocusChangeType)
{
    // Removes the mark but keeps focusedId, so that the next Tab into the table resumes there.
    if (auto* parent = getParentComponent())
        parent->repaint (SwatchLocator::areaOf (focusedId));
}

// Gives the ID the key leads to, or 0 for nowhere, and moves nothing itself.
int ChartTable::idAfterKey (const juce::KeyPress& key) const
{
    const auto* swatch = ColourCatalogue::findById (focusedId);

    if (swatch == nullptr)
        return 0;

    const int row = swatch->row - 'A', column = swatch->column - 1;
    const auto code = key.getKeyCode();
    const auto& g = grid();

    // Searches from column 16 down, skipping the empty places at the end of row I.
    const auto lastInRow = [&g] (int r)
    {
        for (int c = numColumns; --c >= 0;)
            if (g.at (r, c) != 0)
                return g.at (r, c);

        return 0;
    };

    const auto lastInColumn = [&g] (int c)
    {
        for (int r = numRows; --r >= 0;)
            if (g.at (r, c) != 0)
                return g.at (r, c);

        return 0;
    };

    // Ctrl, or Command on a Mac. Other keys held with it give 0, so Ctrl with an arrow is used up
    // by keyPressed without moving.
    if (key.getModifiers().isCommandDown())
    {
        if (code == juce::KeyPress::homeKey)  return g.at (0, 0);
        if (code == juce::KeyPress::endKey)   return lastInRow (numRows - 1);
        return 0;
    }

    // No wrapping round: a step off the grid, or from row H down into an empty place of row I,
    // finds 0.
    if (code == juce::KeyPress::leftKey)      return g.at (row, column - 1);
    if (code == juce::KeyPress::rightKey)     return g.at (row, column + 1);
    if (code == juce::KeyPress::upKey)        return g.at (row - 1, column);
    if (code == juce::KeyPress::downKey)      return g.at (row + 1, column);
    if (code == juce::KeyPress::homeKey)      return g.at (row, 0);
    if (code == juce::KeyPress::endKey)       return lastInRow (row);
    if (code == juce::KeyPress::pageUpKey)    return g.at (0, column);
    if (code == juce::KeyPress::pageDownKey)  return lastInColumn (column);

    return 0;
}

bool ChartTable::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // With a modifier held, Enter and Space are no moves either and so go on to the chart.
    if ((code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey) && ! mods.isAnyModifierKeyDown())
    {
        if (focusedId != 0 && onSelect != nullptr)
            onSelect (focusedId);

        // Used up even when there was nothing to select, so that the chart doesn't act on the key
        // as well.
        return true;
    }

    const bool isMove = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey
                     || code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
                     || code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey
                     || code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey;

    // Ctrl is let through, as idAfterKey gives it a meaning with Home and End.
    if (! isMove || mods.isShiftDown() || mods.isAltDown())
        return false;   // the chart's own keys (Ctrl+V, B, Escape …) go on to it

    // At an edge, or below row I's last swatch, the focus stays put
    if (const auto id = idAfterKey (key))
        moveFocusTo (id);

    // An arrow at an edge counts as handled, so it doesn't go on to the parent.
    return true;
}

//==============================================================================
namespace
{
    struct TableHandler : public juce::AccessibilityHandler
    {
        explicit TableHandler (ChartTable& table)
            : AccessibilityHandler (table, juce::AccessibilityRole::table, {},
                                    { std::make_unique<TableInterface> (table) })
        {
        }
    };
}

std::unique_ptr<juce::AccessibilityHandler> ChartTable::createAccessibilityHandler()
{
    // Must come first: the table interface expects the header and rows to be there.
    makeCells();
    return std::make_unique<TableHandler> (*this);
}
