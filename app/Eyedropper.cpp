/*
 * Takes one pixel's colour from the screen and hands it to the chart. start() tries the desktop's
 * own picker first, whose answer comes to a callback; failing that it grabs the screen itself. The
 * grab then reports pointer moves to moved(), which fills and places the loupe, and keys and
 * clicks to acted(), which shifts the pointer or ends the pick. A grabbed pick ends in finish(),
 * which drops loupe and grab together.
 */
#include "app/Eyedropper.h"
#include "chart/GUI.h"
#include "app/Loupe.h"

namespace
{
    // How far the loupe keeps from the pointer, in points. It never covers
    // the pixels it shows, so it is never in what is read.
    constexpr int loupeOffset = 24;
}

Eyedropper::Eyedropper (GUI& chartToUse)
    : chart (chartToUse)
{
}

Eyedropper::~Eyedropper()
{
    desktopPick = nullptr;
    // Tells the chart that a running grab is over, so the chart must still be alive here.
    finish (std::nullopt);
}

void Eyedropper::start()
{
    // Going on would replace the pick that is running.
    if (isPicking())
        return;

    desktopPick = Platform::DesktopPick::start (chart.getPeer(), [this] (std::optional<juce::Colour> colour, const juce::String& why)
    {
        desktopPick = nullptr;

        // Three endings: a colour goes to the chart, a reason without a colour is shown as a
        // message, and neither is only announced.
        if (colour.has_value())
        {
            chart.leadNextAnswerWith (TRANS ("Picked."));
            chart.findColour (*colour);
        }
        else if (why.isNotEmpty())
        {
            chart.showMessage (TRANS ("Cannot pick from the screen:") + " " + why);
        }
        else
        {
            GUI::announce (TRANS ("Pick ended, nothing picked"));
        }
    });

    if (desktopPick != nullptr)
    {
        GUI::announce (TRANS ("Picking from the screen with the desktop's picker"));
        return;
    }

    juce::String whyNot;
    grab = Platform::ScreenGrab::start ({ [this] (juce::Point<int> pointer) { moved (pointer); },
                                          [this] (Platform::ScreenGrab::Action action, bool shift) { acted (action, shift); } },
                                        whyNot);
    // Nothing to undo on failure: the chart's picking state and the loupe are set up further down.
    if (grab == nullptr)
    {
        chart.showMessage (TRANS ("Cannot pick from the screen:") + " " + whyNot);
        return;
    }

    chart.setPicking (true);

    loupe = std::make_unique<Loupe>();
    loupe->setAlwaysOnTop (true);
    loupe->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                          | juce::ComponentPeer::windowIgnoresMouseClicks);
    // Filled and placed before it is shown, so the loupe doesn't first appear empty or in another
    // spot.
    moved (grab->pointer());
    loupe->setVisible (true);

    // The pick holds the keyboard: a screen reader's user must hear which keys it takes
    GUI::announce (TRANS ("Picking from the screen. The mouse or the arrow keys move, Enter picks, Escape cancels."));
}

void Eyedropper::moved (juce::Point<int> pointer)
{
    if (grab == nullptr)
        return;

    // 13 / 2 gives 6: with the pointer at x = 100 the square covers columns 94 to 106, the
    // pointer's in the middle.
    const auto radius = Loupe::pixelsAcross / 2;
    loupe->setPixels (grab->read ({ pointer.x - radius, pointer.y - radius, Loupe::pixelsAcross, Loupe::pixelsAcross }));

    // Below and to the right of the pointer, or on the other side where the
    // screen ends
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // The grab counts in physical pixels, windows are placed in logical points.
    const auto at = displays.physicalToLogical (pointer);
    const auto* display = displays.getDisplayForPoint (at);
    const auto area = display != nullptr ? display->totalArea : displays.getTotalBounds (true);
    auto bounds = loupe->getBounds().withPosition (at.x + loupeOffset, at.y + loupeOffset);

    // On a screen 1920 wide with the pointer at 1800, the loupe (158 wide) would end at 1982, so
    // it starts at 1618 instead.
    if (bounds.getRight() > area.getRight())
        bounds.setX (at.x - loupeOffset - bounds.getWidth());

    if (bounds.getBottom() > area.getBottom())
        bounds.setY (at.y - loupeOffset - bounds.getHeight());

    loupe->setTopLeftPosition (bounds.getPosition());
}

void Eyedropper::acted (Platform::ScreenGrab::Action action, bool shift)
{
    using Action = Platform::ScreenGrab::Action;
    const auto step = shift ? 10 : 1;

    switch (action)
    {
        case Action::left:   grab->movePointer (grab->pointer() + juce::Point<int> (-step, 0)); break;
        case Action::right:  grab->movePointer (grab->pointer() + juce::Point<int> (step, 0)); break;
        case Action::up:     grab->movePointer (grab->pointer() + juce::Point<int> (0, -step)); break;
        case Action::down:   grab->movePointer (grab->pointer() + juce::Point<int> (0, step)); break;

        case Action::pick:
        {
            // The pixel under the pointer now, read afresh
            const auto pointer = grab->pointer();
            const auto pixel = grab->read ({ pointer.x, pointer.y, 1, 1 }).getPixelAt (0, 0);

            // JUCE answers a transparent colour for an invalid image, so a failed read ends the
            // pick without a colour.
            if (pixel.isOpaque())
            {
                chart.leadNextAnswerWith (TRANS ("Picked."));
                finish (pixel);
            }
            else
            {
                finish (std::nullopt);
                GUI::announce (TRANS ("Pick ended, nothing picked"));
            }

            break;
        }

        case Action::cancel:
            finish (std::nullopt);
            GUI::announce (TRANS ("Pick ended, nothing picked"));
            break;
    }
}

void Eyedropper::finish (std::optional<juce::Colour> picked)
{
    if (grab == nullptr)
        return;

    loupe = nullptr;
    grab = nullptr;        // lets go of the pointer and the keyboard
    chart.setPicking (false);

    // Comes last, when isPicking() no longer counts the grab and the chart has left its picking
    // state.
    if (picked.has_value())
        chart.findColour (*picked);
}
