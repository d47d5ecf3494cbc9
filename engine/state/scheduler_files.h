// The scheduler's own files in its working directory: the data file, its start-up copy (kept
// until a normal stop) and the profile.
#pragma once

constexpr const char* kDataFileName = "QEL.DAT";
constexpr const char* kStartupCopyName = "$0001QEL.BAK";
constexpr const char* kProfileName = "QEL.INI";
