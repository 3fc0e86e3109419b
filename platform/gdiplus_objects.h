#pragma once
#include "platform/gdiplus_flat.h"

template <typename T, typename Base, Gdiplus::GpStatus(WINGDIPAPI* Dispose)(Base*)>
class GdipOwner {
 public:
  GdipOwner() = default;
  ~GdipOwner() { reset(); }
  GdipOwner(const GdipOwner&) = delete;
  GdipOwner& operator=(const GdipOwner&) = delete;

  T* get() const { return object_; }
  // For a create function's out argument; whatever was held goes first.
  T** out() {
    reset();
    return &object_;
  }
  // The caller disposes of it from then on.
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

typedef GdipOwner<Gdiplus::GpFontFamily, Gdiplus::GpFontFamily,
                  Gdiplus::DllExports::GdipDeleteFontFamily>
    OwnedFontFamily;
typedef GdipOwner<Gdiplus::GpSolidFill, Gdiplus::GpBrush, Gdiplus::DllExports::GdipDeleteBrush>
    OwnedSolidFill;
typedef GdipOwner<Gdiplus::GpPen, Gdiplus::GpPen, Gdiplus::DllExports::GdipDeletePen> OwnedPen;
typedef GdipOwner<Gdiplus::GpPath, Gdiplus::GpPath, Gdiplus::DllExports::GdipDeletePath> OwnedPath;
typedef GdipOwner<Gdiplus::GpStringFormat, Gdiplus::GpStringFormat,
                  Gdiplus::DllExports::GdipDeleteStringFormat>
    OwnedStringFormat;
typedef GdipOwner<Gdiplus::GpGraphics, Gdiplus::GpGraphics,
                  Gdiplus::DllExports::GdipDeleteGraphics>
    OwnedGraphics;
typedef GdipOwner<Gdiplus::GpImageAttributes, Gdiplus::GpImageAttributes,
                  Gdiplus::DllExports::GdipDisposeImageAttributes>
    OwnedImageAttributes;
typedef GdipOwner<Gdiplus::GpBitmap, Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>
    OwnedBitmap;
typedef GdipOwner<Gdiplus::GpImage, Gdiplus::GpImage, Gdiplus::DllExports::GdipDisposeImage>
    OwnedImage;
