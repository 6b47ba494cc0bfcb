#pragma once

#include "lsp/ColourFeatures.h"

#include "scan/JuceVersion.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The workspace's C and C++ files as they stand on disk, for the editor's
// problems list: found by the scan's own walk (its rules and the .gitignore
// files), read, and analysed as open documents are (each as the JUCE its
// folder builds against reads it). A scan goes in steps of
// a few milliseconds, so that the editor's questions are answered while it
// runs; files the editor has open are left to their documents.
class WorkspaceScan
{
public:
    // A file's diagnostics to publish (empty ones take back earlier findings)
    using Publish = std::function<void (const std::string& uri, const juce::var& diagnostics)>;
    using IsOpen = std::function<bool (const std::string& uri)>;

    // The JUCE a file's calls are read by (none: the latest known)
    using JuceFor = std::function<JuceVersion (const std::filesystem::path& file)>;

    struct Totals
    {
        int files = 0, literals = 0, warnings = 0, skipped = 0;
    };

    WorkspaceScan (SourcePositions::Unit unit, Publish publish, IsOpen isOpen, JuceFor juceFor = {});

    void setRoots (std::vector<std::filesystem::path> folders);

    // Walks every folder again and starts reading what it found
    void start();
    void stop();

    bool isRunning() const                          { return next < queue.size(); }
    bool hasScanned() const                         { return scanned; }
    size_t filesDone() const                        { return next; }
    size_t filesFound() const                       { return queue.size(); }
    const Totals& totals() const                    { return sum; }

    // Reads and analyses files until `budget` has passed or none is left
    void step (std::chrono::milliseconds budget);

    // Files created, changed or deleted on disk since: read again, or their
    // findings taken back where they are gone or no longer in the tree
    void filesChanged (const std::vector<std::string>& uris);

    // A document the editor closed: its findings from disk again, when it is
    // one of the tree's
    void documentClosed (const std::string& uri);

private:
    SourcePositions::Unit unit;
    Publish publish;
    IsOpen isOpen;
    JuceFor juceFor;
    ColourFeatures::Reusables reusables;
    std::string bytes;

    std::vector<std::filesystem::path> roots;
    std::vector<std::filesystem::path> queue;
    size_t next = 0;
    bool scanned = false;
    Totals sum;

    std::set<std::string> inTree;           // FileUris::key of every file the last walk found
    std::set<std::string> withFindings;     // URIs published with diagnostics

    std::vector<std::filesystem::path> walk();
    void readOne (const std::filesystem::path& path, bool counted);
    void takeBack (const std::string& uri);
};
