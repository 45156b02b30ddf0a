// The document's collection, its mirror and its files: open, new, close,
// save, import and export.
#include "document/DlsDocument.h"

#include <kxcore/kxException.h>
#include <kxcore/kxStatus.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsArt.h>
#include <sonakit/cDlsCheck.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsEdit.h>
#include <sonakit/cDlsFilter.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cDlsWav.h>
#include <wx/intl.h>

#include <cerrno>
#include <cstdint>

#include "document/CollectionIntegrity.h"
#include "files/CollectionFile.h"
#include "files/FileFailure.h"
#include "files/WholeFile.h"
#include "hub/ListenerHub.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "hub/ViewMessages.h"

namespace {

constexpr u32 kDlsForm = C_FOURCC('D', 'L', 'S', ' ');
constexpr u32 kLrgn = C_FOURCC('l', 'r', 'g', 'n');
constexpr u32 kLart = C_FOURCC('l', 'a', 'r', 't');
constexpr u32 kLar2 = C_FOURCC('l', 'a', 'r', '2');
constexpr u32 kArt1 = C_FOURCC('a', 'r', 't', '1');
constexpr u32 kArt2 = C_FOURCC('a', 'r', 't', '2');
constexpr u32 kWsmp = C_FOURCC('w', 's', 'm', 'p');
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

// The first sublist of the given type: the region list of an instrument is
// its first "lrgn", as sonakit's lookups take it.
cDlsList* FirstSublist(const cDlsList* list, u32 type) {
  if (list == nullptr) return nullptr;
  for (u32 i = 0; i < list->listCount; ++i) {
    if (list->lists[i]->type == type) return list->lists[i];
  }
  return nullptr;
}

// One flag per articulation chunk of the owner's articulation lists.
void MirrorArticulations(const cDlsList* owner, std::vector<uint8>& flags) {
  for (u32 i = 0; i < owner->listCount; ++i) {
    const cDlsList* list = owner->lists[i];
    const bool level1 = list->type == kLart;
    if (!level1 && list->type != kLar2) continue;
    const u32 blockId = level1 ? kArt1 : kArt2;
    for (u32 c = 0; c < list->chunkCount; ++c) {
      if (list->chunks[c]->id == blockId) flags.push_back(level1 ? DLS_ART_LEVEL1 : DLS_ART_LEVEL2);
    }
  }
}

RegionNode MirrorRegion(const cDlsList* region) {
  RegionNode node;
  MirrorArticulations(region, node.articulations);
  for (u32 c = 0; c < region->chunkCount; ++c) {
    if (region->chunks[c]->id == kWsmp) node.waveSettings.push_back(1);
  }
  return node;
}

InstrumentNode MirrorInstrument(const cDlsList* instrument) {
  InstrumentNode node;
  MirrorArticulations(instrument, node.articulations);
  if (const cDlsList* regions = FirstSublist(instrument, kLrgn)) {
    node.regions.reserve(regions->listCount);
    for (u32 r = 0; r < regions->listCount; ++r)
      node.regions.push_back(MirrorRegion(regions->lists[r]));
  }
  return node;
}

WaveRecord MirrorWave(cDlsList* wave) {
  WaveRecord record;
  record.channels = cDlsWav_GetChannels(wave);
  record.bitsPerSample = cDlsWav_GetBitsPerSample(wave);
  record.sampleRate = cDlsWav_GetSamplesPerSec(wave);
  record.blockAlign = cDlsWav_GetBlockAlign(wave);
  u8* data = nullptr;
  u32 size = 0;
  cDlsWav_GetData(wave, &data, &size);
  const u32 bytesPerSample = static_cast<u32>(record.bitsPerSample) / 8;
  record.sampleCount = bytesPerSample != 0 ? static_cast<int32>(size / bytesPerSample) : 0;
  record.data = data;
  return record;
}

// Adds to the mirror the instruments and waves past those it already has.
void ExtendTree(DlsTree& tree, cDlsRoot* root) {
  if (const cDlsList* instruments = cDls_GetCollectionInstruments(root)) {
    for (u32 i = static_cast<u32>(tree.instruments.size()); i < instruments->listCount; ++i) {
      tree.instruments.push_back(MirrorInstrument(instruments->lists[i]));
    }
  }
  if (const cDlsList* pool = cDls_GetCollectionPool(root)) {
    for (u32 w = static_cast<u32>(tree.waves.size()); w < pool->listCount; ++w) {
      tree.waves.push_back(MirrorWave(pool->lists[w]));
    }
  }
}

// The articulation template table has one global Basic/Optional mode; it
// follows the open collection, whose lists are all brought to its level.
void FollowProfile(cDlsRoot* root, int type) {
  if (type == DLS_OPTIONAL) {
    cDls_ConvertBasicToOptional(root);
    cDlsArt_SetOptionalArtType();
  } else {
    cDlsArt_SetBasicArtType();
  }
  cDlsTesk_ConvertBipolarFlag(root);
}

// The file's name without folder and extension; empty when it has no
// extension.
wxString BaseName(const wxString& path) {
  const wxString name = path.AfterLast('/').AfterLast('\\');
  return name.Find('.', true) == wxNOT_FOUND ? wxString() : name.BeforeLast('.');
}

bool HasName(cDlsRoot* root) {
  s32 length = -1;
  const u8* text = cDls_GetDlsInfo(root, kInam, &length);
  return text != nullptr && length > 0 && text[0] != 0;
}

[[noreturn]] void ThrowFileError(const wxString& format, const wxString& path) {
  throw kxException(KX_FILE_ERROR, "%s", ToUtf8(wxString::Format(format, path)).c_str());
}

// A failed write, named with its reason; `error` is the errno of the failure.
[[noreturn]] void ThrowWriteError(const wxString& format, const wxString& path, int error) {
  ThrowFileError(format + "\n" + WriteFailureReason(error, path), path);
}

[[noreturn]] void ThrowUnwritableCollection(const wxString& path) {
  ThrowFileError(_("The %s could not be saved: the collection could not be put into a file."),
                 path);
}

}  // namespace

