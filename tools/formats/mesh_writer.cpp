// Mesh stream and material-list writers for the generator and the tests.
#include "tools/formats/mesh_writer.h"

#include <cstdio>
#include <cstring>

namespace kv_formats {
namespace {
// Both writers run this check first, so a description that fails writes nothing, and only the
// first problem found is reported. Matrix and translation sections get only the name check. The
// 255 limit matches the single length byte that putName writes.
bool checkDesc(const MeshFileDesc& desc, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (const auto& s : desc.sections) {
    if (s.name.size() > 255) return fail("section name longer than 255 characters");
    if (s.kind != MeshSectionKind::Mesh) continue;
    // Capping counts at 32767 keeps every valid face index within the two bytes that put16 writes
    // for it.
    if (s.vertices.size() > 32767 || s.faces.size() > 32767) return fail("mesh " + s.name + " too large");
    for (const auto& f : s.faces) {
      int n = static_cast<int>(s.vertices.size());
      if (f.a < 0 || f.b < 0 || f.c < 0 || f.a >= n || f.b >= n || f.c >= n)
        return fail("face index outside mesh " + s.name);
      if (f.material.size() > 59) return fail("material name too long: " + f.material);
    }
  }
  // Face materials missing from this list were already checked above, so every row writeBinaryMesh
  // may add stays within the same 59 limit.
  for (const auto& m : desc.materials)
    if (m.first.size() > 59 || m.second.size() > 31) return fail("material row too long: " + m.first);
  return true;
}

std::string number(const char* format, float v) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), format, static_cast<double>(v));
  return buf;
}

// Little-endian, low 16 bits only: 300 becomes 0x2C, 0x01.
void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the float's bit pattern through memcpy and writes it as a little-endian word.
void putF(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}
// A length byte, then the bytes with no terminator, so the string must stay under 256 bytes.
void putName(std::vector<uint8_t>& out, const std::string& s) {
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
}  // namespace

// A failed check returns an empty string, and so does a description with no sections.
std::string writeTextMesh(const MeshFileDesc& desc, std::string* error) {
  if (!checkDesc(desc, error)) return "";
  std::string t;
  // Positions use enough digits to read back as the same floats.
  for (const auto& s : desc.sections) {
    // Matrix and translation sections carry no name line, only their numbers on one line with six
    // decimals each.
    if (s.kind == MeshSectionKind::Matrix || s.kind == MeshSectionKind::Translation) {
      t += s.kind == MeshSectionKind::Matrix ? "Matrix:\n" : "Translation:\n";
      for (size_t i = 0; i < s.numbers.size(); ++i) t += number(i ? " %f" : "%f", s.numbers[i]);
      t += "\n\n";
      continue;
    }
    t += "Mesh: " + s.name + "\n";
    t += "Vertices: " + std::to_string(s.vertices.size()) + "\n";
    for (const auto& v : s.vertices)
      t += " X:" + number("%.9g", v.x) + " Y:" + number("%.9g", v.y) + " Z:" + number("%.9g", v.z) +
           " U:" + number("%.9g", v.u) + " V:" + number("%.9g", v.v) + " nX:" + number("%f", v.nx) +
           " nY:" + number("%f", v.ny) + " nZ:" + number("%f", v.nz) + "\n";
    t += "Faces: " + std::to_string(s.faces.size()) + "\n";
    for (const auto& f : s.faces)
      t += " A:" + std::to_string(f.a) + " B:" + std::to_string(f.b) + " C:" + std::to_string(f.c) +
           " nX:" + number("%f", f.nx) + " nY:" + number("%f", f.ny) + " nZ:" + number("%f", f.nz) +
           " Smoothing: " + std::to_string(f.smoothing) + " Material: " + f.material + "\n";
    t += "\n";
  }
  return t;
}

std::vector<uint8_t> writeBinaryMesh(const MeshFileDesc& desc, std::string* error) {
  if (!checkDesc(desc, error)) return {};
  // The material table: the description's rows, then any face material not listed, in order of use.
  std::vector<std::pair<std::string, std::string>> rows = desc.materials;
  // Linear search that returns the first row with that name, or -1, so duplicate names in
  // desc.materials resolve to the earlier row.
  auto rowOf = [&](const std::string& name) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].first == name) return static_cast<int>(i);
    return -1;
  };
  for (const auto& s : desc.sections)
    for (const auto& f : s.faces)
      if (rowOf(f.material) < 0) rows.emplace_back(f.material, "");
  if (rows.size() > 128) {
    if (error) *error = "more than 128 materials";
    return {};
  }
  // Layout: the magic, a 16-bit row count, each row's name and texture, then one record per
  // section.
  std::vector<uint8_t> out = {'B', 'M', 'S', 'H'};
  put16(out, static_cast<int>(rows.size()));
  for (const auto& r : rows) {
    putName(out, r.first);
    putName(out, r.second);
  }
  for (size_t si = 0; si < desc.sections.size(); ++si) {
    const auto& s = desc.sections[si];
    int code = s.kind == MeshSectionKind::Mesh ? 1 : s.kind == MeshSectionKind::Matrix ? 2 : 3;
    put32(out, static_cast<uint32_t>(code));
    // The next-section offset is not known until the body is written, so a placeholder goes in
    // here and is patched below.
    size_t nextPos = out.size();
    put32(out, 0xFFFFFFFFu);
    putName(out, s.name);
    if (s.kind == MeshSectionKind::Mesh) {
      // Vertices keep only position and UV here; normals appear in the text form alone.
      put32(out, static_cast<uint32_t>(s.vertices.size()));
      for (const auto& v : s.vertices) {
        putF(out, v.x);
        putF(out, v.y);
        putF(out, v.z);
        putF(out, v.u);
        putF(out, v.v);
      }
      put32(out, static_cast<uint32_t>(s.faces.size()));
      for (const auto& f : s.faces) {
        put16(out, f.a);
        put16(out, f.b);
        put16(out, f.c);
        put16(out, f.reserved);
        put32(out, static_cast<uint32_t>(f.smoothing));
        // Never -1, because every face material was added to rows above.
        put32(out, static_cast<uint32_t>(rowOf(f.material)));
      }
    } else {
      // No count precedes the numbers, so how many there are follows only from the section kind.
      for (float v : s.numbers) putF(out, v);
    }
    // The last section points at the end of the file, so a reader that skips it still ends cleanly.
    uint32_t here = static_cast<uint32_t>(out.size());
    // Backpatches the absolute offset little-endian: a section ending at byte 200 stores C8 00 00
    // 00.
    for (int i = 0; i < 4; ++i) out[nextPos + i] = static_cast<uint8_t>(here >> (8 * i));
  }
  return out;
}

// Rows are written as given, with no length check and no escaping of commas.
std::string writeMaterialList(const std::vector<std::pair<std::string, std::string>>& rows, const std::string& comment) {
  std::string t;
  if (!comment.empty()) t += "# " + comment + "\n";
  for (const auto& r : rows) t += r.first + "," + r.second + "\n";
  return t;
}

}  // namespace kv_formats
