/*
 * Builds a lookup table of instrument names from a DLS collection, grouped by bank word and then
 * by program number. cDlsTbl_GetTable walks the instruments and enters each one, creating banks
 * and entries on first use. The table owns its bank array, the entries and copies of the names, so
 * it does not point into the collection, and cDlsTbl_Delete releases it all. Adding a bank can
 * move the array, so a bank pointer holds only until the next cDlsTbl_AddItem.
 */
#include "sonakit/cDlsTbl.h"

#include "dls/cDlsModel.h"
#include "sonakit/cError.h"

namespace {

constexpr u32 kInshSize = 12;

void StoreNoMemory() { cError_SetError(C_ERROR(cMODULE_DLSTBL, cKIND_NO_MEMORY)); }

// A copy of the "INAM" bytes followed by a 0 byte; `*copy` stays NULL for a
// missing or empty name. False when the copy cannot be allocated.
bool CopyName(const cDlsChunk* inam, u8** copy, u32* length) {
  *copy = nullptr;
  *length = 0;
  if (inam == nullptr || inam->size == 0 || inam->data == nullptr) return true;
  *copy = (u8*)cMem_Alloc((size_t)inam->size + 1);
  if (*copy == nullptr) return false;
  std::memcpy(*copy, inam->data, inam->size);
  (*copy)[inam->size] = 0;
  *length = inam->size;
  return true;
}

cDlsNameBank* FindBank(cDlsNameTable* table, u32 bankWord) {
  for (u32 i = 0; i < table->bankCount; ++i) {
    if (table->banks[i].bankWord == bankWord) return &table->banks[i];
  }
  return nullptr;
}

cDlsNameBank* FindOrAddBank(cDlsNameTable* table, u32 bankWord) {
  cDlsNameBank* bank = FindBank(table, bankWord);
  if (bank != nullptr) return bank;
  bank = cDlsTbl_AddItem(table);
  if (bank != nullptr) bank->bankWord = bankWord;
  return bank;
}

bool EnterInstrument(cDlsNameTable* table, cDlsList* instrument) {
  const cDlsChunk* insh = cDls_GetChunk(instrument, cID_INSH);
  // An instrument without a full header is skipped as a success, so it does not abort the whole
  // table.
  if (!cDlsModel_HasBytes(insh, kInshSize)) return true;
  const cDlsChunk* inam = cDls_GetChunk(cDls_GetDlsList(instrument, cID_INFO), cID_INAM);
  u8* name = nullptr;
  u32 nameLength = 0;
  if (!CopyName(inam, &name, &nameLength)) return false;
  cDlsNameBank* bank = FindOrAddBank(table, cLe_Get32(insh->data, 4));
  cDlsNameEntry* entry = nullptr;
  if (bank != nullptr) {
    // The mask keeps the slot within 0 to 127; a stored program number of 130 lands in slot 2.
    cDlsNameEntry** slot = &bank->entries[cLe_Get32(insh->data, 8) & 0x7F];
    if (*slot == nullptr) *slot = cDlsTbl_NewItemIns();
    entry = *slot;
  }
  if (entry == nullptr) {
    cMem_Free(name);
    return false;
  }
  // When two instruments share bank and program, the later one wins: it reuses the entry, and the
  // earlier name is freed here. A new entry is zeroed, so its name is still NULL.
  cMem_Free(entry->name);
  entry->name = name;
  entry->nameLength = nameLength;
  entry->regionCount = cLe_Get32(insh->data, 0);
  return true;
}

}  // namespace

SONAKIT_API cDlsNameTable* cDlsTbl_New(void) {
  cDlsNameTable* table = (cDlsNameTable*)cMem_Calloc(1, sizeof(cDlsNameTable));
  if (table == nullptr) StoreNoMemory();
  return table;
}

SONAKIT_API cDlsNameEntry* cDlsTbl_NewItemIns(void) {
  cDlsNameEntry* entry = (cDlsNameEntry*)cMem_Calloc(1, sizeof(cDlsNameEntry));
  if (entry == nullptr) StoreNoMemory();
  return entry;
}

SONAKIT_API cDlsNameBank* cDlsTbl_AddItem(cDlsNameTable* table) {
  if (table == nullptr) return nullptr;
  cDlsNameBank* banks = (cDlsNameBank*)cMem_Realloc(
      table->banks, ((size_t)table->bankCount + 1) * sizeof(cDlsNameBank));
  // On failure the table keeps its old array and count, so it can still be deleted normally.
  if (banks == nullptr) return nullptr;
  table->banks = banks;
  cDlsNameBank* bank = &banks[table->bankCount++];
  std::memset(bank, 0, sizeof(*bank));
  return bank;
}

SONAKIT_API void cDlsTbl_DeleteItemIns(cDlsNameEntry* entry) {
  if (entry == nullptr) return;
  cMem_Free(entry->name);
  cMem_Free(entry);
}

SONAKIT_API void cDlsTbl_Delete(cDlsNameTable* table) {
  if (table == nullptr) return;
  for (u32 b = 0; b < table->bankCount; ++b) {
    for (cDlsNameEntry* entry : table->banks[b].entries) cDlsTbl_DeleteItemIns(entry);
  }
  cMem_Free(table->banks);
  cMem_Free(table);
}

// The caller owns the result and releases it with cDlsTbl_Delete. If any entry runs out of memory
// the partial table is deleted, so a returned table is complete.
SONAKIT_API cDlsNameTable* cDlsTbl_GetTable(cDlsRoot* root) {
  cDlsList* instruments = cDls_GetCollectionInstruments(root);
  if (instruments == nullptr) {
    cError_SetError(C_ERROR(cMODULE_DLSTBL, cKIND_BAD_ARGUMENT));
    return nullptr;
  }
  cDlsNameTable* table = cDlsTbl_New();
  if (table == nullptr) return nullptr;
  for (u32 i = 0; i < instruments->listCount; ++i) {
    cDlsList* instrument = instruments->lists[i];
    if (!cDlsModel_IsType(instrument, cID_INS)) continue;
    if (!EnterInstrument(table, instrument)) {
      StoreNoMemory();
      cDlsTbl_Delete(table);
      return nullptr;
    }
  }
  return table;
}
