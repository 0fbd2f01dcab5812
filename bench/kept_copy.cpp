// The least a prune can do, as one process: the bytes it keeps read once and
// written once to new files, each made durable, then their directory. Each
// FILE is copied from byte OFFSET (0 when not given) to its end into a file of
// the same name in DIRECTORY, through a page-aligned buffer of 1 MiB.
//
//   kept_copy DIRECTORY FILE[:OFFSET]...
//   kept_copy /tmp/floor MTEXT.DAT:51234567 MHEADER.DAT:1279744 ID.DAT
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace {

constexpr std::size_t kPiece = 1 << 20;
constexpr std::align_val_t kPage{4096};

struct PageDeleter {
  void operator()(char* p) const { ::operator delete(p, kPage); }
};

bool copy_from(const std::string& source, off_t offset, const std::string& directory,
               char* buffer) {
  const std::string name = source.substr(source.rfind('/') + 1);
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  const int out =
      open((directory + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool copied = in >= 0 && out >= 0;
  while (copied) {
    const ssize_t got = pread(in, buffer, kPiece, offset);
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    copied = write(out, buffer, static_cast<std::size_t>(got)) == got;
    offset += got;
  }
  copied = copied && fsync(out) == 0;
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return copied;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kept_copy DIRECTORY FILE[:OFFSET]...\n");
    return 2;
  }
  const std::string directory = argv[1];
  const std::unique_ptr<char, PageDeleter> buffer(
      static_cast<char*>(::operator new(kPiece, kPage)));
  for (int i = 2; i < argc; ++i) {
    std::string source = argv[i];
    off_t offset = 0;
    if (const std::size_t colon = source.rfind(':'); colon != std::string::npos) {
      offset = std::strtoll(source.c_str() + colon + 1, nullptr, 10);
      source.resize(colon);
    }
    if (!copy_from(source, offset, directory, buffer.get())) {
      std::perror(source.c_str());
      return 1;
    }
  }
  const int folder = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = folder >= 0 && fsync(folder) == 0;
  if (folder >= 0) close(folder);
  return synced ? 0 : 1;
}
