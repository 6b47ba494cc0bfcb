#include "app/MainWindow.h"
#include "app/FixedContentSize.h"
#include "chart/GUI.h"
#include "chart/ChartImage.h"

#include "BinaryData.h"

TintoraApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel()
                          .findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      true)
{
    // Must be in place before the limits are set below, or they would
    // already shrink the content by the frame.
    setPositioner (new FixedContentSize (*this, contentWidth, contentHeight));

    setUsingNativeTitleBar (true);
    setContentOwned (new GUI(), true);

    setResizable (true, true);
    setResizeLimits (contentWidth, contentHeight, contentWidth, contentHeight);

    // Where the frame is known at creation (Windows) the limits are corrected
    // before the window is ever shown.
    keepContentSize();

   #if JUCE_LINUX || JUCE_BSD
    // Windows shows the icon from the program's resources; an X11 window
    // manager only knows the one set on the window (_NET_WM_ICON).
    if (auto* peer = getPeer())
        peer->setIcon (ChartImage::load (BinaryData::tintora64_png, (size_t) BinaryData::tintora64_pngSize));
   #endif

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

void TintoraApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

bool TintoraApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // After a click on the chart the window itself holds the focus; keys the
    // chart answers (copying) reach it from here too.
    if (auto* content = getContentComponent())
        if (content->keyPressed (key))
            return true;

    return DocumentWindow::keyPressed (key);
}

void TintoraApplication::MainWindow::moved()
{
    DocumentWindow::moved();
    keepContentSize();
}

void TintoraApplication::MainWindow::resized()
{
    DocumentWindow::resized();
    keepContentSize();
}

int TintoraApplication::MainWindow::getDesktopWindowStyleFlags() const
{
    auto style = DocumentWindow::getDesktopWindowStyleFlags();

   #if JUCE_LINUX || JUCE_BSD
    // For a resizable X11 window JUCE recomputes the window manager's size
    // hints as "limits minus frame" whenever the window is configured, and the
    // frame (_NET_FRAME_EXTENTS) can change before the window hears of it, so
    // right after mapping the manager would sometimes squeeze the content for
    // a moment. Described as not resizable, the window gets a frame without
    // resize handles and no such hints; FixedContentSize undoes any resize
    // that another client still asks for.
    style &= ~juce::ComponentPeer::windowIsResizable;
   #endif

    return style;
}

void TintoraApplication::MainWindow::keepContentSize()
{
    if (auto* keeper = dynamic_cast<FixedContentSize*> (getPositioner()))
        keeper->windowChanged();
}
