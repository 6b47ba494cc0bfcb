/*
 * Runs a language server over a pair of streams. A reading thread frames and parses messages into
 * a bounded inbox, and the thread that called run takes them out one at a time and hands them to a
 * Session, which checks each message, answers requests and keeps the open documents with their
 * analyses. Between messages that same thread advances the workspace scan in short steps, and
 * publishes due diagnostics once the inbox is empty. The two threads share the inbox alone, under
 * its lock; cancellations pass through it too, which lets them overtake the requests they are
 * meant for.
 */
#include "lsp/LanguageServer.h"

#include "lsp/ChartRequests.h"
#include "lsp/ColourFeatures.h"
#include "lsp/Documents.h"
#include "lsp/FileUris.h"
#include "lsp/JsonMessage.h"
#include "lsp/MessageReader.h"
#include "lsp/WorkspaceScan.h"

#include "scan/JuceVersion.h"
#include "scan/SourceTree.h"

#include "BuildInfo.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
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

// What the reading thread hands over: a message as RapidJSON read it, what
// was wrong with one, or the end. The thread uses nothing of JUCE's: the
// server may end (and JUCE's globals with it) while it is still reading.
struct Incoming
{
    enum class Kind { message, notJson, problem, end };

    Kind kind = Kind::end;
    std::unique_ptr<rapidjson::Document> message;
    std::string problem;
    // The length of the message's text, added to the inbox's waitingBytes on the way in and taken
    // off again on the way out.
    size_t bytes = 0;
};

// A request's id as a key, the same whichever side reads it: "s" and the
// string's bytes, or "i" and the integer; empty for what is no id
std::string idKey (const rapidjson::Value& id)
{
    if (id.IsString())
        return "s" + std::string (id.GetString(), id.GetStringLength());

    // The prefix keeps the string "1" and the number 1 apart, as s1 and i1: JSON-RPC counts them
    // as different ids.
    if (id.IsInt64())
        return "i" + std::to_string (id.GetInt64());

    return {};
}

// Must build the same keys as the overload above: the reading thread files a request under that
// one, and the session's thread looks it up and removes it under this one.
std::string idKey (const juce::var& id)
{
    if (id.isString())
        return "s" + id.toString().toStdString();

    if (id.isInt() || id.isInt64())
        return "i" + std::to_string ((juce::int64) id);

    return {};
}

// Shared by the reading thread and the server, and kept by whichever ends
// last. Bounded in messages and in bytes: a client that sends faster than
// the server answers waits.
struct Inbox
{
    static constexpr size_t maxWaiting = 1024;
    static constexpr size_t maxWaitingBytes = 128 * 1024 * 1024;

    // Guards the members below, which both threads read and write.
    std::mutex lock;
    // Serves both directions: the server waits on it for a message, the reading thread for room.
    // That is why it is signalled with notify_all after a push, after a pop and on closing.
    std::condition_variable changed;
    std::deque<Incoming> waiting;
    size_t waitingBytes = 0;
    bool closed = false;        // the server has ended: the reading thread ends too

    // Requests read and not yet answered, and those of them the client has
    // cancelled. A cancel for a request already answered (the ordinary
    // race) is dropped, so neither set outgrows the requests in hand.
    std::set<std::string> pending, cancelled;

    // Erases what it finds, so a cancellation is reported once. The id stays in pending until the
    // refusal has been sent and answered is called.
    bool takeCancellation (const juce::var& id)
    {
        const std::lock_guard<std::mutex> held (lock);
        return cancelled.erase (idKey (id)) > 0;
    }

    // Clears both sets, so that a cancel arriving from now on finds nothing pending and is
    // dropped, and an id used again does not start out cancelled.
    void answered (const juce::var& id)
    {
        const auto key = idKey (id);
        const std::lock_guard<std::mutex> held (lock);
        pending.erase (key);
        cancelled.erase (key);
    }

    // The caller must hold the lock. With 100 MiB waiting, 20 MiB more fits and 30 MiB more waits.
    // An empty inbox takes a message of whatever size, since one larger than the whole budget
    // would otherwise wait for ever.
    bool hasRoomFor (size_t bytes) const
    {
        return waiting.size() < maxWaiting && (waiting.empty() || waitingBytes + bytes <= maxWaitingBytes);
    }
};

bool isMethod (const rapidjson::Value& message, const char* method)
{
    if (! message.IsObject())
        return false;

    const auto found = message.FindMember ("method");
    return found != message.MemberEnd() && found->value.IsString() && std::strcmp (found->value.GetString(), method) == 0;
}

