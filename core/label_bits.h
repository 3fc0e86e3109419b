// The `labelData` bits and the check marks they give. No platform headers: the menu's and
// the dialog's rules use it natively too.
#pragma once

enum LabelBits { LabelUptime = 1, LabelTitle = 2, LabelHidden = 4 };

enum LabelContent { LabelLeftAlone, LabelEmptied, LabelShowsTitle, LabelShowsUptime };

// Hidden wins over the title, the title over the uptime; none leaves the label alone.
// Other bits mean nothing.
LabelContent LabelContentFor(int labelData);

// The marks of "Show Title", "Show Uptime" and "Hide Label", in the menu and the dialog.
struct LabelChecks {
  bool title;
  bool uptime;
  bool hidden;
};

// Each mark mirrors its own bit, so 3 marks both title and uptime and 0 or 4 neither.
LabelChecks LabelChecksFor(int labelData);

// A marked title or uptime replaces the bits, the title first; with neither the old value
// stays, every bit included. A marked "Hide Label" then flips the hidden bit, not sets it.
int LabelDataFromChecks(const LabelChecks& checks, int oldLabelData);
