// The services of the system that the library's heap asks for itself.
#ifndef SONAKIT_CMEMPAGES_H
#define SONAKIT_CMEMPAGES_H

#include <cstddef>

// Asks the system to back the large pages that lie wholly inside the range
// with large pages where it can; nothing happens where it cannot.
void cMemPages_AdviseLarge(void* start, size_t size);

// Sets aside a range of address space that reads and writes as zeros until
// touched; only touched pages take memory. NULL when the system refuses.
// The range is never given back.
void* cMemPages_Reserve(size_t size);

// Lets the system take back the pages that lie wholly inside the range; a
// later write to them finds zeros or the old bytes.
void cMemPages_Discard(void* start, size_t size);

// A range of `size` bytes that reads as zeros, its start aligned to
// `alignment` (a power of two and a multiple of the page size), within the
// process's limits on memory. NULL when the system refuses.
void* cMemPages_MapAligned(size_t size, size_t alignment);

// Gives back a range of cMemPages_MapAligned.
void cMemPages_Unmap(void* start, size_t size);

#endif
