// Loads and frees Kestrune.dll many times in one process, as a dock that reads each
// docklet's information whenever it lists them does, and reports what stays behind per
// 1,000 cycles: TLS indices, kernel handles and heap bytes, for bare cycles (no call)
// and for cycles with a whole item life (OnCreate, ticks, the menu, the configuration
// dialog, OnDestroy); an empty DLL of the same build is measured the same way, as a
// check of the measuring. The first bare cycles run with none of the docklet's system
// DLLs held by the host, the rest with all of them held, as a dock that uses them holds
// them. Then the time of one load and unload of each DLL, taken in turns.
#include <windows.h>
#include <stdio.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dockhost/docklet_exports.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/load_cycle.h"
#include "dockhost/options.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "platform/win32_objects.h"
#include "tools/common/thread_records.h"
#include "ui/menu_model.h"

namespace {

std::string Usage() {
  return std::string(
             "usage: loadbench --folder DOCKLET_FOLDER --empty EMPTY_DLL [--cycles N] [--lives N]\n"
             "  --folder DIR        docklet folder holding Kestrune.dll and the icons image set\n"
             "  --empty FILE        the empty DLL built with the same toolchain and flags\n"
             "  --cycles N          bare load/unload cycles of each DLL, and timed pairs\n"
             "                      (default 1000)\n"
             "  --lives N           cycles with a whole item life (default 100)\n") +
         dockhost::CommonOptionsUsage +
         "Exit status: 0 after the report, 2 for a command line that cannot be followed or a\n"
         "docklet folder without Kestrune.dll, 1 when the run could not be made.\n";
}

struct Options {
  std::string folder, empty;
  std::string dll;  // Kestrune.dll in the folder, once found
  int cycles = 1000, lives = 100;
};

const dockhost::OptionSpec OptionTable[] = {
#include "tools/loadbench/options.def"
};

int ParseOptions(int argc, char** argv, Options* o) {
  dockhost::OptionReader<char> options("loadbench", dockhost::ProgramArguments(argc, argv),
                                            OptionTable);
  while (options.Next()) {
    if (options.Is("--folder")) options.Value(&o->folder, "a folder");
    else if (options.Is("--empty")) options.Value(&o->empty, "a file");
    else if (options.Is("--cycles")) options.Number(&o->cycles);
    else if (options.Is("--lives")) options.Number(&o->lives);
    else options.Unknown();
  }
  if (options.complete() && (o->folder.empty() || o->empty.empty()))
    options.Fail("--folder and --empty are needed");
  const int status = options.Finish(Usage());
  if (status >= 0) return status;
  std::string missing;
  if (!dockhost::FindDockletFile(o->folder, &o->dll, &missing)) {
    fprintf(stderr, "loadbench: %s\n", missing.c_str());
    return 2;
  }
  if (GetFileAttributesA(o->empty.c_str()) == INVALID_FILE_ATTRIBUTES) {
    fprintf(stderr, "loadbench: the empty DLL %s is not there\n", o->empty.c_str());
    return 2;
  }
  return -1;
}

// A window of our own to stand for the docklet's.
OwnedWindow NewDockletWindow() {
  return OwnedWindow(CreateWindowExW(0, L"STATIC", L"loadbench", WS_POPUP, 0, 0, 128, 128,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
}

double PerThousand(double grown, int cycles) { return cycles ? grown * 1000.0 / cycles : 0; }

// Where the committed private memory is: in the heaps' own regions (their blocks in use,
// their free blocks, the rest their bookkeeping) or outside every heap (thread stacks,
// the platform's own pages). Committed memory that a heap keeps after its blocks were
// freed shows as free heap bytes, not as heap bytes in use.
struct MemoryPlaces {
  long long heapCommitted = 0, heapFree = 0, outsideHeaps = 0;
  int heapRegions = 0;
};
// The committed private regions of the address space, to name what grew outside the
// heaps: its place, size, protection and the reservation it lies in.
struct Region {
  uintptr_t base, size, allocationBase;
  DWORD protect;
  bool operator<(const Region& o) const { return base < o.base; }
};
// Into fixed room, so that the reading takes nothing from the heaps it reads.
struct Regions {
  static const int Room = 4096;
  Region at[Room];
  int count = 0;
};
void ReadCommittedPrivateRegions(Regions* regions) {
  regions->count = 0;
  MEMORY_BASIC_INFORMATION info;
  for (BYTE* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE && regions->count < Regions::Room)
      regions->at[regions->count++] = {reinterpret_cast<uintptr_t>(info.BaseAddress),
                                       info.RegionSize,
                                       reinterpret_cast<uintptr_t>(info.AllocationBase),
                                       info.Protect};
    BYTE* next = static_cast<BYTE*>(info.BaseAddress) + info.RegionSize;
    if (next <= at) break;
    at = next;
  }
}
Regions g_regionsBefore, g_regionsAfter;

// The size of the reservation that starts at `base`.
uintptr_t ReservationSize(uintptr_t base) {
  uintptr_t size = 0;
  MEMORY_BASIC_INFORMATION info;
  for (uintptr_t at = base; VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) &&
                            reinterpret_cast<uintptr_t>(info.AllocationBase) == base;
       at += info.RegionSize)
    size += info.RegionSize;
  return size;
}

// Which live thread of the process has its stack in the reservation at `base`: its id,
// or 0 when none has.
DWORD StackOwner(uintptr_t base) {
  typedef LONG(WINAPI * QueryThreadFn)(HANDLE, int, void*, ULONG, ULONG*);
  static auto query = reinterpret_cast<QueryThreadFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
  struct BasicInformation {
    LONG exitStatus;
    void* teb;
    void* clientId[2];
    ULONG_PTR affinity;
    LONG priority, basePriority;
  };
  const OwnedFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));  // invalid, not null, when it fails
  if (!snapshot.valid() || !query) return 0;
  DWORD owner = 0;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more && !owner;
       more = Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const OwnedHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
    if (!thread.valid()) continue;
    BasicInformation info = {};
    if (query(thread.get(), 0 /* ThreadBasicInformation */, &info, sizeof info, nullptr) == 0 &&
        info.teb) {
      const NT_TIB* tib = static_cast<const NT_TIB*>(info.teb);
      MEMORY_BASIC_INFORMATION stack = {};
      VirtualQuery(static_cast<const BYTE*>(tib->StackBase) - 1, &stack, sizeof stack);
      if (reinterpret_cast<uintptr_t>(stack.AllocationBase) == base) owner = entry.th32ThreadID;
    }
  }
  return owner;
}