// The pointer leads into the object's document and is good only as long as that document is. Null
// means that there is no such member, or that the value is no object, so lookups can be chained
// with a null check between them.
const rapidjson::Value* member (const rapidjson::Value& object, const char* name)
{
    if (! object.IsObject())
        return nullptr;

    const auto found = object.FindMember (name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// The reading thread: frames and parses messages as they come, and takes a
// $/cancelRequest at once, so that a request still waiting is not worked on
void readMessages (std::shared_ptr<Inbox> inbox, std::streambuf* input)
{
    MessageReader reader (*input);

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> held (inbox->lock);

            // Looked at before each read, because the next call may block on the input for a long
            // time. The lock is released before reading, or the server could not take messages out
            // meanwhile.
            if (inbox->closed)
                return;
        }

        const auto read = reader.next();
        Incoming item;
        item.bytes = read.text.size();

        if (read.kind == MessageReader::Result::Kind::end)
        {
            item.kind = Incoming::Kind::end;
        }
        else if (read.kind == MessageReader::Result::Kind::problem)
        {
            item.kind = Incoming::Kind::problem;
            item.problem = read.text;
        }
        else
        {
            item.message = std::make_unique<rapidjson::Document>();

            if (const auto problem = JsonMessage::read (read.text, *item.message))
            {
                item.kind = Incoming::Kind::notJson;
                item.problem = *problem;
                // What a failed parse left behind is thrown away; the server gets the reason
                // alone.
                item.message.reset();
            }
            else
            {
                item.kind = Incoming::Kind::message;
                const auto& message = *item.message;

                if (isMethod (message, "$/cancelRequest"))
                {
                    // Each step may be missing: no params or no id leaves an empty key.
                    const auto* params = member (message, "params");
                    const auto* id = params != nullptr ? member (*params, "id") : nullptr;
                    const auto key = id != nullptr ? idKey (*id) : std::string();

                    const std::lock_guard<std::mutex> held (inbox->lock);

                    // A request counts as pending from when it was read until it is answered, so
                    // this finds one that still waits in the inbox as well as a scan already under
                    // way.
                    if (inbox->pending.count (key) > 0)
                        inbox->cancelled.insert (key);

                    // The cancel is dealt with here and takes no place in the inbox, so it gets
                    // through even when a request read before it has yet to be worked on.
                    continue;
                }

                // An id together with a method makes a request; an id alone belongs to an answer
                // from the client. The key is filed before the message is pushed: done afterwards,
                // the server could already have answered, and the key would be left behind in
                // pending.
                if (const auto* id = member (message, "id"); id != nullptr && member (message, "method") != nullptr)
                {
                    const std::lock_guard<std::mutex> held (inbox->lock);
                    inbox->pending.insert (idKey (*id));
                }
            }
        }

        std::unique_lock<std::mutex> held (inbox->lock);
        // The wait gives up the lock while it sleeps, so the server can take messages out and make
        // room. Closing ends the wait too, or a full inbox would hold this thread after the server
        // has gone.
        inbox->changed.wait (held, [&] { return inbox->closed || inbox->hasRoomFor (item.bytes); });

        if (inbox->closed)
            return;

        inbox->waitingBytes += item.bytes;
        inbox->waiting.push_back (std::move (item));
        held.unlock();
        inbox->changed.notify_all();

        // The end is pushed like any other item, so the server first works through what was read
        // before it.
        if (read.kind == MessageReader::Result::Kind::end)
            return;
    }
}

using JsonMessage::object;

// The language the editor names is enough by itself; otherwise the extension decides, so a header
// opened under some other language id is still read.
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
    Impl (std::ostream& output, Options serverOptions, Cancellations cancelled)
        : out (output), options (std::move (serverOptions)), cancellations (std::move (cancelled))
    {
    }

    void problem (const juce::String& what)      { log (1, "tintora: skipped " + what); }
    void unparsable (const juce::String& why)    { fail ({}, parseError, "not JSON: " + why); }
    // LSP asks for 0 if shutdown came first and 1 otherwise; input that ends without an exit
    // notification is judged by the same rule.
    int exitCodeAtEnd() const                    { return shutDown ? 0 : 1; }

    // The exit code once the exit notification has come
    std::optional<int> handle (const juce::var& message)
    {
        // The checks run from the message's shape to the server's state: object, id, method,
        // version, exit, notification, cancellation, and then whether the server is initialised or
        // shutting down. Each failing step returns, so the steps after it may rely on it, and a
        // request that gets to the end is answered by request or by the scan it starts.
        auto* fields = message.getDynamicObject();

        if (fields == nullptr)
        {
            fail ({}, invalidRequest, "a message must be a JSON object");
            return std::nullopt;
        }

        const bool isRequest = fields->hasProperty ("id");
        const auto id = fields->getProperty ("id");
        const auto method = fields->getProperty ("method");

        // A null id or one with a fraction is refused here. The answer carries a null id, as there
        // is none that could be given back.
        if (isRequest && ! (id.isString() || id.isInt() || id.isInt64()))
        {
            fail ({}, invalidRequest, "an id must be a number or a string");
            return std::nullopt;
        }

        if (! method.isString())
        {
            // Without a method, a result or an error marks the client's answer to something the
            // server asked; anything else is a malformed message.
            if (! (fields->hasProperty ("result") || fields->hasProperty ("error")))
                fail (isRequest ? id : juce::var(), invalidRequest, "a message needs a method");
            else
                response (id, fields->hasProperty ("result"));

            return std::nullopt;
        }

        if (fields->getProperty ("jsonrpc") != juce::var ("2.0"))
        {
            // A notification has no id to answer to, so a wrong version there is dropped in
            // silence.
            if (isRequest)
                fail (id, invalidRequest, "jsonrpc must be \"2.0\"");

            return std::nullopt;
        }

        const auto name = method.toString();
        const auto params = fields->getProperty ("params");

        // Comes before the checks of state, so the client can end the server even when it was
        // never initialised.
        if (name == "exit")
            return shutDown ? 0 : 1;

        if (! isRequest)
        {
            // Notifications before initialize or after shutdown are dropped. The handlers depend
            // on this: they use scan without a null check, and it is made while initialising.
            if (initialised && ! shutDown)
                notification (name, params);

            return std::nullopt;
        }

        // Asked once, before any work is done. A cancel that comes after this point can still
        // reach a request that waits for the workspace scan, since work asks again.
        if (cancellations.take != nullptr && cancellations.take (id))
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
            // The flag is set before anything is sent. Requests waiting for the scan are refused
            // first, and then shutdown itself gets its null result, so none is left without an
            // answer.
            shutDown = true;
            endScan ([this] (const juce::var& waiting) { fail (waiting, invalidRequest, "the server is shutting down"); });
            respond (id, {});
            return std::nullopt;
        }

        request (id, name, params);
        return std::nullopt;
    }

    //==============================================================================
    bool hasWork() const
    {
        return scan != nullptr && scan->isRunning();
    }

    // A step of the workspace scan, its progress told, and its answer once done
    void work()
    {
        if (! hasWork())
            return;

        // A cancelled scan stops when nobody waits for it any more
        if (cancellations.take != nullptr && ! scanRequests.empty())
        {
            // Several requests may wait for one scan, and each can be cancelled alone. The scan
            // goes on as long as one of them is left; erase returns the next element, so the
            // iterator moves on by hand only when nothing was removed.
            for (auto i = scanRequests.begin(); i != scanRequests.end();)
            {
                if (cancellations.take (*i))
                {
                    fail (*i, requestCancelled, "cancelled");
                    i = scanRequests.erase (i);
                }
                else
                {
                    ++i;
                }
            }

            // Those who waited have been answered just above, so endScan gets no answer to give
            // and just stops the scan and closes its progress.
            if (scanRequests.empty())
                return endScan ({});
        }

        // A short slice of time, so that run can look at the inbox between two steps and a hover
        // is not kept waiting for the whole workspace.
        scan->step (std::chrono::milliseconds (20));

        if (scan->isRunning())
            return reportProgress (false);

        // The result is built before endScan stops the scan. The lambda may hold it by reference
        // because endScan calls the lambda before it returns.
        const auto& totals = scan->totals();
        const auto result = object ({ { "files", totals.files }, { "literals", totals.literals },
                                      { "warnings", totals.warnings }, { "skipped", totals.skipped } });

        endScan ([this, &result] (const juce::var& waiting) { respond (waiting, result); });
    }

