#include "app/MainWindow.h"
#include "chart/GUI.h"
#include "chart/ChartImage.h"
#include "platform/Platform.h"

#include "BinaryData.h"

TintoraApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      false)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (contentWidth, contentHeight, contentWidth, contentHeight);
    setSize (contentWidth, contentHeight);

    // JUCE applies those limits to the frame as well as the content; from
    // here on the geometry holds the content's size instead, and places the
    // window whole in the user area (see WindowGeometry).
    setConstrainer (&geometry);

    // Onto the desktop once it is configured: on the desktop, the native
    // title bar and the resizer would each have made a new native window.
    // The window manager is asked for the frame at once, and answers while
    // the chart is made; placing the window waits for that answer.
    addToDesktop();

    if (auto* peer = getPeer())
        Platform::askForFrameExtents (*peer);

    auto* chart = new GUI();
    setContentOwned (chart, false);
    eyedropper = std::make_unique<Eyedropper> (*chart);
    chart->onPickFromScreen = [this] { eyedropper->start(); };

    geometry.place();
    setVisible (true);

    // Where the window carries its own icon, it is set once the window is
    // shown: the first frame needn't wait for it.
    juce::MessageManager::callAsync ([safeWindow = juce::Component::SafePointer<MainWindow> (this)]
                                     {
                                         if (safeWindow != nullptr)
                                             if (auto* peer = safeWindow->getPeer())
                                                 Platform::setWindowIcon (*peer, []
                                                 {
                                                     return ChartImage::load (BinaryData::tintora64_png,
                                                                              (size_t) BinaryData::tintora64_pngSize);
                                                 });
                                     });
}

void TintoraApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void TintoraApplication::MainWindow::focusGained (FocusChangeType cause)
{
    // When the window becomes active JUCE focuses the window itself; the
    // user expects the drop-down (the first control) to take the keys.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
    else
        DocumentWindow::focusGained (cause);
}

void TintoraApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    geometry.windowChanged();
}

void TintoraApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    geometry.windowChanged();
}

int TintoraApplication::MainWindow::getDesktopWindowStyleFlags() const
{
    return WindowGeometry::styleFlags (DocumentWindow::getDesktopWindowStyleFlags());
}

float TintoraApplication::MainWindow::getDesktopScaleFactor() const
{
    return geometry.getScale() * juce::Desktop::getInstance().getGlobalScaleFactor();
}
