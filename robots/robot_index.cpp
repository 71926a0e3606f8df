// The linked robots filed in square buckets of the battlefield by their x and y.
#include "robots/robot_index.h"

#include <cmath>

#include "robots/robot.h"

namespace {
// A power of two, so a coordinate's bucket is its exact quotient: the bounds the search trims with are the
// bounds the robots were filed by.
constexpr float BUCKET_SIZE = 512.0f;
constexpr int BUCKETS = 50;  // a side of the largest battlefield (128 cells of 200) in buckets

std::vector<Robot*> gBuckets[BUCKETS * BUCKETS];

// Monotonic in v, so a range of coordinates maps onto a range of buckets; robots off the battlefield
// (or at a position that is not a number) land in the edge buckets.
int bucketCoordinate(float v) {
  const float b = v / BUCKET_SIZE;
  if (!(b >= 0.0f)) return 0;
  if (b >= static_cast<float>(BUCKETS - 1)) return BUCKETS - 1;
  return static_cast<int>(b);
}

// How far v lies outside bucket b along one axis; the edge buckets reach out without end.
float outside(float v, int b) {
  const float lo = static_cast<float>(b) * BUCKET_SIZE, hi = lo + BUCKET_SIZE;
  if (b > 0 && v < lo) return lo - v;
  if (b < BUCKETS - 1 && v > hi) return v - hi;
  return 0.0f;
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

bool robotIndexOthersInRange(const Robot* self, float range2, std::vector<Robot*>* out) {
  if (!(range2 > 0.0f)) return true;  // no squared distance is below it
  const float x = self->pos[0], y = self->pos[1];
  // A margin well beyond the float rounding of the distance test.
  const float reach = std::sqrt(range2) * 1.001f + 2.0f;
  const int x0 = bucketCoordinate(x - reach), x1 = bucketCoordinate(x + reach);
  const int y0 = bucketCoordinate(y - reach), y1 = bucketCoordinate(y + reach);
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > BUCKETS * BUCKETS / 4) return false;
  const float reach2 = reach * reach;
  const int owner = self->owner;
  for (int by = y0; by <= y1; ++by) {
    // The circle's chord over this row of buckets: the buckets beside it hold no point in reach.
    const float oy = outside(y, by);
    const float half = std::sqrt(reach2 - oy * oy);
    if (!(half >= 0.0f)) continue;
    const int from = bucketCoordinate(x - half), to = bucketCoordinate(x + half);
    for (int bx = from; bx <= to; ++bx)
      for (Robot* r : gBuckets[by * BUCKETS + bx])
        if (r->owner != owner && self->DistanceSq(r) < range2) out->push_back(r);
  }
  return true;
}
