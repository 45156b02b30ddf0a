// Unflattens arbitrary bytes as a MIME type, a dynamic array, a byte buffer,
// a point or a rectangle (chosen by the first byte). Whatever unflattens
// flattens again, and that image unflattens into an object that flattens
// into the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kxcore/kxByteBuffer.h"
#include "kxcore/kxDynArray.h"
#include "kxcore/kxMimeType.h"
#include "kxcore/kxPoint.h"

namespace {

std::vector<uint8> Flattened(const kxFlattenable& object) {
  std::vector<uint8> bytes(object.FlattenedSize());
  if (!bytes.empty()) object.Flatten(bytes.data());
  return bytes;
}

// Builds objects of one kind, empty.
using Maker = std::function<std::unique_ptr<kxFlattenable>()>;

void RoundTrip(const Maker& make, const uint8_t* data, size_t size) {
  std::unique_ptr<kxFlattenable> first = make();
  if (first->Unflatten(data, static_cast<uint32>(size)) != 0) return;
  const std::vector<uint8> image = Flattened(*first);
  std::unique_ptr<kxFlattenable> second = make();
  if (second->Unflatten(image.data(), static_cast<uint32>(image.size())) != 0) abort();
  if (Flattened(*second) != image) abort();
}

const Maker kMakers[] = {
    [] { return std::make_unique<kxMimeType>(); },
    [] { return std::make_unique<kxDynArray>(0x4C4F4E47u, 4u, "items"); },
    [] { return std::make_unique<kxDynArray>(0x43535452u, 0u, "texts"); },
    [] { return std::make_unique<kxByteBuffer>(); },
    [] { return std::make_unique<kxPoint>(); },
    [] { return std::make_unique<kxRect>(); },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  const Maker& make = kMakers[data[0] % (sizeof kMakers / sizeof kMakers[0])];
  RoundTrip(make, data + 1, size - 1);
  return 0;
}
