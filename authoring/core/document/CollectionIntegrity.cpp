#include "document/CollectionIntegrity.h"

#include <sonakit/cDls.h>
#include <sonakit/cDlsIns.h>
#include <sonakit/cDlsMend.h>
#include <sonakit/cDlsPtbl.h>
#include <sonakit/cDlsRgn.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "hub/TextCrossing.h"

namespace {

constexpr u32 kLins = C_FOURCC('l', 'i', 'n', 's');
constexpr u32 kIns = C_FOURCC('i', 'n', 's', ' ');
constexpr u32 kLrgn = C_FOURCC('l', 'r', 'g', 'n');
constexpr u32 kRgn = C_FOURCC('r', 'g', 'n', ' ');
constexpr u32 kRgn2 = C_FOURCC('r', 'g', 'n', '2');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');
constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

cDlsList* SublistOrNew(cDlsRoot* root, u32 type) {
  if (cDlsList* list = cDls_GetDlsList(root, type)) return list;
  cDlsList* list = cDls_AddList(&root->lists, &root->listCount);
  if (list != nullptr) list->type = type;
  return list;
}

wxString InstrumentName(cDlsList* instrument) {
  s32 length = -1;
  const u8* text = cDls_GetDlsInfo(instrument, kInam, &length);
  if (text == nullptr || length <= 0) return wxString();
  // The stored text ends at its first zero byte or with its chunk, whichever
  // comes first: a damaged file need not end it with a zero.
  const char* name = reinterpret_cast<const char*>(text);
  return ToWx(name, strnlen(name, static_cast<size_t>(length)));
}

bool HasWave(cDlsList* region, u32 waves) {
  u32 wave = 0;
  return cDlsRgn_GetWaveIndex(region, &wave) && wave < waves;
}

bool IsRegion(const cDlsList* list) { return list->type == kRgn || list->type == kRgn2; }

// The instruments as the editing operations see them: the sublists of the
// first "lins", by position.
cDlsList* Instruments(cDlsRoot* root) { return cDls_GetDlsList(root, kLins); }

// Removes the regions of one instrument whose wave is missing; gives their
// positions in its region list, in order.
std::vector<u32> RemoveInstrumentRegionsWithoutWave(cDlsList* instrument, u32 waves) {
  std::vector<u32> removed;
  cDlsList* regions = cDls_GetDlsList(instrument, kLrgn);
  if (regions == nullptr) return removed;
  for (u32 r = regions->listCount; r-- > 0;) {
    if (IsRegion(regions->lists[r]) && !HasWave(regions->lists[r], waves)) {
      cDls_RemoveDlsList(regions, r);
      removed.insert(removed.begin(), r);
    }
  }
  if (!removed.empty()) cDlsIns_SetRegionCount(instrument, regions->listCount);
  return removed;
}

// Removes every region whose wave link is missing or names a wave past the
// end of the pool, keeping each instrument's region count right.
std::vector<RemovedRegions> RemoveRegionsWithoutWave(cDlsRoot* root) {
  std::vector<RemovedRegions> removed;
  cDlsList* instruments = Instruments(root);
  if (instruments == nullptr) return removed;
  const u32 waves = CountWaves(root);
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (instrument->type != kIns) continue;
    std::vector<u32> regions = RemoveInstrumentRegionsWithoutWave(instrument, waves);
    if (!regions.empty()) removed.push_back({InstrumentName(instrument), std::move(regions)});
  }
  return removed;
}

// One line per instrument at most; a long list ends in a count of the rest.
constexpr size_t kListedInstruments = 12;

wxString RegionList(const std::vector<RemovedRegions>& removed) {
  wxString text;
  for (size_t i = 0; i < removed.size() && i < kListedInstruments; ++i) {
    const RemovedRegions& lost = removed[i];
    wxString regions;
    for (u32 region : lost.regions) {
      regions << (regions.empty() ? "" : ", ") << region;
    }
    const wxString name = lost.instrument.empty() ? _("Instrument") : lost.instrument;
    text << "\n" << wxString::Format(_("%s: Region %s"), name, regions);
  }
  if (removed.size() > kListedInstruments) {
    text << "\n"
         << wxString::Format(_("and %d more instruments"),
                             static_cast<int>(removed.size() - kListedInstruments));
  }
  return text;
}

