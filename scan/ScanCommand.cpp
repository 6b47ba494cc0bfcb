/*
 * Turns the arguments after --scan into a Request, scans each named path and writes one report to
 * out, with messages and a closing summary on err. The calling thread walks the paths and queues a
 * job for each file, while worker threads take jobs from the same queue and fill in their
 * outcomes. A mutex guards the queue, the list of problems and the flag that ends the walk, and a
 * condition variable wakes workers that wait. Once the workers are joined, one thread sorts,
 * reports and counts, so the output does not depend on which worker finished first. The return
 * value ranks a failed write first, then unreadable input, then warnings.
 */
#include "scan/ScanCommand.h"

#include "scan/JuceVersion.h"
#include "scan/ScanFormats.h"
#include "scan/SourceFile.h"
#include "scan/SourceScan.h"
#include "scan/SourceTree.h"

#include "colour/ColourCatalogue.h"
#include "colour/CommandArguments.h"
#include "colour/SafeText.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>

namespace ScanCommand
{

// Plain text that no code here reads back: a change to an option or a default in read or Request
// has to be repeated here by hand.
const char* const usage =
    "       tintora --scan PATH...         every colour literal in C and C++ source\n"
    "\n"
    "Options of --scan:\n"
    "  --format FORMAT  text: file:line:column: lines as compilers write them (the\n"
    "                   default); json: one JSON object a literal; sarif: SARIF 2.1.0\n"
    "  --ext LIST       the extensions read in folders, apart by commas\n"
    "                   (.h,.hh,.hpp,.hxx,.c,.cc,.cpp,.cxx,.mm,.m,.inl,.ipp if not given)\n"
    "  --max-delta-e D  report only literals within CIEDE2000 D of a JUCE colour\n"
    "  --duplicate-delta-e D\n"
    "                   near-duplicate: two colours within D of each other (1.0)\n"
    "  --stdin-name NAME  the name to report for - (standard input)\n"
    "  --juce VERSION   the JUCE the code builds against, such as 7.0.5 (found from\n"
    "                   each tree if not given: a vendored JUCE, CMake, a .jucer;\n"
    "                   else the latest known, 8.0.12); fromHSV and fromHSL read\n"
    "                   differently from JUCE 8.0.11 on\n"
    "\n"
    "Folders are walked to every depth, leaving out hidden folders, build* folders\n"
    "and what their .gitignore files ignore. Exit status: 0 when nothing was found\n"
    "at warning level, 1 when something was (alpha-trap), 2 for a mistake in the\n"
    "arguments or a path that could not be read (the others are still scanned).\n";

namespace
{

// Starts out holding the defaults, which read overwrites option by option. When an option is
// repeated, the last one wins.
struct Request
{
    std::vector<std::string> paths;
    ScanFormats::Format format = ScanFormats::Format::text;
    SourceTree::Options tree { SourceTree::defaultExtensions() };
    ScanReport::Settings settings;
    std::string stdinName = "<stdin>";
    // Empty means that the version is looked for separately for each path; a value here applies to
    // every path.
    std::optional<JuceVersion> juce;
};

// Accepts digits with at most one point, so signs and exponents are refused before any conversion:
// "2.5" gives 2.5, while "-1" and "1e3" give nothing.
std::optional<double> readDeltaE (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The empty check is needed because containsOnly is true of an empty string. The two searches
    // for '.' agree when there is one point or none (both are then -1), and differ for "1.2.3".
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.indexOfChar ('.') != trimmed.lastIndexOfChar ('.'))
        return std::nullopt;

