#include "dockhost/object_census.h"

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "dockhost/iat_patch.h"
#include "platform/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace dockhost {
namespace {

enum Kind { FontFamily, Brush, Pen, Path, StringFormat, Graphics, ImageAttributes, Image, Menu };
const char* const KindNames[] = {"font family", "brush",  "pen",   "path", "string format",
                                 "graphics",    "image attributes", "image", "menu"};

// Never destroyed, so that a worker still inside a replacement when the census ends
// finds a lock to take.
struct CensusState {
  CensusState() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  bool counting = false;
  std::map<void*, Kind> live;
  std::set<void*> memory;
  int made = 0, madeImages = 0, failed = 0, foreign = 0, mismatched = 0;
  std::vector<std::unique_ptr<ImportPatch>> patches;

  void Clear() {
    live.clear();
    memory.clear();
    made = madeImages = failed = foreign = mismatched = 0;
  }
};
CensusState& State() {
  static CensusState* state = new CensusState;
  return *state;
}

struct Hold {
  Hold() { EnterCriticalSection(&State().lock); }
  ~Hold() { LeaveCriticalSection(&State().lock); }
};

void Made(bool succeeded, Kind kind, void* object) {
  Hold hold;
  CensusState& s = State();
  if (!s.counting) return;
  if (!succeeded || !object) {
    s.failed++;
    return;
  }
  s.live[object] = kind;
  if (kind == Menu) return;
  s.made++;
  if (kind == Image) s.madeImages++;
}

void Disposed(Kind kind, void* object) {
  if (!object) return;
  Hold hold;
  CensusState& s = State();
  if (!s.counting) return;
  auto it = s.live.find(object);
  if (it == s.live.end()) {
    if (kind != Menu) s.foreign++;  // menus made before the census began are not faults
    return;
  }
  if (it->second != kind) s.mismatched++;
  s.live.erase(it);
}

#define ORIGINAL(name) decltype(&name) Original_##name = nullptr
ORIGINAL(GdipCreateFontFamilyFromName);
ORIGINAL(GdipDeleteFontFamily);
ORIGINAL(GdipCreateSolidFill);
ORIGINAL(GdipDeleteBrush);
ORIGINAL(GdipCreatePen1);
ORIGINAL(GdipDeletePen);
ORIGINAL(GdipCreatePath);
ORIGINAL(GdipDeletePath);
ORIGINAL(GdipCreateStringFormat);
ORIGINAL(GdipDeleteStringFormat);
ORIGINAL(GdipGetImageGraphicsContext);
ORIGINAL(GdipDeleteGraphics);
ORIGINAL(GdipCreateImageAttributes);
ORIGINAL(GdipDisposeImageAttributes);
ORIGINAL(GdipCreateBitmapFromScan0);
ORIGINAL(GdipLoadImageFromFile);
ORIGINAL(GdipCloneImage);
ORIGINAL(GdipDisposeImage);
ORIGINAL(GdipAlloc);
ORIGINAL(GdipFree);
ORIGINAL(CreatePopupMenu);
ORIGINAL(DestroyMenu);
#undef ORIGINAL

// A creation: the original's status, and the object it wrote through `out`.
template <typename T>
GpStatus Counted(Kind kind, GpStatus status, T** out) {
  Made(status == Ok, kind, out ? *out : nullptr);
  return status;
}

GpStatus WINGDIPAPI CreateFontFamilyFromName(const WCHAR* name, GpFontCollection* fonts,
                                             GpFontFamily** out) {
  return Counted(FontFamily, Original_GdipCreateFontFamilyFromName(name, fonts, out), out);
}
GpStatus WINGDIPAPI CreateSolidFill(ARGB color, GpSolidFill** out) {
  return Counted(Brush, Original_GdipCreateSolidFill(color, out), out);
}
GpStatus WINGDIPAPI CreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** out) {
  return Counted(Pen, Original_GdipCreatePen1(color, width, unit, out), out);
}
GpStatus WINGDIPAPI CreatePath(GpFillMode mode, GpPath** out) {
  return Counted(Path, Original_GdipCreatePath(mode, out), out);
}
GpStatus WINGDIPAPI CreateStringFormat(INT attributes, LANGID language, GpStringFormat** out) {
  return Counted(StringFormat, Original_GdipCreateStringFormat(attributes, language, out), out);
}
GpStatus WINGDIPAPI GetImageGraphicsContext(GpImage* image, GpGraphics** out) {
  return Counted(Graphics, Original_GdipGetImageGraphicsContext(image, out), out);
}
GpStatus WINGDIPAPI CreateImageAttributes(GpImageAttributes** out) {
  return Counted(ImageAttributes, Original_GdipCreateImageAttributes(out), out);
}
GpStatus WINGDIPAPI CreateBitmapFromScan0(INT w, INT h, INT stride, PixelFormat format,
                                          BYTE* pixels, GpBitmap** out) {
  return Counted(Image, Original_GdipCreateBitmapFromScan0(w, h, stride, format, pixels, out),
                 out);
}
GpStatus WINGDIPAPI LoadImageFromFile(const WCHAR* path, GpImage** out) {
  return Counted(Image, Original_GdipLoadImageFromFile(path, out), out);
}
GpStatus WINGDIPAPI CloneImage(GpImage* image, GpImage** out) {
  return Counted(Image, Original_GdipCloneImage(image, out), out);
}

#define DISPOSER(name, kind, type)               \
  GpStatus WINGDIPAPI name(type* object) {       \
    Disposed(kind, object);                      \
    return Original_Gdip##name(object);          \
  }
