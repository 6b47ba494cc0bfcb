/*
 * Draws the chart and the icon off-screen and returns them as straight, not premultiplied, RGBA
 * pixels. drawChartPicture paints regions, labels, swatches, emblem and title through one scaled
 * Graphics, in layout coordinates. The image is then converted by toStraightRgba, and the two
 * placeholders are written into the converted pixels last. That order matters, because the
 * conversion counts on an opaque image. The icon takes the same conversion but is drawn directly
 * in pixels.
 */
#include "ChartPicture.h"
#include "chart/ChartLayout.h"

#include "colour/ColourCatalogue.h"
#include "chart/EmbeddedTypeface.h"

#include "BuildInfo.h"

namespace
{
    using namespace ChartLayout;

    juce::Font labelFont (float height)
    {
        // The program's own embedded typeface: the picture comes out the same
        // on every machine, whatever fonts it has.
        return juce::Font (EmbeddedTypeface::bold()).withHeight (height);
    }

    void drawRegions (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (bandColour));
        g.setColour (juce::Colour (chartPanelColour));
        // panelBottom is the panel's last row of pixels, not the one after it, hence the + 1 in
        // the height.
        g.fillRect (0, panelTop, sidePanelLeft, panelBottom - panelTop + 1);
        g.setColour (juce::Colour (sidePanelColour));
        g.fillRect (sidePanelLeft, panelTop, width - sidePanelLeft, panelBottom - panelTop + 1);
    }

    void drawLabels (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);

        for (const auto& r : rows)
        {
            // Set again for each row, because the row letter below leaves the larger font in
            // place.
            g.setFont (labelFont (11.0f));

            for (int column = 1; column <= 17; ++column)
                g.drawText (juce::String (column), numberSlot (r.letter, column), juce::Justification::centred, false);

            g.setFont (labelFont (15.0f));
            g.drawText (juce::String::charToString ((juce::juce_wchar) r.letter), letterSlot (r.letter),
                        juce::Justification::centred, false);
        }
    }

    void drawSwatches (juce::Graphics& g)
    {
        for (const auto& swatch : ColourCatalogue::getSwatches())
        {
            if (! swatch.colour.isOpaque())
                continue;   // the two transparent colours get placeholders

            g.setColour (swatch.colour);
            // The loop variable hides the layout function of the same name, so the call needs its
            // namespace.
            g.fillRoundedRectangle (ChartLayout::swatch (swatch.row, swatch.column).toFloat(), cornerRadius);
        }
    }

    void drawEmblem (juce::Graphics& g)
    {
        // A ring of coloured segments around a dark hub, then the word beside it
        const auto centre = juce::Point<float> (940.0f, 608.0f);
        // The hub is not drawn: the segments stop at the inner radius, and the panel painted
        // earlier shows through.
        const float outer = 31.0f, inner = 12.0f;
        const juce::uint32 segmentColours[] = { 0xffe8513a, 0xfff5a623, 0xfff8e71c, 0xff7ed321,
                                                0xff2ec4b6, 0xff3a86ff, 0xff8338ec, 0xffff4fa3 };
        const int numSegments = (int) std::size (segmentColours);

        for (int i = 0; i < numSegments; ++i)
        {
            const auto from = juce::MathConstants<float>::twoPi * (float) i / (float) numSegments;
            // Eight segments take 2 pi / 8 = 0.785 radians each, and the 0.06 taken off the end
            // leaves a thin gap before the next. JUCE measures these angles clockwise from the
            // top.
            const auto to = juce::MathConstants<float>::twoPi * (float) (i + 1) / (float) numSegments - 0.06f;

            juce::Path segment;
            // The last argument is the hole's size as a proportion of the whole, here 12 / 31 or
            // about 0.39.
            segment.addPieSegment (centre.x - outer, centre.y - outer, outer * 2, outer * 2, from, to, inner / outer);
            g.setColour (juce::Colour (segmentColours[i]));
            g.fillPath (segment);
        }

        g.setColour (juce::Colour (0xffdddddd));
        g.setFont (labelFont (40.0f));
        g.drawText ("JUCE", juce::Rectangle<int> (982, 583, 130, 50), juce::Justification::centredLeft, false);
    }

    void drawTitle (juce::Graphics& g)
    {
        // The product name in light grey capitals, its last letters in colour
        const auto name = juce::String (BuildInfo::productName).toUpperCase();
        const juce::uint32 accents[] = { 0xffff5a5a, 0xffffc93c, 0xff4fd1ff, 0xff7ee081 };

        const auto font = labelFont (22.0f).withExtraKerningFactor (0.25f);
        g.setFont (font);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, name, 0.0f, 0.0f);
        // The -1 takes in the glyphs to the end of the line. The width must come from the same
        // font, kerning included, that the letters are drawn with, or the name would sit off
        // centre.
        const auto textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

        auto x = (float) titleArea.getCentreX() - textWidth / 2.0f;
        const auto baseline = (float) titleArea.getBottom() - 4.0f;

        for (int i = 0; i < name.length(); ++i)
        {
            const auto letter = name.substring (i, i + 1);
            // Counts from the first coloured letter and is negative before it. With seven letters
            // and four accents, letter 3 gets accent 0 and letter 6 gets accent 3. A name shorter
            // than the accents is coloured throughout and uses the last of them.
            const auto accentIndex = i - (name.length() - (int) std::size (accents));
            g.setColour (accentIndex >= 0 ? juce::Colour (accents[accentIndex]) : juce::Colour (0xffcfcfcf));
            g.drawSingleLineText (letter, juce::roundToInt (x), juce::roundToInt (baseline));
            // x stays a float and is rounded just for drawing, so rounding errors do not add up
            // along the name.
            x += font.getStringWidthFloat (letter);
        }
    }

    RgbaImage toStraightRgba (const juce::Image& image)
    {
        RgbaImage result;
        result.width = image.getWidth();
        result.height = image.getHeight();
        // Four bytes per pixel. The casts come before the multiplication, so the product is worked
        // out in size_t and not in int.
        result.pixels.resize ((size_t) result.width * (size_t) result.height * 4);

        // Everything drawn so far is opaque, so premultiplied equals straight.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < result.height; ++y)
            for (int x = 0; x < result.width; ++x)
                result.set (x, y, data.getPixelColour (x, y).getARGB());

        return result;
    }

    // The placeholders are written as exact pixel values, with a hard edge, so
    // that they are the picture's only translucent pixels.
    void drawPlaceholder (RgbaImage& image, juce::Rectangle<int> area, juce::uint32 argb, int scale)
    {
        // The shape is built in picture pixels, with area and corner radius both scaled, so it
        // covers the place a drawn swatch would.
        juce::Path shape;
        shape.addRoundedRectangle ((area * scale).toFloat(), cornerRadius * (float) scale);

        // The ends are exclusive: an area from x = 10 to 20 at scale 2 covers pixels 20 to 39. A
        // pixel belongs to the shape if its centre does, hence the 0.5, and those outside the
        // rounded corners keep the panel's colour.
        for (int y = area.getY() * scale; y < area.getBottom() * scale; ++y)
            for (int x = area.getX() * scale; x < area.getRight() * scale; ++x)
                if (shape.contains ((float) x + 0.5f, (float) y + 0.5f))
                    image.set (x, y, argb);
    }
}

