// Feeds arbitrary bytes to kxMessage's reader. Whatever it accepts must be
// written again into an image that the reader accepts and that reads back
// into the same image; the text form and copies are exercised on the way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kxcore/kxMessage.h"

namespace {

std::vector<uint8> ImageOf(const kxMessage& message) {
  std::vector<uint8> image(message.FlattenedSize());
  message.Flatten(image.data());
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  kxMessage message;
  if (message.Unflatten(data, static_cast<uint32>(size)) != 0) return 0;

  const std::vector<uint8> image = ImageOf(message);
  kxMessage back;
  if (back.Unflatten(image.data(), static_cast<uint32>(image.size())) != 0) abort();
  if (ImageOf(back) != image) abort();

  kxMessage copy(message);
  kxString text;
  copy.AddToString(text, true, 0);
  (void)(copy == message);
  return 0;
}
