/*
 * Shows an answer as one line, a colour patch or contrast sample followed by runs of text, and
 * gives the same answer to the mouse, the keyboard and a screen reader. The show methods set the
 * patch or sample, rebuild the runs with addRun and finish with layOut, which places everything,
 * matches Offer components to the runs that select, repaints and announces what is new. Painting
 * and clicks use the areas stored by layOut, so it has to follow every change to the runs. A run
 * with a pickId other than 0 is an offer: a click on it, or a key or press on its Offer, calls
 * onPick.
 */
#include "chart/FinderStrip.h"
#include "chart/SpokenText.h"
#include "colour/ColourText.h"
#include "colour/Contrast.h"
#include "colour/SafeText.h"

#if JUCE_LINUX || JUCE_BSD
 #include "chart/EmbeddedTypeface.h"
#endif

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

    // The alpha is left out of the hex digits and added as a decimal from 0 to 255 when it
    // matters: 0x801e90ff reads "#1e90ff, alpha 128".
    juce::String hexText (juce::Colour colour)
    {
        auto text = "#" + colour.toDisplayString (false).toLowerCase();

        if (! colour.isOpaque())
            text << ", alpha " << (int) colour.getAlpha();

        return text;
    }

    // A match can hold several swatches. All their names are joined by " = ", but only the first
    // one's row and column follow, in brackets.
    juce::String namesOf (const NearestColour::Match& match)
    {
        juce::StringArray names;

        for (const auto* swatch : match.swatches())
            names.add (swatch->name);

        const auto& first = match.first();
        return names.joinIntoString (" = ") + " (" + juce::String::charToString ((juce::juce_wchar) first.row)
                 + " " + juce::String (first.column) + ")";
    }

    // JUCE's caret has an accessible object of its own, with no name: screen
    // readers found an empty panel beside the entry
    struct EntryLookAndFeel : public juce::LookAndFeel_V4
    {
        // Returns a plain new object, as JUCE expects: the text editor that asks for the caret
        // takes ownership of it.
        juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override
        {
            struct Caret : public juce::CaretComponent
            {
                using CaretComponent::CaretComponent;

                std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
                {
                    return createIgnoredAccessibilityHandler (*this);
                }
            };

            return new Caret (keyFocusOwner);
        }
    };

    // Said with "," and "." only: at Orca's usual punctuation level ":", ";",
    // "-", brackets and quotes are read out by name
    juce::String spokenNamesOf (const NearestColour::Match& match)
    {
        juce::StringArray names;

        for (const auto* swatch : match.swatches())
            names.add (swatch->name);

        return names.joinIntoString (" " + TRANS ("or") + " ") + ", " + SpokenText::place (match.first());
    }

    // Subscript digits (₀ to ₉) are drawn as smaller, lowered digits: not
    // every font has their glyphs (Wine's default one does not)
    bool isSubscript (juce::juce_wchar c)    { return c >= 0x2080 && c <= 0x2089; }

    // Cuts the text into stretches that are wholly subscript or wholly not, and hands over
    // subscripts as ordinary digits: "E₀₀ 2" calls back with "E", then "00" as a subscript, then "
    // 2". Empty text makes no call.
    template <typename Callback>
    void forEachSegment (const juce::String& text, Callback&& callback)
    {
        juce::String segment;
        bool sub = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            // The second test matters when the text begins with a subscript: the kind changes
            // before anything is collected, and an empty segment would be handed over.
            if (isSubscript (*p) != sub && segment.isNotEmpty())
            {
                callback (segment, sub);
                segment.clear();
            }

            sub = isSubscript (*p);
            // Subscript digits follow one another in Unicode as the plain ones do, so the offset
            // carries over: 0x2082 is 2 past 0x2080 and becomes '2'.
            segment += sub ? (juce::juce_wchar) ('0' + (*p - 0x2080)) : *p;
        }

        // The last stretch has no change of kind after it to send it off.
        if (segment.isNotEmpty())
            callback (segment, sub);
    }

    juce::Font subscriptFont (const juce::Font& font)  { return font.withHeight (font.getHeight() * 0.7f); }

    // Must add up widths just as drawTextWithSubscripts advances: layOut sizes a run with this,
    // and the underline and the click area use that size.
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
        // Centres the text's full height on the area: with the centre at 20, ascent 12 and descent
        // 4, the baseline is 24 and the text spans 12 to 28.
        const auto baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
        auto x = area.getX();

        forEachSegment (text, [&] (const juce::String& segment, bool sub)
        {
            const auto f = sub ? subscriptFont (font) : font;
            g.setFont (f);
            // Rounded for drawing alone; x keeps its fraction, so rounding errors don't add up
            // along the line. Subscripts sit 0.18 of the font's height lower, 2.7 px for the
            // strip's 15 px font.
            g.drawSingleLineText (segment, juce::roundToInt (x),
                                  juce::roundToInt (baseline + (sub ? font.getHeight() * 0.18f : 0.0f)));
            x += f.getStringWidthFloat (segment);
        });
    }

    // Only a distance of precisely 0 is "exact"; 0.004 is still given as a number. The literal is
    // split before the E because E is a hex digit, and the escape \x94 would otherwise take it in.
    juce::String distanceText (double deltaE)
    {
        return deltaE == 0.0 ? juce::String ("exact")
                             : juce::String::fromUTF8 ("\xce\x94" "E\xe2\x82\x80\xe2\x82\x80 ") + juce::String (deltaE, 2);
    }
}

