// Holiday authorities and work days.
#include <gtest/gtest.h>

#include <vector>

#include "date_test_support.h"
#include "kxcore/kxArray.h"
#include "kxcore/kxDateTime.h"

using DT = kxDateTime;

namespace {

// Clears the registry around each test and frees the dates a list holds.
class HolidayTest : public datetest::ZoneTest {
 protected:
  // The registry is static and outlives each fixture, so it is emptied on entry as well as on
  // exit; a test then starts from zero authorities whatever ran before it.
  HolidayTest() { kxDateTimeHolidayAuthority::ClearAllAuthorities(); }
  ~HolidayTest() override {
    FreeDates();
    kxDateTimeHolidayAuthority::ClearAllAuthorities();
  }

  // The listed dates as (day of month, hour) pairs, in list order.
  std::vector<std::pair<int, int>> Listed() const {
    // The array holds untyped pointers, so each item is cast back to the date type it was added
    // as.
    std::vector<std::pair<int, int>> out;
    for (uint32 i = 0; i < m_list.CountItems(); ++i) {
      const DT* dt = static_cast<const DT*>(m_list.ItemAt(static_cast<int32>(i)));
      out.emplace_back(dt->GetDay(), dt->GetHour());
    }
    return out;
  }

  // Emptying the list after the deletes matters: a test may call this midway and the destructor
  // calls it again, which would otherwise delete the same dates twice.
  void FreeDates() {
    for (uint32 i = 0; i < m_list.CountItems(); ++i) {
      delete static_cast<DT*>(m_list.ItemAt(static_cast<int32>(i)));
    }
    m_list.MakeEmpty();
  }

  // Filled by GetHolidaysInRange with dates allocated on the heap. The fixture owns them from then
  // on.
  kxArrayBase m_list;
};

// An authority that counts how often it is destroyed and declares one day.
class OneDay : public kxDateTimeHolidayAuthority {
 public:
  // The counter is borrowed, so it must outlive the authority, whose destructor writes through it.
  OneDay(int mday, int* destroyed) : m_mday(mday), m_destroyed(destroyed) {}
  ~OneDay() override { ++*m_destroyed; }

 protected:
  // Only the day of the month is compared, so the day is a holiday in every month and year.
  bool DoIsHoliday(const DT& dt) const override { return dt.GetDay() == m_mday; }
  // Reports m_mday in the start's month without checking it against the range, so callers here
  // must pass a range that covers that day. The return value is the number of dates added.
  uint32_t DoGetHolidaysInRange(const DT& start, const DT&, kxArrayBase& holidays) const override {
    holidays.AddItem(new DT(static_cast<uint16>(m_mday), start.GetMonth(), start.GetYear()));
    return 1;
  }

 private:
  int m_mday;
  int* m_destroyed;
};

TEST_P(HolidayTest, EmptyRegistryHasNoHolidays) {
  // 18 June 2005 is a Saturday: with no authority registered even a weekend day counts as a work
  // day.
  const DT saturday(18, DT::Jun, 2005);
  EXPECT_FALSE(kxDateTimeHolidayAuthority::IsHoliday(saturday));
  EXPECT_TRUE(saturday.IsWorkDay());
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(1, DT::Jun, 2005),
                                                           DT(30, DT::Jun, 2005), m_list),
            0u);
  // A null authority is ignored and takes no slot, so the count stays at 0.
  kxDateTimeHolidayAuthority::AddAuthority(nullptr);
  EXPECT_EQ(kxDateTimeHolidayAuthority::ms_authorities.CountItems(), 0u);
}

TEST_P(HolidayTest, WeekEndsAreHolidays) {
  kxDateTimeHolidayAuthority::AddAuthority(new kxDateTimeWorkDays);
  // 17 June 2005 is a Friday and 20 June a Monday, so the rows straddle both edges of the weekend.
  const struct {
    int mday;
    bool holiday;
  } cases[] = {{17, false}, {18, true}, {19, true}, {20, false}};
  for (const auto& c : cases) {
    // At 23:30 local time, UTC is already on the next day in zones west of it, so the week day
    // must come from the local date.
    const DT dt(static_cast<uint16>(c.mday), DT::Jun, 2005, 23, 30);
    EXPECT_EQ(kxDateTimeHolidayAuthority::IsHoliday(dt), c.holiday) << c.mday;
    EXPECT_EQ(dt.IsWorkDay(), !c.holiday) << c.mday;
  }
}

