#include "chart/FinderStrip.h"
#include "colour/ColourText.h"
#include "colour/Contrast.h"
#include "colour/SafeText.h"

namespace
{
    const juce::Colour textColour   { 0xffdcdcdc };
    const juce::Colour mutedColour  { 0xff9aa4a8 };
    const juce::Colour pickColour   { 0xffa4c2ce };     // the list's highlight: these select
    const juce::Colour entryColour  { 0xff222222 };     // the drop-down's box

    constexpr int margin = 8;
    constexpr int entryWidth = 260;
    constexpr int patchSize = 22;
    constexpr int sampleWidth = 112;

    juce::String hexText (juce::Colour colour)
    {
        auto text = "#" + colour.toDisplayString (false).toLowerCase();

        if (! colour.isOpaque())
            text << ", alpha " << (int) colour.getAlpha();

        return text;
    }

    juce::String namesOf (const NearestColour::Match& match)
    {
        juce::StringArray names;

        for (const auto* swatch : match.swatches())
            names.add (swatch->name);

        const auto& first = match.first();
        return names.joinIntoString (" = ") + " (" + juce::String::charToString ((juce::juce_wchar) first.row)
                 + " " + juce::String (first.column) + ")";
    }

    // Subscript digits (₀ to ₉) are drawn as smaller, lowered digits: not
    // every font has their glyphs (Wine's default one does not)
    bool isSubscript (juce::juce_wchar c)    { return c >= 0x2080 && c <= 0x2089; }

    template <typename Callback>
    void forEachSegment (const juce::String& text, Callback&& callback)
    {
        juce::String segment;
        bool sub = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (isSubscript (*p) != sub && segment.isNotEmpty())
            {
                callback (segment, sub);
                segment.clear();
            }

            sub = isSubscript (*p);
            segment += sub ? (juce::juce_wchar) ('0' + (*p - 0x2080)) : *p;
        }

        if (segment.isNotEmpty())
            callback (segment, sub);
    }

    juce::Font subscriptFont (const juce::Font& font)  { return font.withHeight (font.getHeight() * 0.7f); }

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        float width = 0;
        forEachSegment (text, [&] (const juce::String& segment, bool sub)
        {
            width += (sub ? subscriptFont (font) : font).getStringWidthFloat (segment);
        });
        return width;
    }

    void drawTextWithSubscripts (juce::Graphics& g, const juce::Font& font, const juce::String& text,
                                 juce::Rectangle<float> area)
    {
        const auto baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
        auto x = area.getX();

        forEachSegment (text, [&] (const juce::String& segment, bool sub)
        {
            const auto f = sub ? subscriptFont (font) : font;
            g.setFont (f);
            g.drawSingleLineText (segment, juce::roundToInt (x),
                                  juce::roundToInt (baseline + (sub ? font.getHeight() * 0.18f : 0.0f)));
            x += f.getStringWidthFloat (segment);
        });
    }

    juce::String distanceText (double deltaE)
    {
        return deltaE == 0.0 ? juce::String ("exact")
                             : juce::String::fromUTF8 ("\xce\x94" "E\xe2\x82\x80\xe2\x82\x80 ") + juce::String (deltaE, 2);
    }
}

FinderStrip::FinderStrip() = default;

FinderStrip::~FinderStrip() = default;

juce::Font FinderStrip::font() const
{
    return juce::Font (15.0f);
}

//==============================================================================
void FinderStrip::openEntry()
{
    if (entry == nullptr)
    {
        entry = std::make_unique<juce::TextEditor> ("colour entry");
        entry->setMultiLine (false);
        entry->setFont (font());
        entry->setInputRestrictions (ColourText::maxLength);
        entry->setIndents (6, 4);
        entry->setColour (juce::TextEditor::backgroundColourId, entryColour);
        entry->setColour (juce::TextEditor::textColourId, juce::Colours::whitesmoke);
        entry->setColour (juce::TextEditor::outlineColourId, mutedColour);
        entry->setColour (juce::TextEditor::focusedOutlineColourId, pickColour);
        entry->setColour (juce::CaretComponent::caretColourId, juce::Colours::whitesmoke);
        entry->setTextToShowWhenEmpty (TRANS ("#1e90ff, rgb(30 144 255), dodgerblue ..."), mutedColour);
        entry->onReturnKey = [this] { if (onFind != nullptr) onFind (entry->getText()); };
        entry->onEscapeKey = [this] { if (onClose != nullptr) onClose(); };
        addChildComponent (entry.get());
    }

    entry->setVisible (true);
    layOut();
    entry->grabKeyboardFocus();
    entry->selectAll();
}

