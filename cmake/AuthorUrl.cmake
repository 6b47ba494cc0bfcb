# The author link's target. A packager may point it elsewhere with
# -DTINTORA_AUTHOR_URL=https://...; anything that is not a plain https URL is
# refused here, because the value ends up inside a C++ string literal and is
# handed to the system's URL opener.
set (TINTORA_AUTHOR_URL "https://kestravo.example/" CACHE STRING
     "The https address the author link opens")

if (NOT TINTORA_AUTHOR_URL MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[A-Za-z0-9._~!$&'()*+,;=:@%/?#-]*)?$")
    message (FATAL_ERROR
        "TINTORA_AUTHOR_URL must be an https URL (https://host/path, no spaces, "
        "quotes or backslashes); got: '${TINTORA_AUTHOR_URL}'")
endif()