DISPOSER(DeleteFontFamily, FontFamily, GpFontFamily)
DISPOSER(DeleteBrush, Brush, GpBrush)
DISPOSER(DeletePen, Pen, GpPen)
DISPOSER(DeletePath, Path, GpPath)
DISPOSER(DeleteStringFormat, StringFormat, GpStringFormat)
DISPOSER(DeleteGraphics, Graphics, GpGraphics)
DISPOSER(DisposeImageAttributes, ImageAttributes, GpImageAttributes)
DISPOSER(DisposeImage, Image, GpImage)
#undef DISPOSER

void* WINGDIPAPI Alloc(size_t size) {
  void* memory = Original_GdipAlloc(size);
  if (memory) {
    Hold hold;
    if (State().counting) State().memory.insert(memory);
  }
  return memory;
}
void WINGDIPAPI Free(void* memory) {
  if (memory) {
    Hold hold;
    if (State().counting && !State().memory.erase(memory)) State().foreign++;
  }
  Original_GdipFree(memory);
}

HMENU WINAPI NewPopupMenu() {
  HMENU menu = Original_CreatePopupMenu();
  Made(menu != nullptr, Menu, menu);
  return menu;
}
BOOL WINAPI EndMenu(HMENU menu) {
  Disposed(Menu, menu);
  return Original_DestroyMenu(menu);
}

struct PatchEntry {
  const char* dll;
  const char* name;
  const void* replacement;
  void** original;
};

#define GDIPLUS(name) \
  {"gdiplus.dll", "Gdip" #name, reinterpret_cast<const void*>(&name), \
   reinterpret_cast<void**>(&Original_Gdip##name)}
const PatchEntry Patches[] = {
    GDIPLUS(CreateFontFamilyFromName), GDIPLUS(DeleteFontFamily),
    GDIPLUS(CreateSolidFill),          GDIPLUS(DeleteBrush),
    GDIPLUS(CreatePen1),               GDIPLUS(DeletePen),
    GDIPLUS(CreatePath),               GDIPLUS(DeletePath),
    GDIPLUS(CreateStringFormat),       GDIPLUS(DeleteStringFormat),
    GDIPLUS(GetImageGraphicsContext),  GDIPLUS(DeleteGraphics),
    GDIPLUS(CreateImageAttributes),    GDIPLUS(DisposeImageAttributes),
    GDIPLUS(CreateBitmapFromScan0),    GDIPLUS(LoadImageFromFile),
    GDIPLUS(CloneImage),               GDIPLUS(DisposeImage),
    GDIPLUS(Alloc),                    GDIPLUS(Free),
    {"user32.dll", "CreatePopupMenu", reinterpret_cast<const void*>(&NewPopupMenu),
     reinterpret_cast<void**>(&Original_CreatePopupMenu)},
    {"user32.dll", "DestroyMenu", reinterpret_cast<const void*>(&EndMenu),
     reinterpret_cast<void**>(&Original_DestroyMenu)},
};
#undef GDIPLUS

}  // namespace

ObjectCensus::ObjectCensus(HMODULE module) {
  CensusState& s = State();
  {
    Hold hold;
    if (s.counting || !s.patches.empty()) return;  // another census counts
    s.Clear();
    s.counting = true;
  }
  active_ = true;
  // Originals first, so a replacement never runs without the function it calls on to: a
  // worker of the docklet may call one at any moment.
  for (const PatchEntry& entry : Patches) {
    void** slot = FindImportSlot(module, entry.dll, entry.name);
    if (!slot) {
      missing_ += (missing_.empty() ? "" : ", ") + std::string(entry.name);
      continue;
    }
    *entry.original = *slot;
    s.patches.emplace_back(new ImportPatch(module, entry.dll, entry.name, entry.replacement));
  }
}

ObjectCensus::~ObjectCensus() {
  if (!active_) return;
  State().patches.clear();
  Hold hold;
  State().counting = false;
}

namespace {
int Read(int CensusState::*field) {
  Hold hold;
  return State().*field;
}
// The live objects of the menu kind, or of all the others.
int CountLive(bool menus) {
  Hold hold;
  int n = 0;
  for (const auto& entry : State().live) n += (entry.second == Menu) == menus;
  return n;
}
}  // namespace

int ObjectCensus::made() const { return Read(&CensusState::made); }
int ObjectCensus::madeImages() const { return Read(&CensusState::madeImages); }
int ObjectCensus::live() const { return CountLive(false); }
int ObjectCensus::liveMemory() const {
  Hold hold;
  return static_cast<int>(State().memory.size());
}
int ObjectCensus::liveMenus() const { return CountLive(true); }
int ObjectCensus::failed() const { return Read(&CensusState::failed); }
int ObjectCensus::foreign() const { return Read(&CensusState::foreign); }
int ObjectCensus::mismatched() const { return Read(&CensusState::mismatched); }

std::string ObjectCensus::describe() const {
  if (!active_) return "inactive: another census was counting";
  Hold hold;
  const CensusState& s = State();
  std::map<std::string, int> byKind;
  for (const auto& entry : s.live) byKind[KindNames[entry.second]]++;
  std::ostringstream out;
  out << "made " << s.made << ", live:";
  for (const auto& entry : byKind) out << " " << entry.second << " " << entry.first;
  out << "; memory blocks " << s.memory.size() << "; foreign disposals " << s.foreign
      << "; mismatched " << s.mismatched;
  return out.str();
}

std::string ObjectCensus::missing() const { return missing_.empty() ? "none" : missing_; }

}  // namespace dockhost
