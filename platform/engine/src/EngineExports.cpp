// The serving library's two exports, found by name by the object layer.
#include "EngineObject.h"

MELCOM_API HRESULT DllGetClassObject(const GUID& classId, const GUID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!synth::IsEngineClass(classId)) return CLASS_E_CLASSNOTAVAILABLE;
  return synth::EngineFactory().QueryInterface(iid, object);
}

MELCOM_API HRESULT DllCanUnloadNow() { return synth::LiveEngineObjects() == 0 ? S_OK : S_FALSE; }
