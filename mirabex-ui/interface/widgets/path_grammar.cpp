#include "path_grammar.h"

#include <private/qquicksvgparser_p.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace mirabex::ui::qt {
namespace {

// The arguments one use of a command takes; -1 for a letter that is no command.
int group_size(char16_t letter) {
    switch (letter | 0x20) {
    case u'm': case u'l': case u't': return 2;
    case u'h': case u'v': return 1;
    case u'c': return 6;
    case u's': case u'q': return 4;
    case u'a': return 7;
    case u'z': return 0;
    default: return -1;
    }
}

bool is_digit(const QChar* at, const QChar* end) { return at < end && at->unicode() >= u'0' && at->unicode() <= u'9'; }

bool is_separator(QChar c) { return c.unicode() == u',' || c.isSpace(); }

bool whole(int group, int count) { return group == 0 ? count == 0 : count > 0 && count % group == 0; }

// A number as path data writes it: an optional sign, digits with at most one point, and an
// optional exponent, taken only where digits follow its letter ("1e" is the number 1 and the
// letter e).
class PathNumber {
public:
    // Scans the number that starts at `at`: none where no digit is (a sign or a point alone).
    // Always inlined: the compiler keeps it out of the readers' loops, where it cost the direct
    // reader a quarter more time on a minute's curve.
    Q_ALWAYS_INLINE PathNumber(const QChar* at, const QChar* end) : begin_(at), end_(at) {
        const QChar* p = at;
        if (p < end && (p->unicode() == u'+' || p->unicode() == u'-')) ++p;
        const auto read_digits = [&](int& count) {
            for (; is_digit(p, end); ++p, ++count) digits_ = digits_ * 10 + (p->unicode() - u'0');
        };
        read_digits(whole_digits_);
        if (p < end && p->unicode() == u'.') {
            point_ = true;
            ++p;
            read_digits(decimal_digits_);
        }
        if (!found()) return;
        if (p < end && (p->unicode() | 0x20) == u'e') {
            const QChar* q = p + 1;
            if (q < end && (q->unicode() == u'+' || q->unicode() == u'-')) ++q;
            if (is_digit(q, end)) {
                while (is_digit(q, end)) ++q;
                p = q;
                exponent_ = true;
            }
        }
        end_ = p;
    }

    bool found() const { return whole_digits_ + decimal_digits_ > 0; }
    const QChar* end() const { return end_; }

    // Its value as from_chars reads it, nothing for one out of a double's range: in the C
    // locale, as a page reads a few thousand numbers a second and QString's reader is several
    // times slower.
    std::optional<qreal> value() const {
        const QChar* from = begin_;
        if (from->unicode() == u'+') ++from;  // which from_chars does not take
        std::array<char, 64> small;
        std::string large;
        const auto length = static_cast<std::size_t>(end_ - from);
        char* text = small.data();
        if (length > small.size()) {
            large.resize(length);
            text = large.data();
        }
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(from[i].unicode());
        double value = 0;
        const auto [end, error] = std::from_chars(text, text + length, value);
        if (error != std::errc() || end != text + length) return std::nullopt;
        return value;
    }

    // Its value for a number written as digits with an optional sign and decimal part ("12",
    // "-3.25") of at most 15 digits: digits that fit in 53 bits over a power of ten that a double
    // holds exactly give the correctly rounded quotient, which is the value that from_chars
    // reads. Nothing for other forms (an exponent, a bare or trailing point, more digits).
    std::optional<qreal> plain_value() const {
        static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        if (exponent_ || whole_digits_ == 0 || (point_ && decimal_digits_ == 0) || whole_digits_ + decimal_digits_ > 15)
            return std::nullopt;
        const double value = static_cast<double>(digits_) / powers[decimal_digits_];
        return begin_->unicode() == u'-' ? -value : value;
    }

private:
    const QChar* begin_;
    const QChar* end_;
    std::uint64_t digits_ = 0;  // all of them, wrapped past 19 digits
    int whole_digits_ = 0;
    int decimal_digits_ = 0;
    bool point_ = false;
    bool exponent_ = false;
};

// Reads path data token by token: separators are skipped, a number is what PathNumber scans,
// anything else is a letter for the reader to judge.
class PathTokens {
public:
    explicit PathTokens(const QString& text) : at_(text.constData()), end_(text.constData() + text.size()) {}

    // Whether a number (or what could only be a broken one) comes next.
    bool at_number() {
        skip_separators();
        if (at_ == end_) return false;
        const char16_t c = at_->unicode();
        return c == u'+' || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9');
    }
    bool at_end() {
        skip_separators();
        return at_ == end_;
    }
    char16_t take_letter() { return (at_++)->unicode(); }
    // The next number, or nothing, the place unchanged, when there is none or it is out of range.
    std::optional<qreal> number() { return take<&PathNumber::value>(); }
    // The next number when it is of the plain form (PathNumber::plain_value), else nothing and
    // the place unchanged.
    std::optional<qreal> plain_number() { return take<&PathNumber::plain_value>(); }
    // `count` numbers, or false when any is missing.
    bool numbers(int count, qreal* into) {
        for (int i = 0; i < count; ++i) {
            auto value = number();
            if (!value) return false;
            into[i] = *value;
        }
        return true;
    }

private:
    void skip_separators() {
        while (at_ < end_ && is_separator(*at_)) ++at_;
    }

