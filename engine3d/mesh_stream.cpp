// The mesh stream reader: sections, counts, vertices, faces and numbers from text or binary meshes.
#include "engine3d/mesh_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "core/startup.h"
#include "core/vfs.h"

namespace {
uint8_t gTextMode = 0xFF;
VfsFile* gOpenStream = nullptr;
int16_t gMaterialCount = 0;
MshMaterialRow gMaterialRows[MSH_MAX_MATERIALS];
char gFaceMaterialText[256];
bool gFailed = false;
// Why the open stream was refused: the first failure's words, for the loader's fatal message.
char gFailureReason[128];
const char gNoName[1] = {0};
// The rest of a "Matrix:", "Translation:" or "SpotLight: " header line: its numbers are read first.
char gPending[256];
int gPendingPos = 0;

// A binary stream is read whole into memory and served from a span and a cursor: the loaders issue
// many small reads, and every read checks what is left. The buffer is the reader's own rather than the
// pack layer's one-file cache, which takes only pack entries of up to 0x50000 bytes.
uint8_t* gBinary = nullptr;
long gBinarySize = 0;
long gCursor = 0;
long gNextSection = -1;

// Marks the stream refused; the first reason is kept for the loader's message, later ones follow from it.
void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* format, ...) {
  if (gFailed) return;
  gFailed = true;
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(gFailureReason, sizeof gFailureReason, format, args);
  va_end(args);
}

void freeBinary() {
  if (gBinary) freeMemory(gBinary);
  gBinary = nullptr;
  gBinarySize = 0;
  gCursor = 0;
}

bool takeBytes(void* out, long count) {
  if (gFailed || count < 0 || count > gBinarySize - gCursor) {
    fail("read past the end of the stream at byte %ld", gCursor);
    return false;
  }
  std::memcpy(out, gBinary + gCursor, static_cast<size_t>(count));
  gCursor += count;
  return true;
}
bool takeI16(int16_t* v) {
  uint8_t b[2];
  if (!takeBytes(b, 2)) return false;
  *v = static_cast<int16_t>(b[0] | (b[1] << 8));
  return true;
}
bool takeI32(int32_t* v) {
  uint8_t b[4];
  if (!takeBytes(b, 4)) return false;
  *v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
  return true;
}
bool takeF32(float* v) {
  int32_t bits;
  if (!takeI32(&bits)) return false;
  std::memcpy(v, &bits, 4);
  return true;
}

enum class NameRead { Whole, Ended, Refused };

// A length-prefixed name into a field of `field` bytes. A name the stream ends before (its length
// byte or its characters) reads as the stream's end, not as a refusal; an overlong name refuses it.
NameRead takeName(char* out, int field) {
  out[0] = 0;
  if (gFailed) return NameRead::Refused;
  if (gBinarySize - gCursor < 1) return NameRead::Ended;
  const uint8_t len = gBinary[gCursor];
  if (len >= field) {
    fail("name of %d characters does not fit its field of %d", len, field - 1);
    return NameRead::Refused;
  }
  if (gBinarySize - gCursor - 1 < len) return NameRead::Ended;
  std::memcpy(out, gBinary + gCursor + 1, len);
  out[len] = 0;
  gCursor += 1 + len;
  return NameRead::Whole;
}

// Nothing more of the stream is read: every later header reads as its end.
void endStream() {
  gCursor = gBinarySize;
  gNextSection = -1;
}

bool checkStream(VfsFile& stream, const char* code) {
  if (gOpenStream != &stream) {
    quitOnError("%s\n", code);
    return false;
  }
  return true;
}

// One text line of at most 255 characters; the rest of a longer line is read as the next line.
bool readLine(VfsFile& stream, char* line) {
  gPending[0] = 0;
  gPendingPos = 0;
  if (!stream.Gets(line, 256)) {
    line[0] = 0;
    return false;
  }
  return true;
}

bool startsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }
}  // namespace

bool MSHFailed() { return gFailed; }
const char* MSHFailureReason() { return gFailed ? gFailureReason : ""; }

void MSHResetForTests() {
  gOpenStream = nullptr;
  gTextMode = 0xFF;
  gFailed = false;
  gFailureReason[0] = 0;
  freeBinary();
}

