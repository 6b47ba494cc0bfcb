#pragma once

#include "scan/ScanReport.h"

#include <ostream>

// A scan's report in the three forms its readers take:
//   text:  file:line:column: warning|note: … [rule], as compilers write, which
//          editors, CI logs and grep read; a note for every literal, then its
//          diagnostics
//   json:  one JSON object a line, one line a literal, its diagnostics inside
//   sarif: one SARIF 2.1.0 log with one run: the rules, and a result for each
//          diagnostic with its fixes
namespace ScanFormats
{
    enum class Format { text, json, sarif };

    // `settings`: what the scan was read by, which JSON and SARIF say (the
    // JUCE version, where one is given)
    void write (Format format, const std::vector<ScanReport::File>& files,
                const std::vector<ScanReport::Diagnostic>& diagnostics, std::ostream& out,
                const ScanReport::Settings& settings = {});

    // A path as a SARIF artifact's URI: relative paths stay relative (with /
    // between names), absolute ones become file: URIs; what a URI may not
    // hold is percent-encoded
    std::string uriOf (const std::string& shownPath);
}
