// The configuration store in text files: an optional machine-wide file, read
// only, and an optional per-user file, read and rewritten. Groups are headers
// in brackets, entries "name=value" lines; comments, blank lines and the
// order of the per-user file survive a rewrite, which writes the whole file
// with CR LF line ends through a temporary file.
#ifndef KXCORE_KXFILECONFIG_H
#define KXCORE_KXFILECONFIG_H

#include "kxcore/kxConfig.h"

class kxFileConfigGroup;
class kxFileConfigEntry;
class kxFileConfigLineList;
class kxTextBuffer;

class KX_EXPORT kxFileConfig : public kxConfigBase {
 public:
  explicit kxFileConfig(const kxString& appName = kxString(),
                        const kxString& vendorName = kxString(),
                        const kxString& localFilename = kxString(),
                        const kxString& globalFilename = kxString(), long style = 0);
  ~kxFileConfig() override;

  static kxString GetGlobalFileName(const char* name);
  static kxString GetLocalFileName(const char* name);
  void SetUmask(int) {}

  void SetPath(const kxString& path) override;
  const kxString& GetPath() const override { return m_strPath; }

  bool GetFirstGroup(kxString& name, long& cookie) const override;
  bool GetNextGroup(kxString& name, long& cookie) const override;
  bool GetFirstEntry(kxString& name, long& cookie) const override;
  bool GetNextEntry(kxString& name, long& cookie) const override;
  uint32 GetNumberOfEntries(bool recursive = false) const override;
  uint32 GetNumberOfGroups(bool recursive = false) const override;

  bool HasGroup(const kxString& path) const override;
  bool HasEntry(const kxString& path) const override;

  bool Flush(bool currentOnly = false) override;
  bool RenameEntry(const kxString& oldName, const kxString& newName) override;
  bool RenameGroup(const kxString& oldName, const kxString& newName) override;
  bool DeleteEntry(const kxString& key, bool deleteGroupIfEmpty = true) override;
  bool DeleteGroup(const kxString& key) override;
  bool DeleteAll() override;

  // The per-user file's lines.
  kxFileConfigLineList* LineListAppend(const kxString& text);
  kxFileConfigLineList* LineListInsert(const kxString& text, kxFileConfigLineList* after);
  void LineListRemove(kxFileConfigLineList* line);
  bool LineListIsEmpty() const { return m_linesHead == nullptr; }

 protected:
  bool DoReadString(const kxString& key, kxString* out) const override;
  bool DoReadLong(const kxString& key, long* out) const override;
  bool DoWriteString(const kxString& key, const kxString& value) override;
  bool DoWriteLong(const kxString& key, long value) override;

 private:
  friend class kxFileConfigGroup;
  friend class kxFileConfigEntry;

  static kxString GetGlobalDir();
  static kxString GetLocalDir();

  void Init();
  void ReadFile(const kxString& name, bool local);
  void Parse(kxTextBuffer& buffer, bool local);
  void ParseGroupHeader(const kxString& text, uint32 start, int32 lineIndex,
                        kxFileConfigLineList* line);
  void ParseEntry(const kxString& text, uint32 start, int32 lineIndex, kxFileConfigLineList* line);
  void SetRootPath();
  // Traces the texts of the first and the last line.
  void TraceLineEnds() const;
  void CleanUp();
  bool NoEscapes() const { return (GetStyle() & KX_CONFIG_NO_ESCAPES) != 0; }

  kxFileConfigLineList* m_linesHead = nullptr;
  kxFileConfigLineList* m_linesTail = nullptr;
  kxString m_strLocalFile;
  kxString m_strGlobalFile;
  kxString m_strPath;
  kxFileConfigGroup* m_pRootGroup = nullptr;
  kxFileConfigGroup* m_pCurrentGroup = nullptr;
  // The file being parsed, for messages.
  kxString m_parsing;
};

#endif  // KXCORE_KXFILECONFIG_H
