#include "frame/AuthoringApp.h"

#include <kxcore/kxEnv.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/html/helpctrl.h>
#include <wx/log.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/uilocale.h>
#include <wx/window.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "convertor/model/ConvertorRules.h"
#include "document/DlsDocument.h"
#include "files/ProgramFiles.h"
#include "files/SettingsFile.h"
#include "frame/HelpBook.h"
#include "frame/MainFrame.h"
#include "frame/SplashBitmap.h"
#include "frame/WindowPrompts.h"
#include "frame/model/ProgramEnvironment.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"
#include "synth/SynthesizerLibrary.h"

namespace {

// Used while no main frame exists: the Tesk display is on, nothing else.
class DefaultFrameServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return true; }
  void UpdateSaveLabels() override {}
  void SwitchToEditor() override {}
};

// The services the views are handed: each call goes to the application's
// current ones, so the views follow the frame, a test's services or the
// default as those come and go.
class FrameServicesRelay final : public FrameServices {
 public:
  explicit FrameServicesRelay(AuthoringApp& app) : m_app(app) {}
  bool IsTeskDisplayOn() const override { return m_app.GetFrameServices().IsTeskDisplayOn(); }
  void UpdateSaveLabels() override { m_app.GetFrameServices().UpdateSaveLabels(); }
  void SwitchToEditor() override { m_app.GetFrameServices().SwitchToEditor(); }

 private:
  AuthoringApp& m_app;
};

constexpr int kSplashMilliseconds = 5000;

// The settings live in <configuration folder>/Melvane/Melvane.conf, the
// folder being $XDG_CONFIG_HOME or ~/.config. (The toolkit's own local file
// name keeps the classic ~/.Melvane layout whatever layout is chosen.)
void UseConfigurationFile() {
  wxStandardPaths& paths = wxStandardPaths::Get();
  paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
  const wxString application = wxTheApp->GetAppName();
  wxFileName file(paths.GetUserConfigDir(), application + ".conf");
  file.AppendDir(application);
  // The folder must exist before the first write (a first start has none).
  wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  wxConfigBase::Set(new SettingsFile(application, wxTheApp->GetVendorName(), file.GetFullPath()));
}

std::optional<std::string> Variable(const char* name) {
  kxString value;
  if (!kxGetEnv(name, &value)) return std::nullopt;
  return std::string(value.c_str());
}

EnvironmentFacts CurrentEnvironment() {
  EnvironmentFacts facts;
  facts.gdkGl = Variable("GDK_GL");
  facts.gsettingsBackend = Variable("GSETTINGS_BACKEND");
  facts.sessionBusAddress = Variable("DBUS_SESSION_BUS_ADDRESS");
  if (const std::optional<std::string> runtime = Variable("XDG_RUNTIME_DIR")) {
    std::error_code unreadable;
    facts.userBusSocket =
        std::filesystem::is_socket(std::filesystem::path(*runtime) / "bus", unreadable);
  }
  return facts;
}

