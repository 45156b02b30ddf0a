// A text buffer stored in a file. Writing puts a complete new file in place
// of the old one, so a failed write leaves the old file as it was.
#ifndef KXCORE_KXTEXTFILE_H
#define KXCORE_KXTEXTFILE_H

#include "kxcore/kxTextBuffer.h"

class KX_EXPORT kxTextFile : public kxTextBuffer {
 public:
  kxTextFile() = default;
  explicit kxTextFile(const kxString& name) : kxTextBuffer(name) {}
  ~kxTextFile() override;

 protected:
  bool OnExists() const override;
  bool OnOpen(const kxString& name, kxTextBufferOpenMode mode) override;
  bool OnClose() override;
  bool OnRead() override;
  bool OnWrite(kxTextFileType type) override;

 private:
  int m_fd = -1;
};

#endif  // KXCORE_KXTEXTFILE_H
