/*
 * Holds the list of entries as display texts and derives the swatches from those same texts, so a
 * name or value is written in one place only. The table feeds the parser, the parser fills a
 * vector of swatches on the first call that needs it, and both lookups search that vector.
 * Separator lines stay in the table but never become swatches. Table and vector are built once and
 * don't change afterwards, so references and pointers to them can be kept while the program runs.
 */
#include "colour/ColourCatalogue.h"

namespace ColourCatalogue
{

const std::array<Entry, numEntries>& getEntries()
{
    // IDs run on through the separators, which take every 18th one, so an ID is 18 times the row's
    // index plus the column: C 10 is 2 * 18 + 10 = 46. An entry put in the middle shifts this for
    // all that follow. Each text must keep the four-part form parseSwatch() expects, or its swatch
    // silently drops out of the chart's lookups. Two pairs share a value: aqua with cyan, and
    // fuchsia with magenta.
    static const std::array<Entry, numEntries> entries
    {{
        {   1, "A 1 transparentBlack (0)" },
        {   2, "A 2 transparentWhite (0x00ffffff)" },
        {   3, "A 3 aliceblue (0xfff0f8ff)" },
        {   4, "A 4 antiquewhite (0xfffaebd7)" },
        {   5, "A 5 aqua (0xff00ffff)" },
        {   6, "A 6 aquamarine (0xff7fffd4)" },
        {   7, "A 7 azure (0xfff0ffff)" },
        {   8, "A 8 beige (0xfff5f5dc)" },
        {   9, "A 9 bisque (0xffffe4c4)" },
        {  10, "A 10 black (0xff000000);" },
        {  11, "A 11 blanchedalmond (0xffffebcd)" },
        {  12, "A 12 blue (0xff0000ff)" },
        {  13, "A 13 blueviolet (0xff8a2be2)" },
        {  14, "A 14 brown (0xffa52a2a)" },
        {  15, "A 15 burlywood (0xffdeb887)" },
        {  16, "A 16 cadetblue (0xff5f9ea0)" },
        {  17, "A 17 chartreuse (0xff7fff00)" },
        {  18, "--------------------------------------" },
        {  19, "B 1 chocolate (0xffd2691e)" },
        {  20, "B 2 coral (0xffff7f50)" },
        {  21, "B 3 cornflowerblue (0xff6495ed)" },
        {  22, "B 4 cornsilk (0xfffff8dc)" },
        {  23, "B 5 crimson (0xffdc143c)" },
        {  24, "B 6 cyan (0xff00ffff)" },
        {  25, "B 7 darkblue (0xff00008b)" },
        {  26, "B 8 darkcyan (0xff008b8b)" },
        {  27, "B 9 darkgoldenrod (0xffb8860b)" },
        {  28, "B 10 darkgrey (0xff555555)" },
        {  29, "B 11 darkgreen (0xff006400)" },
        {  30, "B 12 darkkhaki (0xffbdb76b)" },
        {  31, "B 13 darkmagenta (0xff8b008b)" },
        {  32, "B 14 darkolivegreen (0xff556b2f)" },
        {  33, "B 15 darkorange (0xffff8c00)" },
        {  34, "B 16 darkorchid (0xff9932cc)" },
        {  35, "B 17 darkred (0xff8b0000)" },
        {  36, "--------------------------------------" },
        {  37, "C 1 darksalmon (0xffe9967a)" },
        {  38, "C 2 darkseagreen (0xff8fbc8f)" },
        {  39, "C 3 darkslateblue (0xff483d8b)" },
        {  40, "C 4 darkslategrey (0xff2f4f4f)" },
        {  41, "C 5 darkturquoise (0xff00ced1)" },
        {  42, "C 6 darkviolet (0xff9400d3)" },
        {  43, "C 7 deeppink (0xffff1493)" },
        {  44, "C 8 deepskyblue (0xff00bfff)" },
        {  45, "C 9 dimgrey (0xff696969)" },
        {  46, "C 10 dodgerblue (0xff1e90ff)" },
        {  47, "C 11 firebrick (0xffb22222)" },
        {  48, "C 12 floralwhite (0xfffffaf0)" },
        {  49, "C 13 forestgreen (0xff228b22)" },
        {  50, "C 14 fuchsia (0xffff00ff)" },
        {  51, "C 15 gainsboro (0xffdcdcdc)" },
        {  52, "C 16 ghostwhite (0xfff8f8ff)" },
        {  53, "C 17 gold (0xffffd700)" },
        {  54, "--------------------------------------" },
        {  55, "D 1 goldenrod (0xffdaa520)" },
        {  56, "D 2 grey (0xff808080)" },
        {  57, "D 3 green (0xff008000)" },
        {  58, "D 4 greenyellow (0xffadff2f)" },
        {  59, "D 5 honeydew (0xfff0fff0)" },
        {  60, "D 6 hotpink (0xffff69b4)" },
        {  61, "D 7 indianred (0xffcd5c5c)" },
        {  62, "D 8 indigo (0xff4b0082)" },
        {  63, "D 9 ivory (0xfffffff0)" },
        {  64, "D 10 khaki (0xfff0e68c)" },
        {  65, "D 11 lavender (0xffe6e6fa)" },
        {  66, "D 12 lavenderblush (0xfffff0f5)" },
        {  67, "D 13 lawngreen (0xff7cfc00)" },
        {  68, "D 14 lemonchiffon (0xfffffacd)" },
        {  69, "D 15 lightblue (0xffadd8e6)" },
        {  70, "D 16 lightcoral (0xfff08080)" },
        {  71, "D 17 lightcyan (0xffe0ffff)" },
        {  72, "--------------------------------------" },
        {  73, "E 1 lightgoldenrodyellow (0xfffafad2)" },
        {  74, "E 2 lightgreen (0xff90ee90)" },
        {  75, "E 3 lightgrey (0xffd3d3d3)" },
        {  76, "E 4 lightpink (0xffffb6c1)" },
        {  77, "E 5 lightsalmon (0xffffa07a)" },
        {  78, "E 6 lightseagreen (0xff20b2aa)" },
        {  79, "E 7 lightskyblue (0xff87cefa)" },
        {  80, "E 8 lightslategrey (0xff778899)" },
        {  81, "E 9 lightsteelblue (0xffb0c4de)" },
        {  82, "E 10 lightyellow (0xffffffe0)" },
        {  83, "E 11 lime (0xff00ff00)" },
        {  84, "E 12 limegreen (0xff32cd32)" },
        {  85, "E 13 linen (0xfffaf0e6)" },
        {  86, "E 14 magenta (0xffff00ff)" },
        {  87, "E 15 maroon (0xff800000)" },
        {  88, "E 16 mediumaquamarine (0xff66cdaa)" },
        {  89, "E 17 mediumblue (0xff0000cd)" },
        {  90, "------------------------------------" },
        {  91, "F 1 mediumorchid (0xffba55d3)" },
        {  92, "F 2 mediumpurple (0xff9370db)" },
        {  93, "F 3 mediumseagreen (0xff3cb371)" },
        {  94, "F 4 mediumslateblue (0xff7b68ee)" },
        {  95, "F 5 mediumspringgreen (0xff00fa9a)" },
        {  96, "F 6 mediumturquoise (0xff48d1cc)" },
        {  97, "F 7 mediumvioletred (0xffc71585)" },
        {  98, "F 8 midnightblue (0xff191970)" },
        {  99, "F 9 mintcream (0xfff5fffa)" },
        { 100, "F 10 mistyrose (0xffffe4e1)" },
        { 101, "F 11 moccasin (0xffffe4b5)" },
        { 102, "F 12 navajowhite (0xffffdead)" },
        { 103, "F 13 navy (0xff000080)" },
        { 104, "F 14 oldlace (0xfffdf5e6)" },
        { 105, "F 15 olive (0xff808000)" },
        { 106, "F 16 olivedrab (0xff6b8e23)" },
        { 107, "F 17 orange (0xffffa500)" },
        { 108, "------------------------------------" },
        { 109, "G 1 orangered (0xffff4500)" },
        { 110, "G 2 orchid (0xffda70d6)" },
        { 111, "G 3 palegoldenrod (0xffeee8aa)" },
        { 112, "G 4 palegreen (0xff98fb98)" },
        { 113, "G 5 paleturquoise (0xffafeeee)" },
        { 114, "G 6 palevioletred (0xffdb7093)" },
        { 115, "G 7 papayawhip (0xffffefd5)" },
        { 116, "G 8 peachpuff (0xffffdab9)" },
        { 117, "G 9 peru (0xffcd853f)" },
        { 118, "G 10 pink (0xffffc0cb)" },
        { 119, "G 11 plum (0xffdda0dd)" },
        { 120, "G 12 powderblue (0xffb0e0e6)" },
        { 121, "G 13 purple (0xff800080)" },
        { 122, "G 14 rebeccapurple (0xff663399)" },
        { 123, "G 15 red (0xffff0000)" },
        { 124, "G 16 rosybrown (0xffbc8f8f)" },
        { 125, "G 17 royalblue (0xff4169e1)" },
        { 126, "-------------------------------------" },
        { 127, "H 1 saddlebrown (0xff8b4513)" },
        { 128, "H 2 salmon (0xfffa8072)" },
        { 129, "H 3 sandybrown (0xfff4a460)" },
        { 130, "H 4 seagreen (0xff2e8b57)" },
        { 131, "H 5 seashell (0xfffff5ee)" },
        { 132, "H 6 sienna (0xffa0522d)" },
        { 133, "H 7 silver (0xffc0c0c0)" },
        { 134, "H 8 skyblue (0xff87ceeb)" },
        { 135, "H 9 slateblue (0xff6a5acd)" },
        { 136, "H 10 slategrey (0xff708090)" },
        { 137, "H 11 snow (0xfffffafa);" },
        { 138, "H 12 springgreen (0xff00ff7f)" },
        { 139, "H 13 steelblue (0xff4682b4)" },
        { 140, "H 14 tan (0xffd2b48c)" },
        { 141, "H 15 teal (0xff008080)" },
        { 142, "H 16 thistle (0xffd8bfd8)" },
        { 143, "H 17 tomato (0xffff6347)" },
        { 144, "------------------------------------" },
        { 145, "I 1 turquoise (0xff40e0d0)" },
        { 146, "I 2 violet (0xffee82ee)" },
        { 147, "I 3 wheat (0xfff5deb3)" },
        { 148, "I 4 white (0xffffffff)" },
        { 149, "I 5 whitesmoke (0xfff5f5f5)" },
        { 150, "I 6 yellow (0xffffff00)" },
        { 151, "I 7 yellowgreen (0xff9acd32)" },    }};

    return entries;
}

// Returns false for a text that isn't a swatch, such as a separator. The result is written only
// after every check has passed, so a failed call leaves it as it was.
bool parseSwatch (const Entry& entry, Swatch& result)
{
    // "C 10 dodgerblue (0xff1e90ff)", possibly followed by a stray ';'
    const auto text = juce::String (entry.text);
    // Each single space splits, so a doubled space gives an empty extra token and the entry is
    // turned down by the count below.
    auto tokens = juce::StringArray::fromTokens (text, " ", {});

    // A separator is one run of dashes, hence one token, and ends here.
    if (tokens.size() != 4 || tokens[0].length() != 1)
        return false;

    const auto row = tokens[0][0];
    const auto column = tokens[1].getIntValue();

    // getIntValue() reads leading digits and ignores the rest, so "10x" would count as 10 without
    // the digits check. An empty token passes that check but reads as 0, which the lower limit
    // catches.
    if (row < 'A' || row > 'I' || ! tokens[1].containsOnly ("0123456789") || column < 1 || column > 17)
        return false;

    // Cutting at the closing bracket drops whatever follows it: "(0xff000000);" gives
    // "0xff000000".
    const auto value = tokens[3].fromFirstOccurrenceOf ("(", false, false)
                                .upToFirstOccurrenceOf (")", false, false);

    // Needed because the cut above is lenient: with no closing bracket it would keep the whole
    // rest of the token, and it would skip any characters before the opening one.
    if (! tokens[3].startsWithChar ('(') || ! tokens[3].contains (")"))
        return false;

    // Stays 0 for the short form "0", which transparentBlack uses.
    juce::uint32 argb = 0;

    // Ten characters are "0x" and eight lowercase digits, alpha first, so a value lacking its
    // alpha pair is refused instead of being read as a transparent colour. The hex value comes
    // back as a signed int, negative for opaque colours such as 0xff1e90ff; the cast restores the
    // unsigned bits.
    if (value.startsWith ("0x") && value.length() == 10 && value.substring (2).containsOnly ("0123456789abcdef"))
        argb = (juce::uint32) value.substring (2).getHexValue32();
    else if (value != "0")
        return false;

    result.id = entry.id;
    // The range check above has left only 'A' to 'I', so narrowing to char loses nothing.
    result.row = (char) row;
    result.column = column;
    result.name = tokens[2];
    result.colour = juce::Colour (argb);
    return true;
}

const std::vector<Swatch>& getSwatches()
{
    // Filled by the first caller; C++ makes other threads wait until a static local's initialiser
    // has finished.
    static const std::vector<Swatch> swatches = []
    {
        std::vector<Swatch> result;

        for (const auto& entry : getEntries())
        {
            Swatch swatch;

            // Skipping separators means a position here is not the ID minus one: B 1 has ID 19 but
            // sits at index 17.
            if (parseSwatch (entry, swatch))
                result.push_back (swatch);
        }

        return result;
    }();

    return swatches;
}

// The ID is compared, not used as an index, because of the gaps the separators leave. Gives
// nullptr for a separator (18, say), for 0 and for numbers past the end, so callers must check
// before using the result.
const Swatch* findById (int id)
{
    for (const auto& swatch : getSwatches())
        if (swatch.id == id)
            return &swatch;

    return nullptr;
}

// Matches the whole name in any case: "DodgerBlue" finds entry 46, "dodger" finds nothing and
// gives nullptr. Names that share a colour still lead to their own entries, "aqua" to 5 and "cyan"
// to 24.
const Swatch* findByName (const juce::String& name)
{
    for (const auto& swatch : getSwatches())
        if (swatch.name.equalsIgnoreCase (name))
            return &swatch;

    return nullptr;
}

} // namespace ColourCatalogue
