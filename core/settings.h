// The item's settings in the host's INI file: one group per item, eight keys.
#pragma once
#include <stdint.h>

#include "core/instance.h"

enum {
  IniNameCapacity = WidePathCapacity,  // the group and the file's path, widened
  // Title and ImagesFolder are read with a path's room, whatever their fields hold: a longer
  // title comes back cut to a path's length, not the field's.
  IniTextReadCapacity = WidePathCapacity,
  IntSettingCapacity = 20,  // an integer's text, read
};

// In the order the file is read and written.
enum SettingId {
  TitleSetting,
  ImagesFolderSetting,
  LabelDataSetting,
  ShowTitleSetting,
  ShowLeadingZerosSetting,
  FontNameSetting,
  FontSizeSetting,
  FontColorSetting,
  SettingCount,
};

int32_t IntSettingDefault(SettingId id);

void SetDefaultSettings(DockletInstance* instance);
void LoadSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup);
void WriteIntSetting(const wchar16* group, const wchar16* key, int value, const wchar16* iniPath);
void SaveSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup);