TEST_P(HolidayTest, WeekEndsInARangeComeSorted) {
  kxDateTimeHolidayAuthority::AddAuthority(new kxDateTimeWorkDays);
  // From Monday the 6th to Sunday the 19th. The last hit equals the end exactly, which shows that
  // the end is inclusive.
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(6, DT::Jun, 2005),
                                                           DT(19, DT::Jun, 2005), m_list),
            4u);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{11, 0}, {12, 0}, {18, 0}, {19, 0}}));
  // The first four dates are freed before the list is reused, as the last check expects a single
  // entry.
  FreeDates();
  // The candidates carry the start's time of day: the only Saturday lies after the end.
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(6, DT::Jun, 2005, 12),
                                                           DT(11, DT::Jun, 2005, 9), m_list),
            0u);
  // Moving the end from 9:00 to 13:00 lets in the candidate at 12:00 on Saturday the 11th.
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(6, DT::Jun, 2005, 12),
                                                           DT(11, DT::Jun, 2005, 13), m_list),
            1u);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{11, 12}}));
}

TEST_P(HolidayTest, SeveralAuthoritiesEachReportTheirDates) {
  kxDateTimeHolidayAuthority::AddAuthority(new kxDateTimeWorkDays);
  kxDateTimeHolidayAuthority::AddAuthority(new kxDateTimeWorkDays);
  // Equal dates from different authorities are kept, so two authorities times two days give 4, and
  // the result is ordered by date rather than grouped by authority.
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(6, DT::Jun, 2005),
                                                           DT(12, DT::Jun, 2005), m_list),
            4u);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{11, 0}, {11, 0}, {12, 0}, {12, 0}}));
}

TEST_P(HolidayTest, ReversedRangeGivesNothing) {
  kxDateTimeHolidayAuthority::AddAuthority(new kxDateTimeWorkDays);
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(19, DT::Jun, 2005),
                                                           DT(6, DT::Jun, 2005), m_list),
            0u);
}

TEST_P(HolidayTest, RegistryOwnsAndDeletesItsAuthorities) {
  int destroyed = 0;
  // The 14th is registered before the 3rd, so the sorted list below cannot be mere registration
  // order.
  kxDateTimeHolidayAuthority::AddAuthority(new OneDay(14, &destroyed));
  kxDateTimeHolidayAuthority::AddAuthority(new OneDay(3, &destroyed));
  // One matching authority is enough: the first declares the 14th, the second the 3rd, and neither
  // the 4th.
  EXPECT_TRUE(kxDateTimeHolidayAuthority::IsHoliday(DT(14, DT::Jul, 2005)));
  EXPECT_FALSE(DT(3, DT::Jul, 2005).IsWorkDay());
  EXPECT_TRUE(DT(4, DT::Jul, 2005).IsWorkDay());
  EXPECT_EQ(kxDateTimeHolidayAuthority::GetHolidaysInRange(DT(1, DT::Jul, 2005),
                                                           DT(31, DT::Jul, 2005), m_list),
            2u);
  EXPECT_EQ(Listed(), (std::vector<std::pair<int, int>>{{3, 0}, {14, 0}}));
  // Cleared here and not left to the fixture, since destroyed is a local that is gone by the time
  // the fixture's destructor runs.
  kxDateTimeHolidayAuthority::ClearAllAuthorities();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(kxDateTimeHolidayAuthority::ms_authorities.CountItems(), 0u);
  EXPECT_FALSE(kxDateTimeHolidayAuthority::IsHoliday(DT(14, DT::Jul, 2005)));
}

DATE_ZONE_SUITE(HolidayTest);

}  // namespace