void PrintNewRegions(const Regions& before, const Regions& after) {
  int shown = 0;
  for (int i = 0; i < after.count; ++i) {
    const Region& r = after.at[i];
    bool same = false;
    for (int j = 0; j < before.count && !same; ++j)
      same = before.at[j].base == r.base && before.at[j].size == r.size;
    if (same || shown++ >= 8) continue;
    printf("    committed at %08lx: %lu bytes, protection %#lx, in a reservation of %lu bytes at "
           "%08lx\n",
           static_cast<unsigned long>(r.base), static_cast<unsigned long>(r.size),
           static_cast<unsigned long>(r.protect),
           static_cast<unsigned long>(ReservationSize(r.allocationBase)),
           static_cast<unsigned long>(r.allocationBase));
    if (r.allocationBase == ThreadRecordsReservation())
      printf("      Wine's block of thread records (64 KB per thread alive at once)\n");
    else if (const DWORD owner = StackOwner(r.allocationBase))
      printf("      the stack of thread %lu%s\n", static_cast<unsigned long>(owner),
             owner == GetCurrentThreadId() ? ", the dock's own" : "");
  }
}

MemoryPlaces ReadMemoryPlaces(size_t privateBytes) {
  MemoryPlaces m;
  HANDLE heaps[256];
  const DWORD count = std::min<DWORD>(256, GetProcessHeaps(256, heaps));
  for (DWORD i = 0; i < count; ++i) {
    const bool locked = HeapLock(heaps[i]);
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_REGION) {
        m.heapCommitted += entry.Region.dwCommittedSize;
        ++m.heapRegions;
      } else if (!(entry.wFlags & (PROCESS_HEAP_ENTRY_BUSY | PROCESS_HEAP_UNCOMMITTED_RANGE))) {
        m.heapFree += entry.cbData;
      }
    }
    if (locked) HeapUnlock(heaps[i]);
  }
  m.outsideHeaps = static_cast<long long>(privateBytes) - m.heapCommitted;
  return m;
}

