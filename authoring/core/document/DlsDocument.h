// The one open DLS collection that the editor works on, with the mirror of
// its structure that the views walk (DlsTree.h). Every change of the
// collection goes through this class; for display the views may read the
// collection directly through sonakit. The document broadcasts only opening,
// closing, a type change and the Tesk 4.4 conversion; the view that made any
// other change announces it. Failures the user must see are thrown as
// kxException with the message to show. GUI thread only.
//
// Indexes are 0-based, -1 meaning none; the collection index `coll` that many
// operations take is always 0 and is not used.
#ifndef MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H
#define MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H

#include <kxcore/kxString.h>
#include <sonakit/cDlsTree.h>
#include <wx/filename.h>
#include <wx/string.h>

#include <functional>
#include <memory>

#include "document/DlsTree.h"
#include "files/LibraryDelete.h"

class ListenerHub;
struct CollectionDamage;
class SynthesizerLibrary;
class WorkingFile;
struct SampleRange;
struct cWavFormat;
namespace melsound {
class SoundPlayer;
}

class DlsDocument {
 public:
  // `hub` receives the document's view messages; `synthesizer` (not owned,
  // may be null) receives its audition images.
  DlsDocument(ListenerHub& hub, SynthesizerLibrary* synthesizer);
  virtual ~DlsDocument();

  DlsDocument(const DlsDocument&) = delete;
  DlsDocument& operator=(const DlsDocument&) = delete;

  // ---- Collection, mirror tree and files (DlsDocument.cpp) ----

  // Asked once a file is known to open, before it replaces the open
  // collection: it may ask to save and close the open one; false keeps it.
  using ReplaceQuestion = std::function<bool()>;
  // Loads a DLS file and broadcasts VM_DOC_OPENED. Throws kxException when
  // the file cannot be read, is no DLS collection or holds compressed waves;
  // the document is then left as it was. The file is read and checked
  // first, then `mayReplace` (when given) is asked; callers without one
  // close the open collection first. A damaged file (one only the lenient
  // reader takes, or with regions on missing waves) opens with what could be
  // read, less the regions without wave, and with a damage report to show.
  bool Open(const wxString& path, const ReplaceQuestion& mayReplace = {});
  // The text telling the user what the last opened file lost, once: empty
  // when it was whole or was told already.
  wxString TakeDamageReport();
  // An empty Basic collection named "New Collection", modified and without a
  // file name. Broadcasts nothing; the caller announces VM_DOC_OPENED.
  bool NewCollection();
  // False when nothing is open; otherwise broadcasts VM_SELECT_NONE, forgets
  // the collection and its file name, and broadcasts VM_DOC_CLOSED.
  bool Close();
  // Writes the collection to `path` (which becomes the file name once
  // written), or to the file name when `path` is empty. With `checkPatches`,
  // instruments sharing bank, program and drum flag make it ask first; any
  // answer but Yes writes nothing. Writing over the damaged file the
  // collection was opened from asks first too. False when nothing was
  // written for want of a name or a Yes; throws kxException naming the file
  // and the reason when writing failed. Either way the file on disk, the
  // file name and the modified flag stay as they were.
  bool Save(const wxString& path, bool checkPatches);
  bool SetFileName(const wxString& path);
  wxFileName GetFileName() const;
  // The size the collection would have as a file; 0 when it cannot be told.
  int GetFileSize() const;
  // Appends all instruments and waves of another DLS file, converting it (or
  // this collection, which then broadcasts VM_DOC_TYPE_CHANGED) to Optional
  // when the two types differ; `warning` receives the text to show about
  // that, or stays empty. Throws kxException when the file cannot be read or
  // is no correct collection (a damaged one neither); the open collection is
  // then unchanged.
  bool Import(const wxString& path, wxString& warning);
  // Writes instrument `ins` (rgn -1) or only its region `rgn`, each with the
  // waves it uses, as a DLS file of its own. False, with nothing written,
  // when the image cannot be made; throws kxException when the file cannot
  // be written (an existing file is then left as it was).
  bool ExportItem(const wxString& path, int coll, int ins, int rgn);

  // Null when no collection is open.
  cDlsRoot* GetCollection() const { return m_collection.get(); }
  const DlsTree* GetTree() const { return m_tree.get(); }
  int GetCollectionType() const { return m_tree ? m_tree->type : DLS_BASIC; }
  bool IsModified() const { return m_modified; }
  // Extends the mirror to the collection: nodes that already exist are kept,
  // instruments and waves past them are added.
  void BuildTree();

  // ---- Parameter access (DlsDocumentParameters.cpp) ----
  // Every setter marks the document modified and broadcasts nothing.

