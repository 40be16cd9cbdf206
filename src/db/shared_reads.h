// Reads of one database file shared among connections of their own, so that
// checks that only read run side by side instead of one after another.
//
// Thread safety: each job runs once, on one thread, on a connection no other
// thread uses at the time; what jobs write to state they share is theirs to
// guard.
#pragma once

#include <functional>
#include <vector>

#include "core/result.h"
#include "db/database.h"

namespace qs::db {

// A read that any connection to the file can make.
using ReadJob = std::function<void(Connection&)>;

// The caller's own connection taking a share of the jobs, once `first` has
// run on it on the calling thread.
struct OwnShare {
  Connection* conn = nullptr;
  std::function<void()> first;
};

// Runs each of `jobs` once, the first ones first, each on whichever
// connection is free: `readers` connections that `open_reader` makes, each
// on a thread of its own, and `own` when it names a connection. A reader
// that cannot be opened leaves its share to the others; answers how many
// could not be (with none opened and no own connection, no job ran).
int share_reads(int readers, const std::function<Result<Connection>()>& open_reader,
                const std::vector<ReadJob>& jobs, const OwnShare& own = {});

}  // namespace qs::db
