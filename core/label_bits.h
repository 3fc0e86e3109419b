// What the label under an item shows: the `labelData` setting's bits, and the check
// marks they give in the menu and the dialog. Hidden wins over the title, the title over
// the uptime; with none of them the label is left alone. No platform headers, so the
// menu's and dialog's rules use it natively too.
#pragma once

enum LabelBits { LabelUptime = 1, LabelTitle = 2, LabelHidden = 4 };

enum LabelContent { LabelLeftAlone, LabelEmptied, LabelShowsTitle, LabelShowsUptime };

// The one rule of which bit wins; any other bits mean nothing.
LabelContent LabelContentFor(int labelData);

// The marks of "Show Title", "Show Uptime" and "Hide Label" at the docklet label, in
// the menu and in the dialog alike.
struct LabelChecks {
  bool title;
  bool uptime;
  bool hidden;
};

// Each mark mirrors its own bit, so 3 marks both title and uptime and 0 or 4 neither.
LabelChecks LabelChecksFor(int labelData);

// The bits that the marks stand for, given the bits they were shown from. A marked title
// or uptime replaces the bits, the title first; with neither the old value stays, every
// bit included. A marked "Hide Label" then flips the hidden bit rather than setting it.
int LabelDataFromChecks(const LabelChecks& checks, int oldLabelData);
