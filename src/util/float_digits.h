#pragma once
// The decimal digits a settings writer prints for a float: the fewest that give the
// same float back when the text is read as both settings readers read it, through a
// 64-bit float first. Each writer lays the digits out in its own file's notation.
#include <string>

namespace veltrane::util {

// value = d1.d2d3... x 10^exponent, `digits` holding d1 d2 ... without trailing zeros
// (zero is the single digit "0" with exponent 0).
struct FloatDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The shortest round-trip digits of a finite float.
FloatDigits shortest_float_digits(float value);

}  // namespace veltrane::util