  // Bank select MSB and LSB and program (0..127 each) and the drum flag.
  bool GetMidiLocale(int coll, int ins, int* bankMsb, int* bankLsb, int* program, bool* drum);
  void SetMidiLocale(int coll, int ins, int bankMsb, int bankLsb, int program, bool drum);

  // Region selectors: 0 wave index, 1 key low, 2 key high, 3 velocity low,
  // 4 velocity high, 5 options word, 6 key group.
  enum RegionSelector : int {
    REGION_WAVE = 0,
    REGION_KEY_LOW = 1,
    REGION_KEY_HIGH = 2,
    REGION_VELOCITY_LOW = 3,
    REGION_VELOCITY_HIGH = 4,
    REGION_OPTIONS = 5,
    REGION_KEY_GROUP = 6,
  };
  bool GetRegionParam(int coll, int ins, int rgn, int selector, int* out);
  bool SetRegionParam(int coll, int ins, int rgn, int selector, const int* value);

  // Wave-setting selectors and the type `out`/`value` points at: 0 unity note
  // (int), 1 fine tune in cents (int), 2 gain in dB (double), 3 looped
  // (bool; read only through the result), 4 loop type (int: 0 forward,
  // 1 release), 5 loop start and 6 loop length (int, sample frames).
  enum WaveSettingSelector : int {
    WAVE_SETTING_UNITY_NOTE = 0,
    WAVE_SETTING_FINE_TUNE = 1,
    WAVE_SETTING_GAIN = 2,
    WAVE_SETTING_LOOPED = 3,
    WAVE_SETTING_LOOP_TYPE = 4,
    WAVE_SETTING_LOOP_START = 5,
    WAVE_SETTING_LOOP_LENGTH = 6,
  };
  // A region's own wave setting; the loop values fall back to its wave's.
  bool GetWaveSampleParam(int coll, int ins, int rgn, int selector, void* out);
  bool SetWaveSampleParam(int coll, int ins, int rgn, int selector, const void* value);
  // A wave's own wave setting.
  bool GetWaveParam(int coll, int wave, int selector, void* out);
  bool SetWaveParam(int coll, int wave, int selector, const void* value);

  // Articulation ids 1..57 are sonakit's template ids, in the unit shown to
  // the user (Hz, seconds, percent, time cents, cents or dB); id 58 is the
  // filter switch of Optional collections, carried as 1.0 (on) or 0.0 (off).
  // `rgn` -1 addresses the instrument's articulation, and a region without a
  // list of its own reads and writes its instrument's.
  static constexpr int kFilterSwitch = 58;
  bool GetArticulationParam(int coll, int ins, int rgn, int artId, double* out);
  bool SetArticulationParam(int coll, int ins, int rgn, int artId, const double* value);

  // RIFF INFO texts, by index 0..14 ("IART", "ICMS", "ICMT", "ICOP", "ICRD",
  // "IENG", "IKEY", "IMED", "INAM", "IPRD", "ISBJ", "ISFT", "ISRC", "ISRF",
  // "ITCH") of the collection, an instrument, a region or a wave. Texts are
  // UTF-8 (cross to the toolkit through TextCrossing).
  static constexpr int kInfoName = 8;
  kxString GetInfo(DlsItemKind kind, int infoIndex, int coll, int ins, int rgn, int wave);
  bool SetInfo(DlsItemKind kind, int infoIndex, const kxString& text, int coll, int ins, int rgn,
               int wave);

  // ---- Structural edits and conversions (DlsDocumentEdits.cpp) ----
  // After every edit the mirror is the one a fresh build from the collection
  // gives. Refusals the user must see are thrown as kxException; a refused
  // edit leaves the collection and the mirror unchanged.

