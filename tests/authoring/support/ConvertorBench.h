// The XMF convertor panel on a frame of its own, with the document, scripted
// prompts, recording frame services, an empty configuration and a temporary
// folder that is the current folder while the test runs.
#ifndef MELVANE_TESTS_CONVERTORBENCH_H
#define MELVANE_TESTS_CONVERTORBENCH_H

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <string>

#include "ScriptedPrompts.h"
#include "SoundFixtures.h"
#include "TempFolder.h"
#include "WindowTestKit.h"
#include "convertor/XmfConvertorPanel.h"
#include "frame/AuthoringApp.h"
#include "xmf/XmfBuild.h"
#include "xmf/XmfConversionRequest.h"

class ConvertorBench : public testing::Test {
 protected:
  void SetUp() override {
    m_previousFolder = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(m_folder.Path()));
    wxGetApp().CreateCore();
    wxGetApp().SetFrameServices(&m_services);
    m_frame = new wxFrame(nullptr, wxID_ANY, "XMF Convertor", wxDefaultPosition, wxSize(900, 780));
    MakePanel();
    m_frame->Show();
  }
  void TearDown() override {
    m_panel->Destroy();
    m_frame->Hide();
    m_frame->Destroy();
    wxGetApp().SetFrameServices(nullptr);
    wxGetApp().DestroyCore();
    wxSetWorkingDirectory(m_previousFolder);
  }

  // A new panel in place of the old one. The sample collection it offers
  // (from the current folder or the program's) is cleared away unless kept.
  void MakePanel(bool keepSample = false) {
    if (m_panel != nullptr) m_panel->Destroy();
    m_panel = new XmfConvertorPanel(m_frame, wxGetApp().Context(), wxID_ANY, wxDefaultPosition,
                                    wxDefaultSize);
    m_frame->SendSizeEvent();
    if (!keepSample) Click(m_panel->FindWindow(XmfConvertorPanel::ID_CLEAR_DLS));
  }

  // Writes `bytes` to `name` in the folder; its full path.
  wxString Write(const std::string& name, const fixtures::Bytes& bytes) {
    fixtures::WriteFile(m_folder.File(name), bytes);
    return Path(name);
  }
  wxString Path(const std::string& name) const { return wxString::FromUTF8(m_folder.File(name)); }
  bool Exists(const std::string& name) const { return wxFileExists(Path(name)); }

  // A song of `notes` notes, each half a second long.
  static fixtures::Bytes Song(size_t notes = 3) {
    fixtures::Part part{0, 0, {}, 96};
    for (size_t i = 0; i < notes; ++i) part.keys.push_back(uint8_t(60 + i % 12));
    return fixtures::SongFile({part});
  }
  static fixtures::Bytes Bank() { return fixtures::DlsFile(fixtures::TwoInstruments()); }

  // An XMF file built from a song (and a bank when given) by the program's
  // own build.
  wxString WriteXmf(const std::string& name, const std::string& song, const std::string& bank,
                    bool mobile = true) {
    XmfConversionRequest request;
    request.outputPath = m_folder.File(name).c_str();
    request.mobileXmf = mobile;
    request.title = "Built title";
    request.smfPath = m_folder.File(song).c_str();
    if (!bank.empty()) request.dlsPath = m_folder.File(bank).c_str();
    EXPECT_TRUE(BuildXmf(request));
    return Path(name);
  }

  wxButton* Button(int id) const { return dynamic_cast<wxButton*>(m_panel->FindWindow(id)); }
  wxWindow* Control(int id) const { return m_panel->FindWindow(id); }
  wxString LogText() const { return m_panel->LogField()->GetValue(); }

  TempFolder m_folder;
  ScratchConfig m_config;
  ScriptedPrompts m_prompts;
  RecordingFrameServices m_services;
  wxString m_previousFolder;
  wxFrame* m_frame = nullptr;
  XmfConvertorPanel* m_panel = nullptr;
};

#endif  // MELVANE_TESTS_CONVERTORBENCH_H
