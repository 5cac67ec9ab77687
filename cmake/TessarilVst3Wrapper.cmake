# The plug-ins' VST3 wrapper: JUCE's own source, patched in the build tree.
#
# juce-7.0.5-vst3-private-data-size.patch: JUCE 7.0.5's setStateInformation
# trusts the size field of the private-data trailer it appends to the state
# (the bypass value). A project file whose trailer declares more bytes than
# the block holds made the wrapper read and hand on memory outside the block
# (SIGSEGV before the plug-in saw anything). The patched wrapper reads the
# trailer only when it fits and otherwise hands the plug-in the whole block.
# It can go when JUCE checks that size itself (later JUCE releases do); the
# patch is then refused by the version check below.
#
# juce-7.0.5-linux-message-thread-display.patch: the wrapper's own message
# thread, started when the host loads the library, opened the X display at
# once. A headless host (offline renders, servers) then needed an X server and
# died with it when that server went away. The display now opens with the
# first window, that is the first editor.
#
# The system's module stays untouched: the wrapper's entry file is copied next
# to the patched copies, the other headers it includes by relative path are
# linked there one by one, and the VST3 client target compiles that entry
# instead of the system's.

set(_tessaril_vst3_patches
    "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-vst3-private-data-size.patch"
    "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-linux-message-thread-display.patch")
# The files those patches change, relative to the module's folder.
set(_tessaril_patched_files VST3/juce_VST3_Wrapper.cpp utility/juce_LinuxMessageThread.h)

if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message(FATAL_ERROR "${_tessaril_vst3_patches} are for JUCE 7.0.5, found ${JUCE_VERSION}: "
                        "check whether the new JUCE still needs them, then update or drop them")
endif()

get_target_property(_tessaril_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FILTER _tessaril_vst3_sources INCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
list(LENGTH _tessaril_vst3_sources _tessaril_vst3_count)
if(NOT _tessaril_vst3_count EQUAL 1)
    message(FATAL_ERROR "cannot find JUCE's VST3 wrapper entry among juce_audio_plugin_client_VST3's sources")
endif()
get_filename_component(_tessaril_client_dir "${_tessaril_vst3_sources}" DIRECTORY)

find_program(TESSARIL_PATCH_EXECUTABLE patch REQUIRED)

set(_tessaril_patched_dir "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
set(_tessaril_staging_dir "${CMAKE_BINARY_DIR}/juce-patched/staging")
file(REMOVE_RECURSE "${_tessaril_staging_dir}")
foreach(_tessaril_file IN LISTS _tessaril_patched_files)
    get_filename_component(_tessaril_file_dir "${_tessaril_staging_dir}/${_tessaril_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_tessaril_file_dir}")
    file(COPY_FILE "${_tessaril_client_dir}/${_tessaril_file}" "${_tessaril_staging_dir}/${_tessaril_file}")
endforeach()
foreach(_tessaril_vst3_patch IN LISTS _tessaril_vst3_patches)
    execute_process(
        COMMAND "${TESSARIL_PATCH_EXECUTABLE}" --binary --forward --silent -p1 -d "${_tessaril_staging_dir}"
                -i "${_tessaril_vst3_patch}"
        RESULT_VARIABLE _tessaril_patch_result
        OUTPUT_VARIABLE _tessaril_patch_output
        ERROR_VARIABLE _tessaril_patch_output)
    if(NOT _tessaril_patch_result EQUAL 0)
        message(FATAL_ERROR "${_tessaril_vst3_patch} does not apply to JUCE's ${_tessaril_client_dir}:\n"
                            "${_tessaril_patch_output}")
    endif()
endforeach()

# Copied only when different, so a new configure rebuilds nothing that did not change.
# An older tree linked the whole utility folder: never write through that link.
if(IS_SYMLINK "${_tessaril_patched_dir}/utility")
    file(REMOVE "${_tessaril_patched_dir}/utility")
endif()
foreach(_tessaril_file IN LISTS _tessaril_patched_files)
    get_filename_component(_tessaril_file_dir "${_tessaril_patched_dir}/${_tessaril_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${_tessaril_file_dir}")
    file(COPY_FILE "${_tessaril_staging_dir}/${_tessaril_file}" "${_tessaril_patched_dir}/${_tessaril_file}"
         ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE "${_tessaril_vst3_sources}" "${_tessaril_patched_dir}/juce_audio_plugin_client_VST3.cpp"
     ONLY_IF_DIFFERENT)
# The other utility headers are links, not copies: the module's headers reach
# the same files by their own paths, and "#pragma once" must see one file.
file(MAKE_DIRECTORY "${_tessaril_patched_dir}/utility")
file(GLOB _tessaril_utility_files RELATIVE "${_tessaril_client_dir}/utility" "${_tessaril_client_dir}/utility/*")
foreach(_tessaril_name IN LISTS _tessaril_utility_files)
    if(NOT "utility/${_tessaril_name}" IN_LIST _tessaril_patched_files
       AND NOT EXISTS "${_tessaril_patched_dir}/utility/${_tessaril_name}")
        file(CREATE_LINK "${_tessaril_client_dir}/utility/${_tessaril_name}"
             "${_tessaril_patched_dir}/utility/${_tessaril_name}" SYMBOLIC)
    endif()
endforeach()
file(REMOVE_RECURSE "${_tessaril_staging_dir}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tessaril_vst3_patches}
    "${_tessaril_client_dir}/VST3/juce_VST3_Wrapper.cpp" "${_tessaril_client_dir}/utility/juce_LinuxMessageThread.h")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES
    "${_tessaril_patched_dir}/juce_audio_plugin_client_VST3.cpp")
