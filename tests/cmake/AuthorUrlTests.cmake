# Runs the author URL check on accepted and refused values.
set (accepted
    "https://kestravo.example/"
    "https://example.com:8443/people/kestravo?tab=about&lang=en#top")

set (refused
    "http://kestravo.example/"
    "ftp://kestravo.example/"
    "javascript:alert(1)"
    "https://"
    "https://kestravo.example/a b"
    "https://kestravo.example/\"\;touch /tmp/x\;\""
    "https://kestravo.example/$(id)"
    "https://kestravo.example/`id`"
    "https://kestravo.example/\\x"
    "")

set (failures 0)

foreach (url IN LISTS accepted refused)
    execute_process (COMMAND "${CMAKE_COMMAND}" "-DTINTORA_AUTHOR_URL=${url}" -P "${CHECKER}"
                     RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)

    list (FIND accepted "${url}" index)

    if (index GREATER -1 AND NOT result EQUAL 0)
        message (SEND_ERROR "refused a good URL: '${url}'\n${errors}")
    elseif (index EQUAL -1 AND result EQUAL 0)
        message (SEND_ERROR "accepted a bad URL: '${url}'")
    elseif (index EQUAL -1 AND NOT errors MATCHES "must be an https URL")
        message (SEND_ERROR "no clear message for '${url}': ${errors}")
    endif()
endforeach()