    const auto value = trimmed.getDoubleValue();
    // Both ends are allowed: 0 and 200 pass, 200.5 does not.
    return value >= 0 && value <= 200 ? std::optional<double> (value) : std::nullopt;
}

// Returns the mistake to show the user, or an empty string on success. It stops at the first
// mistake with request partly filled, so the caller must not use request after a non-empty result.
juce::String read (const juce::StringArray& arguments, Request& request)
{
    CommandArguments args (arguments);

    while (args.next())
    {
        const auto& option = args.option();
        const auto value = [&args] { return args.value(); };

        if (option == "--scan")
        {
            // --scan is itself among the arguments and may stand anywhere. Paths are separate
            // arguments, so a value attached to it is refused rather than taken as a path.
            if (args.hasAttachedValue())
                return "--scan takes no value";

            continue;
        }

        if (option == "--format")
        {
            const auto text = value();

            if (text && *text == "text")        request.format = ScanFormats::Format::text;
            else if (text && *text == "json")   request.format = ScanFormats::Format::json;
            else if (text && *text == "sarif")  request.format = ScanFormats::Format::sarif;
            else return "--format with --scan takes text, json or sarif" + (text ? ", not '" + SafeText::excerpt (*text) + "'" : juce::String());

            continue;
        }

        if (option == "--ext")
        {
            const auto text = value();

            if (! text)
                return "--ext needs a list of extensions, such as .h,.cpp";

            // The list given replaces the default extensions instead of adding to them.
            request.tree.extensions.clear();

            for (auto extension : juce::StringArray::fromTokens (*text, ",", ""))
            {
                extension = extension.trim().toLowerCase();

                // Empty items are passed over, so ".h,,.cpp" reads as two extensions; a list of
                // nothing but commas is caught after the loop.
                if (extension.isEmpty())
                    continue;

                if (! extension.startsWithChar ('.'))
                    extension = "." + extension;

                // Checked once the dot is in place: "CPP" has become ".cpp" and passes, a lone "."
                // is too short, and "tar.gz" has become ".tar.gz" and fails on its second dot.
                if (extension.length() < 2 || extension.containsAnyOf ("/\\ ") || extension.indexOfChar (1, '.') >= 0)
                    return "--ext: '" + SafeText::excerpt (extension) + "' is not an extension";

                request.tree.extensions.push_back (extension.toStdString());
            }

            if (request.tree.extensions.empty())
                return "--ext needs at least one extension";

            continue;
        }

        if (option == "--max-delta-e" || option == "--duplicate-delta-e")
        {
            const auto text = value();
            // A missing value and a malformed one both end up as nullopt, and so share one
            // message.
            const auto number = text ? readDeltaE (*text) : std::nullopt;

            if (! number)
                return option + " takes a distance from 0 to 200, such as 2.5";

            if (option == "--max-delta-e")
                request.settings.maxDeltaE = number;
            else
                request.settings.duplicateDeltaE = *number;

            continue;
        }

        if (option == "--juce")
        {
            const auto text = value();
            const auto version = text ? JuceVersion::parse (text->trim().toStdString()) : std::nullopt;

            if (! version)
                return "--juce takes a JUCE version, such as 8.0.12" + (text ? ", not '" + SafeText::excerpt (*text) + "'" : juce::String());

            request.juce = version;
            continue;
        }

        if (option == "--stdin-name")
        {
            const auto text = value();

            if (! text || text->isEmpty())
                return "--stdin-name needs a name";

            request.stdinName = text->toStdString();
            continue;
        }

        // A lone "-" is let through here because it names standard input as a path.
        if (option.startsWith ("-") && option != "-")
            return "unknown option '" + SafeText::excerpt (args.whole()) + "' for --scan";

        request.paths.push_back (args.whole().toStdString());
    }

    if (request.paths.empty())
        return "--scan needs a file or folder, or - for standard input";

    // Standard input can be read through only once, so a second "-" would have nothing left to
    // scan.
    if (std::count (request.paths.begin(), request.paths.end(), "-") > 1)
        return "- may be given once";

    return {};
}

// What became of one input. Text in error makes the exit status report a read failure, text in
// note is only printed, and with both empty the input was scanned.
struct Outcome
{
    ScanReport::File file;
    std::string error, note;
};

// The caller sets workspace.juce first, since the version is not passed separately. Binary input
// leaves outcome.file without a scan and gets a note, which does not affect the exit status.
void scanOne (std::string_view bytes, SourceScan::Workspace& workspace, Outcome& outcome)
{
    if (SourceScan::looksBinary (bytes))
        outcome.note = "skipped: not text (it holds a NUL byte)";
    else
        SourceScan::scan (bytes, workspace, outcome.file);
}

// All of `input` into `bytes` if it holds at most `maxBytes`; false, with
// no more than one chunk past the limit read, if it holds more: an endless
// pipe is not read to its end, nor held
bool readAtMost (std::streambuf& input, std::uintmax_t maxBytes, std::string& bytes)
{
    constexpr size_t chunk = 1 << 16;

    for (;;)
    {
        const auto had = bytes.size();
        bytes.resize (had + chunk);
        // sgetn may return a negative count on some streams, which would become a huge size_t; the
        // clamp treats it as nothing read.
        const auto got = (size_t) juce::jmax ((std::streamsize) 0, input.sgetn (bytes.data() + had, (std::streamsize) chunk));
        bytes.resize (had + got);

        // Tested before the end-of-input check, so that a short last chunk that crosses the limit
        // is refused too.
        if (bytes.size() > maxBytes)
        {
            bytes.clear();
            bytes.shrink_to_fit();
            return false;
        }

        // A short read means the end of input. Input that exactly fills a chunk takes one more
        // round: 65536 bytes are read whole, then 0 bytes end the loop.
        if (got < chunk)
            return true;
    }
}

std::string safeName (const std::string& name)
{
    return SafeText::fromBytes (name.data(), name.size()).toStdString();
}

} // namespace

