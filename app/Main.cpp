#include "app/TintoraApplication.h"

START_JUCE_APPLICATION (TintoraApplication)
