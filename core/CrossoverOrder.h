#pragma once

// The rule that holds a crossover between its neighbours, shared by the plug-in's change handler
// and the editor's crossover controls so that both put a value in the same place: v held between
// lo (the lower neighbour + the gap) and hi (the upper neighbour - the gap). When the two cross,
// lo wins: the crossover stays above the one below it. A pass that puts a recalled set in order
// from f1 upward relies on that, since it never goes back to a crossover below.
//
// [any-thread] Arithmetic only.
inline double HoldBetweenNeighbours(double v, double lo, double hi)
{
  if (v < lo || lo > hi)
    return lo;
  return v > hi ? hi : v;
}
