// The serializable class registry and the archive's primitives and object records.
#include "robots/archive.h"

#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

// Every Serializable comes from the game allocator, tagged with a source line, and goes back
// through freeMemory.
void* Serializable::operator new(size_t size) { return allocMemory(size, "..\\serial", __LINE__); }
void Serializable::operator delete(void* block) { freeMemory(block); }

namespace {
// One row of the fixed class table: the id written to streams, the name for logs and GetClassName,
// and the id of the direct base (0 for a root).
struct ClassRow {
  int id;
  const char* name;
  int base;
};
// In registration order: by id, 37 to 40 after 35 (36 is not used).
const ClassRow kClasses[SERIALIZABLE_CLASS_COUNT] = {
    {1, "Robot", 0},
    {2, "Player", 0},
    {3, "HumanPlayer", 2},
    {4, "ComputerPlayer", 2},
    {5, "RobotPart", 0},
    {6, "RobotLegs", 5},
    {7, "RobotHead", 5},
    {8, "Head_UltraChainGun", 7},
    {9, "Head_RocketLauncher", 7},
    {10, "Head_HeatGuided", 7},
    {11, "Head_ForceField", 7},
    {12, "Head_Laser", 7},
    {13, "Head_Eraser", 7},
    {14, "Head_PulseGun", 7},
    {15, "Head_NitrogenGrenades", 7},
    {16, "Head_Oiler", 7},
    {17, "Head_Nuke", 7},
    {18, "Head_Magnetic", 7},
    {19, "Head_Buzzer", 7},
    {20, "Head_Disturber", 7},
    {21, "Head_Infector", 7},
    {22, "Head_MineSpreader", 7},
    {23, "Head_Holo", 7},
    {24, "SimpleLegs", 6},
    {25, "OrvikLegs", 6},
    {26, "RecoilLegs", 6},
    {27, "Legs_2LegsA", 25},
    {28, "Legs_4Legs", 25},
    {29, "Legs_2LegsB", 26},
    {30, "Legs_Caterpillar", 24},
    {31, "Legs_4Tires", 24},
    {32, "Legs_Amphibian", 24},
    {33, "Legs_Spider", 24},
    {34, "Legs_JetCar", 24},
    {35, "Legs_Kangaroo", 6},
    {37, "Legs_Hovercraft", 6},
    {38, "Legs_Teleport", 6},
    {39, "Legs_JetPack", 6},
    {40, "Legs_Propeller", 6},
};
// The highest id in the table. gFactories is indexed by id directly, so it holds MAX_CLASS_ID + 1
// slots, and slot 0 is never set.
constexpr int MAX_CLASS_ID = 40;

// Storage for the list nodes, one per table row in the same order. gClassList threads them newest
// first, so after registration the head is Legs_Propeller (id 40) and the tail is Robot (id 1).
SerializableClassEntry gEntries[SERIALIZABLE_CLASS_COUNT];
SerializableClassEntry* gClassList = nullptr;
// A factory may be handed in before or after registration. This table keeps it, and each
// registration copies it into its entry.
SerializableFactory gFactories[MAX_CLASS_ID + 1] = {};

// Copies the float's bit pattern, not its value: 1.0f gives 0x3F800000.
uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
}  // namespace

// A non-null head means registration already ran. After resetSerializableClassesForTests clears
// it, a rerun rebuilds every entry from kClasses and gFactories, so factories handed in earlier
// are kept.
void registerSerializableClasses() {
  if (gClassList) return;
  openDebugLogs();
  for (int i = 0; i < SERIALIZABLE_CLASS_COUNT; ++i) {
    SerializableClassEntry& e = gEntries[i];
    e.classId = kClasses[i].id;
    e.className = kClasses[i].name;
    e.baseClassId = kClasses[i].base;
    e.factory = gFactories[e.classId];
    e.prev = nullptr;
    // Each entry is pushed on the front, and the old head's prev is pointed at it so both links
    // stay consistent.
    e.next = gClassList;
    if (gClassList) gClassList->prev = &e;
    gClassList = &e;
    debugLog("Registering serializable class: '%s'\n", e.className);
  }
}

void resetSerializableClassesForTests() { gClassList = nullptr; }

// Every lookup goes through here, so the first query registers the classes if nothing did earlier.
const SerializableClassEntry* serializableClassList() {
  registerSerializableClasses();
  return gClassList;
}

