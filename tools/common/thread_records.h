// Wine keeps every thread's record (its TEB) and signal stack in 64 KB slots of a block
// of its own, commits a slot when a thread starts and keeps it committed for the next
// thread when one ends: committed private memory grows by 64 KB the first time one more
// thread than ever before is alive at once, and never comes back. The benchmarks commit
// those slots before their first reading, so that growth of theirs is not read as the
// docklet's.
#pragma once
#include <windows.h>
#include <stdint.h>

// The reservation that holds the thread records.
uintptr_t ThreadRecordsReservation();

// Has `count` threads alive at once (more than any benchmark's process has otherwise).
void CommitThreadRecords(int count = 16);
