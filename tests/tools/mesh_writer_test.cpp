// The mesh and material-list writers: layout of the binary form and what they refuse to write.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/formats/mesh_shapes.h"
#include "tools/formats/mesh_writer.h"

using namespace kv_formats;

TEST(MeshWriterTest, BinaryLayoutAndSectionOffsets) {
  MeshFileDesc desc;
  desc.materials = {{"mat", "tex"}};
  desc.sections.push_back(makeBox("box", 10, 10, 10, "mat"));
  MeshSectionDesc m;
  m.kind = MeshSectionKind::Matrix;
  m.numbers = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  desc.sections.push_back(m);
  std::vector<uint8_t> b = writeBinaryMesh(desc);
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(std::memcmp(b.data(), "BMSH", 4), 0);
  EXPECT_EQ(b[4] | b[5] << 8, 1);  // one material row
  // The row: 3 "mat", 3 "tex"; then the first header: code 1, the next header's offset, "box".
  size_t header = 6 + 4 + 4;
  EXPECT_EQ(b[header], 1);
  uint32_t next = b[header + 4] | b[header + 5] << 8 | b[header + 6] << 16 | static_cast<uint32_t>(b[header + 7]) << 24;
  // The box holds 24 vertices of 20 bytes and 12 faces of 16 bytes after its header and counts.
  EXPECT_EQ(next, header + 4 + 4 + 1 + 3 + 4 + 24 * 20 + 4 + 12 * 16);
  EXPECT_EQ(b[next], 2);  // the matrix section
  EXPECT_EQ(b.size(), next + 4 + 4 + 1 + 9 * 4);
}

TEST(MeshWriterTest, RefusesWhatTheReaderWouldRefuse) {
  std::string error;
  MeshFileDesc bad;
  bad.sections.push_back(makeBox("box", 10, 10, 10, "mat"));
  bad.sections[0].faces[0].c = 24;
  EXPECT_TRUE(writeTextMesh(bad, &error).empty());
  EXPECT_NE(error.find("face index"), std::string::npos);
  MeshFileDesc longName;
  longName.sections.push_back(makeBox("box", 10, 10, 10, std::string(60, 'm')));
  EXPECT_TRUE(writeBinaryMesh(longName, &error).empty());
  EXPECT_EQ(writeMaterialList({{"a", "b"}, {"c_2", "d"}}, "note"), "# note\na,b\nc_2,d\n");
}

TEST(MeshWriterTest, ShapesUseEveryVertex) {
  // The loader stops on a vertex that no face uses.
  for (const auto& s : {makeBox("b", 1, 2, 3, "m"), makePrism("p", 3, 4, 5, "m"), makeCylinder("c", 2, 3, 7, "m"),
                        makeRock("r", 5, 1, "m"), makeWall("w", 20, 2, 4, 3, "m"), makeTerrain("t", 100, 4, 5, "m")}) {
    std::vector<int> used(s.vertices.size());
    for (const auto& f : s.faces) used[f.a] = used[f.b] = used[f.c] = 1;
    for (size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], 1) << s.name << " vertex " << i;
  }
}
