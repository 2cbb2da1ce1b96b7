#pragma once

// Send-time constants shared by the editable table docks and the queue's timed sender.

// Smallest relative send shift of the queue and lower bound of the sender's resend interval,
// in milliseconds.
constexpr int DEFAULT_MIN_TIMEGAP = 100;
// A calendar time below this many seconds since 1970 is no time.
constexpr double TIME_EPS = 0.0001;
