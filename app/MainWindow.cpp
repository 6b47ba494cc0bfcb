#include "app/MainWindow.h"
#include "chart/GUI.h"
#include "chart/ChartImage.h"

#if JUCE_LINUX || JUCE_BSD
 #include "app/X11WindowManager.h"
#endif

#include "BinaryData.h"

TintoraApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new GUI(), true);

    setResizable (true, true);
    setResizeLimits (contentWidth, contentHeight, contentWidth, contentHeight);

    // JUCE applies those limits to the frame as well as the content; from
    // here on the geometry holds the content's size instead, and places the
    // window whole in the user area (see WindowGeometry).
    setConstrainer (&geometry);

    // Onto the desktop once it is configured: on the desktop, the native
    // title bar and the resizer would each have made a new native window.
    addToDesktop();
    geometry.place();
    setVisible (true);

   #if JUCE_LINUX || JUCE_BSD
    // Windows shows the icon from the program's resources; an X11 window
    // manager only knows the one set on the window (_NET_WM_ICON). Set once
    // the window is shown: the first frame needn't wait for it.
    juce::MessageManager::callAsync ([safeWindow = juce::Component::SafePointer<MainWindow> (this)]
                                     {
                                         if (safeWindow != nullptr)
                                             if (auto* peer = safeWindow->getPeer())
                                                 peer->setIcon (ChartImage::load (BinaryData::tintora64_png,
                                                                                  (size_t) BinaryData::tintora64_pngSize));
                                     });
   #endif
}

void TintoraApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool TintoraApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // Keys the chart answers (copying) reach it from here too, whatever
    // inside the window has the focus.
    if (auto* content = getContentComponent())
        if (content->keyPressed (key))
            return true;

    return DocumentWindow::keyPressed (key);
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

void TintoraApplication::MainWindow::broughtToFront()
{
    DocumentWindow::broughtToFront();

   #if JUCE_LINUX || JUCE_BSD
    // JUCE draws a newly mapped X11 window at the next tick of its repaint
    // timer, and every configure event from the window manager restarts that
    // timer. JUCE reports the mapping as a bring-to-front, so the first
    // frame is drawn here, as soon as it can be seen.
    if (! firstFrameDrawn)
    {
        if (auto* peer = getPeer(); peer != nullptr && X11WindowManager::isViewable (*peer))
        {
            firstFrameDrawn = true;
            peer->performAnyPendingRepaintsNow();
        }
    }
   #endif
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
