// face: draws the face of a docklet item for a chosen uptime and settings from an image
// set, over the set's background as a dock shows it, and writes it to a PNG. The
// command plays the dock: it answers the docklet's folder and picture calls itself.
#include <windows.h>
#include <shellapi.h>

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "render/gdiplus_flat.h"
#include "tools/common/face_request.h"

namespace {

void PrintUsage(FILE* to) {
  fprintf(to, "%s%s",
          "usage: face --set FOLDER --out FILE.png [options]\n"
          "  --set FOLDER        the image set (a folder with 0.png .. 9.png, gloss.png,\n"
          "                      background.png)\n"
          "  --out FILE.png      where the picture goes\n",
          FaceOptionsUsage);
}

// False, after saying why, when the command line is not one face's worth.
bool ParseOptions(int argc, wchar_t** argv, FaceRequest* o, std::wstring* out) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring name = argv[i];
    if (name == L"--help" || name == L"-h") {
      PrintUsage(stdout);
      exit(0);
    }
    OptionResult result = OptionResult::Taken;
    if (name == L"--set" || name == L"--out") {
      if (i + 1 >= argc) result = OptionResult::BadValue;
      else (name == L"--set" ? o->set : *out) = argv[++i];
    } else {
      result = ParseFaceOption(argc, argv, &i, o);
    }
    if (result == OptionResult::NotAFaceOption) {
      fprintf(stderr, "face: unknown option %ls\n", name.c_str());
      PrintUsage(stderr);
      return false;
    }
    if (result == OptionResult::BadValue) {
      fprintf(stderr, "face: %ls needs a valid value\n", name.c_str());
      PrintUsage(stderr);
      return false;
    }
  }
  if (o->set.empty() || out->empty()) {
    fprintf(stderr, "face: --set and --out are needed\n");
    PrintUsage(stderr);
    return false;
  }
  std::string error;
  if (!CheckFaceRequest(*o, &error)) {
    fprintf(stderr, "face: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  FaceRequest request;
  std::wstring out;
  if (!argv || !ParseOptions(argc, argv, &request, &out)) return 2;
  GdiplusStartupInput input = {};
  input.GdiplusVersion = 1;
  ULONG_PTR token = 0;
  if (GdiplusStartup(&token, &input, nullptr) != Ok) {
    fprintf(stderr, "face: GDI+ could not be started\n");
    return 1;
  }
  if (GetFileAttributesW(request.set.c_str()) == INVALID_FILE_ATTRIBUTES)
    fprintf(stderr, "face: warning: %ls does not exist; the face will be empty\n",
            request.set.c_str());
  std::string error;
  int status = 0;
  if (!WriteFacePng(request, out, &error)) {
    fprintf(stderr, "face: %s\n", error.c_str());
    status = 1;
  }
  GdiplusShutdown(token);
  LocalFree(argv);
  return status;
}