//==============================================================================
// An offer that selects its entry, for the keyboard and screen readers. The
// strip draws it and takes its clicks; this only holds the focus.
class FinderStrip::Offer : public juce::Component
{
public:
    explicit Offer (FinderStrip& s) : strip (s)
    {
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
    }

    // Keys and a screen reader's press both end here. The ID is read at that moment, since
    // updateOffers may have given this offer another one. Offers are hidden, not deleted, while
    // the strip lives, so onPick may change the runs during this call.
    void select()
    {
        if (id != 0 && strip.onPick != nullptr)
            strip.onPick (id);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // A KeyPress made from a key code alone has no modifiers, so Enter or Space with Ctrl,
        // Shift or Alt doesn't match and goes on to the parent.
        if (key == juce::KeyPress (juce::KeyPress::returnKey) || key == juce::KeyPress (juce::KeyPress::spaceKey))
        {
            select();
            return true;
        }

        return false;
    }

    // The strip draws the frame round a focused offer, so it is the strip that has to be
    // repainted.
    void focusGained (FocusChangeType) override     { strip.repaint(); }
    void focusLost (FocusChangeType) override       { strip.repaint(); }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::button,
                                                             juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                                                                     [this] { select(); }));
    }

    FinderStrip& strip;
    // Set by updateOffers; at 0 select does nothing.
    int id = 0;
};

//==============================================================================
FinderStrip::FinderStrip()
{
    // Reached by Tab once it has an answer; a click leaves the keyboard where it was
    setMouseClickGrabsKeyboardFocus (false);
}

// Defined here, where Offer is a whole type that can be deleted.
FinderStrip::~FinderStrip() = default;

juce::Font FinderStrip::font() const
{
    return juce::Font (15.0f);
}

//==============================================================================
void FinderStrip::openEntry()
{
    // The entry is made at the first opening and kept; later openings only show it again.
    if (entry == nullptr)
    {
        entryLookAndFeel = std::make_unique<EntryLookAndFeel>();
       #if JUCE_LINUX || JUCE_BSD
        EmbeddedTypeface::useFor (*entryLookAndFeel);
       #endif

        entry = std::make_unique<juce::TextEditor> ("colour entry");
        entry->setLookAndFeel (entryLookAndFeel.get());
        entry->setTitle (TRANS ("Colour to find"));
        // The offers are numbered from 2 in updateOffers, so Tab goes from the entry to them in
        // the order of the text.
        entry->setExplicitFocusOrder (1);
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
        // The callbacks are looked at when the key is pressed, so they may be set or changed after
        // the entry is made.
        entry->onReturnKey = [this] { if (onFind != nullptr) onFind (entry->getText()); };
        entry->onEscapeKey = [this] { if (onClose != nullptr) onClose(); };
        // Added hidden; the code below shows it, as at every later opening.
        addChildComponent (entry.get());
    }

    // Visible first: layOut leaves room only for a visible entry, and JUCE gives the keyboard only
    // to a component that is showing. Selecting all lets typing replace the text left from last
    // time.
    entry->setVisible (true);
    layOut();
    entry->grabKeyboardFocus();
    entry->selectAll();
}

