/* The XMF builder: turns a Standard MIDI File image and, optionally, a DLS
   collection image into an XMF 1.00 or a Mobile XMF 2.00 model (cXmfFile)
   that cXmf_GetFile serialises. The images are prepared as the parameter
   block asks, every length field is consistent and minimal, and node headers
   are padded until both images start at even offsets of the file. Failures
   are stored in the last-error word under module cMODULE_XMFBLD. */
#ifndef SONAKIT_CXMFBLD_H
#define SONAKIT_CXMFBLD_H

#include "cMidi.h"
#include "cTypes.h"
#include "cXmf.h"

/* Failure kinds (module cMODULE_XMFBLD; 1 is out of memory). */
enum {
  cXMFBLD_KIND_ALIGNMENT = 0x80,           /* images still misaligned after 100 paddings */
  cXMFBLD_KIND_BAD_MIDI = 0x81,            /* MIDI image missing, unreadable or unpreparable */
  cXMFBLD_KIND_BAD_DLS = 0x82,             /* DLS image unreadable or not re-serialisable */
  cXMFBLD_KIND_CONTENT_DESCRIPTION = 0x83, /* the content description failed */
  cXMFBLD_KIND_NO_INSTRUMENT = 0x84        /* the DLS holds no instrument */
};

enum {
  cXMFBLD_TEXT_SIZE = 256,
  cXMFBLD_KEEP_FORMAT = 0xFF /* smfFormat: no format conversion */
};

/* Parameters of an XMF 1.00 build. Texts are 1 to 255 bytes, not
   terminated; a length of 0 means no text. */
typedef struct cXmfBldParamXmf1 {
  u8 addFileType; /* the root carries the file-type field */
  u8 title[cXMFBLD_TEXT_SIZE];
  u32 titleLength;
  u8 copyright[cXMFBLD_TEXT_SIZE];
  u32 copyrightLength;
  u8 comment[cXMFBLD_TEXT_SIZE];
  u32 commentLength;
  u8 hasTitle;
  u8 hasCopyright;
  u8 hasComment;
  u8 padDls;     /* a DLS image of odd length is re-serialised */
  u8 bankPrefix; /* insert XMF bank-prefix events for the DLS */
  u8 smfFormat;  /* 0 or 1: convert to that format; cXMFBLD_KEEP_FORMAT: keep */
} cXmfBldParamXmf1;

/* Parameters of a Mobile XMF 2.00 build; copyright, comment and everything
   after them lie at the same offsets as in cXmfBldParamXmf1. */
typedef struct cXmfBldParamXmf2 {
  u8 addFileType;
  u8 addContentDescription; /* the MIDI node carries a content description */
  u8 title[cXMFBLD_TEXT_SIZE];
  u32 titleLength;
  u8 copyright[cXMFBLD_TEXT_SIZE];
  u32 copyrightLength;
  u8 comment[cXMFBLD_TEXT_SIZE];
  u32 commentLength;
  u8 hasTitle;
  u8 hasCopyright;
  u8 hasComment;
  u8 padDls;
  u8 spMidi; /* insert SP-MIDI polyphony data */
  u8 smfFormat;
} cXmfBldParamXmf2;

/* A NULL DLS pointer or a DLS length of 0 builds a file without DLS. The
   caller's images and block are only read. */
SONAKIT_API cXmfFile* cXmfBld_Build_Xmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                         u32 midiLength, const cXmfBldParamXmf1* params);
SONAKIT_API cXmfFile* cXmfBld_Build_Xmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                         u32 midiLength, const cXmfBldParamXmf2* params);
/* As above, from the image and its song as cMidiDec reads it, so that a
   caller that decoded the song need not have it decoded again. The builder
   takes the song over and deletes it whatever the outcome; a NULL song is
   decoded from the image. A song whose arrays cannot be walked is refused
   as a bad MIDI image. */
SONAKIT_API cXmfFile* cXmfBld_BuildSong_Xmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                             u32 midiLength, cMidiSong* song,
                                             const cXmfBldParamXmf1* params);
SONAKIT_API cXmfFile* cXmfBld_BuildSong_Xmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                             u32 midiLength, cMidiSong* song,
                                             const cXmfBldParamXmf2* params);
SONAKIT_API cXmfFile* cXmfBld_Build_DefaultXmf1(const u8* dls, u32 dlsLength, const u8* midi,
                                                u32 midiLength);
SONAKIT_API cXmfFile* cXmfBld_Build_DefaultXmf2(const u8* dls, u32 dlsLength, const u8* midi,
                                                u32 midiLength);

/* The library's built-in default blocks: shared and writable. */
SONAKIT_API cXmfBldParamXmf1* cXmfBld_GetDefaultParamXmf1(void);
SONAKIT_API cXmfBldParamXmf2* cXmfBld_GetDefaultParamXmf2(void);
SONAKIT_API cBool cXmfBld_CopyDefaultParamXmf1(cXmfBldParamXmf1* params);
SONAKIT_API cBool cXmfBld_CopyDefaultParamXmf2(cXmfBldParamXmf2* params);

/* Setters: a text of 1 to 255 bytes is stored and its flag set; anything
   else clears the text, its length and its flag. False only for a NULL
   block. The copyright and comment setters act on either kind of block. */
SONAKIT_API cBool cXmfBld_SetTitleXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length);
SONAKIT_API cBool cXmfBld_SetTitleXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length);
SONAKIT_API cBool cXmfBld_SetCopyrightXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length);
SONAKIT_API cBool cXmfBld_SetCopyrightXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length);
SONAKIT_API cBool cXmfBld_SetCommentXmf1(cXmfBldParamXmf1* params, const u8* text, u32 length);
SONAKIT_API cBool cXmfBld_SetCommentXmf2(cXmfBldParamXmf2* params, const u8* text, u32 length);

/* True when the image's first DLS form and first MIDI header both start at
   even offsets (a MIDI header must be present; a DLS need not be). */
SONAKIT_API cBool cXmfBld_CheckXmfAlignment(const u8* image, u32 length);

#endif
