#include "tools/soak/figures.h"

#include <stdio.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "dockhost/load_cycle.h"
#include "dockhost/object_census.h"
#include "dockhost/process_counters.h"

namespace {

const size_t AllowedPrivateGrowth = 1 << 20;
// What the heap in use may differ by between two moments with nothing leaked: an
// item's settings decide some of what is held (two 128 x 128 faces' worth). A leak of a
// byte per update passes it within half a simulated day of three items.
const size_t AllowedHeapGrowth = 2 * (128 * 128 * 4 + 1024);

// A GDI object's kind, with a bitmap's size, which tells whose picture it is.
std::string GdiKindOf(ULONG_PTR index) {
  HGDIOBJ object = reinterpret_cast<HGDIOBJ>(index);
  switch (GetObjectType(object)) {
    case OBJ_PEN: return "pen";
    case OBJ_BRUSH: return "brush";
    case OBJ_DC: return "DC";
    case OBJ_PAL: return "palette";
    case OBJ_FONT: return "font";
    case OBJ_REGION: return "region";
    case OBJ_MEMDC: return "memory DC";
    case OBJ_EXTPEN: return "extended pen";
    case OBJ_BITMAP: {
      BITMAP info = {};
      if (!GetObjectW(object, sizeof info, &info)) return "bitmap";
      return "bitmap " + std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight) +
             "x" + std::to_string(info.bmBitsPixel);
    }
    default: return "other";
  }
}

// What is live at the end in slots that were free at the start, by kind. A slot reused
// for another object of the same kind does not show; churn of short-lived objects
// (regions) shows without being growth, so only the counts above say what grew.
void PrintNewHandles(const dockhost::LiveHandles& start, const dockhost::LiveHandles& end) {
  auto added = [](const std::vector<ULONG_PTR>& a, const std::vector<ULONG_PTR>& b) {
    std::vector<ULONG_PTR> out;
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(out));
    return out;
  };
  auto print = [](const char* what, const std::vector<ULONG_PTR>& handles,
                  std::string (*kindOf)(ULONG_PTR)) {
    if (handles.empty()) return;
    std::map<std::string, int> kinds;
    for (ULONG_PTR h : handles) kinds[kindOf(h)]++;
    printf("%s live at the end in slots free at the start:", what);
    const char* separator = " ";
    for (const auto& kind : kinds) {
      printf("%s%d %s", separator, kind.second, kind.first.c_str());
      separator = ", ";
    }
    printf("\n");
  };
  print("kernel handles", added(start.kernel, end.kernel), dockhost::KernelTypeOf);
  print("GDI objects", added(start.gdi, end.gdi), GdiKindOf);
}

}  // namespace

Figures ReadFigures(const dockhost::ObjectCensus& census) {
  return {dockhost::HeapBytesInUse(), dockhost::ReadProcessCounters(),
          {census.live(), census.liveMemory(), census.liveMenus()},
          dockhost::ReadLiveHandles()};
}

void PrintFigures(const Figures& start, const Figures& end) {
  printf("process                         start          end       growth\n");
  auto row = [](const char* name, long long a, long long b) {
    printf("  %-24s %12lld %12lld %+12lld\n", name, a, b, b - a);
  };
  row("heap bytes in use", start.heapBytes, end.heapBytes);
  row("private bytes", start.process.privateBytes, end.process.privateBytes);
  row("kernel handles", start.process.kernelHandles, end.process.kernelHandles);
  row("GDI objects", start.process.gdiObjects, end.process.gdiObjects);
  row("GDI+ objects (docklet)", start.census.gdiplusLive, end.census.gdiplusLive);
  row("image objects (docklet)", start.census.memoryLive, end.census.memoryLive);
  row("popup menus (docklet)", start.census.menusLive, end.census.menusLive);
  PrintNewHandles(start.handles, end.handles);
}

bool Verdict(const Figures& start, const Figures& end, const HandleReadings& handles) {
  long long privateGrowth = static_cast<long long>(end.process.privateBytes) -
                            static_cast<long long>(start.process.privateBytes);
  const long long heapGrowth = static_cast<long long>(end.heapBytes) -
                               static_cast<long long>(start.heapBytes);
  const double handleRise = FittedRise(handles);
  bool ok = heapGrowth <= static_cast<long long>(AllowedHeapGrowth) &&
            handleRise < AllowedHandleRise &&
            end.process.gdiObjects <= start.process.gdiObjects &&
            end.census.gdiplusLive <= start.census.gdiplusLive &&
            end.census.memoryLive <= start.census.memoryLive &&
            end.census.menusLive <= start.census.menusLive &&
            privateGrowth <= static_cast<long long>(AllowedPrivateGrowth);
  printf("kernel handles at the %zu readings:", handles.size());
  for (const auto& r : handles) printf(" %d", r.second);
  printf("; the fitted line rises by %+.2f over the run\n", handleRise);
  printf("target: no growth in GDI or GDI+ objects or menus; kernel handles' fitted line "
         "rising by less than %.0f; heap bytes in use within %zu and private bytes within %zu "
         "of the start: %s\n",
         AllowedHandleRise, AllowedHeapGrowth, AllowedPrivateGrowth, ok ? "met" : "NOT MET");
  return ok;
}
