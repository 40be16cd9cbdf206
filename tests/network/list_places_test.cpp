// The places of whole lists: each caller's shares, and the place a
// newcomer takes from the caller holding the most.
#include "network/list_places.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qs::network
