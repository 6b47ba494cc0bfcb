#include "lsp/LanguageServer.h"

#include "lsp/ColourFeatures.h"
#include "lsp/Documents.h"
#include "lsp/JsonMessage.h"
#include "lsp/MessageReader.h"

#include "scan/SourceTree.h"

#include "BuildInfo.h"

#include <condition_variable>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

namespace LanguageServer
{
namespace
{

// JSON-RPC's and the protocol's error codes
enum ErrorCode
{
    parseError = -32700,
    invalidRequest = -32600,
    methodNotFound = -32601,
    invalidParams = -32602,
    serverNotInitialized = -32002,
    requestCancelled = -32800
};

// What the reading thread hands over: a message, what was wrong with one, or the end
struct Incoming
{
    enum class Kind { message, notJson, problem, end };

    Kind kind = Kind::end;
    juce::var message;
    std::string problem;
};

std::string idKey (const juce::var& id)
{
    return juce::JSON::toString (id, true).toStdString();
}

// Shared by the reading thread and the server, and kept by whichever ends last
struct Inbox
{
    static constexpr size_t maxWaiting = 1024;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Incoming> waiting;
    std::set<std::string> cancelled;    // request ids, as JSON text

    bool takeCancellation (const juce::var& id)
    {
        const std::lock_guard<std::mutex> held (lock);
        return cancelled.erase (idKey (id)) > 0;
    }
};

// The reading thread: frames and parses messages as they come, and takes a
// $/cancelRequest at once, so that a request still waiting is not worked on
void readMessages (std::shared_ptr<Inbox> inbox, std::streambuf* input)
{
    MessageReader reader (*input);

    for (;;)
    {
        const auto read = reader.next();
        Incoming item;

        if (read.kind == MessageReader::Result::Kind::end)
        {
            item.kind = Incoming::Kind::end;
        }
        else if (read.kind == MessageReader::Result::Kind::problem)
        {
            item.kind = Incoming::Kind::problem;
            item.problem = read.text;
        }
        else if (const auto parsed = JsonMessage::parse (read.text, item.message); parsed.failed())
        {
            item.kind = Incoming::Kind::notJson;
            item.problem = parsed.getErrorMessage().toStdString();
        }
        else
        {
            item.kind = Incoming::Kind::message;

            if (item.message["method"] == juce::var ("$/cancelRequest"))
            {
                const std::lock_guard<std::mutex> held (inbox->lock);

                if (inbox->cancelled.size() < 4096)
                    inbox->cancelled.insert (idKey (item.message["params"]["id"]));

                continue;
            }
        }

        std::unique_lock<std::mutex> held (inbox->lock);
        inbox->changed.wait (held, [&] { return inbox->waiting.size() < Inbox::maxWaiting; });
        inbox->waiting.push_back (std::move (item));
        held.unlock();
        inbox->changed.notify_all();

        if (read.kind == MessageReader::Result::Kind::end)
            return;
    }
}

using JsonMessage::object;

bool isWanted (const std::string& uri, const std::string& languageId)
{
    static const char* const languages[] { "c", "cpp", "objective-c", "objective-cpp", "cuda-cpp" };

    for (const auto* language : languages)
        if (languageId == language)
            return true;

    const auto dot = uri.rfind ('.');

    if (dot == std::string::npos || uri.find ('/', dot) != std::string::npos)
        return false;

    auto extension = uri.substr (dot);

    for (auto& c : extension)
        c = (char) std::tolower ((unsigned char) c);

    for (const auto& wanted : SourceTree::defaultExtensions())
        if (extension == wanted)
            return true;

    return false;
}

} // namespace

//==============================================================================
class Session::Impl
{
public:
    Impl (std::ostream& output, std::function<bool (const juce::var&)> cancelled)
        : out (output), takeCancellation (std::move (cancelled))
    {
    }

    void problem (const juce::String& what)      { log (1, "tintora: skipped " + what); }
    void unparsable (const juce::String& why)    { fail ({}, parseError, "not JSON: " + why); }
    int exitCodeAtEnd() const                    { return shutDown ? 0 : 1; }

