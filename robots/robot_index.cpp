// The linked robots filed in square buckets of the battlefield by their x and y.
#include "robots/robot_index.h"

#include <cmath>

#include "robots/robot.h"

namespace {
// Four cells a side: an enemy search of the usual shoot ranges looks at a handful of buckets.
constexpr float BUCKET_SIZE = 800.0f;
constexpr int BUCKETS = 32;  // a side of the largest battlefield (128 cells of 200) in buckets

std::vector<Robot*> gBuckets[BUCKETS * BUCKETS];

// Monotonic in v, so a range of coordinates maps onto a range of buckets; robots off the battlefield
// (or at a position that is not a number) land in the edge buckets.
int bucketCoordinate(float v) {
  const float b = v / BUCKET_SIZE;
  if (!(b >= 0.0f)) return 0;
  if (b >= static_cast<float>(BUCKETS - 1)) return BUCKETS - 1;
  return static_cast<int>(b);
}

int bucketOf(const Robot* r) { return bucketCoordinate(r->pos[1]) * BUCKETS + bucketCoordinate(r->pos[0]); }

void unfile(Robot* r) {
  std::vector<Robot*>& b = gBuckets[r->index_bucket];
  Robot* last = b.back();
  b[static_cast<size_t>(r->index_slot)] = last;
  last->index_slot = r->index_slot;
  b.pop_back();
  r->index_bucket = r->index_slot = -1;
}

void file(Robot* r, int bucket) {
  std::vector<Robot*>& b = gBuckets[bucket];
  r->index_bucket = bucket;
  r->index_slot = static_cast<int32_t>(b.size());
  b.push_back(r);
}
}  // namespace

void robotIndexAdd(Robot* r) {
  if (r->index_bucket >= 0) unfile(r);
  file(r, bucketOf(r));
}

void robotIndexRemove(Robot* r) {
  if (r->index_bucket >= 0) unfile(r);
}

void robotIndexMoved(Robot* r) {
  if (r->index_bucket < 0) return;
  const int bucket = bucketOf(r);
  if (bucket == r->index_bucket) return;
  unfile(r);
  file(r, bucket);
}

bool robotIndexNear(float x, float y, float range2, std::vector<Robot*>* out) {
  if (!(range2 > 0.0f)) return true;  // no squared distance is below it
  // A margin well beyond the float rounding of the distance test.
  const float reach = std::sqrt(range2) * 1.001f + 2.0f;
  const int x0 = bucketCoordinate(x - reach), x1 = bucketCoordinate(x + reach);
  const int y0 = bucketCoordinate(y - reach), y1 = bucketCoordinate(y + reach);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > BUCKETS * BUCKETS / 4) return false;
  for (int by = y0; by <= y1; ++by)
    for (int bx = x0; bx <= x1; ++bx) {
      const std::vector<Robot*>& b = gBuckets[by * BUCKETS + bx];
      out->insert(out->end(), b.begin(), b.end());
    }
  return true;
}

Robot* robotIndexMisfiled() {
  for (Robot* r = gRobots; r; r = r->next) {
    const int b = r->index_bucket;
    if (b < 0 || b != bucketOf(r)) return r;
    const std::vector<Robot*>& bucket = gBuckets[b];
    if (r->index_slot < 0 || static_cast<size_t>(r->index_slot) >= bucket.size() || bucket[r->index_slot] != r) return r;
  }
  return nullptr;
}
