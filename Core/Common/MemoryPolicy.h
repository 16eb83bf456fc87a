#pragma once

#include <cstddef>

// How a batch run (the command-line tool, the benchmark) asks the C library to handle its
// memory. A record of a million spans fills about a gigabyte with spans, then again with the
// field book read back and its height differences. On virtual machines where the first
// touch of each 4 KiB page costs microseconds, those page faults weigh as much as the work:
//  - memory freed by a step stays with the process for the next step instead of being given
//    back to the system and faulted in again;
//  - the heap is reserved as one region of `heapBytes` addresses. Nothing is touched here:
//    the resident size grows only with what the steps use. The region is not advised for
//    huge pages: faulting them in (each cleared whole) cost far more system time than small
//    pages on the machines measured.
// Only on the GNU C library on Linux; elsewhere, or when a request fails, nothing changes.
void useBatchMemoryPolicy(std::size_t heapBytes);

