// The document's structural edits: inserting, removing and pasting
// instruments, regions, wave settings, articulation lists and waves, the
// change between Basic and Optional, and the Tesk 4.4 conversion. After each
// edit the mirror is built afresh from the collection, so it always counts
// exactly what the collection holds.
#include <kxcore/kxException.h>
#include <kxcore/kxStatus.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsCheck.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsRgn.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cDlsWav.h>
#include <sonakit/cWav.h>
#include <sonakit/cWavDec.h>
#include <wx/intl.h>

#include "document/CollectionIntegrity.h"
#include "document/DlsDocument.h"
#include "document/PoolWave.h"
#include "files/WholeFile.h"
#include "hub/ListenerHub.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"
#include "hub/ViewSelection.h"

namespace {

constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');
constexpr u32 kWsmp = C_FOURCC('w', 's', 'm', 'p');
// Status carried by every refusal thrown through Refuse; the message text is what tells refusals
// apart.
constexpr int32 kRefused = -1;

// Both limits are compared with >= before a region is added, so a melodic instrument with 15
// regions takes one more and one with 16 is refused.
constexpr size_t kMelodicRegionLimit = 16;
constexpr size_t kDrumRegionLimit = 128;

// The block written into a new articulation list so that it is not empty.
constexpr int kInstrumentDefaultBlock = 52;  // Default Pan
constexpr int kRegionDefaultBlock = 16;      // Mod EG Attack Time

// Keeps detached copies of chunks and lists while their originals change.
LibraryPtr<cDlsRoot> NewHolder() { return LibraryPtr<cDlsRoot>(cDls_New()); }

// The text goes in as an argument of "%s", so a percent sign in a translation is not read as a
// format. Since this does not return, callers need no exit of their own after it.
[[noreturn]] void Refuse(const wxString& text) {
  throw kxException(kRefused, "%s", ToUtf8(text).c_str());
}

// A wave added from a file is named after the file, without folder and
// extension (empty without an extension).
wxString WaveName(const wxString& path) {
  // For example "/snd/kick.v2.wav" gives "kick.v2": only the last dot ends the name.
  return path.AfterLast('/').AfterLast('\\').BeforeLast('.');
}

// An unreadable or empty file gives an empty handle instead of an exception. AcceptedFormat turns
// that into a null format, so InsertWave refuses it in the same way as a wave of the wrong format.
WavHandle ReadWavFile(const wxString& path) {
  ByteImage bytes;
  if (!ReadWholeFile(ToKx(path), bytes) || bytes.IsEmpty()) return AdoptWav(nullptr);
  return AdoptWav(cWavDec(bytes.Data(), bytes.Size(), 1, nullptr));
}

// The format of a file the collection can take as a wave, mono 8- or 16-bit
// PCM; null for any other.
WavFormatRecord AcceptedFormat(cDlsRoot* wav) {
  WavFormatRecord format = FormatOf(wav);
  if (!format) return format;
  cWav_CheckInfo(format.get());
  const bool accepted = format->formatTag == 1 && format->channels == 1 &&
                        (format->bitsPerSample == 16 || format->bitsPerSample == 8);
  // The move matters: without it the conditional operator would copy the named record.
  // FormatOf(nullptr) supplies the null result.
  return accepted ? std::move(format) : FormatOf(nullptr);
}

// A region's own wave setting starts as its wave's, with the wave's loop.
void CopyWaveSetting(cDlsList* wave, cDlsList* region) {
  // The getters fill unsigned 32-bit values, while the region setters take signed 16-bit ones. The
  // casts keep the low 16 bits, so a fine tune held as 0xFFCE or 0xFFFFFFCE arrives as -50 either
  // way.
  u32 note = 0, fineTune = 0;
  s32 gain = 0;
  cDlsWav_GetOrigin(wave, &note);
  cDlsWav_GetFineTune(wave, &fineTune);
  cDlsWav_GetGain(wave, &gain);
  cDlsRgn_SetOrigin(region, static_cast<s16>(note));
  cDlsRgn_SetFineTune(region, static_cast<s16>(fineTune));
  cDlsRgn_SetGain(region, gain);
  // The default comes first so that a wave without a loop, where the function returns early below,
  // leaves the region without one too.
  cDlsRgn_SetDefaultLoop(region);
  u32 type = 0, start = 0, length = 0;
  if (!cDlsWav_GetLoopType(wave, &type)) return;
  cDlsWav_GetLoopStart(wave, &start);
  cDlsWav_GetLoopLenght(wave, &length);
  cDlsRgn_SetLoopType(region, type);
  cDlsRgn_SetLoopStart(region, start);
  cDlsRgn_SetLoopLenght(region, length);
}

// The articulation list functions of one level; instrument-level lists are
// addressed with region -1.
struct ArticulationLists {
  cDlsList* (*get)(cDlsRoot*, s32, s32);
  cDlsList* (*addToInstrument)(cDlsList*);
  cDlsList* (*addToRegion)(cDlsList*);
  cBool (*removeFromInstrument)(cDlsList*);
  cBool (*removeFromRegion)(cDlsList*);

