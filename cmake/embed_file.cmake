# Writes OUTPUT, a C++ file holding the bytes of INPUT as mirabex::embedded::SYMBOL().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x[0-9a-f][0-9a-f]',){32})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.
#include <string_view>

namespace mirabex::embedded {
namespace {
constexpr char bytes[] = {
    ${bytes}
    '\\0'};
}  // namespace

std::string_view ${SYMBOL}() { return {bytes, ${size}}; }
}  // namespace mirabex::embedded
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