// Runs `cycles` cycles and prints what they left behind, per 1,000; false on a failed cycle.
bool Measure(const char* what, const std::string& dll, const dockhost::ItemRun* life,
             int cycles) {
  if (cycles <= 0) return true;
  const dockhost::LoadFigures before = dockhost::ReadLoadFigures();
  const MemoryPlaces placesBefore = ReadMemoryPlaces(before.privateBytes);
  ReadCommittedPrivateRegions(&g_regionsBefore);
  const DWORD since = GetTickCount();
  std::string error;
  for (int i = 0; i < cycles; ++i) {
    if (!dockhost::LoadCycle(dll, life, &error)) {
      printf("loadbench: %s, cycle %d: %s\n", what, i + 1, error.c_str());
      return false;
    }
  }
  const double seconds = (GetTickCount() - since) / 1000.0;
  const dockhost::LoadFigures after = dockhost::ReadLoadFigures();
  printf("%-36s %6d cycles in %6.1f s; per 1,000: TLS slots %+8.1f, handles %+8.1f, "
         "heap bytes %+11.0f (committed private %+11.0f)\n",
         what, cycles, seconds,
         PerThousand(before.freeTlsSlots - after.freeTlsSlots, cycles),
         PerThousand(after.kernelHandles - before.kernelHandles, cycles),
         PerThousand(static_cast<double>(after.heapBytes) - static_cast<double>(before.heapBytes),
                     cycles),
         PerThousand(static_cast<double>(after.privateBytes) -
                         static_cast<double>(before.privateBytes),
                     cycles));
  const MemoryPlaces placesAfter = ReadMemoryPlaces(after.privateBytes);
  if (after.privateBytes != before.privateBytes)
    printf("  %-34s committed private %+lld: in the heaps' regions %+lld (their free blocks "
           "%+lld; regions %d to %d), outside every heap %+lld\n",
           "where it is:",
           static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes),
           placesAfter.heapCommitted - placesBefore.heapCommitted,
           placesAfter.heapFree - placesBefore.heapFree, placesBefore.heapRegions,
           placesAfter.heapRegions, placesAfter.outsideHeaps - placesBefore.outsideHeaps);
  if (after.privateBytes != before.privateBytes) {
    ReadCommittedPrivateRegions(&g_regionsAfter);
    PrintNewRegions(g_regionsBefore, g_regionsAfter);
  }
  fflush(stdout);
  return true;
}

