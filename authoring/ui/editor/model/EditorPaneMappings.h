// The editor pane's arithmetic outside the articulation rows: the
// wave-setting sliders and typed values, key and velocity ranges, loops
// typed or taken from the wave view's selection, the texts of the wave page
// and the MIDI words of the on-screen keyboard. No window needed.
#ifndef MELVANE_UI_EDITOR_MODEL_EDITORPANEMAPPINGS_H
#define MELVANE_UI_EDITOR_MODEL_EDITORPANEMAPPINGS_H

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>

// ---- Attenuation slider (0..320) and gain in dB ----
// Tenths of a dB from 0 down to -16 dB (positions 320..160), half dBs below
// (159..0, down to -96 dB). Gains on a tenth come a hair inside it, as the
// collection's conversion to tenths needs them.
constexpr int kAttenuationSliderMax = 320;
double GainFromAttenuationPosition(int position);
int AttenuationPositionFromGain(double gain);
// A typed gain: stored as typed (inside a tenth it lies on) within -96..0 dB,
// refused outside.
std::optional<double> GainFromTyped(double decibels);

// ---- Fine slider (0..2400) and fine tune in cents ----
constexpr int kFineSliderMax = 2400;
constexpr int kFineSliderCentre = 1200;
int CentsFromFinePosition(int position);
int FinePositionFromCents(int cents);
// A typed fine tune in semitones: rounded to whole cents within -12..12,
// refused outside.
std::optional<int> CentsFromTypedSemitones(double semitones);
// What the fine and attenuation fields show.
wxString FineTuneText(int cents);
wxString GainText(double gain);

// ---- Key and velocity ranges ----
struct NoteRange {
  int low;
  int high;
  bool operator==(const NoteRange& other) const = default;
};
// A new low end; a high end below it follows it up.
NoteRange RangeWithLow(NoteRange range, int low);
// A new high end; a low end above it follows it down.
NoteRange RangeWithHigh(NoteRange range, int high);

// ---- Loops (sample frames) ----
struct LoopPoints {
  int start;
  int length;
  int End() const { return start + length - 1; }
  bool operator==(const LoopPoints& other) const = default;
};
// Typed into Start: the loop end stays. Refused unless 0 <= typed < end.
std::optional<LoopPoints> LoopWithTypedStart(LoopPoints loop, double typed);
// Typed into End: refused unless start < typed < frameCount.
std::optional<LoopPoints> LoopWithTypedEnd(LoopPoints loop, double typed, int frameCount);
// Typed into Length: refused unless 1 < typed and start + typed <= frameCount.
std::optional<LoopPoints> LoopWithTypedLength(LoopPoints loop, double typed, int frameCount);

// The wave view's selection covers frames start up to, not including, end
// (-1, -1: none); a selection end is never past frameCount.
struct WaveSelection {
  int start;
  int end;
  bool IsSet() const { return start >= 0 && end > start; }
};
// Set Loop: from the selection's start to its end frame (end itself when it
// is a frame of the wave); none without a selection.
std::optional<LoopPoints> LoopFromSelection(WaveSelection selection, int frameCount);
// The inclusive frame range an edit works on: the selection limited to the
// wave, or -1, -1 (the whole wave) without one.
struct FrameSpan {
  int first;
  int last;
  bool operator==(const FrameSpan& other) const = default;
};
FrameSpan EditedFrames(WaveSelection selection, int frameCount);
// Cut takes a selection that leaves one frame of the wave at least.
bool CanCut(WaveSelection selection, int frameCount);

// ---- Texts of the wave page ----
struct WaveFacts {
  int channels;  // -1: no PCM format
  int sampleRate;
  int bitsPerSample;
  int sampleCount;  // samples of every channel
};
// The information line: name (its first 50 characters), rate, bits,
// samples, "Mono" or "Stereo" and the data size.
wxString WaveInfoText(const wxString& name, const WaveFacts& wave);
// "Selection : first to last (count)", empty without a selection.
wxString SelectionText(WaveSelection selection);

// ---- MIDI words: status | first data byte << 8 | second data byte << 16 ----
constexpr unsigned kMelodicChannel = 0;
constexpr unsigned kDrumChannel = 9;
unsigned ChannelFor(bool drum);
uint32_t MidiWord(int status, int data1, int data2);
uint32_t NoteOnWord(unsigned channel, int key, int velocity);
uint32_t NoteOffWord(unsigned channel, int key);
// Bank select MSB and LSB, program change and note-on: what a pressed key
// sends.
std::array<uint32_t, 4> PatchAndNoteWords(unsigned channel, int bankMsb, int bankLsb, int program,
                                          int key, int velocity);

#endif  // MELVANE_UI_EDITOR_MODEL_EDITORPANEMAPPINGS_H
