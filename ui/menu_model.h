// The right-click menu as values: its entries and marks, and what a choice does. No
// platform headers, so it is tested natively.
#pragma once
#include <stddef.h>

enum MenuId {
  MenuConfigure = 1,
  MenuUpdateNow = 2,
  MenuAbout = 3,
  MenuFirstSeparator = 4,
  MenuShowTitle = 5,
  MenuShowLeadingZeros = 6,
  MenuSecondSeparator = 7,
  MenuLabelTitle = 8,
  MenuLabelUptime = 9,
  MenuHideLabel = 10,
};

enum { MenuEntryCount = 10 };

// MF_STRING, MF_CHECKED, MF_SEPARATOR.
enum : unsigned { MenuFlagString = 0, MenuFlagChecked = 0x8, MenuFlagSeparator = 0x800 };

struct MenuSettings {
  int showTitle;
  int showLeadingZeros;
  int labelData;
};

struct MenuEntry {
  unsigned id;
  unsigned flags;
  const char* text;  // plain ASCII; empty for a separator
};

// In the order they are appended.
void BuildMenuEntries(const MenuSettings& settings, MenuEntry (&entries)[MenuEntryCount]);

struct MenuOutcome {
  MenuSettings settings;  // the settings after the choice
  bool startUpdate;
  bool openConfigure;
  bool openAbout;
};

// What choosing `id` does; 0 (dismissed) and unknown ids change nothing.
MenuOutcome ApplyMenuChoice(const MenuSettings& settings, int id);
