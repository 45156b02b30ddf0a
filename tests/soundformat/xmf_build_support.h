// Helpers of the XMF builder tests: ownership of built models, serialising,
// and an independent walk over a built image that checks every length field
// against the bytes it covers and that every variable-length quantity has its
// minimal width.
#ifndef MELVANE_TESTS_XMF_BUILD_SUPPORT_H
#define MELVANE_TESTS_XMF_BUILD_SUPPORT_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sonakit/cXmf.h"

namespace xmfbuild {

using Bytes = std::vector<u8>;

struct XmfDeleter {
  void operator()(cXmfFile* file) const { cXmf_Delete(file); }
};
using XmfPtr = std::unique_ptr<cXmfFile, XmfDeleter>;

inline Bytes serialise(const cXmfFile* file) {
  u8* image = nullptr;
  u32 length = 0;
  if (!cXmf_GetFile(file, &image, &length)) return {};
  Bytes out(image, image + length);
  cXmf_FreeFile(image);
  return out;
}

// Where a file node's content lies in the image.
struct Content {
  size_t offset;
  size_t length;
};

// Walks a built image: header, then every node. Any inconsistency is
// recorded in `error` and ends the walk.
class LayoutWalker {
 public:
  explicit LayoutWalker(const Bytes& image) : b_(image) {}

  // True when the whole image is consistent; the file nodes' contents are
  // listed in tree order.
  bool Walk(std::vector<Content>* contents) {
    contents_ = contents;
    if (b_.size() < 8 || std::string(b_.begin(), b_.begin() + 4) != "XMF_") return Fail("id");
    at_ = 8;
    if (std::string(b_.begin() + 4, b_.begin() + 8) == "2.00") at_ = 16;
    const u32 fileLength = VarLen();
    const u32 tableLength = VarLen();
    const u32 treeStart = VarLen();
    const u32 treeEnd = VarLen();
    if (!error_.empty()) return false;
    if (fileLength != b_.size()) return Fail("file length");
    if (tableLength != 0) return Fail("types table");
    if (treeStart != at_) return Fail("tree start");
    if (treeEnd != b_.size() - 1) return Fail("tree end");
    if (!Node()) return false;
    return at_ == b_.size() || Fail("bytes after the root");
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at offset " + std::to_string(at_);
    return false;
  }

  u32 VarLen() {
    if (at_ >= b_.size()) {
      Fail("end of image");
      return 0;
    }
    if (b_[at_] == 0x80) Fail("VLQ not minimal");
    u32 value = 0;
    while (at_ < b_.size()) {
      const u8 byte = b_[at_++];
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return value;
    }
    Fail("VLQ cut");
    return 0;
  }

  bool Node() {
    const size_t start = at_;
    const u32 nodeLength = VarLen();
    const u32 itemCount = VarLen();
    const u32 headerLength = VarLen();
    const u32 metadataLength = VarLen();
    const size_t metadataStart = at_;
    while (error_.empty() && at_ - metadataStart < metadataLength) Item();
    if (at_ - metadataStart != metadataLength) return Fail("metadata length");
    if (VarLen() != 0) return Fail("unpackers");
    if (start + headerLength < at_ || start + headerLength > b_.size())
      return Fail("header length");
    for (; at_ < start + headerLength; ++at_) {
      if (b_[at_] != 0) return Fail("padding byte");
    }
    if (VarLen() != 1) return Fail("reference type");
    if (!error_.empty()) return false;
    const size_t end = start + nodeLength;
    if (end > b_.size() || end < at_) return Fail("node length");
    if (itemCount == 0) {
      contents_->push_back({at_, end - at_});
      at_ = end;
      return true;
    }
    for (u32 i = 0; i < itemCount; ++i) {
      if (!Node()) return false;
    }
    return at_ == end || Fail("folder length");
  }

  void Item() {
    if (VarLen() != 0) Fail("string identifier");
    VarLen();  // field
    if (VarLen() != 0) Fail("international contents");
    const u32 dataLength = VarLen();
    const size_t formatStart = at_;
    VarLen();
    const size_t formatWidth = at_ - formatStart;
    if (dataLength < formatWidth || at_ + dataLength - formatWidth > b_.size()) {
      Fail("item data length");
      return;
    }
    at_ += dataLength - formatWidth;
  }

  const Bytes& b_;
  size_t at_ = 0;
  std::vector<Content>* contents_ = nullptr;
  std::string error_;
};

}  // namespace xmfbuild

#endif