void FinderStrip::closeEntry()
{
    // Hidden, not deleted, so what was typed is there at the next opening. layOut then moves the
    // answer left into the freed space.
    if (entry != nullptr)
        entry->setVisible (false);

    layOut();
}

bool FinderStrip::isEntryOpen() const
{
    return entry != nullptr && entry->isVisible();
}

//==============================================================================
void FinderStrip::addRun (const juce::String& text, juce::Colour colour, const juce::String& spoken, int pickId)
{
    // The area stays empty until layOut fills it. An empty spoken text leaves the run out of what
    // is read aloud, and a pickId of 0 makes it plain text.
    runs.push_back ({ text, colour, pickId, {}, spoken });
}

// Takes the matches as sorted, nearest first. The nearest is plain text and the rest are offers:
// three matches make seven runs, the colour, "nearest:", its names, its distance, "then:" and two
// offers.
void FinderStrip::showMatches (juce::Colour understood, const std::vector<NearestColour::Match>& matches)
{
    sample.reset();
    patchColour = understood;
    runs.clear();
    addRun (hexText (understood), textColour, SpokenText::channels (understood) + ".");

    if (! matches.empty())
    {
        addRun (TRANS ("nearest:"), mutedColour, TRANS ("Nearest is"));
        addRun (namesOf (matches[0]) + ",", textColour, spokenNamesOf (matches[0]) + ",");
        addRun (distanceText (matches[0].deltaE), textColour, SpokenText::distance (matches[0].deltaE) + ".");
    }

    if (matches.size() > 1)
        addRun (TRANS ("then:"), mutedColour, TRANS ("Then"));

    // Starts at 1, as the nearest is already shown. An offer standing for several names selects
    // the first of them.
    for (size_t i = 1; i < matches.size(); ++i)
        addRun (namesOf (matches[i]) + ", " + distanceText (matches[i].deltaE), pickColour,
                spokenNamesOf (matches[i]) + ", " + SpokenText::distance (matches[i].deltaE) + ".",
                matches[i].first().id);

    layOut();
}

void FinderStrip::showAlphaLeftOut (juce::Colour understood, const std::vector<NearestColour::Match>& matches,
                                    const std::vector<NearestColour::Match>& opaqueMatches)
{
    // Passes on the nearest match alone, so that no "then:" list comes between it and the opaque
    // colour's offer.
    showMatches (understood, matches.empty() ? matches : std::vector<NearestColour::Match> { matches.front() });

    // Without an opaque match the answer from showMatches stands as it is.
    if (opaqueMatches.empty())
        return;

    addRun (TRANS ("alpha 0: JUCE reads 0xrrggbb as 0x00rrggbb; opaque:"), mutedColour,
            TRANS ("Alpha 0. JUCE reads a colour written without its alpha as transparent. The opaque colour's nearest is"));
    addRun (namesOf (opaqueMatches[0]) + ", " + distanceText (opaqueMatches[0].deltaE), pickColour,
            spokenNamesOf (opaqueMatches[0]) + ", " + SpokenText::distance (opaqueMatches[0].deltaE) + ".",
            opaqueMatches[0].first().id);
    // The runs added since showMatches have no area and no offer until the line is laid out again.
    layOut();
}

