// libFuzzer target for the language server: whatever bytes a client sends,
// framing them on the reading thread, parsing their JSON, answering them and
// ending must not crash, leak, hang, race or stray into undefined behaviour,
// and every answer must be a framed message of valid JSON.
#include "lsp/JsonMessage.h"
#include "lsp/LanguageServer.h"
#include "lsp/MessageReader.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    // The answers, read back with the same reader a client would use
    void checkAnswers (const std::string& written)
    {
        std::stringbuf buffer (written);
        MessageReader reader (buffer);

        for (auto answer = reader.next(); answer.kind != MessageReader::Result::Kind::end; answer = reader.next())
        {
            check (answer.kind == MessageReader::Result::Kind::message);
            juce::var parsed;
            check (JsonMessage::parse (answer.text, parsed).wasOk());
            check (parsed["jsonrpc"] == juce::var ("2.0"));
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Through the server's own reading thread and its way out, as a client
    // meets it: what follows an exit is still being read when run() ends
    std::istringstream input (std::string (reinterpret_cast<const char*> (data), size));
    std::ostringstream output;

    // The messages only: a workspace scan would walk whatever folder a
    // mutated initialize names
    LanguageServer::Options options;
    options.readsFiles = false;
    options.waitForReader = true;
    LanguageServer::run (input, output, options);

    checkAnswers (output.str());
    return 0;
}
