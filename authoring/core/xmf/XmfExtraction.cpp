#include "xmf/XmfExtraction.h"

#include <kxcore/kxFile.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cXmfDec.h>
#include <sonakit/eXmf.h>

#include <cstdint>
#include <vector>

#include "files/LibraryDelete.h"
#include "files/WholeFile.h"
#include "xmf/SongCheck.h"

namespace {

constexpr uint32 kTextBuffer = 260;  // the library copies at most 256 bytes

struct Part {
  const u8* data = nullptr;
  u32 length = 0;
};

// A part the extractor found, when it lies wholly inside the image and holds
// at least one byte; none otherwise.
Part PartInside(const ByteImage& image, cBool (*get)(const eXmfState*, const u8**, u32*),
                const eXmfState& state) {
  Part part;
  if (!get(&state, &part.data, &part.length) || part.data == nullptr || part.length == 0) {
    return {};
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(image.Data());
  const uintptr_t at = reinterpret_cast<uintptr_t>(part.data);
  if (at < begin || at - begin > image.Size() || part.length > image.Size() - (at - begin)) {
    return {};
  }
  return part;
}

bool Fail(XmfExtractFailure reason, XmfExtractFailure* failure) {
  if (failure != nullptr) *failure = reason;
  return false;
}

const char* VersionText(u32 version) {
  if (version == cXMF_VERSION_1_00) return "1.00";
  if (version == 0x312E3031u) return "1.01";
  return "2.00";
}

kxString TextOf(cBool (*get)(const cXmfFile*, u8*, u32*), const cXmfFile* file) {
  u8 buffer[kTextBuffer];
  u32 length = 0;
  if (!get(file, buffer, &length) || length > sizeof buffer) return kxString();
  return kxString(reinterpret_cast<const char*>(buffer), length);
}

bool IsDamagedSong(const Part& smf) {
  if (smf.data == nullptr) return false;
  const CheckedSong checked = ReadCheckedSong(smf.data, smf.length);
  return checked.song == nullptr || checked.fault.has_value();
}

bool IsDamagedCollection(const Part& dls) {
  if (dls.data == nullptr) return false;
  return LibraryPtr<cDlsRoot>(cDlsDec(dls.data, dls.length, 0, nullptr)) == nullptr;
}

}  // namespace

bool ExtractXmf(const kxString& xmfPath, const kxString& smfPath, kxString& dlsPath,
                XmfExtractFailure* failure, XmfExtractDamage* damage) {
  if (failure != nullptr) *failure = XmfExtractFailure::None;
  if (damage != nullptr) *damage = XmfExtractDamage{};
  ByteImage image;
  if (!kxFile::Exists(xmfPath) || !ReadWholeFile(xmfPath, image)) {
    return Fail(XmfExtractFailure::BadXmf, failure);
  }
  eXmfState state{};
  if (!eXmf_Start(&state, image.Data(), image.Size(), 1)) {
    return Fail(XmfExtractFailure::BadXmf, failure);
  }
  while (eXmf_Process(&state)) {
  }
  const Part smf = PartInside(image, eXmf_GetMidi, state);
  const Part dls = PartInside(image, eXmf_GetDls, state);
  eXmf_Finish(&state);
  const bool wantsSmf = !smfPath.IsEmpty();
  const bool writesDls = !dlsPath.IsEmpty() && dls.data != nullptr;
  if (wantsSmf && smf.data == nullptr) return Fail(XmfExtractFailure::NoSmf, failure);
  std::vector<FileContent> outputs;
  if (wantsSmf) outputs.push_back({smfPath, smf.data, smf.length});
  if (writesDls) outputs.push_back({dlsPath, dls.data, dls.length});
  if (!WriteWholeFiles(outputs)) return Fail(XmfExtractFailure::WriteFailed, failure);
  if (!writesDls) dlsPath.MakeEmpty();
  if (damage != nullptr) {
    damage->smf = wantsSmf && IsDamagedSong(smf);
    damage->dls = writesDls && IsDamagedCollection(dls);
  }
  return true;
}

bool ReadXmfInfo(const kxString& path, int32& size, kxString& version, kxString& title,
                 kxString& copyright) {
  version.MakeEmpty();
  ByteImage image;
  if (!ReadWholeFile(path, image)) return false;
  const LibraryPtr<cXmfFile> file(cXmfDec(image.Data(), image.Size(), 0, nullptr));
  if (file == nullptr) return false;
  size = static_cast<int32>(image.Size());
  version = VersionText(file->header.version);
  title = TextOf(cXmf_GetTitle, file.get());
  copyright = TextOf(cXmf_GetCopyright, file.get());
  return true;
}
