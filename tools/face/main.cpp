// face: draws the face of a docklet item for a chosen uptime and settings from an image
// set, over the set's background as a dock shows it, and writes it to a PNG. The
// command plays the dock: it answers the docklet's folder and picture calls itself.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "dockhost/program.h"
#include "dockhost/scoped_gdiplus.h"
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

enum class Parsed { Run, Help, Bad };

// Bad, after saying why, when the command line is not one face's worth.
Parsed ParseOptions(FaceRequest* o, std::wstring* out) {
  FaceOptionReader options("face", dockhost::ProgramArguments());
  while (options.Next()) {
    if (options.IsHelp()) return Parsed::Help;
    if (options.Is("--set")) options.Value(&o->set, "a folder");
    else if (options.Is("--out")) options.Value(out, "a file name");
    else if (!ParseFaceOption(options, o)) options.Unknown();
  }
  std::string error;
  if (!options.failed() && (o->set.empty() || out->empty()))
    options.Fail("--set and --out are needed");
  else if (!options.failed() && !CheckFaceRequest(*o, &error))
    options.Fail(error);
  if (!options.failed()) return Parsed::Run;
  fprintf(stderr, "%s\n", options.error().c_str());
  PrintUsage(stderr);
  return Parsed::Bad;
}

}  // namespace

int main() {
  FaceRequest request;
  std::wstring out;
  switch (ParseOptions(&request, &out)) {
    case Parsed::Help: PrintUsage(stdout); return 0;
    case Parsed::Bad: return 2;
    case Parsed::Run: break;
  }
  dockhost::ScopedGdiplus gdiplus;
  if (!gdiplus.ok()) {
    fprintf(stderr, "face: GDI+ could not be started\n");
    return 1;
  }
  if (GetFileAttributesW(request.set.c_str()) == INVALID_FILE_ATTRIBUTES)
    fprintf(stderr, "face: warning: %ls does not exist; the face will be empty\n",
            request.set.c_str());
  std::string error;
  if (!WriteFacePng(request, out, &error)) {
    fprintf(stderr, "face: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