    template <std::optional<qreal> (PathNumber::*read)() const>
    std::optional<qreal> take() {
        if (!at_number()) return std::nullopt;
        const PathNumber number(at_, end_);
        if (!number.found()) return std::nullopt;
        std::optional<qreal> value = (number.*read)();
        if (value) at_ = number.end();
        return value;
    }

    const QChar* at_;
    const QChar* end_;
};

}  // namespace

bool is_complete_path(const QString& text) {
    int group = -1;  // before the first command
    int count = 0;
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    while (at < end) {
        const char16_t c = at->unicode();
        if (is_separator(*at)) {
            ++at;
            continue;
        }
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            if (group < 0 ? (c | 0x20) != u'm' : !whole(group, count)) return false;
            group = group_size(c);
            if (group < 0) return false;
            count = 0;
            ++at;
            continue;
        }
        const PathNumber number(at, end);
        if (!number.found() || group < 0) return false;
        ++count;
        at = number.end();
    }
    return group >= 0 && whole(group, count);
}

QPainterPath path_from_data(const QString& text) {
    QPainterPath path;
    PathTokens in(text);
    QPointF current;
    QPointF start;
    QPointF control;  // the last curve's second control point, for S and T
    char16_t previous = 0;
    while (!in.at_end()) {
        const char16_t letter = in.take_letter();
        const char16_t command = letter | 0x20;
        const bool relative = letter == command;
        qreal v[7];
        bool first = true;
        // A command repeats for as long as numbers follow it; a close takes none.
        do {
            switch (command) {
            case u'm':
            case u'l': {
                if (!in.numbers(2, v)) return path;
                const QPointF to = (relative ? current : QPointF()) + QPointF(v[0], v[1]);
                if (command == u'm' && first) {
                    path.moveTo(to);
                    start = to;
                } else {
                    path.lineTo(to);
                }
                current = to;
                break;
            }
            case u'h':
            case u'v': {
                if (!in.numbers(1, v)) return path;
                QPointF to = current;
                if (command == u'h') to.setX((relative ? current.x() : 0) + v[0]);
                else to.setY((relative ? current.y() : 0) + v[0]);
                path.lineTo(to);
                current = to;
                break;
            }
            case u'c':
            case u's': {
                const int n = command == u'c' ? 6 : 4;
                if (!in.numbers(n, v)) return path;
                const QPointF base = relative ? current : QPointF();
                const bool smooth = (previous | 0x20) == u'c' || (previous | 0x20) == u's';
                const QPointF c1 = command == u'c' ? base + QPointF(v[0], v[1])
                                   : smooth       ? 2 * current - control
                                                  : current;
                const QPointF c2 = base + QPointF(v[n - 4], v[n - 3]);
                const QPointF to = base + QPointF(v[n - 2], v[n - 1]);
                path.cubicTo(c1, c2, to);
                control = c2;
                current = to;
                break;
            }
            case u'q':
            case u't': {
                const int n = command == u'q' ? 4 : 2;
                if (!in.numbers(n, v)) return path;
                const QPointF base = relative ? current : QPointF();
                const bool smooth = (previous | 0x20) == u'q' || (previous | 0x20) == u't';
                const QPointF c = command == u'q' ? base + QPointF(v[0], v[1]) : smooth ? 2 * current - control : current;
                const QPointF to = base + QPointF(v[n - 2], v[n - 1]);
                path.quadTo(c, to);
                control = c;
                current = to;
                break;
            }
            case u'a': {
                if (!in.numbers(7, v)) return path;
                const QPointF to = (relative ? current : QPointF()) + QPointF(v[5], v[6]);
                QQuickSvgParser::pathArc(path, v[0], v[1], v[2], v[3] != 0 ? 1 : 0, v[4] != 0 ? 1 : 0, to.x(), to.y(),
                                         current.x(), current.y());
                current = to;
                break;
            }
            case u'z':
                path.closeSubpath();
                current = start;
                break;
            default:
                return path;
            }
            previous = letter;
            first = false;
        } while (command != u'z' && in.at_number());
    }
    return path;
}

bool lines_from_data(const QString& text, std::vector<QLineF>& lines) {
    PathTokens in(text);
    QPointF current;  // where the data stands
    QPointF last;     // the painter path's last point, which a line too close to it leaves
    bool started = false;
    while (!in.at_end()) {
        const char16_t letter = in.take_letter();
        const char16_t command = letter | 0x20;
        const bool relative = letter == command;
        if (command != u'm' && command != u'l' && command != u'h' && command != u'v') return false;
        if (!started && command != u'm') return false;
        started = true;
        bool first = true;
        do {
            qreal v[2];
            const int count = command == u'm' || command == u'l' ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                const auto value = in.plain_number();
                if (!value) return false;
                v[i] = *value;
            }
            QPointF to = current;
            if (count == 2) to = (relative ? current : QPointF()) + QPointF(v[0], v[1]);
            else if (command == u'h') to.setX((relative ? current.x() : 0) + v[0]);
            else to.setY((relative ? current.y() : 0) + v[0]);
            if (command == u'm' && first) {
                last = to;
            } else if (to != last) {  // QPainterPath's fuzzy comparison: the same lines are left out
                lines.emplace_back(last, to);
                last = to;
            }
            current = to;
            first = false;
        } while (in.at_number());
    }
    return true;
}

}  // namespace mirabex::ui::qt
