// The item's settings in the host's INI file: one group per item, eight keys.
#pragma once
#include "core/instance.h"

enum { IniNameCapacity = 260, IntSettingCapacity = 20 };

void SetDefaultSettings(DockletInstance* instance);
void LoadSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup);
void WriteIntSetting(const wchar16* group, const wchar16* key, int value, const wchar16* iniPath);
void SaveSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup);
