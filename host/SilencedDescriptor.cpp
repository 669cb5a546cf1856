/*
 * Silences a descriptor by duplicating it aside and pointing it at /dev/null; the destructor
 * restores the saved copy only when one was made.
 */
#include "host/SilencedDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

ISilencedDescriptor::ISilencedDescriptor(int fd, bool silence) : mFd(fd)
{
  if (!silence)
    return;
  mSaved = fcntl(mFd, F_DUPFD_CLOEXEC, 0);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (mSaved >= 0 && nowhere >= 0)
    dup2(nowhere, mFd);
  if (nowhere >= 0)
    close(nowhere);
}

ISilencedDescriptor::~ISilencedDescriptor()
{
  if (mSaved < 0)
    return;
  dup2(mSaved, mFd);
  close(mSaved);
}
