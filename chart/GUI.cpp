#include "chart/GUI.h"
#include "chart/ChartImage.h"
#include "chart/ChartLayout.h"
#include "chart/ChartTable.h"
#include "chart/FinderStrip.h"
#include "chart/LinkButton.h"
#include "chart/SpokenText.h"
#include "chart/SwatchLocator.h"
#include "colour/ColourCatalogue.h"
#include "colour/ColourText.h"
#include "colour/Contrast.h"
#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

#if JUCE_LINUX || JUCE_BSD
 #include "chart/EmbeddedTypeface.h"
#endif

#include "BinaryData.h"
#include "BuildInfo.h"

namespace
{
    // JUCE 7 names a combo box by its text, so a screen reader said the
    // entry twice, as name and as value. This one is named by its title, as
    // JUCE 8 names it, and its value is the entry worded for the voice; what
    // the box and its list show is JUCE's own.
    class ColourComboBox : public juce::ComboBox
    {
    public:
        using ComboBox::ComboBox;

        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
        {
            return std::make_unique<Handler> (*this);
        }

    private:
        struct Value : public juce::AccessibilityTextValueInterface
        {
            explicit Value (juce::ComboBox& c) : comboBox (c) {}

            bool isReadOnly() const override                    { return true; }
            void setValueAsString (const juce::String&) override {}

            juce::String getCurrentValueAsString() const override
            {
                if (const auto* swatch = ColourCatalogue::findById (comboBox.getSelectedId()))
                    return SpokenText::swatch (*swatch);

                const auto text = comboBox.getText();
                return text.isNotEmpty() ? text : comboBox.getTextWhenNothingSelected();
            }

            juce::ComboBox& comboBox;
        };

        struct Handler : public juce::AccessibilityHandler
        {
            explicit Handler (juce::ComboBox& c)
                : AccessibilityHandler (c, juce::AccessibilityRole::comboBox,
                                        juce::AccessibilityActions()
                                            .addAction (juce::AccessibilityActionType::press,    [&c] { c.showPopup(); })
                                            .addAction (juce::AccessibilityActionType::showMenu, [&c] { c.showPopup(); }),
                                        { std::make_unique<Value> (c) }),
                  comboBox (c)
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                const auto state = AccessibilityHandler::getCurrentState().withExpandable();
                return comboBox.isPopupActive() ? state.withExpanded() : state.withCollapsed();
            }

            juce::String getTitle() const override  { return comboBox.getTitle(); }
            juce::String getHelp() const override   { return comboBox.getTooltip(); }

            juce::ComboBox& comboBox;
        };
    };
}

GUI::GUI()
    : GUI (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize,
           BinaryData::chart_bg_2x_png, (size_t) BinaryData::chart_bg_2x_pngSize)
{
}

GUI::GUI (const void* chartData, size_t chartDataSize, const void* largeData, size_t largeDataSize)
    : undecodedChartData (chartData), undecodedChartDataSize (chartDataSize),
      largeChartData (largeData), largeChartDataSize (largeDataSize)
{
   #if JUCE_LINUX || JUCE_BSD
    // All text in the embedded typeface: the window's default look (the link,
    // the tooltip) and the drop-down's, which its list inherits.
    EmbeddedTypeface::useFor (juce::LookAndFeel::getDefaultLookAndFeel());
    EmbeddedTypeface::useFor (comboLookAndFeel);
   #endif

    comboBox.reset (new ColourComboBox ("new combo box"));
    comboBox->setTitle (TRANS ("JUCE colour"));
    addAndMakeVisible (comboBox.get());
    comboBox->setEditableText (false);
    comboBox->setJustificationType (juce::Justification::centredLeft);
    comboBox->setTextWhenNothingSelected (TRANS ("Tintora Name & Value"));
    comboBox->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    for (const auto& entry : ColourCatalogue::getEntries())
        comboBox->addItem (TRANS (entry.text), entry.id);

    comboBox->addListener (this);
    comboBox->setLookAndFeel (&comboLookAndFeel);
    comboBox->setBounds (832, 40, 280, 24);

    hyperlinkButton.reset (new LinkButton (TRANS ("KESTRAVO"), juce::URL (BuildInfo::authorUrl)));
    addAndMakeVisible (hyperlinkButton.get());
    hyperlinkButton->setTooltip (TRANS (BuildInfo::authorUrl));
    hyperlinkButton->setButtonText (TRANS ("KESTRAVO"));
    hyperlinkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff8d8d8d));
    hyperlinkButton->setBounds (8, 656, 128, 24);

    // The swatches for the keyboard and screen readers, between the
    // drop-down and the link in the Tab order (and a screen reader's)
    chartTable = std::make_unique<ChartTable>();
    addAndMakeVisible (chartTable.get());
    chartTable->onSelect = [this] (int id) { comboBox->setSelectedId (id); };
    chartTable->getSelectedId = [this] { return comboBox->getSelectedId(); };
    comboBox->setExplicitFocusOrder (1);
    chartTable->setExplicitFocusOrder (2);
    hyperlinkButton->setExplicitFocusOrder (3);

    setSize (ChartLayout::width, ChartLayout::height);
}