DlsDocument::DlsDocument(ListenerHub& hub, SynthesizerLibrary* synthesizer)
    : m_hub(hub), m_synthesizer(synthesizer) {}

DlsDocument::~DlsDocument() = default;

void DlsDocument::Broadcast(uint32 what) {
  kxMessage message = MakeViewMessage(what);
  m_hub.Broadcast(&message, nullptr);
}

DlsDocument::Collection DlsDocument::ReadCollection(const wxString& path, bool* whole) {
  try {
    // A whole file is read once, strictly; only a damaged one is read a
    // second time, leniently, for what can be kept of it.
    Collection strict = Checked(ReadCollectionFileOrThrow(ToKx(path), false));
    if (whole != nullptr) *whole = strict != nullptr;
    if (strict) return strict;
    return Checked(ReadCollectionFileOrThrow(ToKx(path), true));
  } catch (const kxException&) {
    throw kxException(KX_FILE_ERROR, "%s", ToUtf8(OpenFailureMessage(path)).c_str());
  }
}

DlsDocument::Collection DlsDocument::DecodeCollection(const uint8* image, uint32 size) {
  return Checked(Collection(cDlsDec(image, size, 1, nullptr)));
}

DlsDocument::Collection DlsDocument::Checked(Collection collection) {
  // The lenient reader takes any RIFF form; a WAV file is no collection.
  if (!collection || collection->type != kDlsForm) return nullptr;
  cDlsTesk_ConvertBipolarFlag(collection.get());
  return collection;
}

bool DlsDocument::Open(const wxString& path, const ReplaceQuestion& mayReplace) {
  bool whole = true;
  Collection collection = ReadCollection(path, &whole);
  const CollectionDamage damage = PrepareCollection(collection.get(), path);
  if (mayReplace && !mayReplace()) return false;
  return OpenCollection(std::move(collection), damage, path, !whole);
}

