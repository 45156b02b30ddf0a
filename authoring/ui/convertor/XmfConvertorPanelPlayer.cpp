// The convertor's player glue: the play and stop buttons, the position
// slider and the position display.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "convertor/XmfConvertorPanel.h"
#include "convertor/model/ConvertorRules.h"
#include "convertor/model/XmfPlayerControl.h"

namespace {

// Why a file does not play, for the log.
wxString PlayFailureText(melplayer::Result result) {
  switch (result) {
    case melplayer::Result::kCannotRead:
      return _("the file can not be read");
    case melplayer::Result::kBadSong:
      return _("it holds no song that can be read");
    case melplayer::Result::kBadInstruments:
      return _("its DLS collection can not be read");
    case melplayer::Result::kNoDevice:
      return _("no sound output is available");
    case melplayer::Result::kNoSong:
    case melplayer::Result::kOk:
      break;
  }
  return _("no song is loaded");
}

}  // namespace

void XmfConvertorPanel::CreatePlayer() {
  XmfPlayerOwner& owner = *this;
  m_player = std::make_unique<XmfPlayerControl>(owner);
}

bool XmfConvertorPanel::LoadPlayer() {
  if (!m_player || !m_playerFile.FileExists()) return false;
  melplayer::Result result = m_player->SetFileName(m_playerFile.GetFullPath());
  m_duration = m_player->GetDuration();
  if (result == melplayer::Result::kOk) result = m_player->Play();
  m_pendingPosition = 0;
  if (result == melplayer::Result::kOk) return true;
  m_log.Write(wxString::Format(_("Can not play %s: %s\n"), m_playerFile.GetFullName(),
                               PlayFailureText(result)),
              ConvertorLog::FailureColour());
  m_log.ScrollToEnd();
  return false;
}

void XmfConvertorPanel::OnPlaySmf(wxCommandEvent&) {
  const std::vector<long> rows = SelectedRows();
  if (rows.empty()) return;
  PressPlay(m_playSmf, m_entries[static_cast<size_t>(rows.front())].smfFile, _("Play SMF"),
            _("Stop SMF"));
}

void XmfConvertorPanel::OnPlayXmf(wxCommandEvent&) {
  const std::vector<long> rows = SelectedRows();
  if (rows.empty()) return;
  PressPlay(m_playXmf, m_entries[static_cast<size_t>(rows.front())].xmfFile, _("Play XMF"),
            _("Stop XMF"));
}

// A button that reads its stop label stops; otherwise it starts its file, and
// the other button offers to play again.
void XmfConvertorPanel::PressPlay(wxButton* pressed, const wxFileName& file,
                                  const wxString& playLabel, const wxString& stopLabel) {
  m_playerFile = file;
  if (m_player && m_player->IsPlaying()) m_player->Stop();
  if (pressed->GetLabel() != playLabel) {
    ResetPlayer();
  } else if (LoadPlayer()) {
    m_playSmf->SetLabel(_("Play SMF"));
    m_playXmf->SetLabel(_("Play XMF"));
    pressed->SetLabel(stopLabel);
  }
  m_fileList->SetFocus();
}

void XmfConvertorPanel::ResetPlayer() {
  ResetPosition();
  if (m_player && m_player->IsPlaying()) m_player->Stop();
  m_playSmf->SetLabel(_("Play SMF"));
  m_playXmf->SetLabel(_("Play XMF"));
}

void XmfConvertorPanel::ResetPosition() {
  m_positionDisplay->SetLabel(kPositionResetText);
  m_slider->SetValue(0);
}

void XmfConvertorPanel::OnPlayerEnded() { ResetPlayer(); }

void XmfConvertorPanel::ShowPosition(uint64_t positionMs) {
  if (m_dragging) {
    positionMs = m_pendingPosition;
  } else {
    m_slider->SetValue(SliderValueForPosition(positionMs, m_duration));
  }
  m_positionDisplay->SetLabel(PositionText(positionMs));
}

void XmfConvertorPanel::OnSliderScroll(wxScrollEvent&) { FollowSlider(); }

void XmfConvertorPanel::FollowSlider() {
  m_dragging = true;
  if (m_player && m_player->IsPlaying()) m_player->Stop();
  m_pendingPosition = PositionForSliderValue(m_slider->GetValue(), m_duration);
  ShowPosition(m_pendingPosition);
}

void XmfConvertorPanel::OnSliderRelease(wxScrollEvent&) {
  // A change that comes without the steps before it (a click, the wheel)
  // is taken as a whole drag.
  if (!m_dragging) FollowSlider();
  if (m_player) {
    m_player->Seek(m_pendingPosition);
    if (ResumesPlayback(m_playSmf, _("Stop SMF")) || ResumesPlayback(m_playXmf, _("Stop XMF"))) {
      m_player->Play();
    }
  }
  m_dragging = false;
  m_fileList->SetFocus();
}

bool XmfConvertorPanel::ResumesPlayback(const wxButton* button, const wxString& stopLabel) const {
  return button->GetLabel() == stopLabel && button->IsEnabled();
}
