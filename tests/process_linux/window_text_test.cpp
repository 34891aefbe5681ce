/*
 * Checks how UTF-8 window text is cut to a limit of UTF-16 units and how many units the whole text
 * counts.
 */
#include <gtest/gtest.h>

#include "window_text.h"

namespace {

struct FitCase {
  const char* name;
  std::string input;
  std::size_t maxUnits;
  std::string expected;
  std::size_t units;  // utf16Units of the input
};

// Four UTF-8 bytes, but two UTF-16 units.
const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600, two units
const std::string kReplacement = "\xEF\xBF\xBD";

// In PairCutInHalf, "abc" uses units 1 to 3 and the face would need 4 and 5, so with a limit of 4
// only half the pair fits and becomes kReplacement. Each invalid byte counts as one unit, so
// Overlong's two bytes give two replacements.
TEST(WindowText, FitsToUtf16UnitsAsAWindowsBufferWould) {
  const FitCase cases[] = {
      {"Empty", "", 511, "", 0},
      {"ShortStaysWhole", "abc \xC3\xA9\xE6\x97\xA5", 511, "abc \xC3\xA9\xE6\x97\xA5", 6},
      {"CutAtTheLimit", std::string(600, 'x'), 511, std::string(511, 'x'), 600},
      {"PairThatFits", "ab" + kFace, 4, "ab" + kFace, 4},
      {"PairCutInHalf", "abc" + kFace + "d", 4, "abc" + kReplacement, 6},
      {"PairAfterTheLimit", "abcd" + kFace, 4, "abcd", 6},
      {"LoneContinuation", "a\x80" "b", 511, "a" + kReplacement + "b", 3},
      {"Overlong", "\xC0\xAF", 511, kReplacement + kReplacement, 2},
      {"Surrogate", "\xED\xA0\x80", 511, kReplacement + kReplacement + kReplacement, 3},
      {"TruncatedSequence", "a\xE6\x97", 511, "a" + kReplacement + kReplacement, 3},
      {"ZeroLimit", "abc", 0, "", 3},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(fitToUtf16Units(c.input, c.maxUnits), c.expected) << c.name;
    EXPECT_EQ(utf16Units(c.input), c.units) << c.name;
  }
}

}  // namespace