int MSHBegin(VfsFile& stream) {
  if (gOpenStream) {
    quitOnError("Nested MSHBegin\n");
    return 0;
  }
  gOpenStream = &stream;
  gFailed = false;
  gFailureReason[0] = 0;
  gPending[0] = 0;
  gPendingPos = 0;
  freeBinary();
  char tag[4] = {0, 0, 0, 0};
  bool whole = stream.ReadExact(tag, 4);
  if (!whole || std::memcmp(tag, "BMSH", 4) != 0) {
    gTextMode = 1;
    stream.Seek(0, 0);
    return 0;
  }
  // The pack cache holds the whole entry; the bounds-checked cursor below reads its own copy of it.
  VfsCache::LoadFile(&stream);
  gTextMode = 0;
  gNextSection = -1;
  gMaterialCount = 0;
  long size = stream.Size();
  if (size < 4 || size > MSH_MAX_BINARY_SIZE) {
    fail("binary stream of %ld bytes refused", size);
    return 1;
  }
  gBinary = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(size), __FILE__, __LINE__));
  gBinarySize = size;
  stream.Seek(0, 0);
  if (!stream.ReadExact(gBinary, static_cast<int>(size))) {
    fail("binary stream of %ld bytes could not be read", size);
    return 1;
  }
  gCursor = 4;
  // A stream that ends inside its material table keeps the rows it holds whole and ends there, as it
  // would at a section header.
  int16_t count = 0;
  if (gBinarySize - gCursor < 2) {
    endStream();
    return 1;
  }
  takeI16(&count);
  if (count < 0 || count > MSH_MAX_MATERIALS) {
    fail("material count %d outside 0..%d", count, MSH_MAX_MATERIALS);
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    NameRead read = takeName(gMaterialRows[i].materialName, MSH_MATERIAL_NAME);
    if (read == NameRead::Whole) read = takeName(gMaterialRows[i].textureName, MSH_TEXTURE_NAME);
    if (read == NameRead::Refused) return 1;
    if (read == NameRead::Ended) {
      gMaterialRows[i].materialName[0] = 0;
      gMaterialRows[i].textureName[0] = 0;
      endStream();
      return 1;
    }
    gMaterialCount = static_cast<int16_t>(i + 1);
  }
  return 1;
}

int MSHEnd(VfsFile& stream) {
  if (!checkStream(stream, "6!")) return 0;
  gTextMode = 0xFF;
  gOpenStream = nullptr;
  freeBinary();
  return 0;
}

long MSHBytesLeft(VfsFile& stream) {
  if (gOpenStream != &stream) return 0;
  if (!gTextMode) return gBinarySize - gCursor;
  long left = stream.Size() - stream.Tell();
  return left < 0 ? 0 : left;
}

int MSHNextSection(VfsFile& stream, char* name) {
  name[0] = 0;
  if (!checkStream(stream, "1!")) return MSH_END;
  if (gTextMode) {
    char line[256];
    while (readLine(stream, line)) {
      if (startsWith(line, "Mesh: ")) {
        size_t n = std::strcspn(line + 6, "\n\r");
        std::memcpy(name, line + 6, n);
        name[n] = 0;
        return MSH_MESH;
      }
      const struct {
        const char* header;
        int code;
      } numbered[] = {{"SpotLight: ", MSH_SPOTLIGHT}, {"Matrix:", MSH_MATRIX}, {"Translation:", MSH_TRANSLATION}};
      for (const auto& h : numbered)
        if (startsWith(line, h.header)) {
          std::snprintf(gPending, sizeof(gPending), "%s", line + std::strlen(h.header));
          gPendingPos = 0;
          return h.code;
        }
      char c = line[0];
      if (c != '\n' && c != '\r' && c != '\t' && c != ' ' && c != 0) return MSH_UNKNOWN;
    }
    return MSH_END;
  }
  if (gFailed) return MSH_END;
  if (gNextSection != -1) {
    if (gNextSection < 0 || gNextSection > gBinarySize) return MSH_END;
    gCursor = gNextSection;
  }
  // The end of the stream reads as code 0 with an empty name, also inside a header (its name cut short).
  if (gBinarySize - gCursor < 9) {
    endStream();
    return MSH_END;
  }
  int32_t code = 0, next = -1;
  takeI32(&code);
  takeI32(&next);
  if (takeName(name, MSH_SECTION_NAME) != NameRead::Whole) {
    name[0] = 0;
    endStream();
    return MSH_END;
  }
  // A next-section offset must lie ahead of this header, so a stream cannot loop on itself.
  if (next != -1 && (next < gCursor || next > gBinarySize)) next = static_cast<int32_t>(gBinarySize);
  gNextSection = next;
  return code;
}

int MSHReadVertexCount(VfsFile& stream) {
  if (!checkStream(stream, "2!")) return 0;
  int32_t n = 0;
  if (gTextMode) {
    char line[256];
    readLine(stream, line);
    int v = 0;
    if (std::sscanf(line, "Vertices: %d", &v) == 1) n = v;
  } else {
    takeI32(&n);
  }
  return n;
}

int MSHReadFaceCount(VfsFile& stream) {
  if (!checkStream(stream, "3!")) return 0;
  int32_t n = 0;
  if (gTextMode) {
    char line[256];
    readLine(stream, line);
    int v = 0;
    if (std::sscanf(line, "Faces: %d", &v) == 1) n = v;
  } else {
    takeI32(&n);
  }
  return n;
}

