/*
 * Compares the cost of QuerySystemUptime in a process without winspool.drv and in the same process
 * with it loaded. MeasureQueryStates refuses to start when the library is already there, then runs
 * the two states in turn, so that a drift of the machine falls on both. RunBlock sets up one
 * state, checks it and adds its figures to that state's StateFigures; PrintState divides the sums
 * by the queries at the end.
 */
#include "tools/bench/query_states.h"

#include <windows.h>
#include <stdio.h>

#include <vector>

#include "dockhost/process_counters.h"
#include "platform/win32_objects.h"
#include "tools/bench/samples.h"
#include "tools/bench/system_cpu.h"
#include "tools/bench/worker_threads.h"
#include "uptime/perf_query.h"

namespace {

// Even, so that both states get the same number of blocks.
const int Blocks = 6;         // in turn: not resident, resident, not resident, ...
const int WarmupQueries = 5;  // at the start of each block: the state's first use

bool SpoolerResident() { return GetModuleHandleW(L"winspool.drv") != nullptr; }

struct StateFigures {
  const char* name = "";
  std::vector<double> micros;
  long long handlesGained = 0;
  double serverMs = 0;
  bool serverRead = true;
  int queries = 0, found = 0;
};

// One block in one state: the queries timed, the handles and the wineserver's time
// around them (the warm-up's left out).
bool RunBlock(int queries, int serverPid, bool resident, StateFigures* f) {
  OwnedModule spooler(resident ? LoadLibraryW(L"winspool.drv") : nullptr);
  // Catches both ways a block can start in the wrong state: the load failed, or the library is
  // still held after an earlier block.
  if (resident != SpoolerResident()) return false;
  for (int i = 0; i < WarmupQueries; ++i) QuerySystemUptime();
  // The handles are counted outside the two CPU readings, before the first and after the second,
  // so the counting is not charged to the queries.
  const int handles = dockhost::CountKernelHandles();
  const CpuTimes c0 = ReadCpuTimes(serverPid);
  for (int i = 0; i < queries; ++i) {
    const int64_t t0 = Now();
    const uint32_t uptime = QuerySystemUptime();
    f->micros.push_back(Micro(Now() - t0));
    if (uptime != UptimeNotFound) ++f->found;
  }
  const CpuTimes c1 = ReadCpuTimes(serverPid);
  f->handlesGained += dockhost::CountKernelHandles() - handles;
  // One failed reading drops the wineserver's figure for the whole state: a sum lacking a block
  // would be divided by too many queries.
  if (c0.serverMs < 0 || c1.serverMs < 0) f->serverRead = false;
  else f->serverMs += c1.serverMs - c0.serverMs;
  f->queries += queries;
  return true;
}

void PrintState(const StateFigures& f) {
  char server[32] = "not read";
  // Milliseconds to microseconds per query: 30 ms over 200 queries prints 150.00.
  if (f.serverRead)
    snprintf(server, sizeof server, "%.2f", f.serverMs * 1000.0 / f.queries);
  printf("  %-44s %16s %16s %10.2f %12s\n", f.name, Figure(f.micros).c_str(),
         Tails(f.micros).c_str(), static_cast<double>(f.handlesGained) / f.queries, server);
}

}  // namespace

int MeasureQueryStates(int queries, int serverPid) {
  if (SpoolerResident()) {
    printf("bench: winspool.drv is loaded before the first query: the state without it "
           "cannot be measured in this process\n");
    return 1;
  }
  StateFigures without, with;
  without.name = "winspool.drv not resident";
  with.name = "winspool.drv resident (the docklet's case)";
  // Rounded up: 100 queries make 34 in each of a state's three blocks, 102 in all.
  const int perBlock = (queries + Blocks / 2 - 1) / (Blocks / 2);
  without.micros.reserve(perBlock * Blocks / 2);
  with.micros.reserve(perBlock * Blocks / 2);
  for (int b = 0; b < Blocks; ++b) {
    const bool resident = b % 2 == 1;
    if (!RunBlock(perBlock, serverPid, resident, resident ? &with : &without)) {
      printf("bench: winspool.drv %s when it should%s be\n",
             resident ? "was not loaded" : "stayed loaded", resident ? "" : " not");
      return 1;
    }
  }
  printf("the platform's performance-data query in its two states (%d queries each, in %d "
         "alternating blocks, no docklet loaded), microseconds:\n",
         without.queries, Blocks);
  printf("  %-44s %16s %16s %10s %12s\n", "state", "median", "p90 / p99", "handles",
         "wineserver");
  printf("  %-44s %16s %16s %10s %12s\n", "", "", "", "per query", "us per query");
  PrintState(without);
  PrintState(with);
  printf("  not resident / resident, the medians: %.2f; the System object found in %d of "
         "%d answers\n",
         Ratio(Median(without.micros), Median(with.micros)), without.found + with.found,
         without.queries + with.queries);
  return 0;
}
