// Owners for the flat API's objects, so that no path out of a drawing function leaves
// one behind. Each holds one object and disposes of it with the matching function.
#pragma once
#include "render/gdiplus_flat.h"

template <typename T, typename Base, GpStatus(WINGDIPAPI* Dispose)(Base*)>
class GdipOwner {
 public:
  GdipOwner() = default;
  ~GdipOwner() { reset(); }
  GdipOwner(const GdipOwner&) = delete;
  GdipOwner& operator=(const GdipOwner&) = delete;

  T* get() const { return object_; }
  // For the create function's out argument; whatever was held goes first.
  T** out() {
    reset();
    return &object_;
  }
  // Gives the object up to the caller, who disposes of it from then on.
  T* release() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  void reset() {
    if (object_) Dispose(object_);
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

typedef GdipOwner<GpFontFamily, GpFontFamily, GdipDeleteFontFamily> OwnedFontFamily;
typedef GdipOwner<GpSolidFill, GpBrush, GdipDeleteBrush> OwnedSolidFill;
typedef GdipOwner<GpPen, GpPen, GdipDeletePen> OwnedPen;
typedef GdipOwner<GpPath, GpPath, GdipDeletePath> OwnedPath;
typedef GdipOwner<GpStringFormat, GpStringFormat, GdipDeleteStringFormat> OwnedStringFormat;
typedef GdipOwner<GpGraphics, GpGraphics, GdipDeleteGraphics> OwnedGraphics;
typedef GdipOwner<GpImageAttributes, GpImageAttributes, GdipDisposeImageAttributes>
    OwnedImageAttributes;
typedef GdipOwner<GpBitmap, GpImage, GdipDisposeImage> OwnedBitmap;
typedef GdipOwner<GpImage, GpImage, GdipDisposeImage> OwnedImage;
