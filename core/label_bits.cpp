#include "core/label_bits.h"

LabelContent LabelContentFor(int labelData) {
  if (labelData & LabelHidden) return LabelEmptied;
  if (labelData & LabelTitle) return LabelShowsTitle;
  if (labelData & LabelUptime) return LabelShowsUptime;
  return LabelLeftAlone;
}

LabelChecks LabelChecksFor(int labelData) {
  LabelChecks checks;
  checks.title = (labelData & LabelTitle) != 0;
  checks.uptime = (labelData & LabelUptime) != 0;
  checks.hidden = (labelData & LabelHidden) != 0;
  return checks;
}

int LabelDataFromChecks(const LabelChecks& checks, int oldLabelData) {
  int value = oldLabelData;
  if (checks.title)
    value = LabelTitle;
  else if (checks.uptime)
    value = LabelUptime;
  if (checks.hidden) value ^= LabelHidden;
  return value;
}
