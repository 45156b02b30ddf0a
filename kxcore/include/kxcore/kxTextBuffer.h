// A text held as lines, each with the line ending that followed it. A storage
// class reads and writes the whole text through the virtual operations.
#ifndef KXCORE_KXTEXTBUFFER_H
#define KXCORE_KXTEXTBUFFER_H

#include "kxcore/kxArray.h"
#include "kxcore/kxString.h"
#include "kxcore/kxStringArray.h"

enum kxTextFileType {
  kxTextFileType_None = 0,  // no line ending (a last line without one)
  kxTextFileType_Unix = 1,  // "\n"
  kxTextFileType_Dos = 2,   // "\r\n"
  kxTextFileType_Mac = 3,   // "\r"
};

typedef kxArrayTemplate<kxTextFileType> kxTextFileTypeArray;

class KX_EXPORT kxTextBuffer {
 public:
  enum kxTextBufferOpenMode { ReadAccess = 0, WriteAccess = 1 };

  static const kxTextFileType typeDefault = kxTextFileType_Dos;

  virtual ~kxTextBuffer() = default;
  kxTextBuffer(const kxTextBuffer&) = delete;
  kxTextBuffer& operator=(const kxTextBuffer&) = delete;

  static const char* GetEOL(kxTextFileType type = typeDefault);
  // Every line ending of the text (LF, CR LF or a lone CR) replaced by that of
  // the type; None leaves the text unchanged.
  static kxString Translate(const kxString& text, kxTextFileType type = typeDefault);

  bool Exists() const { return OnExists(); }
  // Creates an empty storage; false when one exists already.
  bool Create();
  bool Create(const kxString& name);
  // Reads the storage, appending its lines to those held.
  bool Open();
  bool Open(const kxString& name);
  bool Close();
  // Writes every line with the type's ending, or its own with None.
  bool Write(kxTextFileType type = kxTextFileType_None) { return OnWrite(type); }
  kxTextFileType GuessType() const;

  bool IsOpened() const { return m_opened; }
  uint32 GetLineCount() const { return m_lines.GetCount(); }
  kxString& GetLine(uint32 index) { return m_lines[index]; }
  kxString& operator[](uint32 index) { return m_lines[index]; }
  kxTextFileType GetLineType(uint32 index) const {
    return m_types.ItemAt(static_cast<int32>(index));
  }
  uint32 GetCurrentLine() const { return m_current; }
  void GoToLine(uint32 index) { m_current = index; }
  bool Eof() const;
  kxString& GetFirstLine();
  kxString& GetNextLine();
  kxString& GetPrevLine();
  kxString& GetLastLine();
  const char* GetName() const { return m_name.c_str(); }

  void AddLine(const kxString& text, kxTextFileType type = typeDefault);
  void InsertLine(const kxString& text, uint32 index, kxTextFileType type = typeDefault);
  void RemoveLine(uint32 index);
  void Clear();

 protected:
  kxTextBuffer() = default;
  explicit kxTextBuffer(const kxString& name) : m_name(name) {}

  virtual bool OnExists() const = 0;
  virtual bool OnOpen(const kxString& name, kxTextBufferOpenMode mode) = 0;
  virtual bool OnClose() = 0;
  virtual bool OnRead() = 0;
  virtual bool OnWrite(kxTextFileType type) = 0;

  kxString m_name;
  kxTextFileTypeArray m_types;
  kxStringArray m_lines;
  uint32 m_current = 0;
  bool m_opened = false;
};

#endif  // KXCORE_KXTEXTBUFFER_H
