// The saved state: the kit's state calls, answered by the state chunk (IExtSerializer).

#include "core/TALVO.h"

using namespace iplug;

bool TALVO::SerializeState(IStateChunk& chunk) const
{
  return WriteStateChunk(this, chunk);
}

int TALVO::UnserializeState(const IStateChunk& chunk, int startPos)
{
  return ReadStateChunk(this, chunk, startPos);
}