  // `owner` must match `rgn`: the instrument's list for -1, the region's list otherwise.
  // ArticulationOwner, called with the same `rgn`, gives the matching one.
  cDlsList* Add(cDlsList* owner, int rgn) const {
    return (rgn == -1 ? addToInstrument : addToRegion)(owner);
  }
  bool Remove(cDlsList* owner, int rgn) const {
    return (rgn == -1 ? removeFromInstrument : removeFromRegion)(owner) != 0;
  }
};

constexpr ArticulationLists kLevel1Lists{cDls_GetArtList, cDlsIns_AddLartList, cDlsRgn_AddLartList,
                                         cDlsIns_RemoveLartList, cDlsRgn_RemoveLartList};
constexpr ArticulationLists kLevel2Lists{cDls_GetArt2List, cDlsIns_AddLar2List, cDlsRgn_AddLar2List,
                                         cDlsIns_RemoveLar2List, cDlsRgn_RemoveLar2List};

// Any type other than DLS_OPTIONAL gets the level-1 functions. The tables are constants, so the
// reference may be kept.
const ArticulationLists& ListsOf(int type) {
  return type == DLS_OPTIONAL ? kLevel2Lists : kLevel1Lists;
}

}  // namespace

// Clearing first is essential: BuildTree keeps nodes that already exist and only adds those past
// them, so a removed or shifted item would otherwise leave stale nodes behind. Pointers to nodes
// fetched earlier are invalid afterwards. The type is not reset here; SetType records it itself.
void DlsDocument::RebuildTree() {
  if (!m_tree) return;
  m_tree->instruments.clear();
  m_tree->waves.clear();
  BuildTree();
}

// Several edits also call this when a late step failed, because the collection may already have
// changed by then and the mirror must follow it.
void DlsDocument::Edited() {
  RebuildTree();
  m_modified = true;
}

cDlsList* DlsDocument::ArticulationOwner(int ins, int rgn) const {
  return rgn == -1 ? cDls_GetInstrumentList(m_collection.get(), ins) : RegionList(ins, rgn);
}

// Counts the regions in the mirror, so the mirror must be up to date when this is called. An
// instrument the mirror does not have passes without a throw; the callers find out about it
// themselves. The drum flag picks the limit: at 16 regions a melodic instrument is refused while a
// drum one still has room for 112.
void DlsDocument::CheckRegionRoom(int ins, const wxString& refusal) {
  const InstrumentNode* node = FindInstrumentNode(ins);
  if (node == nullptr) return;
  int msb = 0, lsb = 0, program = 0;
  bool drum = false;
  GetMidiLocale(0, ins, &msb, &lsb, &program, &drum);
  if (node->regions.size() >= (drum ? kDrumRegionLimit : kMelodicRegionLimit)) Refuse(refusal);
}

