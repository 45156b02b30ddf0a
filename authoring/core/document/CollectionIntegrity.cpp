#include "document/CollectionIntegrity.h"

#include <sonakit/cDls.h>
#include <sonakit/cDlsMend.h>
#include <sonakit/cDlsPtbl.h>
#include <wx/intl.h>

#include <algorithm>
#include <tuple>

#include "hub/TextCrossing.h"

namespace {

constexpr u32 kLins = C_FOURCC('l', 'i', 'n', 's');
constexpr u32 kWvpl = C_FOURCC('w', 'v', 'p', 'l');

cDlsList* SublistOrNew(cDlsRoot* root, u32 type) {
  if (cDlsList* list = cDls_GetDlsList(root, type)) return list;
  cDlsList* list = cDls_AddList(&root->lists, &root->listCount);
  if (list != nullptr) list->type = type;
  return list;
}

// The instruments as the editing operations see them: the sublists of the
// collection's "lins".
cDlsList* Instruments(cDlsRoot* root) { return cDls_GetCollectionInstruments(root); }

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
    text << "\n" << wxString::Format(more, static_cast<unsigned>(items - kListedItems));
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
                 lines, _("and %u more instruments"));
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
  return Section(heading, lines, _("and %u more instruments"));
}

wxString WaveLine(const MendedItem& wave) {
  wxString line = wxString::Format(_("Wave %u"), wave.position);
  if (!wave.name.empty()) line << ": " << wave.name;
  return line;
}

// The waves read up to where the next one's header stands, each with the
// bytes it lost or gained.
wxString ResizedWaveSection(const std::vector<ResizedWave>& waves) {
  std::vector<wxString> lines;
  for (const ResizedWave& wave : waves) {
    const auto bytes = static_cast<unsigned>(wave.by < 0 ? -int64_t{wave.by} : wave.by);
    lines.push_back(WaveLine(wave.wave)
                    << " "
                    << wxString::Format(wave.by < 0 ? _("(shortened by %u bytes)")
                                                    : _("(lengthened by %u bytes)"),
                                        bytes));
  }
  return Section(_("These waves were damaged and were read up to the next wave's header:"), lines,
                 _("and %u more waves"));
}

wxString WaveSection(const wxString& heading, const std::vector<MendedItem>& waves) {
  std::vector<wxString> lines;
  for (const MendedItem& wave : waves) lines.push_back(WaveLine(wave));
  return Section(heading, lines, _("and %u more waves"));
}

// The waves past the last one read, by position: the first ones listed,
// the others counted.
wxString UnreadWaveSection(u32 first, u32 count) {
  std::vector<wxString> lines;
  for (u32 i = 0; i < count && i < kListedItems; ++i) {
    lines.push_back(wxString::Format(_("Wave %u"), first + i));
  }
  return Section(_("These waves could not be read:"), lines, _("and %u more waves"), count);
}

wxString HeaderlessInstrumentSection(const std::vector<MendedItem>& instruments) {
  std::vector<wxString> lines;
  for (const MendedItem& instrument : instruments) {
    lines.push_back(instrument.name.empty()
                        ? wxString::Format(_("Instrument %u"), instrument.position)
                        : instrument.name);
  }
  return Section(_("These instruments had no header and were removed:"), lines,
                 _("and %u more instruments"));
}

// Each instrument left out by its name alone: its position among those
// left out tells the user nothing.
wxString LeftOutInstrumentSection(const std::vector<MendedItem>& instruments) {
  std::vector<wxString> lines;
  for (const MendedItem& instrument : instruments)
    lines.push_back(InstrumentLabel(instrument.name));
  return Section(_("These instruments stood outside the collection's instrument list and were left "
                   "out:"),
                 lines, _("and %u more instruments"));
}

// The wordings of one count of the report.
struct CountWording {
  wxString ofAnnounced;    // no more were read than the file announces
  wxString pastAnnounced;  // more were read than the file announces
  wxString unannounced;    // the file's own count could not be read
};

// One count of the report: what was read beside what the file announced,
// or, when the file's own count could not be read, that count's reason.
wxString ReadCount(const CountWording& wording, u32 read, const std::optional<u32>& announced) {
  if (!announced) return wxString::Format(wording.unannounced, read);
  return wxString::Format(read > *announced ? wording.pastAnnounced : wording.ofAnnounced, read,
                          *announced);
}

// The text of a name the library copied, empty when it had none.
wxString NameText(const char* name) { return name != nullptr ? ToWx(name) : wxString(); }

std::vector<MendedItem> ItemsOf(const cDlsMendItems& items) {
  std::vector<MendedItem> out;
  for (u32 i = 0; i < items.count; ++i) {
    out.push_back({items.items[i].position, NameText(items.items[i].name)});
  }
  return out;
}

std::vector<ResizedWave> ResizedOf(const cDlsMendResizedItems& items) {
  std::vector<ResizedWave> out;
  for (u32 i = 0; i < items.count; ++i) {
    const cDlsMendResized& resized = items.items[i];
    out.push_back({{resized.item.position, NameText(resized.item.name)}, resized.by});
  }
  return out;
}

std::vector<RemovedRegions> RegionsOf(const cDlsMendRegionLosses& losses) {
  std::vector<RemovedRegions> out;
  for (u32 i = 0; i < losses.count; ++i) {
    const cDlsMendRegions& lost = losses.instruments[i];
    out.push_back({NameText(lost.instrument.name), {lost.regions, lost.regions + lost.count}});
  }
  return out;
}

