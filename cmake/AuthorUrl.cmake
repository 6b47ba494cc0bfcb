# The author link's target. A packager may point it elsewhere with
# -DTINTORA_AUTHOR_URL=https://...; anything that is not a plain https URL is
# refused, because the value is compiled into a C++ string literal and later
# handed to the system's URL opener through a shell (inside double quotes, so
# quotes, backslashes, backticks and '$' are kept out).
#
# Also runs on its own: cmake -DTINTORA_AUTHOR_URL=... -P cmake/AuthorUrl.cmake
if (NOT CMAKE_SCRIPT_MODE_FILE)
    set (TINTORA_AUTHOR_URL "https://kestravo.example/" CACHE STRING
         "The https address the author link opens")
endif()

set (TINTORA_HTTPS_URL_PATTERN
     "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[A-Za-z0-9._~!&'()*+,;=:@%/?#-]*)?$")

if (NOT TINTORA_AUTHOR_URL MATCHES "${TINTORA_HTTPS_URL_PATTERN}")
    message (FATAL_ERROR
        "TINTORA_AUTHOR_URL must be an https URL such as https://host/path "
        "(no spaces, quotes, backslashes, backticks or '$'); got: '${TINTORA_AUTHOR_URL}'")
endif()
