#include "tools/soak/object_tally.h"

#include "dockhost/iat_patch.h"
#include "render/gdiplus_flat.h"

namespace {

volatile LONG g_gdiplusLive, g_wrappersLive, g_menusLive, g_failed;

void Made(GpStatus status, const void* object) {
  if (status == Ok && object)
    InterlockedIncrement(&g_gdiplusLive);
  else
    InterlockedIncrement(&g_failed);
}
void Deleted(GpStatus status, const void* object) {
  if (status == Ok && object) InterlockedDecrement(&g_gdiplusLive);
}

// One wrapper per function: the original is kept in a static of the wrapper's own.
#define ORIGINAL(name) static decltype(&name) original_##name
ORIGINAL(GdipCreateBitmapFromScan0);
ORIGINAL(GdipGetImageGraphicsContext);
ORIGINAL(GdipCloneImage);
ORIGINAL(GdipCreateFontFamilyFromName);
ORIGINAL(GdipCreateImageAttributes);
ORIGINAL(GdipCreatePath);
ORIGINAL(GdipCreatePen1);
ORIGINAL(GdipCreateSolidFill);
ORIGINAL(GdipCreateStringFormat);
ORIGINAL(GdipDeleteBrush);
ORIGINAL(GdipDeleteFontFamily);
ORIGINAL(GdipDeleteGraphics);
ORIGINAL(GdipDeletePath);
ORIGINAL(GdipDeletePen);
ORIGINAL(GdipDeleteStringFormat);
ORIGINAL(GdipDisposeImage);
ORIGINAL(GdipDisposeImageAttributes);
ORIGINAL(GdipAlloc);
ORIGINAL(GdipFree);
ORIGINAL(CreatePopupMenu);
ORIGINAL(DestroyMenu);
#undef ORIGINAL

GpStatus WINGDIPAPI BitmapFromScan0(INT w, INT h, INT stride, PixelFormat format, BYTE* scan0,
                                    GpBitmap** out) {
  GpStatus s = original_GdipCreateBitmapFromScan0(w, h, stride, format, scan0, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI GraphicsContext(GpImage* image, GpGraphics** out) {
  GpStatus s = original_GdipGetImageGraphicsContext(image, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI CloneImage(GpImage* image, GpImage** out) {
  GpStatus s = original_GdipCloneImage(image, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI FontFamilyFromName(GDIPCONST WCHAR* name, GpFontCollection* collection,
                                       GpFontFamily** out) {
  GpStatus s = original_GdipCreateFontFamilyFromName(name, collection, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI ImageAttributes(GpImageAttributes** out) {
  GpStatus s = original_GdipCreateImageAttributes(out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI Path(GpFillMode mode, GpPath** out) {
  GpStatus s = original_GdipCreatePath(mode, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI Pen1(ARGB color, REAL width, GpUnit unit, GpPen** out) {
  GpStatus s = original_GdipCreatePen1(color, width, unit, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI SolidFill(ARGB color, GpSolidFill** out) {
  GpStatus s = original_GdipCreateSolidFill(color, out);
  Made(s, out ? *out : nullptr);
  return s;
}
GpStatus WINGDIPAPI StringFormat(INT attributes, LANGID language, GpStringFormat** out) {
  GpStatus s = original_GdipCreateStringFormat(attributes, language, out);
  Made(s, out ? *out : nullptr);
  return s;
}

#define DELETER(wrapper, name, type)         \
  GpStatus WINGDIPAPI wrapper(type* object) { \
    GpStatus s = original_##name(object);     \
    Deleted(s, object);                       \
    return s;                                 \
  }
DELETER(DeleteBrush, GdipDeleteBrush, GpBrush)
DELETER(DeleteFontFamily, GdipDeleteFontFamily, GpFontFamily)
DELETER(DeleteGraphics, GdipDeleteGraphics, GpGraphics)
DELETER(DeletePath, GdipDeletePath, GpPath)
DELETER(DeletePen, GdipDeletePen, GpPen)
DELETER(DeleteStringFormat, GdipDeleteStringFormat, GpStringFormat)
DELETER(DisposeImage, GdipDisposeImage, GpImage)
DELETER(DisposeImageAttributes, GdipDisposeImageAttributes, GpImageAttributes)
#undef DELETER

void* WINGDIPAPI Alloc(size_t size) {
  void* block = original_GdipAlloc(size);
  if (block) InterlockedIncrement(&g_wrappersLive);
  return block;
}
void WINGDIPAPI Free(void* block) {
  if (block) InterlockedDecrement(&g_wrappersLive);
  original_GdipFree(block);
}

HMENU WINAPI NewPopupMenu() {
  HMENU menu = original_CreatePopupMenu();
  if (menu) InterlockedIncrement(&g_menusLive);
  return menu;
}
BOOL WINAPI EndMenu(HMENU menu) {
  BOOL done = original_DestroyMenu(menu);
  if (done) InterlockedDecrement(&g_menusLive);
  return done;
}

struct Entry {
  const char* dll;
  const char* name;
  void* replacement;
  void** original;
};

#define ENTRY(dll, name, wrapper) \
  {dll, #name, reinterpret_cast<void*>(wrapper), reinterpret_cast<void**>(&original_##name)}
const Entry Entries[] = {
    ENTRY("gdiplus.dll", GdipCreateBitmapFromScan0, BitmapFromScan0),
    ENTRY("gdiplus.dll", GdipGetImageGraphicsContext, GraphicsContext),
    ENTRY("gdiplus.dll", GdipCloneImage, CloneImage),
    ENTRY("gdiplus.dll", GdipCreateFontFamilyFromName, FontFamilyFromName),
    ENTRY("gdiplus.dll", GdipCreateImageAttributes, ImageAttributes),
    ENTRY("gdiplus.dll", GdipCreatePath, Path),
    ENTRY("gdiplus.dll", GdipCreatePen1, Pen1),
    ENTRY("gdiplus.dll", GdipCreateSolidFill, SolidFill),
    ENTRY("gdiplus.dll", GdipCreateStringFormat, StringFormat),
    ENTRY("gdiplus.dll", GdipDeleteBrush, DeleteBrush),
    ENTRY("gdiplus.dll", GdipDeleteFontFamily, DeleteFontFamily),
    ENTRY("gdiplus.dll", GdipDeleteGraphics, DeleteGraphics),
    ENTRY("gdiplus.dll", GdipDeletePath, DeletePath),
    ENTRY("gdiplus.dll", GdipDeletePen, DeletePen),
    ENTRY("gdiplus.dll", GdipDeleteStringFormat, DeleteStringFormat),
    ENTRY("gdiplus.dll", GdipDisposeImage, DisposeImage),
    ENTRY("gdiplus.dll", GdipDisposeImageAttributes, DisposeImageAttributes),
    ENTRY("gdiplus.dll", GdipAlloc, Alloc),
    ENTRY("gdiplus.dll", GdipFree, Free),
    ENTRY("user32.dll", CreatePopupMenu, NewPopupMenu),
    ENTRY("user32.dll", DestroyMenu, EndMenu),
};
#undef ENTRY

}  // namespace

ObjectTally::ObjectTally(HMODULE module) {
  g_gdiplusLive = g_wrappersLive = g_menusLive = g_failed = 0;
  for (const Entry& e : Entries) {
    // The original must be in place before the slot points at the wrapper: a worker of
    // the docklet may call it at any moment.
    void** slot = FindImportSlot(module, e.dll, e.name);
    if (!slot) {
      missing_.push_back(e.name);
      continue;
    }
    *e.original = *slot;
    patches_.push_back(std::make_unique<ImportPatch>(module, e.dll, e.name, e.replacement));
  }
}

ObjectTally::~ObjectTally() = default;

TallyFigures ObjectTally::Read() const {
  return {g_gdiplusLive, g_wrappersLive, g_menusLive, g_failed};
}

std::string ObjectTally::Missing() const {
  if (missing_.empty()) return "none";
  std::string all;
  for (const std::string& name : missing_) all += (all.empty() ? "" : ", ") + name;
  return all;
}
