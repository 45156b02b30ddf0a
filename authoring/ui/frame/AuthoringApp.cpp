#include "frame/AuthoringApp.h"

#include <wx/window.h>

#include "document/DlsDocument.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"
#include "synth/SynthesizerLibrary.h"

namespace {

// Used while no main frame exists: the Tesk display is on, nothing else.
class DefaultFrameServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return true; }
  void UpdateSaveLabels() override {}
  void SwitchToEditor() override {}
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(AuthoringApp);

AuthoringApp::AuthoringApp() = default;

AuthoringApp::~AuthoringApp() { DestroyCore(); }

bool AuthoringApp::Init() { return true; }

void AuthoringApp::CreateCore() {
  m_synthesizer = std::make_unique<SynthesizerLibrary>(SynthesizerLibrary::DefaultPath());
  m_document = std::make_unique<DlsDocument>(m_hub, m_synthesizer.get());
}

void AuthoringApp::DestroyCore() {
  m_synthesizer.reset();
  m_document.reset();
}

bool AuthoringApp::SelectSynthesizer(int index) {
  ResetSynthesizer();
  kxMessage load = MakeViewMessage(VM_SYNTH_LOAD, {index});
  Broadcast(&load, nullptr);
  kxMessage selected = MakeViewMessage(VM_SYNTH_SELECTED);
  Broadcast(&selected, nullptr);
  return true;
}

bool AuthoringApp::ResetSynthesizer() {
  kxMessage unload = MakeViewMessage(VM_SYNTH_UNLOAD);
  Broadcast(&unload, nullptr);
  return true;
}

void AuthoringApp::AddListener(void* object, ViewCallback callback) {
  m_hub.AddListener(object, callback);
}

void AuthoringApp::RemoveListener(void* object) { m_hub.RemoveListener(object); }

void AuthoringApp::Broadcast(kxMessage* message, void* exclude) {
  m_hub.Broadcast(message, exclude);
}

FrameServices& AuthoringApp::GetFrameServices() {
  static DefaultFrameServices fallback;
  if (m_frameServices != nullptr) return *m_frameServices;
  if (auto* frame = dynamic_cast<FrameServices*>(GetTopWindow())) return *frame;
  return fallback;
}
