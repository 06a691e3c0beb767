#include "paramdb/store/userbase_lock.h"

namespace paramdb {

namespace {

struct StoreLock {
    ose::SEMAPHORE* free = nullptr;  // 1 while nobody holds the store
    ose::PROCESS holder = ose::no_process;
    unsigned depth = 0;
};

StoreLock lock;

void take(unsigned depth) {
    if (lock.free != nullptr) {
        ose::wait_sem(lock.free);
    }
    lock.holder = ose::current_process();
    lock.depth = depth;
}

unsigned give() {
    const unsigned depth = lock.depth;
    lock.depth = 0;
    lock.holder = ose::no_process;
    if (lock.free != nullptr) {
        ose::signal_sem(lock.free);
    }
    return depth;
}

}  // namespace

void userbase_createLock() { lock = {ose::create_sem(1), ose::no_process, 0}; }

UserbaseHold::UserbaseHold() {
    if (lock.depth > 0 && lock.holder == ose::current_process()) {
        ++lock.depth;
        return;
    }
    take(1);
}

UserbaseHold::~UserbaseHold() noexcept(false) {
    if (--lock.depth == 0) {
        give();
    }
}

UserbaseGap::UserbaseGap() : depth_(give()) {}

UserbaseGap::~UserbaseGap() noexcept(false) { take(depth_); }

}  // namespace paramdb
