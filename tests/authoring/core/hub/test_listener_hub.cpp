#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub/ListenerHub.h"
#include "hub/ViewMessages.h"

namespace {

// A listener that writes "<name>:<what>" into a shared log for every message.
struct RecordingView {
  std::string name;
  std::vector<std::string>* log;

  static void OnMessage(void* object, kxMessage* message) {
    auto* self = static_cast<RecordingView*>(object);
    self->log->push_back(self->name + ":" + std::to_string(message->what));
  }
};

using Log = std::vector<std::string>;

TEST(ListenerHub, DeliversInRegistrationOrderSkippingTheExcludedObject) {
  Log log;
  ListenerHub hub;
  RecordingView a{"a", &log}, b{"b", &log}, c{"c", &log};
  for (RecordingView* view : {&a, &b, &c}) hub.AddListener(view, RecordingView::OnMessage);

  kxMessage opened = MakeViewMessage(VM_DOC_OPENED);
  hub.Broadcast(&opened, &b);
  hub.Broadcast(&opened, nullptr);

  EXPECT_EQ(log, (Log{"a:4099", "c:4099", "a:4099", "b:4099", "c:4099"}));
}

TEST(ListenerHub, TwiceRegisteredListenerHearsTwiceAndIsRemovedOneRecordAtATime) {
  Log log;
  ListenerHub hub;
  RecordingView a{"a", &log}, b{"b", &log};
  hub.AddListener(&a, RecordingView::OnMessage);
  hub.AddListener(&b, RecordingView::OnMessage);
  hub.AddListener(&a, RecordingView::OnMessage);
  hub.AddListener(nullptr, RecordingView::OnMessage);  // ignored
  EXPECT_EQ(hub.ListenerCount(), 3u);

  kxMessage message = MakeViewMessage(VM_DOC_CLOSED);
  hub.Broadcast(&message, nullptr);
  EXPECT_EQ(log, (Log{"a:4100", "b:4100", "a:4100"}));

  log.clear();
  hub.RemoveListener(&a);
  hub.RemoveListener(&log);  // never registered: nothing happens
  hub.Broadcast(&message, nullptr);
  EXPECT_EQ(log, (Log{"b:4100", "a:4100"}));
}

// A listener that, on its first message, re-broadcasts and removes another view.
struct ReentrantView {
  ListenerHub* hub;
  RecordingView* victim;
  std::vector<std::string>* log;
  bool done = false;

  static void OnMessage(void* object, kxMessage* message) {
    auto* self = static_cast<ReentrantView*>(object);
    self->log->push_back("r:" + std::to_string(message->what));
    if (self->done) return;
    self->done = true;
    kxMessage inner = MakeViewMessage(VM_EDIT_STATE_CHANGED);
    self->hub->Broadcast(&inner, self);
    self->hub->RemoveListener(self->victim);
  }
};

TEST(ListenerHub, InnerBroadcastCompletesFirstAndRemovedViewsAreNotCalled) {
  Log log;
  ListenerHub hub;
  RecordingView first{"first", &log}, victim{"victim", &log};
  ReentrantView reentrant{&hub, &victim, &log};
  hub.AddListener(&first, RecordingView::OnMessage);
  hub.AddListener(&reentrant, ReentrantView::OnMessage);
  hub.AddListener(&victim, RecordingView::OnMessage);

  kxMessage outer = MakeViewMessage(VM_DOC_OPENED);
  hub.Broadcast(&outer, nullptr);

  EXPECT_EQ(log, (Log{"first:4099", "r:4099", "first:4128", "victim:4128"}));
}

TEST(ViewMessages, IndexesAreAddedAndReadBackByPosition) {
  kxMessage message = MakeViewMessage(VM_SELECT_REGION, {0, 3, 7, -1, -1});
  EXPECT_EQ(message.what, 4106u);
  EXPECT_EQ(ViewMessageIndexCount(message), 5u);
  EXPECT_EQ(ViewMessageIndex(message, 1), 3);
  EXPECT_EQ(ViewMessageIndex(message, 2), 7);
  EXPECT_EQ(ViewMessageIndex(message, 5, 99), 99);  // no such field
}

TEST(ViewMessages, TableHoldsEveryCodeOnceAndNamesOnlyTheSentOnes) {
  for (int i = 0; i < kViewMessageCount; ++i) {
    for (int j = i + 1; j < kViewMessageCount; ++j) {
      EXPECT_NE(kViewMessages[i].code, kViewMessages[j].code) << kViewMessages[i].name;
    }
  }
  ASSERT_NE(FindViewMessage(4130), nullptr);
  EXPECT_STREQ(FindViewMessage(4130)->name, "VM_TESK_DISPLAY_CHANGED");
  for (uint32 unused : {4110u, 4111u, 4112u, 4113u, 4131u})
    EXPECT_EQ(FindViewMessage(unused), nullptr);
  EXPECT_STREQ(ViewMessageFieldNames[1], kViewIndexField);
}

}  // namespace