private:
    std::ostream& out;
    Options options;
    bool initialised = false, shutDown = false;
    SourcePositions::Unit unit = SourcePositions::Unit::utf16;
    Documents documents;
    std::map<std::string, ColourFeatures::Analysis> analyses;     // made at the first question after each change
    // The budget for the analyses held at once, counted in literals: as many as four documents at
    // the limit hold.
    static constexpr size_t maxAnalysedLiterals = 4 * ColourFeatures::maxLiterals;
    std::set<std::string> tooManyColours;                           // told so once
    Cancellations cancellations;
    ColourFeatures::Reusables reusables;

    // What the editor said it can do
    bool clientShowsProgress = false, clientWatchesFiles = false;

    // The workspace: its folders, the scan of their files on disk, the
    // requests waiting for it, and the progress shown for it
    std::vector<std::filesystem::path> folders;
    // Null until initialize; its callbacks point back into this object, which owns it.
    std::unique_ptr<WorkspaceScan> scan;
    std::vector<juce::var> scanRequests;
    // A void token means that no progress is shown. A progressRequest that is not void means that
    // the client has yet to agree to the token, and reportProgress stays silent until then.
    juce::var progressToken, progressRequest;
    bool progressShown = false;
    // The percentage last sent, or -1 so that the first one differs from it.
    int lastPercentage = -1;
    std::chrono::steady_clock::time_point lastReport;
    int nextRequest = 1, nextToken = 1;

    // The open documents by path, for the scan to leave alone
    std::map<std::string, int> openPaths;

    // Which JUCE each folder builds against, found once it is first asked
    // for; the editor's setting, where it gives one, instead
    std::optional<JuceVersion> juceSetting;
    // Filled by juceFor and kept until a build file in the folder changes or the folder is
    // removed, so the search through its files is not repeated for each document.
    std::map<std::filesystem::path, JuceVersion> folderJuce;

    // The document whose tokens the reusables hold, and how it has changed
    // since: its next analysis tokenises only the edited part again
    std::string tokensDocument;
    // The edits since those tokens were made, merged into one; empty when the text has not changed
    // since.
    std::optional<CppTokens::Edit> editedSince;

    // Clearing the name makes the next analysis of this document pass no edit, so its text is
    // tokenised whole. Needed wherever the text may have changed in a way that no Edit describes.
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
        // Flushed after each message: the client may be waiting for just this answer, and buffered
        // text would not reach it.
        out << message;
        out.flush();
    }

    void respond (const juce::var& id, const juce::var& result)
    {
        send (object ({ { "jsonrpc", "2.0" }, { "id", id }, { "result", result } }));
        answered (id);
    }

    void fail (const juce::var& id, int code, const juce::String& message)
    {
        send (object ({ { "jsonrpc", "2.0" }, { "id", id },
                        { "error", object ({ { "code", code }, { "message", message } }) } }));
        answered (id);
    }

    // A void id stands for a message that had no usable id; nothing was filed under it that could
    // be removed.
    void answered (const juce::var& id)
    {
        if (cancellations.answered != nullptr && ! id.isVoid())
            cancellations.answered (id);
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

        clientShowsProgress = (bool) params["capabilities"]["window"]["workDoneProgress"];
        clientWatchesFiles = (bool) params["capabilities"]["workspace"]["didChangeWatchedFiles"]["dynamicRegistration"];

        // As LSP asks: the server goes when the editor does
        if (const auto& processId = params["processId"]; (processId.isInt() || processId.isInt64()) && options.watchProcess != nullptr)
            if (! options.watchProcess ((juce::int64) processId))
                log (3, "tintora: process " + processId.toString() + " cannot be watched; the server ends with its input");

        // A list of folders wins even when it is empty; rootUri, the older way to name a single
        // folder, is read only when there is no list.
        if (const auto* given = params["workspaceFolders"].getArray())
        {
            for (const auto& folder : *given)
                if (folder["uri"].isString())
                    addFolder (folder["uri"].toString());
        }
        else if (params["rootUri"].isString())
        {
            addFolder (params["rootUri"].toString());
        }

        readJuceSetting (params["initializationOptions"]["juceVersion"]);

        // Made after the encoding is settled, since the scan is given the unit once, here. The
        // three callbacks publish a file's findings, tell which files are open, so that the
        // editor's text counts and not the one on disk, and say which JUCE a file is read as.
        scan = std::make_unique<WorkspaceScan> (unit,
            [this] (const std::string& uri, const juce::var& found)
            {
                notify ("textDocument/publishDiagnostics", object ({ { "uri", juce::String (uri) }, { "diagnostics", found } }));
            },
            [this] (const std::string& uri) { return openPaths.count (FileUris::key (uri)) > 0; },
            [this] (const std::filesystem::path& file) { return juceFor (file); });

        scan->setRoots (folders);

        // The change kind 2 is LSP's incremental sync, so didChange sends ranges and not the whole
        // text each time. The position encoding tells the client which columns were chosen above.
        const auto capabilities = object ({
            { "positionEncoding", unit == SourcePositions::Unit::utf8 ? "utf-8" : "utf-16" },
            { "textDocumentSync", object ({ { "openClose", true }, { "change", 2 } }) },
            { "colorProvider", true },
            { "hoverProvider", true },
            { "codeActionProvider", object ({ { "codeActionKinds", juce::Array<juce::var> { "quickfix" } } }) },
            { "executeCommandProvider", object ({ { "commands", juce::Array<juce::var> { scanCommand } } }) },
            { "workspace", object ({ { "workspaceFolders", object ({ { "supported", true }, { "changeNotifications", true } }) } }) } });

        return object ({ { "capabilities", capabilities },
                         { "serverInfo", object ({ { "name", BuildInfo::productName }, { "version", BuildInfo::version } }) } });
    }

    //==============================================================================
    static constexpr const char* scanCommand = "tintora.server.scanWorkspace";

    // A URI that names no path is passed over, and so is a folder already listed. The paths were
    // normalised by toPath, so /w/a and /w/./a count as one folder.
    void addFolder (const juce::String& uri)
    {
        if (const auto path = FileUris::toPath (uri.toStdString()))
            if (std::find (folders.begin(), folders.end(), *path) == folders.end())
                folders.push_back (*path);
    }

    //==============================================================================
    // The editor's juceVersion: empty or absent leaves it to each folder's tree
    void readJuceSetting (const juce::var& given)
    {
        // Forgotten first, so that an empty or unreadable value leaves the folders' own versions
        // in force.
        juceSetting.reset();

        if (given.isVoid() || given.isUndefined() || (given.isString() && given.toString().trim().isEmpty()))
            return;

        // Cut to 100 characters because it goes into the log message below.
        const auto text = given.toString().substring (0, 100);

        if (given.isString())
            juceSetting = JuceVersion::parse (given.toString().trim().toStdString());

        // A value that is no string, the number 8 for example, comes here as well, as parse is
        // tried on strings only.
        if (! juceSetting)
            return log (1, "tintora: juceVersion \"" + text + "\" is not a JUCE version such as 7.0.5 or 8.0.12;"
                           " each folder's is found from its files instead");

        log (3, "tintora: colours are read as JUCE " + juce::String (juceSetting->toString()) + " reads them, as the juceVersion setting says");
    }

    // The JUCE a file's calls are read by: the setting's, else that of the
    // innermost workspace folder holding it, else the latest known
    JuceVersion juceFor (const std::filesystem::path& file)
    {
        if (juceSetting)
            return *juceSetting;

        const std::filesystem::path* holder = nullptr;

        // A folder replaces the holder when the holder contains it, so the deepest one wins in
        // whatever order they are listed. With /w and /w/lib open, /w/lib/a.cpp belongs to /w/lib,
        // while /w/b.cpp belongs to /w.
        for (const auto& folder : folders)
            if (holds (folder, file) && (holder == nullptr || holds (*holder, folder)))
                holder = &folder;

        if (holder == nullptr || ! options.readsFiles)
            return JuceVersion::latestKnown();

        // Found before: neither the search nor the log message is repeated.
        if (const auto known = folderJuce.find (*holder); known != folderJuce.end())
            return known->second;

        const auto found = JuceVersionSearch::find (*holder);
        const auto shown = juce::String (SourceTree::shownPath (*holder));

        if (found.known)
            log (3, "tintora: " + shown + " builds against JUCE " + found.version.toString() + ", as " + juce::String (found.from) + " says");
        else
            log (3, "tintora: nothing in " + shown + " says which JUCE it builds against: its colours are read as JUCE "
                      + found.version.toString() + " reads them");

        // A fallback version is remembered too, so a folder that says nothing is not searched
        // again for each file in it.
        return folderJuce[*holder] = found.version;
    }

    JuceVersion juceFor (const std::string& uri)
    {
        if (const auto path = FileUris::toPath (uri))
            return juceFor (*path);

        return juceSetting.value_or (JuceVersion::latestKnown());
    }

    // Compares part by part and not as text, so /a/b holds /a/b/c.cpp but not /a/bc.cpp. A folder
    // also holds itself, which buildFilesChanged needs when it asks juceFor about the folder.
    static bool holds (const std::filesystem::path& folder, const std::filesystem::path& file)
    {
        auto f = folder.begin();
        auto p = file.begin();

        for (; f != folder.end() && p != file.end(); ++f, ++p)
            if (*f != *p && ! f->empty())
                return false;

        // A trailing separator leaves an empty last part
        return f == folder.end() || (f->empty() && std::next (f) == folder.end());
    }

    // The open documents' colours are read again (a folder now reads them
    // as another JUCE), and the workspace's files if they have been scanned
    void readAgain()
    {
        // The texts are the same but what was concluded from them is not, so the analyses go and
        // each open document is marked for publishing. They are made again when publishDue or a
        // request asks for them.
        analyses.clear();

        for (const auto& uri : documents.uris())
            diagnosticsDue.insert (uri);

        // A workspace that has not been scanned yet is not scanned on its own account, and a scan
        // already running is not started over.
        if (scan != nullptr && scan->hasScanned() && ! hasWork() && options.readsFiles)
            scan->start();
    }

    static bool saysWhichJuce (const std::filesystem::path& file)
    {
        const auto name = file.filename().string();
        const auto extension = juce::String (file.extension().string()).toLowerCase();

        return name == "CMakeLists.txt" || name == "juce_StandardHeader.h" || name == ".gitmodules"
            || extension == ".cmake" || extension == ".jucer";
    }

    // Build files changed on disk: the folders holding them are looked at again
    void buildFilesChanged (const std::vector<std::filesystem::path>& files)
    {
        // The folders concerned are copied out first: the second loop erases from folderJuce and
        // juceFor inserts into it again, which must not happen while the map is being walked.
        std::vector<std::pair<std::filesystem::path, JuceVersion>> again;

        for (const auto& [folder, version] : folderJuce)
            if (std::any_of (files.begin(), files.end(), [&folder = folder] (const auto& file) { return holds (folder, file); }))
                again.emplace_back (folder, version);

        bool changed = false;

        for (const auto& [folder, was] : again)
        {
            folderJuce.erase (folder);
            // The call stands before the || so that it is made for each folder, even when an
            // earlier one has already changed; the other way round, the remaining folders would
            // lose their entries without a new search.
            changed = juceFor (folder) != was || changed;
        }

        if (changed)
            readAgain();
    }

    // A request of the server's own; its id, to know the answer by
    juce::var ask (const char* method, const juce::var& params)
    {
        const juce::var id = "tintora-" + juce::String (nextRequest++);
        send (object ({ { "jsonrpc", "2.0" }, { "id", id }, { "method", method }, { "params", params } }));
        return id;
    }

    void response (const juce::var& id, bool succeeded)
    {
        // The editor made the progress it was asked for: show the scan's
        if (id == progressRequest && ! progressRequest.isVoid())
        {
            // Cleared before reporting, since reportProgress returns at once while a request is
            // open. When the client declined, the token goes instead and the scan runs on without
            // progress.
            progressRequest = juce::var();

            if (succeeded && hasWork())
                reportProgress (true);
            else if (! succeeded)
                progressToken = juce::var();
        }
    }

    void startScan (const juce::var& id, const juce::var& params)
    {
        if (! options.readsFiles)
            return fail (id, invalidRequest, "this server reads no files");

        // Added before looking whether a scan is running, so that one endScan answers the request
        // that began the scan and those that joined it.
        scanRequests.push_back (id);

        if (hasWork())
            return;     // the scan under way answers this one too

        scan->start();
        progressShown = false;
        lastPercentage = -1;
        progressToken = juce::var();

        // A token the client sent along can be used at once. One made here must first be accepted
        // by the client, so nothing is reported until response sees the answer to this request.
        if (params.hasProperty ("workDoneToken"))
        {
            progressToken = params["workDoneToken"];
            reportProgress (true);
        }
        else if (clientShowsProgress)
        {
            progressToken = "tintora-scan-" + juce::String (nextToken++);
            progressRequest = ask ("window/workDoneProgress/create", object ({ { "token", progressToken } }));
        }
    }

    void reportProgress (bool first)
    {
        // Silent without a token, while the client has not yet answered about it, or when the
        // progress has already begun.
        if (progressToken.isVoid() || ! progressRequest.isVoid() || (progressShown && first))
            return;

        // At least 1, so that a scan which has found no files yet does not divide by zero. With 30
        // of 120 files done the percentage is 25.
        const auto found = juce::jmax ((size_t) 1, scan->filesFound());
        const auto percentage = (int) (100 * scan->filesDone() / found);
        const auto now = std::chrono::steady_clock::now();

        // A report may not come before its begin. After that, one is sent only if the percentage
        // has moved and 100 ms have passed, which keeps a fast scan from flooding the client.
        if (! first && (! progressShown || percentage == lastPercentage || now - lastReport < std::chrono::milliseconds (100)))
            return;

        const auto message = juce::String (scan->filesDone()) + " of " + juce::String (scan->filesFound()) + " files";
        auto value = object ({ { "kind", first ? "begin" : "report" }, { "message", message }, { "percentage", percentage } });

        if (first)
        {
            value.getDynamicObject()->setProperty ("title", "Scanning for JUCE colours");
            value.getDynamicObject()->setProperty ("cancellable", false);
        }

        notify ("$/progress", object ({ { "token", progressToken }, { "value", value } }));
        progressShown = true;
        lastPercentage = percentage;
        lastReport = now;
    }

    // Stops the scan (if it still runs), ends its progress, and answers
    // whoever waits for it with `answer`
    void endScan (const std::function<void (const juce::var&)>& answer)
    {
        if (scan == nullptr)
            return;

        // Stopped before the totals are read and before anyone is answered, so hasWork is false by
        // the time an answer goes out.
        scan->stop();

        // An end is sent only where a begin was, and it goes out before the answers to the waiting
        // requests.
        if (progressShown)
        {
            const auto& totals = scan->totals();
            const auto message = juce::String (totals.files) + (totals.files == 1 ? " file, " : " files, ")
                               + juce::String (totals.warnings) + (totals.warnings == 1 ? " warning" : " warnings");
            notify ("$/progress", object ({ { "token", progressToken }, { "value", object ({ { "kind", "end" }, { "message", message } }) } }));
        }

        progressShown = false;
        progressToken = juce::var();
        progressRequest = juce::var();

        // The list is emptied by the exchange before the first answer is sent, so no request can
        // be answered twice. Without an answer function those left in it would get none, so work
        // passes an empty one only when the list is empty.
        for (const auto& waiting : std::exchange (scanRequests, {}))
            if (answer != nullptr)
                answer (waiting);
    }

    void watchFiles()
    {
        juce::String extensions;

        for (const auto& extension : SourceTree::defaultExtensions())
            extensions << (extensions.isEmpty() ? "" : ",") << extension.substr (1);

        const auto watcher = object ({ { "globPattern", "**/*.{" + extensions + "}" } });

        // What says which JUCE a folder builds against
        const auto buildFiles = object ({ { "globPattern", "**/{CMakeLists.txt,*.cmake,*.jucer,juce_StandardHeader.h,.gitmodules}" } });

        const auto registration = object ({ { "id", "tintora-source-files" }, { "method", "workspace/didChangeWatchedFiles" },
                                            { "registerOptions", object ({ { "watchers", juce::Array<juce::var> { watcher, buildFiles } } }) } });
        // The id is not kept: the client's answer matches no progressRequest, and response lets it
        // pass.
        ask ("client/registerCapability", object ({ { "registrations", juce::Array<juce::var> { registration } } }));
    }

    void workspaceNotification (const juce::String& name, const juce::var& params)
    {
        if (name == "initialized")
        {
            if (clientWatchesFiles && options.readsFiles)
                watchFiles();
        }
        else if (name == "workspace/didChangeWatchedFiles")
        {
            std::vector<std::string> uris;
            std::vector<std::filesystem::path> buildFiles;

            if (const auto* changes = params["changes"].getArray())
                for (const auto& change : *changes)
                    if (change["uri"].isString())
                    {
                        auto uri = change["uri"].toString().toStdString();
                        const auto path = FileUris::toPath (uri);

                        // Build files and sources go separate ways: the first may change how a
                        // whole folder is read, the second are handed to the scan one by one.
                        if (path && saysWhichJuce (*path))
                            buildFiles.push_back (*path);
                        else
                            uris.push_back (std::move (uri));
                    }

            if (options.readsFiles)
            {
                // Build files first, so that a source changed in the same batch is read by the
                // version its folder has now.
                buildFilesChanged (buildFiles);
                scan->filesChanged (uris);
            }
        }
        else if (name == "workspace/didChangeWorkspaceFolders")
        {
            const auto& event = params["event"];

            // Removed before added, so a folder named in both lists ends up open. Its remembered
            // version goes as well, and is searched for anew if the folder comes back.
            if (const auto* removed = event["removed"].getArray())
                for (const auto& folder : *removed)
                    if (const auto path = FileUris::toPath (folder["uri"].toString().toStdString()))
                    {
                        folders.erase (std::remove (folders.begin(), folders.end(), *path), folders.end());
                        folderJuce.erase (*path);
                    }

            if (const auto* added = event["added"].getArray())
                for (const auto& folder : *added)
                    if (folder["uri"].isString())
                        addFolder (folder["uri"].toString());

            scan->setRoots (folders);

            // A document may now be another folder's, read as another JUCE;
            // scanned before, the workspace's findings follow its folders
            readAgain();
        }
    }

    // Handles the documents' own notifications, one branch each, and passes other names on. A
    // change marks its document in diagnosticsDue and publishes nothing itself, so several edits
    // in a row cost one analysis.
    void notification (const juce::String& name, const juce::var& params)
    {
        if (! name.startsWith ("textDocument/"))
            return workspaceNotification (name, params);

        const auto uri = params["textDocument"]["uri"].toString().toStdString();

        // Whatever the text becomes (or if the document goes), its analysis is old
        analyses.erase (uri);

        if (name == "textDocument/didOpen")
        {
            // The text that arrives owes nothing to the tokens kept for an earlier opening under
            // the same URI.
            forgetTokensOf (uri);

            const auto& document = params["textDocument"];

            if (! document["uri"].isString() || ! document["text"].isString())
                return log (1, "tintora: didOpen without a uri and a text");

            if (const auto problem = documents.open (uri, document["text"].toString().toStdString(), (int) document["version"],
                                                     document["languageId"].toString().toStdString()))
                return log (2, "tintora: " + juce::String (uri) + " " + juce::String (*problem));

            // Counted and not just noted, because two URIs escaped differently can share one key:
            // closing one of them must not make the file look closed while the other is open.
            openPaths[FileUris::key (uri)] += 1;
            diagnosticsDue.insert (uri);
        }
        else if (name == "textDocument/didChange")
        {
            // The whole list is read before it is applied, and goes to the documents in one call,
            // which yields one Edit for all of it.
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
                // The edit does not describe what became of the text, so the tokens can no longer
                // be brought up to date from it.
                forgetTokensOf (uri);
                return log (2, "tintora: " + juce::String (uri) + " " + juce::String (*problem));
            }

            // Tokens are made at an analysis, not at each edit, so edits that come between two
            // analyses are merged, the earlier first. For a document whose tokens are not held
            // there is nothing to update.
            if (uri == tokensDocument)
                editedSince = editedSince ? CppTokens::combine (*editedSince, edit) : edit;

            diagnosticsDue.insert (uri);
        }
        else if (name == "textDocument/didClose")
        {
            forgetTokensOf (uri);
            diagnosticsDue.erase (uri);

            // Looked up before the document is closed below, as it could not be found afterwards.
            // A close for a document that is not open leaves the count alone.
            if (documents.find (uri) != nullptr)
            {
                const auto key = FileUris::key (uri);

                if (--openPaths[key] <= 0)
                    openPaths.erase (key);
            }

            documents.close (uri);
            // An empty list takes the document's findings off the editor's display. It is sent
            // before documentClosed, so that what the scan knows from disk is not wiped out by it.
            notify ("textDocument/publishDiagnostics", object ({ { "uri", juce::String (uri) }, { "diagnostics", juce::Array<juce::var>() } }));

            // A file of the scanned workspace shows its findings on disk again
            if (options.readsFiles)
                scan->documentClosed (uri);
        }
    }

