// Reads any image as a collection (leniently), runs the load-time filter and
// every collection check on it, then the profile conversions, a sub-image of
// the first instrument, the mending and the writer.
#include <cstddef>
#include <cstdint>

#include "sonakit/cDls.h"
#include "sonakit/cDlsCheck.h"
#include "sonakit/cDlsDec.h"
#include "sonakit/cDlsFilter.h"
#include "sonakit/cDlsMend.h"
#include "sonakit/cMem.h"

namespace {

void WriteAndRelease(cBool written, u8* image) {
  if (written) cMem_Free(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  cDlsRoot* root = cDlsDec(data, (u32)size, 1, nullptr);
  if (root == nullptr) return 0;
  cDlsFilter_Filter(root);
  cDlsCheck_CheckIntegrity(root);
  cDlsCheck_Mandatory(root);
  cDlsCheck_TableIndex(root);
  cDlsCheck_Wsmp(root);
  cDlsCheck_Wave(root);
  cDls_IsBasic(root);
  u8* image = nullptr;
  u32 length = 0;
  WriteAndRelease(cDls_GetFileIns(root, 0, &image, &length, nullptr), image);
  WriteAndRelease(cDls_GetFileKey(root, 0, 0, 127, &image, &length, nullptr), image);
  cDls_ConvertBasicToOptional(root);
  cDls_ConvertOptionalToBasic(root);
  cDlsMend_RemoveUnreadableItems(root);
  cDlsMend_RemoveStrayItems(root);
  cDlsMend_FitCountedChunks(root);
  cDlsMend_AddMissingRegionLists(root);
  cDlsMend_FitWaveFormats(root);
  cDlsMend_RemoveEmptyInfoLists(root);
  cDlsMend_RemoveUnplayableWaves(root, nullptr, nullptr);
  cDlsMend_RemoveHeaderlessInstruments(root, nullptr, nullptr);
  cDlsMend_FitFixedChunks(root);
  cDlsMend_KeepWholeFrames(root, nullptr, nullptr);
  cDlsMendAccount account{};
  cDlsMend_Collection(root, &account);
  cDlsMend_ReleaseAccount(&account);
  WriteAndRelease(cDls_GetFile(root, &image, &length, nullptr), image);
  cDls_Delete(root);
  return 0;
}
