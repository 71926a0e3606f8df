// The mesh stream reader: text and binary sections, numbers, material tables and refused input.
#include "tests/engine3d/engine_fixture.h"

#include <cstring>

#include "core/vfs.h"
#include "tools/formats/mesh_shapes.h"
#include "tools/formats/pack_writer.h"

using namespace enginetest;
using namespace kv_formats;

namespace {
class MeshStreamTest : public EngineTest {};

const char* kOneTriangle =
    "Mesh: box\n"
    "Vertices: 3\n"
    " X:0 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:1\n"
    " X:10 Y:0 Z:0 U:1 V:0 nX:0 nY:0 nZ:1\n"
    " X:0 Y:10 Z:0 U:0 V:1 nX:0 nY:0 nZ:1\n"
    "Faces: 1\n"
    " A:0 B:1 C:2 nX:0 nY:0 nZ:1 Smoothing: 1 Material: \n";
}  // namespace

TEST_F(MeshStreamTest, TextMeshSectionReadsHeaderCountsAndRecords) {
  write("one.msh", kOneTriangle);
  VfsFile f("one.msh", "rb");
  EXPECT_EQ(MSHBegin(f), 0);
  char name[MSH_SECTION_NAME];
  ASSERT_EQ(MSHNextSection(f, name), MSH_MESH);
  EXPECT_STREQ(name, "box");
  ASSERT_EQ(MSHReadVertexCount(f), 3);
  MshVertexRecord v[3];
  for (auto& r : v) MSHReadVertex(f, &r);
  EXPECT_EQ(v[1].x, 10.0f);
  EXPECT_EQ(v[2].v, 1.0f);
  ASSERT_EQ(MSHReadFaceCount(f), 1);
  MshFaceRecord face{};
  MSHReadFace(f, &face);
  EXPECT_EQ(face.a, 0);
  EXPECT_EQ(face.b, 1);
  EXPECT_EQ(face.c, 2);
  EXPECT_EQ(face.smoothing, 1);
  EXPECT_STREQ(face.materialName, "");  // "Material: " with nothing after it
  EXPECT_EQ(MSHNextSection(f, name), MSH_END);
  EXPECT_FALSE(MSHFailed());
  MSHEnd(f);
}

// A face line that stops after A or B leaves the upper half of its last index in the next slot (0, or -1
// for a negative index), as the 32-bit stores over the 16-bit slots do; the slots after it keep what the
// record held.
TEST_F(MeshStreamTest, AFaceLineCutShortLeavesItsLastIndexsUpperHalfInTheNextSlot) {
  const struct {
    const char* line;
    int16_t a, b, c, reserved;
  } cases[] = {{" A:5\n", 5, 0, 33, 44},
               {" A:-5\n", -5, -1, 33, 44},
               {" A:5 B:6\n", 5, 6, 0, 44},
               {" A:5 B:-6\n", 5, -6, -1, 44},
               {" A:5 B:6 C:7\n", 5, 6, 7, 0},
               {" Q\n", 11, 22, 33, 44}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    write("cut.msh", std::string("Mesh: cut\nVertices: 0\nFaces: 1\n") + c.line);
    VfsFile f("cut.msh", "rb");
    ASSERT_EQ(MSHBegin(f), 0);
    char name[MSH_SECTION_NAME];
    ASSERT_EQ(MSHNextSection(f, name), MSH_MESH);
    ASSERT_EQ(MSHReadVertexCount(f), 0);
    ASSERT_EQ(MSHReadFaceCount(f), 1);
    MshFaceRecord face{};
    face.a = 11, face.b = 22, face.c = 33, face.reserved = 44;
    MSHReadFace(f, &face);
    EXPECT_EQ(face.a, c.a);
    EXPECT_EQ(face.b, c.b);
    EXPECT_EQ(face.c, c.c);
    EXPECT_EQ(face.reserved, c.reserved);
    MSHEnd(f);
  }
}