public:
    // The documents changed since their diagnostics were last published
    std::set<std::string> diagnosticsDue;

    void publishDue()
    {
        // Publishing adds nothing to this set, so it can be walked directly and emptied at the
        // end. Documents that are closed or not C or C++ are passed over and leave it too.
        for (const auto& uri : diagnosticsDue)
            publishDiagnostics (uri);

        diagnosticsDue.clear();
    }

private:
    // The document's analysis, made once for each text it has; nullptr
    // when it is not open or not C or C++
    const ColourFeatures::Analysis* analysisOf (const std::string& uri)
    {
        // The pointer returned leads into the analyses map and holds until the document changes or
        // the map is cleared, which a later call for another document may do. Use it before asking
        // for the next one.
        const auto* document = documents.find (uri);

        if (document == nullptr || ! isWanted (uri, document->languageId))
            return nullptr;

        auto found = analyses.find (uri);

        if (found == analyses.end())
        {
            // The reusables hold one document's tokens at a time. For that document the merged
            // edit limits the work, or is empty when the text is as it was; for another one no
            // edit is passed.
            const auto edit = uri == tokensDocument ? editedSince : std::nullopt;
            // Set before analysing, as the analysis reads the calls by this version.
            reusables.workspace.juce = juceFor (uri);
            auto analysis = ColourFeatures::analyse (document->text, unit, reusables, edit);
            // From here on the tokens are this document's and up to date, so the edits gathered so
            // far are dropped along with the change of name.
            tokensDocument = uri;
            editedSince.reset();

            if (analysis.literalsFound > analysis.file.literals.size())
            {
                // insert says whether the URI is new to the set, so the warning is logged once and
                // not after each edit.
                if (tooManyColours.insert (uri).second)
                    log (2, "tintora: " + juce::String (uri) + " holds " + juce::String ((juce::int64) analysis.literalsFound)
                              + " colours: only the first " + juce::String ((juce::int64) ColourFeatures::maxLiterals) + " are followed");
            }
            else
            {
                // Back within the limit: should the document go past it again, that is told again.
                tooManyColours.erase (uri);
            }

            // Analyses are remade on demand: past the budget, the others go
            size_t kept = analysis.file.literals.size();

            for (const auto& [other, held] : analyses)
                kept += held.file.literals.size();

            // Four documents at the limit just fit; a fifth makes the sum 5 * maxLiterals and the
            // others are cleared. The new analysis goes in after this, so it survives, and found
            // is set anew because the clearing ended the iterator.
            if (kept > maxAnalysedLiterals)
                analyses.clear();

            found = analyses.emplace (uri, std::move (analysis)).first;
        }

        return &found->second;
    }

    void publishDiagnostics (const std::string& uri)
    {
        const auto* analysis = analysisOf (uri);
        const auto* document = documents.find (uri);

        if (analysis == nullptr || document == nullptr)
            return;

        // The version tells the editor which text the findings belong to, so it can ignore those
        // that its user has already typed past.
        notify ("textDocument/publishDiagnostics", object ({ { "uri", juce::String (uri) },
                                                             { "version", document->version },
                                                             { "diagnostics", ColourFeatures::diagnostics (*analysis) } }));
    }

    //==============================================================================
    void request (const juce::var& id, const juce::String& name, const juce::var& params)
    {
        static const juce::StringArray documentRequests { "textDocument/documentColor", "textDocument/colorPresentation",
                                                          "textDocument/hover", "textDocument/codeAction" };

        if (name == "workspace/executeCommand")
        {
            if (params["command"] != juce::var (scanCommand))
                return fail (id, invalidParams, "no such command: " + params["command"].toString().substring (0, 100));

            // Not answered here: endScan does it when the scan is done or stopped.
            return startScan (id, params);
        }

        if (ChartRequests::handles (name))
        {
            // Code for the chart's swatches is written as the document writes JUCE's names
            bool qualified = true;

            // Names are written qualified unless the document is open, has colours in it and does
            // without the prefix. A chart request need not name a document at all, so a missing
            // one is no mistake.
            if (const auto& document = params["textDocument"]["uri"]; document.isString() && documents.find (document.toString().toStdString()) != nullptr)
                if (const auto* analysis = analysisOf (document.toString().toStdString()); analysis != nullptr && ! analysis->file.literals.empty())
                    qualified = analysis->usesJucePrefix;

            const auto answer = ChartRequests::answer (name, params, qualified);

            if (answer.mistake.isNotEmpty())
                return fail (id, invalidParams, answer.mistake);

            return respond (id, answer.result);
        }

        if (! documentRequests.contains (name))
            return fail (id, methodNotFound, "no such method: " + name.substring (0, 100));

        const auto uri = params["textDocument"]["uri"];

        if (! uri.isString())
            return fail (id, invalidParams, "params.textDocument.uri must be a string");

        if (documents.find (uri.toString().toStdString()) == nullptr)
            return fail (id, invalidParams, "the document is not open: " + uri.toString().substring (0, 200));

        // The document is known to be open, so null can only mean that it is not C or C++. That is
        // no error: such a document gets a null hover or an empty list below.
        const auto* analysis = analysisOf (uri.toString().toStdString());

        if (name == "textDocument/hover")
        {
            const auto& position = params["position"];

            if (! (position["line"].isInt() || position["line"].isInt64()) || ! (position["character"].isInt() || position["character"].isInt64())
                 || (juce::int64) position["line"] < 0 || (juce::int64) position["character"] < 0)
                return fail (id, invalidParams, "params.position must hold a line and a character from 0");

            // Both are capped before they are made an int: character 5000000000 becomes
            // 1073741823, well past the end of a line, instead of wrapping round to some other
            // column.
            const SourcePositions::Position at { (int) juce::jmin ((juce::int64) position["line"], (juce::int64) 0x3fffffff),
                                                 (int) juce::jmin ((juce::int64) position["character"], (juce::int64) 0x3fffffff) };
            return respond (id, analysis != nullptr ? ColourFeatures::hover (*analysis, at) : juce::var());
        }

        // A documentColor request covers the whole document and has no range; the two others left
        // here need one.
        if (name != "textDocument/documentColor" && ! ColourFeatures::readRange (params["range"]))
            return fail (id, invalidParams, "params.range must be a range of lines and characters from 0");

        if (analysis == nullptr)
            return respond (id, juce::Array<juce::var>());

        if (name == "textDocument/documentColor")
        {
            // The colours come as finished JSON text, which saves building a var for each. This
            // goes round respond, so answered has to be called by hand, or the id would stay
            // pending.
            sendFramed (JsonMessage::frameResult (id, ColourFeatures::documentColours (*analysis)));
            return answered (id);
        }

        if (name == "textDocument/colorPresentation")
        {
            const auto& colour = params["color"];
            float values[4] {};
            int i = 0;

            // The order is that of fromFloatRGBA's arguments, as values is filled by position.
            for (const auto* channel : { "red", "green", "blue", "alpha" })
            {
                const auto value = colour[channel];

                // A channel of 1 or 0 may be written without a fraction and is then read as an
                // integer, so integers are taken as well as doubles.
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
                // In LSP the empty kind stands for all kinds, quick fixes among them.
                return kind.toString() == "quickfix" || kind.toString().isEmpty();
            });

            if (! wanted)
                return respond (id, juce::Array<juce::var>());
        }

        respond (id, ColourFeatures::codeActions (*analysis, uri.toString(), params["range"]));
    }
};

