// imagecheck: looks over an image-set folder the way the docklet will use it and says,
// in plain words, what is wrong with it (faults) and what may surprise (notes); with
// --preview, also draws the face of an item for a chosen uptime from the set.
//
// Exit status: 0 when the set has no fault, 1 when it has, 2 for a command line that
// cannot be followed (no folder, a bad option, a preview that cannot be written).
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "dockhost/docklet_folder.h"
#include "dockhost/face_png.h"
#include "dockhost/options.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "dockhost/text_convert.h"
#include "platform/gdiplus_objects.h"
#include "tools/common/face_request.h"
#include "tools/imagecheck/findings.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// An uptime that shows most digits and both rows' tens, when none is given.
const unsigned PreviewDays = 197, PreviewHours = 23, PreviewMinutes = 45, PreviewSeconds = 36;

std::string Usage() {
  char text[2048];
  snprintf(text, sizeof text,
           "usage: imagecheck FOLDER [--preview FILE.png [options]]\n"
           "  FOLDER              the image set: 0.png .. 9.png, background.png, gloss.png\n"
           "  --preview FILE.png  also draw the face of an item from the set, over its\n"
           "                      background, as a dock shows it; by default at %u days\n"
           "                      %u:%02u:%02u. The face options are those of the face command:\n"
           "%s%s"
           "Exit status: 0 when the set has no fault, 1 when it has, 2 for a command line\n"
           "that cannot be followed, a folder or font that is not there, or a preview that\n"
           "cannot be written.\n",
           PreviewDays, PreviewHours, PreviewMinutes, PreviewSeconds, FaceOptionsUsage,
           dockhost::CommonOptionsUsage);
  return text;
}

std::string Utf8(const std::wstring& text) { return dockhost::Narrow(text, CP_UTF8); }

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
  if (keep) *keep = std::move(image);
}

// The background as the dock shows it at 128 x 128, averaged where the digits go.
BackdropFacts Backdrop(GpImage* background, const ImageSetFacts& facts) {
  BackdropFacts backdrop;
  const OwnedBitmap icon(dockhost::ComposeDockIcon(background, nullptr, 128));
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
  if (!length || length >= MAX_PATH * 4 || attributes == INVALID_FILE_ATTRIBUTES) {
    fprintf(stderr, "imagecheck: the image set folder %s does not exist\n", Utf8(folder).c_str());
    return 2;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    fprintf(stderr, "imagecheck: %s is a file, not an image set folder\n", Utf8(folder).c_str());
    return 2;
  }
  const std::wstring path = dockhost::WithoutTrailingSeparators(std::wstring(full));
  // What the preview needs is there before the set is looked at.
  request.set = path;
  std::string missing;
  if (preview && !CheckFaceInputs(request, *preview, &missing)) {
    fprintf(stderr, "imagecheck: no preview: %s\n", missing.c_str());
    return 2;
  }
  dockhost::DockletFolder<wchar_t> docklet;
  std::wstring name;
  if (!dockhost::SplitImageSetFolder(path, &docklet, &name)) name = path;
  ImageSetFacts facts;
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

const dockhost::OptionSpec OptionTable[] = {
#include "tools/imagecheck/options.def"
};

struct Command {
  std::wstring folder, preview;
  bool havePreview = false;
  FaceRequest request;
};

// -1 to check the set; otherwise the exit status, after the usage or the reason.
int ParseOptions(Command* c) {
  FaceOptionReader options("imagecheck", dockhost::ProgramArguments(), OptionTable);
  while (options.Next()) {
    if (options.Is("--preview")) c->havePreview = options.Value(&c->preview, "a file name");
    else if (options.IsOption()) {
      if (!ParseFaceOption(options, &c->request)) options.Unknown();
    } else if (!c->folder.empty()) options.Fail("one folder at a time");
    else c->folder = options.current();
  }
  std::string error;
  if (options.complete() && c->folder.empty()) options.Fail("a folder is needed");
  else if (options.complete() && !CheckFaceRequest(c->request, &error)) options.Fail(error);
  return options.Finish(Usage());
}

}  // namespace

int main() {
  // Lines end in a bare newline, on a console, in a file and through Wine to Linux alike.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  Command command;
  const int parsed = ParseOptions(&command);
  if (parsed >= 0) return parsed;
  ScopedGdiplus gdiplus;
  if (!gdiplus.ok()) {
    fprintf(stderr, "imagecheck: GDI+ could not be started\n");
    return 2;
  }
  return Check(command.folder, command.havePreview ? &command.preview : nullptr,
               command.request);
}