TEST_F(MeshStreamTest, BlankLineBetweenMeshesAndUnknownLines) {
  std::string text = std::string(kOneTriangle) + "\n\n" + "Something else\n" + kOneTriangle;
  text.replace(text.rfind("Mesh: box"), 9, "Mesh: second one");
  write("two.msh", text);
  VfsFile f("two.msh", "rb");
  MSHBegin(f);
  char name[MSH_SECTION_NAME];
  EXPECT_EQ(MSHNextSection(f, name), MSH_MESH);
  // Skipping the section's content: the reader walks its lines; they are no headers and not blank.
  int code;
  std::vector<int> codes;
  while ((code = MSHNextSection(f, name)) != MSH_END) {
    codes.push_back(code);
    if (code == MSH_MESH) break;
  }
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.back(), MSH_MESH);
  EXPECT_STREQ(name, "second one");
  MSHEnd(f);
}

TEST_F(MeshStreamTest, RestOfALineLongerThan255CharactersIsTheNextLine) {
  // 255 characters fill one line; the header right behind them is read as a line of its own.
  write("long.msh", std::string(255, 'Q') + "Matrix:\n2 0 0 0 1 0 0 0 1\n");
  VfsFile f("long.msh", "rb");
  MSHBegin(f);
  char name[MSH_SECTION_NAME];
  EXPECT_EQ(MSHNextSection(f, name), MSH_UNKNOWN);
  ASSERT_EQ(MSHNextSection(f, name), MSH_MATRIX);
  EXPECT_EQ(MSHReadFloat(f), 2.0f);
  MSHEnd(f);
}

TEST_F(MeshStreamTest, MatrixNumbersAndTheNumberParser) {
  write("m.msh", "Matrix:\n1 0 0 0 1 0 0 0 1\nTranslation: -0.5 1e3 .25");
  VfsFile f("m.msh", "rb");
  MSHBegin(f);
  char name[MSH_SECTION_NAME];
  ASSERT_EQ(MSHNextSection(f, name), MSH_MATRIX);
  float m[9];
  for (float& x : m) x = MSHReadFloat(f);
  const float expect[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], expect[i]) << i;
  ASSERT_EQ(MSHNextSection(f, name), MSH_TRANSLATION);
  EXPECT_EQ(MSHReadFloat(f), -0.5f);
  EXPECT_EQ(MSHReadFloat(f), 1.0f);  // stops at the letter e
  EXPECT_EQ(MSHReadFloat(f), 3.0f);  // the digit after the e
  EXPECT_EQ(MSHReadFloat(f), 0.25f);
  // The end of the stream gives 0 instead of waiting for a digit.
  EXPECT_EQ(MSHReadFloat(f), 0.0f);
  MSHEnd(f);
}

// Section headers are matched on their first characters, the blank after "SpotLight:" included.
TEST_F(MeshStreamTest, HeaderLinesAndTheirCodes) {
  const struct {
    const char* line;
    int code;
  } cases[] = {{"SpotLight: 1 2 3", MSH_SPOTLIGHT}, {"SpotLight:1 2 3", MSH_UNKNOWN},
               {"SpotLight:", MSH_UNKNOWN},        {"Matrix:1", MSH_MATRIX},
               {"Translation:", MSH_TRANSLATION},  {"Mesh: a", MSH_MESH},
               {"Mesh:a", MSH_UNKNOWN},            {"  Matrix:", MSH_END}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    write("h.msh", std::string(c.line) + "\n");
    VfsFile f("h.msh", "rb");
    MSHBegin(f);
    char name[MSH_SECTION_NAME];
    EXPECT_EQ(MSHNextSection(f, name), c.code);
    if (c.code == MSH_SPOTLIGHT) {
      EXPECT_EQ(MSHReadFloat(f), 1.0f);  // the numbers follow the blank
    }
    MSHEnd(f);
  }
}