void MSHReadVertex(VfsFile& stream, MshVertexRecord* out) {
  if (!checkStream(stream, "4!")) return;
  if (gTextMode) {
    char line[256];
    if (!readLine(stream, line)) fail("vertex line missing at the end of the stream");
    float nx, ny, nz;
    std::sscanf(line, " X:%f Y:%f Z:%f U:%f V:%f nX:%f nY:%f nZ:%f", &out->x, &out->y, &out->z, &out->u, &out->v,
                &nx, &ny, &nz);
  } else {
    takeF32(&out->x);
    takeF32(&out->y);
    takeF32(&out->z);
    takeF32(&out->u);
    takeF32(&out->v);
  }
}

void MSHReadFace(VfsFile& stream, MshFaceRecord* out) {
  if (!checkStream(stream, "5!")) return;
  if (gTextMode) {
    gFaceMaterialText[0] = 0;
    char line[256];
    if (!readLine(stream, line)) fail("face line missing at the end of the stream");
    int a = out->a, b = out->b, c = static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(out->reserved)) << 16) |
                                                     static_cast<uint16_t>(out->c));
    int smoothing = out->smoothing;
    float nx, ny, nz;
    const int matched = std::sscanf(line, " A:%d B:%d C:%d nX:%f nY:%f nZ:%f Smoothing: %d Material: %255[^\n\r]",
                                    &a, &b, &c, &nx, &ny, &nz, &smoothing, gFaceMaterialText);
    // Each index is stored as a 32-bit value over the 16-bit slots: its upper half lands in the next slot,
    // where the next index, when the line has one, overwrites it again. C's upper half stays in the
    // reserved slot.
    if (matched >= 1) {
      out->a = static_cast<int16_t>(a);
      out->b = static_cast<int16_t>(static_cast<uint32_t>(a) >> 16);
    }
    if (matched >= 2) {
      out->b = static_cast<int16_t>(b);
      out->c = static_cast<int16_t>(static_cast<uint32_t>(b) >> 16);
    }
    if (matched >= 3) {
      out->c = static_cast<int16_t>(c);
      out->reserved = static_cast<int16_t>(static_cast<uint32_t>(c) >> 16);
    }
    out->smoothing = smoothing;
    out->materialName = gFaceMaterialText;
    // Out-of-range indices (above 16 bits) are caught by the mesh loader.
    out->indexTooLarge = a < -32768 || a > 32767 || b < -32768 || b > 32767 || c < -32768 || c > 32767;
  } else {
    int32_t material = 0;
    takeI16(&out->a);
    takeI16(&out->b);
    takeI16(&out->c);
    takeI16(&out->reserved);
    takeI32(&out->smoothing);
    takeI32(&material);
    out->material = material;
    if (gFailed) {
      out->materialName = gNoName;
    } else if (material < 0 || material >= gMaterialCount) {
      fail("material index %d outside the table of %d", material, gMaterialCount);
      out->materialName = gNoName;
    } else {
      out->materialName = gMaterialRows[material].materialName;
    }
  }
}

float MSHReadFloat(VfsFile& stream) {
  if (!checkStream(stream, "8!")) return 0.0f;
  if (!gTextMode) {
    float f = 0.0f;
    takeF32(&f);
    return f;
  }
  char text[64];
  int n = 0;
  int c;
  auto next = [&stream]() -> int {
    if (gPending[gPendingPos]) return static_cast<unsigned char>(gPending[gPendingPos++]);
    return stream.GetChar();
  };
  // Skip to the first character that can start a number; the end of the stream gives 0.
  while ((c = next()) >= 0 && c != '-' && c != '.' && (c < '0' || c > '9')) {
  }
  if (c < 0) return 0.0f;
  text[n++] = static_cast<char>(c);
  while ((c = next()) >= 0 && (c == '.' || (c >= '0' && c <= '9'))) {
    if (n < static_cast<int>(sizeof(text)) - 1) text[n++] = static_cast<char>(c);
  }
  text[n] = 0;
  float f = 0.0f;
  std::sscanf(text, "%f", &f);
  return f;
}

int MSHMaterialCount() { return gMaterialCount; }

// Any of the table's rows, as the last binary stream left it; a row outside the table has empty names.
void MSHGetMaterial(int n, char** materialName, char** textureName) {
  static char empty[1];
  empty[0] = 0;
  if (n < 0 || n >= MSH_MAX_MATERIALS) {
    *materialName = empty;
    *textureName = empty;
    return;
  }
  *materialName = gMaterialRows[n].materialName;
  *textureName = gMaterialRows[n].textureName;
}
