#include "lsp/WorkspaceScan.h"

#include "lsp/FileUris.h"

#include "scan/SourceFile.h"
#include "scan/SourceScan.h"
#include "scan/SourceTree.h"

WorkspaceScan::WorkspaceScan (SourcePositions::Unit positionUnit, Publish publishFindings, IsOpen documentIsOpen, JuceFor juceOfFile)
    : unit (positionUnit), publish (std::move (publishFindings)), isOpen (std::move (documentIsOpen)), juceFor (std::move (juceOfFile))
{
}

void WorkspaceScan::setRoots (std::vector<std::filesystem::path> folders)
{
    roots = std::move (folders);
}

std::vector<std::filesystem::path> WorkspaceScan::walk()
{
    SourceTree::Options options;
    options.extensions = SourceTree::defaultExtensions();

    std::vector<std::filesystem::path> found;

    // A folder that cannot be read has no findings; the walk says nothing
    // the editor could show beside a file
    for (const auto& root : roots)
        SourceTree::collect (root, options,
                             [&] (SourceTree::File&& file) { found.push_back (std::move (file.path)); },
                             [] (SourceTree::Problem&&) {});

    return found;
}

// The files as the editor's URIs name them, whichever way they are escaped
static std::set<std::string> keysOf (const std::vector<std::filesystem::path>& paths)
{
    std::set<std::string> keys;

    for (const auto& path : paths)
        keys.insert (FileUris::key (FileUris::fromPath (path)));

    return keys;
}

void WorkspaceScan::start()
{
    queue = walk();
    next = 0;
    sum = {};
    scanned = true;

    auto tree = keysOf (queue);

    // Findings of files the walk no longer reaches (a folder taken out of the
    // workspace, a file deleted while nobody watched) go
    for (const auto& uri : std::set<std::string> (withFindings))
        if (tree.count (FileUris::key (uri)) == 0)
            takeBack (uri);

    inTree = std::move (tree);
}

void WorkspaceScan::stop()
{
    next = queue.size();
}

void WorkspaceScan::step (std::chrono::milliseconds budget)
{
    const auto until = std::chrono::steady_clock::now() + budget;

    while (next < queue.size())
    {
        readOne (queue[next++], true);

        if (std::chrono::steady_clock::now() >= until)
            break;
    }

    if (next >= queue.size())
    {
        // The list is not needed once read; changes come one file at a time
        queue.clear();
        queue.shrink_to_fit();
        next = 0;
    }
}

void WorkspaceScan::readOne (const std::filesystem::path& path, bool counted)
{
    const auto uri = FileUris::fromPath (path);
    const auto reading = SourceFile::read (path, bytes);
    const std::string_view text (bytes.data(), reading.size);

    if (! reading.error.empty() || ! reading.note.empty() || SourceScan::looksBinary (text))
    {
        takeBack (uri);
        return;
    }

    if (counted)
        sum.files += 1;

    if (! SourceScan::mayHoldColours (text))
    {
        takeBack (uri);
        return;
    }

    reusables.workspace.juce = juceFor != nullptr ? juceFor (path) : JuceVersion::latestKnown();
    const auto analysis = ColourFeatures::analyse (std::string (text), unit, reusables);
    const auto diagnostics = ColourFeatures::diagnostics (analysis);

    if (counted)
    {
        sum.literals += (int) analysis.file.literals.size();
        sum.warnings += diagnostics.size();
        sum.skipped += analysis.file.skipped;
    }

    // The editor's document has the say while it is open
    if (isOpen (uri))
        return;

    if (diagnostics.size() > 0)
    {
        publish (uri, diagnostics);
        withFindings.insert (uri);
    }
    else
    {
        takeBack (uri);
    }
}

void WorkspaceScan::takeBack (const std::string& uri)
{
    if (withFindings.erase (uri) > 0 && ! isOpen (uri))
        publish (uri, juce::Array<juce::var>());
}

void WorkspaceScan::filesChanged (const std::vector<std::string>& uris)
{
    if (! scanned || uris.empty())
        return;

    // Walked again rather than asked file by file, so that what counts as
    // the tree's (hidden and build folders, .gitignore files) is decided
    // by the walk alone
    inTree = keysOf (walk());

    for (const auto& uri : uris)
    {
        const auto path = FileUris::toPath (uri);

        if (path && inTree.count (FileUris::key (uri)) > 0)
        {
            readOne (*path, false);
        }
        else
        {
            // As published: the URI this server wrote for the file
            if (path)
                takeBack (FileUris::fromPath (*path));

            takeBack (uri);
        }
    }
}

void WorkspaceScan::documentClosed (const std::string& uri)
{
    if (! scanned || inTree.count (FileUris::key (uri)) == 0)
        return;

    if (const auto path = FileUris::toPath (uri))
        readOne (*path, false);
}
