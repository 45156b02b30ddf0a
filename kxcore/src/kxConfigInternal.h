// Helpers shared by the configuration stores.
#ifndef KXCORE_SRC_KXCONFIGINTERNAL_H
#define KXCORE_SRC_KXCONFIGINTERNAL_H

#include "kxLogInternal.h"

// The warning level of the logging facility, for the stores' warnings.
constexpr int32 KX_LOG_LEVEL_WARNING_CONFIG = 3;

#endif  // KXCORE_SRC_KXCONFIGINTERNAL_H