double Microseconds(int64_t ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1e6 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// One LoadLibrary and FreeLibrary, in performance-counter ticks; -1 when the load failed.
int64_t TimedLoad(const std::string& dll) {
  LARGE_INTEGER t0, t1;
  QueryPerformanceCounter(&t0);
  HMODULE module = LoadLibraryA(dll.c_str());
  if (!module) return -1;
  FreeLibrary(module);
  QueryPerformanceCounter(&t1);
  return t1.QuadPart - t0.QuadPart;
}

double Median(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return Microseconds(v[v.size() / 2]);
}

// Half the interquartile range, as a share of the median.
double Spread(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  const double m = static_cast<double>(v[v.size() / 2]);
  const double half = static_cast<double>(v[v.size() * 3 / 4] - v[v.size() / 4]) / 2;
  return m > 0 ? 100.0 * half / m : 0.0;
}

// Loads of the two in turns, so that whatever the machine does meanwhile falls on both.
bool TimeLoads(const std::string& dll, const std::string& empty, int pairs) {
  std::vector<int64_t> docklet, bare;
  for (int i = 0; i < pairs; ++i) {
    const int64_t a = TimedLoad(dll), b = TimedLoad(empty);
    if (a < 0 || b < 0) {
      printf("loadbench: a timed load failed\n");
      return false;
    }
    docklet.push_back(a);
    bare.push_back(b);
  }
  const double k = Median(docklet), e = Median(bare);
  printf("one load+unload, median of %d in turns (+- half the interquartile range): "
         "Kestrune.dll %.1f us +-%.0f%%, empty DLL %.1f us +-%.0f%% (%.2f times)\n",
         pairs, k, Spread(docklet), e, Spread(bare), e > 0 ? k / e : 0.0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = ParseOptions(argc, argv, &o);
  if (parsed >= 0) return parsed;

  // A dock runs GDI+ itself: the items' own startups nest inside the host's.
  ScopedGdiplus gdiplus;
  const OwnedWindow window = NewDockletWindow();
  const dockhost::DockletFolder<char> where = dockhost::SplitDockletFolder(o.folder);
  const std::string& dll = o.dll;
  if (GetModuleHandleA(dll.c_str())) {
    printf("loadbench: %s is loaded already; its unloads would not be real\n", dll.c_str());
    return 1;
  }
  dockhost::ItemRun life;
  life.window = window.get();
  life.root = where.root;
  life.relative = where.relative;
  life.menuChoice = MenuShowLeadingZeros;

  // Whatever the process keeps after a first use (the platform's DLLs' own state, GDI+,
  // the dialog's classes, the records of the most threads alive at once) is taken before
  // the first figures.
  CommitThreadRecords();
  std::string error;
  for (int i = 0; i < 5; ++i) {
    if (!dockhost::LoadCycle(dll, nullptr, &error) || !dockhost::LoadCycle(o.empty, nullptr, &error)) {
      printf("loadbench: warm-up: %s\n", error.c_str());
      return 1;
    }
  }
  printf("Kestrune load benchmark: %d bare cycles of each DLL, %d with an item life "
         "(OnCreate, %d ticks, a menu choice, the configuration dialog, OnDestroy); "
         "target 0, 0, 0\n",
         o.cycles, o.lives, life.ticks);
  fflush(stdout);
  // Our host itself needs no common dialogs, so here each load of the docklet loads and
  // frees comdlg32.dll with it; what that costs is the platform's own, shown by the
  // same cycles of comdlg32.dll alone.
  if (!Measure("Kestrune.dll, no call, comdlg32 free", dll, nullptr, o.cycles)) return 1;
  if (!Measure("comdlg32.dll alone, no call", "comdlg32.dll", nullptr, o.cycles)) return 1;
  // From here on the host holds the system DLLs the docklet imports, as a dock that uses
  // them does, so that the figures are the docklet's alone.
  for (const char* system : {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "gdiplus.dll",
                             "kernel32.dll", "msvcrt.dll", "user32.dll"}) {
    if (!LoadLibraryA(system)) {
      printf("loadbench: cannot load %s\n", system);
      return 1;
    }
  }
  for (int i = 0; i < 5; ++i) {
    if (!dockhost::LoadCycle(dll, nullptr, &error) || (o.lives && !dockhost::LoadCycle(dll, &life, &error))) {
      printf("loadbench: warm-up: %s\n", error.c_str());
      return 1;
    }
  }
  if (!Measure("Kestrune.dll, no call", dll, nullptr, o.cycles)) return 1;
  if (!Measure("Kestrune.dll, an item's life", dll, &life, o.lives)) return 1;
  if (!Measure("empty DLL, no call", o.empty, nullptr, o.cycles)) return 1;
  if (!TimeLoads(dll, o.empty, o.cycles)) return 1;
  return 0;
}
