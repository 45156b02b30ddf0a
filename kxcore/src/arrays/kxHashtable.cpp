#include "kxcore/kxHashtable.h"

// Exported through the declaration in the header.
template class kxHashtableIterator<kxString, kxRef<kxRefCountable>, kxHashFunctor<kxString>>;
