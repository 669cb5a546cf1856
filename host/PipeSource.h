#pragma once

#include <sndfile.h>

#include <cstddef>
#include <vector>

// A pipe read by libsndfile through its virtual I/O as if it were a file: in order, with the
// first bytes kept so that a header can be read again. libsndfile's own pipe readers lose the
// first bytes of a FLAC stream, read no sample of a CAF file and shift those of an RF64 file, and
// refuse VOC, WVE and XI files; read this way they read as from a file. The reader may go back to
// any place in the kept bytes and forward to any place within them; a jump beyond them fails, as
// it would on a file that ends there (a reader that jumps over the samples to look for chunks
// after them then takes them where they are). The length is unknown: the largest there is.
class IPipeSource
{
public:
  // Reads fd (and closes it when done).
  explicit IPipeSource(int fd);
  ~IPipeSource();
  IPipeSource(const IPipeSource&) = delete;
  IPipeSource& operator=(const IPipeSource&) = delete;

  // For sf_open_virtual, with this object as its user data.
  SF_VIRTUAL_IO* Io() { return &mIo; }
  // The pipe has given its last byte (its writer closed it) and all of it has been read.
  bool AtEnd() const { return mEnded && mPosition == mRead; }

  // The bytes kept from the start: a header can be read again up to here.
  static constexpr sf_count_t kKeptBytes = sf_count_t{1} << 20;

private:
  static sf_count_t Length(void* user);
  static sf_count_t Seek(sf_count_t offset, int whence, void* user);
  static sf_count_t Read(void* bytes, sf_count_t count, void* user);
  static sf_count_t Tell(void* user);
  // Reads count bytes from the pipe into bytes (keeping what falls in the kept range).
  sf_count_t Pull(unsigned char* bytes, sf_count_t count);

  int mFd;
  SF_VIRTUAL_IO mIo;
  std::vector<unsigned char> mKept;
  sf_count_t mRead = 0;     // bytes taken from the pipe
  sf_count_t mPosition = 0; // where the reader is
  bool mEnded = false;
};

// The first bytes of a pipe, at most size, without taking them from it (tee(2) copies them into
// a pipe of our own): waits until size bytes are in it or its writer has closed it. False when fd
// is not a pipe.
bool PeekPipe(int fd, size_t size, std::vector<unsigned char>& bytes);
