// Gdiplus::Image/Bitmap as the MSVC-built host lays them out. Both sides create and delete
// these, so neither may use GCC's classes (their vtable and destructor convention differ).
#pragma once
#include <windows.h>

typedef void GpImageHandle;  // the flat API's GpImage

struct MsvcImage;

typedef MsvcImage*(__attribute__((thiscall)) * MsvcDeletingDtor)(MsvcImage* self, unsigned flags);
typedef MsvcImage*(__attribute__((thiscall)) * MsvcClone)(MsvcImage* self);

struct MsvcImageVtable {
  MsvcDeletingDtor scalarDeletingDestructor;  // entry 0; bit 0 of flags frees the memory
  MsvcClone clone;                            // entry 1
};

struct MsvcImage {
  const MsvcImageVtable* vtable;
  GpImageHandle* nativeImage;
  int lastResult;
  int loadStatus;
};

static_assert(sizeof(MsvcImage) == 16, "the host's Gdiplus::Image is 16 bytes");

// Wraps `native` with our own table, in GdipAlloc memory as GdiplusBase's new would. Null
// when out of memory, and `native` is then disposed: the caller has nothing to release.
MsvcImage* NewMsvcImage(GpImageHandle* native);

// `delete image` as MSVC code would do it: table entry 0 with flags 1. Null is ignored.
void DeleteMsvcImage(MsvcImage* image);

inline GpImageHandle* NativeOf(const MsvcImage* image) {
  return image ? image->nativeImage : nullptr;
}
