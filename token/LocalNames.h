#pragma once

#include <QString>
#include <chrono>

// The local computer's fully qualified DNS name (the host name resolved to
// its canonical name), or empty when the computer has no name. The look-up
// runs beside the calling thread, whose events go on; when it takes longer
// than `limit` the host name as it stands is the answer.
QString GetLocalComputerName(std::chrono::milliseconds limit);

// The running program's file name, without its directory.
QString ProgramFileName();
