// A benchmark's samples summed up: quantiles, the median, and "15599.9 +-3%" (the median
// and half the distance between the quartiles as a share of it).
#pragma once
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

// The sample at quantile `q` (0 to 1) by the nearest rank; 0 for none.
inline double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + at, v.end());
  return v[at];
}
inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }
inline double Ratio(double a, double b) { return a / std::max(1e-9, b); }

inline std::string Figure(const std::vector<double>& v, int decimals = 1) {
  char text[64];
  const double m = Median(v);
  const double half = (Quantile(v, 0.75) - Quantile(v, 0.25)) / 2;
  snprintf(text, sizeof text, "%.*f +-%.0f%%", decimals, m, 100.0 * Ratio(half, m));
  return text;
}

// "13602 / 16950": the 90th and the 99th percentile, whole.
inline std::string Tails(const std::vector<double>& v) {
  char text[64];
  snprintf(text, sizeof text, "%.0f / %.0f", Quantile(v, 0.9), Quantile(v, 0.99));
  return text;
}
