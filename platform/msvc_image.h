// Gdiplus::Image / Gdiplus::Bitmap objects as the MSVC-built host lays them out. Both
// sides of the boundary create and delete these, so neither may use GCC's C++ classes
// (their virtual table and destructor convention differ from MSVC's).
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

// A new object around `native` with our own table: memory from GdipAlloc, as
// GdiplusBase's operator new would get it. Null when no memory can be had, and then
// `native` is disposed, so the caller has nothing left to release.
MsvcImage* NewMsvcImage(GpImageHandle* native);

// `delete image` as MSVC code would do it: table entry 0 with flags 1. Null is ignored.
void DeleteMsvcImage(MsvcImage* image);

// The native image inside, or null.
inline GpImageHandle* NativeOf(const MsvcImage* image) {
  return image ? image->nativeImage : nullptr;
}