bool DlsDocument::InsertItem(DlsItemKind kind, const kxString& text, int, int ins, int rgn, int,
                             int wave) {
  // Handled before the test for an open collection, since this is the one kind that can be
  // inserted when nothing is open.
  if (kind == DLS_COLLECTION) return InsertCollection(text);
  if (!m_collection) return false;
  switch (kind) {
    case DLS_INSTRUMENT:
      return InsertInstrument(ins);
    case DLS_REGION:
      return InsertRegion(ins, rgn, wave);
    case DLS_WAVE_SETTING:
      return InsertWaveSetting(ins, rgn);
    case DLS_ARTICULATION:
      return InsertArticulation(ins, rgn);
    case DLS_WAVE:
      return InsertWave(ToWx(text));
    default:
      return false;
  }
}

bool DlsDocument::InsertCollection(const kxString& name) {
  // The new collection is made before the open one is given up, so a failed allocation leaves the
  // document as it was.
  Collection collection(cDls_New());
  if (!collection) return false;
  m_collection = std::move(collection);
  m_tree = std::make_unique<DlsTree>();
  // This call names no collection: the articulation type is a setting of the library itself and
  // has to be switched whenever the open collection's type changes, as SetType does too.
  cDlsArt_SetBasicArtType();
  cDls_SetDlsInfo(m_collection.get(), kInam, name.c_str());
  m_modified = true;
  return true;
}

bool DlsDocument::InsertInstrument(int ins) {
  if (m_tree->waves.empty()) {
    Refuse(_("Can't create an instrument. You must first insert a wave."));
  }
  if (cDls_InsertIns(m_collection.get(), ins) == nullptr) return false;
  // The mirror must know the new instrument before InsertRegion runs, because that method looks up
  // the instrument's node and uses it without a null test.
  Edited();
  InsertRegion(ins, 0, 0);
  return true;
}

bool DlsDocument::InsertRegion(int ins, int rgn, int wave) {
  cDlsList* instrument = cDls_GetInstrumentList(m_collection.get(), ins);
  if (instrument == nullptr || rgn < 0) return false;
  CheckRegionRoom(ins, _("Could not create a region. \nA maximum of 16 regions can exist for any "
                         "given melodic instrument and 128 regions for a drum instrument."));
  const auto insert =
      GetCollectionType() == DLS_OPTIONAL ? cDlsIns_InsertRgn2List : cDlsIns_InsertRgnList;
  // Taken before the insertion, this is the index a region appended at the end would get. With
  // three regions (0 to 2), one left at the end is number 3, which is what the failure branch
  // removes.
  const auto count = static_cast<u32>(FindInstrumentNode(ins)->regions.size());
  cDlsList* region = insert(instrument, static_cast<u32>(rgn));
  if (region != nullptr) {
    cDlsRgn_SetWaveIndex(region, static_cast<u32>(wave < 0 ? 0 : wave));
    cDlsRgn_SetRangeVelocity(region, 0, 127);
    cDlsRgn_SetRangeKey(region, 0, 127);
    cDlsRgn_SetKeyGroup(region, 0);
  } else {
    cDlsIns_RemoveRgnList(instrument, count);  // a region that could not be moved stays last
  }
  Edited();
  return region != nullptr;
}

bool DlsDocument::InsertWaveSetting(int ins, int rgn) {
  if (rgn == -1) return true;
  cDlsList* region = RegionList(ins, rgn);
  if (region == nullptr) return false;
  // A region that already has a setting keeps it, and the document is not marked modified.
  if (cDls_GetChunk(region, kWsmp) != nullptr) return true;
  const bool added = cDlsRgn_AddWsmpChunk(region) != nullptr;
  if (added) CopyWaveSetting(RegionWaveList(region), region);
  Edited();
  return added;
}

