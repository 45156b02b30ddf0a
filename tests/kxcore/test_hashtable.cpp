/*
 * Exercises a hash table that keeps its entries in a list order, together with its iterators:
 * growth, sorting, removal under a live cursor, key equality, release of reference values,
 * swapping and failed allocations. The focused tests fill small tables, mostly of capacity 7, and
 * compare the keys collected by walking an iterator to its end. The last part drives a table and a
 * model made of standard containers through the same random operations and compares the two after
 * each step. Iterators remain tied to their table while it changes, so many checks ask where a
 * cursor stands afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "allocation_probe.h"
#include "kxcore/kxHashtable.h"
#include "kxcore/kxRefCountable.h"
#include "kxcore/kxString.h"
#include "log_capture.h"

namespace {

typedef kxHashtable<kxString, int32> StringTable;
typedef kxHashtable<int32, int32> IntTable;
typedef kxHashtable<kxString, kxRef<kxRefCountable>> FieldTable;

// Needs a key type with c_str and stops at the null pointer that ends the walk. The keys are
// copied into std::string, so the result does not depend on the table's entries staying alive.
template <typename Table>
std::vector<std::string> KeysInOrder(const Table& table, bool backwards = false) {
  std::vector<std::string> keys;
  auto it = table.GetIterator(backwards);
  while (const auto* key = it.GetNextKey()) keys.push_back(key->c_str());
  return keys;
}

// Takes the iterator by reference and uses it up: the result holds only the keys from its present
// key cursor onwards, in its own direction.
std::vector<std::string> KeysOf(kxHashtableIterator<kxString, int32, kxHashFunctor<kxString>>& it) {
  std::vector<std::string> keys;
  while (const kxString* key = it.GetNextKey()) keys.push_back(key->c_str());
  return keys;
}

std::vector<int32> IntKeysInOrder(const IntTable& table) {
  std::vector<int32> keys;
  auto it = table.GetIterator(false);
  while (const int32* key = it.GetNextKey()) keys.push_back(*key);
  return keys;
}

// Each key gets its position in the list as its value, so "a", "b", "c" store 0, 1 and 2. A
// failing ASSERT_EQ returns from this helper only; the calling test carries on.
void PutAll(StringTable& table, std::initializer_list<const char*> keys) {
  int32 value = 0;
  for (const char* key : keys) ASSERT_EQ(table.Put(key, value++), 0) << key;
}

TEST(HashtableGrowth, AllocatesAtFirstPutAndGrowsToPrimes) {
  StringTable table(7);
  EXPECT_EQ(table.Capacity(), 7u);
  struct Step {
    int keys;  // the key count whose insertion is checked
    uint32 capacity;
    bool allocates;
  };
  // Except for the second row, which fills the last free place, each row is an insertion that
  // needs a new array. The capacity goes to the first prime from 2n + 1 upwards: 7 gives 15, which
  // is not prime, then 17; 17 gives 35, then 37.
  const Step steps[] = {{1, 7, true},     {7, 7, false},    {8, 17, true},
                        {18, 37, true},   {38, 79, true},   {80, 163, true},
                        {164, 331, true}, {332, 673, true}, {674, 1361, true}};
  int added = 0;
  for (const Step& step : steps) {
    // Stops one key short of the one to be checked, so that the Put below is the insertion the row
    // describes.
    for (; added < step.keys - 1; ++added) table.Put(kxString::Format("key%d", added), added);
    const kxString key = kxString::Format("key%d", added);
    // Created after the key has been formatted, so that the key's own construction is not among
    // the recorded sizes.
    AllocationLog log;
    ASSERT_EQ(table.Put(key, added), 0);
    ++added;
    EXPECT_EQ(table.Capacity(), step.capacity) << step.keys;
    // The key's own copy allocates too; the entry array is one large block.
    const bool arrayAllocated =
        std::any_of(log.Sizes().begin(), log.Sizes().end(), [](size_t s) { return s > 64; });
    EXPECT_EQ(arrayAllocated, step.allocates) << step.keys;
  }
  // All 674 keys must still be found with their values after seven growths.
  for (int i = 0; i < added; ++i) {
    int32 value = -1;
    ASSERT_EQ(table.Get(kxString::Format("key%d", i), value), 0) << i;
    EXPECT_EQ(value, i);
  }
  EXPECT_EQ(KeysInOrder(table).front(), "key0");
  EXPECT_EQ(KeysInOrder(table).back(), kxString::Format("key%d", added - 1).c_str());
  // Passing true also gives up the grown array, which brings the capacity back from 1361 to the
  // initial 7.
  table.MakeEmpty(true);
  EXPECT_EQ(table.Capacity(), 7u);
  EXPECT_EQ(table.CountItems(), 0u);
}

TEST(HashtableGrowth, KeepsIteratorsOnTheirEntries) {
  StringTable table(7);
  // Fills all seven places, so that the next new key forces the entries to move while three
  // iterators are live.
  PutAll(table, {"a", "b", "c", "d", "e", "f", "g"});
  auto onC = table.GetIteratorAt("c");
  auto backwards = table.GetIteratorAt("c", true);
  auto valuesOnly = table.GetIterator();
  valuesOnly.GetNextValue();        // the value cursor on "b", the key cursor on "a"
  ASSERT_EQ(table.Put("h", 7), 0);  // grows to 17
  ASSERT_EQ(table.Capacity(), 17u);
  EXPECT_EQ(KeysOf(onC), (std::vector<std::string>{"c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(KeysOf(backwards), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(*valuesOnly.PeekNextKey(), "a");
  EXPECT_EQ(*valuesOnly.PeekNextValue(), 1);
}

TEST(HashtableOrder, IteratesInFirstInsertionOrder) {
  StringTable table(7);
  PutAll(table, {"a", "b", "c"});
  // Overwriting a key keeps its place in the list. Only removing it and putting it again sends it
  // to the back.
  ASSERT_EQ(table.Put("b", 42), 0);
  EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(*table.Get("b"), 42);
  ASSERT_EQ(table.Remove("b"), 0);
  ASSERT_EQ(table.Put("b", 1), 0);
  EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(KeysInOrder(table, true), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(HashtableOrder, MoveBeforeAndAfterReorderTheList) {
  struct Case {
    const char* what;
    bool before;
    const char* key;
    const char* other;
    int32 result;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"before", true, "d", "b", 0, {"a", "d", "b", "c"}},
      {"after", false, "a", "c", 0, {"b", "c", "a", "d"}},
      {"to the front", true, "c", "a", 0, {"c", "a", "b", "d"}},
      {"to the back", false, "b", "d", 0, {"a", "c", "d", "b"}},
      {"already there", true, "a", "b", 0, {"a", "b", "c", "d"}},
      {"same entry", true, "a", "a", -1, {"a", "b", "c", "d"}},
      {"absent key", false, "x", "a", -1, {"a", "b", "c", "d"}},
      {"absent target", true, "a", "x", -1, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    // Built anew for each row, because the moves would otherwise add up.
    StringTable table(7);
    PutAll(table, {"a", "b", "c", "d"});
    const int32 result =
        c.before ? table.MoveBefore(c.key, c.other) : table.MoveAfter(c.key, c.other);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(KeysInOrder(table), c.order) << c.what;
  }
  StringTable empty(7);
  EXPECT_EQ(empty.MoveBefore("a", "b"), -1);
}

// The cookie may be null; otherwise it must point to an int, which counts the calls.
int32 CompareKeys(const kxString* a, const kxString* b, void* cookie) {
  if (cookie != nullptr) ++*static_cast<int*>(cookie);
  return a->CompareTo(*b);
}
// The bool from the second comparison converts to 1 or 0, which completes the usual negative,
// zero, positive result.
int32 CompareValues(const int32* a, const int32* b, void*) { return *a < *b ? -1 : *a > *b; }

TEST(HashtableOrder, SortingNeedsACompareAndIsStable) {
  StringTable table(7);
  // The missing compare is reported even though there is nothing to sort; with a compare set, the
  // same empty table gives 0.
  EXPECT_EQ(table.Sort(), -1);
  table.SetValueCompare(CompareValues);
  EXPECT_EQ(table.Sort(), 0);  // empty
  ASSERT_EQ(table.Put("d", 3), 0);
  ASSERT_EQ(table.Put("c", 1), 0);
  ASSERT_EQ(table.Put("b", 3), 0);
  ASSERT_EQ(table.Put("a", 2), 0);
  EXPECT_EQ(table.Sort(), 0);  // mode 0: the value compare
  // The values are c = 1, a = 2, d = 3 and b = 3. The tie between d and b is settled by d having
  // been inserted first.
  EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{"c", "a", "d", "b"}));
  table.SetKeyCompare(CompareKeys);
  // Mode 1 orders by key. Passing true sorts the present entries at once, as no call of Sort
  // follows.
  table.SetSortMode(1, true);
  EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{"a", "b", "c", "d"}));
  StringTable noKeyCompare(7);
  noKeyCompare.SetValueCompare(CompareValues);
  // The value compare set above does not stand in for the missing key compare in mode 1.
  noKeyCompare.SetSortMode(1, false);
  EXPECT_EQ(noKeyCompare.Sort(), -1);
}

TEST(HashtableOrder, SortingAManyEntriesKeepsEqualOnesInOrder) {
  IntTable table(7);
  std::mt19937 random(7);
  std::vector<std::pair<int32, int32>> expected;  // value, key
  for (int32 key = 0; key < 500; ++key) {
    // With 20 possible values for 500 keys there are many ties, so a sort that is not stable would
    // hardly match std::stable_sort.
    const int32 value = static_cast<int32>(random() % 20);
    table.Put(key, value);
    expected.emplace_back(value, key);
  }
  table.SetValueCompare(CompareValues);
  ASSERT_EQ(table.Sort(), 0);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int32> keys;
  for (const auto& pair : expected) keys.push_back(pair.second);
  EXPECT_EQ(IntKeysInOrder(table), keys);
  std::vector<int32> backwards;
  // Walks the list the other way as well, because a sort has to leave both directions in
  // agreement.
  auto it = table.GetIterator(true);
  while (const int32* key = it.GetNextKey()) backwards.push_back(*key);
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, keys);
}

TEST(HashtableOrder, KeptOrdersPlaceNewAndChangedEntries) {
  StringTable byKey(7);
  int calls = 0;
  byKey.SetKeyCompare(CompareKeys);
  byKey.SetCompareCookie(&calls);
  // Set while the table is still empty. From here on each Put places its key in order, without a
  // call of Sort.
  byKey.SetSortMode(1, false);
  PutAll(byKey, {"m", "c", "x", "a", "p", "d"});
  EXPECT_EQ(KeysInOrder(byKey), (std::vector<std::string>{"a", "c", "d", "m", "p", "x"}));
  EXPECT_GT(calls, 0);  // the cookie reaches the compare

  StringTable byValue(7);
  byValue.SetValueCompare(CompareValues);
  byValue.SetSortMode(2, false);
  byValue.Put("five", 5);
  byValue.Put("one", 1);
  byValue.Put("nine", 9);
  byValue.Put("three", 3);
  byValue.Put("another five", 5);  // equal values keep insertion order
  EXPECT_EQ(KeysInOrder(byValue),
            (std::vector<std::string>{"one", "three", "five", "another five", "nine"}));
  // Overwriting a value in mode 2 also moves the entry: 2 belongs between the 1 of "one" and the 3
  // of "three".
  byValue.Put("nine", 2);  // moves back
  EXPECT_EQ(KeysInOrder(byValue),
            (std::vector<std::string>{"one", "nine", "three", "five", "another five"}));
  byValue.Put("one", 7);  // moves forward
  EXPECT_EQ(KeysInOrder(byValue),
            (std::vector<std::string>{"nine", "three", "five", "another five", "one"}));
  byValue.Put("three", 3);  // stays
  EXPECT_EQ(KeysInOrder(byValue).at(1), "three");
}

TEST(HashtableIterators, RemovalMovesIteratorsOffTheEntry) {
  StringTable table(7);
  PutAll(table, {"a", "b", "c"});
  auto it = table.GetIterator();
  EXPECT_EQ(*it.GetNextKey(), "a");
  table.Remove("b");  // the entry the iterator would return next
  EXPECT_EQ(*it.PeekNextKey(), "c");
  auto atEnd = table.GetIteratorAt("c");
  table.Remove("c");
  // The removed entry was the last one, so there is no next entry and both cursors reach the end.
  EXPECT_FALSE(atEnd.HasMoreKeys());
  EXPECT_FALSE(atEnd.HasMoreValues());
  EXPECT_FALSE(it.HasMoreKeys());
  EXPECT_EQ(it.GetNextKey(), nullptr);
}

TEST(HashtableIterators, EmptyingDetachesIterators) {
  StringTable table(7);
  PutAll(table, {"a", "b"});
  for (bool freeStorage : {false, true}) {
    auto it = table.GetIterator();
    auto copy = it;
    table.MakeEmpty(freeStorage);
    // Puts the same keys back, so that an iterator still attached to the table would find entries
    // and fail the checks below.
    PutAll(table, {"a", "b"});
    EXPECT_FALSE(it.HasMoreKeys()) << freeStorage;
    EXPECT_EQ(it.GetNextKey(), nullptr) << freeStorage;
    EXPECT_EQ(copy.GetNextValue(), nullptr) << freeStorage;
  }
  // An iterator made without a table behaves like one that has reached its end.
  kxHashtableIterator<kxString, int32, kxHashFunctor<kxString>> detached;
  EXPECT_FALSE(detached.HasMoreKeys());
  EXPECT_EQ(detached.PeekNextKey(), nullptr);
  {
    StringTable shortLived(7);
    PutAll(shortLived, {"x"});
    // Attaches the iterator to a table that is destroyed before it.
    detached = shortLived.GetIterator();
    EXPECT_TRUE(detached.HasMoreKeys());
  }
  EXPECT_FALSE(detached.HasMoreKeys());  // the table's destruction detached it
}

TEST(HashtableIterators, KeyAndValueCursorsAdvanceIndependently) {
  StringTable table(7);
  PutAll(table, {"a", "b"});
  auto it = table.GetIterator();
  kxString key;
  int32 value = -1;
  // Runs the value cursor to its end first; the key cursor must still stand on "a" afterwards.
  EXPECT_EQ(it.GetNextValue(value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(it.GetNextValue(value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(it.GetNextValue(value), -1);
  // A failed read leaves the caller's variable alone, so the last value read is still there.
  EXPECT_EQ(value, 1);
  EXPECT_EQ(it.PeekNextKey(key), 0);
  EXPECT_EQ(key, "a");
  EXPECT_EQ(it.GetNextKey(key), 0);
  EXPECT_EQ(it.GetNextKey(key), 0);
  EXPECT_EQ(key, "b");
  EXPECT_EQ(it.GetNextKey(key), -1);
  EXPECT_EQ(it.PeekNextValue(value), -1);
}

TEST(HashtableIterators, KeyAndValueOverloadsOnOneEntry) {
  StringTable table(7);
  table.Put("only", 5);
  {
    auto it = table.GetIterator();
    const kxString* key = nullptr;
    const int32* value = nullptr;
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(*key, "only");
    EXPECT_EQ(*value, 5);
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), -1);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(*value, 5);  // left alone when no key is left
  }
  {
    auto it = table.GetIterator();
    const kxString* key = nullptr;
    // This overload hands out a pointer to the stored value itself, so writing through it changes
    // the table without a Put.
    int32* value = nullptr;
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
    *value = 6;
    EXPECT_EQ(*table.Get("only"), 6);
  }
  {
    auto it = table.GetIterator();
    const kxString* key = nullptr;
    int32 value = 0;
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), -1);
  }
  {
    auto it = table.GetIterator();
    kxString key;
    const int32* value = nullptr;
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
    EXPECT_EQ(key, "only");
    // The overloads share the iterator's cursors. The call above used up the only entry, so
    // switching to another overload finds nothing left.
    int32* mutableValue = nullptr;
    EXPECT_EQ(it.GetNextKeyAndValue(key, mutableValue), -1);
    EXPECT_EQ(mutableValue, nullptr);
  }
  {
    auto it = table.GetIterator();
    kxString key;
    int32 value = 0;
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(it.GetNextKeyAndValue(key, value), -1);
  }
}

TEST(HashtableKeys, HashCollisionsAndSpecialKeys) {
  IntTable table(7);
  // 1, 8, 15 and 22 share bucket 1; -1 hashes like 0 but is another key.
  for (int32 key : {1, 8, 15, 22, 0, -1}) ASSERT_EQ(table.Put(key, key * 10), 0);
  EXPECT_EQ(*table.Get(-1), -10);
  EXPECT_EQ(*table.Get(0), 0);
  ASSERT_EQ(table.Remove(1), 0);  // the bucket's head
  EXPECT_EQ(*table.Get(8), 80);
  EXPECT_EQ(*table.Get(22), 220);
  ASSERT_EQ(table.Remove(15), 0);  // inside the chain
  EXPECT_EQ(*table.Get(22), 220);
  EXPECT_FALSE(table.ContainsKey(15));
  EXPECT_FALSE(table.ContainsKey(29));
  ASSERT_EQ(table.Remove(-1), 0);
  // Key 0 has the same hash as the removed -1, so the removal must have compared the keys
  // themselves.
  EXPECT_TRUE(table.ContainsKey(0));
  EXPECT_EQ(IntKeysInOrder(table), (std::vector<int32>{8, 22, 0}));

  StringTable names(7);
  ASSERT_EQ(names.Put(kxString(), 1), 0);
  EXPECT_EQ(*names.Get(""), 1);
  ASSERT_EQ(names.Put("", 2), 0);
  EXPECT_EQ(names.CountItems(), 1u);
  ASSERT_EQ(names.Put("Name", 3), 0);
  EXPECT_FALSE(names.ContainsKey("name"));  // exact, case-sensitive
}

TEST(HashtableKeys, AbsentKeysChangeNothing) {
  StringTable table(7);
  // No Put in this test stores 99, so finding it unchanged shows that a failed lookup or removal
  // did not write to the variable.
  int32 out = 99;
  EXPECT_EQ(table.Get("a", out), -1);
  EXPECT_EQ(table.Get("a"), nullptr);
  EXPECT_EQ(table.Remove("a"), -1);
  EXPECT_FALSE(table.GetIteratorAt("a").HasMoreKeys());
  PutAll(table, {"a"});
  EXPECT_EQ(table.Get("b", out), -1);
  EXPECT_EQ(out, 99);
  EXPECT_EQ(table.Remove("b", &out), -1);
  EXPECT_FALSE(table.GetIteratorAt("b").HasMoreKeys());
  // A successful removal hands out the value it drops, here the 0 that PutAll gave to its first
  // key.
  EXPECT_EQ(table.Remove("a", &out), 0);
  EXPECT_EQ(out, 0);
}

TEST(HashtableKeys, KeyCompareDecidesEquality) {
  StringTable table(7);
  // Never returning 0 makes a key unequal even to itself. A lookup that goes by this compare finds
  // no match, so each Put adds an entry and ContainsKey fails.
  table.SetKeyCompare([](const kxString*, const kxString*, void*) -> int32 { return 1; });
  ASSERT_EQ(table.Put("a", 1), 0);
  ASSERT_EQ(table.Put("a", 2), 0);  // never equal: a second entry
  EXPECT_EQ(table.CountItems(), 2u);
  EXPECT_FALSE(table.ContainsKey("a"));
}

TEST(HashtableValues, ReferencesAreGivenBack) {
  // Only records what it is handed. The objects are local variables of the test, so the references
  // must not end in a delete.
  struct Recycler : kxAbstractObjectRecycler<kxRefCountable> {
    void RecycleObject(kxRefCountable* object) override { recycled.push_back(object); }
    std::vector<kxRefCountable*> recycled;
  } recycler;
  // The recycler and these objects are declared before the tables and so outlive them. That order
  // matters because destroying a table calls back into the recycler.
  kxRefCountable a, b, c, d;
  {
    FieldTable table(7);
    table.Put("one", kxRef<kxRefCountable>(&a, true, &recycler));
    table.Put("two", kxRef<kxRefCountable>(&b, true, &recycler));
    table.Put("three", kxRef<kxRefCountable>(&c, true, &recycler));
    // The temporary references passed to Put are gone by now, so an empty list shows that the
    // table holds references of its own.
    EXPECT_TRUE(recycler.recycled.empty());
    table.Remove("one");
    EXPECT_EQ(recycler.recycled, (std::vector<kxRefCountable*>{&a}));
    // Overwriting gives back the old object b, not the new d, and brings the count to two.
    table.Put("two", kxRef<kxRefCountable>(&d, true, &recycler));
    EXPECT_EQ(recycler.recycled.back(), &b);
    // Drops the two values still held, c and d, so the count goes from two to four even though the
    // storage is kept.
    table.MakeEmpty(false);
    EXPECT_EQ(recycler.recycled.size(), 4u);
    table.Put("again", kxRef<kxRefCountable>(&a, true, &recycler));
  }
  EXPECT_EQ(recycler.recycled.size(), 5u);  // the destruction gave back the last one
  // The exported iterator of this instance walks the fields.
  FieldTable fields(7);
  fields.Put("f", kxRef<kxRefCountable>(&a, true, &recycler));
  auto it = fields.GetIterator();
  kxString key;
  kxRef<kxRefCountable> value;
  EXPECT_EQ(it.GetNextKeyAndValue(key, value), 0);
  EXPECT_EQ(key, "f");
  EXPECT_EQ(value.Get(), &a);
}

TEST(HashtableSwap, ExchangesContentsAndIterators) {
  // Different capacities show what is exchanged: left takes over the storage of 11, yet freeing it
  // brings left back to its own initial 7.
  StringTable left(7), right(11);
  PutAll(left, {"l1", "l2"});
  PutAll(right, {"r1"});
  right.SetValueCompare(CompareValues);
  auto onLeft = left.GetIterator();
  left.Swap(right);
  EXPECT_EQ(KeysInOrder(left), (std::vector<std::string>{"r1"}));
  EXPECT_EQ(KeysInOrder(right), (std::vector<std::string>{"l1", "l2"}));
  EXPECT_EQ(left.Capacity(), 11u);
  EXPECT_EQ(left.Sort(), 0);  // the compare went along
  EXPECT_EQ(right.Sort(), -1);
  right.MakeEmpty(false);  // the iterator now belongs to right
  EXPECT_FALSE(onLeft.HasMoreKeys());
  left.MakeEmpty(true);
  EXPECT_EQ(left.Capacity(), 7u);  // initial capacities stay where they were
}

TEST(HashtableOutOfMemory, FailedInsertionsLeaveTheTableAsItWas) {
  StringTable table(7);
  // The keys are built while memory is still available, so that inside the failing scopes only the
  // table's own allocations are put to the test.
  const kxString key("first key"), other("a key that must be copied"), g("g"), h("h");
  LogCapture capture;
  // Results are stored here and checked after the failing scope has closed, because the string and
  // stream work around the checks may allocate too.
  int32 first;
  {
    AllocationFailure failing;
    // The very first Put has to allocate the entry array, so it fails before any entry exists.
    first = table.Put(key, 1);
  }
  std::string log = capture.Take();
  EXPECT_EQ(first, -1);
  EXPECT_NE(log.find("ERROR--OUT OF MEMORY!  ("), std::string::npos) << log;
  EXPECT_EQ(table.CountItems(), 0u);

  // Fills the table to its capacity of 7, so that the next new key cannot be stored without
  // growing.
  PutAll(table, {"a", "b", "c", "d", "e", "f", "g"});
  auto it = table.GetIteratorAt("c");
  int32 grown, copied;
  {
    LogCapture quiet;
    AllocationFailure failing;
    grown = table.Put(h, 8);       // must grow
    table.Remove(g);               // room again, without allocation
    copied = table.Put(other, 9);  // the key cannot be copied
  }
  EXPECT_EQ(grown, -1);
  EXPECT_EQ(copied, -1);
  EXPECT_EQ(table.Capacity(), 7u);
  EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_FALSE(table.ContainsKey(other));
  // Neither failed Put may disturb a live iterator: it still starts at "c", and only the removed
  // "g" is missing from its walk.
  EXPECT_EQ(KeysOf(it), (std::vector<std::string>{"c", "d", "e", "f"}));
  // The key that could not be copied is accepted once memory is available again, so the failed
  // attempt must not have left a half-made entry.
  ASSERT_EQ(table.Put(other, 9), 0);
  EXPECT_EQ(*table.Get(other), 9);
}

// A long random sequence of operations on a table and on an insertion-ordered
// std::unordered_map, with live iterators held across the changes; after
// every step the whole table is checked against the model.
template <typename Key>
class HashtableModel {
 public:
  typedef kxHashtable<Key, int32> Table;
  typedef typename Table::Iterator Iterator;

  HashtableModel() : m_table(7) {}

  // Picks one operation by weight: of 100 draws, 45 put, 25 remove, 10 look up, 10 move a cursor,
  // 7 add an iterator, 2 drop the oldest one and 1 empties the table. Keys come from 700 choices,
  // so puts often overwrite and removals often miss.
  void Step(std::mt19937& random) {
    const int op = static_cast<int>(random() % 100);
    const Key key = MakeKey(static_cast<int>(random() % 700));
    const int32 value = static_cast<int32>(random());
    if (op < 45) {
      Put(key, value);
    } else if (op < 70) {
      Remove(key);
    } else if (op < 80) {
      int32 out = 0;
      const bool present = m_values.count(key) != 0;
      ASSERT_EQ(m_table.Get(key, out), present ? 0 : -1);
      if (present) {
        ASSERT_EQ(out, m_values[key]);
      }
    } else if (op < 90) {
      Advance(random);
    } else if (op < 97) {
      NewIterator(random, key);
    } else if (op < 99) {
      if (!m_iterators.empty()) m_iterators.erase(m_iterators.begin());
    } else {
      const bool freeStorage = (random() & 1) != 0;
      m_table.MakeEmpty(freeStorage);
      m_values.clear();
      m_order.clear();
      // Emptying detaches the table's iterators, so the model stops following them as well.
      m_iterators.clear();
      // Without freeing the storage, the table keeps the capacity it has grown to.
      if (freeStorage) m_capacity = 7;
    }
    // Also reached when an ASSERT fails inside one of the helpers above, since that returns from
    // the helper alone.
    Check();
  }

 private:
  // A live iterator and where its cursors stand in the model.
  struct Live {
    Iterator it;
    bool backwards;
    // Empty means that this cursor has no next entry: it has run off the end, or the iterator was
    // asked to start at an absent key.
    std::optional<Key> keyCursor;
    std::optional<Key> valueCursor;
  };

  // Gives each number its own key. The integers run from -100 for 0 to 4793 for 699, so negative
  // keys take part too.
  static Key MakeKey(int n) {
    if constexpr (std::is_same_v<Key, int32>) {
      return static_cast<int32>(n * 7) - 100;  // many keys share buckets
    } else {
      return kxString::Format("k%d", n);
    }
  }

  void Put(const Key& key, int32 value) {
    if (m_values.count(key) == 0) {
      // Must come before the push_back: only a new key that meets a full table makes it grow. With
      // 7 keys stored, the eighth raises the expected capacity to 17, while overwriting one of the
      // seven changes nothing.
      if (m_order.size() == m_capacity) m_capacity = NextCapacity(m_capacity);
      m_order.push_back(key);
    }
    m_values[key] = value;
    ASSERT_EQ(m_table.Put(key, value), 0);
  }

  void Remove(const Key& key) {
    const bool present = m_values.count(key) != 0;
    int32 out = 0;
    ASSERT_EQ(m_table.Remove(key, &out), present ? 0 : -1);
    if (!present) return;
    ASSERT_EQ(out, m_values[key]);
    // Cursors on the removed entry step on in their own direction. This has to happen before the
    // erase below, because Neighbour looks the key up in m_order.
    for (Live& live : m_iterators) {
      if (live.keyCursor == key) live.keyCursor = Neighbour(key, live.backwards);
      if (live.valueCursor == key) live.valueCursor = Neighbour(key, live.backwards);
    }
    m_order.erase(std::find(m_order.begin(), m_order.end(), key));
    m_values.erase(key);
  }

  // Moves one cursor of one randomly chosen iterator and leaves its other cursor alone, so the two
  // drift apart over a run. At the end the table must return null just when the model's cursor is
  // empty.
  void Advance(std::mt19937& random) {
    if (m_iterators.empty()) return;
    Live& live = m_iterators[random() % m_iterators.size()];
    if ((random() & 1) != 0) {
      const Key* got = live.it.GetNextKey();
      ASSERT_EQ(got != nullptr, live.keyCursor.has_value());
      if (got == nullptr) return;
      ASSERT_TRUE(*got == *live.keyCursor);
      live.keyCursor = Neighbour(*got, live.backwards);
    } else {
      const int32* got = live.it.GetNextValue();
      ASSERT_EQ(got != nullptr, live.valueCursor.has_value());
      if (got == nullptr) return;
      ASSERT_EQ(*got, m_values[*live.valueCursor]);
      live.valueCursor = Neighbour(*live.valueCursor, live.backwards);
    }
  }

  void NewIterator(std::mt19937& random, const Key& key) {
    const bool backwards = (random() & 1) != 0;
    std::optional<Key> start;
    if ((random() & 1) != 0) {
      // The model's cursors start out empty and are filled in below. If the key is absent they
      // stay empty, matching an iterator that has nothing to return.
      m_iterators.push_back(Live{m_table.GetIteratorAt(key, backwards), backwards, {}, {}});
      if (m_values.count(key) != 0) start = key;
    } else {
      m_iterators.push_back(Live{m_table.GetIterator(backwards), backwards, {}, {}});
      if (!m_order.empty()) start = backwards ? m_order.back() : m_order.front();
    }
    m_iterators.back().keyCursor = start;
    m_iterators.back().valueCursor = start;
    // Keeps at most six iterators by dropping the oldest. Erasing at the front shifts the others
    // by assignment, which also tests that an assigned iterator stays attached to its table.
    if (m_iterators.size() > 6) m_iterators.erase(m_iterators.begin());
  }

  // The key must be in m_order; otherwise the forward case would step past the list's end. With
  // the order a, b, c, the neighbour of b is c forwards and a backwards, and a has none backwards.
  std::optional<Key> Neighbour(const Key& key, bool backwards) const {
    auto at = std::find(m_order.begin(), m_order.end(), key);
    if (backwards) {
      if (at == m_order.begin()) return std::nullopt;
      return *std::prev(at);
    }
    ++at;
    if (at == m_order.end()) return std::nullopt;
    return *at;
  }

  // Works out the expected growth apart from the table. 2n + 1 is odd, so odd divisors and steps
  // of 2 are enough: 37 gives 75 and 77, which are not prime, then 79.
  static uint32 NextCapacity(uint32 capacity) {
    uint32 n = 2 * capacity + 1;
    for (;;) {
      bool prime = true;
      for (uint32 d = 3; d * d <= n; d += 2) prime = prime && n % d != 0;
      if (prime) return n;
      n += 2;
    }
  }

  // Only looks at the live iterators with the Peek methods and uses fresh ones for the full walks,
  // so a check does not change what the next step starts from.
  void Check() {
    ASSERT_EQ(m_table.CountItems(), m_order.size());
    ASSERT_EQ(m_table.Capacity(), m_capacity);
    std::vector<Key> forward;
    auto it = m_table.GetIterator(false);
    while (const Key* key = it.GetNextKey()) forward.push_back(*key);
    // Given both ends of both ranges, std::equal also fails when the lengths differ, so missing or
    // extra entries are caught.
    ASSERT_TRUE(std::equal(forward.begin(), forward.end(), m_order.begin(), m_order.end()));
    std::vector<Key> backward;
    auto back = m_table.GetIterator(true);
    while (const Key* key = back.GetNextKey()) backward.push_back(*key);
    ASSERT_TRUE(std::equal(backward.begin(), backward.end(), m_order.rbegin(), m_order.rend()));
    for (const Key& key : m_order) {
      const int32* value = m_table.Get(key);
      ASSERT_NE(value, nullptr);
      ASSERT_EQ(*value, m_values[key]);
    }
    for (const Live& live : m_iterators) {
      const Key* key = live.it.PeekNextKey();
      ASSERT_EQ(key != nullptr, live.keyCursor.has_value());
      if (key != nullptr) {
        ASSERT_TRUE(*key == *live.keyCursor);
      }
      const int32* value = live.it.PeekNextValue();
      ASSERT_EQ(value != nullptr, live.valueCursor.has_value());
      if (value != nullptr) {
        ASSERT_EQ(*value, m_values[*live.valueCursor]);
      }
    }
  }

  struct KeyHash {
    // Borrows the table's hash functor, so that std::unordered_map can hold Key without a
    // std::hash for it.
    size_t operator()(const Key& key) const { return kxHashFunctor<Key>()(key); }
  };

  Table m_table;
  std::unordered_map<Key, int32, KeyHash> m_values;
  // Holds the same keys as m_values in the order of their first insertion. A key removed and put
  // again goes to the back.
  std::list<Key> m_order;
  // Declared after m_table and therefore destroyed before it, so the iterators go while their
  // table still exists.
  std::vector<Live> m_iterators;
  uint32 m_capacity = 7;
};

TEST(HashtableModelCheck, StringKeysAgreeWithAnOrderedMap) {
  std::mt19937 random(1214);
  HashtableModel<kxString> model;
  for (int step = 0; step < 20000; ++step) {
    model.Step(random);
    // Ends the run at the first bad step. Going on would only pile up failures from a table and a
    // model that no longer agree.
    if (testing::Test::HasFatalFailure()) FAIL() << "step " << step;
  }
}

TEST(HashtableModelCheck, IntegerKeysAgreeWithAnOrderedMap) {
  // A fixed seed gives the same sequence on each run, so a reported step number can be reached
  // again.
  std::mt19937 random(2026);
  HashtableModel<int32> model;
  for (int step = 0; step < 20000; ++step) {
    model.Step(random);
    if (testing::Test::HasFatalFailure()) FAIL() << "step " << step;
  }
}

}  // namespace
