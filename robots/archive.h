// Object serialization: the registry of serializable classes and the archive that stores object graphs,
// each object once, shared pointers kept shared through per-archive keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/memory.h"

class Archive;

class Serializable {
 public:
  virtual ~Serializable() = default;
  // Robots, their parts and the players come from the game allocator, one allocation each.
  static void* operator new(size_t size);
  static void operator delete(void* block);
  // Writes or reads the object's fields, as the archive's storing flag says.
  virtual void Serialize(Archive& archive) = 0;
  // True for the class's own id and the id of every base class (answered from the registry).
  virtual bool IsKindOf(int classId) const;
  virtual int GetClassId() const = 0;
  virtual const char* GetClassName() const;
};

// Makes a blank object of a class for restoring. It may look at the data the object is about to be read
// from (Archive::PeekInt) to choose which kind stored under the class to make; null (with the archive
// failed) refuses the stream.
using SerializableFactory = Serializable* (*)(Archive& archive);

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
  // Objects nest inside objects while reading; a stream nesting deeper than this is refused. A robot list
  // nests one level per robot (each robot brings its next), so the bound lies above any robot count.
  static constexpr int MAX_NESTING = 2048;

  // An open binary file, written to when storing and read from otherwise; the caller opens and closes
  // it. Writes are not checked one by one: a caller that must know tests the file (ferror) when done.
  Archive(std::FILE* file, bool storing);
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool IsStoring() const { return storing_; }
  // A read past the end, a table overflow, an unknown class or a failed class check; sticky.
  bool Failed() const { return failed_; }

  void WriteInt(int32_t value);
  void WriteFloat(float value);
  void WriteBlock(const void* data, size_t length);
  int32_t ReadInt();
  float ReadFloat();
  // The next int of the stream without reading it; fallback when fewer than four bytes are left or the
  // file cannot seek back.
  int32_t PeekInt(int32_t fallback) const;
  bool ReadBlock(void* buffer, size_t length);
  // Ints and floats either way, as the storing flag says (for Serialize functions).
  void SerializeInt(int32_t& value);
  void SerializeFloat(float& value);

  void WriteObject(Serializable* object);
  Serializable* ReadObject();
  // Stops the program when object is not null and not of the class (or a class derived from it).
  Serializable* CheckClass(Serializable* object, int classId);
  // A value read that the object cannot hold: stops the program as every other bad stream does.
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // An object made while reading passes to the reader that owns it from now on (a robot its parts);
  // false when the archive does not hold it (another owner took it already, or an earlier read handed it
  // to the reader).
  bool Adopt(Serializable* object);
  // Runs once the outermost object read is complete and sound: fields that need the values of objects
  // still being read when they were met.
  void AfterReading(std::function<void()> fixUp);

  // A sound read hands every object it made (but those a restored object adopted) to the reader: they
  // outlive the archive, and whoever holds them frees them. These are the objects handed over so far, for
  // a reader that frees them together; taking them empties the list. Objects of a read that failed were
  // never handed over: the archive frees them.
  std::vector<std::unique_ptr<Serializable>> TakeRestoredObjects();

 private:
  std::FILE* file_;
  bool storing_;
  bool failed_ = false;
  int depth_ = 0;
  uint32_t nextKey_ = 1;
  size_t tableCount_ = 0;
  std::map<const Serializable*, uint32_t> writtenKeys_;
  bool nullWritten_ = false;
  std::map<uint32_t, Serializable*> restored_;
  // Made by the read under way (owned until it completes soundly), and handed over by the sound ones.
  std::vector<std::unique_ptr<Serializable>> created_;
  std::vector<Serializable*> handedOver_;
  std::vector<std::function<void()>> fixUps_;
};

// A fixed-size block of small fields written or read as one raw block, little-endian: the storing
// side packs the fields as they are named and writes the block at Finish; the reading side reads the
// block at construction and hands the fields back in the same order.
class ArchiveBlock {
 public:
  ArchiveBlock(Archive& archive, size_t size);
  void U8(uint8_t& value);
  void I8(int8_t& value);
  void I16(int16_t& value);
  void I32(int32_t& value);
  void U32(uint32_t& value);
  void F32(float& value);
  // A spare byte or word: written as 0, skipped when read.
  void Spare8();
  void Spare32();
  // Writes the block; a block whose fields do not fill its size exactly stops the program.
  void Finish();

 private:
  void Bytes(void* value, size_t n);
  Archive& archive_;
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// The first three components of a four-component vector as floats; the fourth is not stored.
void serializeVector(Archive& archive, float* vector4);