    // The exit code once the exit notification has come
    std::optional<int> handle (const juce::var& message)
    {
        auto* fields = message.getDynamicObject();

        if (fields == nullptr)
        {
            fail ({}, invalidRequest, "a message must be a JSON object");
            return std::nullopt;
        }

        const bool isRequest = fields->hasProperty ("id");
        const auto id = fields->getProperty ("id");
        const auto method = fields->getProperty ("method");

        if (isRequest && ! (id.isString() || id.isInt() || id.isInt64()))
        {
            fail ({}, invalidRequest, "an id must be a number or a string");
            return std::nullopt;
        }

        if (! method.isString())
        {
            // A response: the server asks nothing, so there is nothing to match
            if (! (fields->hasProperty ("result") || fields->hasProperty ("error")))
                fail (isRequest ? id : juce::var(), invalidRequest, "a message needs a method");

            return std::nullopt;
        }

        if (fields->getProperty ("jsonrpc") != juce::var ("2.0"))
        {
            if (isRequest)
                fail (id, invalidRequest, "jsonrpc must be \"2.0\"");

            return std::nullopt;
        }

        const auto name = method.toString();
        const auto params = fields->getProperty ("params");

        if (name == "exit")
            return shutDown ? 0 : 1;

        if (! isRequest)
        {
            if (initialised && ! shutDown)
                notification (name, params);

            return std::nullopt;
        }

        if (takeCancellation != nullptr && takeCancellation (id))
        {
            fail (id, requestCancelled, "cancelled");
            return std::nullopt;
        }

        if (name == "initialize")
        {
            if (initialised)
                fail (id, invalidRequest, "already initialised");
            else
                respond (id, initialise (params));

            return std::nullopt;
        }

        if (! initialised)
        {
            fail (id, serverNotInitialized, "the server is not initialised yet");
            return std::nullopt;
        }

        if (shutDown)
        {
            fail (id, invalidRequest, "the server is shutting down");
            return std::nullopt;
        }

        if (name == "shutdown")
        {
            shutDown = true;
            respond (id, {});
            return std::nullopt;
        }

        request (id, name, params);
        return std::nullopt;
    }

private:
    std::ostream& out;
    bool initialised = false, shutDown = false;
    SourcePositions::Unit unit = SourcePositions::Unit::utf16;
    Documents documents;
    std::map<std::string, ColourFeatures::Analysis> analyses;     // made at the first question after each change
    std::function<bool (const juce::var&)> takeCancellation;
    ColourFeatures::Reusables reusables;

    // The document whose tokens the reusables hold, and how it has changed
    // since: its next analysis tokenises only the edited part again
    std::string tokensDocument;
    std::optional<CppTokens::Edit> editedSince;

    void forgetTokensOf (const std::string& uri)
    {
        if (uri == tokensDocument)
            tokensDocument.clear();
    }

    //==============================================================================
    void send (const juce::var& message)
    {
        sendFramed (JsonMessage::frame (message));
    }

    void sendFramed (const std::string& message)
    {
        out << message;
        out.flush();
    }

    void respond (const juce::var& id, const juce::var& result)
    {
        send (object ({ { "jsonrpc", "2.0" }, { "id", id }, { "result", result } }));
    }

    void fail (const juce::var& id, int code, const juce::String& message)
    {
        send (object ({ { "jsonrpc", "2.0" }, { "id", id },
                        { "error", object ({ { "code", code }, { "message", message } }) } }));
    }

    void notify (const char* method, const juce::var& params)
    {
        send (object ({ { "jsonrpc", "2.0" }, { "method", method }, { "params", params } }));
    }

    // 1 error, 2 warning, 3 info, 4 log
    void log (int type, const juce::String& message)
    {
        notify ("window/logMessage", object ({ { "type", type }, { "message", message } }));
    }

    juce::var initialise (const juce::var& params)
    {
        initialised = true;

        // UTF-8 columns where the editor offers them, else the protocol's UTF-16
        if (const auto* offered = params["capabilities"]["general"]["positionEncodings"].getArray())
            if (offered->contains ("utf-8"))
                unit = SourcePositions::Unit::utf8;

        const auto capabilities = object ({
            { "positionEncoding", unit == SourcePositions::Unit::utf8 ? "utf-8" : "utf-16" },
            { "textDocumentSync", object ({ { "openClose", true }, { "change", 2 } }) },
            { "colorProvider", true },
            { "hoverProvider", true },
            { "codeActionProvider", object ({ { "codeActionKinds", juce::Array<juce::var> { "quickfix" } } }) } });

        return object ({ { "capabilities", capabilities },
                         { "serverInfo", object ({ { "name", BuildInfo::productName }, { "version", BuildInfo::version } }) } });
    }

