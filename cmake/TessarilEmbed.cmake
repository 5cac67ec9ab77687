# tessaril_embed_files(<target> <name> SYMBOLS <symbol>... FILES <file>...)
# Embeds each file in <target> as the hidden byte range <symbol> .. <symbol>_end
# (declare them `extern "C" const unsigned char symbol[], symbol_end[];`).
# GNU toolchain only (.incbin).
function(tessaril_embed_files target name)
    cmake_parse_arguments(ARG "" "" "SYMBOLS;FILES" ${ARGN})
    list(LENGTH ARG_SYMBOLS symbolCount)
    list(LENGTH ARG_FILES fileCount)
    if(NOT symbolCount EQUAL fileCount)
        message(FATAL_ERROR "tessaril_embed_files: ${symbolCount} symbols for ${fileCount} files")
    endif()
    set(TESSARIL_EMBED_ASM "")
    foreach(symbol file IN ZIP_LISTS ARG_SYMBOLS ARG_FILES)
        string(APPEND TESSARIL_EMBED_ASM
            "    .global ${symbol}\n"
            "    .global ${symbol}_end\n"
            "    .hidden ${symbol}\n"
            "    .hidden ${symbol}_end\n"
            "    .balign 16\n"
            "${symbol}:\n"
            "    .incbin \"${file}\"\n"
            "${symbol}_end:\n")
    endforeach()
    set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/EmbeddedFiles.cpp.in ${generated} @ONLY)
    set_source_files_properties(${generated} PROPERTIES OBJECT_DEPENDS "${ARG_FILES}")
    target_sources(${target} PRIVATE ${generated})
endfunction()
