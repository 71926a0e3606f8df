// The format writers' library (its other files each hold one writer).
namespace kv_formats {
int formatsLibraryVersion() { return 1; }
}  // namespace kv_formats