  // Kind 0: a new empty Basic collection named `text`. Kind 1: an
  // instrument at position `ins` with one region over every key on wave 0.
  // Kind 2: a region at position `rgn` of `ins` on `wave` (0 for -1). Kind 3:
  // a wave setting of its own for region `rgn`, copied from its wave (true,
  // unchanged, when it has one or `rgn` is -1). Kind 4: an articulation list
  // for instrument `ins` (rgn -1) or its region, holding one default block.
  // Kind 5: the WAV file `text` appended to the wave pool (mono 8- or 16-bit
  // PCM only; others throw KX_FILE_ERROR without a text, for the caller to
  // word). Throws the refusals of instruments without waves and of regions
  // past 16 (melodic) or 128 (drum) an instrument. `art` is not used.
  bool InsertItem(DlsItemKind kind, const kxString& text, int coll, int ins, int rgn, int art,
                  int wave);
  // Kind 0 forgets the collection without any message (Close is the full
  // close); kind 1 always answers false. Removing a wave moves the regions on
  // it to wave 0 without a loop of their own and those on later waves one
  // down; the last wave cannot be removed (thrown).
  bool RemoveItem(DlsItemKind kind, int coll, int ins, int rgn, int art, int wave);
  // Kinds 1 to 4: a copy of the source item at the destination position, or
  // in place of the destination's wave setting or articulation list. The
  // source may be the destination itself. Throws past the region limit.
  bool PasteItem(DlsItemKind kind, int srcColl, int srcIns, int srcRgn, int dstColl, int dstIns,
                 int dstRgn);
  // Converts the collection to the other type (`type` names it) and
  // broadcasts VM_DOC_TYPE_CHANGED; going to Basic drops the level-2-only
  // articulation blocks.
  bool SetType(int coll, int type);
  // Applies the chosen Tesk 4.4 conversions, then reads the collection back
  // (in memory) and reopens it under its file name, broadcasting
  // VM_SELECT_NONE, VM_DOC_CLOSED, VM_DOC_OPENED, VM_DOC_RELOADED and
  // VM_SELECT_COLLECTION; the document stays modified. False without an
  // option. When the collection cannot be read back the converted one stays
  // open and kxException is thrown.
  bool ConvertForTesk(int coll, bool articulations, bool layers, bool regionOptions,
                      bool releaseLoops);

  // ---- Audition images and wave edits (DlsDocumentAudition.cpp,
  //      DlsDocumentWaveEdits.cpp) ----
  // Sample ranges: `first`..`last` inclusive, a negative end meaning the
  // whole wave and a `last` past the end the wave's end; a sample is bits
  // per sample / 8 bytes, as the mirror counts them.

  // Hands the synthesizer the image of instrument `ins` cut to the regions
  // that meet keyLow..keyHigh, of the whole collection (ins -1), or nothing
  // (coll -1, no collection, no wave). Each image stays allocated until the
  // one after next replaces it. Builds nothing while no synthesizer is
  // loaded.
  void LoadIntoSynth(int coll, int ins, int keyLow, int keyHigh);
  // Plays `count` samples of `wave` from `start` (0: to the end; a count past
  // the end is shortened), after the samples before `start` when
  // `fromStart`, repeated when `loop`. Waves of up to 16374 samples go to the
  // synthesizer as a one-region instrument (played by a note-on at unity
  // note 60), longer ones to the sound player. `wave` -1 stops the sound
  // player. A negative `start`, or one past the end, plays nothing. True.
  bool PlayWave(int wave, bool loop, bool fromStart, int start, int count);
  // A WAV handle (free it with cWav_Delete) holding a copy of the range in
  // the wave's format; null for a missing wave or a range outside it.
  cDlsRoot* ExtractWave(int coll, int wave, int first, int last);

  // The work of the wave-edit functions below. `effect` is one of sonakit's
  // cWavEffect functions, applied to the range.
  bool EditWaveRange(int coll, int wave, int first, int last, cBool (*effect)(cDlsRoot*));
  bool CutSamples(int coll, int wave, int first, int last);
  bool SwitchWaveBits(int coll, int wave);

 private:
  using Collection = LibraryPtr<cDlsRoot>;
  // A block allocated by sonakit.
  using LibraryBlock = LibraryPtr<uint8>;

  // A file read whole and decoded leniently, or null when it is no RIFF
  // "DLS " form; throws, naming the file and the reason, when it cannot be
  // opened. `whole` (when given) tells whether the strict reader takes it.
  static Collection ReadCollection(const wxString& path, bool* whole = nullptr);
  // An image decoded leniently, or null when it is no DLS collection.
  static Collection DecodeCollection(const uint8* image, uint32 size);
  // The collection with its bipolar flags converted, or null when it is no
  // DLS form.
  static Collection Checked(Collection collection);
  // Throws when `root` is null or holds compressed waves, after mending it
  // and bringing it into the library's form; gives the counts it announced
  // before that and what the mending took out.
  static CollectionDamage PrepareCollection(cDlsRoot* root, const wxString& path);
  // Open's work on a collection read from `path` and prepared.
  bool OpenCollection(Collection collection, const CollectionDamage& damage, const wxString& path,
                      bool damaged = false);
  // Asks before `target` replaces the damaged file the collection came from.
  bool MayReplaceDamagedFile(const wxString& target) const;
  void ForgetDamage();

  // Collection lookups that give null for anything missing.
  cDlsList* RegionList(int ins, int rgn) const;
  cDlsList* RegionWaveList(cDlsList* region) const;
  // The region's articulation list of the collection's level, else its
  // instrument's (also for rgn -1).
  cDlsList* ArticulationList(int ins, int rgn) const;
  cDlsList* InfoOwner(DlsItemKind kind, int ins, int rgn, int wave) const;