void FinderStrip::closeEntry()
{
    if (entry != nullptr)
        entry->setVisible (false);

    layOut();
}

bool FinderStrip::isEntryOpen() const
{
    return entry != nullptr && entry->isVisible();
}

//==============================================================================
void FinderStrip::addRun (const juce::String& text, juce::Colour colour, int pickId)
{
    runs.push_back ({ text, colour, pickId, {} });
}

void FinderStrip::showMatches (juce::Colour understood, const std::vector<NearestColour::Match>& matches)
{
    sample.reset();
    patchColour = understood;
    runs.clear();
    addRun (hexText (understood), textColour);

    if (! matches.empty())
    {
        addRun (TRANS ("nearest:"), mutedColour);
        addRun (namesOf (matches[0]) + ",", textColour);
        addRun (distanceText (matches[0].deltaE), textColour);
    }

    if (matches.size() > 1)
        addRun (TRANS ("then:"), mutedColour);

    for (size_t i = 1; i < matches.size(); ++i)
        addRun (namesOf (matches[i]) + ", " + distanceText (matches[i].deltaE), pickColour, matches[i].first().id);

    layOut();
}

void FinderStrip::showAlphaLeftOut (juce::Colour understood, const std::vector<NearestColour::Match>& matches,
                                    const std::vector<NearestColour::Match>& opaqueMatches)
{
    showMatches (understood, matches.empty() ? matches : std::vector<NearestColour::Match> { matches.front() });

    if (opaqueMatches.empty())
        return;

    addRun (TRANS ("alpha 0: JUCE reads 0xrrggbb as 0x00rrggbb; opaque:"), mutedColour);
    addRun (namesOf (opaqueMatches[0]) + ", " + distanceText (opaqueMatches[0].deltaE), pickColour, opaqueMatches[0].first().id);
    layOut();
}

void FinderStrip::showContrast (std::optional<juce::Colour> foreground, juce::Colour background,
                                const ColourCatalogue::Swatch* nearestAA, const ColourCatalogue::Swatch* nearestAAA)
{
    patchColour.reset();
    sample = Sample { foreground, background };
    runs.clear();

    if (! foreground.has_value())
    {
        addRun (TRANS ("Background") + " " + hexText (background) + ":", textColour);
        addRun (TRANS ("select a colour to measure it against (Escape ends)"), mutedColour);
        layOut();
        return;
    }

    const auto measure = Contrast::measure (*foreground, background);
    const auto verdict = [&measure] (Contrast::Level level)
    {
        return Contrast::passes (measure.ratio, level) ? TRANS ("pass") : TRANS ("fail");
    };

    addRun (juce::String (Contrast::shown (measure.ratio)) + ":1 " + TRANS ("on") + " " + hexText (background), textColour);
    addRun (TRANS ("text") + " AA " + verdict (Contrast::Level::normalAA) + ", AAA " + verdict (Contrast::Level::normalAAA) + ";",
            textColour);
    addRun (TRANS ("large") + " AA " + verdict (Contrast::Level::largeAA) + ", AAA " + verdict (Contrast::Level::largeAAA) + ";",
            textColour);
    addRun (TRANS ("non-text") + " " + verdict (Contrast::Level::nonText), textColour);

    // Where the colour falls short, the nearest entries that would not
    {
        const auto offer = [this, foreground] (const juce::String& label, const ColourCatalogue::Swatch* swatch)
        {
            if (swatch == nullptr)
                return;

            const auto distance = NearestColour::deltaE (NearestColour::toLab (*foreground), NearestColour::toLab (swatch->colour));
            addRun (label, mutedColour);
            addRun (swatch->name + ", " + distanceText (distance), pickColour, swatch->id);
        };

        const auto failsAA = ! Contrast::passes (measure.ratio, Contrast::Level::normalAA);

        if (failsAA)
            offer (TRANS ("nearest AA:"), nearestAA);

        if (! Contrast::passes (measure.ratio, Contrast::Level::normalAAA))
            offer (failsAA ? TRANS ("AAA:") : TRANS ("nearest AAA:"), nearestAAA);
    }

    layOut();
}

void FinderStrip::showNotAColour (const juce::String& text)
{
    const auto excerpt = SafeText::excerpt (text);
    sample.reset();
    patchColour.reset();
    runs.clear();
    const auto quoted = juce::String::fromUTF8 ("\xe2\x80\x9c") + excerpt + juce::String::fromUTF8 ("\xe2\x80\x9d");
    addRun (excerpt.isEmpty() ? TRANS ("Not a colour: there is no text") : TRANS ("Not a colour:") + " " + quoted,
            textColour);
    layOut();
}

