// Answers a loaded module's performance-data query itself, through its import table:
// Wine has no System performance object, and tests, benchmarks and our dock want one
// with a chosen uptime (dockhost/perf_block.h builds it).
#pragma once
#include <windows.h>
#include <stdint.h>

#include <vector>

// Answers the performance-data query of `module` (its RegQueryValueExW import) while it
// lives, on every thread: with a block as the registry would give it (ERROR_MORE_DATA
// and the block's size when the buffer is too small), or with a failure. The rest of a
// buffer behind the block is filled with 0xEE, so a reader that goes past what the
// query returned sees garbage. Queries of other keys go to the real registry. One at a
// time: a second one made while the first lives stays inactive.
struct PerfAnswerState;
class PerfDataAnswer {
 public:
  explicit PerfDataAnswer(HMODULE module);
  ~PerfDataAnswer();
  PerfDataAnswer(const PerfDataAnswer&) = delete;
  PerfDataAnswer& operator=(const PerfDataAnswer&) = delete;

  bool active() const;
  void Serve(const std::vector<uint8_t>& block);
  void Fail(LONG status);
  int queries() const;  // performance-data queries answered so far

 private:
  PerfAnswerState* state_;
};

