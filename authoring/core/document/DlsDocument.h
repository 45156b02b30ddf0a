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

#include <memory>

#include "document/DlsTree.h"

class ListenerHub;
class SynthesizerLibrary;

class DlsDocument {
 public:
  // `hub` receives the document's view messages; `synthesizer` (not owned,
  // may be null) receives its audition images.
  DlsDocument(ListenerHub& hub, SynthesizerLibrary* synthesizer);
  virtual ~DlsDocument();

  DlsDocument(const DlsDocument&) = delete;
  DlsDocument& operator=(const DlsDocument&) = delete;

  // ---- Collection, mirror tree and files (DlsDocument.cpp) ----

  // Loads a DLS file and broadcasts VM_DOC_OPENED. Throws kxException when
  // the file cannot be read, is no DLS collection or holds compressed waves;
  // the document is then left as it was. Callers close the open collection
  // first.
  bool Open(const wxString& path);
  // An empty Basic collection named "New Collection", modified and without a
  // file name. Broadcasts nothing; the caller announces VM_DOC_OPENED.
  bool NewCollection();
  // False when nothing is open; otherwise broadcasts VM_SELECT_NONE, forgets
  // the collection and its file name, and broadcasts VM_DOC_CLOSED.
  bool Close();
  // Writes the collection to `path` (which becomes the file name), or to the
  // file name when `path` is empty. With `checkPatches`, instruments sharing
  // bank and program make it ask first; any answer but Yes writes nothing.
  // False when nothing was written; the file on disk is then as it was and
  // the modified flag stays.
  bool Save(const wxString& path, bool checkPatches);
  bool SetFileName(const wxString& path);
  wxFileName GetFileName() const;
  // The size the collection would have as a file; 0 when it cannot be told.
  int GetFileSize() const;
  // Appends all instruments and waves of another DLS file, converting it (or
  // this collection, which then broadcasts VM_DOC_TYPE_CHANGED) to Optional
  // when the two types differ; `warning` receives the text to show about
  // that, or stays empty. Throws kxException when the file cannot be read or
  // is no correct collection; the open collection is then unchanged.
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

  // ---- Audition images and wave edits (DlsDocumentAudition.cpp) ----

 private:
  struct CollectionDelete {
    void operator()(cDlsRoot* root) const;
  };
  struct LibraryFree {
    void operator()(uint8* block) const;
  };
  using Collection = std::unique_ptr<cDlsRoot, CollectionDelete>;
  // A block allocated by sonakit, released with cMem_Free.
  using LibraryBlock = std::unique_ptr<uint8, LibraryFree>;

  // A file read whole and decoded leniently, or null when it is no RIFF
  // "DLS " form; throws kxFileIO's exception when it cannot be read.
  static Collection ReadCollection(const wxString& path);
  // Replaces `path` by the image through a temporary file beside it; false,
  // with the file as it was, when that fails.
  static bool WriteFile(const wxString& path, const uint8* image, uint32 size);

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
  LibraryBlock m_playbackImage;  // the WAV image the sound player plays from memory
};

#endif  // MELVANE_CORE_DOCUMENT_DLSDOCUMENT_H