RgbaImage drawChartPicture (int scale)
{
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());

    {
        // The block ends the Graphics before the image's pixels are read.
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        // The regions must come first, since they fill the whole picture and would cover whatever
        // was there.
        drawRegions (g);
        drawLabels (g);
        drawSwatches (g);
        drawEmblem (g);
        drawTitle (g);
    }

    auto result = toStraightRgba (image);
    // Written after the conversion because a premultiplied image rounds the colour of translucent
    // pixels, and these values must come out exact.
    drawPlaceholder (result, swatch ('A', 1), placeholderA1, scale);
    drawPlaceholder (result, swatch ('A', 2), placeholderA2, scale);
    return result;
}

RgbaImage drawIconPicture (int size)
{
    // Drawn at the size asked for, never scaled from another size, so small
    // icons stay crisp and large ones sharp.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    // Serves as the gradient's far corner and as the letter's font height, so both grow with the
    // icon.
    const auto s = (float) size;

    {
        juce::Graphics g (image);

        // Runs from the top left corner to the bottom right. The four added colours at 0.2 to 0.8
        // and the two ends make six evenly spaced stops.
        juce::ColourGradient rainbow (juce::Colour (0xffe53935), 0.0f, 0.0f, juce::Colour (0xff8e24aa), s, s, false);
        rainbow.addColour (0.2, juce::Colour (0xfffb8c00));
        rainbow.addColour (0.4, juce::Colour (0xfffdd835));
        rainbow.addColour (0.6, juce::Colour (0xff43a047));
        rainbow.addColour (0.8, juce::Colour (0xff1e88e5));
        g.setGradientFill (rainbow);
        // Without a colour argument this fills with the current gradient. Its colours are opaque,
        // so the image meets the condition toStraightRgba relies on.
        g.fillAll();

        g.setColour (juce::Colours::white);
        g.setFont (labelFont (s));
        g.drawText ("C", juce::Rectangle<int> (0, 0, size, size), juce::Justification::centred, false);
    }

    return toStraightRgba (image);
}
