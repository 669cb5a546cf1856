#include "tests/host/CommandFixture.h"

#include <cmath>

TEST_F(TalvoCommand, AutomationLandsOnTheFirstFrameAtOrAfterItsTime)
{
  WriteNoise("in.wav", 1, 4800);
  // Volume to the bottom of its range at 0.05 s = frame 2400: every frame from there is quieter
  // by exactly 10^(-24/20) than in the run without automation.
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("plain.wav") + "' --block 1000").status, 0);
  ASSERT_EQ(Run("process '" + Path("in.wav") + "' '" + Path("auto.wav") +
                "' --block 1000 --automate '0.05:Output Volume=-24'")
                .status,
            0);
  const IAudioData plain = Read("plain.wav");
  const IAudioData automated = Read("auto.wav");
  for (long i = 0; i < 2400; ++i)
    ASSERT_EQ(automated.channels[0][i], plain.channels[0][i]) << i;
  const double gain = std::pow(10.0, -24.0 / 20.0);
  for (long i = 2400; i < 4800; ++i)
    ASSERT_NEAR(automated.channels[0][i], plain.channels[0][i] * gain, 1e-6) << i;
}
