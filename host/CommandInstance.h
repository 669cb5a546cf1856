#pragma once

#include "host/CommandLine.h"
#include "host/OfflineHost.h"
#include "host/ParamRequests.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug
{
class IPendingFile;
}

// The plug-in instance of a command that sets one up (process, editor), from the options every
// such command takes (IInstanceOptions). The functions that answer a status answer 0 when they
// went through; otherwise the command's exit status, the reason said (BadUse, Failed).

// Opens the instance as setup connects it, under the host name and from the bundle the options
// give, and resolves their --set and --automate requests against its parameters into changes (in
// order; none is sent yet). A channel layout or sample rate the plug-in refuses and a request it
// does not take are bad use; a bundle that does not load or an instance that does not start are
// failures.
int OpenInstance(const IInstanceOptions& options, IHostSetup setup, std::unique_ptr<IOfflineHost>& host,
                 std::vector<IResolvedChange>& changes);

// Restores --state-in, the state saved in the file path; nothing when path is empty. A file that
// cannot be read, and a state the plug-in refuses, are bad use.
int RestoreStateIn(IOfflineHost& host, const std::string& path);

// Writes the instance's state to file, made already for path (--state-out), and closes it, for
// the caller to commit with its other outputs. False, with error set, when the plug-in gives no
// state or the file does not take it.
bool WriteStateOut(IOfflineHost& host, const std::string& path, iplug::IPendingFile& file,
                   std::string& error);
