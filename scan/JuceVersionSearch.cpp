#include "scan/JuceVersion.h"

// Being written: for now, nothing in a tree says which JUCE it builds against
JuceVersionSearch::Found JuceVersionSearch::find (const std::filesystem::path&)
{
    return { JuceVersion::latestKnown(), {}, false };
}
