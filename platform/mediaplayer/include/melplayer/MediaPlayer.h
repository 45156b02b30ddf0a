// The media player: plays a Standard MIDI File, an XMF 1.00 file or a Mobile
// XMF 2.00 file through the synthesis engine and the wave output, with the
// operations of a media-player control: file name, duration, play, stop,
// seek, and reports of position, start and end.
//
// Threads: every operation may be called from any thread; the operations are
// serialised. Reports come on the player's own thread while it plays, through
// the callback given at construction; a GUI hands them over to its own thread
// (wxWidgets: wrap the call in CallAfter). The callback may read FileName,
// Duration, Position and IsPlaying, but must not call SetFileName, Play, Stop,
// Seek or destroy the player (those wait for the player's thread). Once Stop,
// Seek, SetFileName or the destructor has returned, no report of the playback
// it ended is delivered any more; a report already handed to another thread
// may still arrive there, and is then stale.
#ifndef MELPLAYER_MEDIA_PLAYER_H
#define MELPLAYER_MEDIA_PLAYER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace melplayer {

enum class Result {
  kOk,
  kCannotRead,      // the file does not exist or cannot be read
  kBadSong,         // neither a readable Standard MIDI File nor an XMF file holding one
  kBadInstruments,  // the XMF file's DLS collection cannot be read
  kNoSong,          // no file was opened successfully
  kNoDevice,        // the wave output could not be opened
};

struct Report {
  enum Kind {
    kPosition,  // the position played, about every 100 ms
    kPlaying,   // playback has started (after Play, and again after a Seek while playing)
    kEnded,     // the song played to its end and its last notes faded; the player
                // stopped and went back to the start
  };
  Kind kind;
  uint64_t positionMs;  // the position played when the report was made
};

using ReportCallback = std::function<void(const Report&)>;

class MediaPlayer {
 public:
  explicit MediaPlayer(ReportCallback onReport);
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Stops, then reads the file and its instruments; the position goes back
  // to 0. On failure the name is kept and there is no song to play.
  Result SetFileName(const std::string& path);
  std::string FileName() const;
  // The song's length in milliseconds, 0 without a song.
  int32_t Duration() const;

  // Plays from the position; playing already: nothing happens.
  Result Play();
  // Stops where the sound has got to; Play goes on from there. Stopped
  // already: nothing happens. No report is made.
  void Stop();
  // Moves to a position (beyond the end: the end). While playing, playback
  // goes on from there. Notes sounding before are released; the song's
  // programs, bank selects, volumes, pans, pitch bends with their range,
  // pedal, expression, modulation and channel pressure up to the position
  // are chased.
  Result Seek(uint64_t positionMs);

  uint64_t Position() const;
  bool IsPlaying() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace melplayer

#endif