//==============================================================================
int run (const juce::StringArray& arguments, std::istream& in, std::ostream& out, std::ostream& err)
{
    Request request;

    if (const auto mistake = read (arguments, request); mistake.isNotEmpty())
    {
        err << "tintora: " << mistake.toStdString() << "\n"
            << "Try 'tintora --help'.\n";
        return usageOrReadError;
    }

    // The walk hands each file to the workers as it finds it, and they read
    // and scan side by side, one a core; the walk lists folders side by side
    // too. The report is made afterwards, in the walk's order, on this thread.
    struct Job
    {
        std::filesystem::path path;
        bool standardInput = false;
        JuceVersion juce;
        SourceTree::Order order;
        Outcome outcome;
    };

    std::deque<Job> jobs;       // its elements stay put as it grows
    std::vector<SourceTree::Problem> problems;
    std::mutex lock;
    std::condition_variable more;
    size_t next = 0;
    bool walked = false;
    // hardware_concurrency may return 0 when the count is not known, hence the floor of one.
    const auto cores = juce::jmax (1, (int) std::thread::hardware_concurrency());

    ColourCatalogue::getSwatches();

    // The loop each worker runs, and this thread too once the walk is over. It returns when the
    // walk has ended and no job is left.
    const auto work = [&]
    {
        // One workspace and one buffer for each thread, reused from file to file and not shared,
        // so scanning needs no lock.
        SourceScan::Workspace workspace;
        std::string bytes;

        for (;;)
        {
            Job* job = nullptr;

            {
                std::unique_lock<std::mutex> held (lock);
                more.wait (held, [&] { return next < jobs.size() || walked; });

                // The wait ends with a job ready or the walk over, so having no job here means
                // that none will come.
                if (next == jobs.size())
                    return;

                // Advancing next under the lock gives each job to one worker, which can then write
                // the outcome without holding the lock.
                job = &jobs[next++];
            }

            // The main thread fills in this job itself, so a worker that touched its outcome would
            // race with it.
            if (job->standardInput)
                continue;

            auto reading = SourceFile::read (job->path, bytes);
            job->outcome.error = std::move (reading.error);
            job->outcome.note = std::move (reading.note);

            if (job->outcome.error.empty() && job->outcome.note.empty())
            {
                workspace.juce = job->juce;
                // The view spans reading.size bytes rather than the length of the buffer, which is
                // kept between files.
                scanOne (std::string_view (bytes.data(), reading.size), workspace, job->outcome);
            }
        }
    };

    std::vector<std::thread> threads;

    // Starts at 1 because this thread works as well: 8 cores give 7 extra threads, and 1 core
    // gives none, with the files then scanned after the walk.
    for (int w = 1; w < cores; ++w)
        threads.emplace_back (work);

    const auto addJob = [&] (std::filesystem::path path, const std::string& shown, bool standardInput, JuceVersion version, SourceTree::Order order)
    {
        {
            const std::lock_guard<std::mutex> held (lock);
            jobs.push_back ({ std::move (path), standardInput, version, std::move (order), {} });
            // Set before the lock is released, so a worker cannot take the job while its name is
            // still being written.
            jobs.back().outcome.file.shown = safeName (shown);
        }

        more.notify_one();
    };

    // Which JUCE each path's code is read as: the one asked for, or the one
    // its tree says it builds against (standard input: the folder it is run in)
    std::vector<std::pair<JuceVersion, std::string>> versions;

    for (size_t p = 0; p < request.paths.size(); ++p)
    {
        const auto& path = request.paths[p];
        // The argument's index leads the order, so results follow the command line whatever the
        // threads do.
        const SourceTree::Order order { (std::uint32_t) p };

        JuceVersion version;
        std::string from = "as --juce says";

        if (request.juce)
        {
            version = *request.juce;
        }
        else
        {
            const auto found = JuceVersionSearch::find (path == "-" ? std::filesystem::current_path()
                                                                    : SourceTree::pathFromText (path));
            version = found.version;
            from = found.known ? "as " + safeName (found.from) + " says" : "the latest known (nothing in the tree says which)";
        }

        // Each version is listed once, with the source that first gave it: two trees that both say
        // 7.0.5 make one entry naming the first.
        if (std::none_of (versions.begin(), versions.end(), [&] (const auto& v) { return v.first == version; }))
            versions.emplace_back (version, from);

        if (path == "-")
        {
            // Read here, before the walk goes on: it is one text
            addJob ({}, request.stdinName, true, version, order);
            // Relies on no other job being added since the call above, so that back() is still the
            // one for standard input.
            auto& outcome = jobs.back().outcome;
            std::string bytes;
            SourceScan::Workspace workspace;
            workspace.juce = version;

            if (! readAtMost (*in.rdbuf(), SourceScan::maxFileBytes, bytes))
                outcome.note = "skipped: larger than 16 MiB (the rest is left unread)";
            else
                scanOne (bytes, workspace, outcome);

            continue;
        }

        SourceTree::collect (SourceTree::pathFromText (path), request.tree,
                             [&] (SourceTree::File&& file) { addJob (std::move (file.path), file.shown, false, version, std::move (file.order)); },
                             [&] (SourceTree::Problem&& problem)
                             {
                                 // Problems can be reported from several threads of the walk at
                                 // once, hence the lock.
                                 const std::lock_guard<std::mutex> held (lock);
                                 problems.push_back (std::move (problem));
                             },
                             cores, order);
    }

    {
        // Setting the flag under the lock keeps a worker from testing it, finding it false and
        // then sleeping through the notification below.
        const std::lock_guard<std::mutex> held (lock);
        walked = true;
    }

    more.notify_all();
    // This thread helps to empty the queue. An empty queue does not mean finished scans, so the
    // joins must come before any outcome is read.
    work();

    for (auto& thread : threads)
        thread.join();

    // The walk's order, whatever order the threads found things in
    std::vector<Outcome*> outcomes;
    std::vector<Job*> inOrder;

    for (auto& job : jobs)
        inOrder.push_back (&job);

    // Pointers are sorted instead of the jobs, which stay where they are in the deque.
    std::sort (inOrder.begin(), inOrder.end(), [] (const Job* a, const Job* b) { return a->order < b->order; });
    std::sort (problems.begin(), problems.end(), [] (const auto& a, const auto& b) { return a.order < b.order; });

    for (auto* job : inOrder)
        outcomes.push_back (&job->outcome);

    // What could not be read, and what was skipped, said in the order met
    bool unreadable = false;
    size_t problem = 0;

    // Prints the problems that sort before the given order, or all that remain for null. The
    // shared index moves on, so each is said once: with problems at 2 and 5 and files at 1 and 3,
    // problem 2 comes before file 3 and problem 5 after the loop.
    const auto sayProblemsBefore = [&] (const SourceTree::Order* order)
    {
        for (; problem < problems.size() && (order == nullptr || problems[problem].order < *order); ++problem)
        {
            const auto& p = problems[problem];
            err << "tintora: " << safeName (p.shown) << ": " << p.message << "\n";
            // A problem marked stopsNothing is printed but leaves the exit status alone.
            unreadable = unreadable || ! p.stopsNothing;
        }
    };

    std::vector<ScanReport::File> report;
    int skipped = 0;

    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        sayProblemsBefore (&inOrder[i]->order);
        auto& outcome = *outcomes[i];

        if (! outcome.error.empty() || ! outcome.note.empty())
            err << "tintora: " << outcome.file.shown << ": " << (outcome.error.empty() ? outcome.note : outcome.error) << "\n";

        unreadable = unreadable || ! outcome.error.empty();
        skipped += outcome.file.skipped;
        // The move comes last because the name and the skipped count are read from outcome.file
        // above. Files with an error or a note go in as well, and so count in the summary's number
        // of files.
        report.push_back (std::move (outcome.file));
    }

    sayProblemsBefore (nullptr);

    for (const auto& [version, from] : versions)
        request.settings.juceVersion += (request.settings.juceVersion.empty() ? "" : ", ") + version.toString();

    const auto diagnostics = ScanReport::apply (report, request.settings);
    ScanFormats::write (request.format, report, diagnostics, out, request.settings);

    // The stream's state also keeps failures from earlier writes, so this one test covers the
    // whole report. On failure no summary is printed.
    if (! out.flush())
    {
        err << "tintora: could not write the report (is the disk full, or the output closed?)\n";
        return outputError;
    }

    // Counted as the lines show them: each literal's own line is a note, as
    // is each note a rule says of one
    size_t literals = 0, warnings = 0;

    for (const auto& file : report)
        literals += file.literals.size();

    for (const auto& d : diagnostics)
        warnings += ScanReport::infoOf (d.rule).level == ScanReport::Level::warning ? 1u : 0u;

    // 3 literals and 2 diagnostics, one of them a warning, make 3 + 2 - 1 = 4 notes.
    const auto notes = literals + diagnostics.size() - warnings;

    err << "tintora: " << report.size() << (report.size() == 1 ? " file, " : " files, ")
        << literals << (literals == 1 ? " colour literal, " : " colour literals, ")
        << warnings << (warnings == 1 ? " warning, " : " warnings, ")
        << notes << (notes == 1 ? " note" : " notes");

    if (skipped > 0)
        err << "; " << skipped << (skipped == 1 ? " colour call" : " colour calls") << " with arguments that are not literals skipped";

    for (const auto& [version, from] : versions)
        err << "; read as JUCE " << version.toString() << ", " << from;

    err << "\n";

    // Comes before the warnings: a run that found some but could not read a path reports the read
    // error.
    if (unreadable)
        return usageOrReadError;

    return warnings > 0 ? warningsFound : clean;
}

} // namespace ScanCommand
