/*
 * Pins a process by setting the CPU mask of each thread listed under /proc, since the system call
 * acts on a single thread.
 */
#include "bench/support/Affinity.h"

#include <QDir>
#include <QStringList>

void PinProcess(qint64 pid, const cpu_set_t& cpus) {
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        ::sched_setaffinity(task.toInt(), sizeof cpus, &cpus);
    }
}

cpu_set_t CpuRange(int first, int end) {
    cpu_set_t cpus;
    // The set starts uninitialised and must be cleared first.
    CPU_ZERO(&cpus);
    for (int cpu = first; cpu < end; ++cpu) {
        CPU_SET(cpu, &cpus);
    }
    return cpus;
}
