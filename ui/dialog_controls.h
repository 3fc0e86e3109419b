// The configuration dialog's template and control identifiers, and bounded reads of
// control texts shared by the dialog and its preview.
#pragma once
#include <windows.h>

#include <stddef.h>

#include "core/text.h"

enum { ConfigDialogTemplate = 166 };

enum ConfigControl {
  TitleField = 1025,
  ImageSetList = 1008,
  ShowTitleBox = 1044,
  LeadingZerosBox = 1043,
  LabelTitleButton = 1040,
  LabelUptimeButton = 1041,
  HideLabelBox = 1042,
  FontList = 1031,
  FontSizeField = 1034,
  FontSizeSpin = 1036,
  ChooseColorButton = 1027,
  PreviewPicture = 1037,
  FontButton = 1030,  // hidden, no action
};

// The text of the item selected in a combo box. Empty when nothing is selected or when
// the item would not fit `capacity` units: a list item is never cut to a wrong name.
void ReadListSelection(HWND list, wchar16* out, size_t capacity);

// A control's text, at most capacity - 1 units.
void ReadControlText(HWND control, wchar16* out, size_t capacity);