bool DlsDocument::InsertArticulation(int ins, int rgn) {
  cDlsList* owner = ArticulationOwner(ins, rgn);
  if (owner == nullptr || ListsOf(GetCollectionType()).Add(owner, rgn) == nullptr) return false;
  const int block = rgn == -1 ? kInstrumentDefaultBlock : kRegionDefaultBlock;
  double value = 0.0;
  // Writing back the value just read puts a block into the list without changing what the
  // parameter reads as. If the read gives nothing, 0.0 is written.
  GetArticulationParam(0, ins, rgn, block, &value);
  SetArticulationParam(0, ins, rgn, block, &value);
  Edited();
  return true;
}

bool DlsDocument::InsertWave(const wxString& path) {
  // The file is read and judged before the pool is touched, so a refused file changes nothing.
  WavHandle wav = ReadWavFile(path);
  WavFormatRecord format = AcceptedFormat(wav.get());
  // The caller words the refusal.
  if (!format) throw kxException(KX_FILE_ERROR, "%s", "");
  cDlsList* wave = cDls_AddWave(m_collection.get());
  const bool filled =
      wave != nullptr && FillPoolWave(wave, wav.get(), *format, ToUtf8(WaveName(path)).c_str());
  // The mirror has not been rebuilt yet, so its wave count is still the index of the wave just
  // appended: with four waves before, the unfilled one is number 4.
  if (wave != nullptr && !filled) cDls_RemoveWave(m_collection.get(), m_tree->waves.size());
  Edited();
  return filled;
}

bool DlsDocument::RemoveItem(DlsItemKind kind, int, int ins, int rgn, int, int wave) {
  if (!m_collection) return false;
  bool removed = false;
  switch (kind) {
    case DLS_COLLECTION:
      // Collection and mirror go together, as the mirror is null exactly when nothing is open.
      // Returning here skips Edited, which would mark a document without a collection as modified.
      m_collection.reset();
      m_tree.reset();
      return true;
    case DLS_INSTRUMENT:
      cDls_RemoveIns(m_collection.get(), ins);
      break;  // callers do not use the result
    case DLS_REGION:
      // Asking the mirror first keeps a missing instrument or region from reaching the library
      // call.
      if (FindRegionNode(ins, rgn) == nullptr) return false;
      removed = cDlsIns_RemoveRgnList(cDls_GetInstrumentList(m_collection.get(), ins),
                                      static_cast<u32>(rgn));
      break;
    case DLS_WAVE_SETTING:
      if (cDls_GetChunk(RegionList(ins, rgn), kWsmp) == nullptr) return false;
      removed = cDlsRgn_RemoveWsmpChunk(RegionList(ins, rgn));
      break;
    case DLS_ARTICULATION: {
      cDlsList* owner = ArticulationOwner(ins, rgn);
      if (owner == nullptr) return false;
      removed = ListsOf(GetCollectionType()).Remove(owner, rgn);
      break;
    }
    case DLS_WAVE:
      return RemoveWave(wave);
  }
  Edited();
  return removed;
}

bool DlsDocument::RemoveWave(int wave) {
  if (wave < 0 || m_tree->waves.size() == 1) Refuse(_("You must have at least one wave."));
  if (!cDls_RemoveWave(m_collection.get(), static_cast<u32>(wave))) {
    Refuse(_("The wave could not be removed."));
  }
  // Regions on the removed wave move to wave 0 without a loop of their own;
  // those on later waves follow their wave down.
  const auto removed = static_cast<u32>(wave);
  // The mirror still shows the state before the removal, but only its instrument and region counts
  // are used here, and removing a wave does not alter those.
  for (size_t i = 0; i < m_tree->instruments.size(); ++i) {
    for (size_t r = 0; r < m_tree->instruments[i].regions.size(); ++r) {
      cDlsList* region = RegionList(static_cast<int>(i), static_cast<int>(r));
      u32 index = 0;
      if (!cDlsRgn_GetWaveIndex(region, &index) || index < removed) continue;
      // Removing wave 2 leaves regions on wave 1 alone, sends those on 2 to 0 and those on 3 to 2.
      // Removing wave 0 puts both its own regions and those of wave 1 on 0, which is then the
      // former wave 1.
      cDlsRgn_SetWaveIndex(region, index == removed ? 0 : index - 1);
      // A loop is given in sample frames of the wave it was set for, so it would not fit the new
      // wave. A region without a setting of its own has none to reset.
      if (index == removed && cDls_GetChunk(region, kWsmp) != nullptr) {
        cDlsRgn_SetDefaultLoop(region);
      }
    }
  }
  Edited();
  return true;
}

