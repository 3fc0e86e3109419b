#include "dockhost/png_file.h"

#include <vector>

#include "dockhost/text_convert.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace dockhost {
namespace {

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  if (GdipGetImageEncodersSize(&count, &bytes) != Ok || !bytes) return false;
  std::vector<BYTE> buffer(bytes);
  auto codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  if (GdipGetImageEncoders(count, bytes, codecs) != Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (lstrcmpW(codecs[i].MimeType, L"image/png") == 0) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

}  // namespace

bool SavePng(GpImage* image, const std::wstring& path) {
  CLSID png;
  if (!image || path.empty() || !PngEncoder(&png)) return false;
  return GdipSaveImageToFile(image, path.c_str(), &png, nullptr) == Ok;
}

bool SavePng(GpImage* image, const char* path) {
  return path && SavePng(image, Widen(path));
}

}  // namespace dockhost
