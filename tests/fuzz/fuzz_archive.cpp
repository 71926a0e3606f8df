// Arbitrary bytes as a serialized object stream: every registered class reads a few fields and nested
// objects, with class checks, so keys, class ids, nesting and truncation are all exercised.
#include "robots/archive.h"

#include <cstdint>
#include <cstdio>
#include "tests/fuzz/fuzz_support.h"

namespace {
class FuzzObject : public Serializable {
 public:
  explicit FuzzObject(int id) : id_(id) {}
  int GetClassId() const override { return id_; }
  void Serialize(Archive& ar) override {
    int32_t n = 0;
    float v[4] = {0, 0, 0, 0};
    ar.SerializeInt(n);
    serializeVector(ar, v);
    if (n & 1) first_ = ar.CheckClass(ar.ReadObject(), (n >> 1) & 7);
    if (n & 16) second_ = ar.ReadObject();
    if (n & 32) {
      uint8_t block[24];
      ar.ReadBlock(block, sizeof block);
    }
  }

 private:
  int id_;
  Serializable* first_ = nullptr;
  Serializable* second_ = nullptr;
};

template <int Id>
Serializable* make(Archive&) {
  return new FuzzObject(Id);
}

template <int... Ids>
void setFactories(std::integer_sequence<int, Ids...>) {
  (setSerializableFactory(Ids + 1, &make<Ids + 1>), ...);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::enterFuzzWorkDir("kvfuzzarchive");
  setFactories(std::make_integer_sequence<int, 40>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The archive reads an open file: here one over the input's bytes (an empty input holds no stream).
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  {
    Archive in(file, false);
    fuzzsupport::guarded([&] {
      for (int i = 0; i < 8 && !in.Failed(); ++i) in.ReadObject();
    });
    // What the sound reads handed over is the reader's to free; the objects hold no pointers they own.
    in.TakeRestoredObjects();
  }
  std::fclose(file);
  return 0;
}
