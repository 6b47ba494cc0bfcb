#include "lsp/ColourFeatures.h"
#include "lsp/Documents.h"
#include "lsp/LanguageServer.h"
#include "lsp/JsonMessage.h"
#include "lsp/MessageReader.h"
#include "scan/ScanFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

namespace
{
    // What the reader makes of a stream: "message:…", "problem:…" each
    std::vector<std::string> read (const std::string& bytes)
    {
        std::stringbuf input (bytes);
        MessageReader reader (input);
        std::vector<std::string> result;

        for (auto r = reader.next(); r.kind != MessageReader::Result::Kind::end; r = reader.next())
            result.push_back ((r.kind == MessageReader::Result::Kind::message ? "message:" : "problem:") + r.text);

        return result;
    }
}

TEST (MessageReader, FramesMessagesAndStepsOverWhatIsWrong)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> read;
    };

    const std::string longLine (5000, 'x');

    const Case cases[]
    {
        { "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull",      { "message:{}", "message:null" } },
        // any case, other headers, bare LF, blank lines between messages
        { "content-length:2\nContent-Type: x\n\n[]\r\n\r\nCONTENT-LENGTH:  1 \r\n\r\n7", { "message:[]", "message:7" } },
        { "Content-Length: 0\r\n\r\n",                                  { "message:" } },
        { "Content-Type: a\r\n\r\nContent-Length: 1\r\n\r\n1",         { "problem:a message without a Content-Length header", "message:1" } },
        { "Content-Length: -5\r\n\r\nContent-Length: 1\r\n\r\n1",      { "problem:a Content-Length that is not a number: '-5'", "message:1" } },
        { "Content-Length: 1e3\r\n\r\n",                                { "problem:a Content-Length that is not a number: '1e3'" } },
        { "hello\r\n\r\n",                                              { "problem:a header line that is not 'Name: value'" } },
        { "X: " + longLine + "\r\n\r\nContent-Length: 1\r\n\r\n1",     { "problem:a header line longer than 4096 bytes", "message:1" } },
        { "Content-Length: 99999999999\r\n\r\nabc",                     { "problem:a message of 99999999999 bytes, more than the 64 MiB allowed" } },
        { "Content-Length: 10\r\n\r\nabc",                              { "problem:the input ended inside a message" } },
        { "Content-Length: 3\r\n",                                      {} },
        { "",                                                           {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (read (c.bytes), c.read) << c.bytes.substr (0, 60);
}

TEST (JsonMessage, RefusesDeepNestingAndFramesWhatItWrites)
{
    juce::var value;
    EXPECT_TRUE (JsonMessage::parse (std::string (64, '[') + std::string (64, ']'), value).wasOk());
    EXPECT_TRUE (JsonMessage::parse (std::string (65, '[') + std::string (65, ']'), value).failed());
    // Brackets inside strings are text, not nesting
    EXPECT_TRUE (JsonMessage::parse ("{\"a\": \"" + std::string (1000, '[') + "\\\"\"}", value).wasOk());
    EXPECT_TRUE (JsonMessage::parse ("42", value).wasOk());
    EXPECT_EQ ((int) value, 42);
    EXPECT_TRUE (JsonMessage::parse ("{\"a\": ", value).failed());

    // An integer too long for int64 reads as a double, never overflowing
    ASSERT_TRUE (JsonMessage::parse ("[123456789012345678901234, -99999999999999999999, 9223372036854775807]", value).wasOk());
    EXPECT_TRUE (value[0].isDouble());
    EXPECT_DOUBLE_EQ ((double) value[0], 1.23456789012345678901234e23);
    EXPECT_DOUBLE_EQ ((double) value[1], -1e20);
    EXPECT_EQ ((juce::int64) value[2], std::numeric_limits<juce::int64>::max());

    // The length counts the bytes that follow the blank line, whatever JUCE
    // makes of text beyond ASCII; the text reads back the same
    const auto text = juce::String::fromUTF8 ("gr\xc3\xbcn \xf0\x9f\x98\x80");
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("text", text);
    const auto framed = JsonMessage::frame (object.get());
    const auto body = framed.substr (framed.find ("\r\n\r\n") + 4);
    EXPECT_EQ (framed.substr (0, framed.find ("\r\n\r\n")), "Content-Length: " + std::to_string (body.size()));
    ASSERT_TRUE (JsonMessage::parse (body, value).wasOk());
    EXPECT_EQ (value["text"].toString(), text);
}

// What a client may put in a message's JSON, and what the session is handed
TEST (JsonMessage, ReadsHostileTextWithinItsBounds)
{
    const auto deep = [] (int levels) { return std::string ((size_t) levels, '[') + std::string ((size_t) levels, ']'); };

    struct Case
    {
        const char* what;
        std::string json;
        bool reads;
    };

    const Case cases[]
    {
        { "nesting at the limit",                    deep (64),                                         true },
        { "nesting past it",                         deep (65),                                         false },
        { "brackets in a string are text",           "{\"a\": \"" + std::string (1000, '[') + "\\\"\"}", true },
        // A quote that some parsers take for a string's start must not hide
        // the brackets after it from the count, nor make the parser recurse
        { "deep after a single quote",               "['\"'," + std::string (40000, '['),              false },
        { "deep after a quoted single quote",        "[\"'\"," + deep (40000) + "]",                  false },
        { "an exponent past any double",             "{\"a\": 1E6666666666}",                         false },
        { "a single-quoted string",                  "{'a': 1}",                                        false },
        { "trailing text",                           "{} x",                                            false },
        { "unfinished",                              "{\"a\": ",                                      false },
        { "not an object",                           "42",                                              true },
    };

    for (const auto& c : cases)
    {
        juce::var value;
        EXPECT_EQ (JsonMessage::parse (c.json, value).wasOk(), c.reads) << c.what;
    }
}

TEST (JsonMessage, ReadsTextAsTheEditorMeansIt)
{
    const auto read = [] (const std::string& json)
    {
        juce::var value;
        EXPECT_TRUE (JsonMessage::parse (json, value).wasOk()) << json;
        return value.toString();
    };

    const auto utf8 = [] (const char* bytes) { return juce::String::fromUTF8 (bytes); };

    // A pair of escapes is one character; half a pair is U+FFFD, and
    // whatever follows it is kept
    EXPECT_EQ (read (R"("\ud83d\ude00")"), utf8 ("\xf0\x9f\x98\x80"));
    EXPECT_EQ (read (R"("\ud83dA")"), utf8 ("\xef\xbf\xbd" "A"));
    EXPECT_EQ (read (R"("\ud83d\u0041")"), utf8 ("\xef\xbf\xbd" "A"));
    EXPECT_EQ (read (R"("x\ude00\ud83d")"), utf8 ("x\xef\xbf\xbd\xef\xbf\xbd"));
    EXPECT_EQ (read (R"("\\ud83d")"), "\\ud83d");

    // A byte that is not UTF-8 reads as U+FFFD, and only that byte
    EXPECT_EQ (read ("\"\xc3\xa9\xff\xf0\x9f\x8e\xa8\xc3\""), utf8 ("\xc3\xa9\xef\xbf\xbd\xf0\x9f\x8e\xa8\xef\xbf\xbd"));
    EXPECT_EQ (read ("\"\xed\xa0\x80\""), utf8 ("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"));

    // Written back, text beyond ASCII is escaped, and reads the same
    const auto text = utf8 ("gr\xc3\xbcn \xf0\x9f\x98\x80 \x7f \x07");
    const auto json = JsonMessage::toJson (text);
    EXPECT_TRUE (std::all_of (json.begin(), json.end(), [] (char c) { return c >= 0x20 && c < 0x7f; })) << json;
    EXPECT_EQ (read (json), text);
}

TEST (Documents, AppliesEditsInTheAgreedUnitsAndStaysWithinItsBounds)
{
    Documents documents;
    // "😀" is 2 UTF-16 units and 4 bytes; the edit replaces "b"
    ASSERT_FALSE (documents.open ("u", "a\xf0\x9f\x98\x80" "b\nc", 1, "cpp"));

    using P = SourcePositions::Position;
    CppTokens::Edit edit;
    ASSERT_FALSE (documents.change ("u", 2, { { P { 0, 3 }, P { 0, 4 }, "B" } }, SourcePositions::Unit::utf16, &edit));
    EXPECT_EQ (documents.find ("u")->text, "a\xf0\x9f\x98\x80" "B\nc");

    // What was left as it was: five bytes before the change, two after
    EXPECT_EQ (edit.unchangedPrefix, 5u);
    EXPECT_EQ (edit.unchangedSuffix, 2u);
    EXPECT_EQ (edit.sizeBefore, 8u);
    ASSERT_FALSE (documents.change ("u", 3, { { P { 0, 5 }, P { 1, 0 }, "" } }, SourcePositions::Unit::utf8));
    EXPECT_EQ (documents.find ("u")->text, "a\xf0\x9f\x98\x80" "c");
    EXPECT_EQ (documents.find ("u")->version, 3);

    // Several changes, each on what the one before left; then a whole text
    ASSERT_FALSE (documents.change ("u", 4, { { P { 0, 2 }, P { 0, 3 }, "xy" }, { P { 0, 0 }, P { 0, 1 }, "" } },
                                    SourcePositions::Unit::utf8, &edit));
    EXPECT_EQ (documents.find ("u")->text, "\xf0xy\x98\x80" "c");
    // Two changes make one span: from the first byte to the second's end
    EXPECT_EQ (edit.unchangedPrefix, 0u);
    EXPECT_EQ (edit.unchangedSuffix, 3u);

    ASSERT_FALSE (documents.change ("u", 4, { { P { 0, 0 }, P { 0, 1 }, "" }, { {}, {}, "whole" } },
                                    SourcePositions::Unit::utf16, &edit));
    EXPECT_EQ (documents.find ("u")->text, "whole");
    EXPECT_EQ (edit.unchangedPrefix + edit.unchangedSuffix, 0u);

    // A range the wrong way round or past the end is clamped, not trusted
    ASSERT_FALSE (documents.change ("u", 5, { { P { 0, 4 }, P { 0, 1 }, "!" }, { P { 9, 9 }, P { 9, 9 }, "?" } }, SourcePositions::Unit::utf16));
    EXPECT_EQ (documents.find ("u")->text, "whol!e?");

    EXPECT_TRUE (documents.change ("never", 1, {}, SourcePositions::Unit::utf16).has_value());
    EXPECT_TRUE (documents.close ("never").has_value());

    // Too large alone, and too much together: refused, and the count of
    // bytes held stays true through closes
    EXPECT_TRUE (documents.open ("big", std::string (Documents::maxDocumentBytes + 1, 'x'), 1, "cpp").has_value());
    EXPECT_EQ (documents.find ("big"), nullptr);

    for (int i = 0; i < 15; ++i)
        ASSERT_FALSE (documents.open ("d" + std::to_string (i), std::string (Documents::maxDocumentBytes, 'x'), 1, "cpp"));

    EXPECT_TRUE (documents.open ("one-more", std::string (Documents::maxDocumentBytes, 'x'), 1, "cpp").has_value());
    EXPECT_TRUE (documents.change ("d0", 2, { { P { 0, 0 }, P { 0, 0 }, "y" } }, SourcePositions::Unit::utf8).has_value());
    EXPECT_EQ (documents.find ("d0"), nullptr);

    for (int i = 1; i < 15; ++i)
        ASSERT_FALSE (documents.close ("d" + std::to_string (i)));

    EXPECT_EQ (documents.count(), 1u);
    EXPECT_EQ (documents.totalBytes(), documents.find ("u")->text.size());
}

//==============================================================================
// A session driven in-process, its answers read back from what it wrote
namespace
{
    juce::var json (const juce::String& text)
    {
        juce::var value;
        EXPECT_TRUE (JsonMessage::parse (text.toStdString(), value).wasOk()) << text;
        return value;
    }

    juce::String quoted (const juce::String& text)
    {
        return JsonMessage::toJson (text);
    }

    struct Client
    {
        std::ostringstream written;
        LanguageServer::Session session { written };
        int nextId = 1;

        Client()
        {
            request ("initialize", json (R"({"capabilities": {}})"));
        }

        void send (const juce::String& method, const juce::var& params, const juce::var& id = {})
        {
            juce::DynamicObject::Ptr message (new juce::DynamicObject());
            message->setProperty ("jsonrpc", "2.0");
            message->setProperty ("method", method);
            message->setProperty ("params", params);

            if (! id.isVoid())
                message->setProperty ("id", id);

            session.receive (message.get());
        }

        // The messages written since the last call, parsed
        std::vector<juce::var> take()
        {
            std::vector<juce::var> messages;
            auto text = written.str();
            written.str ({});

            for (size_t at = 0; (at = text.find ("\r\n\r\n", at)) != std::string::npos;)
            {
                const auto header = text.rfind ("Content-Length: ", at);
                const auto length = std::stoul (text.substr (header + 16, at - header - 16));
                juce::var value;
                EXPECT_TRUE (JsonMessage::parse (text.substr (at + 4, length), value).wasOk());
                messages.push_back (value);
                at += 4 + length;
            }

            return messages;
        }

        juce::var request (const juce::String& method, const juce::var& params)
        {
            const auto id = nextId++;
            send (method, params, id);

            for (const auto& message : take())
                if (message["id"] == juce::var (id))
                    return message["result"];

            return {};
        }

        void open (const juce::String& uri, const juce::String& text)
        {
            send ("textDocument/didOpen", json ("{\"textDocument\": {\"uri\": " + quoted (uri)
                                                + ", \"languageId\": \"cpp\", \"version\": 1, \"text\": "
                                                + quoted (text) + "}}"));
        }

        void edit (const juce::String& uri, int line, int from, int to, const juce::String& text)
        {
            send ("textDocument/didChange",
                  json ("{\"textDocument\": {\"uri\": " + quoted (uri) + ", \"version\": 2}, "
                        "\"contentChanges\": [{\"range\": {\"start\": {\"line\": " + juce::String (line)
                        + ", \"character\": " + juce::String (from) + "}, \"end\": {\"line\": " + juce::String (line)
                        + ", \"character\": " + juce::String (to) + "}}, \"text\": " + quoted (text) + "}]}"));
        }

        juce::String colours (const juce::String& uri)
        {
            return JsonMessage::toJson (request ("textDocument/documentColor",
                                                 json ("{\"textDocument\": {\"uri\": " + quoted (uri) + "}}")));
        }
    };
}

// After edits that change how the rest of the text reads (a comment opened
// over colours, a string closed), and edits to two documents in turn, the
// colours are those of a session that opens the final texts afresh
TEST (LanguageServer, ColoursAfterEditsAreThoseOfTheTextOpenedAfresh)
{
    const juce::String first = "auto a = juce::Colour (0xff1e90ff);\n"
                               "auto b = juce::Colours::red;\n"
                               "auto c = \"#123456\";\n";
    const juce::String second = "auto d = Colour (0x80ff0000);\n";

    struct Edit
    {
        const char* uri;
        int line, from, to;
        const char* text;
    };

    const Edit edits[]
    {
        { "file:///a.cpp", 1, 0, 0, "/* " },           // b and c now inside an open comment
        { "file:///b.cpp", 0, 0, 0, "// " },           // another document between
        { "file:///a.cpp", 2, 19, 19, " */" },         // the comment closed after c's string
        { "file:///b.cpp", 0, 0, 3, "" },
        { "file:///a.cpp", 0, 31, 33, "" },            // 0xff1e90: six digits now
        { "file:///a.cpp", 2, 9, 9, "R\"x(" },         // c's string becomes an unclosed raw string
    };

    std::map<juce::String, juce::String> texts { { "file:///a.cpp", first }, { "file:///b.cpp", second } };
    Client client;

    for (const auto& [uri, text] : texts)
        client.open (uri, text);

    client.colours ("file:///a.cpp");

    for (const auto& e : edits)
    {
        // The same edit, made here to the text (all ASCII: characters are bytes)
        auto& text = texts[e.uri];
        auto lineStart = 0;

        for (int line = 0; line < e.line; ++line)
            lineStart = text.indexOfChar (lineStart, '\n') + 1;

        text = text.replaceSection (lineStart + e.from, e.to - e.from, e.text);

        client.edit (e.uri, e.line, e.from, e.to, e.text);
        const auto edited = client.colours (e.uri);

        Client fresh;
        fresh.open (e.uri, text);
        EXPECT_EQ (edited, fresh.colours (e.uri)) << e.uri << ":\n" << text;
    }

    // The last edit left a's text with a six-digit colour and an open raw string
    EXPECT_EQ (texts["file:///a.cpp"].toStdString(), "auto a = juce::Colour (0xff1e90);\n/* auto b = juce::Colours::red;\nauto c = R\"x(\"#123456\"; */\n");
}

// Diagnostics wait while messages do, when the server is told to let them:
// then only the last of several edits is published
TEST (LanguageServer, DeferredDiagnosticsArePublishedOnceForTheLastEdit)
{
    Client client;
    client.session.deferDiagnostics = true;
    client.open ("file:///a.cpp", "auto a = Colour (0x1e90ff);\n");
    client.edit ("file:///a.cpp", 0, 0, 0, "\n");
    client.edit ("file:///a.cpp", 0, 0, 0, "\n");
    EXPECT_TRUE (client.take().empty());

    client.session.publishDiagnostics();
    const auto published = client.take();
    ASSERT_EQ (published.size(), 1u);
    EXPECT_EQ (published[0]["method"].toString(), "textDocument/publishDiagnostics");
    EXPECT_EQ ((int) published[0]["params"]["diagnostics"][0]["range"]["start"]["line"], 2);

    client.session.publishDiagnostics();
    EXPECT_TRUE (client.take().empty());
}

//==============================================================================
// What the rules say of a scan and how each reader is told: --scan's three
// formats and the language server's answers, from literals made here as the
// reader hands them over (ASCII code from column 10: columns are bytes)
namespace
{
    ScanReport::Literal written (const std::string& code, juce::uint32 argb, int line = 1)
    {
        ScanReport::Literal literal;
        literal.range = { line, 10, line, 10 + (int) code.size() };
        literal.begin = 0;
        literal.end = (std::uint32_t) code.size();
        literal.replaceRange = literal.range;
        literal.code = code;
        literal.colour = juce::Colour (argb);
        literal.qualified = code.rfind ("juce::", 0) == 0;

        if (code.find ("Colours::") != std::string::npos)
            literal.form = ColourLiterals::Form::name;

        return literal;
    }

    // Where `part` stands in the literal's code
    ScanReport::Range partOf (const ScanReport::Literal& literal, const std::string& part)
    {
        const auto at = (int) literal.code.find (part);
        EXPECT_GE (at, 0) << part << " in " << literal.code;
        return { literal.range.line, literal.range.column + at, literal.range.line, literal.range.column + at + (int) part.size() };
    }

    // Six hex digits, as the reader marks them: `digits` is the number or
    // string in the code, `fix` it with ff put in
    ScanReport::Literal trapped (const std::string& code, const std::string& digits, const std::string& fix,
                                 juce::uint32 argb, bool meant)
    {
        auto literal = written (code, argb);
        literal.alphaLeftOut = true;
        literal.fixRange = partOf (literal, digits);
        literal.fixText = fix;
        literal.transparencyMeant = meant;
        return literal;
    }

    struct Scanned
    {
        std::vector<ScanReport::File> files;
        std::vector<ScanReport::Diagnostic> diagnostics;
        ScanReport::Settings settings;

        explicit Scanned (std::vector<ScanReport::Literal> literals, std::string juceVersion = {})
        {
            files.push_back ({ "src/Look.cpp", std::move (literals), 0 });
            settings.juceVersion = std::move (juceVersion);
            diagnostics = ScanReport::apply (files, settings);
        }

        std::string report (ScanFormats::Format format) const
        {
            std::ostringstream out;
            ScanFormats::write (format, files, diagnostics, out, settings);
            return out.str();
        }

        std::vector<std::string> textLines() const
        {
            std::vector<std::string> lines;
            std::istringstream in (report (ScanFormats::Format::text));

            for (std::string line; std::getline (in, line);)
                lines.push_back (line);

            return lines;
        }

        std::vector<juce::var> jsonLines() const
        {
            std::vector<juce::var> lines;
            std::istringstream in (report (ScanFormats::Format::json));

            for (std::string line; std::getline (in, line);)
                lines.push_back (json (line));

            return lines;
        }

        juce::var sarif() const  { return json (report (ScanFormats::Format::sarif)); }

        // The language server's view of the same file, its text not needed
        ColourFeatures::Analysis analysis() const
        {
            ColourFeatures::Analysis result;
            result.file = files.front();
            result.literalsFound = result.file.literals.size();
            result.diagnostics = diagnostics;
            return result;
        }
    };

    juce::var lspRange (const ScanReport::Range& range)  { return ColourFeatures::rangeOf (range); }

    bool sameRange (const ScanReport::Range& a, const ScanReport::Range& b)
    {
        return a.line == b.line && a.column == b.column && a.endLine == b.endLine && a.endColumn == b.endColumn;
    }

    juce::String textOf (const juce::var& hover)  { return hover["contents"]["value"].toString(); }

    juce::var hoverOver (const ColourFeatures::Analysis& analysis, const ScanReport::Literal& literal)
    {
        return ColourFeatures::hover (analysis, { literal.range.line - 1, literal.range.column });
    }
}

// Six digits where the transparency looks meant (a GUI-editor file, a fade):
// the preferred fix writes the alpha 0 out, the opaque one comes second, and
// every reader is offered both in that order; in hand-written code the
// opaque fix is the one
TEST (ScanRules, TheTrapsFixKeepsATransparencyThatLooksMeant)
{
    struct Case
    {
        const char* code;
        const char* digits;
        const char* fix;
        bool meant;
        std::vector<std::string> fixes;     // in order
    };

    const Case cases[]
    {
        { "juce::Colour (0x1e90ff)",            "0x1e90ff",      "0xff1e90ff",      true,  { "0x001e90ff", "0xff1e90ff" } },
        { "juce::Colour (0X1E90FFu)",           "0X1E90FFu",     "0XFF1E90FFu",     true,  { "0X001E90FFu", "0XFF1E90FFu" } },
        { "Colour (0xff00ff)",                  "0xff00ff",      "0xffff00ff",      true,  { "0x00ff00ff", "0xffff00ff" } },
        { "Colour (0x1e'90'ff)",                "0x1e'90'ff",    "0xff1e'90'ff",    true,  { "0x001e'90'ff", "0xff1e'90'ff" } },
        { "Colour::fromString (\"#1e90ff\")",   "\"#1e90ff\"",   "\"#ff1e90ff\"",   true,  { "\"#001e90ff\"", "\"#ff1e90ff\"" } },
        { "Colour::fromString (\"0x1e90ff\")",  "\"0x1e90ff\"",  "\"0xff1e90ff\"",  true,  { "\"0x001e90ff\"", "\"0xff1e90ff\"" } },
        { "Colour::fromString (\"1E90FF\")",    "\"1E90FF\"",    "\"FF1E90FF\"",    true,  { "\"001E90FF\"", "\"FF1E90FF\"" } },
        { "juce::Colour (0x1e90ff)",            "0x1e90ff",      "0xff1e90ff",      false, { "0xff1e90ff" } },
        { "Colour::fromString (\"#1e90ff\")",   "\"#1e90ff\"",   "\"#ff1e90ff\"",   false, { "\"#ff1e90ff\"" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.code) + (c.meant ? " (meant)" : " (hand-written)"));
        const auto argb = juce::Colour::fromString (juce::String (c.fix).unquoted()).withAlpha ((juce::uint8) 0).getARGB();
        const Scanned scan ({ trapped (c.code, c.digits, c.fix, argb, c.meant) });
        const auto& literal = scan.files[0].literals[0];

        ASSERT_EQ (scan.diagnostics.size(), 1u);
        const auto& d = scan.diagnostics[0];
        EXPECT_EQ (d.rule, ScanReport::Rule::alphaTrap);

        std::vector<std::string> fixes;

        for (const auto& fix : d.fixes)
        {
            fixes.push_back (fix.text);
            EXPECT_TRUE (sameRange (fix.range, literal.fixRange)) << fix.text;
        }

        EXPECT_EQ (fixes, c.fixes);

        // Each applied gives the colour it says: the alpha written out as 0,
        // or as ff
        for (size_t i = 0; i < fixes.size(); ++i)
            EXPECT_EQ (juce::Colour::fromString (juce::String (fixes[i]).unquoted().removeCharacters ("'uU")).getAlpha(),
                       c.meant && i == 0 ? 0 : 255) << fixes[i];

        // The message says which is which
        const auto says = c.meant ? "fully transparent, which looks meant here; write " + c.fixes[0] + " to say so, or "
                                  : std::string ("fully transparent; write ");
        EXPECT_NE (d.message.find (says + c.fix + " for the opaque colour (nearest "), std::string::npos) << d.message;
        EXPECT_EQ (d.message.find ("looks meant") != std::string::npos, c.meant) << d.message;

        // JSON: "fix" the preferred, as before; "fixes" all, where there is a choice
        const auto diagnostic = scan.jsonLines().at (0)["diagnostics"][0];
        EXPECT_EQ (diagnostic["fix"]["text"].toString().toStdString(), c.fixes[0]);
        EXPECT_EQ (diagnostic.hasProperty ("fixes"), c.meant);

        for (int i = 0; i < diagnostic["fixes"].size(); ++i)
        {
            EXPECT_EQ (diagnostic["fixes"][i]["text"].toString().toStdString(), c.fixes[(size_t) i]);
            EXPECT_EQ (diagnostic["fixes"][i]["description"].toString().toStdString(), d.fixes[(size_t) i].description);
            EXPECT_EQ ((int) diagnostic["fixes"][i]["column"], literal.fixRange.column);
        }

        // SARIF: a fix each, in order, each replacing the same region
        const auto result = scan.sarif()["runs"][0]["results"][0];
        ASSERT_EQ (result["fixes"].size(), (int) c.fixes.size());

        for (int i = 0; i < result["fixes"].size(); ++i)
        {
            const auto replacement = result["fixes"][i]["artifactChanges"][0]["replacements"][0];
            EXPECT_EQ (replacement["insertedContent"]["text"].toString().toStdString(), c.fixes[(size_t) i]);
            EXPECT_EQ ((int) replacement["deletedRegion"]["startColumn"], literal.fixRange.column);
            EXPECT_EQ (result["fixes"][i]["description"]["text"].toString().toStdString(), d.fixes[(size_t) i].description);
        }

        // The editor's quick fixes: both, only the first preferred, each
        // naming the warning it mends
        const auto analysis = scan.analysis();
        const auto published = ColourFeatures::diagnostics (analysis);
        const auto actions = ColourFeatures::codeActions (analysis, "file:///src/Look.cpp", lspRange (literal.range));
        ASSERT_EQ (actions.size(), (int) c.fixes.size());

        for (int i = 0; i < actions.size(); ++i)
        {
            EXPECT_EQ ((bool) actions[i]["isPreferred"], i == 0);
            EXPECT_EQ (actions[i]["edit"]["changes"]["file:///src/Look.cpp"][0]["newText"].toString().toStdString(), c.fixes[(size_t) i]);
            EXPECT_EQ (actions[i]["title"].toString().toStdString(), d.fixes[(size_t) i].description);
            EXPECT_EQ (JsonMessage::toJson (actions[i]["diagnostics"]), JsonMessage::toJson (published));
        }
    }
}

// An alpha beyond JUCE's range: said where it is written, with what JUCE
// makes of it (a float clipped to 0-1, an integer made a uint8 wrapped), and
// no fix, as what was meant is anyone's guess
TEST (ScanRules, AnAlphaOutOfRangeSaysWhatJuceMakesOfIt)
{
    struct Case
    {
        const char* code;
        const char* alpha;          // as written
        juce::uint32 argb;          // as JUCE reads the whole
        bool withAlpha;
        const char* message;
    };

    const Case cases[]
    {
        { "Colour ((juce::uint8) 40, (juce::uint8) 40, (juce::uint8) 40, 120.0f)", "120.0f", 0xff282828, false,
          "alpha 120.0f is outside 0-1: JUCE clips it to 1 (opaque)" },
        { "Colours::red.withAlpha (1.5f)",                      "1.5f",         0xffff0000, true,
          "alpha 1.5f is outside 0-1: JUCE clips it to 1 (opaque)" },
        { "Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, -0.5f)",    "-0.5f",        0x001a334d, false,
          "alpha -0.5f is outside 0-1: JUCE clips it to 0 (fully transparent)" },
        { "Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, 1e1)",      "1e1",          0xff1a334d, false,
          "alpha 1e1 is outside 0-1: JUCE clips it to 1 (opaque)" },
        { "Colours::red.withAlpha ((uint8) 300)",               "(uint8) 300",  0x2cff0000, true,
          "alpha (uint8) 300 is outside 0-255: as a uint8 it wraps to 44" },
        { "Colour::fromRGBA (30, 144, 255, 300)",               "300",          0x2c1e90ff, false,
          "alpha 300 is outside 0-255: as a uint8 it wraps to 44" },
        { "Colour (0.5f, 1.0f, 1.0f, (uint8) -1)",              "(uint8) -1",   0xff00ffff, false,
          "alpha (uint8) -1 is outside 0-255: as a uint8 it wraps to 255 (opaque)" },
        { "Colour::fromRGBA (1, 2, 3, 0x1'00u)",                "0x1'00u",      0x00010203, false,
          "alpha 0x1'00u is outside 0-255: as a uint8 it wraps to 0 (fully transparent)" },
        // An integer where a float is taken: clipped, not wrapped
        { "Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, 2)",        "2",            0xff1a334d, false,
          "alpha 2 is outside 0-1: JUCE clips it to 1 (opaque)" },
        { "Colour::fromFloatRGBA (0.1f, 0.2f, 0.3f, 300)",      "300",          0xff1a334d, false,
          "alpha 300 is outside 0-1: JUCE clips it to 1 (opaque)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        auto literal = written (c.code, c.argb);
        literal.withAlpha = c.withAlpha;
        literal.alphaOutOfRange = true;
        literal.alphaRange = partOf (literal, c.alpha);
        literal.alphaText = c.alpha;            // as the reader gives it
        const Scanned scan ({ literal });

        // Said once, whatever else is said (a colour clipped to white is white exactly)
        const auto isAlphaRange = [] (const ScanReport::Diagnostic& d) { return d.rule == ScanReport::Rule::alphaRange; };
        ASSERT_EQ (std::count_if (scan.diagnostics.begin(), scan.diagnostics.end(), isAlphaRange), 1);
        const auto& d = *std::find_if (scan.diagnostics.begin(), scan.diagnostics.end(), isAlphaRange);
        EXPECT_EQ (d.message, c.message);
        EXPECT_TRUE (d.fixes.empty());

        // Said at the alpha, a warning, in every format
        const auto at = literal.alphaRange;
        const auto lines = scan.textLines();
        EXPECT_EQ (lines.back(), "src/Look.cpp:1:" + std::to_string (at.column) + ": warning: " + c.message + " [alpha-range]");

        const auto diagnostics = scan.jsonLines().at (0)["diagnostics"];
        const auto diagnostic = diagnostics[diagnostics.size() - 1];
        EXPECT_EQ (diagnostic["rule"].toString(), "alpha-range");
        EXPECT_EQ (diagnostic["level"].toString(), "warning");
        EXPECT_EQ (((int) diagnostic["column"]), at.column);
        EXPECT_EQ (((int) diagnostic["endColumn"]), at.endColumn);
        EXPECT_FALSE (diagnostic.hasProperty ("fix"));

        const auto run = scan.sarif()["runs"][0];
        const auto result = run["results"][run["results"].size() - 1];
        EXPECT_EQ (run["tool"]["driver"]["rules"][(int) result["ruleIndex"]]["id"].toString(), "alpha-range");
        EXPECT_EQ ((int) result["locations"][0]["physicalLocation"]["region"]["startColumn"], at.column);
        EXPECT_FALSE (result.hasProperty ("fixes"));

        // The editor: the warning over the alpha, and no quick fix for it
        const auto published = ColourFeatures::diagnostics (scan.analysis());
        ASSERT_EQ (published.size(), 1);
        EXPECT_EQ (JsonMessage::toJson (published[0]["range"]), JsonMessage::toJson (lspRange (at)));
        EXPECT_EQ (published[0]["code"].toString(), "alpha-range");

        const auto actions = ColourFeatures::codeActions (scan.analysis(), "file:///src/Look.cpp", lspRange (literal.range));

        for (const auto& action : *actions.getArray())
            EXPECT_FALSE (action.hasProperty ("diagnostics")) << JsonMessage::toJson (action);
    }

    // The alpha's text comes from the reader, on whatever line it stands;
    // without it, what JUCE makes of it is still said
    auto multiLine = written ("Colour::fromRGBA (30, 144, 255,  300)", 0x2c1e90ff);
    multiLine.alphaOutOfRange = true;
    multiLine.range.endLine = 2;
    multiLine.alphaRange = { 2, 5, 2, 8 };
    EXPECT_EQ (Scanned ({ multiLine }).diagnostics.at (0).message,
               "the alpha written here is outside what JUCE takes (0-1 for a float, 0-255 for an integer): JUCE makes it 44");
    multiLine.alphaText = "300";
    EXPECT_EQ (Scanned ({ multiLine }).diagnostics.at (0).message, "alpha 300 is outside 0-255: as a uint8 it wraps to 44");
}

// A computed alpha: the colour is known, its alpha not. It is named by its
// red, green and blue, never said to be a name exactly or a near-duplicate
// of a colour whose alpha is known, and the editor shows it at the alpha it
// has before the computed one
TEST (ScanRules, AComputedAlphaIsNamedByItsColourAndSaidToBeComputed)
{
    auto red = written ("juce::Colour (0x80ff0000).withAlpha (gain)", 0x80ff0000);
    red.withAlpha = true;
    red.alphaUnknown = true;

    auto blue = written ("juce::Colour (0xff1e90ff).withAlpha (level)", 0xff1e90ff, 2);
    blue.withAlpha = true;
    blue.alphaUnknown = true;

    auto nearBlue = written ("juce::Colour (0xff1e90fe).withAlpha (level)", 0xff1e90fe, 3);
    nearBlue.withAlpha = true;
    nearBlue.alphaUnknown = true;

    const auto plainBlue = written ("juce::Colour (0xff1e90fd)", 0xff1e90fd, 4);

    const Scanned scan ({ red, blue, nearBlue, plainBlue });
    const auto& literals = scan.files[0].literals;

    // Named by the colour, opaque: red exactly, but said so without a fix
    // that would drop the alpha
    EXPECT_TRUE (literals[0].exact);
    EXPECT_EQ (literals[0].nearest->name, "red");

    std::vector<std::string> said;

    for (const auto& d : scan.diagnostics)
    {
        said.push_back (std::to_string (d.literal) + " " + ScanReport::infoOf (d.rule).id + ": " + d.message);
        EXPECT_TRUE (d.rule != ScanReport::Rule::exactName || d.fixes.empty()) << d.message;
    }

    // The computed ones are duplicates of each other, not of the plain one
    ASSERT_EQ (said.size(), 3u);
    EXPECT_EQ (said[0], "0 exact-name: 0x80ff0000 with a computed alpha is juce::Colours::red but for the alpha: "
                        "juce::Colours::red.withAlpha (...) says so");
    EXPECT_EQ (said[1], "1 exact-name: 0xff1e90ff with a computed alpha is juce::Colours::dodgerblue but for the alpha: "
                        "juce::Colours::dodgerblue.withAlpha (...) says so");
    EXPECT_EQ (said[2].rfind ("2 near-duplicate: 0xff1e90fe with a computed alpha is dE00 0.", 0), 0u) << said[2];
    EXPECT_TRUE (juce::String (said[2]).endsWith (" from 0xff1e90ff with a computed alpha at src/Look.cpp:2:10: likely the same colour written twice"))
        << said[2];

    const auto lines = scan.textLines();
    EXPECT_EQ (lines.at (0), "src/Look.cpp:1:10: note: 0x80ff0000 with a computed alpha (Colour (argb).withAlpha): juce::Colours::red but for the alpha");

    const auto objects = scan.jsonLines();
    EXPECT_EQ (objects.at (0)["alpha"].toString(), "computed");
    EXPECT_EQ (objects.at (0)["colour"].toString(), "0x80ff0000");
    EXPECT_TRUE ((bool) objects.at (0)["exact"]);
    EXPECT_FALSE (objects.at (3).hasProperty ("alpha"));

    // The swatch at the alpha before the computed one; the hover says it is computed
    const auto analysis = scan.analysis();
    const auto colours = json (ColourFeatures::documentColours (analysis));
    EXPECT_NEAR ((double) colours[0]["color"]["alpha"], 128.0 / 255.0, 1e-6);
    EXPECT_NEAR ((double) colours[0]["color"]["red"], 1.0, 1e-6);

    const auto hover = textOf (hoverOver (analysis, literals[0]));
    EXPECT_TRUE (hover.contains ("with a computed alpha (shown at 128 of 255")) << hover;
    EXPECT_TRUE (hover.contains ("`juce::Colours::red` (0xffff0000), exactly but for the alpha")) << hover;

    // A computed alpha on a colour written at alpha 0 is not said to be transparent
    auto faded = written ("juce::Colour (0x001e90ff).withAlpha (level)", 0x001e90ff);
    faded.withAlpha = true;
    faded.alphaUnknown = true;
    const Scanned fadedScan ({ faded });
    EXPECT_FALSE (textOf (hoverOver (fadedScan.analysis(), faded)).contains ("transparent"));
    EXPECT_EQ (fadedScan.files[0].literals[0].nearest->name, "dodgerblue");
}

// A ColourScheme's colours are named by their roles, and the reports say
// which JUCE the code was read as, where they are told
TEST (ScanRules, RolesAndTheJuceVersionAreInTheReports)
{
    auto background = written ("0xff323e44", 0xff323e44);
    background.form = ColourLiterals::Form::colourScheme;
    background.role = "windowBackground";
    auto text = written ("0xffffffff", 0xffffffff, 2);
    text.form = ColourLiterals::Form::colourScheme;
    text.role = "defaultText";
    const Scanned scan ({ background, text }, "8.0.12");

    const auto lines = scan.textLines();
    EXPECT_EQ (lines.at (0).rfind ("src/Look.cpp:1:10: note: 0xff323e44 (ColourScheme::windowBackground): nearest ", 0), 0u) << lines.at (0);
    EXPECT_EQ (lines.at (1), "src/Look.cpp:2:10: note: 0xffffffff (ColourScheme::defaultText): juce::Colours::white exactly");
    EXPECT_EQ (lines.at (2), "src/Look.cpp:2:10: note: 0xffffffff (ColourScheme::defaultText) is Colours::white exactly [exact-name]");

    const auto objects = scan.jsonLines();
    ASSERT_EQ (objects.size(), 2u);

    for (const auto& [object, role] : { std::pair { objects[0], "windowBackground" }, { objects[1], "defaultText" } })
    {
        EXPECT_EQ (object["role"].toString(), role);
        EXPECT_EQ (object["form"].toString(), "ColourScheme");
        EXPECT_EQ (object["juceVersion"].toString(), "8.0.12");
    }

    EXPECT_EQ (scan.sarif()["runs"][0]["properties"]["juceVersion"].toString(), "8.0.12");
    EXPECT_TRUE (textOf (hoverOver (scan.analysis(), background)).contains ("the ColourScheme's `windowBackground`"));

    // No version given: none said; a plain literal has no role
    const Scanned unversioned ({ written ("juce::Colour (0xff323e44)", 0xff323e44) });
    EXPECT_FALSE (unversioned.jsonLines().at (0).hasProperty ("juceVersion"));
    EXPECT_FALSE (unversioned.jsonLines().at (0).hasProperty ("role"));
    EXPECT_FALSE (unversioned.sarif()["runs"][0].hasProperty ("properties"));
    EXPECT_FALSE (textOf (hoverOver (unversioned.analysis(), unversioned.files[0].literals[0])).contains ("ColourScheme"));
}

// The same through a session, from the text as the reader finds it: a file
// the GUI editor wrote gets both fixes, the transparent one preferred; a
// computed alpha and a ColourScheme's role are in the hover
TEST (LanguageServer, AnEditorIsOfferedBothFixesAndToldOfComputedAlphasAndRoles)
{
    const juce::String uri = "file:///Source/Panel.cpp";
    const juce::String text = "//[Headers] You can add your own extra header files here...\n"
                              "//[/Headers]\n"
                              "auto a = juce::Colour (0x1e90ff);\n"
                              "auto b = juce::Colour (0xff595c6b).withAlpha (gain);\n"
                              "juce::LookAndFeel_V4::ColourScheme scheme { 0xff323e44, 0xff263238, 0xff323e44, 0xff8e989b, "
                              "0xffffffff, 0xff42a2c8, 0xffffffff, 0xff181f22, 0xffffffff };\n";
    Client client;
    client.open (uri, text);

    const auto document = "{\"textDocument\": {\"uri\": " + quoted (uri) + "}";
    const auto actions = client.request ("textDocument/codeAction",
                                         json (document + ", \"range\": {\"start\": {\"line\": 2, \"character\": 0}, "
                                                          "\"end\": {\"line\": 2, \"character\": 0}}, \"context\": {\"diagnostics\": []}}"));
    ASSERT_EQ (actions.size(), 2);
    EXPECT_EQ (actions[0]["edit"]["changes"][uri.toRawUTF8()][0]["newText"].toString(), "0x001e90ff");
    EXPECT_TRUE ((bool) actions[0]["isPreferred"]);
    EXPECT_EQ (actions[1]["edit"]["changes"][uri.toRawUTF8()][0]["newText"].toString(), "0xff1e90ff");
    EXPECT_FALSE ((bool) actions[1]["isPreferred"]);

    const auto hoverAt = [&] (int line, int character)
    {
        return client.request ("textDocument/hover", json (document + ", \"position\": {\"line\": " + juce::String (line)
                                                           + ", \"character\": " + juce::String (character) + "}}"))["contents"]["value"].toString();
    };

    EXPECT_TRUE (hoverAt (3, 12).startsWith ("**0xff595c6b** as JUCE reads `juce::Colour (0xff595c6b).withAlpha (gain)` with a computed alpha")) << hoverAt (3, 12);
    EXPECT_TRUE (hoverAt (4, 46).contains ("the ColourScheme's `windowBackground`")) << hoverAt (4, 46);

    // The swatch at the alpha the colour has before the computed one
    const auto colours = json (client.colours (uri));
    ASSERT_GT (colours.size(), 1);
    EXPECT_EQ ((int) colours[1]["range"]["start"]["line"], 3);
    EXPECT_EQ ((double) colours[1]["color"]["alpha"], 1.0);
}