void GUI::startLoadingChart()
{
    ChartImage::preload (BinaryData::chart_bg_png, (size_t) BinaryData::chart_bg_pngSize);
}

GUI::~GUI()
{
    // The table first: it would take the keyboard from the going drop-down,
    // and ask that for its selection. The drop-down must be gone before the
    // look-and-feel it draws with.
    chartTable = nullptr;
    comboBox = nullptr;
    hyperlinkButton = nullptr;
    finderStrip = nullptr;
}

void GUI::paint (juce::Graphics& g)
{
    const auto& picture = getChartImageFor (g.getInternalContext().getPhysicalPixelScaleFactor());

    // The wash only where the picture leaves it visible: under the opaque
    // rest of the picture, blending it into every pixel would be wasted work
    // that the first frame waits for.
    {
        const juce::Graphics::ScopedSaveState state (g);

        if (g.reduceClipRegion (washAreaFor (picture)))
            g.fillAll (juce::Colour (0x25cbcbcb));
    }

    g.setColour (juce::Colours::black);
    g.drawImageWithin (picture, 0, 0, ChartLayout::width, ChartLayout::height, juce::RectanglePlacement::centred, false);
}

const juce::RectangleList<int>& GUI::washAreaFor (const juce::Image& picture)
{
    if (washAreaPicture == picture.getPixelData() && ! washArea.isEmpty())
        return washArea;

    washAreaPicture = picture.getPixelData();
    washArea = getLocalBounds();

    if (picture.isNull())
        return washArea;

    // Where the picture is drawn, in this component's points. A margin of
    // two points around whatever isn't opaque covers the pixels a scaled,
    // smoothed picture blends from its neighbours, so the wash is still
    // wherever any part of it can show.
    const juce::Rectangle<int> pictureArea (0, 0, ChartLayout::width, ChartLayout::height);
    const auto toPoints = juce::AffineTransform::scale ((float) pictureArea.getWidth()  / (float) picture.getWidth(),
                                                        (float) pictureArea.getHeight() / (float) picture.getHeight());
    const int margin = 2;

    washArea.subtract (pictureArea.reduced (margin));

    for (const auto& translucent : ChartImage::translucentArea (picture))
        washArea.add (translucent.toFloat().transformedBy (toPoints).getSmallestIntegerContainer()
                                 .expanded (margin).getIntersection (pictureArea));

    return washArea;
}

const juce::Image& GUI::getChartImage()
{
    // Decoded once, at the first paint rather than in the constructor: at
    // start-up the picture is still being decoded on another thread while
    // the window is shown.
    if (undecodedChartData != nullptr)
    {
        chartImage = ChartImage::load (undecodedChartData, undecodedChartDataSize);
        undecodedChartData = nullptr;
    }

    return chartImage;
}

const juce::Image& GUI::getChartImageFor (float scale)
{
    // Above one pixel per point the 1200 x 700 picture would be blown up and
    // blurred; the larger one is drawn down into the same area instead.
    if (scale <= 1.0f || largeChartData == nullptr)
        return getChartImage();

    if (largeChartImage.isNull())
    {
        largeChartImage = ChartImage::load (largeChartData, largeChartDataSize);

        if (largeChartImage.isNull())
        {
            largeChartData = nullptr;   // damaged: not tried again on every paint
            return getChartImage();
        }
    }

    return largeChartImage;
}

