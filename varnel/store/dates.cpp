// varnel/store/dates.cpp: local dates through tzset and localtime_r, and the proleptic Gregorian
// calendar arithmetic for date texts.
#include "varnel/store/dates.h"

#include <time.h>

#include "base/clock.h"
#include "base/format.h"
#include "base/number.h"

namespace varnel {

namespace {

// Converts between instants and date texts, with a count of days since 1970-01-01 as the meeting
// point. Formatting floors nanoseconds to seconds, then to days, and goes through civil_from_days
// to civil_text. Reading goes through parse_civil to days_from_civil, then a checked
// multiplication back to nanoseconds. Local dates take their calendar fields from the C library
// instead. The state kept between calls here is date_today_cached's last reading, which belongs to
// one thread.
constexpr int64_t ns_per_second = 1000000000;
constexpr int64_t seconds_per_day = 86400;

using Civil = Civil_Date;

// Rounds toward minus infinity where "/" truncates toward zero: -1 second over 86400 gives day -1,
// not 0, so instants before 1970 fall on the right day.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t days_from_civil(Civil c) {
    // Years start in March here, so January and February belong to the year before and a leap day
    // comes last.
    const int64_t y = c.year - (c.month <= 2);
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0: March 1 gives 0, and February 29 gives (153 * 11 + 2) /
    // 5 + 28 = 365.
    const int64_t doy = (153 * (c.month + (c.month > 2 ? -3 : 9)) + 2) / 5 + c.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + doe - 719468;
}

Civil civil_from_days(int64_t days) {
    days += 719468;
    const int64_t era = floor_div(days, 146097);
    const int64_t doe = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on an era's final day:
    // doe 146096 gives 145999 / 365 = 399, where 146000 would give year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2), month, day};
}

bool is_leap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int64_t year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}

std::string civil_text(Civil c) {
    return base::format("%04lld-%02d-%02d", static_cast<long long>(c.year), c.month, c.day);
}

// A signed decimal number that fills the whole field: an optional "+" or "-", then digits,
// with single underscores allowed between digits.
bool read_field(std::string_view field, int64_t* out) {
    // Plain digits, as nearly every header writes them, skip the general reader: views read
    // thousands of dates a frame.
    int64_t value = 0;
    // Four digits at most, so the sum below cannot overflow; a non-digit ends the loop and its
    // value is dropped.
    bool digits = !field.empty() && field.size() <= 4;
    for (size_t i = 0; digits && i < field.size(); i++) {
        digits = field[i] >= '0' && field[i] <= '9';
        value = value * 10 + (field[i] - '0');
    }
    if (digits) {
        *out = value;
        return true;
    }
    return base::parse_int(field, {.plus = true, .minus = true, .underscores = base::Underscores::Between_Digits}, out);
}

bool parse_civil(std::string_view text, Civil* out) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    int64_t year, month, day;
    if (!read_field(text.substr(0, 4), &year) || !read_field(text.substr(5, 2), &month) ||
        !read_field(text.substr(8, 2), &day))
        return false;
    // The month is checked first because days_in_month uses it as an array index.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, int(month))) return false;
    *out = {year, int(month), int(day)};
    return true;
}

}  // namespace

std::string date_utc(int64_t time_ns) {
    return civil_text(civil_from_days(floor_div(floor_div(time_ns, ns_per_second), seconds_per_day)));
}

std::string date_local(int64_t time_ns) {
    // tzset reads TZ again on every call; with TZ unset the C library reads /etc/localtime,
    // and a zone it cannot load (an unknown name, an empty TZ) counts as UTC.
    tzset();
    time_t seconds = time_t(floor_div(time_ns, ns_per_second));
    struct tm local;
    if (!localtime_r(&seconds, &local)) return date_utc(time_ns);
    // tm_year counts from 1900 and tm_mon from 0.
    return civil_text({int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday});
}

std::string date_today() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return date_local(int64_t(now.tv_sec) * ns_per_second + now.tv_nsec);
}

std::string date_today_cached() {
    static std::string cached;
    static int64_t taken_ns = 0;
    static bool valid = false;
    const int64_t now = base::monotonic_ns();
    if (valid && now - taken_ns <= int64_t(60) * ns_per_second) return cached;
    std::string today = date_today();
    // A text of another length is not cached, and taken_ns stays as it was, so the next call reads
    // the clock again.
    if (today.size() != 10) return valid ? cached : today;
    cached = std::move(today);
    taken_ns = now;
    valid = true;
    return cached;
}

