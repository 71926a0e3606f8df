// Writers of mesh streams (text .msh and binary "BMSH") and of material lists.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kv_formats {

// Positions are in file coordinates (the loader negates z into world space).
struct MeshVertexDesc {
  float x, y, z, u, v;
  float nx = 0, ny = 0, nz = 0;  // written in the text form only; the reader drops them
};
struct MeshFaceDesc {
  int a, b, c;
  std::string material;
  int smoothing = 1;
  float nx = 0, ny = 0, nz = 0;
  int reserved = 0;  // the binary form's reserved word after the indices
};
enum class MeshSectionKind { Mesh, Matrix, Translation };
struct MeshSectionDesc {
  MeshSectionKind kind = MeshSectionKind::Mesh;
  std::string name;
  std::vector<MeshVertexDesc> vertices;
  std::vector<MeshFaceDesc> faces;
  std::vector<float> numbers;  // 9 for a matrix, 3 for a translation
};
struct MeshFileDesc {
  std::vector<MeshSectionDesc> sections;
  // Material name -> texture name, for the binary material table (a missing entry writes "").
  std::vector<std::pair<std::string, std::string>> materials;
};

// Empty when the mesh cannot be written (an index beyond 16 bits, a name too long for its field).
std::string writeTextMesh(const MeshFileDesc& desc, std::string* error = nullptr);
std::vector<uint8_t> writeBinaryMesh(const MeshFileDesc& desc, std::string* error = nullptr);

// "material,texture" lines with an optional comment line first.
std::string writeMaterialList(const std::vector<std::pair<std::string, std::string>>& rows,
                              const std::string& comment = "");

}  // namespace kv_formats
