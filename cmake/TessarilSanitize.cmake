# Sanitizer builds. TESSARIL_SANITIZE:
#   OFF              plain build
#   ON or address    AddressSanitizer and UBSan over everything
#   thread           ThreadSanitizer over everything (scripts/tsan.sh builds
#                    only the tests where the message and audio threads meet)
set(TESSARIL_SANITIZE OFF CACHE STRING "Sanitizers: OFF, ON/address (ASan+UBSan) or thread (TSan)")
set_property(CACHE TESSARIL_SANITIZE PROPERTY STRINGS OFF ON address thread)

string(TOLOWER "${TESSARIL_SANITIZE}" tessaril_sanitize_mode)
if(tessaril_sanitize_mode STREQUAL "on" OR tessaril_sanitize_mode STREQUAL "address")
    # JUCE numbers discrete channels past its channel-type enumerators on purpose.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=enum -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(TESSARIL_SANITIZED ON)
elseif(tessaril_sanitize_mode STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    set(TESSARIL_SANITIZED ON)
elseif(tessaril_sanitize_mode STREQUAL "off" OR tessaril_sanitize_mode STREQUAL "")
    set(TESSARIL_SANITIZED OFF)
else()
    message(FATAL_ERROR "TESSARIL_SANITIZE must be OFF, ON, address or thread, not '${TESSARIL_SANITIZE}'")
endif()

# Line tables are all a sanitizer report needs; full debug information makes
# these builds and their links much slower (the compiler takes the last -g and
# -O). -O1 keeps the reports' stacks whole and compiles a third faster than -O2.
if(TESSARIL_SANITIZED)
    add_compile_options(-g1 -O1)
endif()
