#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dls_model_fixture.h"
#include "sonakit/cDlsInst.h"
#include "sonakit/cDlsTbl.h"
#include "sonakit/cError.h"

using namespace dlsfix;

namespace {

Bytes Insh(u32 regions, u32 bank, u32 program) {
  return Le({{4, regions}, {4, bank}, {4, program}});
}

Bytes Wlnk(u32 wave) { return Le({{2, 0}, {2, 0}, {4, 0}, {4, wave}}); }

// A wave pool of waves with the given LIST lengths.
cDlsList* AddPool(cDlsList* root, std::initializer_list<u32> lengths) {
  cDlsList* pool = AddList(root, kWvpl);
  for (u32 length : lengths) AddList(pool, kWave)->size = length;
  return pool;
}

// An instrument whose regions link the given waves.
cDlsList* AddInstrument(cDlsList* lins, Bytes insh, std::initializer_list<u32> waves) {
  cDlsList* instrument = AddList(lins, kIns);
  AddChunk(instrument, kInsh, insh);
  cDlsList* lrgn = AddList(instrument, kLrgn);
  for (u32 wave : waves) AddChunk(AddList(lrgn, kRgn), kWlnk, Wlnk(wave));
  return instrument;
}

struct InventoryDeleter {
  void operator()(cDlsInventory* inventory) const { cDlsInst_Delete(inventory); }
};
using Inventory = std::unique_ptr<cDlsInventory, InventoryDeleter>;

TEST(Inventory, EntriesInCollectionOrderWithKilobytesOfDistinctWaves) {
  Tree tree;
  AddPool(tree.root, {1000, 0, 1024, 2000, 49, 1025});
  cDlsList* lins = AddList(tree.root, kLins);
  AddInstrument(lins, Insh(3, 0x80000102, 5), {3, 3, 4, 6, 0xFFFFFFFF});  // 2049 bytes
  AddInstrument(lins, Insh(0, 0xFFFFFFFF, 0xFFFFFFFF), {2});              // exactly 1 KB
  AddInstrument(lins, Insh(0, 0, 5), {5});                                // 1025 bytes
  AddInstrument(lins, Insh(0, 0, 7), {1});                                // wave made in memory
  AddInstrument(lins, Insh(0, 0, 8), {});

  Inventory inventory(cDlsInst_GetInstruments(tree.root));
  ASSERT_NE(inventory, nullptr);
  ASSERT_EQ(inventory->count, 5u);
  const struct {
    u8 program, lsb, msb;
    u32 kilobytes;
  } expected[] = {{5, 2, 1, 3}, {0x7F, 0x7F, 0x7F, 1}, {5, 0, 0, 2}, {7, 0, 0, 0}, {8, 0, 0, 0}};
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(inventory->programs[i], expected[i].program) << i;
    EXPECT_EQ(inventory->bankLsbs[i], expected[i].lsb) << i;
    EXPECT_EQ(inventory->bankMsbs[i], expected[i].msb) << i;
    EXPECT_EQ(inventory->kilobytes[i], expected[i].kilobytes) << i;
  }
  EXPECT_EQ(cDlsInst_GetConsumption(inventory.get(), 5), 3u) << "the first entry of the program";
  EXPECT_EQ(cDlsInst_GetConsumption(inventory.get(), 9), 0u);
  EXPECT_TRUE(cDlsInst_IsInstument(inventory.get(), 8));
  EXPECT_FALSE(cDlsInst_IsInstument(inventory.get(), 9));
  EXPECT_TRUE(cDlsInst_GetInstStatus(inventory.get(), 5, 2, 1));
  EXPECT_TRUE(cDlsInst_GetInstStatus(inventory.get(), 5, 0, 0));
  EXPECT_FALSE(cDlsInst_GetInstStatus(inventory.get(), 5, 1, 2));
}