MidiInDeviceList ListMidiInDevices() {
  MidiInDeviceList devices;
  for (melmidi::MidiInPort& port : melmidi::ListMidiInPorts()) {
    auto device = std::make_unique<MidiInDevice>();
    device->port = std::move(port);
    devices.push_back(std::move(device));
  }
  return devices;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(AuthoringApp);

void ForwardMidiIn(uint32_t word) {
  if (auto* frame = dynamic_cast<MainFrame*>(wxTheApp->GetTopWindow())) {
    frame->OnPlayerNotify(static_cast<int>(word));
  }
}

AuthoringApp::AuthoringApp() : m_servicesRelay(std::make_unique<FrameServicesRelay>(*this)) {}

AuthoringApp::~AuthoringApp() {
  SetCurrentPrompts(nullptr);
  DestroyCore();
  if (m_midiIn) {
    for (auto& device : *m_midiIn) CloseMidiIn(device.get());
    m_midiIn.reset();
  }
}

bool AuthoringApp::Init() {
  SetVendorName(wxGetTranslation("Quenbrook"));
  SetAppName(wxGetTranslation("Melvane"));
  UseConfigurationFile();
  SetCurrentPrompts(&m_prompts);
  wxConfigBase* config = wxConfigBase::Get();
  if (config->ReadBool("/Display/Splash", true)) ShowSplash();

  CreateCore();

  auto* frame =
      new MainFrame(Context(), "Melvane", wxPoint(50, 50), wxDefaultSize, wxDEFAULT_FRAME_STYLE);
  frame->Hide();
  SetTopWindow(frame);
  frame->PlaceMaximised();

  SelectSynthesizer(static_cast<int>(config->ReadLong("/General/Dll", 0)));
  kxMessage none = SelectionMessage(ViewSelection{});
  Broadcast(&none, nullptr);

  frame->Show();
  frame->SendSizeEvent();
  m_startWhenLoopRuns = true;
  return true;
}

bool AuthoringApp::Initialize(int& argc, wxChar** argv) {
  {
    // The toolkit would tell of a display it cannot open in a dialog box.
    wxLogNull quiet;
    if (wxApp::Initialize(argc, argv)) return true;
  }
  kxString display;
  const bool named = kxGetEnv("DISPLAY", &display) && !display.IsEmpty();
  std::fprintf(stderr, "Melvane cannot open the display %s: start it in a desktop session.\n",
               named ? display.c_str() : "(DISPLAY is not set)");
  return false;
}

void AuthoringApp::SetProgramEnvironment() {
  for (const EnvironmentSetting& setting : ProgramEnvironmentSettings(CurrentEnvironment())) {
    kxSetEnv(setting.name.c_str(), setting.value.c_str());
  }
}

// The attention request and the files of the command line wait for the main
// loop: both need it (the toolkit's attention request yields to the active
// loop, and a file that fails to open shows a message box).
void AuthoringApp::OnEventLoopEnter(wxEventLoopBase* loop) {
  wxApp::OnEventLoopEnter(loop);
  // The toolkit hands on no loop at all when the last one ends.
  if (loop == nullptr || !loop->IsMain() || !m_startWhenLoopRuns) return;
  m_startWhenLoopRuns = false;
  CallAfter([this] {
    if (auto* frame = dynamic_cast<MainFrame*>(GetTopWindow())) {
      frame->RequestUserAttention(wxUSER_ATTENTION_INFO);
      OpenCommandLineFiles();
    }
  });
}

// The program sets no language of its own, so the toolkit's locale stays the
// standard C one, which reads left to right. The toolkit's own answer would
// first build its table of every language it knows.
wxLayoutDirection AuthoringApp::GetLayoutDirection() const {
  if (wxUILocale::GetCurrent().GetName() == "C") return wxLayout_LeftToRight;
  return wxApp::GetLayoutDirection();
}

void AuthoringApp::ShowSplash() {
  const wxBitmap splash = BuildSplashBitmap();
  if (!splash.IsOk()) return;
  new wxSplashScreen(splash, wxSPLASH_CENTRE_ON_PARENT | wxSPLASH_TIMEOUT, kSplashMilliseconds,
                     nullptr, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
}

void AuthoringApp::OpenCommandLineFiles() {
  auto* frame = static_cast<MainFrame*>(GetTopWindow());
  if (argc < 2) {
    if (wxConfigBase::Get()->ReadBool("/General/File", true)) frame->LoadStartupDocument();
    return;
  }
  wxString editorFile;
  for (int i = 1; i < argc; ++i) {
    wxFileName file(argv[i]);
    file.MakeAbsolute();
    if (IsDlsExtension(file.GetExt())) editorFile = file.GetFullPath();
    frame->OpenInConvertor(file.GetFullPath());
  }
  if (!editorFile.empty()) {
    frame->OpenDlsFile(editorFile);
    frame->ShowView(MainFrame::kDlsEditor);
  } else {
    frame->ShowView(MainFrame::kXmfConvertor);
  }
}

void AuthoringApp::ShowHelp() {
  // The book is read when help is first asked for.
  if (!m_help) m_help = OpenHelpBook(ProgramDataFile("MelvaneHelp.htb"));
  m_help->DisplayContents();
}

void AuthoringApp::CreateCore(const wxString& hostPath) {
  m_synthesizer = std::make_unique<SynthesizerLibrary>(hostPath);
  m_document = std::make_unique<DlsDocument>(m_hub, m_synthesizer.get());
}

void AuthoringApp::CreateCore() { CreateCore(SynthesizerLibrary::DefaultPath()); }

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

MidiInDeviceList* AuthoringApp::GetMidiIn() {
  if (!m_midiInListed) {
    m_midiInListed = true;
    MidiInDeviceList devices = ListMidiInDevices();
    if (!devices.empty()) m_midiIn = std::make_unique<MidiInDeviceList>(std::move(devices));
  }
  return m_midiIn.get();
}

bool AuthoringApp::OpenMidiIn(MidiInDevice* device) {
  if (GetMidiIn() == nullptr || device == nullptr || device->handle) return false;
  auto handle = std::make_unique<melmidi::MidiIn>();
  void (*forward)(uint32_t) = &ForwardMidiIn;
  // Words arrive on the connection's thread; the forward function takes them on ours.
  const bool opened = handle->Open(device->port, [forward](uint32_t word) {
    wxTheApp->CallAfter([forward, word] { forward(word); });
  });
  if (!opened) return false;
  device->forward = forward;
  device->handle = std::move(handle);
  return true;
}

bool AuthoringApp::CloseMidiIn(MidiInDevice* device) {
  if (!m_midiIn || device == nullptr || !device->handle) return false;
  const bool closed = device->handle->Close();
  device->handle.reset();
  return closed;
}

void AuthoringApp::AddListener(void* object, ViewCallback callback) {
  m_hub.AddListener(object, callback);
}

void AuthoringApp::RemoveListener(void* object) { m_hub.RemoveListener(object); }

void AuthoringApp::Broadcast(kxMessage* message, void* exclude) {
  m_hub.Broadcast(message, exclude);
}

ViewContext AuthoringApp::Context() {
  return {GetDocument(), GetSynthesizer(), m_hub, *m_servicesRelay};
}

FrameServices& AuthoringApp::GetFrameServices() {
  static DefaultFrameServices fallback;
  if (m_frameServices != nullptr) return *m_frameServices;
  if (auto* frame = dynamic_cast<FrameServices*>(GetTopWindow())) return *frame;
  return fallback;
}
