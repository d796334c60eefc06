// systemd's quoting and escapes, read back: what systemctl show and a unit's command line say is
// named as the very file or program systemd means, never as the text that stands for it.
#include "install/linux/systemd_escapes_linux.h"

#include <cstdint>

#include "mirabex/hal/text.h"

namespace mirabex::cli::linux_service {

namespace {

// Gives -1 for whatever is no digit of `base`: in base 8, '8' and 'a' come out as 8 and 10 and
// fail the last test.
int digit_value(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    return value < base ? value : -1;
}

// The number of `count` digits in `base` at `at`, or -1 where there are fewer.
std::int64_t number_at(std::string_view text, std::size_t at, std::size_t count, int base) {
    // Tested before the loop, so that text[i] never reads past the end.
    if (at + count > text.size()) return -1;
    std::int64_t number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const int digit = digit_value(text[i], base);
        if (digit < 0) return -1;
        // Eight hex digits reach 0xFFFFFFFF at most: 64 bits hold it, and -1 stays free to mean
        // failure.
        number = number * base + digit;
    }
    return number;
}

}  // namespace

std::size_t undo_systemd_escape(std::string_view text, std::size_t at, std::string& out) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (at + 1 >= text.size()) {
        out += '\\';
        return at + 1;
    }
    const char c = text[at + 1];
    switch (c) {
        case 'a': out += '\a'; return at + 2;
        case 'b': out += '\b'; return at + 2;
        case 'f': out += '\f'; return at + 2;
        case 'n': out += '\n'; return at + 2;
        case 'r': out += '\r'; return at + 2;
        case 't': out += '\t'; return at + 2;
        case 'v': out += '\v'; return at + 2;
        case 's': out += ' '; return at + 2;
        default: break;
    }
    std::int64_t number = -1;
    std::size_t length = 0;
    // `length` counts the whole escape from its backslash. Octal has no letter, so its digits
    // start one place earlier: \033 is 4 long and gives byte 27.
    if (c == 'x') {
        number = number_at(text, at + 2, 2, 16), length = 4;
    } else if (c == 'u') {
        number = number_at(text, at + 2, 4, 16), length = 6;
    } else if (c == 'U') {
        number = number_at(text, at + 2, 8, 16), length = 10;
    } else if (c >= '0' && c <= '7') {
        number = number_at(text, at + 1, 3, 8), length = 4;
        // Three octal digits can reach 511, more than a byte holds: \400 is then no number and
        // gives "400".
        if (number > 0xFF) number = -1;
    }
    // Only the character after the backslash is consumed here, so a malformed \xZZ comes out as
    // "xZZ".
    if (number < 0) {
        out += c;
        return at + 2;
    }
    if (c == 'u' || c == 'U') {
        text::append_utf8(out, static_cast<char32_t>(number));
    } else {
        out += static_cast<char>(number);
    }
    return at + length;
}

std::vector<std::string> shown_words(std::string_view value) {
    std::vector<std::string> words;
    std::string word;
    // `in_word` is kept apart from the word's text so that "" still counts as a word, an empty
    // one.
    bool in_word = false, quoted = false;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        if (!quoted && c == ' ') {
            if (in_word) words.push_back(std::move(word));
            // A moved-from string has no promised content, so it is emptied before the next word.
            word.clear();
            in_word = false;
            ++i;
            continue;
        }
        in_word = true;
        if (c == '"') {
            quoted = !quoted;
            ++i;
        } else if (c == '\\') {
            // Handled before the loop sees the next character: an escaped quote joins the word and
            // leaves `quoted` alone.
            i = undo_systemd_escape(value, i, word);
        } else {
            word += c;
            ++i;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

}  // namespace mirabex::cli::linux_service