    //==============================================================================
    void notification (const juce::String& name, const juce::var& params)
    {
        const auto uri = params["textDocument"]["uri"].toString().toStdString();

        // Whatever the text becomes (or if the document goes), its analysis is old
        analyses.erase (uri);

        if (name == "textDocument/didOpen")
        {
            forgetTokensOf (uri);

            const auto& document = params["textDocument"];

            if (! document["uri"].isString() || ! document["text"].isString())
                return log (1, "tintora: didOpen without a uri and a text");

            if (const auto problem = documents.open (uri, document["text"].toString().toStdString(), (int) document["version"],
                                                     document["languageId"].toString().toStdString()))
                return log (2, "tintora: " + juce::String (uri) + " " + juce::String (*problem));

            diagnosticsDue.insert (uri);
        }
        else if (name == "textDocument/didChange")
        {
            std::vector<Documents::Change> changes;
            const auto* list = params["contentChanges"].getArray();

            if (list == nullptr)
                return log (1, "tintora: didChange without contentChanges");

            for (const auto& item : *list)
            {
                Documents::Change change;
                change.text = item["text"].toString().toStdString();

                if (item.hasProperty ("range"))
                {
                    const auto range = ColourFeatures::readRange (item["range"]);

                    if (! range)
                        return log (1, "tintora: didChange with a range that is not one");

                    change.start = SourcePositions::Position { range->line - 1, range->column - 1 };
                    change.end = SourcePositions::Position { range->endLine - 1, range->endColumn - 1 };
                }

                changes.push_back (std::move (change));
            }

            CppTokens::Edit edit;

            if (const auto problem = documents.change (uri, (int) params["textDocument"]["version"], changes, unit, &edit))
            {
                forgetTokensOf (uri);
                return log (2, "tintora: " + juce::String (uri) + " " + juce::String (*problem));
            }

            if (uri == tokensDocument)
                editedSince = editedSince ? CppTokens::combine (*editedSince, edit) : edit;

            diagnosticsDue.insert (uri);
        }
        else if (name == "textDocument/didClose")
        {
            forgetTokensOf (uri);
            diagnosticsDue.erase (uri);
            documents.close (uri);
            notify ("textDocument/publishDiagnostics", object ({ { "uri", juce::String (uri) }, { "diagnostics", juce::Array<juce::var>() } }));
        }
    }

public:
    // The documents changed since their diagnostics were last published
    std::set<std::string> diagnosticsDue;

    void publishDue()
    {
        for (const auto& uri : diagnosticsDue)
            publishDiagnostics (uri);

        diagnosticsDue.clear();
    }

private:
    // The document's analysis, made once for each text it has; nullptr
    // when it is not open or not C or C++
    const ColourFeatures::Analysis* analysisOf (const std::string& uri)
    {
        const auto* document = documents.find (uri);

        if (document == nullptr || ! isWanted (uri, document->languageId))
            return nullptr;

        auto found = analyses.find (uri);

        if (found == analyses.end())
        {
            const auto edit = uri == tokensDocument ? editedSince : std::nullopt;
            found = analyses.emplace (uri, ColourFeatures::analyse (document->text, unit, reusables, edit)).first;
            tokensDocument = uri;
            editedSince.reset();
        }

        return &found->second;
    }

    void publishDiagnostics (const std::string& uri)
    {
        const auto* analysis = analysisOf (uri);
        const auto* document = documents.find (uri);

        if (analysis == nullptr || document == nullptr)
            return;

        notify ("textDocument/publishDiagnostics", object ({ { "uri", juce::String (uri) },
                                                             { "version", document->version },
                                                             { "diagnostics", ColourFeatures::diagnostics (*analysis) } }));
    }

