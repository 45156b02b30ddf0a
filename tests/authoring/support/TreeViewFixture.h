// A collection tree in a frame of its own over a fresh document, with a
// collection built by sonakit, scripted prompts, a settable Tesk display
// switch and a recorder of every view message on the hub.
#ifndef MELVANE_TESTS_TREEVIEWFIXTURE_H
#define MELVANE_TESTS_TREEVIEWFIXTURE_H

#include <gtest/gtest.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cMem.h>
#include <sonakit/cWav.h>
#include <wx/frame.h>

#include <string>
#include <vector>

#include "DlsTestCollections.h"
#include "ScriptedPrompts.h"
#include "TempFolder.h"
#include "document/DlsDocument.h"
#include "editor/DlsTreeItemData.h"
#include "editor/DlsTreeView.h"
#include "frame/AuthoringApp.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"

namespace treetest {

class SwitchableFrameServices final : public FrameServices {
 public:
  bool IsTeskDisplayOn() const override { return teskDisplay; }
  void UpdateSaveLabels() override {}
  void SwitchToEditor() override {}
  bool teskDisplay = true;
};

// One view message as it went round: its code and INDEX fields.
struct Heard {
  uint32 what;
  std::vector<int32> indexes;
  bool operator==(const Heard& other) const {
    return what == other.what && indexes == other.indexes;
  }
};

inline void PrintTo(const Heard& heard, std::ostream* out) {
  *out << heard.what << " {";
  for (int32 index : heard.indexes) *out << " " << index;
  *out << " }";
}

class Recorder {
 public:
  std::vector<Heard> Take() {
    std::vector<Heard> taken;
    taken.swap(m_heard);
    return taken;
  }
  std::vector<uint32> TakeCodes() {
    std::vector<uint32> codes;
    for (const Heard& heard : Take()) codes.push_back(heard.what);
    return codes;
  }
  static void OnMessage(void* object, kxMessage* message) {
    Heard heard{message->what, {}};
    for (uint32 i = 0; i < ViewMessageIndexCount(*message); ++i) {
      heard.indexes.push_back(ViewMessageIndex(*message, i));
    }
    static_cast<Recorder*>(object)->m_heard.push_back(heard);
  }

