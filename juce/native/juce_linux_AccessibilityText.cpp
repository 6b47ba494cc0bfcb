/*
  ==============================================================================

   AT-SPI 2 for JUCE on Linux: the pieces of text a screen reader asks for.

   Orca and pyatspi read a text by boundaries (GetTextAtOffset, ...Before...,
   ...After...) and by granularities (GetStringAtOffset); JUCE's text
   interface gives only the whole text, so both are found here. And JUCE says
   only that a text changed, where AT-SPI wants what was inserted or deleted,
   so the change is found by comparing the text with the one told before.

   Included by juce_linux_Accessibility.cpp.

  ==============================================================================
*/

namespace juce
{

struct AtspiText
{
    // AtspiTextBoundaryType, as GetText{At,Before,After}Offset number them
    enum class Boundary { character, wordStart, wordEnd, sentenceStart, sentenceEnd, lineStart, lineEnd };

    // AtspiTextGranularity, as GetStringAtOffset numbers them
    enum class Granularity { character, word, sentence, line, paragraph };

    // A piece of the text and where it is
    struct Piece
    {
        String text;
        int start = 0, end = 0;
    };

    static bool isValidBoundary (uint32 type)       { return type <= (uint32) Boundary::lineEnd; }
    static bool isValidGranularity (uint32 type)    { return type <= (uint32) Granularity::paragraph; }

    //==============================================================================
    // The piece at, before or after an offset. An offset outside the text
    // reads as nothing, at the text's nearest end: a client's stale offset
    // gets an answer it can use, not an error
    static Piece at (const String& text, int offset, Boundary type)
    {
        const auto length = text.length();

        if (! isPositiveAndNotGreaterThan (offset, length))
            return outside (text, offset);

        if (type == Boundary::character)
            return offset < length ? piece (text, offset, offset + 1) : piece (text, length, length);

        const auto marks = boundaries (text, type);

        // At the very end: the last piece, unless the text ends with a line
        // break, after which an empty line starts
        if (offset == length && length > 0)
        {
            if ((type == Boundary::lineStart || type == Boundary::lineEnd) && text[length - 1] == '\n')
                return piece (text, length, length);

            --offset;
        }

        const auto index = pieceIndex (marks, offset);
        return piece (text, marks[(size_t) index], marks[(size_t) index + 1]);
    }

    static Piece before (const String& text, int offset, Boundary type)
    {
        if (! isPositiveAndNotGreaterThan (offset, text.length()))
            return outside (text, offset);

        if (type == Boundary::character)
            return offset > 0 ? piece (text, offset - 1, offset) : piece (text, 0, 0);

        const auto current = at (text, offset, type);
        return current.start > 0 ? at (text, current.start - 1, type) : piece (text, 0, 0);
    }

    static Piece after (const String& text, int offset, Boundary type)
    {
        const auto length = text.length();

        if (! isPositiveAndNotGreaterThan (offset, length))
            return outside (text, offset);

        if (type == Boundary::character)
            return offset + 1 < length ? piece (text, offset + 1, offset + 2) : piece (text, length, length);

        const auto current = at (text, offset, type);
        return current.end < length ? at (text, current.end, type) : piece (text, length, length);
    }

    // A word without the spaces around it; a sentence, line or paragraph
    // (lines here are the text's own, between line breaks) without its break
    static Piece stringAt (const String& text, int offset, Granularity granularity)
    {
        const auto length = text.length();

        if (! isPositiveAndBelow (offset, length))
            return outside (text, offset);

        switch (granularity)
        {
            case Granularity::character:
                return piece (text, offset, offset + 1);

            case Granularity::word:
            {
                if (! isWordCharacter (text[offset]))
                    return piece (text, offset, offset);

                int start = offset, end = offset;

                while (start > 0 && isWordCharacter (text[start - 1]))    --start;
                while (end < length && isWordCharacter (text[end]))       ++end;

                return piece (text, start, end);
            }

            case Granularity::sentence:
            {
                auto sentence = at (text, offset, Boundary::sentenceStart);
                return piece (text, sentence.start, sentence.start + sentence.text.trimEnd().length());
            }

            case Granularity::line:
            case Granularity::paragraph:
            {
                auto line = at (text, offset, Boundary::lineStart);
                return piece (text, line.start, line.text.endsWithChar ('\n') ? line.end - 1 : line.end);
            }
        }

        return piece (text, offset, offset);
    }

