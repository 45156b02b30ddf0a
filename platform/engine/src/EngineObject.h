// The engine as a component object: one object offering the four engine
// interfaces over one synthesizer, and the factory that makes it.
#ifndef SYNTHENGINE_ENGINE_OBJECT_H
#define SYNTHENGINE_ENGINE_OBJECT_H

#include "synthengine/EngineInterfaces.h"

namespace synth {

// True for the five engine classes.
bool IsEngineClass(const GUID& classId);

// The factory of the engine classes (a process-wide object).
IClassFactory& EngineFactory();

// Objects and server locks alive; the library may be unloaded at 0.
long LiveEngineObjects();

}  // namespace synth

#endif