 private:
  std::vector<Heard> m_heard;
};

// Frames of the waves the standard collection holds: a short one, one just
// past the Tesk 4.4 limit and one exactly at it.
inline constexpr u32 kShortFrames = 1000;
inline constexpr u32 kTooLongFrames = 16375;
inline constexpr u32 kLimitFrames = 16374;

// "Test Kit": waves "Piano C4" (short), "Long pad" (16375 frames), "Exact"
// (16374 frames); instrument 0 "Grand Piano" (0, 0, 0) with an articulation
// and regions over keys 100-127 on wave 0 (named "Top", with a wave setting
// and an articulation), 5-10 on wave 1 and 40-50 on wave 2; instrument 1
// "Strings" (0, 0, 48) with one region over every key on wave 0.
inline dlstest::Bytes StandardCollection() {
  dlstest::CollectionBuilder builder;
  cDls_SetDlsInfo(builder.Root(), C_FOURCC('I', 'N', 'A', 'M'), "Test Kit");
  const char* waveNames[] = {"Piano C4", "Long pad", "Exact"};
  const u32 frames[] = {kShortFrames, kTooLongFrames, kLimitFrames};
  for (int w = 0; w < 3; ++w) {
    cDlsList* wave = builder.AddWave(frames[w]);
    cDls_SetListInfo(wave, C_FOURCC('I', 'N', 'A', 'M'), waveNames[w]);
  }
  cDlsList* piano = builder.AddInstrument(0, 0);
  cDlsIns_SetInfo(piano, C_FOURCC('I', 'N', 'A', 'M'), "Grand Piano");
  dlstest::CollectionBuilder::AddArticulation(piano, false, 52, 0, false);
  cDlsList* top = builder.AddRegion(piano, 0, 100, 127);
  cDlsRgn_SetInfo(top, C_FOURCC('I', 'N', 'A', 'M'), "Top");
  cDlsRgn_AddWsmpChunk(top);
  dlstest::CollectionBuilder::AddArticulation(top, false, 16, 0, true);
  builder.AddRegion(piano, 1, 5, 10);
  builder.AddRegion(piano, 2, 40, 50);
  cDlsList* strings = builder.AddInstrument(0, 48);
  cDlsIns_SetInfo(strings, C_FOURCC('I', 'N', 'A', 'M'), "Strings");
  builder.AddRegion(strings, 0, 0, 127);
  cDls_SetInsCount(builder.Root(), 2);
  return builder.Image();
}

// A WAV file of `frames` frames of a ramp.
inline void WriteWaveFile(const std::string& path, u32 frames, u16 channels = 1, u16 bits = 16) {
  cDlsRoot* wav = cWav_New();
  cWavFormat format{
      1,   channels, 22050, 22050u * channels * bits / 8, static_cast<u16>(channels * bits / 8),
      bits};
  dlstest::Bytes samples(static_cast<size_t>(frames) * format.blockAlign);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<u8>(i * 3);
  u8* image = nullptr;
  u32 size = 0;
  EXPECT_TRUE(cWav_SetInfo(wav, &format) &&
              cWav_SetData(wav, samples.data(), static_cast<u32>(samples.size())) &&
              cWav_GetFile(wav, &image, &size, nullptr));
  dlstest::WriteBytes(path, dlstest::Bytes(image, image + size));
  cMem_Free(image);
  cWav_Delete(wav);
}

// A failed check of the toolkit fails the test instead of asking on screen.
inline void FailOnToolkitAssert(const wxString& file, int line, const wxString& function,
                                const wxString& condition, const wxString& message) {
  ADD_FAILURE_AT(file.utf8_str(), line) << function << ": " << condition << " " << message;
}

class TreeViewTest : public testing::Test {
 protected:
  void SetUp() override {
    m_previousAssertHandler = wxSetAssertHandler(FailOnToolkitAssert);
    wxGetApp().CreateCore();
    m_document = wxGetApp().GetDocument();
    wxGetApp().SetFrameServices(&m_services);
    m_frame = new wxFrame(nullptr, wxID_ANY, "Collection tree", wxPoint(20, 20), wxSize(360, 620));
    m_tree = new DlsTreeView(m_frame, wxGetApp().Context());
    wxGetApp().AddListener(&m_recorder, &Recorder::OnMessage);
  }
  void TearDown() override {
    wxGetApp().RemoveListener(&m_recorder);
    delete m_frame;
    wxGetApp().SetFrameServices(nullptr);
    wxSetAssertHandler(m_previousAssertHandler);
  }

  // Writes the collection into the test's folder and opens it.
  void Open(const dlstest::Bytes& image, const std::string& name = "kit.dls") {
    m_path = m_folder.File(name);
    dlstest::WriteBytes(m_path, image);
    m_document->Open(m_path);
    m_recorder.Take();
  }
  void OpenStandard() { Open(StandardCollection()); }

  wxTreeItemId Item(const DlsTreeItemData* record) const {
    return record != nullptr ? record->GetId() : wxTreeItemId();
  }
  wxString Label(const DlsTreeItemData* record) const { return m_tree->GetItemText(Item(record)); }
  // The labels of a node's children, in the tree's order.
  std::vector<wxString> ChildLabels(const wxTreeItemId& parent) const {
    std::vector<wxString> labels;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(parent, cookie); child.IsOk();
         child = m_tree->GetNextChild(parent, cookie)) {
      labels.push_back(m_tree->GetItemText(child));
    }
    return labels;
  }
  void Select(const DlsTreeItemData* record) {
    ASSERT_NE(record, nullptr);
    m_tree->SelectItem(record->GetId());
  }
  void Hear(uint32 what, std::initializer_list<int32> indexes) {
    kxMessage message = MakeViewMessage(what, indexes);
    wxGetApp().Broadcast(&message, &m_recorder);
  }

  wxAssertHandler_t m_previousAssertHandler = nullptr;
  TempFolder m_folder;
  std::string m_path;
  ScriptedPrompts m_prompts;
  SwitchableFrameServices m_services;
  Recorder m_recorder;
  DlsDocument* m_document = nullptr;
  wxFrame* m_frame = nullptr;
  DlsTreeView* m_tree = nullptr;
};

}  // namespace treetest

#endif  // MELVANE_TESTS_TREEVIEWFIXTURE_H