TEST_F(MeshStreamTest, NestedBeginIsFatalAndEmptyBinaryEnds) {
  write("e.msh", std::string("BMSH\0\0", 6));
  VfsFile f("e.msh", "rb");
  EXPECT_EQ(MSHBegin(f), 1);
  char name[MSH_SECTION_NAME];
  EXPECT_EQ(MSHNextSection(f, name), MSH_END);
  EXPECT_STREQ(name, "");
  VfsFile g("e.msh", "rb");
  MSHBegin(g);
  EXPECT_EQ(gFatalCount, 1);
  EXPECT_TRUE(logHas("Nested MSHBegin"));
  rearm();
  MSHNextSection(g, name);  // not the open stream
  EXPECT_TRUE(logHas("1!"));
  MSHEnd(f);
}

TEST_F(MeshStreamTest, BinarySectionsCanBeSkipped) {
  MeshFileDesc desc;
  desc.sections.push_back(makeBox("first", 10, 10, 10, "m1"));
  MeshSectionDesc t;
  t.kind = MeshSectionKind::Translation;
  t.numbers = {1, 2, 3};
  desc.sections.push_back(t);
  desc.sections.push_back(makePrism("third", 10, 10, 10, "m2"));
  write("b.msh", writeBinaryMesh(desc));
  VfsFile f("b.msh", "rb");
  ASSERT_EQ(MSHBegin(f), 1);
  EXPECT_EQ(MSHMaterialCount(), 2);
  char* mat;
  char* tex;
  MSHGetMaterial(1, &mat, &tex);
  EXPECT_STREQ(mat, "m2");
  char name[MSH_SECTION_NAME];
  ASSERT_EQ(MSHNextSection(f, name), MSH_MESH);
  EXPECT_STREQ(name, "first");
  MSHReadVertexCount(f);  // and nothing more of it
  ASSERT_EQ(MSHNextSection(f, name), MSH_TRANSLATION);
  EXPECT_EQ(MSHReadFloat(f), 1.0f);
  ASSERT_EQ(MSHNextSection(f, name), MSH_MESH);
  EXPECT_STREQ(name, "third");
  EXPECT_EQ(MSHNextSection(f, name), MSH_END);
  EXPECT_FALSE(MSHFailed());
  MSHEnd(f);
}

// A binary stream from a pack is put whole into the pack cache at its start; a text one is read as it is.
TEST_F(MeshStreamTest, ABinaryStreamFromAPackGoesIntoThePackCache) {
  MeshFileDesc desc;
  desc.sections.push_back(makeBox("first", 10, 10, 10, "m1"));
  const std::vector<uint8_t> binary = writeBinaryMesh(desc);
  const std::string text = kOneTriangle;
  std::vector<uint8_t> pack;
  std::string why;
  ASSERT_TRUE(kv_formats::buildPack({{"b.msh", binary}, {"t.msh", std::vector<uint8_t>(text.begin(), text.end())}},
                                    &pack, &why))
      << why;
  write("m.big", pack);
  write("kvpak.lst", "m.big\n");
  shutdownPackFiles();
  loadPackList();
  {
    VfsFile f("b.msh", "rb");
    ASSERT_TRUE(f.FromPack());
    EXPECT_FALSE(VfsCache::Holds(&f));
    ASSERT_EQ(MSHBegin(f), 1);
    EXPECT_TRUE(VfsCache::Holds(&f));
    char name[MSH_SECTION_NAME];
    EXPECT_EQ(MSHNextSection(f, name), MSH_MESH);
    EXPECT_STREQ(name, "first");
    MSHEnd(f);
  }
  {
    VfsFile f("t.msh", "rb");
    ASSERT_EQ(MSHBegin(f), 0);
    EXPECT_FALSE(VfsCache::Holds(&f));
    MSHEnd(f);
  }
  shutdownPackFiles();
  mountNoPacks();
}

