#include "core/worker/LostDeviceNotices.h"

#include <iterator>

void LostDeviceNotices::Push(LostDeviceNotice notice) {
    std::lock_guard<std::mutex> hold(lock_);
    notices_.push_back(std::move(notice));
    while (notices_.size() > kMaxKept) notices_.pop_front();
}

std::vector<LostDeviceNotice> LostDeviceNotices::TakeAll() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<LostDeviceNotice> taken(std::make_move_iterator(notices_.begin()),
                                        std::make_move_iterator(notices_.end()));
    notices_.clear();
    return taken;
}
