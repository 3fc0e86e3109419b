// GDI+ image objects in the MSVC host's layout, in both directions: faces that the host
// deletes and clones through their table, and host images that the docklet deletes.
#include <gtest/gtest.h>

#include <stddef.h>

#include "dockhost/dock_host.h"
#include "dockhost/iat_patch.h"
#include "render/face.h"
#include "render/image_set.h"
#include "platform/msvc_image.h"
#include "tests/wine/support.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

using testing_support::GdiplusCensus;
using testing_support::PixelAt;
using testing_support::TempDir;

namespace {

// Table entry 0 called the way MSVC-built code calls it: the object in ECX, the flags
// pushed, the callee pops them. `stackLeft` is what the callee failed to pop.
MsvcImage* DeleteLikeMsvc(MsvcImage* object, unsigned flags, int* stackLeft) {
  MsvcImage* result;
  int left;
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "pushl %[flags]\n\t"
      "movl %[object], %%ecx\n\t"
      "movl (%%ecx), %%eax\n\t"
      "call *(%%eax)\n\t"
      "movl %%edi, %%edx\n\t"
      "subl %%esp, %%edx\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(result), "=d"(left)
      : [object] "b"(object), [flags] "S"(flags)
      : "ecx", "edi", "memory", "cc");
  *stackLeft = left;
  return result;
}

// Table entry 1, Clone: no arguments but the object in ECX.
MsvcImage* CloneLikeMsvc(MsvcImage* object, int* stackLeft) {
  MsvcImage* result;
  int left;
  asm volatile(
      "movl %%esp, %%edi\n\t"
      "movl %[object], %%ecx\n\t"
      "movl (%%ecx), %%eax\n\t"
      "call *4(%%eax)\n\t"
      "movl %%edi, %%edx\n\t"
      "subl %%esp, %%edx\n\t"
      "movl %%edi, %%esp\n\t"
      : "=a"(result), "=d"(left)
      : [object] "b"(object)
      : "ecx", "edi", "memory", "cc");
  *stackLeft = left;
  return result;
}

// A 3 x 2 bitmap with a distinct colour in every pixel.
GpBitmap* SmallBitmap() {
  GpBitmap* bitmap = nullptr;
  GdipCreateBitmapFromScan0(3, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) GdipBitmapSetPixel(bitmap, x, y, 0xFF000000u | (x * 80) << 16 | y * 200);
  return bitmap;
}

TEST(MsvcImage, HasTheHostsLayout) {
  EXPECT_EQ(offsetof(MsvcImage, vtable), 0u);
  EXPECT_EQ(offsetof(MsvcImage, nativeImage), 4u);
  EXPECT_EQ(offsetof(MsvcImage, lastResult), 8u);
  EXPECT_EQ(offsetof(MsvcImage, loadStatus), 12u);
  GpBitmap* native = SmallBitmap();
  MsvcImage* image = NewMsvcImage(native);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->nativeImage, native);
  EXPECT_EQ(image->lastResult, Ok);
  EXPECT_EQ(image->loadStatus, Ok);
  DeleteMsvcImage(image);
}

TEST(MsvcImage, HostDeletesAFaceThroughEntryZero) {
  // Flags 1 is what `delete face` does in the host; 0 destroys without freeing. Bit 1
  // would ask for an array delete, which no host does with a single image.
  struct Case {
    unsigned flags;
    int memoryLeft;
  } cases[] = {{1, 0}, {0, 1}};
  for (const Case& c : cases) {
    GdiplusCensus census;
    DockletInstance* instance = NewInstanceRecord();
    MsvcImage* face;
    {
      InstanceLock lock(instance);
      face = RenderFace(instance);
    }
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->nativeImage, nullptr);
    ASSERT_EQ(census.live(), 1) << "the face's bitmap, and nothing else, outlives RenderFace";
    int stackLeft = -1;
    MsvcImage* returned = DeleteLikeMsvc(face, c.flags, &stackLeft);
    EXPECT_EQ(stackLeft, 0) << "the destructor must pop its flags argument";
    EXPECT_EQ(returned, face);
    EXPECT_EQ(census.live(), 0) << census.describe();
    EXPECT_EQ(census.liveMemory(), c.memoryLeft) << "flags " << c.flags;
    EXPECT_EQ(census.foreign(), 0);
    EXPECT_EQ(census.mismatched(), 0);
    if (c.memoryLeft) GdipFree(face);
    FreeInstanceRecord(instance);
  }
}

TEST(MsvcImage, HostClonesAFaceThroughEntryOne) {
  GdiplusCensus census;
  MsvcImage* image = NewMsvcImage(SmallBitmap());
  ASSERT_NE(image, nullptr);
  int stackLeft = -1;
  MsvcImage* copy = CloneLikeMsvc(image, &stackLeft);
  EXPECT_EQ(stackLeft, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, image);
  EXPECT_NE(copy->nativeImage, image->nativeImage);
  EXPECT_EQ(copy->vtable, image->vtable);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(PixelAt(static_cast<GpImage*>(copy->nativeImage), x, y),
                PixelAt(static_cast<GpImage*>(image->nativeImage), x, y));
  // The copy outlives its original.
  DeleteLikeMsvc(image, 1, &stackLeft);
  EXPECT_EQ(PixelAt(static_cast<GpImage*>(copy->nativeImage), 2, 1), 0xFF0000C8u | 160u << 16);
  DeleteLikeMsvc(copy, 1, &stackLeft);
  EXPECT_EQ(census.live(), 0) << census.describe();
  EXPECT_EQ(census.liveMemory(), 0);

  // An object without a native image has nothing to clone.
  MsvcImage* empty = NewMsvcImage(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CloneLikeMsvc(empty, &stackLeft), nullptr);
  DeleteLikeMsvc(empty, 1, &stackLeft);
  EXPECT_EQ(census.liveMemory(), 0);
}

TEST(MsvcImage, DockletDeletesHostImagesOnceWithFlagsOne) {
  dockhost::Reset();
  TempDir dir;
  ASSERT_TRUE(testing_support::WriteSolidPng(dir / "a.png", 4, 4, 0xFF102030));
  MsvcImage* image = dockhost::LoadHostImage((dir / "a.png").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(dockhost::IsLiveHostImage(image));
  DeleteMsvcImage(image);
  DeleteMsvcImage(nullptr);
  dockhost::ImageStats stats = dockhost::Images();
  EXPECT_EQ(stats.made, 1);
  EXPECT_EQ(stats.deletedWithFree, 1);
  EXPECT_EQ(stats.deletedWithoutFree, 0);
  EXPECT_EQ(stats.deletedTwice, 0);
  EXPECT_FALSE(dockhost::IsLiveHostImage(image));
}

void* WINGDIPAPI NoMemory(size_t) { return nullptr; }

TEST(MsvcImage, WithoutMemoryTheNativeImageIsDisposedAndNothingReturned) {
  GdiplusCensus census;
  GpBitmap* native = SmallBitmap();
  {
    ImportPatch failing(GetModuleHandleW(nullptr), "gdiplus.dll", "GdipAlloc",
                        reinterpret_cast<const void*>(&NoMemory));
    ASSERT_TRUE(failing.active());
    EXPECT_EQ(NewMsvcImage(native), nullptr);
    DockletInstance* instance = NewInstanceRecord();
    EXPECT_EQ(RenderFace(instance), nullptr);
    FreeInstanceRecord(instance);
  }
  EXPECT_EQ(census.live(), 0) << census.describe();
}

}  // namespace