const SerializableClassEntry* findSerializableClass(int classId) {
  for (const SerializableClassEntry* e = serializableClassList(); e; e = e->next)
    if (e->classId == classId) return e;
  return nullptr;
}

bool serializableClassIsKindOf(int classId, int askedId) {
  // Base chains are at most four deep; the bound keeps a bad id from looping.
  for (int hops = 0; classId != 0 && hops <= SERIALIZABLE_CLASS_COUNT; ++hops) {
    // The lookup comes before the comparison, so an unregistered id answers false even when it
    // equals askedId. Example: 27 asked 6 goes 27, 25, 6 and answers true; 27 asked 7 goes 27, 25,
    // 6, then base 0 ends the loop with false.
    const SerializableClassEntry* e = findSerializableClass(classId);
    if (!e) return false;
    if (classId == askedId) return true;
    classId = e->baseClassId;
  }
  return false;
}

void setSerializableFactory(int classId, SerializableFactory factory) {
  if (classId < 1 || classId > MAX_CLASS_ID) return;
  gFactories[classId] = factory;
  // Entries already built get the new factory too, so the call works whether registration ran
  // before it or not.
  for (SerializableClassEntry& e : gEntries)
    if (e.classId == classId) e.factory = factory;
}

bool Serializable::IsKindOf(int classId) const { return serializableClassIsKindOf(GetClassId(), classId); }

const char* Serializable::GetClassName() const {
  const SerializableClassEntry* e = findSerializableClass(GetClassId());
  return e ? e->className : "?";
}

Archive::Archive(std::FILE* file, bool storing) : file_(file), storing_(storing) {}
Archive::~Archive() = default;

// Only the first failure is formatted and reported; later ones just return false, so one bad
// stream gives one message. The text is cut at 199 characters and passed to "%s", so a '%' in it
// is not read as a format.
bool Archive::Fail(const char* format, ...) {
  if (failed_) return false;
  failed_ = true;
  char message[200];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  quitOnError("%s", message);
  return false;
}

// Splits the value into four bytes, lowest first, so the file is little-endian on any host:
// 0x01020304 is written as 04 03 02 01.
void Archive::WriteInt(int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  WriteBlock(b, 4);
}

void Archive::WriteFloat(float value) { WriteInt(static_cast<int32_t>(floatBits(value))); }

void Archive::WriteBlock(const void* data, size_t length) {
  // A zero length skips the call; write errors are not checked here.
  if (length) std::fwrite(data, 1, length, file_);
}

bool Archive::ReadBlock(void* buffer, size_t length) {
  // Once the archive has failed, nothing more is read, and the buffer is zeroed so callers see 0
  // instead of stale bytes.
  if (failed_) {
    std::memset(buffer, 0, length);
    return false;
  }
  const long at = std::ftell(file_);
  const size_t got = length ? std::fread(buffer, 1, length, file_) : 0;
  if (got < length) {
    // A short read keeps what arrived and zeroes the rest, then fails the archive. For example, 4
    // bytes wanted with 1 left keeps that byte and zeroes three.
    std::memset(static_cast<uint8_t*>(buffer) + got, 0, length - got);
    Fail("Serialized data ends early (%u bytes wanted at %ld)\n", static_cast<unsigned>(length), at);
    return false;
  }
  return true;
}

