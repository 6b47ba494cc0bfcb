#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The first child of `parent` of a given type, or nullptr.
template <typename ChildType>
ChildType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<ChildType*> (child))
            return c;

    return nullptr;
}
