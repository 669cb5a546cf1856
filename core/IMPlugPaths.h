#pragma once

#include "kit/WDLString.h"

#include <string>

class TALVO;

// The plug-in's data folders and its settings file. A mixin without virtual operations; the
// plug-in sets mPlug and fills the folders once, while it is being constructed.
//
// The data folder is "TALVO" in the user's application-support folder, with the subfolder "AU"
// for the default preset. "plugin.ini" in the data folder holds lines of key=integer; the plug-in
// reads it and never writes it.
class IMPlugPaths
{
public:
  // [host-thread: open] Fills mDataFolder and mAUFolder and makes each folder that is missing
  // (not recursively: the application-support folder is taken to exist). Folders are made with
  // mode 0777 as the process's file-creation mask filters it; the mask itself is never changed,
  // since other threads of the host may be creating files at the same moment. A folder that
  // cannot be made is passed over in silence. Without an application-support folder both
  // strings stay empty and nothing is made.
  void CreateDataFolders();

  // [any-thread] Once the folders are filled (reads the file on each call): the value of key in
  // "plugin.ini", or defaultValue when the file or the key is missing. See ReadIniLine for the
  // lines that count; the last one that sets the key wins.
  int GetIniInt(const char* key, int defaultValue) const;

  // [any-thread] One piece of the settings file (at most 2047 characters, ending at a line feed or
  // at that length) checked against key: when the piece begins with the key, byte for byte, then
  // "=", then an integer (white space before it and a sign allowed, anything after it ignored, a
  // carriage return included), value gets the integer and the result is true. Otherwise value is
  // left alone. An integer beyond the range of int gives INT_MIN or INT_MAX.
  static bool ReadIniLine(const char* piece, const char* key, int& value);

  // [main-thread] With the editor open (nothing otherwise): shows the about text (MakeAboutText
  // with this build's date and time) in a message box captioned "About" with an OK button; returns
  // when the user has closed it.
  void ShowAbout();
  // [main-thread] With the editor open (nothing otherwise): opens the maker's version-check page in
  // the browser and releases the mouse. The address is addressFormat with its two "%s" filled by
  // productName (at most 255 characters, a final "nogpu" cut off) and version, "%%" giving "%",
  // at most 1023 characters; any other "%" stays as it is.
  void CheckForUpdate(const char* productName, const char* version, const char* addressFormat);

  // [any-thread] The 17 lines of the about text (each ending in "\n") for a build of buildDate
  // ("Mmm dd yyyy", the day padded with a space) and buildTime ("hh:mm:ss"), with the plug-in's
  // identity, the build's processor family, drawing library and window system, the host's display
  // name, and the channels, latency, sample rate and block size as they are now.
  std::string MakeAboutText(const char* buildDate, const char* buildTime) const;
  // [any-thread] The name the about box gives a host identifier; "Unknown" outside 1..60.
  static const char* HostDisplayName(int host);
  // [any-thread] The processor family this build runs on ("INTEL", "ARM").
  static const char* ProcessorFamily();

  TALVO* mPlug = nullptr;
  WDL_String mDataFolder; // application support + "/TALVO", no trailing separator
  WDL_String mAUFolder;   // mDataFolder + "/AU"
};
