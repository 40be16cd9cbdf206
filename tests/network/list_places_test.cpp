// The places of whole lists: each caller's shares, and the place a
// newcomer takes from the caller holding the most.
#include "network/list_places.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qs::network {
namespace {

using Refusal = ListPlaces::Refusal;

struct Asked {
  const char* address;
  const char* account;
  Refusal refusal;
  int cuts;  // of the earlier lists, the index of the one cut off; -1: none
};

// Four places, two per computer, three per account, asked in turn.
TEST(ListPlaces, ANewcomerTakesThePlaceOfTheOldestListOfTheCallerHoldingTheMost) {
  ListPlaces places({.places = 4, .per_address = 2, .per_account = 3});
  const Asked kAsked[] = {
      {"a", "x", Refusal::kNone, -1},     // 0
      {"a", "x", Refusal::kNone, -1},     // 1
      {"a", "x", Refusal::kAddress, -1},  // the computer's share
      {"b", "x", Refusal::kNone, -1},     // 2
      {"c", "x", Refusal::kAccount, -1},  // the account's share
      {"c", "y", Refusal::kNone, -1},     // 3: the last free place
      {"d", "y", Refusal::kNone, 0},      // x holds 3 to y's 1: x's oldest goes
      {"d", "z", Refusal::kServer, -1},   // x and y hold 2 each: no one gives way to z's 0 + 2
      {"e", "", Refusal::kNone, 1},       // without an account, as its computer: x gives way
  };
  std::vector<bool> cut;
  for (const Asked& asked : kAsked) {
    SCOPED_TRACE(std::string(asked.address) + " " + asked.account);
    const std::size_t index = cut.size();
    const ListPlaces::Entered entered =
        places.enter({asked.address, asked.account}, [&cut, index] { cut[index] = true; });
    EXPECT_EQ(entered.refusal, asked.refusal);
    const std::vector<bool> before = cut;
    if (entered.refusal == Refusal::kNone) cut.push_back(false);
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(cut[i], static_cast<int>(i) == asked.cuts) << i;
      cut[i] = false;
    }
  }
  EXPECT_EQ(places.taken(), 4u);
}

// A list cut off for another leaves nothing behind when it ends; the
// others give their places back as they end.
TEST(ListPlaces, APlaceIsGivenBackOnceWhateverEndedIt) {
  ListPlaces places({.places = 2, .per_address = 2, .per_account = 2});
  const auto first = places.enter({"a", "x"}, [] {});
  const auto second = places.enter({"a", "x"}, [] {});
  const auto third = places.enter({"b", "y"}, [] {});  // takes the first's place
  EXPECT_EQ(third.refusal, Refusal::kNone);
  places.leave(first.ticket);  // the cut list ends: nothing more is given back
  EXPECT_EQ(places.taken(), 2u);
  places.leave(second.ticket);
  places.leave(third.ticket);
  EXPECT_EQ(places.taken(), 0u);
  EXPECT_EQ(places.enter({"a", "x"}, [] {}).refusal, Refusal::kNone);
}

// Two places, each of a caller of its own, when a third caller asks: the
// list taken slower than the pace gives way once it has held its place
// long enough, and only while it waits for its client.
TEST(ListPlaces, AListTakenFarSlowerThanItsShareYieldsToANewcomer) {
  constexpr uint64_t kPace = 64 * 1024;
  constexpr uint64_t kFast = uint64_t{1} << 50;  // bytes taken: faster than any pace
  struct Case {
    const char* name;
    std::chrono::milliseconds slow_after;
    uint64_t first_taken;
    bool first_behind;
    Refusal refusal;
  };
  const Case kCases[] = {
      {"a slow reader yields", std::chrono::milliseconds(0), 0, true, Refusal::kNone},
      {"not before it held its place long enough", std::chrono::hours(1), 0, true,
       Refusal::kServer},
      {"a list waiting for its rows is not slow", std::chrono::milliseconds(0), 0, false,
       Refusal::kServer},
      {"a reader at full pace keeps its place", std::chrono::milliseconds(0), kFast, true,
       Refusal::kServer},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ListPlaces places({.places = 2,
                       .per_address = 2,
                       .per_account = 2,
                       .slow_pace = kPace,
                       .slow_after = c.slow_after});
    ClientPace first;
    first.taken = c.first_taken;
    first.behind = c.first_behind;
    ClientPace fast;
    fast.taken = kFast;
    fast.behind = true;
    bool first_cut = false;
    bool fast_cut = false;
    places.enter(
        {"a", "x"}, [&] { first_cut = true; }, &first);
    places.enter(
        {"b", "y"}, [&] { fast_cut = true; }, &fast);
    EXPECT_EQ(places.enter({"c", "z"}, [] {}).refusal, c.refusal);
    EXPECT_EQ(first_cut, c.refusal == Refusal::kNone);
    EXPECT_FALSE(fast_cut);
  }
}

}  // namespace
}  // namespace qs::network