CollectionDamage DlsDocument::PrepareCollection(cDlsRoot* root, const wxString& path) {
  if (root == nullptr) ThrowFileError(_("the %s can not be loaded (File format error)"), path);
  // The counts are read before the filter sets the header and pool table to
  // what was read; what a damaged file lost is left out, so that what is
  // saved is whole, and a wave whose format could not be read goes with it
  // instead of passing for a compressed one.
  CollectionDamage damage = MendCollection(root);
  cDlsFilter_Filter(root);
  if (!cDlsCheck_Wave(root)) {
    ThrowFileError(_("The %s contains some compressed waves. These waves are not supported."),
                   path);
  }
  return damage;
}

bool DlsDocument::OpenCollection(Collection collection, const CollectionDamage& damage,
                                 const wxString& path, bool damaged) {
  cDlsRoot* root = collection.get();
  CompleteCollection(root);
  auto tree = std::make_unique<DlsTree>();
  tree->type = cDls_IsBasic(root) ? DLS_BASIC : DLS_OPTIONAL;
  FollowProfile(root, tree->type);
  if (!HasName(root)) cDls_SetDlsInfo(root, kInam, ToUtf8(BaseName(path)).c_str());
  ExtendTree(*tree, root);

  m_collection = std::move(collection);
  m_tree = std::move(tree);
  m_fileName = wxFileName(path);
  m_modified = false;
  const bool lost = damaged || damage.Any();
  m_damagedFile = lost ? path : wxString();
  m_damageReport = lost ? DescribeDamage(path, damage) : wxString();
  Broadcast(VM_DOC_OPENED);
  return true;
}

wxString DlsDocument::TakeDamageReport() {
  wxString report;
  report.swap(m_damageReport);
  return report;
}

bool DlsDocument::NewCollection() {
  m_fileName.Clear();
  m_modified = false;
  ForgetDamage();
  return InsertItem(DLS_COLLECTION, "New Collection", 0, -1, -1, -1, -1) &&
         CompleteCollection(m_collection.get());
}

void DlsDocument::ForgetDamage() {
  m_damagedFile.clear();
  m_damageReport.clear();
}

bool DlsDocument::Close() {
  if (!m_collection) return false;
  Broadcast(VM_SELECT_NONE);
  m_fileName.Clear();
  m_modified = false;
  ForgetDamage();
  m_collection.reset();
  m_tree.reset();
  Broadcast(VM_DOC_CLOSED);
  return true;
}

bool DlsDocument::Save(const wxString& path, bool checkPatches) {
  if (!m_collection) return false;
  const wxString target = path.empty() ? m_fileName.GetFullPath() : path;
  if (target.empty()) return false;
  if (checkPatches && HasDuplicateLocales(m_collection.get())) {
    const int answer = CurrentPrompts().MessageBox(
        _("Caution : There are instruments which have the same MSB, LSB and Patch parameters\n "
          "Do you want to save anyway ?"),
        _("Information"), wxYES_NO | wxCANCEL | wxCENTRE);
    if (answer != wxYES) return false;
  }
  if (!MayReplaceDamagedFile(target)) return false;
  if (!CompleteCollection(m_collection.get())) ThrowUnwritableCollection(target);
  // The writer fails without a system error only when the collection cannot
  // be put into a file.
  errno = 0;
  if (!WriteCollectionFile(ToKx(target), m_collection.get())) {
    if (errno == 0) ThrowUnwritableCollection(target);
    ThrowWriteError(_("The %s could not be saved."), target, errno);
  }
  m_fileName = wxFileName(target);
  m_modified = false;
  ForgetDamage();
  return true;
}

bool DlsDocument::MayReplaceDamagedFile(const wxString& target) const {
  if (m_damagedFile.empty() || !wxFileName(target).SameAs(wxFileName(m_damagedFile))) return true;
  const int answer = CurrentPrompts().MessageBox(
      wxString::Format(_("The %s was damaged when it was opened: saving replaces it with only "
                         "what could be read.\nDo you want to replace it?"),
                       target),
      _("Melvane Warning"), wxYES_NO | wxICON_WARNING);
  return answer == wxYES;
}

