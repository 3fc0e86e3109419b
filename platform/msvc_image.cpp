#include "platform/msvc_image.h"

#include "platform/gdiplus_flat.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {
MsvcImage* __attribute__((thiscall)) Destroy(MsvcImage* self, unsigned flags) {
  if (self->nativeImage) GdipDisposeImage(static_cast<GpImage*>(self->nativeImage));
  self->nativeImage = nullptr;
  if (flags & 1) GdipFree(self);
  return self;
}

MsvcImage* __attribute__((thiscall)) Clone(MsvcImage* self) {
  GpImage* copy = nullptr;
  if (!self->nativeImage || GdipCloneImage(static_cast<GpImage*>(self->nativeImage), &copy) != Ok)
    return nullptr;
  return NewMsvcImage(copy);
}

const MsvcImageVtable Table = {Destroy, Clone};
}  // namespace

MsvcImage* NewMsvcImage(GpImageHandle* native) {
  void* memory = GdipAlloc(sizeof(MsvcImage));
  if (!memory) {
    if (native) GdipDisposeImage(static_cast<GpImage*>(native));
    return nullptr;
  }
  MsvcImage* image = static_cast<MsvcImage*>(memory);
  image->vtable = &Table;
  image->nativeImage = native;
  image->lastResult = Ok;
  image->loadStatus = Ok;
  return image;
}

void DeleteMsvcImage(MsvcImage* image) {
  if (image) image->vtable->scalarDeletingDestructor(image, 1);
}
