// The soak's rule for kernel handles: growth that goes on, not a handle made once.
// Under Wine a critical section gets its Event the first time a thread has to wait for
// it, and keeps it until the section is deleted: one handle more, once, at a moment no
// run can choose, which the end against the start would count as growth.
#pragma once
#include <utility>
#include <vector>

// The kernel handles at moments of the run: the measured seconds so far, the handles.
typedef std::vector<std::pair<int, int>> HandleReadings;

// What the least-squares line through the readings rises by from the first reading's
// moment to the last's: growth that goes on shows as about what was gained, while one
// handle made once moves the line by at most 1.4 among eleven evenly spaced readings,
// wherever it comes. 0 for fewer than two readings.
double FittedRise(const HandleReadings& readings);

// Kernel handles pass when the fitted line rises by less than this: two handles made
// once pass wherever they come, one more every few tenths of the run does not.
const double AllowedHandleRise = 3;
