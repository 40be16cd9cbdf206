// Reads that wait, for tests: a SQLite VFS over the default one, made the
// default while it lives, through which every read transaction of a WAL
// database waits to begin while reads are held. A test holds them to keep
// whatever thread reads next waiting, at a point it can see (waiting()),
// until it lets them go.
//
// Open the databases to hold after making it, and close them before it
// ends (a server that reads them: stop it first).
//
// Thread safety: every member may be called from any thread.
#pragma once

#include "support/shim_vfs.h"

namespace qs::testing {

class HeldReadsVfs {
 public:
  HeldReadsVfs();
  ~HeldReadsVfs();
  HeldReadsVfs(const HeldReadsVfs&) = delete;
  HeldReadsVfs& operator=(const HeldReadsVfs&) = delete;

  // Reads that begin from now on wait.
  void hold();
  // The waiting reads go on, and later ones do not wait.
  void release();
  // True once `n` reads wait (within kPatience).
  bool waiting(int n);

 private:
  ShimVfs shim_;
};

}  // namespace qs::testing
