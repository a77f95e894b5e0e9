#pragma once

#include <QString>

// The local computer's fully qualified DNS name (the host name resolved to
// its canonical name), or empty when the computer has no name.
QString GetLocalComputerName();

// The running program's file name, without its directory.
QString ProgramFileName();
