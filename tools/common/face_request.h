// One face of a docklet item, drawn from an image-set folder by the docklet's own code
// with this program playing the dock, and written to a PNG. Shared by the commands that
// show faces (face, imagecheck), so both draw exactly what a dock would.
#pragma once
#include <windows.h>

#include <string>

#include "dockhost/options.h"

struct FaceRequest {
  std::wstring set;  // the image-set folder
  long long uptime = -1;  // seconds in all; below 0, the four fields below
  unsigned days = 0, hours = 0, minutes = 0, seconds = 0;
  bool uptimeGiven = false;  // any of the uptime options was on the command line
  bool leadingZeros = false, title = true, faceOnly = false;
  std::wstring titleText = L"Uptime", font = L"Tahoma";
  int size = 8, iconSize = 128;
  COLORREF color = 0;
};

// The options below, for a command's usage text.
extern const char FaceOptionsUsage[];

typedef dockhost::OptionReader<wchar_t> FaceOptionReader;

// Reads the face option at hand (and its value) into `request`; false when it is none
// of them. A bad value fails the reader.
bool ParseFaceOption(FaceOptionReader& options, FaceRequest* request);

// False, with the reason in `error`, when the title or font do not fit the docklet, or
// the set's folder (when there is one) cannot be handed to it: looks at no file.
bool CheckFaceRequest(const FaceRequest& request, std::string* error);

// False, with the reason in `error`, when what the face is drawn from is not there: the
// image-set folder, the title's font (when a title is shown) or the folder `out` goes
// in. A command checks this before any work; GDI+ must be started.
bool CheckFaceInputs(const FaceRequest& request, const std::wstring& out, std::string* error);

// Draws the face and writes it to `out`; false with the reason in `error`. GDI+ must be
// started.
bool WriteFacePng(const FaceRequest& request, const std::wstring& out, std::string* error);