  // Mirror lookups that give null for indexes the collection does not have.
  InstrumentNode* FindInstrumentNode(int ins);
  RegionNode* FindRegionNode(int ins, int rgn);
  const WaveRecord* FindWaveRecord(int wave) const;
  void Broadcast(uint32 what);

  ListenerHub& m_hub;
  SynthesizerLibrary* m_synthesizer;  // not owned
  std::unique_ptr<DlsTree> m_tree;    // null exactly when no collection is open
  Collection m_collection;            // null when none is open
  LibraryBlock m_auditionImageA;      // the last two images handed to the synthesizer
  LibraryBlock m_auditionImageB;
  bool m_nextSlotA = true;  // the slot the next audition image goes into
  wxFileName m_fileName;    // empty while the collection has no file
  bool m_modified = false;
  wxString m_damagedFile;        // the damaged file the collection came from, until saved
  wxString m_damageReport;       // what it lost, until taken
  LibraryBlock m_playbackImage;  // the WAV image the sound player plays from memory

  // ---- Edits, audition and wave edits ----
  struct SizedImage {
    LibraryBlock bytes;
    uint32 size = 0;
  };
  struct SoundPlayerDelete {
    void operator()(melsound::SoundPlayer* player) const;
  };
  struct WorkingFileDelete {
    void operator()(WorkingFile* file) const;
  };

  // The mirror built afresh from the collection; Edited also marks the
  // document modified.
  void RebuildTree();
  void Edited();
  // Instrument `ins` (rgn -1) or its region `rgn`.
  cDlsList* ArticulationOwner(int ins, int rgn) const;
  // Throws `refusal` when instrument `ins` holds as many regions as it may.
  void CheckRegionRoom(int ins, const wxString& refusal);
  bool InsertCollection(const kxString& name);
  bool InsertInstrument(int ins);
  bool InsertRegion(int ins, int rgn, int wave);
  bool InsertWaveSetting(int ins, int rgn);
  bool InsertArticulation(int ins, int rgn);
  bool InsertWave(const wxString& path);
  bool RemoveWave(int wave);
  bool PasteRegion(int srcIns, int srcRgn, int dstIns, int dstRgn);
  bool PasteWaveSetting(int srcIns, int srcRgn, int dstIns, int dstRgn);
  bool PasteArticulation(int srcIns, int srcRgn, int dstIns, int dstRgn);

  SizedImage AuditionImage(int coll, int ins, int keyLow, int keyHigh);
  // Hands the image (or none) to the synthesizer and keeps it in the slot
  // the next-slot flag names.
  void HandOver(SizedImage image);
  // A WAV image of the range of `wave`.
  SizedImage WavImage(int wave, const SampleRange& range);
  void PlayFromMemory(int wave, const SampleRange& range, bool loop, bool fromStart);
  void AuditionWave(int wave, const SampleRange& range, bool loop, bool fromStart);
  // The wave an edit addresses: null for a negative collection index or a
  // wave the mirror does not have.
  cDlsList* EditedWaveList(int coll, int wave) const;
  // The bytes of the range first..last of the wave inside the collection,
  // and the wave's format; false for a missing wave or range.
  bool RangeBytes(int coll, int wave, int first, int last, uint8** bytes, uint32* size,
                  cWavFormat* format) const;

  std::unique_ptr<melsound::SoundPlayer, SoundPlayerDelete> m_soundPlayer;  // made on first use
  std::unique_ptr<WorkingFile, WorkingFileDelete> m_auditionFile;  // the last short wave's image
};

// Wave edits over the range first..last of `wave` (see above): cut it out,
// fixing up the loops of the wave and of the regions with a loop of their
// own over it (a wave keeps one sample at least); scale it to full scale;
// reverse it; fade it in or out linearly; silence it. ConvertWaveBits turns
// a 16-bit wave into 8 bits and any other into 16. Each marks the document
// modified; false, with nothing changed, for a missing wave or range.
bool CutWave(DlsDocument* document, int coll, int wave, int first, int last);
bool NormalizeWave(DlsDocument* document, int coll, int wave, int first, int last);
bool ReverseWave(DlsDocument* document, int coll, int wave, int first, int last);
bool FadeInWave(DlsDocument* document, int coll, int wave, int first, int last);
bool FadeOutWave(DlsDocument* document, int coll, int wave, int first, int last);
bool MuteWave(DlsDocument* document, int coll, int wave, int first, int last);
bool ConvertWaveBits(DlsDocument* document, int coll, int wave);

#endif  // MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H
