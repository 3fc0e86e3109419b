// The bench's yardstick for a face render: the docklet's face drawn by bare GDI+ calls,
// with the same pictures at the places the docklet's own layout gives for the same
// uptime, the same tint, title and gloss, and none of the docklet's bookkeeping.
#pragma once
#include <stdint.h>

#include <string>

#include "render/face_layout.h"
#include "platform/gdiplus_objects.h"

// The pictures of an image set, loaded once; a picture that cannot be loaded stays null
// and is left out of the drawing, as the docklet leaves it out.
struct BarePictures {
  explicit BarePictures(const std::string& setFolder);  // with a trailing backslash
  OwnedImage digits[10];
  OwnedImage gloss;
};

// The digits the docklet draws for `uptimeSeconds`, from its own layout function.
FaceLayout BareFaceLayout(uint32_t uptimeSeconds, int showLeadingZeros);

// One 128 x 128 face, made and thrown away as the docklet makes one per update; kept
// instead when `keep` is given (the caller disposes of it).
void DrawBareFace(const BarePictures& pictures, const FaceLayout& layout,
                  Gdiplus::GpBitmap** keep = nullptr);

// How many of the face's pixels differ between two faces; every one when either is not
// a FaceSize x FaceSize bitmap.
int DifferingPixels(Gdiplus::GpImage* a, Gdiplus::GpImage* b);
