# Script mode: writes a file's bytes as a C++ array, for files made during the
# build (juce_add_binary_data wants its files to exist at configure time).
#   cmake -DINPUT=file -DOUTPUT=file.cpp -DNAMESPACE=ns -DSYMBOL=name -P EmbedFile.cmake
file (READ "${INPUT}" bytes HEX)
string (LENGTH "${bytes}" hexLength)
math (EXPR size "${hexLength} / 2")
string (REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string (REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n        " bytes "${bytes}")

file (WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} during the build.\n"
"namespace ${NAMESPACE}\n{\n"
"    extern const unsigned char ${SYMBOL}[];\n"
"    extern const int ${SYMBOL}Size;\n\n"
"    const unsigned char ${SYMBOL}[] =\n    {\n        ${bytes}\n    };\n\n"
"    const int ${SYMBOL}Size = ${size};\n}\n")

file (RENAME "${OUTPUT}.tmp" "${OUTPUT}")
