#include "scan/JuceVersion.h"

#include <gtest/gtest.h>
