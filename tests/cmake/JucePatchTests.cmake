# The JUCE patch series against Debian's JUCE: it applies in full, a second
# run over the same copy changes no file, and a patch that no longer applies
# stops with a message naming it and leaves the copy as it was.
# Called with -DPATCHES=<juce/patches> -DSOURCE=<Debian's modules>
# -DMODULES=<the modules, comma-separated> -DWORK=<scratch folder>
include ("${CMAKE_CURRENT_LIST_DIR}/../../juce/ApplyPatches.cmake")

string (REPLACE "," ";" modules "${MODULES}")
file (REMOVE_RECURSE "${WORK}")
set (copy "${WORK}/modules")

tintora_patch_juce ("${SOURCE}" "${copy}" "${PATCHES}" "${modules}" error)
if (error)
    message (FATAL_ERROR "the series does not apply: ${error}")
endif()

# Each patch says what it is in a DEP-3 header: a Description, an Author, a
# Forwarded that DEP-3 reads as meant (a bare "no" or "not-needed", or where
# it went), and the day it last changed
file (STRINGS "${PATCHES}/series" series REGEX "^[^#]")
foreach (patchName IN LISTS series)
    file (READ "${PATCHES}/${patchName}" patchText)
    string (FIND "${patchText}" "\n---\n" headerEnd)
    string (SUBSTRING "${patchText}" 0 ${headerEnd} header)

    foreach (field IN ITEMS "^Description: [^\n]+" "\nAuthor: [^\n]+"
                            "\nForwarded: (no|not-needed|yes|https?://[^ \n]+)\n"
                            "\nLast-Update: [0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]\n")
        if (NOT header MATCHES "${field}")
            message (SEND_ERROR "${patchName}: its header lacks ${field}")
        endif()
    endforeach()
endforeach()

# Each patch left its mark: a line only the patched files have
set (marks
    "juce_gui_basics/native/juce_linux_Windowing.cpp|void vBlankListenersChanged() override"
    "juce_events/timers/juce_Timer.cpp|void updateCountdowns()"
    "juce_events/native/juce_linux_Messaging.cpp|void LinuxEventLoop::setBufferedInputCheck"
    "juce_gui_basics/native/juce_win32_Windowing.cpp|class VBlankStandIn"
    "juce_core/native/juce_linux_Files.cpp|while (waitpid (cpid, &status, 0) < 0"
    "juce_gui_basics/native/x11/juce_linux_XWindowSystem.cpp|text += String::charToString ((juce_wchar) 0xfffd)"
    "juce_gui_basics/widgets/juce_ComboBox.cpp|comboBox.getTextWhenNothingSelected()"
    "juce_gui_basics/juce_gui_basics.cpp|#include <juce_linux_Accessibility.cpp>"
    "juce_gui_basics/menus/juce_PopupMenu.cpp|bool endsOpeningClick() const"
    "juce_gui_basics/native/juce_win32_Windowing.cpp|if ((styleFlags & windowIsTemporary) == 0)"
    "juce_gui_basics/widgets/juce_ComboBox.cpp|KeyPress (KeyPress::downKey, ModifierKeys::altModifier, 0)")
foreach (mark IN LISTS marks)
    string (REPLACE "|" ";" parts "${mark}")
    list (GET parts 0 file)
    list (GET parts 1 text)
    file (READ "${copy}/${file}" content)
    string (FIND "${content}" "${text}" at)
    if (at EQUAL -1)
        message (SEND_ERROR "${file} lacks '${text}' after patching")
    endif()
endforeach()

# Unchanged files keep their time stamps when the copy is made again
set (untouched "${copy}/juce_graphics/juce_graphics.h")
file (TIMESTAMP "${untouched}" before "%s")
execute_process (COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
tintora_patch_juce ("${SOURCE}" "${copy}" "${PATCHES}" "${modules}" error)
file (TIMESTAMP "${untouched}" after "%s")
if (error OR NOT before STREQUAL after)
    message (SEND_ERROR "making the copy again rewrote files it need not have (${error})")
endif()

# A patch whose context no longer matches: the message names it, and the
# copy made before stays as it was
set (brokenDir "${WORK}/broken")
file (MAKE_DIRECTORY "${brokenDir}")
file (WRITE "${brokenDir}/series" "# one patch that cannot apply\n0001-out-of-date.patch\n")
file (WRITE "${brokenDir}/0001-out-of-date.patch"
"--- a/juce_core/juce_core.h
+++ b/juce_core/juce_core.h
@@ -1,3 +1,3 @@
-a line JUCE never had
+a line it will never get
 nor this
 nor that
")
file (READ "${untouched}" contentBefore)
tintora_patch_juce ("${SOURCE}" "${copy}" "${brokenDir}" "${modules}" error)
if (NOT error MATCHES "The JUCE patch 0001-out-of-date.patch no longer applies")
    message (SEND_ERROR "a patch that cannot apply gave no clear message: '${error}'")
endif()
file (READ "${untouched}" contentAfter)
if (NOT contentBefore STREQUAL contentAfter OR EXISTS "${copy}.staging")
    message (SEND_ERROR "a failed series changed the copy or left its staging folder")
endif()

file (REMOVE_RECURSE "${WORK}")