// One count of the report: what was read of what the file announced, or,
// when the file's own count could not be read, that count's reason.
wxString ReadCount(const wxString& ofAnnounced, const wxString& unannounced, u32 read,
                   const std::optional<u32>& announced) {
  return announced ? wxString::Format(ofAnnounced, read, std::max(read, *announced))
                   : wxString::Format(unannounced, read);
}

}  // namespace

AnnouncedCounts ReadAnnouncedCounts(cDlsRoot* root) {
  AnnouncedCounts counts;
  u32 count = 0;
  if (cDls_GetInsCount(root, &count)) counts.instruments = count;
  if (cDlsPtbl_GetCue(cDls_GetChunk(root, kPtbl), &count)) counts.waves = count;
  return counts;
}

u32 CountInstruments(cDlsRoot* root) {
  const cDlsList* instruments = Instruments(root);
  u32 count = 0;
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    if (instruments->lists[i]->type == kIns) ++count;
  }
  return count;
}

u32 CountWaves(cDlsRoot* root) {
  u32 count = 0;
  while (cDls_GetWaveList(root, static_cast<s32>(count)) != nullptr) ++count;
  return count;
}

Mending MendCollection(cDlsRoot* root) {
  Mending mending;
  mending.unreadableItems = cDlsMend_RemoveUnreadableItems(root);
  mending.unreadableItems += cDlsMend_RemoveStrayItems(root);
  // An empty text list loses nothing: it goes without a word.
  cDlsMend_RemoveEmptyInfoLists(root);
  mending.mendedItems = cDlsMend_FitCountedChunks(root) + cDlsMend_AddMissingRegionLists(root) +
                        cDlsMend_FitWaveFormats(root);
  mending.unplayableWaves = cDlsMend_RemoveUnplayableWaves(root);
  mending.regions = RemoveRegionsWithoutWave(root);
  return mending;
}

bool CompleteCollection(cDlsRoot* root) {
  cDlsList* instruments = SublistOrNew(root, kLins);
  return instruments != nullptr && SublistOrNew(root, kWvpl) != nullptr &&
         cDls_SetInsCount(root, instruments->listCount) && cDlsPtbl_UpdatePtbl(root);
}

bool HasDuplicateLocales(cDlsRoot* root) {
  using Locale = std::tuple<u8, u8, u8, u8>;
  std::vector<Locale> seen;
  const cDlsList* instruments = Instruments(root);
  const u32 count = instruments != nullptr ? instruments->listCount : 0;
  for (u32 i = 0; i < count; ++i) {
    Locale locale{};
    auto& [msb, lsb, program, drum] = locale;
    if (!cDls_GetMidiLocale(root, static_cast<s32>(i), &msb, &lsb, &program, &drum)) continue;
    for (const Locale& other : seen) {
      if (other == locale) return true;
    }
    seen.push_back(locale);
  }
  return false;
}

wxString DescribeDamage(const wxString& path, const CollectionDamage& damage, cDlsRoot* root) {
  const Mending& mending = damage.mending;
  wxString text = wxString::Format(_("The %s is damaged. Only what could be read is shown."), path);
  text << "\n\n"
       << ReadCount(_("Instruments read: %u of %u"),
                    _("Instruments read: %u (the collection header that gives their number "
                      "could not be read)"),
                    CountInstruments(root), damage.announced.instruments)
       << "\n"
       << ReadCount(_("Waves read: %u of %u"),
                    _("Waves read: %u (the pool table that gives their number could not be read)"),
                    CountWaves(root), damage.announced.waves);
  if (mending.unplayableWaves != 0) {
    text << "\n"
         << wxString::Format(
                _("Waves removed because their samples or format could not be read: %u"),
                mending.unplayableWaves);
  }
  if (mending.unreadableItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks removed: %u"), mending.unreadableItems);
  }
  if (mending.mendedItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks mended: %u"), mending.mendedItems);
  }
  if (!mending.regions.empty()) {
    text << "\n\n"
         << _("These regions used waves that could not be read and were removed:")
         << RegionList(mending.regions);
  }
  text << "\n\n" << _("Saving over the damaged file asks first; Save As keeps it as it is.");
  return text;
}
