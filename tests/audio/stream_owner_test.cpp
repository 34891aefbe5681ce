/*
 * Table tests for reading a process id from text and for picking a stream's owner from a stamped
 * id and a claimed one. On a mismatch, each case prints its input in quotes, or "-" for null.
 */
#include "stream_owner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(ParseProcessId, ReadsPlainDecimalWithinThirtyTwoBits) {
  struct Case {
    std::string text;
    std::optional<uint32_t> id;
  };
  // Only unsigned decimal digits up to 4294967295 pass. Eleven digits are refused even when the
  // value is 1.
  const Case cases[] = {
      {"1234", 1234u},       {"0", 0u},
      {"007", 7u},           {"4294967295", 4294967295u},
      {"4294967296", {}},    {"99999999999", {}},
      {"", {}},              {"-1", {}},
      {"+5", {}},            {" 12", {}},
      {"12 ", {}},           {"12a", {}},
      {"0x10", {}},          {"1e3", {}},
      {"00000000001", {}},  // more digits than any process id has
  };
  for (const Case& c : cases) EXPECT_EQ(parseProcessId(c.text), c.id) << '"' << c.text << '"';
}

TEST(StreamOwner, StampedIdWinsAndAnUnreadableOneIsNotReplacedByTheClaim) {
  struct Case {
    const char* stamped;
    const char* claimed;
    bool carries;
    std::optional<uint32_t> owner;
  };
  // A present but unreadable stamped id gives no owner rather than the claim. carriesOwner is true
  // whenever either id is present, readable or not.
  const Case cases[] = {
      {nullptr, nullptr, false, {}},
      {nullptr, "4321", true, 4321u},
      {"1234", nullptr, true, 1234u},
      {"1234", "4321", true, 1234u},
      {"bogus", "4321", true, {}},
      {"", "4321", true, {}},
      {nullptr, "bogus", true, {}},
  };
  for (const Case& c : cases) {
    const OwnerIds ids{c.stamped, c.claimed};
    EXPECT_EQ(carriesOwner(ids), c.carries) << (c.stamped ? c.stamped : "-") << '/'
                                            << (c.claimed ? c.claimed : "-");
    EXPECT_EQ(ownerOf(ids), c.owner) << (c.stamped ? c.stamped : "-") << '/'
                                     << (c.claimed ? c.claimed : "-");
  }
}
