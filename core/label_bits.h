// What the dock label under an item shows: the `labelData` setting's bits. Hidden wins
// over the title, the title over the uptime; with none of them the label is left alone.
// No platform headers, so the menu's and dialog's rules use it natively too.
#pragma once

enum LabelBits { LabelUptime = 1, LabelTitle = 2, LabelHidden = 4 };

enum LabelContent { LabelLeftAlone, LabelEmptied, LabelShowsTitle, LabelShowsUptime };

// The one rule of which bit wins; any other bits mean nothing.
inline LabelContent LabelContentFor(int labelData) {
  if (labelData & LabelHidden) return LabelEmptied;
  if (labelData & LabelTitle) return LabelShowsTitle;
  if (labelData & LabelUptime) return LabelShowsUptime;
  return LabelLeftAlone;
}
