#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

// tintora --lsp: a language server over standard input and output (JSON-RPC
// 2.0 framed by Content-Length, the Language Server Protocol 3.17) for C and
// C++ documents: their colours as swatches and picker forms, hovers, the
// alpha trap as a warning with its quick fix, and the exact name as a fix.
//
// One thread reads and frames messages (and takes cancellations at once);
// this one answers them in order. Whatever a client sends, it gets an error
// answer or a log message, never a crash or a hang.
namespace LanguageServer
{
    struct Options
    {
        // Asked to end the server when the editor's process (the
        // processId that initialize gives) has gone; none: nothing watched
        std::function<bool (juce::int64 processId)> watchProcess;

        // Whether the workspace's files may be read from disk (the scan
        // command); the fuzzer keeps to the messages
        bool readsFiles = true;

        // For an input that never blocks (a test's, the fuzzer's): run()
        // returns only once its reading thread has ended. Standard input may
        // block for good, so the server never waits for it.
        bool waitForReader = false;
    };

    // Returns the exit code: 0 after shutdown then exit, 1 for an exit (or
    // the input's end) without shutdown, as the protocol has it; 1 too when
    // the output can no longer be written (the client has gone)
    int run (std::istream& in, std::ostream& out, Options options = {});

    // What the reading thread knows of the client's $/cancelRequest
    struct Cancellations
    {
        // Whether the client has cancelled the request (and forgets it)
        std::function<bool (const juce::var& id)> take;

        // The request is answered: a cancel that comes for it later is stale
        std::function<void (const juce::var& id)> answered;
    };

    // The protocol without the reading thread: what the server does with
    // each message it is handed, its answers written to `out`. run() is a
    // reading thread and one of these; the tests and the fuzzer use it alone.
    class Session
    {
    public:
        // Without cancellations nothing is ever cancelled
        explicit Session (std::ostream& out, Options options = {}, Cancellations cancellations = {});
        ~Session();

        // A message as parsed; the exit code once it was the exit notification
        std::optional<int> receive (const juce::var& message);

        // A message whose JSON did not parse, and a framing problem
        void receiveUnparsable (const juce::String& why);
        void receiveProblem (const juce::String& what);

        // The exit code when the input ends without an exit notification
        int exitCodeAtEnd() const;

        // Diagnostics are published after each message, unless deferred:
        // then only when publishDiagnostics() is called (run() calls it
        // whenever no message is waiting)
        bool deferDiagnostics = false;
        void publishDiagnostics();

        // Work that goes on between messages (a workspace scan): run()
        // does a step of it whenever no message waits. Unless diagnostics
        // are deferred, receive() does all of it before it returns.
        bool hasWork() const;
        void work();

    private:
        class Impl;
        std::unique_ptr<Impl> impl;
    };
}