int32_t Archive::ReadInt() {
  uint8_t b[4];
  ReadBlock(b, 4);
  // After a failure ReadBlock left zeros, so the result is 0. The top byte is widened to unsigned
  // before the shift by 24 so that 0x80 or more does not shift into an int's sign bit.
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Reads four bytes and seeks back, so the next ReadInt sees the same bytes. Factories use it to
// look ahead before the object's fields. It never fails the archive.
int32_t Archive::PeekInt(int32_t fallback) const {
  if (storing_ || failed_) return fallback;
  const long at = std::ftell(file_);
  if (at < 0) return fallback;
  uint8_t b[4];
  const size_t got = std::fread(b, 1, 4, file_);
  // Back to where the next read starts; a stream that cannot go back cannot be peeked.
  if (std::fseek(file_, at, SEEK_SET) != 0 || got < 4) return fallback;
  return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

float Archive::ReadFloat() {
  const uint32_t u = static_cast<uint32_t>(ReadInt());
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Lets one Serialize function serve both directions: storing writes the field, reading overwrites
// it.
void Archive::SerializeInt(int32_t& value) {
  if (storing_) WriteInt(value);
  else value = ReadInt();
}

void Archive::SerializeFloat(float& value) {
  if (storing_) WriteFloat(value);
  else value = ReadFloat();
}

// In the stream, the key comes first. Only the first time a key appears do the class id and the
// object's fields follow; a null is followed by class id 0 and nothing more. Writing one object
// twice gives "1, classId, fields" and then just "1".
void Archive::WriteObject(Serializable* object) {
  // Keys count up per archive (0 stands for null), so the stream holds no addresses.
  uint32_t key = 0;
  bool known = false;
  if (object) {
    auto it = writtenKeys_.find(object);
    known = it != writtenKeys_.end();
    key = known ? it->second : nextKey_;
  } else {
    known = nullWritten_;
  }
  WriteInt(static_cast<int32_t>(key));
  // The check follows the key, so the key is already in the stream when the table is full.
  // tableCount_ grows once per new key, null included.
  if (tableCount_ > MAX_STORED_POINTERS - 2) {
    Fail("Maximum number of stored pointers per serialization exceeded\n");
    return;
  }
  if (known) return;
  ++tableCount_;
  if (!object) {
    nullWritten_ = true;
    WriteInt(0);
    return;
  }
  // The key is recorded before Serialize, so an object reached again from its own fields writes
  // only its key and the recursion ends.
  writtenKeys_[object] = nextKey_++;
  WriteInt(object->GetClassId());
  object->Serialize(*this);
}

Serializable* Archive::ReadObject() {
  if (failed_) return nullptr;
  const uint32_t key = static_cast<uint32_t>(ReadInt());
  if (failed_) return nullptr;
  if (tableCount_ > MAX_STORED_POINTERS - 2) {
    Fail("Maximum number of stored pointers per serialization exceeded\n");
    return nullptr;
  }
  // A key already seen, null included, returns the same pointer, so objects shared when written
  // stay shared after reading.
  auto it = restored_.find(key);
  if (it != restored_.end()) {
    if (it->second) debugLog("Returning previously restored copy instead (class = %s).\n", it->second->GetClassName());
    return it->second;
  }
  const int32_t classId = ReadInt();
  if (failed_) return nullptr;
  ++tableCount_;
  if (classId == 0) {
    restored_[key] = nullptr;
    return nullptr;
  }
  const SerializableClassEntry* entry = findSerializableClass(classId);
  if (!entry || !entry->factory) {
    Fail("Attempt to read non-registered class id %d\n", classId);
    return nullptr;
  }
  // depth_ counts the ReadObject calls under way. This check stops a stream whose objects nest
  // without end before they exhaust the stack.
  if (depth_ >= MAX_NESTING) {
    Fail("Serialized objects nest deeper than %d\n", MAX_NESTING);
    return nullptr;
  }
  Serializable* object = entry->factory(*this);
  if (!object) {
    if (!failed_) Fail("Attempt to read non-registered class id %d\n", classId);
    return nullptr;
  }
  // created_ owns the object until the outermost read completes soundly. On any failure it stays
  // there and the archive frees it.
  created_.emplace_back(object);
  // Recorded before reading, so pointers back to it from its own data resolve to it.
  restored_[key] = object;
  // Nested ReadObject calls made by Serialize raise depth_ further, so only the outermost call
  // sees it back at 0.
  ++depth_;
  object->Serialize(*this);
  --depth_;
  if (failed_) return nullptr;
  if (depth_ == 0) {
    // Every object the outermost one reached is complete now.
    std::vector<std::function<void()>> fixUps;
    // The member list is emptied before the fix-ups run, so a fix-up that calls AfterReading adds
    // to a fresh list instead of the one being walked.
    fixUps.swap(fixUps_);
    for (auto& fixUp : fixUps) fixUp();
    if (failed_) return nullptr;
    // The reader holds what it was given: the objects live on after the archive.
    for (auto& made : created_) handedOver_.push_back(made.release());
    created_.clear();
  }
  debugLog("Returning newly created object (class = %s).\n", entry->className);
  return object;
}

bool Archive::Adopt(Serializable* object) {
  // Searched from the newest: the object adopted was usually made just before.
  for (auto it = created_.rbegin(); it != created_.rend(); ++it)
    if (it->get() == object) {
      it->release();
      // std::next(it).base() is the forward iterator to the element the reverse iterator names.
      // The pointer was released first, so erasing does not free the object now owned by the
      // caller.
      created_.erase(std::next(it).base());
      return true;
    }
  return false;
}

// Fix-ups run in the order added, and only when an outermost ReadObject finishes without failure.
void Archive::AfterReading(std::function<void()> fixUp) { fixUps_.push_back(std::move(fixUp)); }

// Null passes unchecked. A non-null object of another class fails the archive and comes back as
// null.
Serializable* Archive::CheckClass(Serializable* object, int classId) {
  if (object && !object->IsKindOf(classId)) {
    Fail("Serialization assertion failed!\n");
    return nullptr;
  }
  return object;
}

// Each pointer is wrapped in a unique_ptr, so the caller's vector frees it through the virtual
// destructor. Clearing handedOver_ keeps an object from being handed out twice.
std::vector<std::unique_ptr<Serializable>> Archive::TakeRestoredObjects() {
  std::vector<std::unique_ptr<Serializable>> objects;
  objects.reserve(handedOver_.size());
  for (Serializable* object : handedOver_) objects.emplace_back(object);
  handedOver_.clear();
  return objects;
}

// data_ starts zeroed. On the reading side the whole block is read at once, so a short or failed
// read leaves zeros for the fields.
ArchiveBlock::ArchiveBlock(Archive& archive, size_t size) : archive_(archive), data_(size, 0) {
  if (!archive_.IsStoring()) archive_.ReadBlock(data_.data(), size);
}

void ArchiveBlock::Bytes(void* value, size_t n) {
  // An overrun sets pos_ past the end, so every later call overruns too and Finish reports it. For
  // example, with size 8, after two U32s a U8 makes pos_ 9, and Finish reports 8 bytes filled with
  // 9.
  if (pos_ + n > data_.size()) {
    pos_ = data_.size() + 1;  // overrun: reported by Finish
    return;
  }
  uint8_t* p = static_cast<uint8_t*>(value);
  // Little-endian on every machine, byte by byte.
  for (size_t i = 0; i < n; ++i) {
    if (archive_.IsStoring()) data_[pos_ + i] = p[i];
    else p[i] = data_[pos_ + i];
  }
  pos_ += n;
}

void ArchiveBlock::U8(uint8_t& value) { Bytes(&value, 1); }
void ArchiveBlock::I8(int8_t& value) { Bytes(&value, 1); }

// Packs the value lowest byte first and rebuilds it from the bytes. Storing writes the packed
// bytes and gets its own value back; reading has Bytes overwrite them and so takes the block's
// value. U32 works the same way.
void ArchiveBlock::I16(int16_t& value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8)};
  Bytes(b, 2);
  value = static_cast<int16_t>(b[0] | (b[1] << 8));
}

void ArchiveBlock::U32(uint32_t& value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)};
  Bytes(b, 4);
  value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Goes through U32 by bit pattern, so negative values keep their bytes: -1 is FF FF FF FF.