// Wave indexes count the pool's "wave" lists only; other lists, short wave
// links, and lists that are not regions or instruments add nothing.
TEST(Inventory, OnlyWavesRegionsAndFullLinksCount) {
  Tree tree;
  cDlsList* pool = AddList(tree.root, kWvpl);
  AddList(pool, kInfo)->size = 5000;
  AddList(pool, kWave)->size = 3000;
  cDlsList* lins = AddList(tree.root, kLins);
  AddList(lins, kInfo);
  AddList(lins, kIns);  // no "insh" nor "lrgn": passed over
  cDlsList* instrument = AddInstrument(lins, Insh(0, 0, 1), {0, 1});
  cDlsList* lrgn = cDls_GetDlsList(instrument, kLrgn);
  AddChunk(AddList(lrgn, kRgn2), kWlnk, Bytes(11, 0));
  AddChunk(AddList(lrgn, kLart), kWlnk, Wlnk(0));

  Inventory inventory(cDlsInst_GetInstruments(tree.root));
  ASSERT_NE(inventory, nullptr);
  ASSERT_EQ(inventory->count, 1u);
  EXPECT_EQ(inventory->kilobytes[0], 3u);
}

TEST(Inventory, FailuresStoreTheirCodes) {
  const struct {
    const char* what;
    void (*build)(cDlsList* root);
    u32 code;
  } cases[] = {
      {"no sublists", [](cDlsList*) {}, 0x2150080},
      {"no wave pool", [](cDlsList* root) { AddList(root, kLins); }, 0x2150080},
      {"no lins", [](cDlsList* root) { AddPool(root, {10}); }, 0x2150082},
      {"no usable instrument",
       [](cDlsList* root) {
         AddPool(root, {10});
         AddList(AddList(root, kLins), kIns);
       },
       0x2150081},
      {"14-byte insh",
       [](cDlsList* root) {
         AddPool(root, {10});
         AddInstrument(AddList(root, kLins), Bytes(14, 0), {0});
       },
       0x2150001},
      {"short insh after a good one",
       [](cDlsList* root) {
         AddPool(root, {10});
         cDlsList* lins = AddList(root, kLins);
         AddInstrument(lins, Insh(0, 0, 0), {0});
         AddInstrument(lins, Bytes(8, 0), {0});
       },
       0x2150001},
  };
  for (const auto& c : cases) {
    Tree tree;
    c.build(tree.root);
    cError_SetError(0);
    EXPECT_EQ(cDlsInst_GetInstruments(tree.root), nullptr) << c.what;
    EXPECT_EQ(cError_GetLastError(), c.code) << c.what;
  }
  cError_SetError(0);
  EXPECT_EQ(cDlsInst_GetInstruments(nullptr), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0x2150080u);
}

TEST(Inventory, EmptyRecordAndNullQueries) {
  Inventory inventory(cDlsInst_New());
  ASSERT_NE(inventory, nullptr);
  EXPECT_EQ(inventory->count, 0u);
  EXPECT_FALSE(cDlsInst_IsInstument(inventory.get(), 0));
  EXPECT_FALSE(cDlsInst_IsInstument(nullptr, 0));
  EXPECT_FALSE(cDlsInst_GetInstStatus(nullptr, 0, 0, 0));
  EXPECT_EQ(cDlsInst_GetConsumption(nullptr, 0), 0u);
  cDlsInst_Delete(nullptr);
}

struct TableDeleter {
  void operator()(cDlsNameTable* table) const { cDlsTbl_Delete(table); }
};
using NameTable = std::unique_ptr<cDlsNameTable, TableDeleter>;

