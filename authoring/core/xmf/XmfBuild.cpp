#include "xmf/XmfBuild.h"

#include <kxcore/kxFile.h>
#include <kxcore/kxStatus.h>
#include <sonakit/cDls.h>
#include <sonakit/cDlsDec.h>
#include <sonakit/cDlsOpt.h>
#include <sonakit/cDlsTesk.h>
#include <sonakit/cError.h>
#include <sonakit/cMidiDec.h>
#include <sonakit/cXmfBld.h>
#include <wx/filename.h>
#include <wx/translation.h>

#include <cerrno>

#include "files/ByteImage.h"
#include "files/FileFailure.h"
#include "files/WholeFile.h"
#include "hub/Prompts.h"
#include "hub/TextCrossing.h"
#include "xmf/SongCheck.h"
#include "xmf/XmfConversionRequest.h"

namespace {

constexpr u8 kMetaStatus = 0xFF;

struct BuildErrorText {
  u32 errorWord;
  const char* message;
};

constexpr BuildErrorText kBuildErrorTexts[] = {
    {C_ERROR(cMODULE_XMFBLD, cKIND_NO_MEMORY), "Not enough memory."},
    {C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_ALIGNMENT), "Can not align XMF file."},
    {C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_BAD_MIDI), "Wrong MIDI file."},
    {C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_BAD_DLS), "Wrong DLS File."},
    {C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_CONTENT_DESCRIPTION),
     "Can not build content description."},
    {C_ERROR(cMODULE_XMFBLD, cXMFBLD_KIND_NO_INSTRUMENT),
     "There is no instrument in the DLS file."},
};

// One Tesk 4.4 check and the question asked when the collection fails it.
struct TeskCheck {
  cBool (*fits)(cDlsRoot*);
  const char* question;
};

constexpr TeskCheck kTeskChecks[] = {
    {cDlsTesk_IsTeskWaves,
     "The DLS file contains waves which are longer than the maximum length supported by Tesk 4.4 "
     "(16374 Samples).\n Do you want to continue?"},
    {cDlsTesk_IsTeskLayer,
     "The DLS file contains layering, which is not supported by Tesk 4.4.\n Do you want to "
     "continue? "},
    {cDlsTesk_IsTeskReleaseWave,
     "The DLS file contains loop and release looping, which is not supported by Tesk 4.4.\n Do "
     "you want to continue?"},
};

kxException Failure(int32 status, const char* message) {
  return kxException(status, "%s", ToUtf8(wxGetTranslation(ToWx(message))).c_str());
}

// Anything at all is at `path`: what is no file is refused when it is read.
bool IsThere(const kxString& path) { return wxFileName::Exists(ToWx(path)); }

void CheckInputs(const XmfConversionRequest& request) {
  if (!IsThere(request.smfPath)) throw Failure(KX_LOAD_FAILED, "SMF File not found");
  if (!request.dlsPath.IsEmpty() && !IsThere(request.dlsPath)) {
    throw Failure(KX_LOAD_FAILED, "DLS File not found");
  }
  if (kxFile::Exists(request.outputPath) && !kxFile::Access(request.outputPath, kxFile::write)) {
    throw Failure(KX_FILE_ERROR, "XMF File is write protected");
  }
}

// The bytes of an input file; empty when the file is empty or cannot be
// read whole. One that cannot be opened (a folder, a pipe, a device, a
// socket, a file the user may not read) is refused in the words of Open.
ByteImage ReadInput(const kxString& path) {
  ByteImage image;
  try {
    ReadWholeFileOrThrow(path, image);
  } catch (const kxException&) {
    throw kxException(KX_FILE_ERROR, "%s", ToUtf8(OpenFailureMessage(ToWx(path))).c_str());
  }
  return image;
}

// What the song's fault is, in the words of the refusal.
wxString FaultText(const SongFault& fault) {
  switch (fault.kind) {
    case SongFault::Kind::DataByte:
      return wxString::Format(
          wxGetTranslation(ToWx("event %u of track %u is a channel message holding the data "
                                "byte 0x%02X (data bytes go up to 0x7F)")),
          fault.event, fault.track, unsigned{fault.dataByte});
    case SongFault::Kind::LongDelta:
      return wxString::Format(
          wxGetTranslation(ToWx("the delta time of event %u of track %u takes %u bytes (a MIDI "
                                "file allows 4 at most)")),
          fault.event, fault.track, fault.quantityBytes);
    case SongFault::Kind::LongLength:
      return wxString::Format(
          wxGetTranslation(ToWx(fault.status == kMetaStatus
                                    ? "event %u of track %u is a meta event whose length takes "
                                      "%u bytes (a MIDI file allows 4 at most)"
                                    : "event %u of track %u is a system exclusive event whose "
                                      "length takes %u bytes (a MIDI file allows 4 at most)")),
          fault.event, fault.track, fault.quantityBytes);
    case SongFault::Kind::CarriedStatus:
      return wxString::Format(
          wxGetTranslation(ToWx("event %u of track %u takes its status byte from the track "
                                "before (running status does not carry over between tracks)")),
          fault.event, fault.track);
  }
  return wxString();
}