void ArchiveBlock::I32(int32_t& value) {
  uint32_t u = static_cast<uint32_t>(value);
  U32(u);
  value = static_cast<int32_t>(u);
}

void ArchiveBlock::F32(float& value) {
  uint32_t u = floatBits(value);
  U32(u);
  std::memcpy(&value, &u, 4);
}

// On reading, the byte lands in a local and is dropped, but the position still advances.
void ArchiveBlock::Spare8() {
  uint8_t zero = 0;
  U8(zero);
}

void ArchiveBlock::Spare32() {
  uint32_t zero = 0;
  U32(zero);
}

// Must be called on both sides. Reading only checks that the fields used the whole block; storing
// writes the block only when they did, so a mismatch writes nothing.
void ArchiveBlock::Finish() {
  if (pos_ != data_.size()) {
    archive_.Fail("Serialized block of %u bytes filled with %u\n", static_cast<unsigned>(data_.size()),
                  static_cast<unsigned>(pos_));
    return;
  }
  if (archive_.IsStoring()) archive_.WriteBlock(data_.data(), data_.size());
}

void serializeVector(Archive& archive, float* vector4) {
  // Three floats only, so reading leaves vector4[3] as it was.
  for (int i = 0; i < 3; ++i) archive.SerializeFloat(vector4[i]);
}