void FinderStrip::showMessage (const juce::String& text)
{
    sample.reset();
    patchColour.reset();
    runs.clear();
    addRun (text, textColour);
    layOut();
}

void FinderStrip::clearResult()
{
    sample.reset();
    patchColour.reset();
    runs.clear();
    layOut();
}

juce::String FinderStrip::getResultText() const
{
    juce::StringArray texts;

    for (const auto& run : runs)
        texts.add (run.text);

    return texts.joinIntoString (" ");
}

//==============================================================================
void FinderStrip::resized()
{
    layOut();
}

void FinderStrip::layOut()
{
    const auto height = (float) getHeight();
    auto x = (float) margin;

    if (entry != nullptr)
    {
        entry->setBounds (margin, (getHeight() - 26) / 2, entryWidth, 26);

        if (entry->isVisible())
            x += (float) entryWidth + 16.0f;
    }

    if (patchColour.has_value())
    {
        patchArea = { x, (height - (float) patchSize) / 2.0f, (float) patchSize, (float) patchSize };
        x += (float) patchSize + 10.0f;
    }

    if (sample.has_value())
    {
        sampleArea = { x, 3.0f, (float) sampleWidth, height - 6.0f };
        x += (float) sampleWidth + 10.0f;
    }

    const auto f = font();

    for (auto& run : runs)
    {
        const auto width = textWidth (f, run.text);
        run.area = { x, 0.0f, width, height };
        x += width + f.getStringWidthFloat ("  ");
    }

    repaint();
    tellScreenReader();
}

void FinderStrip::tellScreenReader()
{
    // Each new answer is read out as it comes (the user's eyes are on the
    // chart or elsewhere), and the strip's name carries it for later
    const auto text = getResultText();

    if (text == lastToldText)
        return;

    lastToldText = text;

    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);

    if (text.isNotEmpty() && isShowing())
        juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

std::unique_ptr<juce::AccessibilityHandler> FinderStrip::createAccessibilityHandler()
{
    struct Handler : public juce::AccessibilityHandler
    {
        explicit Handler (FinderStrip& s)
            : AccessibilityHandler (s, juce::AccessibilityRole::staticText), strip (s) {}

        juce::String getTitle() const override          { return strip.getResultText(); }
        juce::String getDescription() const override    { return TRANS ("The finder's answer"); }

        FinderStrip& strip;
    };

    return std::make_unique<Handler> (*this);
}

void FinderStrip::paint (juce::Graphics& g)
{
    if (patchColour.has_value())
    {
        // a translucent colour over a checkerboard, as colour tools show one
        g.fillCheckerBoard (patchArea, 5.5f, 5.5f, juce::Colour (0xffcccccc), juce::Colour (0xff999999));
        g.setColour (*patchColour);
        g.fillRect (patchArea);
        g.setColour (mutedColour);
        g.drawRect (patchArea.expanded (1.0f), 1.0f);
    }

    if (sample.has_value())
    {
        // The background behind a translucent one: the strip's own
        g.setColour (sample->background);
        g.fillRect (sampleArea);
        g.setColour (mutedColour);
        g.drawRect (sampleArea.expanded (1.0f), 1.0f);

        if (sample->foreground.has_value())
        {
            // "Aa" large (24 px, WCAG's large text is 18 pt) and a line at
            // the strip's own size
            g.setColour (*sample->foreground);
            g.setFont (juce::Font (24.0f));
            g.drawText ("Aa", sampleArea.withWidth (40.0f).translated (4.0f, 0.0f), juce::Justification::centredLeft, false);
            g.setFont (font());
            g.drawText (TRANS ("Text"), sampleArea.withTrimmedLeft (46.0f), juce::Justification::centredLeft, false);
        }
    }

    for (const auto& run : runs)
    {
        g.setColour (run.colour);
        drawTextWithSubscripts (g, font(), run.text, run.area);

        // underlined, as links are: a click selects it
        if (run.pickId != 0)
            g.fillRect (run.area.getX(), run.area.getCentreY() + font().getAscent() / 2.0f + 2.0f,
                        run.area.getWidth(), 1.0f);
    }
}

int FinderStrip::pickAt (juce::Point<float> point) const
{
    for (const auto& run : runs)
        if (run.pickId != 0 && run.area.contains (point))
            return run.pickId;

    return 0;
}

void FinderStrip::mouseMove (const juce::MouseEvent& event)
{
    setMouseCursor (pickAt (event.position) != 0 ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void FinderStrip::mouseUp (const juce::MouseEvent& event)
{
    if (const auto id = pickAt (event.position); id != 0 && event.mouseWasClicked() && onPick != nullptr)
        onPick (id);
}
