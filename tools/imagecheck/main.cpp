// imagecheck: looks over an image-set folder the way the docklet will use it and says,
// in plain words, what is wrong with it (faults) and what may surprise (notes); with
// --preview, also draws the face of an item for a chosen uptime from the set.
//
// Exit status: 0 when the set has no fault, 1 when it has, 2 for a command line that
// cannot be followed (no folder, a bad option, a preview that cannot be written).
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "dockhost/face_png.h"
#include "render/gdiplus_objects.h"
#include "tools/common/face_request.h"
#include "tools/imagecheck/findings.h"

namespace {

// An uptime that shows most digits and both rows' tens, when none is given.
const unsigned PreviewDays = 197, PreviewHours = 23, PreviewMinutes = 45, PreviewSeconds = 36;

void PrintUsage(FILE* to) {
  fprintf(to,
          "usage: imagecheck FOLDER [--preview FILE.png [options]]\n"
          "  FOLDER              the image set: 0.png .. 9.png, background.png, gloss.png\n"
          "  --preview FILE.png  also draw the face of an item from the set, over its\n"
          "                      background, as a dock shows it; by default at %u days\n"
          "                      %u:%02u:%02u. The face options are those of the face command:\n"
          "%s"
          "Exit status: 0 when the set has no fault, 1 when it has, 2 for a bad command line.\n",
          PreviewDays, PreviewHours, PreviewMinutes, PreviewSeconds, FaceOptionsUsage);
}

std::string Utf8(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 1, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Reads one picture of the set into `facts`; with `tally`, every pixel is judged too.
// The picture itself is kept in `keep` when one is given.
void ReadPicture(const std::wstring& path, bool tally, PictureFacts* facts,
                 OwnedImage* keep = nullptr) {
  *facts = PictureFacts();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    facts->state = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       ? FileState::Missing
                       : FileState::Unreadable;
    return;
  }
  facts->state = FileState::Unreadable;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return;
  OwnedImage image;
  if (GdipLoadImageFromFile(path.c_str(), image.out()) != Ok || !image.get()) return;
  UINT w = 0, h = 0;
  if (GdipGetImageWidth(image.get(), &w) != Ok || GdipGetImageHeight(image.get(), &h) != Ok)
    return;
  facts->width = w;
  facts->height = h;
  if (tally) {
    // A picture whose pixels cannot be had (a metafile, or too large to decode) is one
    // the docklet cannot draw either.
    BitmapData data = {};
    GpRect all = {0, 0, static_cast<INT>(w), static_cast<INT>(h)};
    GpBitmap* bitmap = reinterpret_cast<GpBitmap*>(image.get());
    if (!w || !h || w > 0x7FFF || h > 0x7FFF ||
        GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
      return;
    for (UINT y = 0; y < h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(
          static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
      for (UINT x = 0; x < w; ++x) TallyPixel(&facts->pixels, x, y, row[x]);
    }
    GdipBitmapUnlockBits(bitmap, &data);
  }
  facts->state = FileState::Read;
  if (keep) *keep->out() = image.release();
}

// The background as the dock shows it at 128 x 128, averaged where the digits go.
BackdropFacts Backdrop(GpImage* background, const ImageSetFacts& facts) {
  BackdropFacts backdrop;
  OwnedBitmap icon;
  *icon.out() = dockhost::ComposeDockIcon(background, nullptr, 128);
  if (!icon.get()) return backdrop;
  BitmapData data = {};
  GpRect all = {0, 0, 128, 128};
  if (GdipBitmapLockBits(icon.get(), &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
    return backdrop;
  double luminance = 0, opacity = 0;
  long n = 0;
  for (const FaceRect& r : UnderDigits(facts))
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(
            static_cast<const BYTE*>(data.Scan0) + y * data.Stride)[x];
        const double a = (p >> 24) / 255.0;
        luminance += LinearLuminance(p) * a;
        opacity += a;
        ++n;
      }
  GdipBitmapUnlockBits(icon.get(), &data);
  if (n) backdrop = BackdropFacts{true, luminance / n, opacity / n};
  return backdrop;
}

int Check(const std::wstring& folder, const std::wstring* preview, FaceRequest request) {
  wchar_t full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH * 4, full, nullptr);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (!length || length >= MAX_PATH * 4 || attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    fprintf(stderr, "imagecheck: %s is not a folder\n", Utf8(folder).c_str());
    return 2;
  }
  std::wstring path = full;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  const size_t cut = path.find_last_of(L"\\/");
  ImageSetFacts facts;
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  facts.folderName.assign(name.begin(), name.end());

  for (int d = 0; d < SetDigitCount; ++d)
    ReadPicture(path + L"\\" + std::to_wstring(d) + L".png", true, &facts.digits[d]);
  OwnedImage background;
  ReadPicture(path + L"\\background.png", false, &facts.background, &background);
  ReadPicture(path + L"\\gloss.png", false, &facts.gloss);
  if (background.get()) facts.backdrop = Backdrop(background.get(), facts);

  const std::vector<Finding> findings = JudgeImageSet(facts);
  fputs(FormatReport(Utf8(name), facts, findings).c_str(), stdout);

  if (preview) {
    request.set = path;
    if (!request.uptimeGiven) {
      request.days = PreviewDays;
      request.hours = PreviewHours;
      request.minutes = PreviewMinutes;
      request.seconds = PreviewSeconds;
    }
    std::string error;
    if (!WriteFacePng(request, *preview, &error)) {
      fprintf(stderr, "imagecheck: no preview: %s\n", error.c_str());
      return 2;
    }
    printf("Preview: %s\n", Utf8(*preview).c_str());
  }
  return CountFaults(findings) ? 1 : 0;
}

}  // namespace

int main() {
  // Lines end in a bare newline, on a console, in a file and through Wine to Linux alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::wstring folder, preview;
  bool havePreview = false;
  FaceRequest request;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--help" || arg == L"-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (arg == L"--preview") {
      if (i + 1 >= argc) {
        fprintf(stderr, "imagecheck: --preview needs a file name\n");
        return 2;
      }
      preview = argv[++i];
      havePreview = true;
      continue;
    }
    if (arg.size() > 2 && arg.compare(0, 2, L"--") == 0) {
      const OptionResult result = ParseFaceOption(argc, argv, &i, &request);
      if (result == OptionResult::Taken) continue;
      fprintf(stderr, "imagecheck: %s %s\n", Utf8(arg).c_str(),
              result == OptionResult::BadValue ? "needs a valid value" : "is not an option");
      PrintUsage(stderr);
      return 2;
    }
    if (!folder.empty()) {
      fprintf(stderr, "imagecheck: one folder at a time\n");
      return 2;
    }
    folder = arg;
  }
  if (folder.empty()) {
    PrintUsage(stderr);
    return 2;
  }
  std::string error;
  if (!CheckFaceRequest(request, &error)) {
    fprintf(stderr, "imagecheck: %s\n", error.c_str());
    return 2;
  }
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) != Ok) {
    fprintf(stderr, "imagecheck: GDI+ could not be started\n");
    return 2;
  }
  const int status = Check(folder, havePreview ? &preview : nullptr, request);
  GdiplusShutdown(token);
  LocalFree(argv);
  return status;
}
