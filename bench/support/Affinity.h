#pragma once

#include <sched.h>

#include <QtGlobal>

// Puts every thread of process `pid` on `cpus`; the threads it makes later
// inherit that from their makers.
void PinProcess(qint64 pid, const cpu_set_t& cpus);

// The CPUs from `first` up to, not including, `end`.
cpu_set_t CpuRange(int first, int end);