bool DlsDocument::SetFileName(const wxString& path) {
  m_fileName = wxFileName(path);
  return true;
}

wxFileName DlsDocument::GetFileName() const { return m_fileName; }

int DlsDocument::GetFileSize() const {
  u32 size = 0;
  if (!m_collection || !cDls_GetFileSize(m_collection.get(), &size)) return 0;
  return static_cast<int>(size);
}

bool DlsDocument::Import(const wxString& path, wxString& warning) {
  warning.clear();
  if (!m_collection) return false;
  // A damaged file is refused whole: what could be read of it would bring
  // regions without wave into the open collection.
  bool whole = true;
  Collection imported = ReadCollection(path, &whole);
  if (!imported || !whole || MendCollection(imported.get()).Mended() ||
      !cDlsFilter_Filter(imported.get())) {
    ThrowFileError(_("the %s is not correct (Format error)"), path);
  }
  if (GetCollectionType() == DLS_OPTIONAL) {
    if (cDls_IsBasic(imported.get())) {
      warning = _("The type of the imported DLS file has been changed from Basic to Optional.");
    }
    cDls_ConvertBasicToOptional(imported.get());
    cDlsTesk_ConvertBipolarFlag(imported.get());
  } else if (cDls_IsOptionnal(imported.get())) {
    FollowProfile(imported.get(), DLS_OPTIONAL);
    warning = _("The type of the current DLS has been changed from Basic to Optional.");
    SetType(0, DLS_OPTIONAL);
  }
  const bool copied = cDlsEdit_CopyAllInstrument(m_collection.get(), imported.get());
  imported.reset();
  BuildTree();
  m_modified = true;
  return copied;
}

bool DlsDocument::ExportItem(const wxString& path, int, int ins, int rgn) {
  // The sub-image functions count indexes in 16 bits only.
  const bool exists =
      rgn == -1 ? FindInstrumentNode(ins) != nullptr : FindRegionNode(ins, rgn) != nullptr;
  if (!exists || ins > UINT16_MAX || rgn > UINT16_MAX) return false;
  u8* image = nullptr;
  u32 size = 0;
  const u16 instrument = static_cast<u16>(ins);
  const bool built = rgn == -1
                         ? cDls_GetFileIns(m_collection.get(), instrument, &image, &size, nullptr)
                         : cDls_GetFileRgn(m_collection.get(), instrument, static_cast<u16>(rgn),
                                           &image, &size, nullptr);
  if (!built) return false;
  const LibraryBlock held(image);
  if (!WriteWholeFiles({{ToKx(path), image, size}})) {
    ThrowWriteError(_("The %s could not be written."), path, errno);
  }
  return true;
}

void DlsDocument::BuildTree() {
  if (m_collection && m_tree) ExtendTree(*m_tree, m_collection.get());
}

InstrumentNode* DlsDocument::FindInstrumentNode(int ins) {
  if (!m_tree || ins < 0 || static_cast<size_t>(ins) >= m_tree->instruments.size()) return nullptr;
  return &m_tree->instruments[static_cast<size_t>(ins)];
}

RegionNode* DlsDocument::FindRegionNode(int ins, int rgn) {
  InstrumentNode* instrument = FindInstrumentNode(ins);
  if (instrument == nullptr || rgn < 0 || static_cast<size_t>(rgn) >= instrument->regions.size()) {
    return nullptr;
  }
  std::vector<RegionNode>& regions = instrument->regions;
  return &regions[static_cast<size_t>(rgn)];
}

const WaveRecord* DlsDocument::FindWaveRecord(int wave) const {
  if (!m_tree || wave < 0 || static_cast<size_t>(wave) >= m_tree->waves.size()) return nullptr;
  return &m_tree->waves[static_cast<size_t>(wave)];
}