void GUI::paintOverChildren (juce::Graphics& g)
{
    if (contrastBackground.has_value())
        paintContrastMarks (g);

    // The found swatch's ring: light over its edge, with a dark line inside
    // it, so that it shows on the darkest swatch and on the lightest
    if (ringedId != 0)
    {
        const auto area = ringArea().toFloat();
        g.setColour (juce::Colours::whitesmoke);
        g.drawRoundedRectangle (area.reduced (1.5f), ChartLayout::cornerRadius, 3.0f);
        g.setColour (juce::Colour (0xff101010));
        g.drawRoundedRectangle (area.reduced (3.5f), ChartLayout::cornerRadius - 2.0f, 1.0f);
    }

    chartTable->paintFocusMark (g);
}

juce::Rectangle<int> GUI::ringArea() const
{
    return SwatchLocator::areaOf (ringedId);
}

void GUI::setRingedId (int id)
{
    repaint (ringArea());
    ringedId = id;
    repaint (ringArea());
}

void GUI::resized()
{
}

std::unique_ptr<juce::AccessibilityHandler> GUI::createAccessibilityHandler()
{
    // The picture says nothing a screen reader can use: its controls and the
    // table of swatches stand directly in the window
    return createIgnoredAccessibilityHandler (*this);
}

void GUI::comboBoxChanged (juce::ComboBox*)
{
    chartTable->selectionChanged();     // said by the table only while it has the keyboard

    if (contrastBackground.has_value())
        updateContrast();
}

//==============================================================================
int GUI::selectSwatchAt (juce::Point<int> point)
{
    const auto id = SwatchLocator::idAt (point);

    if (id != 0)
        comboBox->setSelectedId (id);

    return id;
}

FinderStrip& GUI::getOrCreateFinderStrip()
{
    if (finderStrip == nullptr)
    {
        finderStrip = std::make_unique<FinderStrip>();
        addChildComponent (finderStrip.get());
        finderStrip->setBounds (0, ChartLayout::height, getWidth(), ChartLayout::stripHeight);
        finderStrip->setExplicitFocusOrder (4);
        finderStrip->onFind  = [this] (const juce::String& text) { findColour (text); };
        finderStrip->onClose = [this] { closeFinder(); };
        finderStrip->onPick  = [this] (int id) { showFound (id); };
    }

    return *finderStrip;
}

bool GUI::findColour (const juce::String& text)
{
    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    const auto reading = ColourText::read (text);

    if (! reading.has_value())
    {
        strip.showNotAColour (text);
        return false;
    }

    showAnswer (reading->colour, reading->alphaLeftOut);
    return true;
}

void GUI::findColour (juce::Colour colour)
{
    showAnswer (colour, false);
}

void GUI::leadNextAnswerWith (const juce::String& text)
{
    getOrCreateFinderStrip().leadNextAnnouncement (text);
}

