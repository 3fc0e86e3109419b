#include "core/settings.h"

#include "core/ansi_text.h"

namespace {
void ReadText(const wchar16* group, const wchar16* key, const wchar16* fallback,
              wchar16* out, DWORD capacity, const wchar16* path) {
  GetPrivateProfileStringW(group, key, fallback, out, capacity, path);
}

int ReadInt(const wchar16* group, const wchar16* key, const wchar16* fallback,
            const wchar16* path) {
  wchar16 scratch[IntSettingCapacity] = {};
  GetPrivateProfileStringW(group, key, fallback, scratch, IntSettingCapacity, path);
  return ParseSettingInt(scratch);
}
}  // namespace

void SetDefaultSettings(DockletInstance* instance) {
  CopyWide(instance->title, TitleCapacity, L"Uptime");
  CopyWide(instance->imagesFolder, ImagesFolderCapacity, L"icons");
  instance->labelData = LabelUptime;
  instance->showTitle = 1;
  instance->showLeadingZeros = 0;
  CopyWide(instance->fontName, FontNameCapacity, L"Tahoma");
  instance->fontSize = 8;
  instance->fontColor = 0;
}

void LoadSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup) {
  wchar16 group[IniNameCapacity], path[IniNameCapacity];
  // The group and path are in the ANSI code page, as the host itself would open the
  // file. One that does not fit is not the host's group or file any more: reading a cut
  // name could pick up another item's settings, so such an item gets the defaults.
  if (!iniPath || !iniGroup || !AnsiToWide(group, IniNameCapacity, iniGroup) ||
      !AnsiToWide(path, IniNameCapacity, iniPath)) {
    SetDefaultSettings(instance);
    return;
  }
  // The read capacities are the file format's, not the fields': a title is cut to 259.
  ReadText(group, L"Title", L"Uptime", instance->title, 260, path);
  ReadText(group, L"ImagesFolder", L"icons", instance->imagesFolder, 260, path);
  instance->labelData = ReadInt(group, L"LabelData", L"1", path);
  instance->showTitle = ReadInt(group, L"ShowTitle", L"1", path);
  instance->showLeadingZeros = ReadInt(group, L"ShowLeadingZeros", L"0", path);
  ReadText(group, L"FontName", L"Tahoma", instance->fontName, FontNameCapacity, path);
  instance->fontSize = ReadInt(group, L"FontSize", L"8", path);
  instance->fontColor = static_cast<COLORREF>(ReadInt(group, L"FontColor", L"0", path));
}

void WriteIntSetting(const wchar16* group, const wchar16* key, int value, const wchar16* iniPath) {
  wchar16 text[100];
  FormatDecimal(text, 100, value);
  WritePrivateProfileStringW(group, key, text, iniPath);
}

void SaveSettings(DockletInstance* instance, const char* iniPath, const char* iniGroup) {
  wchar16 group[IniNameCapacity], path[IniNameCapacity];
  // Without a whole group and path there is nowhere safe to write: a missing path would
  // send the keys to win.ini, a cut one to some other file or group.
  if (!instance || !iniPath || !iniGroup || !AnsiToWide(group, IniNameCapacity, iniGroup) ||
      !AnsiToWide(path, IniNameCapacity, iniPath))
    return;
  WritePrivateProfileStringW(group, L"Title", instance->title, path);
  WritePrivateProfileStringW(group, L"ImagesFolder", instance->imagesFolder, path);
  WriteIntSetting(group, L"LabelData", instance->labelData, path);
  WriteIntSetting(group, L"ShowTitle", instance->showTitle, path);
  WriteIntSetting(group, L"ShowLeadingZeros", instance->showLeadingZeros, path);
  WritePrivateProfileStringW(group, L"FontName", instance->fontName, path);
  WriteIntSetting(group, L"FontSize", instance->fontSize, path);
  WriteIntSetting(group, L"FontColor", static_cast<int>(instance->fontColor), path);
}
