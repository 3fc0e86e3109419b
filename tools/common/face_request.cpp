#include "tools/common/face_request.h"

#include <wchar.h>

#include <cstdint>

#include "core/settings.h"
#include "dockhost/dock_host.h"
#include "dockhost/docklet_folder.h"
#include "dockhost/face_png.h"
#include "dockhost/program.h"
#include "dockhost/text_convert.h"
#include "render/face.h"
#include "platform/gdiplus_objects.h"
#include "render/image_set.h"

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

const char FaceOptionsUsage[] =
    "  --uptime SECONDS    the uptime as one count, or any of:\n"
    "  --days N  --hours N  --minutes N  --seconds N\n"
    "  --leading-zeros     show the leading zeros of each group\n"
    "  --title TEXT        the title (default \"Uptime\")   --no-title   no title\n"
    "  --font NAME         the title's font (default Tahoma)\n"
    "  --size N            the title's em size in face pixels (default 8)\n"
    "  --color RRGGBB      the digits' and title's colour, as in HTML (default 000000)\n"
    "  --icon-size N       the picture's width and height (default 128)\n"
    "  --face-only         the face alone, without the background\n";

namespace {

// The table's text lengths are the item record's: a longer title or font name would not
// fit it.
constexpr dockhost::OptionSpec FaceOptions[] = {
#include "tools/common/face_options.def"
};
static_assert(dockhost::TableTextMax(FaceOptions, "--font") == FontNameCapacity - 1,
              "tools/common/face_options.def: --font takes at most FontNameCapacity - 1");
static_assert(dockhost::TableTextMax(FaceOptions, "--title") == TitleCapacity - 1,
              "tools/common/face_options.def: --title takes at most TitleCapacity - 1");

bool ParseColour(const std::wstring& given, COLORREF* out) {
  const wchar_t* text = given.c_str();
  if (*text == L'#') ++text;
  wchar_t* end = nullptr;
  unsigned long rgb = wcstoul(text, &end, 16);
  if (wcslen(text) != 6 || *end) return false;
  // HTML's RRGGBB to the COLORREF's 0x00BBGGRR.
  *out = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

}  // namespace

bool ParseFaceOption(FaceOptionReader& options, FaceRequest* o) {
  std::wstring v;
  if (options.Is("--leading-zeros")) o->leadingZeros = true;
  else if (options.Is("--no-title")) o->title = false;
  else if (options.Is("--face-only")) o->faceOnly = true;
  else if (options.Is("--title")) {
    if (options.Value(&o->titleText)) o->title = true;
  } else if (options.Is("--font")) options.Value(&o->font, "a font name");
  else if (options.Is("--uptime")) options.Number(&o->uptime);
  else if (options.Is("--days")) options.Number(&o->days);
  else if (options.Is("--hours")) options.Number(&o->hours);
  else if (options.Is("--minutes")) options.Number(&o->minutes);
  else if (options.Is("--seconds")) options.Number(&o->seconds);
  else if (options.Is("--size")) options.Number(&o->size);
  else if (options.Is("--icon-size")) options.Number(&o->iconSize);
  else if (options.Is("--color")) {
    if (options.Value(&v) && !ParseColour(v, &o->color)) options.BadValue("RRGGBB in hex");
  } else return false;
  if (options.Is("--uptime") || options.Is("--days") || options.Is("--hours") ||
      options.Is("--minutes") || options.Is("--seconds"))
    o->uptimeGiven = true;
  return true;
}

bool CheckFaceRequest(const FaceRequest& o, std::string* error) {
  if (o.titleText.size() >= TitleCapacity) {
    *error = "the title is longer than " + std::to_string(TitleCapacity - 1) + " characters";
    return false;
  }
  // The docklet is given the set's folder as 8-bit text, as a dock hands it over.
  std::string folder;
  return o.set.empty() || dockhost::DockletPath("the image set folder", dockhost::FullPath(o.set),
                                                &folder, error);
}

bool CheckFaceInputs(const FaceRequest& o, const std::wstring& out, std::string* error) {
  const DWORD attributes = GetFileAttributesW(o.set.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = "the image set folder " + dockhost::Narrow(o.set, CP_UTF8) + " does not exist";
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *error = dockhost::Narrow(o.set, CP_UTF8) + " is a file, not an image set folder";
    return false;
  }
  // The docklet draws the title through GDI+, which knows only the fonts it can outline:
  // a font GDI+ cannot find would leave the title out without a word.
  OwnedFontFamily family;
  if (o.title && (GdipCreateFontFamilyFromName(o.font.c_str(), nullptr, family.out()) != Ok ||
                  !family.get())) {
    *error = "the font \"" + dockhost::Narrow(o.font, CP_UTF8) +
             "\" is not installed (or is not an outline font)";
    return false;
  }
  const std::wstring folder = dockhost::FolderOfFile(out);
  if (folder.empty() || !dockhost::IsFolder(folder)) {
    *error = "cannot write " + dockhost::Narrow(out, CP_UTF8) + ": the folder " +
             dockhost::Narrow(folder, CP_UTF8) + " does not exist";
    return false;
  }
  return true;
}

bool WriteFacePng(const FaceRequest& o, const std::wstring& outPath, std::string* error) {
  if (!CheckFaceRequest(o, error)) return false;
  // Split as a dock would hold it: "C:\a\b\icons" is root "C:\a\", relative "b\" and the
  // set "icons".
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(o.set.c_str(), MAX_PATH * 2, full, nullptr);
  dockhost::DockletFolder<wchar_t> docklet;
  std::wstring name;
  if (!length || length >= MAX_PATH * 2 ||
      !dockhost::SplitImageSetFolder(std::wstring(full), &docklet, &name) ||
      name.size() >= ImagesFolderCapacity) {
    *error = "cannot use " + dockhost::Utf8(o.set) + " as an image set folder";
    return false;
  }
  const std::string rootText = dockhost::Narrow(docklet.root);
  dockhost::Reset();
  dockhost::SetDefaultFolders(rootText, dockhost::Narrow(docklet.relative));

  DockletInstance* instance = NewInstanceRecord();
  if (!instance) {
    *error = "out of memory";
    return false;
  }
  SetDefaultSettings(instance);
  lstrcpynW(instance->imagesFolder, name.c_str(), ImagesFolderCapacity);
  lstrcpynW(instance->title, o.titleText.c_str(), TitleCapacity);
  lstrcpynW(instance->fontName, o.font.c_str(), FontNameCapacity);
  instance->showTitle = o.title;
  instance->showLeadingZeros = o.leadingZeros;
  instance->fontSize = o.size;
  instance->fontColor = o.color;
  if (o.uptime >= 0) {
    unsigned long long s = static_cast<unsigned long long>(o.uptime);
    instance->uptime.days = static_cast<uint32_t>(s / 86400);
    instance->uptime.hours = static_cast<uint32_t>(s / 3600 % 24);
    instance->uptime.minutes = static_cast<uint32_t>(s / 60 % 60);
    instance->uptime.seconds = static_cast<uint32_t>(s % 60);
  } else {
    instance->uptime.days = o.days;
    instance->uptime.hours = o.hours;
    instance->uptime.minutes = o.minutes;
    instance->uptime.seconds = o.seconds;
  }

  // The background first, then the pictures, as an item's start hands them over.
  SwitchImageSet(instance);
  MsvcImage* face;
  {
    InstanceLock lock(instance);
    face = RenderFace(instance);
  }
  std::string background;
  auto handed = dockhost::CallsOf("DockletSetImageFile");
  if (!o.faceOnly && !handed.empty() && !handed.back().text.empty())
    background = rootText + handed.back().text;

  bool written = face && dockhost::WriteDockIconPng(background.c_str(),
                                                    static_cast<GpImage*>(face->nativeImage),
                                                    o.iconSize, outPath);
  DeleteMsvcImage(face);
  ReleaseImageSet(instance);
  FreeInstanceRecord(instance);
  dockhost::Reset();
  if (!written) {
    *error = "could not write " + dockhost::Utf8(outPath);
    return false;
  }
  return true;
}