cDlsList* AddNamedInstrument(cDlsList* lins, Bytes insh, const Bytes& name) {
  cDlsList* instrument = AddList(lins, kIns);
  AddChunk(instrument, kInsh, insh);
  if (!name.empty()) AddChunk(AddList(instrument, kInfo), kInam, name);
  return instrument;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Name(const cDlsNameEntry* entry) {
  return std::string((const char*)entry->name, entry->nameLength);
}

TEST(NameTable, BanksByWholeBankWord) {
  Tree tree;
  cDlsList* lins = AddList(tree.root, kLins);
  AddNamedInstrument(lins, Insh(2, 0x0100, 0), Text("Piano"));
  AddNamedInstrument(lins, Insh(1, 0x80000100, 0), Text("Kit"));
  AddNamedInstrument(lins, Insh(4, 0x0100, 0x85), Text("Strings"));
  AddNamedInstrument(lins, Insh(3, 0x0100, 0), Text("Piano 2"));
  AddNamedInstrument(lins, Insh(6, 0x0200, 1), {});
  AddNamedInstrument(lins, Bytes(11, 0), Text("Headless"));

  NameTable table(cDlsTbl_GetTable(tree.root));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->bankCount, 3u);
  const cDlsNameBank& melodic = table->banks[0];
  const cDlsNameBank& drums = table->banks[1];
  const cDlsNameBank& other = table->banks[2];
  EXPECT_EQ(melodic.bankWord, 0x0100u);
  EXPECT_EQ(drums.bankWord, 0x80000100u);
  EXPECT_EQ(other.bankWord, 0x0200u);

  ASSERT_NE(melodic.entries[0], nullptr);
  EXPECT_EQ(Name(melodic.entries[0]), "Piano 2") << "the later instrument replaces the name";
  EXPECT_EQ(melodic.entries[0]->regionCount, 3u);
  ASSERT_NE(melodic.entries[5], nullptr);
  EXPECT_EQ(Name(melodic.entries[5]), "Strings");
  EXPECT_EQ(melodic.entries[5]->name[7], 0) << "names end with a terminator";
  for (u32 program = 1; program < cDLSTBL_PROGRAMS; ++program) {
    if (program != 5) {
      EXPECT_EQ(melodic.entries[program], nullptr) << program;
    }
  }
  ASSERT_NE(drums.entries[0], nullptr);
  EXPECT_STREQ((const char*)drums.entries[0]->name, "Kit");
  ASSERT_NE(other.entries[1], nullptr);
  EXPECT_EQ(other.entries[1]->name, nullptr);
  EXPECT_EQ(other.entries[1]->nameLength, 0u);
  EXPECT_EQ(other.entries[1]->regionCount, 6u);
}

TEST(NameTable, NameKeepsTheChunkBytesAndLength) {
  Tree tree;
  cDlsList* lins = AddList(tree.root, kLins);
  AddNamedInstrument(lins, Insh(0, 0, 0), Bytes{'A', 0, 'B', 0});
  NameTable table(cDlsTbl_GetTable(tree.root));
  ASSERT_NE(table, nullptr);
  const cDlsNameEntry* entry = table->banks[0].entries[0];
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->nameLength, 4u);
  EXPECT_EQ(Bytes(entry->name, entry->name + 5), (Bytes{'A', 0, 'B', 0, 0}));
}

TEST(NameTable, FailuresAndRecords) {
  cError_SetError(0);
  EXPECT_EQ(cDlsTbl_GetTable(nullptr), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0x2120080u);
  Tree tree;
  AddPool(tree.root, {1});
  cError_SetError(0);
  EXPECT_EQ(cDlsTbl_GetTable(tree.root), nullptr);
  EXPECT_EQ(cError_GetLastError(), 0x2120080u);

  NameTable table(cDlsTbl_New());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->bankCount, 0u);
  cDlsNameBank* bank = cDlsTbl_AddItem(table.get());
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(table->bankCount, 1u);
  EXPECT_EQ(bank->bankWord, 0u);
  bank->entries[3] = cDlsTbl_NewItemIns();
  ASSERT_NE(bank->entries[3], nullptr);
  EXPECT_EQ(bank->entries[3]->name, nullptr);
  EXPECT_EQ(cDlsTbl_AddItem(nullptr), nullptr);
  cDlsTbl_DeleteItemIns(nullptr);
  cDlsTbl_Delete(nullptr);
}

}  // namespace