void FinderStrip::showContrast (const ColourCatalogue::Swatch* foreground, juce::Colour background,
                                const ColourCatalogue::Swatch* nearestAA, const ColourCatalogue::Swatch* nearestAAA)
{
    patchColour.reset();
    // A sample without a foreground is painted as the background alone, without its text.
    sample = Sample { foreground != nullptr ? std::optional<juce::Colour> (foreground->colour) : std::nullopt, background };
    runs.clear();

    // Nothing to measure yet: the line names the background and asks for a colour.
    if (foreground == nullptr)
    {
        addRun (TRANS ("Background") + " " + hexText (background) + ":", textColour,
                TRANS ("Background") + " " + SpokenText::colour (background) + ".");
        addRun (TRANS ("select a colour to measure it against (Escape ends)"), mutedColour,
                TRANS ("Select a colour to measure it against, Escape ends."));
        layOut();
        return;
    }

    const auto measure = Contrast::measure (foreground->colour, background);
    // Judges by the measured ratio itself, not by the text Contrast::shown makes of it.
    const auto verdict = [&measure] (Contrast::Level level)
    {
        return Contrast::passes (measure.ratio, level) ? TRANS ("pass") : TRANS ("fail");
    };

    // Said as the colours' names, then the verdict the chart marks; normal
    // text's verdicts are in it, the line's others after
    addRun (juce::String (Contrast::shown (measure.ratio)) + ":1 " + TRANS ("on") + " " + hexText (background), textColour,
            foreground->name + " " + TRANS ("on") + " " + SpokenText::colour (background) + ", "
              + SpokenText::ratioAndVerdict (measure.ratio) + ".");
    addRun (TRANS ("text") + " AA " + verdict (Contrast::Level::normalAA) + ", AAA " + verdict (Contrast::Level::normalAAA) + ";",
            textColour, {});
    addRun (TRANS ("large") + " AA " + verdict (Contrast::Level::largeAA) + ", AAA " + verdict (Contrast::Level::largeAAA) + ";",
            textColour, TRANS ("Large text") + " " + SpokenText::verdict (measure.ratio, true) + ".");
    addRun (TRANS ("non-text") + " " + verdict (Contrast::Level::nonText), textColour,
            TRANS ("Graphics") + " " + verdict (Contrast::Level::nonText) + ".");

    // Where the colour falls short, the nearest entries that would not
    {
        // Without a swatch the label is left out too, so the line doesn't end in a label with
        // nothing after it.
        const auto offer = [this, foreground] (const juce::String& label, const juce::String& spokenLabel,
                                               const ColourCatalogue::Swatch* swatch)
        {
            if (swatch == nullptr)
                return;

            // Measured from the foreground, not the background: it tells how far the offered
            // colour is from the one it would replace.
            const auto distance = NearestColour::deltaE (NearestColour::toLab (foreground->colour), NearestColour::toLab (swatch->colour));
            addRun (label, mutedColour, spokenLabel);
            addRun (swatch->name + ", " + distanceText (distance), pickColour,
                    swatch->name + ", " + SpokenText::place (*swatch) + ", " + SpokenText::distance (distance) + ".", swatch->id);
        };

        const auto failsAA = ! Contrast::passes (measure.ratio, Contrast::Level::normalAA);

        // AAA asks for more than AA (7 against 4.5 for normal text), so failing AA means failing
        // both. A ratio of 3 brings "nearest AA:" and then a short "AAA:"; a ratio of 5 brings
        // "nearest AAA:" alone.
        if (failsAA)
            offer (TRANS ("nearest AA:"), TRANS ("Nearest that passes AA is"), nearestAA);

        if (! Contrast::passes (measure.ratio, Contrast::Level::normalAAA))
            offer (failsAA ? TRANS ("AAA:") : TRANS ("nearest AAA:"), TRANS ("Nearest that passes AAA is"), nearestAAA);
    }

    layOut();
}

void FinderStrip::showNotAColour (const juce::String& text)
{
    // The line and the spoken text are both built from the excerpt, not from the text as given.
    const auto excerpt = SafeText::excerpt (text);
    sample.reset();
    patchColour.reset();
    runs.clear();
    const auto quoted = juce::String::fromUTF8 ("\xe2\x80\x9c") + excerpt + juce::String::fromUTF8 ("\xe2\x80\x9d");
    // + binds tighter than ?:, so the quoted excerpt belongs to the second choice alone. The
    // spoken form goes without the quotation marks.
    addRun (excerpt.isEmpty() ? TRANS ("Not a colour: there is no text") : TRANS ("Not a colour:") + " " + quoted, textColour,
            excerpt.isEmpty() ? TRANS ("Not a colour, there is no text.") : TRANS ("Not a colour,") + " " + excerpt);
    layOut();
}

