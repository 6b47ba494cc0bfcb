/*
 * Draws a small square of pixels enlarged, with the middle one framed and described below.
 * setPixels() keeps the image and looks the name up once, so repaints needn't search again. Both
 * the name and the text in paint() rest on getColour(), so they describe the same pixel.
 */
#include "app/Loupe.h"
#include "colour/CopyFormats.h"
#include "colour/NearestColour.h"

Loupe::Loupe()
{
    // 13 * 12 + 2 = 158 wide and 198 high; the 2 leaves a pixel on each side for the outline.
    setSize (pixelsAcross * zoom + 2, pixelsAcross * zoom + 2 + textHeight);
    setInterceptsMouseClicks (false, false);
    setOpaque (true);
}

void Loupe::setPixels (const juce::Image& newPixels)
{
    pixels = newPixels;
    const auto matches = NearestColour::find (getColour(), 1);
    name = matches.empty() ? juce::String() : matches.front().first().name;
    repaint();
}

juce::Colour Loupe::getColour() const
{
    if (! pixels.isValid())
        return {};

    // Made opaque, so an alpha value in the image affects neither the search nor the text.
    return pixels.getPixelAt (pixels.getWidth() / 2, pixels.getHeight() / 2).withAlpha ((juce::uint8) 255);
}

void Loupe::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));

    const juce::Rectangle<int> grid (1, 1, pixelsAcross * zoom, pixelsAcross * zoom);

    if (pixels.isValid())
    {
        // Each pixel a square, not blended with its neighbours
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImage (pixels, grid.toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // The pointer's pixel: light around, dark within, to show on any colour
    const auto middle = juce::Rectangle<int> (zoom, zoom).withCentre (grid.getCentre()).toFloat();
    // The middle square spans 73 to 85; the light ring covers 72 to 74 and the dark one starts at
    // 74, so they don't overlap.
    g.setColour (juce::Colours::whitesmoke);
    g.drawRect (middle.expanded (1.0f), 2.0f);
    g.setColour (juce::Colour (0xff101010));
    g.drawRect (middle.reduced (1.0f), 1.0f);

    g.setColour (juce::Colour (0xff555555));
    g.drawRect (getLocalBounds());

    auto text = getLocalBounds().withTop (grid.getBottom() + 1).reduced (6, 2);
    const auto colour = getColour();
    g.setFont (juce::Font (14.0f));
    g.setColour (juce::Colour (0xffdcdcdc));
    g.drawText (CopyFormats::asWeb (colour), text.removeFromTop (text.getHeight() / 2), juce::Justification::centredLeft, false);
    g.drawText (name, text, juce::Justification::centredLeft, true);
}
