#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/uilocale.h>

#include <cstdlib>
#include <vector>

#include "frame/AuthoringApp.h"
#include "hub/FrameServices.h"
#include "hub/ViewMessages.h"

namespace {

struct Recorder {
  std::vector<kxMessage> messages;
  static void OnMessage(void* object, kxMessage* message) {
    static_cast<Recorder*>(object)->messages.push_back(*message);
  }
};

TEST(AuthoringApp, SelectSynthesizerUnloadsLoadsThenAnnouncesTheSelection) {
  Recorder recorder;
  wxGetApp().AddListener(&recorder, Recorder::OnMessage);
  wxGetApp().SelectSynthesizer(3);
  wxGetApp().RemoveListener(&recorder);

  ASSERT_EQ(recorder.messages.size(), 3u);
  EXPECT_EQ(recorder.messages[0].what, static_cast<uint32>(VM_SYNTH_UNLOAD));
  EXPECT_EQ(recorder.messages[1].what, static_cast<uint32>(VM_SYNTH_LOAD));
  EXPECT_EQ(ViewMessageIndexCount(recorder.messages[1]), 1u);
  EXPECT_EQ(ViewMessageIndex(recorder.messages[1], 0), 3);
  EXPECT_EQ(recorder.messages[2].what, static_cast<uint32>(VM_SYNTH_SELECTED));
}

TEST(AuthoringApp, WithoutAFrameTheTeskDisplayIsOn) {
  EXPECT_TRUE(wxGetApp().GetFrameServices().IsTeskDisplayOn());
}

TEST(AuthoringApp, CreatesAndDestroysTheCore) {
  wxGetApp().CreateCore();
  EXPECT_NE(wxGetApp().GetDocument(), nullptr);
  EXPECT_NE(wxGetApp().GetSynthesizer(), nullptr);
  wxGetApp().DestroyCore();
  EXPECT_EQ(wxGetApp().GetDocument(), nullptr);
}

// The program's answer is the one the toolkit gives for its locale, and a
// new top window takes it.
TEST(AuthoringApp, TopWindowsReadInTheDirectionOfTheToolkitsLocale) {
  const wxLayoutDirection locales = wxUILocale::GetCurrent().GetLayoutDirection();
  EXPECT_EQ(wxGetApp().GetLayoutDirection(), locales);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "direction");
  EXPECT_EQ(frame->GetLayoutDirection(), locales);
  frame->Destroy();
}

// When the last loop ends, the toolkit tells the application that no loop
// runs by handing it none (as when the program's main loop ends).
TEST(AuthoringApp, TheEndOfTheLastLoopIsHandedOnAsNoLoop) {
  ASSERT_EQ(wxEventLoopBase::GetActive(), nullptr);
  {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    EXPECT_EQ(wxEventLoopBase::GetActive(), &loop);
  }
  EXPECT_EQ(wxEventLoopBase::GetActive(), nullptr);
}

// The window tests run in the environment the program sets for itself.
TEST(AuthoringApp, WindowsAreDrawnWithoutOpenGl) { EXPECT_STREQ(getenv("GDK_GL"), "disable"); }

}  // namespace
