// A strict reader for the service's request line: one JSON value, of which only the top-level
// `op` and `level` matter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mirabex/hal/result.h"

namespace mirabex::cli {

struct RequestFields {
    std::optional<std::string> op;       // present when the value is an object whose `op` is a string
    std::optional<std::uint64_t> level;  // present when `level` is a non-negative integer of 64 bits
};

// Nesting deeper than this many arrays and objects is refused.
inline constexpr int kRequestDepthLimit = 128;

// Reads `text` as exactly one JSON value; the error says what was expected and where
// ("trailing characters at line 1 column 24").
Result<RequestFields, std::string> read_request_fields(std::string_view text);

}  // namespace mirabex::cli