    //==============================================================================
    // What changed from one text to the next: the part of the old text that
    // went and the part of the new one that came, at the same offset (either
    // may be empty). Typing is one insert, a deletion one delete, a paste
    // over a selection both.
    struct Change
    {
        int offset = 0;
        String removed, inserted;
    };

    static Change changeBetween (const String& before, const String& after)
    {
        const auto oldLength = before.length(), newLength = after.length();
        int prefix = 0;

        while (prefix < oldLength && prefix < newLength && before[prefix] == after[prefix])
            ++prefix;

        int suffix = 0;

        while (suffix < oldLength - prefix && suffix < newLength - prefix
               && before[oldLength - 1 - suffix] == after[newLength - 1 - suffix])
            ++suffix;

        return { prefix, before.substring (prefix, oldLength - suffix), after.substring (prefix, newLength - suffix) };
    }

private:
    static Piece piece (const String& text, int start, int end)
    {
        return { text.substring (start, end), start, end };
    }

    static Piece outside (const String& text, int offset)
    {
        const auto end = offset < 0 ? 0 : text.length();
        return piece (text, end, end);
    }

    static bool isWordCharacter (juce_wchar c)
    {
        return CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '\'';
    }

    static bool isSentenceEnd (const String& text, int index)
    {
        const auto c = text[index];
        return (c == '.' || c == '!' || c == '?')
                 && (index + 1 >= text.length() || CharacterFunctions::isWhitespace (text[index + 1]));
    }

    // Where the pieces of a kind start (or, for the *End kinds, end): always
    // with 0 and the text's length, sorted
    static std::vector<int> boundaries (const String& text, Boundary type)
    {
        const auto length = text.length();
        std::vector<int> marks { 0 };

        const auto add = [&marks] (int offset)
        {
            if (offset > marks.back())
                marks.push_back (offset);
        };

        for (int i = 1; i < length; ++i)
        {
            const auto previous = text[i - 1], current = text[i];

            switch (type)
            {
                // A word starts where a word character follows another kind;
                // ends where another kind follows a word character
                case Boundary::wordStart:
                    if (isWordCharacter (current) && ! isWordCharacter (previous))
                        add (i);
                    break;

                case Boundary::wordEnd:
                    if (isWordCharacter (previous) && ! isWordCharacter (current))
                        add (i);
                    break;

                // A sentence ends at its stop; the next starts after the
                // spaces that follow it
                case Boundary::sentenceStart:
                    if (! CharacterFunctions::isWhitespace (current) && CharacterFunctions::isWhitespace (previous))
                    {
                        int stop = i - 1;

                        while (stop > 0 && CharacterFunctions::isWhitespace (text[stop]))
                            --stop;

                        if (isSentenceEnd (text, stop) || text[i - 1] == '\n')
                            add (i);
                    }
                    break;

                case Boundary::sentenceEnd:
                    if (isSentenceEnd (text, i - 1) || current == '\n')
                        add (i);
                    break;

                // A line starts after a break; ends before one
                case Boundary::lineStart:
                    if (previous == '\n')
                        add (i);
                    break;

                case Boundary::lineEnd:
                    if (current == '\n')
                        add (i);
                    break;

                case Boundary::character:
                    add (i);
                    break;
            }
        }

        if (length > marks.back())
            marks.push_back (length);

        if (marks.size() == 1)
            marks.push_back (0);    // an empty text: one empty piece

        return marks;
    }

    // The index of the piece [marks[i], marks[i + 1]) that holds offset
    static int pieceIndex (const std::vector<int>& marks, int offset)
    {
        const auto next = std::upper_bound (marks.begin(), marks.end(), offset);
        const auto index = (int) std::distance (marks.begin(), next) - 1;
        return jlimit (0, (int) marks.size() - 2, index);
    }
};

} // namespace juce
