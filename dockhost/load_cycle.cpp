#include "dockhost/load_cycle.h"

#include <vector>

#include "dockhost/dialog_script.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_exports.h"
#include "dockhost/iat_patch.h"
#include "dockhost/process_counters.h"
#include "platform/host_abi.h"
#include "resources/resource.h"

namespace dockhost {

int FreeTlsSlots() {
  // A process has 1,088 indices at most (64 in its record, 1,024 in the expansion).
  std::vector<DWORD> taken;
  taken.reserve(1100);
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) TlsFree(index);
  return static_cast<int>(taken.size());
}

size_t HeapBytesInUse() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  size_t total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    // Locked, so that another thread's allocation does not move the walk's ground.
    const bool locked = HeapLock(heaps[i]);
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    if (locked) HeapUnlock(heaps[i]);
  }
  return total;
}

LoadFigures ReadLoadFigures() {
  LoadFigures f;
  f.freeTlsSlots = FreeTlsSlots();
  f.kernelHandles = CountKernelHandles();
  f.heapBytes = HeapBytesInUse();
  f.privateBytes = ReadProcessCounters().privateBytes;
  return f;
}

namespace {

const wchar_t ConfigureCaption[] = L"Configure Kestrune";

int g_menuChoice = 0;
BOOL WINAPI AnswerMenu(HMENU, UINT, int, int, int, HWND, const RECT*) { return g_menuChoice; }

void CALLBACK CancelTheChooserWhenShown(HWND, UINT, UINT_PTR, DWORD) {
  // The chooser is the thread's other shown dialog while the configuration dialog waits.
  if (HWND chooser = FindOtherShownDialog(ConfigureCaption)) PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// Faces handed over in the run at hand, counted by a hook: the host records nothing
// meanwhile, since a recording host keeps every picture deleted (to catch a second
// delete) and would itself grow by each run's ten pictures.
volatile LONG g_faces = 0;
void CountFaces(const Call& call) {
  if (call.function == "DockletSetImageOverlay") InterlockedIncrement(&g_faces);
}
LONG Faces(HWND) { return g_faces; }
bool AwaitFace(HWND, LONG count) {
  return WaitUntil([=] { return g_faces >= count; });
}

// The run itself, on a loaded module; OnDestroy is the caller's.
bool Run(const DockletExports& docklet, Instance item, const ItemRun& run, std::string* error) {
  if (!AwaitFace(run.window, 1)) return Fail(error, "no first face");
  for (int i = 0; i < run.ticks; ++i) {
    const LONG before = Faces(run.window);
    docklet.message(item, run.window, WM_TIMER, UpdateTimerId, 0);
    if (!AwaitFace(run.window, before + 1)) return Fail(error, "a tick gave no face");
  }
  if (run.menuChoice >= 0) {
    if (!docklet.rightClick) return Fail(error, "no OnRightButtonClick");
    // Patched in the module that is about to go, and undone before it goes.
    ImportPatch menu(docklet.module, "user32.dll", "TrackPopupMenu",
                     reinterpret_cast<const void*>(&AnswerMenu));
    if (!menu.active()) return Fail(error, "the DLL imports no TrackPopupMenu");
    g_menuChoice = run.menuChoice;
    POINT at = {10, 10};
    SIZE size = {128, 128};
    docklet.rightClick(item, &at, &size);
  }
  if (run.dialog) {
    if (!docklet.configure) return Fail(error, "no OnConfigure");
    std::vector<DialogScript::Step> steps;
    if (run.chooser) {
      steps.push_back([](HWND dialog) {
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, CancelTheChooserWhenShown);
        Press(dialog, IDC_CHOOSE_COLOR);  // returns once the chooser is cancelled
        KillTimer(nullptr, timer);
      });
    }
    steps.push_back([](HWND dialog) { Press(dialog, IDOK); });
    DialogScript script(ConfigureCaption, std::move(steps));
    const int shown = docklet.configure(item);
    if (!script.finished() || script.timedOut())
      return Fail(error, "the configuration dialog was not shown and closed (OnConfigure gave " +
                             std::to_string(shown) + ")");
  }
  return true;
}

}  // namespace

bool LoadCycle(const std::string& dll, const ItemRun* run, std::string* error) {
  HMODULE module = LoadLibraryA(dll.c_str());
  if (!module) return Fail(error, "LoadLibrary failed, error " + std::to_string(GetLastError()));
  bool ok = true;
  if (run) {
    DockletExports docklet;
    if (!LoadDockletExports(module, &docklet)) {
      ok = Fail(error, "an entry point is missing");
    } else {
      Reset();
      SetRecording(false);
      SetDefaultFolders(run->root, run->relative);
      g_faces = 0;
      SetHook(CountFaces);
      Instance item = docklet.create(run->window, module, nullptr, nullptr);
      if (!item) {
        ok = Fail(error, "OnCreate gave no item");
      } else {
        ok = Run(docklet, item, *run, error);
        docklet.destroy(item, run->window);
      }
      // The host's faces go before the module: their destructor is the DLL's.
      Reset();
    }
  }
  FreeLibrary(module);
  // A worker still ending holds the module until its last instruction.
  if (!WaitUntil([&] { return GetModuleHandleA(dll.c_str()) == nullptr; }))
    return Fail(error, "the module stayed loaded after FreeLibrary");
  return ok;
}

}  // namespace dockhost
