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
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');
constexpr u32 kPtbl = C_FOURCC('p', 't', 'b', 'l');
constexpr u32 kInam = C_FOURCC('I', 'N', 'A', 'M');

cDlsList* SublistOrNew(cDlsRoot* root, u32 type) {
  if (cDlsList* list = cDls_GetDlsList(root, type)) return list;
  cDlsList* list = cDls_AddList(&root->lists, &root->listCount);
  if (list != nullptr) list->type = type;
  return list;
}

// The name of an instrument or wave.
wxString ItemName(cDlsList* item) {
  s32 length = -1;
  const u8* text = cDls_GetDlsInfo(item, kInam, &length);
  if (text == nullptr || length <= 0) return wxString();
  // The stored text ends at its first zero byte or with its chunk, whichever
  // comes first: a damaged file need not end it with a zero.
  const char* name = reinterpret_cast<const char*>(text);
  return ToWx(name, strnlen(name, static_cast<size_t>(length)));
}

// The instruments as the editing operations see them: the sublists of the
// collection's "lins".
cDlsList* Instruments(cDlsRoot* root) { return cDls_GetCollectionInstruments(root); }

// The regions the mending removed, by loss, and the instrument each list's
// last line is of: the regions of one instrument are told one after another.
struct RegionNotes {
  Mending& mending;
  const cDlsList* lastOwner[2] = {nullptr, nullptr};
};

// Notes a region the mending removed on its instrument's line of the list
// for its loss.
void NoteRegion(void* context, cDlsList* instrument, u32 region, cDlsMendRegionLoss loss) {
  RegionNotes& notes = *static_cast<RegionNotes*>(context);
  const bool damaged = loss == cDLSMEND_REGION_DAMAGED;
  std::vector<RemovedRegions>& removed =
      damaged ? notes.mending.damagedRegions : notes.mending.regions;
  if (removed.empty() || notes.lastOwner[damaged] != instrument) {
    removed.push_back({ItemName(instrument), {}});
    notes.lastOwner[damaged] = instrument;
  }
  removed.back().regions.push_back(region);
}

std::vector<UnreadRegions> FindUnreadRegions(cDlsRoot* root) {
  std::vector<UnreadRegions> unread;
  cDlsList* instruments = Instruments(root);
  for (u32 i = 0; instruments != nullptr && i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    const u32 read = cDlsMend_CountRegionsHeld(instrument);
    u32 announced = 0;
    if (instrument->type == kIns && cDlsIns_GetRegionCount(instrument, &announced) &&
        read < announced) {
      unread.push_back({ItemName(instrument), read, announced});
    }
  }
  return unread;
}

// Notes an item the mending removed or cut short in the list `context`
// points to.
void NoteItem(void* context, cDlsList* item, u32 position) {
  static_cast<std::vector<MendedItem>*>(context)->push_back({position, ItemName(item)});
}

// The counts of the collection header and the pool table that announce
// fewer instruments or waves than the collection holds: a reader that
// trusts them loses the others. Saving sets them anew.
u32 CountsBelowHeld(cDlsRoot* root) {
  u32 below = 0;
  u32 count = 0;
  if (cDls_GetInsCount(root, &count) && count < CountInstruments(root)) ++below;
  if (cDlsPtbl_GetCue(cDls_GetChunk(root, kPtbl), &count) && count < CountWaves(root)) ++below;
  return below;
}

// One line per item at most; a long list ends in a count of the rest.
constexpr size_t kListedItems = 12;

// A section of the report: its heading, then its lines; `more` counts those
// past the listed ones, of `items` in all (the lines given, unless a caller
// gives only the first of many).
wxString Section(const wxString& heading, const std::vector<wxString>& lines, const wxString& more,
                 size_t items = 0) {
  if (lines.empty()) return wxString();
  items = std::max(items, lines.size());
  wxString text = "\n\n" + heading;
  for (size_t i = 0; i < lines.size() && i < kListedItems; ++i) text << "\n" << lines[i];
  if (items > kListedItems) {
    text << "\n" << wxString::Format(more, static_cast<int>(items - kListedItems));
  }
  return text;
}

wxString InstrumentLabel(const wxString& name) { return name.empty() ? _("Instrument") : name; }

wxString UnreadRegionSection(const std::vector<UnreadRegions>& unread) {
  std::vector<wxString> lines;
  for (const UnreadRegions& instrument : unread) {
    lines.push_back(wxString::Format(_("%s: %u of %u regions read"),
                                     InstrumentLabel(instrument.instrument), instrument.read,
                                     instrument.announced));
  }
  return Section(_("These instruments hold fewer regions than they announce; the others could "
                   "not be read:"),
                 lines, _("and %d more instruments"));
}

wxString RegionSection(const wxString& heading, const std::vector<RemovedRegions>& removed) {
  std::vector<wxString> lines;
  for (const RemovedRegions& lost : removed) {
    wxString regions;
    for (u32 region : lost.regions) {
      regions << (regions.empty() ? "" : ", ") << region;
    }
    lines.push_back(
        wxString::Format(_("%s: Region %s"), InstrumentLabel(lost.instrument), regions));
  }
  return Section(heading, lines, _("and %d more instruments"));
}