// Bad binary streams: each is refused with a logged reason, never read past its end.
TEST_F(MeshStreamTest, BadBinaryStreamsAreRefused) {
  MeshFileDesc desc;
  desc.sections.push_back(makeBox("box", 10, 10, 10, "mat"));
  std::vector<uint8_t> good = writeBinaryMesh(desc);
  const size_t headerEnd = 4 + 2 + 1 + 3 + 1;  // tag, count, "mat", empty texture
  const size_t vertexCountAt = headerEnd + 4 + 4 + 1 + 3;
  const size_t faceCountAt = vertexCountAt + 4 + 24 * 20;
  const size_t firstFaceAt = faceCountAt + 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logText;
  };
  auto patch32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  auto patch16 = [&](size_t at, uint16_t v) {
    std::vector<uint8_t> b = good;
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
    return b;
  };
  std::vector<Case> cases = {
      {"truncated faces", std::vector<uint8_t>(good.begin(), good.end() - 7), "Bad mesh file"},
      {"vertex count beyond the file", patch32(vertexCountAt, 3000), "vertex count beyond the file"},
      {"negative vertex count", patch32(vertexCountAt, 0xFFFFFFFFu), "negative vertex count"},
      {"face count beyond the file", patch32(faceCountAt, 30000), "bad face count"},
      {"vertex index outside", patch16(firstFaceAt, 24), "vertex index outside"},
      {"negative vertex index", patch16(firstFaceAt + 2, 0xFFFF), "vertex index outside"},
      {"material index outside", patch32(firstFaceAt + 12, 1), "material index 1 outside"},
      {"material count beyond the rows", patch16(4, 129), "material count 129"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rearm();
    gFatalCount = 0;
    write("bad.msh", c.bytes);
    resetMaterialsForTests();
    write("mat.txt", "mat,tex\n");
    loadMaterials("mat.txt", 0);
    auto mesh = loadFirstMesh("bad.msh");
    EXPECT_EQ(mesh, nullptr);
    // A section's refusal reaches the log through the mesh loader's message; one at the stream's start
    // stays with the reader (the game's loaders then end with it, the helper here does not).
    const std::string said = log() + MSHFailureReason();
    EXPECT_NE(said.find(c.logText), std::string::npos) << said;
  }
}

TEST_F(MeshStreamTest, OverlongBinaryNamesAreRefused) {
  std::vector<uint8_t> b = {'B', 'M', 'S', 'H', 1, 0, 60};
  b.insert(b.end(), 60, 'a');
  b.push_back(0);
  write("long.msh", b);
  VfsFile f("long.msh", "rb");
  MSHBegin(f);
  EXPECT_TRUE(MSHFailed());
  EXPECT_EQ(MSHMaterialCount(), 0);
  EXPECT_NE(std::string(MSHFailureReason()).find("does not fit its field of 59"), std::string::npos);
  // The reader itself writes nothing: the reason reaches the log through the loader's message.
  EXPECT_FALSE(logHas("does not fit"));
  MSHEnd(f);
}

// A binary stream that ends inside its material table or inside a section header has ended there: the
// next header reads as code 0 with an empty name, and the stream is not refused. The rows read whole
// stay in the table.
TEST_F(MeshStreamTest, ABinaryStreamEndingInItsTableOrAHeaderEndsCleanly) {
  auto bytes = [](std::initializer_list<int> list) {
    std::string out = "BMSH";
    for (int v : list) out.push_back(static_cast<char>(v));
    return out;
  };
  // One whole row "m" / "t", then a section header (code 1, next -1) with a five-character name.
  const std::string row = bytes({1, 0, 1, 'm', 1, 't'});
  const std::string header = row + std::string("\x01\x00\x00\x00\xff\xff\xff\xff\x05", 9);
  const struct {
    const char* what;
    std::string stream;
    int rows;
    bool cutInRow;  // the stream ends inside row `rows`
  } cases[] = {
      {"only the tag", "BMSH", 0, false},
      {"material count cut short", bytes({2}), 0, false},
      {"material name's length missing", bytes({1, 0}), 0, true},
      {"material name cut short", bytes({1, 0, 3, 'm'}), 0, true},
      {"texture name's length missing", bytes({1, 0, 1, 'm'}), 0, true},
      {"second row cut short", bytes({2, 0, 1, 'm', 1, 't', 4, 'a', 'b'}), 1, true},
      {"header of fewer than nine bytes", row + std::string("\x01\x00\x00\x00\xff", 5), 1, false},
      {"header without its name's characters", header, 1, false},
      {"header name cut short", header + "bo", 1, false},
  };
  // Rows left by an earlier stream, so a row cut short is seen to be emptied.
  write("full.msh", std::string("BMSH\x02\x00\x02m0\x02t0\x02m1\x02t1", 18));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      VfsFile full("full.msh", "rb");
      MSHBegin(full);
      MSHEnd(full);
    }
    write("cut.msh", c.stream);
    VfsFile f("cut.msh", "rb");
    ASSERT_EQ(MSHBegin(f), 1);
    EXPECT_EQ(MSHMaterialCount(), c.rows);
    char name[MSH_SECTION_NAME];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(MSHNextSection(f, name), MSH_END);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(MSHNextSection(f, name), MSH_END);
    EXPECT_FALSE(MSHFailed()) << MSHFailureReason();
    char* mat;
    char* tex;
    if (c.rows == 1) {
      MSHGetMaterial(0, &mat, &tex);
      EXPECT_STREQ(mat, "m");
      EXPECT_STREQ(tex, "t");
    }
    // A row cut short is not half there.
    if (c.cutInRow) {
      MSHGetMaterial(c.rows, &mat, &tex);
      EXPECT_STREQ(mat, "");
      EXPECT_STREQ(tex, "");
    }
    MSHEnd(f);
  }
  EXPECT_EQ(gFatalCount, 0) << log();
}

