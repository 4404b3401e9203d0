// varnel/store/dates.h: calendar dates as YYYY-MM-DD text. Today's local date comes from the C
// library's time-zone support (TZ, /etc/localtime and the zone database); a date text reads
// as the midnight that starts that day in UTC. Times are nanoseconds since 1970-01-01 UTC.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace varnel {

// A day of the proleptic Gregorian calendar.
struct Civil_Date {
    int64_t year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
};

// Today's local date, "%04d-%02d-%02d"; the UTC date when no time zone can be found.
std::string date_today();

// date_today, read again at most once a minute on the monotonic clock: the views that show
// or compare with today (Home, the Timeline, the archive prompt and line) ask every frame. One
// cache serves the whole program, from the frame's thread; a reading that is no date keeps
// the last date read.
std::string date_today_cached();

// The local date at an instant, by the same rules as date_today.
std::string date_local(int64_t time_ns);

// The UTC date at an instant.
std::string date_utc(int64_t time_ns);

// Reads the first ten bytes of the text as YYYY-MM-DD ("-" at bytes 4 and 7; each field a
// signed decimal number) into midnight UTC of that day. False, with 0, for anything else:
// a short or malformed text, an impossible date, or one outside the years that nanoseconds
// since 1970 can hold (1678 to 2261).
bool date_parse(std::string_view text, int64_t* time_ns);

// An RFC 3339 timestamp ("2025-03-07T09:30:00Z", "T" or "t" or a space between, seconds
// with an optional fraction, then "Z", "z" or an offset "+HH:MM" / "-HH:MM") as nanoseconds
// since 1970 UTC. False, with 0, for anything else, trailing bytes included.
bool timestamp_parse(std::string_view text, int64_t* time_ns);
// The calendar date of a text by date_parse's rules, in any year.
bool date_civil(std::string_view text, Civil_Date* out);

// The weekday of a date: 0 for Sunday to 6 for Saturday.
int date_weekday(const Civil_Date& date);

// The date `days` days later (earlier when negative) as "%04d-%02d-%02d"; "" when the text
// is not a date.
std::string date_add_days(std::string_view text, int64_t days);

}  // namespace varnel
