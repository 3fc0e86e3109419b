// The `labelData` bits and the marks they give. No platform headers: used natively too.
#pragma once

enum LabelBits { LabelUptime = 1, LabelTitle = 2, LabelHidden = 4 };

enum LabelContent { LabelLeftAlone, LabelEmptied, LabelShowsTitle, LabelShowsUptime };

// Hidden beats title beats uptime; with none the label is left alone. Other bits mean nothing.
LabelContent LabelContentFor(int labelData);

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
