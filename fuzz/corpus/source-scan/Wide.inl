/* grÃ¼n ğŸ˜€ */ auto c = juce::Colour (0xff008000);
/* ÿş */ auto d = juce::Colours::green;
