/*
 * Turns a list of sample files into one DLS file and reports what became of each. ConvertNrvFiles
 * starts the outcomes as NotWritten, ReadInputs marks the unreadable paths and gathers the rest,
 * and ConvertReadable passes those to the converter in one call. Entries still NotWritten become
 * Converted only after the DLS file has been written, so that step must come last.
 */
#include "xmf/NrvConversion.h"

#include <kxcore/kxFileName.h>
#include <kxcore/kxStatus.h>
#include <sonakit/cError.h>
#include <sonakit/cNrv2DlsApi.h>

#include "files/LibraryDelete.h"
#include "files/WholeFile.h"

namespace {

// The readable files of one conversion, in list order.
struct NrvInputs {
  // The three vectors run in parallel, while the caller's list may have gaps: if the second of
  // three files is unreadable, positions is {0, 2}, and usable file 1 reports into outcomes[2].
  std::vector<uint32> positions;  // in the caller's list
  std::vector<ByteImage> images;
  std::vector<kxString> names;
};

struct DlsResult {
  u32 errorWord = 0;
  u32 accepted = 0;
  LibraryPtr<u8> image;
  u32 size = 0;
};

DlsResult Convert(const NrvInputs& inputs, uint32 first, uint32 count) {
  // These arrays only borrow pointers into `inputs`, which must stay unchanged until the converter
  // returns.
  std::vector<const char*> names;
  std::vector<const u8*> files;
  std::vector<u32> sizes;
  for (uint32 i = first; i < first + count; ++i) {
    names.push_back(inputs.names[i].c_str());
    files.push_back(inputs.images[i].Data());
    sizes.push_back(inputs.images[i].Size());
  }
  cNrv2DlsRequest request = {names.data(), files.data(), sizes.data(), count};
  DlsResult result;
  u8* image = nullptr;
  result.errorWord = cNrv2DlsApi_Convert(&request, nullptr, &image, &result.size);
  result.image.reset(image);
  // The converter stores the number of files it took in the request, so this is read after the
  // call.
  result.accepted = request.fileCount;
  return result;
}

NrvInputs ReadInputs(const kxArray& nrvPaths, std::vector<NrvFileOutcome>& outcomes) {
  NrvInputs inputs;
  for (uint32 i = 0; i < nrvPaths.CountItems(); ++i) {
    const auto* path = static_cast<const kxString*>(nrvPaths.ItemAt(static_cast<int32>(i)));
    ByteImage image;
    if (path == nullptr || !ReadWholeFile(*path, image)) {
      outcomes[i] = NrvFileOutcome::Unreadable;
      continue;
    }
    inputs.positions.push_back(i);
    inputs.images.push_back(std::move(image));
    inputs.names.push_back(kxFileName(*path).GetName());
  }
  return inputs;
}

// The converter only says how many files it took; each file is tried alone
// to tell which ones it refused.
void MarkRefused(const NrvInputs& inputs, std::vector<NrvFileOutcome>& outcomes) {
  for (uint32 i = 0; i < inputs.positions.size(); ++i) {
    // This is a full conversion whose image is thrown away; it runs only when the joint call took
    // fewer files than it was given.
    if (Convert(inputs, i, 1).accepted == 0)
      outcomes[inputs.positions[i]] = NrvFileOutcome::Refused;
  }
}

int32 StatusOf(const DlsResult& result) {
  if ((result.errorWord & 0xFFFF) == cKIND_NO_MEMORY) return KX_NO_MEMORY;
  if (result.accepted == 0 || result.errorWord == C_ERROR(cMODULE_NRV2, cKIND_BAD_ARGUMENT)) {
    return KX_BAD_VALUE;
  }
  return KX_ERROR;
}

void MarkConverted(std::vector<NrvFileOutcome>& outcomes) {
  for (NrvFileOutcome& outcome : outcomes) {
    if (outcome == NrvFileOutcome::NotWritten) outcome = NrvFileOutcome::Converted;
  }
}

int32 ConvertReadable(const NrvInputs& inputs, const kxString& dlsPath,
                      std::vector<NrvFileOutcome>& outcomes) {
  if (inputs.images.empty()) return KX_BAD_VALUE;
  const DlsResult result = Convert(inputs, 0, static_cast<uint32>(inputs.images.size()));
  // Done before the image is checked, so that refused files are named even when the conversion as
  // a whole fails.
  if (result.accepted < inputs.images.size()) MarkRefused(inputs, outcomes);
  if (result.image == nullptr) return StatusOf(result);
  if (!WriteWholeFiles({{dlsPath, result.image.get(), result.size}})) return KX_FILE_ERROR;
  MarkConverted(outcomes);
  return KX_OK;
}

}  // namespace

int32 ConvertNrvFiles(const kxArray& nrvPaths, const kxString& dlsPath,
                      std::vector<NrvFileOutcome>* outcomes) {
  std::vector<NrvFileOutcome> results(nrvPaths.CountItems(), NrvFileOutcome::NotWritten);
  // A list that is too long is turned down before any file is read, which leaves each outcome at
  // NotWritten.
  const int32 status = nrvPaths.CountItems() > cNRV2DLS_MAX_FILES
                           ? KX_BAD_VALUE
                           : ConvertReadable(ReadInputs(nrvPaths, results), dlsPath, results);
  if (outcomes != nullptr) *outcomes = std::move(results);
  return status;
}
