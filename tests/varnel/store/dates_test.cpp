// tests/varnel/store/dates_test.cpp: local dates under pinned time zones and instants, and date
// text reading and arithmetic.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>
#include <string>

#include "varnel/store/dates.h"

namespace {

constexpr int64_t hour_ns = int64_t(3600) * 1000000000;

// Midnight UTC of the date plus the hours, in nanoseconds: 4.5 adds 16200 seconds. A date that
// does not parse is recorded as a failure and the test goes on, since a gtest ASSERT cannot leave
// a function that returns a value.
int64_t at(const char* date, double hours) {
    int64_t t = 0;
    EXPECT_TRUE(varnel::date_parse(date, &t)) << date;
    return t + int64_t(hours * double(hour_ns));
}

// Sets TZ for one scope and puts the old value back.
struct Zone {
    std::string old;
    // Kept apart from the text because an empty TZ and an unset one differ: empty means UTC, unset
    // means the system's own zone.
    bool had;
    explicit Zone(const char* tz) {
        const char* v = std::getenv("TZ");
        had = v != nullptr;
        // Copied before TZ is changed, as setenv may invalidate the pointer getenv returned.
        if (had) old = v;
        if (tz)
            setenv("TZ", tz, 1);
        else
            unsetenv("TZ");
    }
    ~Zone() {
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
    }
};

struct Zone_Case { const char* name; const char* tz; const char* date; double hours; const char* local; };

TEST(Dates, LocalDate) {
    const Zone_Case cases[] = {
        {"empty TZ is UTC", "", "2024-03-09", 23.5, "2024-03-09"},
        {"UTC", "UTC", "2024-03-09", 23.5, "2024-03-09"},
        {"unknown zone is UTC", "No/Such_Zone", "2024-03-09", 23.5, "2024-03-09"},
        {"Tokyo is ahead", "Asia/Tokyo", "2024-03-09", 23.5, "2024-03-10"},
        {"POSIX form", "JST-9", "2024-03-09", 23.5, "2024-03-10"},
        {"behind UTC", "America/New_York", "2024-03-10", 4.5, "2024-03-09"},   // EST, -5
        {"after the DST change", "America/New_York", "2024-03-11", 4.5, "2024-03-11"},  // EDT, -4
        {"after the last transition", "America/New_York", "2100-07-01", 4.5, "2100-07-01"},
        {"negative time", "UTC", "1969-12-31", 23.5, "1969-12-31"},
    };
    // The New York rows lie on either side of a clock change: 04:30 UTC is 23:30 the day before at
    // -5, but 00:30 the same day at -4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Zone zone(c.tz);
        EXPECT_EQ(varnel::date_local(at(c.date, c.hours)), c.local);
    }
}

TEST(Dates, TodayIsTheClockDate) {
    Zone zone("UTC");
    // The clock is read on both sides of the call, so a midnight passing in between cannot fail
    // the test.
    std::string before = varnel::date_utc(int64_t(time(nullptr)) * 1000000000);
    std::string today = varnel::date_today();
    std::string after = varnel::date_utc(int64_t(time(nullptr)) * 1000000000);
    EXPECT_TRUE(today == before || today == after) << today;
    EXPECT_EQ(today.size(), 10u);

    // Nested inside the UTC zone and destroyed before it, so TZ goes back to UTC first and then to
    // its value from before the test.
    Zone unset(nullptr);  // whatever /etc/localtime says, the text is well formed
    EXPECT_EQ(varnel::date_today().size(), 10u);
}

TEST(Dates, Parse) {
    struct Row { const char* text; bool ok; int64_t seconds; };
    const Row rows[] = {
        {"1970-01-01", true, 0},
        {"2024-03-09", true, 1709942400},
        {"2024-02-29", true, 1709164800},
        {"2024-05-01T10:00", true, 1714521600},  // bytes after the tenth are ignored
        {"1969-12-31", true, -86400},
        {"2023-02-29", false, 0},
        {"2024-02-30", false, 0},
        {"2024-13-01", false, 0},
        {"2024-00-10", false, 0},
        {"2024-5-01", false, 0},
        {"2024-05-1", false, 0},
        {"2024/05/01", false, 0},
        {"2024-0a-01", false, 0},
        {"", false, 0},
        {"3000-01-01", false, 0},  // beyond what nanoseconds since 1970 hold
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        // Starts at a value no row expects, so the rows that fail also prove that date_parse sets
        // the result to 0.
        int64_t t = -1;
        EXPECT_EQ(varnel::date_parse(r.text, &t), r.ok);
        EXPECT_EQ(t, r.seconds * 1000000000);
    }
}

TEST(Dates, AddDays) {
    struct Row { const char* text; int64_t days; const char* out; };
    // 146097 days are 400 Gregorian years. The result, 2400, is past the year 2262 where 64-bit
    // nanoseconds end, so the sum must not be held to date_parse's range.
    const Row rows[] = {
        {"2024-02-28", 1, "2024-02-29"},
        {"2023-02-28", 1, "2023-03-01"},
        {"2024-12-31", 1, "2025-01-01"},
        {"2024-03-01", -1, "2024-02-29"},
        {"2024-03-01", 0, "2024-03-01"},
        {"2024-03-01T08:00", 365, "2025-03-01"},
        {"2000-01-01", 146097, "2400-01-01"},
        {"2024-02-30", 1, ""},
        {"2024-5-01", 1, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(varnel::date_add_days(r.text, r.days), r.out);
    }
}

}  // namespace
