#pragma once

#include "host/CommandLine.h"

#include <string>

class IInterruptibleRun;

// The name that stands for the standard output, as OUT, as it does for the standard input as IN.
constexpr char kStandardOutput[] = "-";

// talvo process, once its options are known (the demo's included): the input read, processed and
// written a piece at a time, so that a file of any length runs in the same memory, and the
// outputs put in place only once all of them are written, through run. outputNote follows the
// output's name where the job says what it wrote. The exit status.
int Process(const IProcessOptions& options, const std::string& outputNote, IInterruptibleRun& run);