void GUI::announce (const juce::String& text)
{
    juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

void GUI::showAnswer (juce::Colour colour, bool alphaLeftOut)
{
    leaveContrast();

    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    const auto matches = NearestColour::find (colour, 3);

    if (! matches.empty())
        showFound (matches.front().first().id);

    // JUCE code without alpha reads as transparent: the answer stands as
    // JUCE reads it, and the opaque colour's nearest is a click away
    if (alphaLeftOut)
        strip.showAlphaLeftOut (colour, matches, NearestColour::find (colour.withAlpha ((juce::uint8) 0xff), 1));
    else
        strip.showMatches (colour, matches);
}

void GUI::showMessage (const juce::String& text)
{
    leaveContrast();

    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    strip.showMessage (text);
}

void GUI::setPicking (bool isPicking)
{
    picking = isPicking;

    // Where the platform can't set the pointer for the whole screen, it is
    // a crosshair over the chart at least
    setMouseCursor (picking ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
}

void GUI::showFound (int id)
{
    comboBox->setSelectedId (id);
    setRingedId (id);

    if (contrastBackground.has_value())
        updateContrast();
}

bool GUI::findColourOnClipboard()
{
    return findColour (juce::SystemClipboard::getTextFromClipboard());
}

void GUI::openFinderEntry()
{
    leaveContrast();

    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    strip.openEntry();
}

void GUI::closeFinder()
{
    if (finderStrip != nullptr)
    {
        const auto entryHadFocus = finderStrip->isEntryOpen() || finderStrip->hasKeyboardFocus (true);
        finderStrip->closeEntry();
        finderStrip->clearResult();
        finderStrip->setVisible (false);

        if (entryHadFocus)
            comboBox->grabKeyboardFocus();
    }

    setRingedId (0);
}

//==============================================================================
const ColourCatalogue::Swatch* GUI::selectedSwatch() const
{
    return ColourCatalogue::findById (comboBox->getSelectedId());
}

void GUI::setContrastBackground (juce::Colour background)
{
    if (! contrastBackground.has_value())
    {
        auto& strip = getOrCreateFinderStrip();
        strip.closeEntry();
        strip.leadNextAnnouncement (TRANS ("Contrast on. Each colour's description says its ratio. N selects the nearest that passes, Escape ends."));
    }

    contrastBackground = background;
    chartTable->setContrastBackground (background);
    repaint (0, 0, ChartLayout::sidePanelLeft, ChartLayout::height);
    updateContrast();
}

bool GUI::setContrastBackgroundFromClipboard()
{
    const auto text = juce::SystemClipboard::getTextFromClipboard();

    if (const auto colour = ColourText::parse (text))
    {
        setContrastBackground (*colour);
        return true;
    }

    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    strip.showNotAColour (text);
    return false;
}

void GUI::updateContrast()
{
    if (! contrastBackground.has_value())
        return;

    auto& strip = getOrCreateFinderStrip();
    strip.setVisible (true);
    const auto* swatch = selectedSwatch();

    if (swatch == nullptr)
    {
        strip.showContrast (nullptr, *contrastBackground, nullptr, nullptr);
        return;
    }

    // The selected swatch is ringed, as a found one is
    setRingedId (swatch->id);
    strip.showContrast (swatch, *contrastBackground,
                        Contrast::nearestPassing (swatch->colour, *contrastBackground, Contrast::Level::normalAA),
                        Contrast::nearestPassing (swatch->colour, *contrastBackground, Contrast::Level::normalAAA));
}

bool GUI::selectNearestPassing (bool aaa)
{
    const auto* swatch = selectedSwatch();

    if (! contrastBackground.has_value() || swatch == nullptr)
        return false;

    const auto level = aaa ? Contrast::Level::normalAAA : Contrast::Level::normalAA;

    if (Contrast::passes (Contrast::measure (swatch->colour, *contrastBackground).ratio, level))
        return false;

    if (const auto* nearest = Contrast::nearestPassing (swatch->colour, *contrastBackground, level))
    {
        showFound (nearest->id);
        return true;
    }

    return false;
}

// Out of contrast mode, for the finder to use the strip
void GUI::leaveContrast()
{
    if (! contrastBackground.has_value())
        return;

    contrastBackground.reset();
    chartTable->setContrastBackground (std::nullopt);
    repaint (0, 0, ChartLayout::sidePanelLeft, ChartLayout::height);

    // Said with what the strip shows next (every way out changes it)
    if (finderStrip != nullptr)
        finderStrip->leadNextAnnouncement (TRANS ("Contrast off."));
}

void GUI::endContrast()
{
    leaveContrast();
    closeFinder();
}

void GUI::paintContrastMarks (juce::Graphics& g)
{
    const auto background = *contrastBackground;
    const juce::Colour setBack (ChartLayout::chartPanelColour);
    g.setFont (juce::Font (11.0f, juce::Font::bold));

    for (const auto& swatch : ColourCatalogue::getSwatches())
    {
        const auto area = ChartLayout::swatch (swatch.row, swatch.column).toFloat();
        const auto ratio = Contrast::measure (swatch.colour, background).ratio;
        const auto passesAA = Contrast::passes (ratio, Contrast::Level::normalAA);
        auto markColour = juce::Colour (0xffa0a0a0);

        if (passesAA)
        {
            // The mark in black or white, whichever reads better on the swatch itself
            const auto onSwatch = swatch.colour.isOpaque() ? swatch.colour : juce::Colour (ChartLayout::chartPanelColour);
            markColour = Contrast::measure (juce::Colours::black, onSwatch).ratio >= Contrast::measure (juce::Colours::white, onSwatch).ratio
                           ? juce::Colours::black : juce::Colours::white;
            g.setColour (markColour);
            g.drawText (Contrast::passes (ratio, Contrast::Level::normalAAA) ? "AAA" : "AA",
                        area.withTrimmedBottom (area.getHeight() / 2.0f), juce::Justification::centred, false);
        }
        else
        {
            g.setColour (setBack.withAlpha (0.8f));
            g.fillRoundedRectangle (area, ChartLayout::cornerRadius);
        }

        g.setColour (markColour);
        g.drawText (Contrast::shown (ratio), area.withTrimmedTop (area.getHeight() / 2.0f), juce::Justification::centred, false);
    }
}

bool GUI::copySelectionAsCode()
{
    if (const auto* swatch = ColourCatalogue::findById (comboBox->getSelectedId()))
    {
        juce::SystemClipboard::copyTextToClipboard (CopyFormats::asCode (*swatch));
        announce (TRANS ("Copied") + " " + swatch->name + " " + TRANS ("as code"));
        return true;
    }

    announce (TRANS ("Nothing is selected to copy"));
    return false;
}

void GUI::mouseDown (const juce::MouseEvent& event)
{
    if (picking)
        return;

    const auto id = selectSwatchAt (event.getPosition());

    // The keyboard's place follows a click while the chart has the keyboard
    if (id != 0 && chartTable->hasKeyboardFocus (false))
        chartTable->moveFocusTo (id);

    if (id != 0 && event.mods.isPopupMenu())
        showCopyMenu (id);
}

void GUI::mouseMove (const juce::MouseEvent& event)
{
    if (picking)
        return;

    setMouseCursor (SwatchLocator::idAt (event.getPosition()) != 0 ? juce::MouseCursor::PointingHandCursor
                                                                     : juce::MouseCursor::NormalCursor);
}

bool GUI::keyPressed (const juce::KeyPress& key)
{
    if (picking)
        return true;

    if (key == juce::KeyPress ('i') && onPickFromScreen != nullptr)
    {
        onPickFromScreen();
        return true;
    }

    if (key == juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0))
    {
        copySelectionAsCode();
        return true;
    }

    if (key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0)
         || key == juce::KeyPress (juce::KeyPress::insertKey, juce::ModifierKeys::shiftModifier, 0))
    {
        findColourOnClipboard();
        return true;
    }

    if (key == juce::KeyPress ('f', juce::ModifierKeys::commandModifier, 0))
    {
        openFinderEntry();
        return true;
    }

    if (key == juce::KeyPress ('v', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0))
    {
        setContrastBackgroundFromClipboard();
        return true;
    }

    if (key == juce::KeyPress ('b'))
    {
        if (const auto* swatch = selectedSwatch())
            setContrastBackground (swatch->colour);

        return true;
    }

    if (contrastBackground.has_value() && (key == juce::KeyPress ('n') || key == juce::KeyPress ('n', juce::ModifierKeys::shiftModifier, 0)))
    {
        selectNearestPassing (key.getModifiers().isShiftDown());
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && contrastBackground.has_value())
    {
        endContrast();
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && (ringedId != 0 || (finderStrip != nullptr && finderStrip->isVisible())))
    {
        closeFinder();
        return true;
    }

    return false;
}

