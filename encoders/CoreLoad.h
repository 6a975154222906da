#pragma once

namespace vantrel::encoders {

// What the machine offers an encoding that is about to start: the cores this process may run on, and how many of
// them other work keeps busy. Chunks on a core that is busy only take turns with that work, and cost the extra work
// of their joins.
class CoreLoad {
public:
    virtual ~CoreLoad() = default;
    virtual int cores() const = 0;
    virtual int busy() const = 0;
};

// The machine's own figures: the cores of the process's CPU affinity, and the threads that stay runnable in the
// kernel's count (/proc/loadavg) over a few looks in quick succession, less this one. A process that was runnable at
// one look only (a program starting, a window redrawing) does not count; a program that computes (another encoding,
// a build) does.
class SystemCoreLoad : public CoreLoad {
public:
    int cores() const override;
    int busy() const override;
};

// The threads an encoding takes: every core that is free, and one when none is.
int FreeCores(const CoreLoad& load);

} // namespace vantrel::encoders
