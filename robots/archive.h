// Object serialization: the registry of serializable classes and the archive that stores object graphs,
// each object once, shared pointers kept shared through per-archive keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Archive;

class Serializable {
 public:
  virtual ~Serializable() = default;
  // Writes or reads the object's fields, as the archive's storing flag says.
  virtual void Serialize(Archive& archive) = 0;
  // True for the class's own id and the id of every base class (answered from the registry).
  virtual bool IsKindOf(int classId) const;
  virtual int GetClassId() const = 0;
  virtual const char* GetClassName() const;
};

using SerializableFactory = Serializable* (*)();

// One registered class. The list is process-wide, newest entry at the head; entries are never removed.
struct SerializableClassEntry {
  SerializableClassEntry* prev;
  SerializableClassEntry* next;
  int classId;
  const char* className;
  int baseClassId;  // 0 for a root class
  SerializableFactory factory;
};

constexpr int SERIALIZABLE_CLASS_COUNT = 39;

// Registers the 39 classes (once; later calls do nothing) and logs each registration.
void registerSerializableClasses();
const SerializableClassEntry* serializableClassList();
const SerializableClassEntry* findSerializableClass(int classId);
// Whether class classId is askedId or derives from it.
bool serializableClassIsKindOf(int classId, int askedId);
// The classes' own code hands in the factory that makes a blank object for restoring.
void setSerializableFactory(int classId, SerializableFactory factory);
// Tests: empties the class list so the next use registers (and logs) again; factories are kept.
void resetSerializableClassesForTests();

class Archive {
 public:
  static constexpr int MAX_STORED_POINTERS = 16384;
  // Objects nest inside objects while reading; a stream nesting deeper than this is refused.
  static constexpr int MAX_NESTING = 64;

  Archive();                                  // storing, into Bytes()
  Archive(const uint8_t* data, size_t size);  // reading from a byte span
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsStoring() const { return storing_; }
  // A read past the end, a table overflow, an unknown class or a failed class check; sticky.
  bool Failed() const { return failed_; }
  const std::vector<uint8_t>& Bytes() const { return out_; }

  void WriteInt(int32_t value);
  void WriteFloat(float value);
  void WriteBlock(const void* data, size_t length);
  int32_t ReadInt();
  float ReadFloat();
  bool ReadBlock(void* buffer, size_t length);
  // Ints and floats either way, as the storing flag says (for Serialize functions).
  void SerializeInt(int32_t& value);
  void SerializeFloat(float& value);

  void WriteObject(Serializable* object);
  Serializable* ReadObject();
  // Stops the program when object is not null and not of the class (or a class derived from it).
  Serializable* CheckClass(Serializable* object, int classId);

  // Objects made while reading belong to the archive (and go with it) until the caller takes them.
  std::vector<std::unique_ptr<Serializable>> TakeRestoredObjects();

 private:
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool storing_;
  bool failed_ = false;
  std::vector<uint8_t> out_;
  const uint8_t* in_ = nullptr;
  size_t inSize_ = 0;
  size_t inPos_ = 0;
  int depth_ = 0;
  uint32_t nextKey_ = 1;
  size_t tableCount_ = 0;
  std::map<const Serializable*, uint32_t> writtenKeys_;
  bool nullWritten_ = false;
  std::map<uint32_t, Serializable*> restored_;
  std::vector<std::unique_ptr<Serializable>> created_;
};

// The first three components of a four-component vector as floats; the fourth is not stored.
void serializeVector(Archive& archive, float* vector4);
