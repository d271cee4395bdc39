// The program's log, Noctil.log in the settings directory: one line per
// event, "mm/dd/yy | hh:mm:ss | text" and CR LF, in UTF-8. The file is opened,
// appended to and closed for every line, so that it holds every line
// written before a crash; at start it is begun again when it has grown
// beyond the size limit of the settings ("Größe der Log-Datei", kilobytes).
#pragma once

#include "windows.h"

constexpr int kLogFilePathSize = 260;

// 1 while lines are written: from OpenLogFile (when the file could be
// kept or made) to LogProgramEnd.
extern WORD LogState;
extern char LogFilePath[kLogFilePathSize];

// Called once at start as soon as SettingsDirectory is known: checks the
// size of the log, starts it again when it is too long, and logs the start
// with the text of string 9063 of `instance`.
void OpenLogFile(HINSTANCE instance);
// Appends one line with the current date and time; the text (Windows-1252)
// is written in UTF-8, without its NUL. Nothing while logging is off.
void WriteLogLine(LPCSTR text);
// Logs the end of the program; later calls of WriteLogLine write nothing.
void LogProgramEnd();