// A song that a strict reader refuses is refused here too: the library's
// reader takes it, and the XMF file would carry the damage to the handset.
void RefuseDamagedSong(const XmfConversionRequest& request, const std::optional<SongFault>& fault) {
  if (!fault) return;
  const wxString text = wxString::Format(wxGetTranslation(ToWx("The MIDI file %s is damaged: %s.")),
                                         ToWx(request.smfPath), FaultText(*fault));
  throw kxException(KX_FILE_ERROR, "%s", ToUtf8(text).c_str());
}

// A DLS file that is named but cannot be read, or is empty, is refused here:
// the builder would silently leave it out.
ByteImage ReadCollection(const XmfConversionRequest& request) {
  if (request.dlsPath.IsEmpty()) return ByteImage();
  ByteImage dls = ReadInput(request.dlsPath);
  if (dls.IsEmpty()) throw Failure(KX_FILE_ERROR, "Wrong DLS File");
  return dls;
}

// The collection takes the image over and keeps its chunks' bytes there.
LibraryPtr<cDlsRoot> DecodeCollection(ByteImage& dls) {
  const u32 size = dls.Size();
  return LibraryPtr<cDlsRoot>(cDlsDec_TakeImage(dls.Release(), size, 0, nullptr));
}

ByteImage Serialise(cDlsRoot* collection) {
  u8* block = nullptr;
  u32 size = 0;
  if (!cDls_GetFile(collection, &block, &size, nullptr) || block == nullptr) {
    cMem_Free(block);
    throw Failure(KX_FILE_ERROR, "DLS optimization error");
  }
  return ByteImage(block, size);
}

// The collection without what the song never plays (without the song's
// help when it cannot be read, when `song` is null); empty when the song
// plays none of it.
ByteImage OptimisedForSong(ByteImage dls, const cMidiSong* song) {
  LibraryPtr<cDlsRoot> collection = DecodeCollection(dls);
  if (collection == nullptr || !cDlsOpt_Optimize(collection.get(), song)) {
    throw Failure(KX_FILE_ERROR, "Wrong DLS File");
  }
  u32 instruments = 0;
  if (cDls_GetInsCount(collection.get(), &instruments) && instruments == 0) return ByteImage();
  return Serialise(collection.get());
}

// Each failed check asks once whether to go on; the checks only warn.
bool UserAcceptsTeskFindings(cDlsRoot* collection) {
  for (const TeskCheck& check : kTeskChecks) {
    if (check.fits(collection)) continue;
    const int answer =
        CurrentPrompts().MessageBox(wxGetTranslation(ToWx(check.question)),
                                    wxGetTranslation(ToWx("Tesk 4.4 optimization warning")),
                                    wxYES_NO | wxCENTRE | wxICON_QUESTION);
    if (answer != wxYES) return false;
  }
  return true;
}

// Replaces the image by one whose articulations the Tesk 4.4 player takes;
// false when the user stops at a question.
bool ConvertForTesk(ByteImage& dls) {
  LibraryPtr<cDlsRoot> collection = DecodeCollection(dls);
  if (collection == nullptr) throw Failure(KX_FILE_ERROR, "Wrong DLS File");
  if (!UserAcceptsTeskFindings(collection.get())) return false;
  cDlsTesk_ConvertArticulation(collection.get());
  dls = Serialise(collection.get());
  return true;
}

// The XMF 1.00 and Mobile XMF 2.00 builders differ only by their functions
// and parameter block.
template <typename Params>
struct XmfBuilder {
  cBool (*copyDefaults)(Params*);
  cBool (*setTitle)(Params*, const u8*, u32);
  cBool (*setCopyright)(Params*, const u8*, u32);
  cBool (*setComment)(Params*, const u8*, u32);
  cXmfFile* (*build)(const u8*, u32, const u8*, u32, cMidiSong*, const Params*);
};

constexpr XmfBuilder<cXmfBldParamXmf1> kXmf1Builder = {
    cXmfBld_CopyDefaultParamXmf1, cXmfBld_SetTitleXmf1, cXmfBld_SetCopyrightXmf1,
    cXmfBld_SetCommentXmf1, cXmfBld_BuildSong_Xmf1};
constexpr XmfBuilder<cXmfBldParamXmf2> kXmf2Builder = {
    cXmfBld_CopyDefaultParamXmf2, cXmfBld_SetTitleXmf2, cXmfBld_SetCopyrightXmf2,
    cXmfBld_SetCommentXmf2, cXmfBld_BuildSong_Xmf2};

const u8* TextBytes(const kxString& text) { return reinterpret_cast<const u8*>(text.c_str()); }

