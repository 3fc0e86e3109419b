// The image set shipped with the docklet, as the face renderer uses it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "dockhost/dock_host.h"
#include "dockhost/face_png.h"
#include "render/face.h"
#include "render/image_set.h"
#include "platform/msvc_image.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::Alpha;
using testing_support::PixelAt;

namespace {

// The source tree as Wine sees it, through the drive that maps the Linux root.
std::string SourceFolder() {
  // KESTRUNE_SOURCE_DIR has to be a string literal for the three pieces to join at compile time.
  // The closing slash lets callers append a relative path directly.
  std::string path = "Z:" KESTRUNE_SOURCE_DIR "/";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

struct Size {
  UINT w = 0, h = 0;
};
// An image without a native GDI+ picture gives 0 x 0.
Size SizeOf(const MsvcImage* image) {
  Size s;
  GpImage* native = static_cast<GpImage*>(NativeOf(image));
  if (native) {
    GdipGetImageWidth(native, &s.w);
    GdipGetImageHeight(native, &s.h);
  }
  return s;
}

class Icons : public ::testing::Test {
 protected:
  // The host must know its folders before LoadImageSet, which asks it for them and builds each
  // picture's path from the answers.
  void SetUp() override {
    dockhost::Reset();
    dockhost::SetDefaultFolders(SourceFolder(), "imagesets\\");
    instance = NewInstanceRecord();
    SetDefaultSettings(instance);  // "icons", black digits, the title in Tahoma 8
    LoadImageSet(instance);
  }
  // The pictures go first: their only pointers are in the record that FreeInstanceRecord then
  // frees.
  void TearDown() override {
    ReleaseImageSet(instance);
    FreeInstanceRecord(instance);
    dockhost::Reset();
  }
  DockletInstance* instance = nullptr;
};

TEST_F(Icons, DigitsAreWhiteAndFitTheirPlacesHalved) {
  const Size first = SizeOf(instance->digitImages[0]);
  for (int d = 0; d < DigitCount; ++d) {
    SCOPED_TRACE(d);
    ASSERT_NE(instance->digitImages[d], nullptr);
    const Size s = SizeOf(instance->digitImages[d]);
    EXPECT_EQ(s.w, first.w);
    EXPECT_EQ(s.h, first.h);
    // Places are 15 apart in the hours and seconds; the rows 40 apart, the lower at 76.
    EXPECT_LE(s.w / 2, 15u);
    // Integer halves: a height of 61 gives 30 and passes, 62 gives 31 and fails.
    EXPECT_LE(s.h / 2, 30u);
    GpImage* picture = static_cast<GpImage*>(instance->digitImages[d]->nativeImage);
    int shape = 0, notWhite = 0, edge = 0;
    for (UINT y = 0; y < s.h; ++y)
      for (UINT x = 0; x < s.w; ++x) {
        uint32_t p = PixelAt(picture, x, y);
        // A fully transparent pixel shows no colour, so its RGB value is not judged.
        if (!Alpha(p)) continue;
        ++shape;
        notWhite += (p & 0xFFFFFF) != 0xFFFFFF;
        edge += Alpha(p) < 255;
      }
    // At least an eighth of the picture must show: for 28 x 44 that means more than 154 of 1232
    // pixels.
    EXPECT_GT(shape, static_cast<int>(s.w * s.h / 8));
    EXPECT_EQ(notWhite, 0);
    EXPECT_GT(edge, 0) << "edges are anti-aliased";
  }
  ASSERT_NE(instance->glossImage, nullptr);
}

TEST_F(Icons, BlackDigitsStandOutOnTheBackground) {
  // These values put an 8 in each place, so every position on the face has ink to measure.
  instance->uptime.days = 888;
  instance->uptime.hours = 88;
  instance->uptime.minutes = 88;
  instance->uptime.seconds = 88;
  MsvcImage* face;
  {
    // The lock covers the drawing alone and is dropped before ApplyBackground, which calls the
    // host.
    InstanceLock lock(instance);
    face = RenderFace(instance);
  }
  ASSERT_NE(face, nullptr);
  ApplyBackground(instance);
  const std::string background =
      SourceFolder() + dockhost::CallsOf("DockletSetImageFile").at(0).text;
  // The same background is composed twice, without and with the face, so any difference between
  // the two comes from the face.
  GpBitmap* plain = dockhost::ComposeDockIcon(background.c_str(), nullptr, 128);
  GpBitmap* shown =
      dockhost::ComposeDockIcon(background.c_str(), static_cast<GpImage*>(face->nativeImage), 128);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Alpha(PixelAt(plain, 64, 64)), 255) << "the background is opaque under the digits";

  // The weights add up to 1, so black gives 0 and white 255.
  auto luminance = [](uint32_t p) {
    return 0.2126 * ((p >> 16) & 0xFF) + 0.7152 * ((p >> 8) & 0xFF) + 0.0722 * (p & 0xFF);
  };
  // Where a digit covers the face fully, compare it with the background beneath.
  double digit = 0, behind = 0;
  int n = 0;
  GpImage* native = static_cast<GpImage*>(face->nativeImage);
  for (int y = 36; y < 110; ++y)
    for (int x = 20; x < 110; ++x)
      if (Alpha(PixelAt(native, x, y)) == 255) {
        digit += luminance(PixelAt(shown, x, y));
        behind += luminance(PixelAt(plain, x, y));
        ++n;
      }
  // Besides asking for a fair sample, this keeps the divisions by n below from dividing by zero.
  ASSERT_GT(n, 300);
  EXPECT_GT(behind / n - digit / n, 150) << "digits " << digit / n << ", background " << behind / n;
  // The composed bitmaps are plain GDI+ images, while the face is an MsvcImage and needs its own
  // deletion.
  GdipDisposeImage(plain);
  GdipDisposeImage(shown);
  DeleteMsvcImage(face);
}

}  // namespace
