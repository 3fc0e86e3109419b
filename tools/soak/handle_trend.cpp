/*
 * Fits a least-squares line to the handle readings and returns its slope times the span they
 * cover.
 */
#include "tools/soak/handle_trend.h"

double FittedRise(const HandleReadings& readings) {
  if (readings.size() < 2) return 0;
  double meanX = 0, meanY = 0;
  for (const auto& r : readings) {
    meanX += r.first;
    meanY += r.second;
  }
  meanX /= readings.size();
  meanY /= readings.size();
  double covariance = 0, variance = 0;
  for (const auto& r : readings) {
    covariance += (r.first - meanX) * (r.second - meanY);
    variance += (r.first - meanX) * (r.first - meanX);
  }
  // All at one moment: no line, only the change.
  if (variance == 0) return readings.back().second - readings.front().second;
  // Readings (0, 10), (1, 11), (2, 11) give 1 / 2 * 2, a rise of 1.
  return covariance / variance * (readings.back().first - readings.front().first);
}