// A text the library does not take (empty, or longer than 255 bytes) leaves
// its item out, so the library's default texts never reach the file. The
// builder takes the song, the image's as read, over.
template <typename Params>
LibraryPtr<cXmfFile> BuildModel(const XmfBuilder<Params>& builder,
                                const XmfConversionRequest& request, const ByteImage& dls,
                                const ByteImage& smf, LibraryPtr<cMidiSong> song) {
  Params params;
  builder.copyDefaults(&params);
  builder.setTitle(&params, TextBytes(request.title), request.title.Length());
  builder.setCopyright(&params, TextBytes(request.copyright), request.copyright.Length());
  builder.setComment(&params, TextBytes(request.comment), request.comment.Length());
  LibraryPtr<cXmfFile> model(
      builder.build(dls.Data(), dls.Size(), smf.Data(), smf.Size(), song.release(), &params));
  if (model == nullptr) throw XmfBuildFailure(cError_GetLastError());
  return model;
}

// Builds the model from the inputs, noting what the user should know of
// them; null when the user stopped at a Tesk 4.4 question. The input images
// are released on return.
LibraryPtr<cXmfFile> BuildFromInputs(const XmfConversionRequest& request, XmfBuildNotes& notes) {
  // A song that is empty or cannot be read whole is refused by the builder
  // with its own message.
  const ByteImage smf = ReadInput(request.smfPath);
  // The song is read once: checked here, then used by the optimiser and
  // handed to the builder.
  CheckedSong checked = ReadCheckedSong(smf.Data(), smf.Size());
  RefuseDamagedSong(request, checked.fault);
  notes.trackWithoutEnd = checked.trackWithoutEnd;
  ByteImage dls = ReadCollection(request);
  if (request.optimizeDls && !dls.IsEmpty()) {
    dls = OptimisedForSong(std::move(dls), checked.song.get());
    notes.collectionAddsNothing = dls.IsEmpty();
  }
  if (request.optimizeTesk && !dls.IsEmpty() && !ConvertForTesk(dls)) return nullptr;
  return request.mobileXmf ? BuildModel(kXmf2Builder, request, dls, smf, std::move(checked.song))
                           : BuildModel(kXmf1Builder, request, dls, smf, std::move(checked.song));
}

// The file's write function, and whether it refused a piece: the model
// could then be serialised, but not written.
struct FileWrite {
  cWriteFunction write;
  void* context;
  bool refused = false;
};

cBool ToFile(void* file, const u8* bytes, u32 count) {
  auto* target = static_cast<FileWrite*>(file);
  target->refused = target->write(target->context, bytes, count) == 0;
  return target->refused ? 0 : 1;
}

}  // namespace

kxException XmfBuildFailure(u32 errorWord) {
  for (const BuildErrorText& row : kBuildErrorTexts) {
    if (row.errorWord == errorWord) return Failure(KX_ERROR, row.message);
  }
  return kxException(KX_ERROR, "%s", "");
}

bool BuildXmf(const XmfConversionRequest& request, XmfBuildNotes* notes) {
  CheckInputs(request);
  XmfBuildNotes noted;
  LibraryPtr<cXmfFile> model = BuildFromInputs(request, noted);
  if (model == nullptr) return false;
  // The file is written from the model's nodes in order; the model refers
  // to the images read for it. A failed write leaves its reason in errno.
  bool serialised = true;
  errno = 0;
  const bool written =
      WriteFileInPieces(request.outputPath, [&](cWriteFunction write, void* context) {
        FileWrite file{write, context};
        serialised = cXmf_WriteFile(model.get(), ToFile, &file) != 0 || file.refused;
        return serialised && !file.refused;
      });
  const int error = errno;
  // The model's only refusal: its file would not fit the 32-bit sizes.
  if (!serialised) throw Failure(KX_ERROR, "The XMF file would be 4 GB or larger.");
  if (!written) {
    const wxString path = ToWx(request.outputPath);
    throw kxException(KX_FILE_ERROR, "%s",
                      ToUtf8(wxGetTranslation(ToWx("XMF File could not be written.")) + "\n" +
                             WriteFailureReason(error, path))
                          .c_str());
  }
  if (notes != nullptr) *notes = noted;
  return true;
}

wxString XmfBuildNotesText(const XmfBuildNotes& notes) {
  wxString text;
  const auto add = [&](const wxString& part) { text += (text.empty() ? "" : "; ") + part; };
  if (notes.trackWithoutEnd) {
    add(wxString::Format(
        wxGetTranslation(ToWx("track %u of the MIDI file does not end with End of Track")),
        *notes.trackWithoutEnd));
  }
  if (notes.collectionAddsNothing) {
    add(
        wxGetTranslation(ToWx("the DLS file adds nothing to this song: none of its notes sounds "
                              "an instrument of it, so the XMF file holds the song alone")));
  }
  return text;
}
