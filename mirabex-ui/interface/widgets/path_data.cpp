#include "path_data.h"

#include <cstring>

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

bool whole(int group, int count) { return group == 0 ? count == 0 : count > 0 && count % group == 0; }

}  // namespace

bool PathData::is_complete(const QString& text) {
    int group = -1;  // before the first command
    int count = 0;
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    while (at < end) {
        const char16_t c = at->unicode();
        if (c == u',' || at->isSpace()) {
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
        // A number: an optional sign, digits with at most one point, an optional exponent.
        const QChar* p = at;
        if (c == u'+' || c == u'-') ++p;
        int digits = 0;
        for (; is_digit(p, end); ++p) ++digits;
        if (p < end && p->unicode() == u'.') {
            for (++p; is_digit(p, end); ++p) ++digits;
        }
        if (digits == 0 || group < 0) return false;
        if (p < end && (p->unicode() | 0x20) == u'e') {
            const QChar* q = p + 1;
            if (q < end && (q->unicode() == u'+' || q->unicode() == u'-')) ++q;
            if (is_digit(q, end)) {
                while (is_digit(q, end)) ++q;
                p = q;
            }
        }
        ++count;
        at = p;
    }
    return group >= 0 && whole(group, count);
}

void CurveItem::set_path(const QString& path) {
    if (path == path_) return;
    path_ = path;
    drawn_ = PathData::is_complete(path_);
    emit pathChanged();
}

void CoreRowFields::set_latest(double value) {
    // Bitwise, so that a NaN written again is no change either.
    if (std::memcmp(&value, &latest_, sizeof value) == 0) return;
    latest_ = value;
    emit latestChanged();
}

}  // namespace mirabex::ui::qt
