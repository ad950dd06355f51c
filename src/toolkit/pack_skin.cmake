# Packs every file below SKIN_DIR into a C++ source (OUTPUT) that defines toolkit::packed_skin().
# Run as a build step: cmake -DSKIN_DIR=... -DOUTPUT=... -P pack_skin.cmake
file(GLOB_RECURSE files RELATIVE ${SKIN_DIR} ${SKIN_DIR}/*)
# tools/ holds the scripts that draw the skin's images: not part of the skin itself.
list(FILTER files EXCLUDE REGEX "^tools/")
list(SORT files)
set(arrays "")
set(adds "")
set(index 0)
foreach(relative IN LISTS files)
    file(READ ${SKIN_DIR}/${relative} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR byte_count "${hex_length} / 2")
    if(byte_count EQUAL 0)
        set(bytes "0")
    else()
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    endif()
    string(APPEND arrays "const unsigned char file${index}[] = {\n${bytes}};\n")
    string(APPEND adds "        archive->add(\"${relative}\", std::string_view(reinterpret_cast<const char*>(file${index}), ${byte_count}));\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the skin folder by pack_skin.cmake; do not edit.
#include \"toolkit/skin_archive.h\"

#include <string_view>

namespace {
${arrays}} // namespace

namespace toolkit {

std::shared_ptr<const skin_archive> packed_skin() {
    static const std::shared_ptr<const skin_archive> packed = [] {
        auto archive = std::make_shared<skin_archive>();
${adds}        return archive;
    }();
    return packed;
}

} // namespace toolkit
")
# Touch the output only when it changed, so that an unchanged skin rebuilds nothing.
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
