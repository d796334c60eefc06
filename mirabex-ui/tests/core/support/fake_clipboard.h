// A clipboard for core tests: keeps what was copied, or fails with a chosen text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/clipboard_port.h"

namespace mirabex::ui::fakes {

class FakeClipboard final : public ClipboardPort {
public:
    std::optional<std::string> error;
    std::vector<std::string> copies;

    Status<std::string> copy_text(std::string_view text) override {
        if (error) return fail(*error);
        copies.emplace_back(text);
        return Unit{};
    }
};

}  // namespace mirabex::ui::fakes