void GUI::showCopyMenu (int id)
{
    const auto* swatch = ColourCatalogue::findById (id);
    jassert (swatch != nullptr);

    const auto texts = CopyFormats::all (*swatch);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&comboLookAndFeel);

    for (int i = 0; i < texts.size(); ++i)
        menu.addItem (i + 1, texts[i]);

    const auto findItem = texts.size() + 1;
    const auto pickItem = texts.size() + 2;
    const auto backgroundItem = texts.size() + 3;
    menu.addSeparator();
    menu.addItem (backgroundItem, TRANS ("Use as background"));
    menu.addItem (findItem, TRANS ("Find the colour on the clipboard"));

    if (onPickFromScreen != nullptr)
        menu.addItem (pickItem, TRANS ("Pick from the screen"));

    // Opens at the pointer, like any context menu
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1)
                                                                          + juce::Desktop::getMousePosition()),
                        [texts, findItem, pickItem, backgroundItem, colour = swatch->colour,
                         safeThis = juce::Component::SafePointer<GUI> (this)] (int result)
                        {
                            if (result == backgroundItem)
                            {
                                if (safeThis != nullptr)
                                    safeThis->setContrastBackground (colour);
                            }
                            else if (result == findItem)
                            {
                                if (safeThis != nullptr)
                                    safeThis->findColourOnClipboard();
                            }
                            else if (result == pickItem)
                            {
                                if (safeThis != nullptr && safeThis->onPickFromScreen != nullptr)
                                    safeThis->onPickFromScreen();
                            }
                            else if (result > 0)
                            {
                                juce::SystemClipboard::copyTextToClipboard (texts[result - 1]);
                                GUI::announce (TRANS ("Copied"));
                            }
                        });
}
