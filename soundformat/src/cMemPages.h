// The one service of the system that the library's heap asks for itself.
#ifndef SONAKIT_CMEMPAGES_H
#define SONAKIT_CMEMPAGES_H

#include <cstddef>

// Asks the system to back the large pages that lie wholly inside the range
// with large pages where it can; nothing happens where it cannot.
void cMemPages_AdviseLarge(void* start, size_t size);

#endif
