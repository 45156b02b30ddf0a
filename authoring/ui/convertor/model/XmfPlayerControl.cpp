#include "convertor/model/XmfPlayerControl.h"

#include "convertor/model/XmfPlayerOwner.h"
#include "hub/TextCrossing.h"

XmfPlayerControl::XmfPlayerControl(XmfPlayerOwner& owner)
    : m_owner(owner),
      m_player(std::make_unique<melplayer::MediaPlayer>(
          [this](const melplayer::Report& report) { PassOver(report); })) {}

XmfPlayerControl::~XmfPlayerControl() {
  // The library's thread ends here; reports it queued before are deleted
  // with this handler's pending events.
  m_player.reset();
}

void XmfPlayerControl::PassOver(const melplayer::Report& report) {
  const uint64_t generation = m_generation.load();
  CallAfter([this, report, generation] {
    if (generation == m_generation.load()) OnReport(report);
  });
}

void XmfPlayerControl::OnReport(const melplayer::Report& report) {
  switch (report.kind) {
    case melplayer::Report::kPosition:
      m_owner.ShowPosition(report.positionMs);
      break;
    case melplayer::Report::kPlaying:
      m_state = State::Playing;
      break;
    case melplayer::Report::kEnded:
      if (m_state == State::Playing) {
        m_owner.OnPlayerEnded();
        m_state = State::Stopped;
      }
      break;
  }
}

melplayer::Result XmfPlayerControl::Play() {
  const melplayer::Result result = m_player->Play();
  Supersede();
  if (result == melplayer::Result::kOk) m_state = State::Playing;
  return result;
}

void XmfPlayerControl::Stop() {
  m_player->Stop();
  Supersede();
  m_state = State::Stopped;
}

melplayer::Result XmfPlayerControl::Seek(uint64_t positionMs) {
  const melplayer::Result result = m_player->Seek(positionMs);
  Supersede();
  return result;
}

melplayer::Result XmfPlayerControl::SetFileName(const wxString& path) {
  m_state = State::Stopped;
  const melplayer::Result result = m_player->SetFileName(ToUtf8(path));
  Supersede();
  return result;
}

int32_t XmfPlayerControl::GetDuration() const { return m_player->Duration(); }

uint64_t XmfPlayerControl::Position() const { return m_player->Position(); }