bool DlsDocument::PasteItem(DlsItemKind kind, int, int srcIns, int srcRgn, int, int dstIns,
                            int dstRgn) {
  if (!m_collection) return false;
  switch (kind) {
    case DLS_INSTRUMENT:
      // The negative test must come before the cast, which would turn -1 into 4294967295.
      if (dstIns < 0 ||
          cDls_CopyIns(m_collection.get(), srcIns, static_cast<u32>(dstIns)) == nullptr) {
        return false;
      }
      Edited();
      return true;
    case DLS_REGION:
      return PasteRegion(srcIns, srcRgn, dstIns, dstRgn);
    case DLS_WAVE_SETTING:
      return PasteWaveSetting(srcIns, srcRgn, dstIns, dstRgn);
    case DLS_ARTICULATION:
      return PasteArticulation(srcIns, srcRgn, dstIns, dstRgn);
    default:
      return false;
  }
}

bool DlsDocument::PasteRegion(int srcIns, int srcRgn, int dstIns, int dstRgn) {
  // The room is checked on the destination before the copy is attempted, so a full instrument
  // throws even when the source does not exist.
  CheckRegionRoom(dstIns, _("Can't create a region. \nA maximum of 16 regions can exist for any "
                            "given melodic instrument and 128 regions for a drum instrument."));
  if (dstRgn < 0 || cDls_CopyRegion(m_collection.get(), srcIns, srcRgn, dstIns,
                                    static_cast<u32>(dstRgn)) == nullptr) {
    return false;
  }
  Edited();
  return true;
}

// The source is copied before the destination changes: the two may be the
// same region.
bool DlsDocument::PasteWaveSetting(int srcIns, int srcRgn, int dstIns, int dstRgn) {
  const cDlsChunk* setting = cDls_GetChunk(RegionList(srcIns, srcRgn), kWsmp);
  cDlsList* target = RegionList(dstIns, dstRgn);
  if (setting == nullptr || target == nullptr) return false;
  LibraryPtr<cDlsRoot> holder = NewHolder();
  const cDlsChunk* copy =
      holder ? cDlsEdit_CopyChunk(setting, &holder->chunks, &holder->chunkCount) : nullptr;
  if (copy == nullptr) return false;
  if (cDls_GetChunk(target, kWsmp) != nullptr) cDlsRgn_RemoveWsmpChunk(target);
  cDlsChunk* added = cDls_AddChunk(&target->chunks, &target->chunkCount);
  const bool pasted = added != nullptr && cDls_CopyChunk(copy, added);
  // The chunk just added is the last one, hence the index. The old setting is already gone at this
  // point, so after a failed copy the region has no setting of its own, and Edited must run all
  // the same.
  if (added != nullptr && !pasted) cDls_RemoveChunk(target, target->chunkCount - 1);
  Edited();
  return pasted;
}

