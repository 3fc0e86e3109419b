// face: draws the face of a docklet item for a chosen uptime and settings from an image
// set, over the set's background as a dock shows it, and writes it to a PNG. The
// command plays the dock: it answers the docklet's folder and picture calls itself.
#include <windows.h>

#include <stdio.h>

#include <string>

#include "dockhost/options.h"
#include "dockhost/program.h"
#include "platform/gdiplus_session.h"
#include "tools/common/face_request.h"

namespace {

const dockhost::OptionSpec OptionTable[] = {
#include "tools/face/options.def"
};

std::string Usage() {
  return std::string(
             "usage: face --set FOLDER --out FILE.png [options]\n"
             "  --set FOLDER        the image set (a folder with 0.png .. 9.png, gloss.png,\n"
             "                      background.png)\n"
             "  --out FILE.png      where the picture goes (its folder must exist)\n") +
         FaceOptionsUsage + dockhost::CommonOptionsUsage +
         "Exit status: 0 when the picture was written, 2 for a command line that cannot be\n"
         "followed or an input that is not there (the set folder, the font, the folder of\n"
         "--out), 1 when the face could not be drawn or written.\n";
}

// -1 to draw the face; otherwise the exit status, after the usage or the reason.
int ParseOptions(FaceRequest* o, std::wstring* out) {
  FaceOptionReader options("face", dockhost::ProgramArguments(), OptionTable);
  while (options.Next()) {
    if (options.Is("--set")) options.Value(&o->set, "a folder");
    else if (options.Is("--out")) options.Value(out, "a file name");
    else if (!ParseFaceOption(options, o)) options.Unknown();
  }
  std::string error;
  if (options.complete() && (o->set.empty() || out->empty()))
    options.Fail("--set and --out are needed");
  else if (options.complete() && !CheckFaceRequest(*o, &error))
    options.Fail(error);
  return options.Finish(Usage());
}

}  // namespace

int main() {
  FaceRequest request;
  std::wstring out;
  const int parsed = ParseOptions(&request, &out);
  if (parsed >= 0) return parsed;
  ScopedGdiplus gdiplus;
  if (!gdiplus.ok()) {
    fprintf(stderr, "face: GDI+ could not be started\n");
    return 1;
  }
  std::string error;
  if (!CheckFaceInputs(request, out, &error)) {
    fprintf(stderr, "face: %s\n", error.c_str());
    return 2;
  }
  if (!WriteFacePng(request, out, &error)) {
    fprintf(stderr, "face: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