void FinderStrip::showMessage (const juce::String& text)
{
    sample.reset();
    patchColour.reset();
    runs.clear();
    // Replaces only a colon with a space after it, so that it isn't read out by name: "Ratio:
    // 4.5:1" is said as "Ratio, 4.5:1".
    addRun (text, textColour, text.replace (": ", ", "));
    layOut();
}

// With no runs left, layOut hides the offers and takes the strip out of the Tab order.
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

// Leaves out runs with nothing to say, which would put double spaces in the text. This is also the
// strip's accessible title.
juce::String FinderStrip::getSpokenText() const
{
    juce::StringArray texts;

    for (const auto& run : runs)
        if (run.spoken.isNotEmpty())
            texts.add (run.spoken);

    return texts.joinIntoString (" ");
}

// Kept until the next layOut, whose announcement begins with it. Several calls add up, "A." and
// "B." to "A. B."; trim takes off the space that an empty lead would leave in front.
void FinderStrip::leadNextAnnouncement (const juce::String& text)
{
    announcementLead = (announcementLead + " " + text).trim();
}

// In the order of the text and without the hidden spares. The strip keeps ownership of them.
std::vector<juce::Component*> FinderStrip::getOffers() const
{
    std::vector<juce::Component*> shown;

    for (const auto& offer : offers)
        if (offer->isVisible())
            shown.push_back (offer.get());

    return shown;
}

// The offers follow the runs that select: reused, so that the keyboard stays
// on an offer whose place is still there after it selects
void FinderStrip::updateOffers()
{
    // Counts the offers in use: after the loop, those from index on are spares.
    size_t index = 0;

    for (const auto& run : runs)
    {
        if (run.pickId == 0)
            continue;

        // One is added when the existing ones run out, and none is removed: going from three
        // offers to one hides two, which wait for a longer answer.
        if (index == offers.size())
        {
            offers.push_back (std::make_unique<Offer> (*this));
            offers.back()->setExplicitFocusOrder (2 + (int) index);
            addChildComponent (offers.back().get());
        }

        auto& offer = *offers[index++];
        offer.id = run.pickId;
        // The spoken text's closing stop is for sentences; a button's name does without it.
        offer.setTitle (run.spoken.trimCharactersAtEnd (".;,:"));
        // Rounds outwards to whole pixels, so the button covers all of its run: 10.4 to 20.2
        // becomes 10 to 21.
        offer.setBounds (run.area.getSmallestIntegerContainer());
        offer.setVisible (true);
    }

    for (; index < offers.size(); ++index)
        offers[index]->setVisible (false);

    // A strip with nothing to say is no stop for the keyboard
    setWantsKeyboardFocus (! runs.empty());
}

//==============================================================================
void FinderStrip::resized()
{
    // A change of size alone announces nothing, as tellScreenReader finds the text unchanged,
    // unless a lead is waiting.
    layOut();
}

void FinderStrip::layOut()
{
    const auto height = (float) getHeight();
    auto x = (float) margin;

    // The entry gets its bounds even while hidden, but takes up room only when visible: the next
    // item starts at 8 + 260 + 16 = 284 px, or at 8 without it.
    if (entry != nullptr)
    {
        entry->setBounds (margin, (getHeight() - 26) / 2, entryWidth, 26);

        if (entry->isVisible())
            x += (float) entryWidth + 16.0f;
    }

    // The show methods set the patch or the sample and reset the other, so one of them at most
    // takes room before the text.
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

    // The gap of two spaces is added after the area is set, so it is neither underlined nor open
    // to clicks.
    for (auto& run : runs)
    {
        const auto width = textWidth (f, run.text);
        run.area = { x, 0.0f, width, height };
        x += width + f.getStringWidthFloat ("  ");
    }

    // Comes after the loop, as the offers take their bounds from the runs' areas.
    updateOffers();
    repaint();
    tellScreenReader();
}

