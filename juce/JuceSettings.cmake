# JUCE's settings for every Tintora build of it: no web browser, no network
# code, no splash screen, no usage reporting, a standalone application, and
# no "JUCE v7.0.5" on stderr at start in debug builds (the command line's
# stderr carries only what went wrong). Also
# read by bench/stock-juce, so its yardstick is JUCE built the same way.
set (TINTORA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1)
