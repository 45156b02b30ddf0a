// The registry of holiday authorities and the week-end authority.
#include "dates/kxDateInternal.h"
#include "kxcore/kxArray.h"
#include "kxcore/kxDateTime.h"

using namespace kxdate;

// Decides which days are holidays by asking a shared list of registered authorities;
// kxDateTimeWorkDays is the one that reports Saturdays and Sundays. The list holds raw pointers
// and takes ownership of them: AddAuthority hands one over and ClearAllAuthorities deletes it.
// Range queries fill a caller's list with heap-allocated dates, merged from the authorities and
// sorted.
kxArrayBase kxDateTimeHolidayAuthority::ms_authorities(20);

namespace {

kxDateTimeHolidayAuthority* AuthorityAt(int32 index) {
  return static_cast<kxDateTimeHolidayAuthority*>(
      kxDateTimeHolidayAuthority::ms_authorities.ItemAt(index));
}

int32 AuthorityCount() {
  return static_cast<int32>(kxDateTimeHolidayAuthority::ms_authorities.CountItems());
}

// qsort order of two slots holding kxDateTime pointers.
int32 CompareDateSlots(const void* a, const void* b) {
  const kxDateTime* first = *static_cast<kxDateTime* const*>(a);
  const kxDateTime* second = *static_cast<kxDateTime* const*>(b);
  if (first->IsEqualTo(*second)) return 0;
  return first->IsEarlierThan(*second) ? -1 : 1;
}

// Appends heap copies of first, first + 1 week, ... up to last.
void AppendWeekly(kxDateTime day, const kxDateTime& last, kxArrayBase& holidays) {
  // A first day already later than the last adds nothing, which is how a range without a Saturday
  // or Sunday ends up empty.
  for (; !day.IsLaterThan(last); day += kxDateSpan::Week()) {
    holidays.AddItem(new kxDateTime(day));
  }
}

}  // namespace

kxDateTimeHolidayAuthority::~kxDateTimeHolidayAuthority() = default;

void kxDateTimeHolidayAuthority::AddAuthority(kxDateTimeHolidayAuthority* auth) {
  // The authority must come from new and be added once, since ClearAllAuthorities deletes each
  // entry.
  if (auth != nullptr) ms_authorities.AddItem(auth);
}

void kxDateTimeHolidayAuthority::ClearAllAuthorities() {
  for (int32 i = 0; i < AuthorityCount(); ++i) delete AuthorityAt(i);
  ms_authorities.MakeEmpty();
}

bool kxDateTimeHolidayAuthority::IsHoliday(const kxDateTime& dt) {
  for (int32 i = 0; i < AuthorityCount(); ++i) {
    // One authority saying yes is enough; with an empty registry no day is a holiday.
    if (AuthorityAt(i)->DoIsHoliday(dt)) return true;
  }
  return false;
}

uint32_t kxDateTimeHolidayAuthority::GetHolidaysInRange(const kxDateTime& start,
                                                        const kxDateTime& end,
                                                        kxArrayBase& holidays) {
  holidays.MakeEmpty();
  for (int32 i = 0; i < AuthorityCount(); ++i) {
    // Each authority gets its own list because DoGetHolidaysInRange may empty the one it is given,
    // as kxDateTimeWorkDays does.
    kxArrayBase found(20);
    AuthorityAt(i)->DoGetHolidaysInRange(start, end, found);
    holidays.AddList(&found);
  }
  // The week-end authority lists its Saturdays before its Sundays, so the merged list needs
  // sorting. A day reported by two authorities stays in it twice.
  holidays.SortItems(CompareDateSlots);
  return holidays.CountItems();
}

bool kxDateTime::IsWorkDay(Country) const { return !kxDateTimeHolidayAuthority::IsHoliday(*this); }

bool kxDateTimeWorkDays::DoIsHoliday(const kxDateTime& dt) const {
  const kxDateTime::WeekDay wday = dt.GetWeekDay();
  return wday == kxDateTime::Sat || wday == kxDateTime::Sun;
}

uint32_t kxDateTimeWorkDays::DoGetHolidaysInRange(const kxDateTime& start, const kxDateTime& end,
                                                  kxArrayBase& holidays) const {
  if (start.IsLaterThan(end)) {
    KX_DATE_CHECK_FAILED("_T(\"invalid date range in GetHolidaysInRange\")");
    return 0;
  }
  holidays.MakeEmpty();
  AppendWeekly(start.GetNextWeekDay(kxDateTime::Sat), end.GetPrevWeekDay(kxDateTime::Sat),
               holidays);
  AppendWeekly(start.GetNextWeekDay(kxDateTime::Sun), end.GetPrevWeekDay(kxDateTime::Sun),
               holidays);
  return holidays.CountItems();
}
