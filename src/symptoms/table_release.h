// Lets an evaluator give up the symptom table's lock around a call that waits for the window
// thread (the Time Reloader's question and its project switch, whose handler replaces the whole
// table). The slot loop installs one in EvaluationContext::tableRelease while it runs.
#pragma once

#include "symptoms/evaluation_context.h"

namespace tarvolin {

class TableRelease {
public:
    virtual ~TableRelease() = default;
    virtual void release() = 0;
    virtual void reacquire() = 0;
};

// Releases the table for its scope. Copy everything you need out of the table (the target name!)
// before, and expect the table to hold another project afterwards; the slot reference the
// evaluator got still names the same entry number. Without a release installed (tests, tools
// that run an evaluator alone) it does nothing.
class ScopedTableRelease {
public:
    explicit ScopedTableRelease(EvaluationContext& context) : release_(context.tableRelease) {
        if (release_)
            release_->release();
    }
    ~ScopedTableRelease() {
        if (release_)
            release_->reacquire();
    }
    ScopedTableRelease(const ScopedTableRelease&) = delete;
    ScopedTableRelease& operator=(const ScopedTableRelease&) = delete;

private:
    TableRelease* release_;
};

}  // namespace tarvolin
