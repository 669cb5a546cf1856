/*
 * Turns the options shared by instance-setting commands into a running offline host, and moves
 * plug-in state into and out of that host. Each step reports through the BadUse and Failed exit
 * statuses. OpenInstance creates the host, and RestoreStateIn and WriteStateOut then act on it.
 */
#include "host/CommandInstance.h"

#include "host/UserFile.h"
#include "kit/PendingFile.h"
#include "kit/QuotedName.h"

int OpenInstance(const IInstanceOptions& options, IHostSetup setup, std::unique_ptr<IOfflineHost>& host,
                 std::vector<IResolvedChange>& changes)
{
  if (!options.host.empty())
    setup.hostName = options.host;
  // The bundle is always copied, even when empty, and replaces whatever setup held; the host name
  // is kept when the option is empty.
  setup.bundle = options.bundle;
  host = std::make_unique<IOfflineHost>(setup);
  if (!host->IsReady())
    return host->FormatRefused() ? BadUse(host->Error()) : Failed(host->Error());
  std::string error;
  if (!ResolveChanges(host->Params(), options.changes, changes, error))
    return BadUse(error);
  return 0;
}

int RestoreStateIn(IOfflineHost& host, const std::string& path)
{
  if (path.empty())
    return 0;
  std::vector<uint8_t> state;
  std::string error;
  if (!ReadStateFile(path, state, error))
    return BadUse(error);
  if (!host.RestoreState(state))
    return BadUse("state file " + iplug::QuotedName(path) +
                  " is damaged or not a TALVO state; the state was not restored");
  return 0;
}

bool WriteStateOut(IOfflineHost& host, const std::string& path, iplug::IPendingFile& file, std::string& error)
{
  std::vector<uint8_t> state;
  if (!host.SaveState(state))
  {
    error = "the plug-in gave no state to write to " + iplug::QuotedName(path);
    return false;
  }
  if (!file.Write(state.data(), state.size(), error) || !file.Close(error))
  {
    error = "cannot write state file: " + error;
    return false;
  }
  return true;
}
