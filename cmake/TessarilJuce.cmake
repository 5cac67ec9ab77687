# JUCE set-up shared by every target.
#
# tessaril_juce_api: JUCE's headers and the one set of configuration macros that
# every translation unit sees, so our libraries, the plug-ins and the prebuilt
# JUCE library agree on what JUCE's classes look like.
#
# juce_shared: JUCE's modules compiled once for the host, tools and tests. The
# plug-in targets compile their own copy through juce_add_plugin, because the
# plug-in client needs the per-product JucePlugin_* macros.

set(TESSARIL_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_opengl juce_audio_basics juce_audio_formats
    juce_audio_processors juce_dsp juce_audio_devices juce_audio_utils)
# juce_audio_utils (the on-screen keyboard) needs juce_audio_devices; plug-ins
# and the test host open no audio device, so no ALSA.

set(TESSARIL_JUCE_DEFINITIONS
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_CURL=0
    JUCE_ALSA=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

add_library(tessaril_juce_api INTERFACE)
target_compile_definitions(tessaril_juce_api INTERFACE ${TESSARIL_JUCE_DEFINITIONS})
foreach(module IN LISTS TESSARIL_JUCE_MODULES)
    target_include_directories(tessaril_juce_api SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(tessaril_juce_api INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_definitions(tessaril_juce_api INTERFACE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

add_library(juce_shared STATIC)
set(_juce_module_targets)
foreach(module IN LISTS TESSARIL_JUCE_MODULES)
    list(APPEND _juce_module_targets juce::${module})
endforeach()
target_link_libraries(juce_shared
    PRIVATE ${_juce_module_targets}
    PUBLIC tessaril_juce_api juce::juce_recommended_config_flags juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
# The test host loads VST3 bundles; only the prebuilt copy hosts plug-ins.
target_compile_definitions(juce_shared PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=1)
set_target_properties(juce_shared PROPERTIES CXX_VISIBILITY_PRESET default)

# Warnings for our own code only. CI's plain build (CI=true) makes them errors;
# the sanitizer and fuzz builds, whose instrumented optimisers warn about
# things that are not there, only print them.
set(_tessaril_werror_default OFF)
if("$ENV{CI}" STREQUAL "true" AND NOT TESSARIL_SANITIZED AND NOT TESSARIL_BUILD_FUZZERS)
    set(_tessaril_werror_default ON)
endif()
option(TESSARIL_WARNINGS_AS_ERRORS "Fail the build on a warning in our own code" ${_tessaril_werror_default})
add_library(tessaril_warnings INTERFACE)
target_compile_options(tessaril_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter
                       $<$<BOOL:${TESSARIL_WARNINGS_AS_ERRORS}>:-Werror>)

# A plug-in's JUCE modules live in its shared-code archive, which the wrapper's
# link line names before our libraries; name it once more after them so JUCE
# code that only our libraries use (audio formats, say) resolves.
# The OpenGL library follows it, for the same reason: only the archive names it.
find_package(OpenGL REQUIRED)
function(tessaril_link_shared_code_last plugin_target)
    target_link_libraries(${plugin_target} INTERFACE "$<TARGET_FILE:${plugin_target}>" OpenGL::GL)
endfunction()
