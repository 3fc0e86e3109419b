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
  OwnedImage digits[10];
  OwnedImage gloss;
};
BarePictures LoadBarePictures(const std::string& setFolder);  // with a trailing backslash

// The digits the docklet draws for `uptimeSeconds`, from its own layout function.
FaceLayout BareFaceLayout(uint32_t uptimeSeconds, int showLeadingZeros);

// The time each step of one drawing took, in performance-counter ticks: the bitmap
// (the face's bitmap, its graphics and the tint made, and at the end given back), the
// digits, the title's path built and filled, and the gloss stretched over the face.
struct FaceSteps {
  int64_t bitmap = 0, digits = 0, title = 0, gloss = 0;
};

// One 128 x 128 face, made and thrown away as the docklet makes one per update; kept
// instead when `keep` is given (the caller disposes of it). With `steps`, each step's
// time is written there.
void DrawBareFace(const BarePictures& pictures, const FaceLayout& layout,
                  Gdiplus::GpBitmap** keep = nullptr, FaceSteps* steps = nullptr);

// How many of the face's pixels differ between two faces; every one when either is not
// a FaceSize x FaceSize bitmap.
int DifferingPixels(Gdiplus::GpImage* a, Gdiplus::GpImage* b);
