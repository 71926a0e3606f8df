// The mesh stream reader: one reader for the text mesh format and its binary twin "BMSH".
#pragma once
#include <cstdint>

class VfsFile;

enum MshSection {
  MSH_END = 0,
  MSH_MESH = 1,
  MSH_MATRIX = 2,
  MSH_TRANSLATION = 3,
  MSH_SPOTLIGHT = 10,
  MSH_UNKNOWN = 127,
};

constexpr int MSH_MAX_MATERIALS = 128;
constexpr int MSH_MATERIAL_NAME = 60;  // with the terminating zero
constexpr int MSH_TEXTURE_NAME = 32;   // with the terminating zero
constexpr int MSH_SECTION_NAME = 256;  // the caller's name buffer
// Binary streams larger than this are refused (the file layer's cache holds files up to 0x50000).
constexpr long MSH_MAX_BINARY_SIZE = 16 * 1024 * 1024;

struct MshMaterialRow {
  char materialName[MSH_MATERIAL_NAME];
  char textureName[MSH_TEXTURE_NAME];
};

// The 20-byte vertex as stored in a binary stream.
struct MshVertexRecord {
  float x, y, z, u, v;
};
static_assert(sizeof(MshVertexRecord) == 20, "binary vertex is 20 bytes");

// The 16-byte face as stored (a, b, c, reserved, smoothing, material index), plus the name the
// material index stands for. The name is kept beside the stored fields, never read from the file.
struct MshFaceRecord {
  int16_t a, b, c;
  int16_t reserved;  // text form: the upper half of C as parsed
  int32_t smoothing;
  int32_t material;  // binary: index into the material table
  const char* materialName;
  // Text form: an index that does not fit 16 bits (the binary form's reserved word is never read).
  bool indexTooLarge;
};

int MSHBegin(VfsFile& stream);
int MSHEnd(VfsFile& stream);
int MSHNextSection(VfsFile& stream, char* name);
int MSHReadVertexCount(VfsFile& stream);
int MSHReadFaceCount(VfsFile& stream);
void MSHReadVertex(VfsFile& stream, MshVertexRecord* out);
void MSHReadFace(VfsFile& stream, MshFaceRecord* out);
float MSHReadFloat(VfsFile& stream);
int MSHMaterialCount();
void MSHGetMaterial(int n, char** materialName, char** textureName);

// Set when a read ran past the end of the stream inside a section (a count, vertex, face or number cut
// short) or met data outside its limits (a bad material index, an overlong name); sticky until the next
// MSHBegin. Loaders refuse the file when it is set. A binary stream that ends inside its material table
// or a section header is not refused: it has simply ended there.
bool MSHFailed();
// What refused the stream ("material count 300 outside 0..128"); "" while nothing has.
const char* MSHFailureReason();
// The stream's reason when it was refused, else the loader's own: the loaders' messages name the first cause.
inline const char* MSHFailureOr(const char* why) { return MSHFailed() ? MSHFailureReason() : why; }
// Bytes of the open stream not yet read (binary: exact; text: from the file position).
long MSHBytesLeft(VfsFile& stream);
// Tests only: forget an open stream without the checks.
void MSHResetForTests();