// As for wave settings, the source list is copied first.
bool DlsDocument::PasteArticulation(int srcIns, int srcRgn, int dstIns, int dstRgn) {
  // One table serves both source and destination, so a paste stays within the level of the
  // collection's current type.
  const ArticulationLists& lists = ListsOf(GetCollectionType());
  const cDlsList* source = lists.get(m_collection.get(), srcIns, srcRgn);
  cDlsList* owner = ArticulationOwner(dstIns, dstRgn);
  if (source == nullptr || owner == nullptr) return false;
  LibraryPtr<cDlsRoot> holder = NewHolder();
  const cDlsList* copy =
      holder ? cDlsEdit_CopyList(source, &holder->lists, &holder->listCount) : nullptr;
  if (copy == nullptr) return false;
  // The result is ignored because the destination may have had no list to remove.
  lists.Remove(owner, dstRgn);
  cDlsList* added = lists.Add(owner, dstRgn);
  const bool pasted = added != nullptr && cDls_CopyList(copy, added);
  Edited();
  return pasted;
}

bool DlsDocument::SetType(int, int type) {
  if (!m_collection) return false;
  cDlsRoot* root = m_collection.get();
  bool converted = false;
  // The direction follows the current type, not `type`, which is only recorded in the mirror at
  // the end. Callers must therefore pass the type the collection does not have.
  if (GetCollectionType() == DLS_OPTIONAL) {
    converted = cDls_ConvertOptionalToBasic(root);
    cDlsArt_SetBasicArtType();
  } else {
    converted = cDls_ConvertBasicToOptional(root);
    cDlsArt_SetOptionalArtType();
  }
  cDlsTesk_ConvertBipolarFlag(root);
  // Rebuilt before the result is tested, so that the mirror also matches whatever a failed
  // conversion left behind.
  RebuildTree();
  if (!converted) return false;
  // The type is recorded before the broadcast, so listeners that ask for it get the new one.
  m_tree->type = type;
  m_modified = true;
  Broadcast(VM_DOC_TYPE_CHANGED);
  return true;
}

bool DlsDocument::ConvertForTesk(int, bool articulations, bool layers, bool regionOptions,
                                 bool releaseLoops) {
  if (!(articulations || layers || regionOptions || releaseLoops) || !m_collection) return false;
  cDlsRoot* root = m_collection.get();
  if (articulations) cDlsTesk_ConvertArticulation(root);
  if (layers) cDlsTesk_ConvertLayer(root);
  if (regionOptions) cDlsTesk_ConvertRegionParam(root);
  if (releaseLoops) cDlsTesk_ConvertReleaseWave(root);
  // If the reading back below throws, the converted collection stays open; its mirror and modified
  // flag have to be right by then.
  Edited();

  // The converted collection is written and read back in memory; the open
  // one is replaced only by a collection that was read back whole.
  const wxString path = m_fileName.GetFullPath();
  u8* image = nullptr;
  u32 size = 0;
  const bool written = cDls_GetFile(root, &image, &size, nullptr);
  // Takes ownership at once, so the image is freed on the throwing paths as well.
  const LibraryBlock held(image);
  Collection reread = written ? DecodeCollection(image, size) : nullptr;
  if (!reread || !cDlsCheck_Wave(reread.get())) {
    throw kxException(
        KX_FILE_ERROR, "%s",
        ToUtf8(wxString::Format(_("the %s can not be loaded (File format error)"), path)).c_str());
  }
  // Can throw too, so it runs while the open collection is still in place.
  const CollectionDamage damage = PrepareCollection(reread.get(), path);
  // Close forgets the file name, so it and the damaged file's name are saved here and put back
  // after reopening. `root` belongs to the collection that Close gives up and must not be used
  // past that call.
  const wxFileName kept = m_fileName;
  const wxString damaged = m_damagedFile;
  Close();
  OpenCollection(std::move(reread), damage, path);
  m_fileName = kept;
  m_damagedFile = damaged;
  Broadcast(VM_DOC_RELOADED);
  // Set after the reopening because the conversion exists only in memory; the file on disk does
  // not hold it yet.
  m_modified = true;
  kxMessage selected = SelectionMessage({VM_SELECT_COLLECTION, 0});
  m_hub.Broadcast(&selected, nullptr);
  return true;
}
