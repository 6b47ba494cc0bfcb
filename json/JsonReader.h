#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

// JSON from outside read by RapidJSON's iterative parser, which follows
// brackets without recursion and keeps no state beyond the document, so it
// may run on any thread. What the text may do is bounded all the same:
//  - text nested deeper than maxDepth is refused (whoever walks the value
//    afterwards may recurse);
//  - half a surrogate pair ("\ud83d" alone) reads as U+FFFD, a whole pair as
//    one character;
//  - an integer beyond 64 bits reads as a double;
//  - strings are kept as their bytes: bytes that are not UTF-8 are for the
//    reader of the document to mend.
namespace JsonReader
{
    // What was wrong, or nothing once `document` holds the value
    std::optional<std::string> parse (std::string_view text, rapidjson::Document& document, int maxDepth);
}