bool date_civil(std::string_view text, Civil_Date* out) { return parse_civil(text, out); }

int date_weekday(const Civil_Date& date) {
    // 1970-01-01 was a Thursday.
    const int64_t w = (days_from_civil(date) + 4) % 7;
    // The remainder keeps the sign of the day count: 1969-12-27 is day -5, which gives -1 and so
    // 6, Saturday.
    return int(w < 0 ? w + 7 : w);
}

bool date_parse(std::string_view text, int64_t* time_ns) {
    *time_ns = 0;
    Civil c;
    if (!parse_civil(text, &c)) return false;
    int64_t seconds = days_from_civil(c) * seconds_per_day;
    // The builtin stores the wrapped product even when it overflows, so the output is set back to
    // 0.
    if (__builtin_mul_overflow(seconds, ns_per_second, time_ns)) {
        *time_ns = 0;
        return false;
    }
    return true;
}

bool timestamp_parse(std::string_view text, int64_t* time_ns) {
    *time_ns = 0;
    const auto digits = [&](size_t at, size_t n, int64_t* out) {
        if (at + n > text.size()) return false;
        int64_t v = 0;
        for (size_t i = at; i < at + n; i++) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        *out = v;
        return true;
    };
    int64_t day_ns = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Twenty bytes is the shortest form, ending in "Z", and makes the fixed positions below
    // readable. The year goes through digits for its form alone, since date_parse would take a
    // sign there.
    if (text.size() < 20 || !digits(0, 4, &year) || !date_parse(text.substr(0, 10), &day_ns)) return false;
    const char sep = text[10];
    if (sep != 'T' && sep != 't' && sep != ' ') return false;
    if (!digits(11, 2, &hour) || text[13] != ':' || !digits(14, 2, &minute) || text[16] != ':' ||
        !digits(17, 2, &second))
        return false;
    if (hour > 23 || minute > 59 || second > 60) return false;  // 60: a leap second
    size_t at = 19;
    int64_t fraction_ns = 0;
    if (at < text.size() && text[at] == '.') {
        at++;
        const size_t start = at;
        int64_t scale = 100000000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // The first digit is worth 100000000 ns, so ".5" gives 500000000. After nine digits
            // scale is 0, and further digits are accepted but add nothing.
            fraction_ns += (text[at] - '0') * scale;
            scale /= 10;
            at++;
        }
        if (at == start) return false;
    }
    int64_t offset_s = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        at++;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int64_t oh = 0, om = 0;
        if (!digits(at + 1, 2, &oh) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(at + 4, 2, &om) ||
            oh > 23 || om > 59)
            return false;
        offset_s = (oh * 3600 + om * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return false;
    }
    if (at != text.size()) return false;
    // The offset is subtracted to reach UTC: 09:30:00+02:00 gives 34200 - 7200 = 27000, which is
    // 07:30. Second 60 simply runs into the next minute.
    const int64_t seconds = hour * 3600 + minute * 60 + second - offset_s;
    int64_t result = 0;
    // A midnight that fits does not mean the whole day does: 2262-04-11 parses as a date, but its
    // 23:59:59Z overflows in the first addition.
    if (__builtin_mul_overflow(seconds, ns_per_second, &result) || __builtin_add_overflow(result, day_ns, &result) ||
        __builtin_add_overflow(result, fraction_ns, &result))
        return false;
    *time_ns = result;
    return true;
}

std::string date_add_days(std::string_view text, int64_t days) {
    Civil c;
    if (!parse_civil(text, &c)) return {};
    int64_t day_number;
    // Beyond a few billion years the calendar arithmetic itself would overflow.
    constexpr int64_t day_limit = int64_t(1) << 40;
    if (__builtin_add_overflow(days_from_civil(c), days, &day_number) || day_number > day_limit ||
        day_number < -day_limit)
        return {};
    // The year may outgrow four digits: one day after 9999-12-31 is "10000-01-01", which
    // parse_civil does not read back.
    return civil_text(civil_from_days(day_number));
}

}  // namespace varnel