//==============================================================================
Session::Session (std::ostream& out, Options options, Cancellations cancellations)
    : impl (std::make_unique<Impl> (out, std::move (options), std::move (cancellations)))
{
}

// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
Session::~Session() = default;

std::optional<int> Session::receive (const juce::var& message)
{
    const auto exitCode = impl->handle (message);

    // Without deferring, a message's consequences are out before this returns: a scan runs to its
    // end and diagnostics are published. Run defers them and calls work and publishDiagnostics
    // itself, when the inbox lets it.
    if (! deferDiagnostics)
    {
        while (impl->hasWork())
            impl->work();

        impl->publishDue();
    }

    return exitCode;
}

void Session::publishDiagnostics()                                  { impl->publishDue(); }
bool Session::hasWork() const                                       { return impl->hasWork(); }
void Session::work()                                                { impl->work(); }
void Session::receiveUnparsable (const juce::String& why)         { impl->unparsable (why); }
void Session::receiveProblem (const juce::String& what)           { impl->problem (what); }
int Session::exitCodeAtEnd() const                                  { return impl->exitCodeAtEnd(); }

//==============================================================================
int run (std::istream& in, std::ostream& out, Options options)
{
    // Shared, because a detached reading thread may go on using the inbox after run has returned.
    auto inbox = std::make_shared<Inbox>();

    // The reading thread may be waiting on the input, or reading what came
    // after exit, when the server ends: it holds its own share of the inbox,
    // touches nothing that ends before the process does, and ends with it
    // (or after the message in hand, once the inbox is closed)
    std::thread reading (readMessages, inbox, in.rdbuf());

    // The one way out of the loop below. A thread that is neither joined nor detached would end
    // the program when it is destroyed, so each return goes through here. Closed is set under the
    // lock: a reader about to wait then either sees it or is woken by the signal. Joining needs
    // input that ends or goes on, since a reader blocked on a silent stream does not look at
    // closed.
    const auto ending = [&inbox, &reading, &options] (int exitCode)
    {
        {
            const std::lock_guard<std::mutex> held (inbox->lock);
            inbox->closed = true;
        }

        inbox->changed.notify_all();

        if (options.waitForReader)
            reading.join();
        else
            reading.detach();

        return exitCode;
    };

    Cancellations cancellations;
    // Both functions hold their own share of the inbox and take its lock, so the session must not
    // be called with that lock held.
    cancellations.take = [inbox] (const juce::var& id) { return inbox->takeCancellation (id); };
    cancellations.answered = [inbox] (const juce::var& id) { inbox->answered (id); };
    Session session (out, options, std::move (cancellations));

    // Questions waiting are answered first: an edit's diagnostics go out
    // once nothing else is waiting, for the last of several edits only
    session.deferDiagnostics = true;

    for (;;)
    {
        Incoming item;

        {
            std::unique_lock<std::mutex> held (inbox->lock);

            // Between messages, the work that waits (a scan's next files)
            while (inbox->waiting.empty() && session.hasWork())
            {
                // Released while working, so that the reading thread can add messages, and because
                // work may ask about cancellations, which takes the same lock. It is taken again
                // before the condition is looked at.
                held.unlock();
                session.work();
                held.lock();
            }

            // Reached with a message waiting or with no work left, so sleeping here holds up no
            // scan.
            inbox->changed.wait (held, [&] { return ! inbox->waiting.empty(); });
            item = std::move (inbox->waiting.front());
            inbox->waiting.pop_front();
            // Takes off the amount that was added for this item; bytes is a plain number and is
            // still there after the move.
            inbox->waitingBytes -= item.bytes;
        }

        // The reading thread may be waiting for the room that has just been made.
        inbox->changed.notify_all();

        switch (item.kind)
        {
            case Incoming::Kind::end:       return ending (session.exitCodeAtEnd());
            case Incoming::Kind::problem:   session.receiveProblem (item.problem); break;
            case Incoming::Kind::notJson:   session.receiveUnparsable (item.problem); break;
            case Incoming::Kind::message:
            {
                // Turned into a var on this thread and not on the reading one, as it uses JUCE's
                // global pool of names. The parsed document is freed right after, so a large
                // message is not held twice while it is worked on.
                const auto message = JsonMessage::toVar (*item.message);
                item.message.reset();

                if (const auto exitCode = session.receive (message))
                    return ending (*exitCode);
            }

                break;
        }

        bool nothingWaiting = false;

        {
            const std::lock_guard<std::mutex> held (inbox->lock);
            nothingWaiting = inbox->waiting.empty();
        }

        // With more messages waiting the diagnostics stay due, and a further edit of the same
        // document replaces the work instead of adding to it. A scan's next steps come after this,
        // at the top of the loop.
        if (nothingWaiting)
            session.publishDiagnostics();

        // When the output has failed, no answer can reach the client any more, so the server ends
        // with 1 even after a shutdown.
        if (! out)
            return ending (1);
    }
}

} // namespace LanguageServer
