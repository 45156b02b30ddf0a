// The convertor's media player: plays a Standard MIDI File or an XMF file
// through the media player library and hands its reports to the owner on
// the GUI thread. The library reports on a thread of its own; each report
// is passed over with CallAfter and dropped there when a later call (play,
// stop, seek, new file) has made it stale, so a report queued before a stop
// never moves the display or ends a new playback. GUI thread only.
#ifndef MELVANE_UI_CONVERTOR_MODEL_XMFPLAYERCONTROL_H
#define MELVANE_UI_CONVERTOR_MODEL_XMFPLAYERCONTROL_H

#include <melplayer/MediaPlayer.h>
#include <wx/event.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <memory>

class XmfPlayerOwner;

class XmfPlayerControl : public wxEvtHandler {
 public:
  explicit XmfPlayerControl(XmfPlayerOwner& owner);
  // Stops the playback; no report reaches the owner afterwards.
  ~XmfPlayerControl() override;

  // True from Play (or the library's start report) until Stop, a new file
  // or the end of the song.
  bool IsPlaying() const { return m_state == State::Playing; }
  melplayer::Result Play();
  // Keeps the position: Play goes on from there.
  void Stop();
  melplayer::Result Seek(uint64_t positionMs);
  // Stops and loads the file; the position goes back to 0.
  melplayer::Result SetFileName(const wxString& path);
  // The loaded song's length in milliseconds, 0 without one.
  int32_t GetDuration() const;
  uint64_t Position() const;

 private:
  enum class State { Playing, Stopped };

  // Called on the library's thread.
  void PassOver(const melplayer::Report& report);
  // GUI thread: a report that no later call has made stale.
  void OnReport(const melplayer::Report& report);
  // Makes every report made so far stale.
  void Supersede() { ++m_generation; }

  XmfPlayerOwner& m_owner;
  State m_state = State::Stopped;
  std::atomic<uint64_t> m_generation{0};
  std::unique_ptr<melplayer::MediaPlayer> m_player;
};

#endif  // MELVANE_UI_CONVERTOR_MODEL_XMFPLAYERCONTROL_H
