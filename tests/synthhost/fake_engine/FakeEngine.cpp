/*
 * Serves engine objects whose calls leave a text trace for the host's tests. DllGetClassObject
 * hands out one static factory, and each CreateInstance makes an engine that copies the options in
 * force at that moment. Engines append to one shared log guarded by a mutex, while the mix value,
 * block count and live count are atomics. Options have to be set with Reset before the engine is
 * made, since an existing engine keeps its copy.
 */
#include "FakeEngine.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "synthengine/EngineInterfaces.h"

namespace fake_engine {
namespace {

std::mutex logLock;
std::vector<std::string> calls;
Options options;
std::atomic<int32_t> mixValue{0};
std::atomic<int> renders{0};
std::atomic<long> live{0};

// Formats into 96 bytes, where snprintf cuts off anything longer; arguments the format does not
// use are ignored. Just the append runs under the lock.
void Log(const char* format, int a = 0, int b = 0, int c = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b, c);
  std::lock_guard<std::mutex> guard(logLock);
  calls.emplace_back(text);
}

Options CurrentOptions() {
  std::lock_guard<std::mutex> guard(logLock);
  return options;
}

class Engine final : public EngineMainInterface,
                     public EngineChannelInterface,
                     public EngineControlInterface,
                     public EngineDlsInterface {
 public:
  Engine() : options_(CurrentOptions()) { ++live; }

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_EngineMainInterface) {
      *object = static_cast<EngineMainInterface*>(this);
    } else if (iid == IID_EngineChannelInterface && options_.channel) {
      *object = static_cast<EngineChannelInterface*>(this);
    } else if (iid == IID_EngineControlInterface && options_.control) {
      *object = static_cast<EngineControlInterface*>(this);
    } else if (iid == IID_EngineDlsInterface && options_.dls) {
      *object = static_cast<EngineDlsInterface*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) {
      // Logged before the destructor lowers the live count, so this entry alone does not show that
      // the object is gone.
      Log("Destroyed");
      delete this;
    }
    return left;
  }

  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT GetSampleRate(int* rate) override {
    *rate = 44100;
    return S_OK;
  }
  HRESULT GetBlockFrames(int* frames) override {
    *frames = 128;
    return S_OK;
  }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reset() override {
    Log("Reset");
    return S_OK;
  }
  HRESULT Render(int32_t* mix, int count) override {
    // The count before this block decides: one entry is made after each Reset, by whichever engine
    // renders first, so repeated blocks do not flood the log.
    if (renders++ == 0) Log("Render(%d)", count);
    for (int i = 0; i < count; ++i) mix[i] = mixValue;
    return S_OK;
  }

  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT SetProgram(int channel, int program) override {
    Log("SetProgram(%d,%d)", channel, program);
    return S_OK;
  }
  HRESULT SetBank(int channel, int bankCode) override {
    Log("SetBank(%d,%d)", channel, bankCode);
    return S_OK;
  }
  HRESULT SetVolume(int channel, int value) override {
    Log("SetVolume(%d,%d)", channel, value);
    return S_OK;
  }
  HRESULT SetPan(int channel, int value) override {
    Log("SetPan(%d,%d)", channel, value);
    return S_OK;
  }
  HRESULT NoteOn(int channel, int key, int velocity) override {
    Log("NoteOn(%d,%d,%d)", channel, key, velocity);
    return S_OK;
  }
  HRESULT NoteOff(int channel, int key) override {
    Log("NoteOff(%d,%d)", channel, key);
    return S_OK;
  }

  HRESULT SetValue(int value) override {
    Log("SetValue(%d)", value);
    return S_OK;
  }

  HRESULT LoadDls(uint32_t size, const void*) override {
    Log("LoadDls(%d)", static_cast<int>(size));
    return options_.loadResult;
  }

 private:
  ~Engine() { --live; }

  const Options options_;
  std::atomic<uint32_t> references_{1};
};

// Lives as a static object, so its reference counts are fixed numbers and Release deletes nothing.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    *object = static_cast<IClassFactory*>(this);
    return iid == IID_IUnknown || iid == IID_IClassFactory ? S_OK : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, const GUID& iid, void** object) override {
    auto* engine = new Engine();
    const HRESULT result = engine->QueryInterface(iid, object);
    // Drops the creator's reference. After a successful query one is left, the caller's (1 + 1 -
    // 1); after a failed one the count falls to zero and the engine is deleted here.
    engine->Release();
    return result;
  }
  HRESULT LockServer(int) override { return S_OK; }
};

}  // namespace

// The live count is left alone, because engines made earlier may still exist and lower it when
// they go.
void Reset(const Options& chosen) {
  std::lock_guard<std::mutex> guard(logLock);
  calls.clear();
  options = chosen;
  mixValue = 0;
  renders = 0;
}

std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> guard(logLock);
  return calls;
}

void SetMixValue(int32_t value) { mixValue = value; }
int RenderCount() { return renders; }
long LiveObjects() { return live; }

}  // namespace fake_engine

MELCOM_API HRESULT DllGetClassObject(const GUID& classId, const GUID& iid, void** object) {
  static fake_engine::Factory factory;
  char text[16];
  // Eight hex digits of the first GUID field, as in Create(EAA28F32). The text has no percent
  // sign, so it can pass as a format.
  std::snprintf(text, sizeof text, "%08X", classId.data1);
  fake_engine::Log(("Create(" + std::string(text) + ")").c_str());
  return factory.QueryInterface(iid, object);
}

// Stays loaded: the tests read its log.
MELCOM_API HRESULT DllCanUnloadNow() { return S_FALSE; }
