// Prints what a screen reader is given: the main window's accessibility tree
// as JUCE's handlers hold it, at rest, after a cell's press and a find, and
// in contrast (the cells' descriptions, the strip's offers).
// Built for Linux and Windows alike; the Wine test holds the two printouts
// to each other (UI Automation and AT-SPI both serve these handlers).
#include "app/MainWindow.h"
#include "chart/ChartTable.h"
#include "chart/GUI.h"

#include <iostream>

namespace
{
    // Gives each role its enumerator's name. The switch has no default, so a compiler that checks
    // enum switches can point out a role added later; a value without a case falls through to the
    // "?" below.
    const char* roleName (juce::AccessibilityRole role)
    {
        using R = juce::AccessibilityRole;

        switch (role)
        {
            case R::button: return "button";            case R::toggleButton: return "toggleButton";
            case R::radioButton: return "radioButton";  case R::comboBox: return "comboBox";
            case R::image: return "image";              case R::slider: return "slider";
            case R::label: return "label";              case R::staticText: return "staticText";
            case R::editableText: return "editableText"; case R::menuItem: return "menuItem";
            case R::menuBar: return "menuBar";          case R::popupMenu: return "popupMenu";
            case R::table: return "table";              case R::tableHeader: return "tableHeader";
            case R::column: return "column";            case R::row: return "row";
            case R::cell: return "cell";                case R::hyperlink: return "hyperlink";
            case R::list: return "list";                case R::listItem: return "listItem";
            case R::tree: return "tree";                case R::treeItem: return "treeItem";
            case R::progressBar: return "progressBar";  case R::group: return "group";
            case R::dialogWindow: return "dialogWindow"; case R::window: return "window";
            case R::scrollBar: return "scrollBar";      case R::tooltip: return "tooltip";
            case R::splashScreen: return "splashScreen"; case R::ignored: return "ignored";
            case R::unspecified: return "unspecified";
        }

        return "?";
    }

    // Writes one line for the handler, then calls itself for the children one level deeper, so
    // parents come before their children. Two spaces of indent per level carry the tree's shape.
    // Optional parts are left out when absent, so a plain button might print as: button "Copy"
    // focusable press.
    void print (const juce::AccessibilityHandler& handler, int depth, std::ostream& out)
    {
        out << std::string ((size_t) depth * 2, ' ') << roleName (handler.getRole())
            << " \"" << handler.getTitle() << "\"";

        // A handler without a value gives null here, which differs from a value that is an empty
        // string: that one still prints its quotes.
        if (auto* value = handler.getValueInterface())
            out << " value \"" << value->getCurrentValueAsString() << "\"";

        if (const auto description = handler.getDescription(); description.isNotEmpty())
            out << " description \"" << description << "\"";

        if (const auto help = handler.getHelp(); help.isNotEmpty())
            out << " help \"" << help << "\"";

        const auto state = handler.getCurrentState();
        out << (state.isFocusable() ? " focusable" : "") << (state.isSelectable() ? " selectable" : "")
            << (state.isSelected() ? " selected" : "");

        // Probing for the actions in a fixed order keeps the text the same however the handler
        // stores them. Actions other than these three are not printed.
        for (auto [type, name] : { std::pair { juce::AccessibilityActionType::press, " press" },
                                   std::pair { juce::AccessibilityActionType::toggle, " toggle" },
                                   std::pair { juce::AccessibilityActionType::showMenu, " showMenu" } })
            if (handler.getActions().contains (type))
                out << name;

        if (auto* table = handler.getTableInterface())
            out << " rows " << table->getNumRows() << " columns " << table->getNumColumns();

        // A cell is asked for its table, and the table for the cell's place. The row span is
        // optional, and without one no position is printed. What follows "at" is where the spans
        // begin, not how far they reach.
        if (auto* cell = handler.getCellInterface())
            if (auto* table = cell->getTableHandler())
                if (const auto row = table->getTableInterface()->getRowSpan (handler))
                    out << " at " << row->begin << "," << table->getTableInterface()->getColumnSpan (handler)->begin;

        out << "\n";

        for (auto* child : handler.getChildren())
            print (*child, depth + 1, out);
    }
}

int main()
{
    // Declared first so that JUCE is still running when the window is destroyed at the end of
    // main.
    juce::ScopedJuceInitialiser_GUI juce;
    TintoraApplication::MainWindow window ("Tintora");
    // The cast gives null if the content is not a GUI, and the check below covers that along with
    // a missing handler.
    auto* gui = dynamic_cast<GUI*> (window.getContentComponent());
    auto* root = window.getAccessibilityHandler();

    if (gui == nullptr || root == nullptr)
    {
        // The message goes to the error stream, which keeps standard output for the printout
        // alone.
        std::cerr << "no accessibility handler for the window\n";
        return 1;
    }

    std::cout << "At rest\n";
    // Depth 1 sets the tree in by two spaces under its heading.
    print (*root, 1, std::cout);

    // C 10's press, then a find: the selection and the strip
    const auto* table = gui->getChartTable().getAccessibilityHandler()->getTableInterface();
    // Rows and columns count from 0: row 2 is C and column 9 is the tenth. The press goes through
    // the accessibility action, the route a screen reader takes, not through a mouse event.
    table->getCellHandler (2, 9)->getActions().invoke (juce::AccessibilityActionType::press);
    gui->findColour ("#7fff00");

    std::cout << "After C 10's press and a find of #7fff00\n";
    // The tree is walked afresh from the same root, so this printout shows the state as it is now.
    // Nothing is reset between the printouts: the steps build on one another, and their order is
    // part of the result.
    print (*root, 1, std::cout);

    // Royalblue on white passes AA, not AAA: the strip offers the nearest that does
    table->getCellHandler (6, 16)->getActions().invoke (juce::AccessibilityActionType::press);
    // Royalblue on white has a contrast of about 4.8 to 1, between the 4.5 that AA asks of normal
    // text and the 7 of AAA. The press comes first so that the background is set with royalblue
    // already selected.
    gui->setContrastBackground (juce::Colours::white);

    std::cout << "After G 17's press, in contrast on white\n";
    print (*root, 1, std::cout);
    return 0;
}