void FinderStrip::tellScreenReader()
{
    // Each new answer is read out as it comes (the user's eyes are on the
    // chart or elsewhere), and the strip's name carries it for later
    const auto text = getSpokenText();
    // Taken and cleared at once, so a lead goes with one announcement; if the strip isn't showing,
    // it is dropped and not said late.
    auto said = announcementLead;
    announcementLead.clear();

    // layOut also runs for a resize or when the entry opens, so an answer already told is not
    // repeated. A lead is still said, on its own.
    if (text != lastToldText)
    {
        lastToldText = text;

        // The handler's title is the spoken text, so a new answer is a new title to the screen
        // reader.
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);

        if (text.isNotEmpty())
            said = (said + " " + text).trim();
    }

    // An empty answer is not announced, though the change of title above still is.
    if (said.isNotEmpty() && isShowing())
        juce::AccessibilityHandler::postAnnouncement (said, juce::AccessibilityHandler::AnnouncementPriority::medium);
}

std::unique_ptr<juce::AccessibilityHandler> FinderStrip::createAccessibilityHandler()
{
    struct Handler : public juce::AccessibilityHandler
    {
        explicit Handler (FinderStrip& s)
            : AccessibilityHandler (s, juce::AccessibilityRole::staticText), strip (s) {}

        juce::String getTitle() const override
        {
            // Read afresh at each call; with no answer a fixed name is given, so that the strip is
            // not nameless.
            const auto text = strip.getSpokenText();
            return text.isNotEmpty() ? text : TRANS ("Colour finder");
        }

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
        // Expanded by 1 px, so the frame lies round the patch and doesn't cover its edge.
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
            // "Aa" gets 40 px from 4 px in, and the smaller text starts at 46 px, which leaves it
            // 66 of the sample's 112 px.
            g.drawText ("Aa", sampleArea.withWidth (40.0f).translated (4.0f, 0.0f), juce::Justification::centredLeft, false);
            g.setFont (font());
            g.drawText (TRANS ("Text"), sampleArea.withTrimmedLeft (46.0f), juce::Justification::centredLeft, false);
        }
    }

    for (const auto& run : runs)
    {
        g.setColour (run.colour);
        // The font has to be the one layOut measured with, or the text would not fit its area.
        drawTextWithSubscripts (g, font(), run.text, run.area);

        // underlined, as links are: a click selects it
        if (run.pickId != 0)
            g.fillRect (run.area.getX(), run.area.getCentreY() + font().getAscent() / 2.0f + 2.0f,
                        run.area.getWidth(), 1.0f);
    }

    // Where the keyboard is, only while it is here
    g.setColour (pickColour);

    // The offers paint nothing themselves. They are as tall as the strip, so the frame is drawn 4
    // px in at top and bottom and 2 px out at the sides.
    for (const auto& offer : offers)
        if (offer->isVisible() && offer->hasKeyboardFocus (false))
            g.drawRect (offer->getBounds().toFloat().expanded (2.0f, -4.0f), 1.0f);

    // The runs stand left to right at one height, so the first and last areas together span the
    // whole line.
    if (hasKeyboardFocus (false) && ! runs.empty())
        g.drawRect (runs.front().area.getUnion (runs.back().area).expanded (4.0f, -4.0f), 1.0f);
}

void FinderStrip::focusGained (FocusChangeType)    { repaint(); }
void FinderStrip::focusLost (FocusChangeType)      { repaint(); }

// Gives 0 for plain runs and for the gaps between runs, so a caller needs no other test for a
// click that selects nothing.
int FinderStrip::pickAt (juce::Point<float> point) const
{
    for (const auto& run : runs)
        if (run.pickId != 0 && run.area.contains (point))
            return run.pickId;

    return 0;
}

void FinderStrip::mouseMove (const juce::MouseEvent& event)
{
    // The hand shows just where mouseUp would select, as both ask pickAt.
    setMouseCursor (pickAt (event.position) != 0 ? juce::MouseCursor::PointingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
}

void FinderStrip::mouseUp (const juce::MouseEvent& event)
{
    // Goes by where the button is released, and mouseWasClicked rules out a drag that happens to
    // end on an offer.
    if (const auto id = pickAt (event.position); id != 0 && event.mouseWasClicked() && onPick != nullptr)
        onPick (id);
}
