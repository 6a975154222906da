#include "DeferredSoundService.h"

#include <utility>

namespace vantrel {

DeferredSoundService::DeferredSoundService(Load load)
    : load_(std::move(load)) {}

DeferredSoundService::~DeferredSoundService() {
    if (loader_.joinable()) {
        loader_.join();
    }
}

void DeferredSoundService::prepare() {
    std::unique_lock lock(mutex_);
    startLoading(lock);
}

void DeferredSoundService::startLoading(std::unique_lock<std::mutex>&) {
    if (state_ == State::NotStarted) {
        state_ = State::Loading;
        loader_ = std::thread(&DeferredSoundService::loadInBackground, this);
    }
}

void DeferredSoundService::loadInBackground() {
    std::unique_ptr<SoundService> service = load_();
    std::lock_guard lock(mutex_);
    service_ = std::move(service);
    state_ = State::Loaded;
    // Handed over under the lock, so that a request made after this one cannot reach the service before it. A
    // request that does not wait returns at once.
    if (service_ && pending_) {
        service_->playFile(*pending_, false);
    }
    pending_.reset();
    loaded_.notify_all();
}

void DeferredSoundService::playFile(const std::string& path, bool wait) {
    std::unique_lock lock(mutex_);
    startLoading(lock);
    if (state_ == State::Loading && !wait) {
        pending_ = path;
        return;
    }
    loaded_.wait(lock, [this] { return state_ == State::Loaded; });
    if (!service_) {
        return;
    }
    if (!wait) {
        service_->playFile(path, false);
        return;
    }
    SoundService& service = *service_;
    lock.unlock();
    service.playFile(path, true);
}

} // namespace vantrel
