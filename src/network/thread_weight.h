// Threads of lower weight. The calls of an account holding more than its
// share of calls at once run on them (connection.cpp): the scheduler gives
// the other callers' threads the processors first, and their reads go
// through plain reads rather than a memory map of the database, so that an
// account's flood of small reads beside the writer never holds the lock of
// the process's address space that every other thread's reads wait for
// (db::MemoryMap).
//
// Thread safety: each function acts on the calling thread only.
#pragma once

#include "db/database.h"

namespace qs::network {

// Lowers the calling thread's weight to `nice`, the first time only: a
// thread's weight can be lowered, not raised again, without privileges.
void lower_this_thread(int nice);

// True once lower_this_thread() has run on the calling thread.
bool this_thread_lowered();

// How the calling thread's database connections read the file.
db::MemoryMap this_threads_memory_map();

}  // namespace qs::network
