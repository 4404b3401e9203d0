// varnel/views/date_text.cpp: date texts by format and form, and the task count text.
#include "varnel/views/date_text.h"

#include <iterator>
#include <string>

#include "base/arena.h"
#include "base/format.h"
#include "varnel/store/dates.h"

namespace varnel {

namespace {

// Turns stored date strings and counts into short display texts. A date is parsed once, its month
// and weekday names are looked up by index, and the pieces are formatted and copied into the
// temporary arena, so callers get views they must not hold past that arena's contents.
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because date_weekday's result indexes this directly.
constexpr const char* weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static_assert(std::size(month_names) == 12 && std::size(weekday_names) == 7);

std::string_view kept(const std::string& text) { return base::temp_arena().copy(text); }

}  // namespace

// Months count from 1; anything outside 1 to 12 gives an empty view.
std::string_view month_short_name(int64_t month) {
    return month >= 1 && month <= 12 ? std::string_view(month_names[month - 1]) : std::string_view{};
}

std::string_view date_text(std::string_view text, Date_Format format, Date_Form form) {
    Civil_Date c;
    // Text that doesn't parse comes back unchanged, still viewing the caller's storage rather than
    // the arena.
    if (!date_civil(text, &c)) return text;
    const long long y = static_cast<long long>(c.year);
    const int m = c.month, d = c.day;
    const char* month = month_names[m - 1];
    const char* weekday = weekday_names[date_weekday(c)];
    switch (format) {
        case Date_Format::European:
            if (form == Date_Form::Short) return kept(base::format("%d %s", d, month));
            if (form == Date_Form::Day) return kept(base::format("%s %d %s", weekday, d, month));
            return kept(base::format("%d %s %lld", d, month, y));
        case Date_Format::US:
            if (form == Date_Form::Short) return kept(base::format("%s %d", month, d));
            if (form == Date_Form::Day) return kept(base::format("%s, %s %d", weekday, month, d));
            return kept(base::format("%s %d, %lld", month, d, y));
        // Short has no branch here, so it keeps the year: 2024-03-05 stays whole, where European
        // gives "5 Mar".
        case Date_Format::ISO: {
            const std::string full = base::format("%04lld-%02d-%02d", y, m, d);
            if (form == Date_Form::Day) return kept(base::format("%s %s", weekday, full.c_str()));
            return kept(full);
        }
    }
    return text;
}

// Only exactly 1 is singular; 0 gives "0 tasks".
std::string_view task_count_text(int64_t n) {
    return kept(base::format("%lld %s", static_cast<long long>(n), n == 1 ? "task" : "tasks"));
}

}  // namespace varnel
