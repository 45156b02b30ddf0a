/*
 * Wraps a Synth in a COM-style object with four interfaces, and supplies the class factory that
 * creates it. Calls that touch the synthesizer take one mutex, so rendering and control may come
 * from different threads. Each object counts its own references and deletes itself at zero, while
 * a separate count of live objects and server locks tells the library whether it may be unloaded.
 */
#include "EngineObject.h"

#include <atomic>
#include <mutex>
#include <new>

#include "DlsImage.h"
#include "Synth.h"

namespace synth {
namespace {

std::atomic<long> liveObjects{0};

HRESULT Result(bool accepted) { return accepted ? S_OK : E_INVALIDARG; }

class Engine final : public EngineMainInterface,
                     public EngineChannelInterface,
                     public EngineControlInterface,
                     public EngineDlsInterface {
 public:
  Engine() { ++liveObjects; }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown is answered with the main interface's pointer whichever interface is asked, because
    // COM clients compare that pointer to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_EngineMainInterface) {
      *object = static_cast<EngineMainInterface*>(this);
    } else if (iid == IID_EngineChannelInterface) {
      *object = static_cast<EngineChannelInterface*>(this);
    } else if (iid == IID_EngineControlInterface) {
      *object = static_cast<EngineControlInterface*>(this);
    } else if (iid == IID_EngineDlsInterface) {
      *object = static_cast<EngineDlsInterface*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // Main.
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT GetSampleRate(int* rate) override {
    if (rate == nullptr) return E_POINTER;
    *rate = Synth::kSampleRate;
    return S_OK;
  }
  HRESULT GetBlockFrames(int* frames) override {
    if (frames == nullptr) return E_POINTER;
    *frames = Synth::kBlockFrames;
    return S_OK;
  }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reset() override {
    std::lock_guard<std::mutex> guard(lock_);
    synth_.Reset();
    return S_OK;
  }
  HRESULT Render(int32_t* mix, int count) override {
    if (mix == nullptr) return E_POINTER;
    // count is the number of values, two per frame, so 512 asks for 256 frames and an odd count
    // would split a frame.
    if (count <= 0 || count % 2 != 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(lock_);
    synth_.Render(mix, count / 2);
    return S_OK;
  }

  // Channel.
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved8() override { return E_NOTIMPL; }
  HRESULT Reserved9() override { return E_NOTIMPL; }
  HRESULT Reserved10() override { return E_NOTIMPL; }
  HRESULT SetProgram(int channel, int program) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.SetProgram(channel, program));
  }
  HRESULT SetBank(int channel, int bankCode) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.SetBank(channel, bankCode));
  }
  HRESULT SetVolume(int channel, int value) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.SetVolume(channel, value));
  }
  HRESULT SetPan(int channel, int value) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.SetPan(channel, value));
  }
  HRESULT NoteOn(int channel, int key, int velocity) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.NoteOn(channel, key, velocity));
  }
  HRESULT NoteOff(int channel, int key) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.NoteOff(channel, key));
  }

  // Control.
  HRESULT SetValue(int value) override {
    std::lock_guard<std::mutex> guard(lock_);
    return Result(synth_.SetControlValue(value));
  }

  // DLS.
  HRESULT LoadDls(uint32_t size, const void* data) override {
    if (data == nullptr) return E_POINTER;
    {
      // Fails early, before the costly parse, if rendering is under way. The lock is then released
      // so that parsing a large image does not hold up other calls.
      std::lock_guard<std::mutex> guard(lock_);
      if (synth_.rendering()) return ENGINE_S_WRONG_STATE;
    }
    std::optional<SoundSet> sounds;
    // Running out of memory while parsing becomes a result code here, as exceptions must not cross
    // a COM interface.
    try {
      sounds = ReadDlsImage(static_cast<const uint8_t*>(data), size);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    if (!sounds) return E_FAIL;
    std::lock_guard<std::mutex> guard(lock_);
    // Rendering may have begun while the lock was free, so the state is checked again under the
    // same lock as the replacement.
    if (synth_.rendering()) return ENGINE_S_WRONG_STATE;
    synth_.ReplaceDlsSounds(std::move(*sounds));
    return S_OK;
  }

 private:
  // Private, so that outside code has to go through Release and cannot delete an engine or place
  // one on the stack.
  ~Engine() { --liveObjects; }

  // Starts at 1, the reference held by the creator.
  std::atomic<uint32_t> references_{1};
  std::mutex lock_;
  Synth synth_;
};

class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (!(iid == IID_IUnknown || iid == IID_IClassFactory)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // The factory lives as long as the library; references are not counted.
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Engine* engine = nullptr;
    try {
      engine = new Engine();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // On success the count goes from 1 to 2 and back to 1, leaving the caller's reference. If the
    // interface is unknown, Release takes it to 0 and destroys the engine.
    const HRESULT result = engine->QueryInterface(iid, object);
    engine->Release();
    return result;
  }
  HRESULT LockServer(int lock) override {
    // Locks share the counter with engines, so either one keeps LiveEngineObjects above zero; each
    // lock needs a matching unlock.
    liveObjects += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace

// The five class ids are all served by the same factory and the same Engine class.
bool IsEngineClass(const GUID& classId) {
  return classId == CLSID_Engine20 || classId == CLSID_Engine30 || classId == CLSID_Engine40 ||
         classId == CLSID_Engine41 || classId == CLSID_Engine44;
}

IClassFactory& EngineFactory() {
  // Built on first use, and initialised once even if several threads arrive together.
  static Factory factory;
  return factory;
}

long LiveEngineObjects() { return liveObjects; }

}  // namespace synth
