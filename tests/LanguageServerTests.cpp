#include "lsp/Documents.h"
#include "lsp/JsonMessage.h"
#include "lsp/MessageReader.h"

#include <gtest/gtest.h>

#include <limits>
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

TEST (Documents, AppliesEditsInTheAgreedUnitsAndStaysWithinItsBounds)
{
    Documents documents;
    // "😀" is 2 UTF-16 units and 4 bytes; the edit replaces "b"
    ASSERT_FALSE (documents.open ("u", "a\xf0\x9f\x98\x80" "b\nc", 1, "cpp"));

    using P = SourcePositions::Position;
    ASSERT_FALSE (documents.change ("u", 2, { { P { 0, 3 }, P { 0, 4 }, "B" } }, SourcePositions::Unit::utf16));
    EXPECT_EQ (documents.find ("u")->text, "a\xf0\x9f\x98\x80" "B\nc");
    ASSERT_FALSE (documents.change ("u", 3, { { P { 0, 5 }, P { 1, 0 }, "" } }, SourcePositions::Unit::utf8));
    EXPECT_EQ (documents.find ("u")->text, "a\xf0\x9f\x98\x80" "c");
    EXPECT_EQ (documents.find ("u")->version, 3);

    // Several changes, each on what the one before left; then a whole text
    ASSERT_FALSE (documents.change ("u", 4, { { P { 0, 0 }, P { 0, 1 }, "xy" }, { P { 0, 0 }, P { 0, 1 }, "" }, { {}, {}, "whole" } },
                                    SourcePositions::Unit::utf16));
    EXPECT_EQ (documents.find ("u")->text, "whole");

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
