// varnel/views/date_text.h: dates from task headers as the user reads them, in the date
// format of the settings and one of three lengths, and the count text of the statistics.
#pragma once
#include <cstdint>
#include <string_view>

#include "varnel/prefs/settings_values.h"

namespace varnel {

enum class Date_Form : int64_t { Full = 0, Short = 1, Day = 2 };

// A YYYY-MM-DD text (anything after the tenth character ignored) written in the format:
//             Full            Short          Day
//   European  7 Mar 2025      7 Mar          Fri 7 Mar
//   US        Mar 7, 2025     Mar 7          Fri, Mar 7
//   ISO       2025-03-07      2025-03-07     Fri 2025-03-07
// A form other than Short and Day is Full. A text that is not a date, or a format outside
// the three, comes back unchanged. New texts live in the frame's temporary arena.
std::string_view date_text(std::string_view text, Date_Format format, Date_Form form);

// "Jan" .. "Dec" for the months 1 .. 12; "" for any other number.
std::string_view month_short_name(int64_t month);

// "1 task", "%d tasks" otherwise (also for 0), in the frame's temporary arena.
std::string_view task_count_text(int64_t n);

}  // namespace varnel