// The material table's rows are given as the last binary stream left them, also past its own count;
// a row outside the table's 128 has empty names.
TEST_F(MeshStreamTest, MaterialRowsAreTheTablesAsTheLastStreamLeftThem) {
  write("two.msh", std::string("BMSH\x02\x00\x02m0\x02t0\x02m1\x02t1", 18));
  write("one.msh", std::string("BMSH\x01\x00\x02n0\x02u0", 12));
  char* mat;
  char* tex;
  for (const char* path : {"two.msh", "one.msh"}) {
    VfsFile f(path, "rb");
    ASSERT_EQ(MSHBegin(f), 1);
    MSHEnd(f);
  }
  EXPECT_EQ(MSHMaterialCount(), 1);
  MSHGetMaterial(0, &mat, &tex);
  EXPECT_STREQ(mat, "n0");
  EXPECT_STREQ(tex, "u0");
  MSHGetMaterial(1, &mat, &tex);
  EXPECT_STREQ(mat, "m1");
  EXPECT_STREQ(tex, "t1");
  for (int outside : {-1, MSH_MAX_MATERIALS, 100000}) {
    MSHGetMaterial(outside, &mat, &tex);
    EXPECT_STREQ(mat, "") << outside;
    EXPECT_STREQ(tex, "") << outside;
  }
}

// Bad text meshes: counts and indices outside their limits are refused with a logged reason.
TEST_F(MeshStreamTest, BadTextMeshesAreRefused) {
  const std::string head = "Mesh: t\n";
  const std::string verts =
      "Vertices: 3\n X:0 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n X:9 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n"
      " X:0 Y:9 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n";
  struct Case {
    const char* what;
    std::string text;
    const char* logText;
  } cases[] = {
      {"index above 16 bits", head + verts + "Faces: 1\n A:0 B:1 C:65538 nX:0 nY:0 nZ:0 Smoothing: 0 Material: \n",
       "vertex index outside"},
      {"index beyond the vertices", head + verts + "Faces: 1\n A:0 B:3 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: \n",
       "vertex index outside"},
      {"more vertices than lines", head + "Vertices: 900\n X:0 Y:0 Z:0 U:0 V:0 nX:0 nY:0 nZ:0\n",
       "vertex count beyond the file"},
      {"faces cut short", head + verts + "Faces: 2\n A:0 B:1 C:2 nX:0 nY:0 nZ:0 Smoothing: 0 Material: \n",
       "Bad mesh file: face line missing at the end of the stream (1)"},
      {"negative face count", head + verts + "Faces: -4\n", "bad face count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rearm();
    write("bad.msh", c.text);
    EXPECT_EQ(loadFirstMesh("bad.msh"), nullptr);
    EXPECT_TRUE(logHas(c.logText)) << log();
  }
}
