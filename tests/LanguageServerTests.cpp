#include "lsp/Documents.h"
#include "lsp/LanguageServer.h"
#include "lsp/JsonMessage.h"
#include "lsp/MessageReader.h"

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
