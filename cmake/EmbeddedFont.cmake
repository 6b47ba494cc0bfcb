# Linux: the interface's typeface, GNU FreeSans (fonts-freefont-ttf, GPL-3+
# with the font exception), converted at build time into JUCE's own typeface
# data by tools/FontTool and embedded as FontData::FreeSans /
# FontData::FreeSansBold (the bold face is for the picture tool). Text drawn
# with it never makes JUCE scan the machine's fonts, and it looks the same on
# every machine. Windows keeps the system's fonts.
if (TINTORA_PLATFORM STREQUAL "windows")
    return()
endif()

set (_fontDir /usr/share/fonts/truetype/freefont)
find_file (TINTORA_FONT_REGULAR FreeSans.ttf PATHS ${_fontDir} NO_DEFAULT_PATH REQUIRED)
find_file (TINTORA_FONT_BOLD FreeSansBold.ttf PATHS ${_fontDir} NO_DEFAULT_PATH REQUIRED)

set (_dir "${CMAKE_CURRENT_BINARY_DIR}/fonts")
set (_sources "")

foreach (face IN ITEMS REGULAR BOLD)
    get_filename_component (_name "${TINTORA_FONT_${face}}" NAME_WE)
    add_custom_command (OUTPUT "${_dir}/${_name}.typeface"
                        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_dir}"
                        COMMAND tintora_font_tool "${TINTORA_FONT_${face}}" "${_dir}/${_name}.typeface"
                        DEPENDS tintora_font_tool "${TINTORA_FONT_${face}}"
                        VERBATIM)
    add_custom_command (OUTPUT "${_dir}/${_name}.cpp"
                        COMMAND "${CMAKE_COMMAND}" -DINPUT=${_dir}/${_name}.typeface -DOUTPUT=${_dir}/${_name}.cpp
                                -DNAMESPACE=FontData -DSYMBOL=${_name} -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
                        DEPENDS "${_dir}/${_name}.typeface" "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
                        VERBATIM)
    list (APPEND _sources "${_dir}/${_name}.cpp")
endforeach()

file (WRITE "${_dir}/include/FontData.h.tmp"
"#pragma once\n\n// The embedded typefaces (cmake/EmbeddedFont.cmake)\n"
"namespace FontData\n{\n"
"    extern const unsigned char FreeSans[];\n    extern const int FreeSansSize;\n"
"    extern const unsigned char FreeSansBold[];\n    extern const int FreeSansBoldSize;\n}\n")
configure_file ("${_dir}/include/FontData.h.tmp" "${_dir}/include/FontData.h" COPYONLY)

add_library (tintora_font_data STATIC ${_sources})
target_include_directories (tintora_font_data INTERFACE "${_dir}/include")
set_target_properties (tintora_font_data PROPERTIES POSITION_INDEPENDENT_CODE ON)
