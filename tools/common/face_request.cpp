#include "tools/common/face_request.h"

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "core/settings.h"
#include "host/dock_host.h"
#include "host/face_png.h"
#include "render/face.h"
#include "render/image_set.h"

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

}  // namespace

OptionResult ParseFaceOption(int argc, wchar_t** argv, int* i, FaceRequest* o) {
  const std::wstring name = argv[*i];
  auto value = [&](const wchar_t** v) {
    if (*i + 1 >= argc) return false;
    *v = argv[++*i];
    return true;
  };
  const wchar_t* v = nullptr;
  long long n = 0;
  bool ok = true;
  if (name == L"--leading-zeros") o->leadingZeros = true;
  else if (name == L"--no-title") o->title = false;
  else if (name == L"--face-only") o->faceOnly = true;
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
  else return OptionResult::NotAFaceOption;
  if (name == L"--uptime" || name == L"--days" || name == L"--hours" || name == L"--minutes" ||
      name == L"--seconds")
    o->uptimeGiven = true;
  return ok ? OptionResult::Taken : OptionResult::BadValue;
}

bool CheckFaceRequest(const FaceRequest& o, std::string* error) {
  if (o.titleText.size() >= TitleCapacity) {
    *error = "the title is longer than " + std::to_string(TitleCapacity - 1) + " characters";
    return false;
  }
  return true;
}

bool WriteFacePng(const FaceRequest& o, const std::wstring& outPath, std::string* error) {
  if (!CheckFaceRequest(o, error)) return false;
  std::wstring root, relative, name;
  if (!SplitSetFolder(o.set, &root, &relative, &name) || name.size() >= ImagesFolderCapacity) {
    *error = "cannot use " + Ansi(o.set) + " as an image set folder";
    return false;
  }
  const std::string rootText = Ansi(root);
  dockhost::Reset();
  dockhost::SetDefaultFolders(rootText, Ansi(relative));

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

  const std::string out = Ansi(outPath);
  bool written = face && dockhost::WriteDockIconPng(background.c_str(),
                                                    static_cast<GpImage*>(face->nativeImage),
                                                    o.iconSize, out.c_str());
  DeleteMsvcImage(face);
  ReleaseImageSet(instance);
  FreeInstanceRecord(instance);
  dockhost::Reset();
  if (!written) {
    *error = "could not write " + out;
    return false;
  }
  return true;
}
