/* XMF files in memory: the model (a header, a metadata types table and a
   tree of nodes with their metadata), its construction and release, and the
   writer that serialises it. The reader is cXmfDec. */
#ifndef SONAKIT_CXMF_H
#define SONAKIT_CXMF_H

#include "cBuffer.h"
#include "cTypes.h"

/* Version words: the four version characters, first one most significant. */
enum { cXMF_VERSION_1_00 = 0x312E3030u, cXMF_VERSION_2_00 = 0x322E3030u };

/* Metadata field numbers. */
enum {
  cXMF_FIELD_FILE_TYPE = 0,
  cXMF_FIELD_NODE_NAME = 1,
  cXMF_FIELD_RESOURCE_FORMAT = 3,
  cXMF_FIELD_TITLE = 8,
  cXMF_FIELD_COPYRIGHT = 9,
  cXMF_FIELD_COMMENT = 10,
  cXMF_FIELD_CONTENT_DESCRIPTION = 13
};

/* Reference types of node contents. */
enum { cXMF_REFERENCE_INLINE = 1, cXMF_REFERENCE_IN_FILE = 2 };

typedef struct cXmfTypeEntry {
  u32 number1;
  u32 number2;
  u32 dataLength;
  u8* data;
} cXmfTypeEntry;

typedef struct cXmfMetaDataTypesTable {
  u32 length; /* byte length of the table in the file */
  u32 count;
  cXmfTypeEntry* entries;
} cXmfMetaDataTypesTable;

/* One universal metadata content: its format number and data bytes. */
typedef struct cXmfMDIContentU {
  u32 format;
  u32 length;
  u8* data;
} cXmfMDIContentU;

/* International contents are kept as a record only; nothing reads them. */
typedef struct cXmfMDIContentI {
  u32 value1;
  u32 value2;
} cXmfMDIContentI;

typedef struct cXmfMetaDataItem {
  u32 idLength; /* 0: identified by fieldId, else the length of idString */
  u32 fieldId;
  u8* idString;
  u32 versionCount; /* 0: one universal content */
  cXmfMDIContentU* universal;
  cXmfMDIContentI* international;
} cXmfMetaDataItem;

/* The metadata of one node. */
typedef struct cXmfMetaData {
  u32 metadataLength; /* byte length of the items in the file */
  u32 metadataCount;
  cXmfMetaDataItem* metadata;
} cXmfMetaData;

typedef struct cXmfNode {
  u32 nodeLength;   /* the whole node: header, content and children */
  u32 itemCount;    /* child nodes; 0 marks a file node */
  u32 headerLength; /* from the node's first byte to its reference-type field */
  cXmfMetaData meta;
  u32 unpackersLength;
  u8* unpackers;
  u32 padding; /* zero bytes after the unpacker-length field */
  u32 referenceType;
  u32 contentLength;
  u8* content;
  u32 childCount;
  struct cXmfNode* children;
  struct cXmfNode* parent; /* set by the reader only */
} cXmfNode;

/* The file header record. */
typedef struct cXmfHeader {
  u32 version;
  u32 fileLength;
  u32 fileTypeId;       /* version "2.00" only */
  u32 fileTypeRevision; /* version "2.00" only */
  cXmfMetaDataTypesTable typesTable;
  u32 treeStart; /* offset of the first root node */
  u32 treeEnd;   /* offset of the last byte of the tree */
} cXmfHeader;

typedef struct cXmfFile {
  cXmfHeader header;
  u32 rootCount;
  cXmfNode* roots;
  u32 tailLength; /* bytes after the tree */
  u8* tail;
  u32 nodeCount; /* nodes of all levels the reader stored */
} cXmfFile;

SONAKIT_API cXmfFile* cXmf_New(void);
SONAKIT_API void cXmf_Delete(cXmfFile* file);

SONAKIT_API cXmfHeader* cXmf_NewHeader(void);
SONAKIT_API void cXmf_DeleteHeader(cXmfHeader* header);
SONAKIT_API cXmfHeader* cXmf_CopyHeader(const cXmfHeader* source, cXmfHeader* destination);

SONAKIT_API cXmfMetaDataTypesTable* cXmf_CopyMetaDataTypesTable(
    const cXmfMetaDataTypesTable* source, cXmfMetaDataTypesTable* destination);
SONAKIT_API void cXmf_DeleteMetaDataTypesTable(cXmfMetaDataTypesTable* table);
SONAKIT_API cXmfTypeEntry* cXmf_AddTypeEntries(cXmfMetaDataTypesTable* table);

SONAKIT_API cXmfNode* cXmf_AddNode(cXmfNode** nodes, u32* count);
SONAKIT_API cXmfMetaDataItem* cXmf_AddMetaDataItem(cXmfMetaData* meta);
SONAKIT_API cXmfMDIContentU* cXmf_NewMDIContentU(void);
SONAKIT_API cXmfMDIContentI* cXmf_NewMDIContentI(void);
SONAKIT_API void cXmf_DeleteMDIContentU(cXmfMDIContentU* content);
SONAKIT_API void cXmf_DeleteMDIContentI(cXmfMDIContentI* content);
SONAKIT_API void cXmf_DeleteNode(cXmfNode* node);

/* Serialises the model; the block goes back through cXmf_FreeFile. */
SONAKIT_API cBool cXmf_GetFile(const cXmfFile* file, u8** image, u32* length);
/* Writes the same bytes without holding them whole: they go to the write
   function in file order, in pieces (the contents as they stand in the
   model). False when the model cannot be serialised or the function refuses
   a piece; nothing more is written then. */
SONAKIT_API cBool cXmf_WriteFile(const cXmfFile* file, cWriteFunction write, void* context);
SONAKIT_API void cXmf_FreeFile(void* image);

/* Copy at most 256 bytes of the first root's title or copyright; the copy is
   not terminated. */
SONAKIT_API cBool cXmf_GetTitle(const cXmfFile* file, u8* buffer, u32* length);
SONAKIT_API cBool cXmf_GetCopyright(const cXmfFile* file, u8* buffer, u32* length);

#endif