    //==============================================================================
    void request (const juce::var& id, const juce::String& name, const juce::var& params)
    {
        static const juce::StringArray documentRequests { "textDocument/documentColor", "textDocument/colorPresentation",
                                                          "textDocument/hover", "textDocument/codeAction" };

        if (! documentRequests.contains (name))
            return fail (id, methodNotFound, "no such method: " + name.substring (0, 100));

        const auto uri = params["textDocument"]["uri"];

        if (! uri.isString())
            return fail (id, invalidParams, "params.textDocument.uri must be a string");

        if (documents.find (uri.toString().toStdString()) == nullptr)
            return fail (id, invalidParams, "the document is not open: " + uri.toString().substring (0, 200));

        const auto* analysis = analysisOf (uri.toString().toStdString());

        if (name == "textDocument/hover")
        {
            const auto& position = params["position"];

            if (! (position["line"].isInt() || position["line"].isInt64()) || ! (position["character"].isInt() || position["character"].isInt64())
                 || (juce::int64) position["line"] < 0 || (juce::int64) position["character"] < 0)
                return fail (id, invalidParams, "params.position must hold a line and a character from 0");

            const SourcePositions::Position at { (int) juce::jmin ((juce::int64) position["line"], (juce::int64) 0x3fffffff),
                                                 (int) juce::jmin ((juce::int64) position["character"], (juce::int64) 0x3fffffff) };
            return respond (id, analysis != nullptr ? ColourFeatures::hover (*analysis, at) : juce::var());
        }

        if (name != "textDocument/documentColor" && ! ColourFeatures::readRange (params["range"]))
            return fail (id, invalidParams, "params.range must be a range of lines and characters from 0");

        if (analysis == nullptr)
            return respond (id, juce::Array<juce::var>());

        if (name == "textDocument/documentColor")
            return sendFramed (JsonMessage::frameResult (id, ColourFeatures::documentColours (*analysis)));

        if (name == "textDocument/colorPresentation")
        {
            const auto& colour = params["color"];
            float values[4] {};
            int i = 0;

            for (const auto* channel : { "red", "green", "blue", "alpha" })
            {
                const auto value = colour[channel];

                if (! (value.isDouble() || value.isInt() || value.isInt64()))
                    return fail (id, invalidParams, "params.color needs red, green, blue and alpha from 0 to 1");

                values[i++] = (float) (double) value;
            }

            const auto picked = juce::Colour::fromFloatRGBA (values[0], values[1], values[2], values[3]);
            return respond (id, ColourFeatures::colourPresentations (*analysis, picked, params["range"]));
        }

        // textDocument/codeAction: quick fixes, unless only other kinds are asked for
        if (const auto* only = params["context"]["only"].getArray())
        {
            const bool wanted = std::any_of (only->begin(), only->end(), [] (const juce::var& kind)
            {
                return kind.toString() == "quickfix" || kind.toString().isEmpty();
            });

            if (! wanted)
                return respond (id, juce::Array<juce::var>());
        }

        respond (id, ColourFeatures::codeActions (*analysis, uri.toString(), params["range"]));
    }
};

//==============================================================================
Session::Session (std::ostream& out, std::function<bool (const juce::var&)> takeCancellation)
    : impl (std::make_unique<Impl> (out, std::move (takeCancellation)))
{
}

Session::~Session() = default;

std::optional<int> Session::receive (const juce::var& message)
{
    const auto exitCode = impl->handle (message);

    if (! deferDiagnostics)
        impl->publishDue();

    return exitCode;
}

void Session::publishDiagnostics()                                  { impl->publishDue(); }
void Session::receiveUnparsable (const juce::String& why)         { impl->unparsable (why); }
void Session::receiveProblem (const juce::String& what)           { impl->problem (what); }
int Session::exitCodeAtEnd() const                                  { return impl->exitCodeAtEnd(); }

//==============================================================================
int run (std::istream& in, std::ostream& out)
{
    auto inbox = std::make_shared<Inbox>();

    // The reading thread may be waiting on the input when the server ends;
    // it holds its own share of the inbox, and ends with the process
    std::thread (readMessages, inbox, in.rdbuf()).detach();

    Session session (out, [inbox] (const juce::var& id) { return inbox->takeCancellation (id); });

    // Questions waiting are answered first: an edit's diagnostics go out
    // once nothing else is waiting, for the last of several edits only
    session.deferDiagnostics = true;

    for (;;)
    {
        Incoming item;

        {
            std::unique_lock<std::mutex> held (inbox->lock);
            inbox->changed.wait (held, [&] { return ! inbox->waiting.empty(); });
            item = std::move (inbox->waiting.front());
            inbox->waiting.pop_front();
        }

        inbox->changed.notify_all();

        switch (item.kind)
        {
            case Incoming::Kind::end:       return session.exitCodeAtEnd();
            case Incoming::Kind::problem:   session.receiveProblem (item.problem); break;
            case Incoming::Kind::notJson:   session.receiveUnparsable (item.problem); break;
            case Incoming::Kind::message:
                if (const auto exitCode = session.receive (item.message))
                    return *exitCode;

                break;
        }

        bool nothingWaiting = false;

        {
            const std::lock_guard<std::mutex> held (inbox->lock);
            nothingWaiting = inbox->waiting.empty();
        }

        if (nothingWaiting)
            session.publishDiagnostics();

        if (! out)
            return 1;
    }
}

} // namespace LanguageServer