std::vector<UnreadRegions> UnreadRegionsOf(const cDlsMendAccount& account) {
  std::vector<UnreadRegions> out;
  for (u32 i = 0; i < account.shortInstrumentCount; ++i) {
    const cDlsMendShortInstrument& instrument = account.shortInstruments[i];
    out.push_back({NameText(instrument.instrument.name), instrument.held, instrument.announced});
  }
  return out;
}

std::optional<u32> CountIf(cBool known, u32 count) {
  return known ? std::optional<u32>(count) : std::nullopt;
}

CollectionDamage DamageOf(const cDlsMendAccount& account) {
  CollectionDamage damage;
  damage.announcedInstruments = CountIf(account.hasInstrumentCount, account.announcedInstruments);
  damage.announcedWaves = CountIf(account.hasWaveCount, account.announcedWaves);
  damage.instrumentsRead = account.instrumentsRead;
  damage.wavesRead = account.wavesRead;
  damage.unreadRegions = UnreadRegionsOf(account);
  damage.removedItems = account.itemsRemoved;
  damage.mendedItems = account.itemsMended;
  damage.poolEntriesMended = account.poolEntriesMended;
  damage.bytesAfterForm = account.bytesAfterForm;
  damage.headerlessInstruments = ItemsOf(account.headerlessInstruments);
  damage.leftOutInstruments = ItemsOf(account.leftOutInstruments);
  damage.unplayableWaves = ItemsOf(account.unplayableWaves);
  damage.shortenedWaves = ItemsOf(account.shortenedWaves);
  damage.twiceHeldWaves = ItemsOf(account.twiceHeldWaves);
  damage.resizedWaves = ResizedOf(account.resizedWaves);
  damage.firstUnreadWave = account.firstUnreadWave;
  damage.unreadWaves = account.unreadWaves;
  damage.damagedRegions = RegionsOf(account.damagedRegions);
  damage.lostRegions = RegionsOf(account.lostRegions);
  return damage;
}

// True when a count the file announces is more than was read, or could not
// be read.
bool FallsShort(const std::optional<u32>& announced, u32 read) {
  return !announced || *announced > read;
}

}  // namespace

bool CollectionDamage::Mended() const {
  return removedItems != 0 || mendedItems != 0 || poolEntriesMended != 0 || bytesAfterForm != 0 ||
         !headerlessInstruments.empty() || !leftOutInstruments.empty() ||
         !unplayableWaves.empty() || !shortenedWaves.empty() || !twiceHeldWaves.empty() ||
         !resizedWaves.empty() || !damagedRegions.empty() || !lostRegions.empty();
}

bool CollectionDamage::Any() const {
  return Mended() || !unreadRegions.empty() || unreadWaves != 0 ||
         FallsShort(announcedInstruments, instrumentsRead) || FallsShort(announcedWaves, wavesRead);
}

CollectionDamage MendCollection(cDlsRoot* root) {
  cDlsMendAccount account{};
  cDlsMend_Collection(root, &account);
  CollectionDamage damage = DamageOf(account);
  cDlsMend_ReleaseAccount(&account);
  return damage;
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

wxString DescribeDamage(const wxString& path, const CollectionDamage& damage) {
  wxString text = wxString::Format(_("The %s is damaged. Only what could be read is shown."), path);
  text << "\n\n"
       << ReadCount({_("Instruments read: %u of %u"),
                     _("Instruments read: %u (the collection header gives their number as %u)"),
                     _("Instruments read: %u (the collection header that gives their number "
                       "could not be read)")},
                    damage.instrumentsRead, damage.announcedInstruments)
       << "\n"
       << ReadCount({_("Waves read: %u of %u"),
                     _("Waves read: %u (the pool table gives their number as %u)"),
                     _("Waves read: %u (the pool table that gives their number could not be "
                       "read)")},
                    damage.wavesRead, damage.announcedWaves);
  if (damage.removedItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks removed: %u"), damage.removedItems);
  }
  if (damage.mendedItems != 0) {
    text << "\n" << wxString::Format(_("Damaged chunks mended: %u"), damage.mendedItems);
  }
  if (damage.poolEntriesMended != 0) {
    text << "\n" << wxString::Format(_("Pool table offsets mended: %u"), damage.poolEntriesMended);
  }
  if (damage.bytesAfterForm != 0) {
    text << "\n"
         << wxString::Format(_("Bytes after the collection left out: %u"), damage.bytesAfterForm);
  }
  text << UnreadRegionSection(damage.unreadRegions)
       << HeaderlessInstrumentSection(damage.headerlessInstruments)
       << LeftOutInstrumentSection(damage.leftOutInstruments)
       << ResizedWaveSection(damage.resizedWaves)
       << WaveSection(_("These waves could not be played and were removed:"),
                      damage.unplayableWaves)
       << WaveSection(_("These waves were cut short; their whole samples were kept:"),
                      damage.shortenedWaves)
       << WaveSection(_("These waves held a chunk twice; the copy that fits the wave was kept:"),
                      damage.twiceHeldWaves)
       << UnreadWaveSection(damage.firstUnreadWave, damage.unreadWaves)
       << RegionSection(_("These regions were damaged and were removed:"), damage.damagedRegions)
       << RegionSection(_("These regions used waves that could not be read and were removed:"),
                        damage.lostRegions);
  text << "\n\n" << _("Saving over the damaged file asks first; Save As keeps it as it is.");
  return text;
}
