// face: draws the face of a docklet item for a chosen uptime and settings from an image
// set, over the set's background as a dock shows it, and writes it to a PNG. The
// command plays the dock: it answers the docklet's folder and picture calls itself.
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <string>

#include "core/settings.h"
#include "host/dock_host.h"
#include "host/face_png.h"
#include "render/face.h"
#include "render/image_set.h"

namespace {

const char Usage[] =
    "usage: face --set FOLDER --out FILE.png [options]\n"
    "  --set FOLDER        the image set (a folder with 0.png .. 9.png, gloss.png,\n"
    "                      background.png)\n"
    "  --out FILE.png      where the picture goes\n"
    "  --uptime SECONDS    the uptime as one count, or any of:\n"
    "  --days N  --hours N  --minutes N  --seconds N\n"
    "  --leading-zeros     show the leading zeros of each group\n"
    "  --title TEXT        the title (default \"Uptime\")   --no-title   no title\n"
    "  --font NAME         the title's font (default Tahoma)\n"
    "  --size N            the title's em size in face pixels (default 8)\n"
    "  --color RRGGBB      the digits' and title's colour, as in HTML (default 000000)\n"
    "  --icon-size N       the picture's width and height (default 128)\n"
    "  --face-only         the face alone, without the background\n";

struct Options {
  std::wstring set, out;
  long long uptime = -1;
  unsigned days = 0, hours = 0, minutes = 0, seconds = 0;
  bool leadingZeros = false, title = true, faceOnly = false;
  std::wstring titleText = L"Uptime", font = L"Tahoma";
  int size = 8, iconSize = 128;
  COLORREF color = 0;
};

bool ParseNumber(const wchar_t* text, long long low, long long high, long long* out) {
  wchar_t* end = nullptr;
  long long v = wcstoll(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = v;
  return true;
}

bool ParseColour(const wchar_t* text, COLORREF* out) {
  if (*text == L'#') ++text;
  wchar_t* end = nullptr;
  unsigned long rgb = wcstoul(text, &end, 16);
  if (wcslen(text) != 6 || *end) return false;
  // HTML's RRGGBB to the COLORREF's 0x00BBGGRR.
  *out = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return true;
}

// False, after saying why, when the command line is not one face's worth.
bool ParseOptions(int argc, wchar_t** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::wstring name = argv[i];
    auto value = [&](const wchar_t** v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    const wchar_t* v = nullptr;
    long long n = 0;
    bool ok = true;
    if (name == L"--help" || name == L"-h") {
      printf("%s", Usage);
      exit(0);
    } else if (name == L"--leading-zeros") o->leadingZeros = true;
    else if (name == L"--no-title") o->title = false;
    else if (name == L"--face-only") o->faceOnly = true;
    else if (name == L"--set") ok = value(&v) && (o->set = v, true);
    else if (name == L"--out") ok = value(&v) && (o->out = v, true);
    else if (name == L"--title") ok = value(&v) && (o->titleText = v, o->title = true);
    else if (name == L"--font") ok = value(&v) && wcslen(v) < FontNameCapacity && (o->font = v, true);
    else if (name == L"--uptime") ok = value(&v) && ParseNumber(v, 0, 0xFFFFFFFFll, &o->uptime);
    else if (name == L"--days") ok = value(&v) && ParseNumber(v, 0, 0xFFFFFFFFll, &n) && (o->days = n, true);
    else if (name == L"--hours") ok = value(&v) && ParseNumber(v, 0, 23, &n) && (o->hours = n, true);
    else if (name == L"--minutes") ok = value(&v) && ParseNumber(v, 0, 59, &n) && (o->minutes = n, true);
    else if (name == L"--seconds") ok = value(&v) && ParseNumber(v, 0, 59, &n) && (o->seconds = n, true);
    else if (name == L"--size") ok = value(&v) && ParseNumber(v, 1, 200, &n) && (o->size = n, true);
    else if (name == L"--icon-size") ok = value(&v) && ParseNumber(v, 16, 1024, &n) && (o->iconSize = n, true);
    else if (name == L"--color") ok = value(&v) && ParseColour(v, &o->color);
    else {
      fprintf(stderr, "face: unknown option %ls\n%s", name.c_str(), Usage);
      return false;
    }
    if (!ok) {
      fprintf(stderr, "face: %ls needs a valid value\n%s", name.c_str(), Usage);
      return false;
    }
  }
  if (o->set.empty() || o->out.empty()) {
    fprintf(stderr, "face: --set and --out are needed\n%s", Usage);
    return false;
  }
  if (o->titleText.size() >= TitleCapacity) {
    fprintf(stderr, "face: the title is longer than %d characters\n", TitleCapacity - 1);
    return false;
  }
  return true;
}

std::string Ansi(const std::wstring& text) {
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(bytes > 0 ? bytes : 1, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Splits "C:\a\b\icons" as a dock would hold it: root "C:\a\", relative "b\", set name
// "icons". A set right under a drive's root gets an empty relative folder.
bool SplitSetFolder(const std::wstring& given, std::wstring* root, std::wstring* relative,
                    std::wstring* name) {
  wchar_t full[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(given.c_str(), MAX_PATH * 2, full, nullptr);
  if (!n || n >= MAX_PATH * 2) return false;
  std::wstring path = full;
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  size_t cut = path.find_last_of(L'\\');
  if (cut == std::wstring::npos || cut + 1 >= path.size()) return false;
  *name = path.substr(cut + 1);
  std::wstring parent = path.substr(0, cut + 1);  // with its backslash
  size_t up = parent.size() > 1 ? parent.find_last_of(L'\\', parent.size() - 2) : std::wstring::npos;
  if (up == std::wstring::npos) {
    *root = parent;
    relative->clear();
  } else {
    *root = parent.substr(0, up + 1);
    *relative = parent.substr(up + 1);
  }
  return true;
}

int Run(const Options& o) {
  std::wstring root, relative, name;
  if (!SplitSetFolder(o.set, &root, &relative, &name) || name.size() >= ImagesFolderCapacity) {
    fprintf(stderr, "face: cannot use %ls as an image set folder\n", o.set.c_str());
    return 1;
  }
  if (GetFileAttributesW(o.set.c_str()) == INVALID_FILE_ATTRIBUTES)
    fprintf(stderr, "face: warning: %ls does not exist; the face will be empty\n", o.set.c_str());
  const std::string rootText = Ansi(root);
  dockhost::SetDefaultFolders(rootText, Ansi(relative));

  DockletInstance* instance = NewInstanceRecord();
  if (!instance) return 1;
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

  // As a dock starts an item: the background first, then the pictures.
  ApplyBackground(instance);
  LoadImageSet(instance);
  MsvcImage* face;
  {
    InstanceLock lock(instance);
    face = RenderFace(instance);
  }
  std::string background;
  auto handed = dockhost::CallsOf("DockletSetImageFile");
  if (!o.faceOnly && !handed.empty() && !handed.back().text.empty())
    background = rootText + handed.back().text;

  const std::string out = Ansi(o.out);
  bool written = face && dockhost::WriteDockIconPng(background.c_str(),
                                                    static_cast<GpImage*>(face->nativeImage),
                                                    o.iconSize, out.c_str());
  DeleteMsvcImage(face);
  ReleaseImageSet(instance);
  FreeInstanceRecord(instance);
  if (!written) {
    fprintf(stderr, "face: could not write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Options options;
  if (!argv || !ParseOptions(argc, argv, &options)) return 2;
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) != Ok) {
    fprintf(stderr, "face: GDI+ could not be started\n");
    return 1;
  }
  int status = Run(options);
  GdiplusShutdown(token);
  LocalFree(argv);
  return status;
}