wxString WaveSection(const wxString& heading, const std::vector<MendedItem>& waves) {
  std::vector<wxString> lines;
  for (const MendedItem& wave : waves) {
    wxString line = wxString::Format(_("Wave %u"), wave.position);
    if (!wave.name.empty()) line << ": " << wave.name;
    lines.push_back(line);
  }
  return Section(heading, lines, _("and %d more waves"));
}

// The waves past the last one read, by position: the first ones listed,
// the others counted.
wxString UnreadWaveSection(u32 first, u32 count) {
  std::vector<wxString> lines;
  for (u32 i = 0; i < count && i < kListedItems; ++i) {
    lines.push_back(wxString::Format(_("Wave %u"), first + i));
  }
  return Section(_("These waves could not be read:"), lines, _("and %d more waves"), count);
}

wxString HeaderlessInstrumentSection(const std::vector<MendedItem>& instruments) {
  std::vector<wxString> lines;
  for (const MendedItem& instrument : instruments) {
    lines.push_back(instrument.name.empty()
                        ? wxString::Format(_("Instrument %u"), instrument.position)
                        : instrument.name);
  }
  return Section(_("These instruments had no header and were removed:"), lines,
                 _("and %d more instruments"));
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
  counts.regions = FindUnreadRegions(root);
  counts.moreThanHeld = counts.instruments.value_or(0) > CountInstruments(root) ||
                        counts.waves.value_or(0) > CountWaves(root) || !counts.regions.empty();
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

Mending MendCollection(cDlsRoot* root, std::optional<u32> announcedWaves) {
  Mending mending;
  mending.poolEntriesMended = root->poolEntriesMended;
  mending.bytesAfterForm = root->bytesAfterForm;
  mending.mendedItems = cDlsMend_CountListsSizedOtherwise(root) + CountsBelowHeld(root);
  // What the reader passed over is lost as much as what the mending removes.
  mending.unreadableItems = root->itemsPassedOver + cDlsMend_RemoveLaterCollectionLists(root);
  mending.mendedItems += cDlsMend_RetypeCollectionLists(root) + cDlsMend_RetypeRegionLists(root);
  mending.unreadableItems += cDlsMend_RemoveUnreadableItems(root);
  mending.unreadableItems += cDlsMend_RemoveStrayItems(root) + cDlsMend_RemoveLaterCopies(root);
  // An empty text list loses nothing: it goes without a word.
  cDlsMend_RemoveEmptyInfoLists(root);
  mending.mendedItems += cDlsMend_FitCountedChunks(root) + cDlsMend_FitFixedChunks(root) +
                         cDlsMend_FitFewerRegionCounts(root) + cDlsMend_FitRegionRanges(root);
  cDlsMend_RemoveHeaderlessInstruments(root, NoteItem, &mending.headerlessInstruments);
  mending.mendedItems += cDlsMend_AddMissingRegionLists(root);
  mending.firstUnreadWave = CountWaves(root);
  mending.unreadWaves =
      announcedWaves.value_or(0) - std::min(announcedWaves.value_or(0), mending.firstUnreadWave);
  cDlsMend_RemoveUnplayableWaves(root, NoteItem, &mending.unplayableWaves);
  mending.mendedItems += cDlsMend_FitWaveFormats(root) +
                         cDlsMend_KeepWholeFrames(root, NoteItem, &mending.shortenedWaves);
  // Without the pool table nothing tells a damaged link from a lost wave;
  // the pool is then taken as cut short.
  RegionNotes notes{mending};
  cDlsMend_RemoveRegionsWithoutWave(root, announcedWaves.value_or(UINT32_MAX), NoteRegion, &notes);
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
  if (mending.unreadableItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks removed: %u"), mending.unreadableItems);
  }
  if (mending.mendedItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks mended: %u"), mending.mendedItems);
  }
  if (mending.poolEntriesMended != 0) {
    text << "\n" << wxString::Format(_("Pool table offsets mended: %u"), mending.poolEntriesMended);
  }
  if (mending.bytesAfterForm != 0) {
    text << "\n"
         << wxString::Format(_("Bytes after the collection left out: %u"), mending.bytesAfterForm);
  }
  text << UnreadRegionSection(damage.announced.regions)
       << HeaderlessInstrumentSection(mending.headerlessInstruments)
       << WaveSection(_("These waves could not be played and were removed:"),
                      mending.unplayableWaves)
       << WaveSection(_("These waves were cut short; their whole samples were kept:"),
                      mending.shortenedWaves)
       << UnreadWaveSection(mending.firstUnreadWave, mending.unreadWaves)
       << RegionSection(_("These regions were damaged and were removed:"), mending.damagedRegions)
       << RegionSection(_("These regions used waves that could not be read and were removed:"),
                        mending.regions);
  text << "\n\n" << _("Saving over the damaged file asks first; Save As keeps it as it is.");
  return text;
}
