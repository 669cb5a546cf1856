#pragma once

// A descriptor (the standard output or error) that goes nowhere while this lives: what anything
// writes to it lands in /dev/null, and it is put back as it was after. What it was stays open
// meanwhile as Saved(), a descriptor of its own (close-on-exec), for the one writer that should
// still reach it; -1 when none could be made, and the descriptor is then left as it is.
class ISilencedDescriptor
{
public:
  // With silence false, nothing changes.
  explicit ISilencedDescriptor(int fd, bool silence = true);
  ~ISilencedDescriptor();
  ISilencedDescriptor(const ISilencedDescriptor&) = delete;
  ISilencedDescriptor& operator=(const ISilencedDescriptor&) = delete;

  int Saved() const { return mSaved; }

private:
  const int mFd;
  int mSaved = -1;
};
